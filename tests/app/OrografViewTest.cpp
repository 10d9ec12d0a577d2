// The main view driven through the scripted window system: start-up on the
// demo installation and on broken files, the choice of series and the saved
// view state, rebuilds, shutdown, the marks painted over the map, and the
// features drawn far out where the view leaves the grid.

#include "AppTestSupport.h"
#include "ViewRun.h"
#include "DemoMaps.h"

#include "app/OrografView.h"
#include "app/SplashWindow.h"
#include "app/ToolTipView.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObject.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/StateManager.h"
#include "foundation/StringLists.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using apptest::CAppHome;
using apptest::CRun;
using platform::fake::CFakeWindowSystem;

namespace {

// A point of the demo area other than the series' first point, in
// semicircles.
CWorldPoint DemoPoint()
{
    CWorldPoint wpt;
    // The grid coordinates lie near the demo walk's E 1 690 000, N 5 650 000 given in the far-out
    // test. The projection is cast from its number as it stands. Latitude and Longitude of the
    // result are what the tests compare centres against.
    wpt.SetFromProjectedCoordinates(1691234, 5651234, 0, 0, static_cast<EProjection>(2));
    return wpt;
}

// A new track (one reference for the caller) through points so many metres
// east and north of the view's centre, in the view's grid.
CUserFeature* NewTrackNearCentre(OrografView& p_view, const char* p_szName,
                                 const std::vector<std::pair<int, int>>& p_aOffsets)
{
    // The centre is read in the viewport's projected grid, so each offset pair is added straight
    // to East and North. An offset of {37, 53} gives the point 37 east and 53 north of the centre,
    // before it is turned into a world point.
    const CProjectedPoint ptCenter = p_view.ViewPort()->Center();
    const auto eProjection = static_cast<EProjection>(p_view.Projection());
    // The one reference taken here belongs to the caller, who must Release it. Both tests that use
    // this helper do so after the view is done with the track.
    auto* pTrack = new CUserFeature;
    pTrack->AddRef();
    pTrack->SetType(eFeatureTrack);
    pTrack->SetName(p_szName);
    for (const auto& [nDEast, nDNorth] : p_aOffsets) {
        CWorldPoint wpt;
        // Each point is converted back to a world point through the same projection the centre
        // came from, so the path lies where the offsets say in the view's own grid.
        wpt.SetFromProjectedCoordinates(ptCenter.East() + nDEast, ptCenter.North() + nDNorth, 0, 0, eProjection);
        pTrack->AddPathPoint(wpt);
    }
    // Root and projection are set only after every point is in, so the root is the first of the
    // finished path and the match covers all of its points.
    pTrack->SetRoot(pTrack->First());
    pTrack->MatchProjection(eProjection);
    return pTrack;
}

void WriteDemoCentre(CAppHome& p_home)
{
    // Longitude is written before latitude, the order the shutdown test also expects the program
    // to save them in. Each value is the decimal text of the semicircle integer.
    const CWorldPoint wpt = DemoPoint();
    p_home.WriteState("MapCenterDemo", {{"WLongitude", std::to_string(wpt.Longitude())},
                                        {"WLatitude", std::to_string(wpt.Latitude())}});
}

// A store that holds one feature row, made by the program's own store.
void MakeStoreWithOneFeature(const std::string& p_strFolder)
{
    // The store is made by the program's own manager on the user feature class, so the file has
    // the tables and counter a real start would give it. The single id taken here is the one the
    // lock and zero-byte tests see followed by a next id of 2.
    COrografObjectManager manager(UserFeatureClass());
    ASSERT_TRUE(manager.InitDatabase(p_strFolder.c_str()));
    auto* pFeature = UserFeatureClass().CreateObject();
    pFeature->SetId(static_cast<uint32_t>(manager.GetNextId(1)));
    // A reference is held across the save so the object stays alive while MaintainDatabaseObject
    // works on it, and is given back once the row is written.
    pFeature->AddRef();
    EXPECT_TRUE(manager.MaintainDatabaseObject(pFeature, eMaintainSave));
    pFeature->Release();
}

// The options saved in the home as the program saves them.
void SaveOptionsFile(CAppHome& p_home, COrografOptions& p_options)
{
    // The options go through the same byte stream the program saves with. The settings folder is
    // created first because a fresh home need not have one.
    CByteStream stream;
    p_options.SaveToByteStream(&stream);
    fs::create_directories(p_home.SettingsFolder());
    testsupport::WriteWholeFile(p_home.SettingsFile("Options"),
                                std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()));
}

// The manager saves a new row and reads it back.
void ExpectStoreWorks(COrografObjectManager* p_pManager)
{
    auto* pFeature = UserFeatureClass().CreateObject();
    pFeature->SetName("Saved in this run");
    // A positive id is required before anything is saved; a store that cannot number rows fails
    // here rather than at the load.
    const int nId = p_pManager->GetNextId(1);
    ASSERT_GT(nId, 0);
    pFeature->SetId(static_cast<uint32_t>(nId));
    pFeature->AddRef();
    EXPECT_TRUE(p_pManager->MaintainDatabaseObject(pFeature, eMaintainSave));
    pFeature->Release();
    // Garbage is collected between the save and the load, so UserFeatureFactory is asked for the
    // row after the cache has had the chance to drop the saved object.
    p_pManager->CollectGarbage(0);
    CDatabaseObject* pLoaded = p_pManager->UserFeatureFactory(static_cast<uint32_t>(nId));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->Id(), static_cast<uint32_t>(nId));
    // UserFeatureFactory hands back a reference, which is given back once the id has been checked.
    pLoaded->Release();
}

}  // namespace

TEST(OrografViewStart, FirstStartSavesDefaultFoldersOpensTheStoreAndShowsTheFirst50000Series)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    // A first start on the demo home raises no alert at all, not even an informational one.
    EXPECT_TRUE(run.Alerts().empty());
    ASSERT_TRUE(view.InitSucceeded());
    EXPECT_STREQ(view.CurrentMapName(), "Demo Topo50");
    // Step 3 is what a series opens at when no state for it is saved; the series test shows an
    // empty saved state giving 0 instead.
    EXPECT_EQ(view.CurrentScaling(), 3);
    // Both folders were defaulted and saved before the store opened.
    EXPECT_STREQ(view.Options()->MapPath(), home.MapRoot().c_str());
    EXPECT_STREQ(view.Options()->DatabasePath(), home.DatabaseFolder().c_str());
    EXPECT_TRUE(fs::exists(home.SettingsFile("Options")));
    EXPECT_TRUE(fs::exists(home.StoreFile()));
    EXPECT_TRUE(view.UserFeaturesLoaded());
    // The summary table has all 18 fields even with an empty store;
    // TheTableSummarisesEveryStoredFeature names them.
    EXPECT_EQ(view.UserFeatureMemoryTable()->FieldCount(), 18);
    // Every demo series is listed once, in the order of the series table.
    EXPECT_EQ(run.MapMenu(), (std::vector<std::string>{"Demo Topo50", "Demo Topo50 Enciphered", "Demo Vector50",
                                                       "Demo Vector50 Database", "Demo Topo250"}));
    EXPECT_EQ(run.window.strAutosave, "OrografMain");
    EXPECT_TRUE(run.window.bFirstResponder);
    // The host view is 480 points wide, and the two status fields split it evenly; at a width of
    // 600 the resize test sees 300 and 300.
    EXPECT_EQ(run.window.adWidths, (std::vector<double>{240, 240}));
    EXPECT_EQ(run.toolbar.Identifiers(), (std::vector<std::string>{"Print", "Print preview", "Landscape", "Back",
                                                                    "Forward", "Zoom out", "Zoom in", "View 3D"}));
    // One timer only exists after start. The collection test drives it by index 0, so its place in
    // the list matters.
    ASSERT_EQ(run.System().apTimers.size(), 1u);
    EXPECT_EQ(run.System().apTimers[0]->Interval(), 1.0);
    EXPECT_TRUE(run.System().apTimers[0]->Repeating());
    EXPECT_TRUE(run.System().apTimers[0]->DefaultModeOnly());
    EXPECT_FLOAT_EQ(view.FeatureStatisticsToolTip()->MaxSizeFactor(), 0.4f);
    EXPECT_EQ(view.FeatureStatisticsToolTip()->FontSize(), 18);
    EXPECT_TRUE(view.ToolTip()->IsHidden());
    // The map is drawn: a picture, not a blank.
    EXPECT_GT(run.PaintColours(), 200u);
}

TEST(OrografViewStart, TheMapFolderDefaultsOnlyWhenBothMapFoldersAreEmpty)
{
    CAppHome home;
    COrografOptions options;
    // Only the secondary map folder is set. The primary stays empty and must stay so, since the
    // default is applied only when both are empty.
    options.SetSecondaryMapPath(home.MapRoot().c_str());
    SaveOptionsFile(home, options);
    CRun run(home);
    run.Start();
    EXPECT_STREQ(run.pView->Options()->MapPath(), "");
    EXPECT_STREQ(run.pView->Options()->SecondaryMapPath(), home.MapRoot().c_str());
    // The database folder was empty: defaulted and saved.
    EXPECT_STREQ(run.pView->Options()->DatabasePath(), home.DatabaseFolder().c_str());
    // A separate state manager reads the options from the settings on disk, so the check covers
    // what the start saved, not only what the view holds in memory.
    CStateManager states;
    COrografOptions saved;
    saved.LoadFromByteStream(states.GetState("Options"));
    EXPECT_STREQ(saved.MapPath(), "");
    EXPECT_STREQ(saved.DatabasePath(), home.DatabaseFolder().c_str());
    // The series are found through the secondary folder.
    EXPECT_TRUE(run.pView->InitSucceeded());
}

// Map images that cannot be read whole (each tile of the series shown cut
// off in the middle of its data, one of random bytes) are said once a
// session after the paint that met them, naming one of them: not within
// the paint, and not again at the next paint. The rows the cut-off tiles
// hold are drawn.
TEST(OrografViewStart, MapImagesThatCannotBeReadAreSaidOnceNamingOne)
{
    CAppHome home;
    // The series path is resolved with canonical, removed and replaced by a recursive copy of the
    // resolved folder. The home then has its own tiles, and cutting them below cannot touch the
    // built series.
    const std::string strSeries = home.MapRoot() + "/Demo/Topo50";
    const fs::path built = fs::canonical(strSeries);
    fs::remove(strSeries);
    fs::copy(built, strSeries, fs::copy_options::recursive);
    std::vector<std::string> astrTiles;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(strSeries))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg")
            astrTiles.push_back(entry.path().string());
    // More than 20 JPEG tiles must be found, so the cutting below works on a whole series and not
    // on a stray file.
    ASSERT_GT(astrTiles.size(), 20u);
    for (const std::string& strTile : astrTiles) {
        const std::string strJpeg = testsupport::ReadWholeFile(strTile);
        // The bytes FF DA mark the start of a JPEG scan, where the compressed image data begins.
        // Each tile keeps its header and half of what follows. For a 10 000 byte tile whose scan
        // starts at 600, 600 + 9400 / 2 = 5300 bytes are kept.
        const size_t nData = strJpeg.find("\xFF\xDA");
        ASSERT_NE(nData, std::string::npos);
        testsupport::WriteWholeFile(strTile, strJpeg.substr(0, nData + (strJpeg.size() - nData) / 2));
    }
    // The first tile is overwritten with 5000 bytes from RandomBytes, so one tile cannot be read
    // at all while the others are only cut short.
    testsupport::WriteWholeFile(astrTiles[0], testsupport::RandomBytes(5000, 3));
    CRun run(home);
    run.Start();
    ASSERT_TRUE(run.pView->InitSucceeded());
    ASSERT_STREQ(run.pView->CurrentMapName(), "Demo Topo50");
    // Half of each tile drawn: a picture, not a blank.
    EXPECT_GT(run.PaintColours(), 100u);
    // No alert is raised during start or its paint; the message waits for the timer.
    EXPECT_TRUE(run.Alerts().empty());
    // The view arms its own timer for the unreadable tiles. The fake timer is elapsed by hand, so
    // the test decides when the message comes.
    auto* pTimer = dynamic_cast<platform::fake::CTimer*>(run.pView->UnreadableTilesTimer());
    ASSERT_NE(pTimer, nullptr);
    // The alert that the timer raises is answered with button 0, queued before it fires.
    run.System().alerts.Expect(0);
    pTimer->Elapse();
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Information");
    const std::string& strSaid = run.Alerts()[0].strMessage;
    // An rfind at position 0 only matches at the start, so this checks that the message begins
    // with the text.
    EXPECT_EQ(strSaid.rfind("Some map images could not be read whole", 0), 0u) << strSaid;
    EXPECT_NE(strSaid.find(strSeries + "/"), std::string::npos) << strSaid;
    EXPECT_NE(strSaid.find(".jpg"), std::string::npos) << strSaid;
    // A second paint meets the same cut tiles. The timer must be the same object and stay
    // inactive, and no second alert may come.
    run.PaintColours();
    EXPECT_EQ(run.pView->UnreadableTilesTimer(), pTimer);
    EXPECT_FALSE(pTimer->IsActive());
    EXPECT_EQ(run.Alerts().size(), 1u);
}

namespace {

// Sets the map folder in the saved options and restarts the view, each
// alert expected answered OK.
void RestartOnMapFolder(CRun& p_run, const std::string& p_strFolder, int p_nAlerts)
{
    // The folder is saved to the options before Restart, and the alert answers are queued before
    // it, because any alerts come while Restart runs.
    p_run.pView->Options()->SetMapPath(p_strFolder.c_str());
    p_run.pView->SaveOptions();
    for (int i = 0; i < p_nAlerts; ++i)
        p_run.System().alerts.Expect(0);
    p_run.pView->Restart();
}

}  // namespace

// A map folder that cannot be read is said to be so, with the system's
// reason, not as a folder without series; the overview, which could not
// open without maps, opens once the folder is mended. The folder is a file
// (any user), or a folder without permissions (as root, who reads it
// anyway, that row is skipped).
TEST(OrografViewStart, AMapFolderThatCannotBeReadIsSaidAndTheOverviewComesBackWithTheMaps)
{
    struct SCase {
        const char* szName;
        const char* szReason;
        // This is set for the case that root would pass, since root reads a folder whatever its
        // permissions.
        bool bNeedsNonRoot;
    };
    for (const SCase& c : {SCase{"a file in its place", "Not a directory", false},
                           SCase{"no permission to read it", "Permission denied", true}}) {
        SCOPED_TRACE(c.szName);
        // An effective user id of 0 is root.
        if (c.bNeedsNonRoot && geteuid() == 0) {
            std::cout << "[  SKIPPED ] " << c.szName << ": root reads a folder without permissions\n";
            continue;
        }
        CAppHome home;
        const std::string strFolder = home.Root() + "/unreadable maps";
        if (c.bNeedsNonRoot) {
            fs::create_directories(strFolder);
            // With no permissions at all, opening the folder fails with EACCES, which the system
            // reports as Permission denied.
            fs::permissions(strFolder, fs::perms::none);
        } else {
            // A file written at the folder's path makes opening it as a folder fail with ENOTDIR,
            // reported as Not a directory.
            testsupport::WriteWholeFile(strFolder, "not a folder");
        }
        COrografOptions options;
        options.SetMapPath(strFolder.c_str());
        SaveOptionsFile(home, options);
        CRun run(home);
        // Start takes the number of alerts to answer during it, here the one read error.
        run.Start(1);
        EXPECT_FALSE(run.pView->InitSucceeded());
        ASSERT_EQ(run.Alerts().size(), 1u);
        EXPECT_EQ(run.Alerts()[0].strTitle, "Error");
        EXPECT_EQ(run.Alerts()[0].strMessage, "The map folder \"" + strFolder + "\" cannot be read (" + c.szReason +
                                                  "). Allow reading it, or set another map folder in the options.");
        // Without a readable map folder no overview window is made.
        EXPECT_EQ(run.pView->OverviewWindow(), nullptr);
        if (c.bNeedsNonRoot)
            fs::permissions(strFolder, fs::perms::owner_all);
        // The restart goes to the demo map root with no alert expected; the count stays at the one
        // alert from start.
        RestartOnMapFolder(run, home.MapRoot(), 0);
        EXPECT_TRUE(run.pView->InitSucceeded());
        EXPECT_NE(run.pView->OverviewWindow(), nullptr);
        EXPECT_EQ(run.Alerts().size(), 1u);
    }
}

// After the map folder changes to one without series nothing of the series
// before stays: the status bar names no map and shows no place, Back and
// Forward are off in the toolbar and in the menu.
TEST(OrografViewStart, AMapFolderWithoutSeriesLeavesNoSeriesInTheStatusBarNorAWayForward)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    // Status field 1 names the series and field 0 shows the place; both must be filled before the
    // folder changes for the later emptiness to mean anything.
    view.UpdateStatusBar();
    ASSERT_NE(run.window.astrStatus[1].find("Demo"), std::string::npos) << run.window.astrStatus[1];
    ASSERT_FALSE(run.window.astrStatus[0].empty());
    // One step back in the history makes Forward available, so its being turned off later is a
    // real change.
    platform::SMenuItem back;
    back.strSelector = "OnSearchBack:";
    view.DoCommand(back);
    ASSERT_TRUE(run.toolbar.Item("Forward")->bEnabled);
    const std::string strEmpty = home.Root() + "/empty maps";
    fs::create_directories(strEmpty);
    RestartOnMapFolder(run, strEmpty, 1);
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strMessage.rfind("No map series are installed in the map folder", 0), 0u);
    EXPECT_FALSE(view.InitSucceeded());
    // Both status fields are emptied rather than left showing the old series.
    EXPECT_EQ(run.window.astrStatus[0], "");
    EXPECT_EQ(run.window.astrStatus[1], "");
    EXPECT_FALSE(run.toolbar.Item("Forward")->bEnabled);
    EXPECT_FALSE(run.toolbar.Item("Back")->bEnabled);
    platform::SMenuItem forward;
    forward.strSelector = "OnSearchForward:";
    EXPECT_FALSE(view.ValidateMenuItem(forward));
    // The forward history itself is emptied, not only the buttons and menu item greyed.
    EXPECT_EQ(view.ForwardStack()->Count(), 0);
    // The overview window closed with the series goes.
    run.System().RunDeferred();
}

// The overview open on a map folder that is then changed to one without
// series closes, as it stays closed at a start without series, and comes
// back with the maps.
TEST(OrografViewStart, AMapFolderWithoutSeriesClosesTheOverviewUntilTheMapsComeBack)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    ASSERT_NE(run.pView->OverviewWindow(), nullptr);
    // The window is held so its visibility can be checked after the series goes.
    platform::fake::CDialogWindow* pWindow = run.System().Window("OverViewDialog");
    ASSERT_NE(pWindow, nullptr);
    const std::string strEmpty = home.Root() + "/empty maps";
    fs::create_directories(strEmpty);
    RestartOnMapFolder(run, strEmpty, 1);
    EXPECT_EQ(run.pView->OverviewWindow(), nullptr);
    EXPECT_FALSE(pWindow->IsVisible());
    platform::SMenuItem overview;
    overview.strSelector = "OnViewOverView:";
    // ValidateMenuItem sets bChecked on the overview item from whether the overview is open.
    run.pView->ValidateMenuItem(overview);
    EXPECT_FALSE(overview.bChecked);
    // Deferred work is run before the maps come back, so the second restart starts from a settled
    // state.
    run.System().RunDeferred();

    RestartOnMapFolder(run, home.MapRoot(), 0);
    EXPECT_TRUE(run.pView->InitSucceeded());
    EXPECT_NE(run.pView->OverviewWindow(), nullptr);
    // The window is looked up again by name rather than through the pointer held earlier.
    EXPECT_TRUE(run.System().Window("OverViewDialog")->IsVisible());
}

// Each case starts the program once on a home prepared the case's way.
TEST(OrografViewStart, FailuresSayWhatWentWrongAndLoseNothing)
{
    // Each case prepares a fresh home, starts once, checks the alerts and the view, and then
    // checks the store and any folder-file bytes after the run.
    struct SCase {
        const char* szName;
        std::function<void(CAppHome&)> prepare;
        // Expected alerts: title and the start of the text.
        std::vector<std::pair<std::string, std::string>> aAlerts;
        bool bInitSucceeds;
        // The store file's bytes stay as they were (and it is not the store).
        bool bStoreKept;
        // szMap and nScaling default to the demo 1:50000 series at step 3. They are read only when
        // bInitSucceeds is set.
        const char* szMap = "Demo Topo50";
        int nScaling = 3;
    };
    // Store alerts are compared only on their start, so kStoreAlert is the beginning of the
    // message.
    const std::string strStoreAlert = OrografView::kStoreAlert;
    const std::vector<SCase> aCases = {
        {"missing store", [](CAppHome&) {}, {}, true, false},
        {"random bytes", [](CAppHome& p_home) {
             // The store is 8192 random bytes. The start must alert, go on, and leave those bytes
             // as they were.
             fs::create_directories(p_home.DatabaseFolder());
             testsupport::WriteWholeFile(p_home.StoreFile(), testsupport::RandomBytes(8192, 1));
         }, {{"Error", strStoreAlert}}, true, true},
        {"text file", [](CAppHome& p_home) {
             fs::create_directories(p_home.DatabaseFolder());
             testsupport::WriteWholeFile(p_home.StoreFile(), "my notes\n");
         }, {{"Error", strStoreAlert}}, true, true},
        {"database folder is a file", [](CAppHome& p_home) {
             // A file stands where the database folder should be. The store cannot be made under
             // it, and the file's text must survive the run.
             fs::create_directories(fs::path(p_home.DatabaseFolder()).parent_path());
             testsupport::WriteWholeFile(p_home.DatabaseFolder(), "not a folder");
         }, {{"Error", strStoreAlert}}, true, false},
        {"empty map folder", [](CAppHome& p_home) { p_home.InstallSeries({}); },
         {{"Information", "No map series are installed in the map folder"}}, false, false, ""},
        {"only a vector series in a tile database", [](CAppHome& p_home) { p_home.InstallSeries({"Vector50.sqlite"}); },
         {}, true, false, "Demo Vector50 Database"},
        {"missing Series.dat", [](CAppHome& p_home) { fs::remove(p_home.ResourceFolder() + "/Series.dat"); },
         {{"Error", "Could not read the table of map series"}}, false, false, ""},
        {"garbage Series.dat", [](CAppHome& p_home) { p_home.WriteSeriesBytes(testsupport::RandomBytes(3000, 2)); },
         {{"Error", "Could not read the table of map series"}}, false, false, ""},
        {"Series.dat cut in its header", [](CAppHome& p_home) {
             const std::string str = testsupport::ReadWholeFile(p_home.ResourceFolder() + "/Series.dat");
             p_home.WriteSeriesBytes(str.substr(0, 40));
         }, {{"Error", "Could not read the table of map series"}}, false, false, ""},
        {"Series.dat cut in its records", [](CAppHome& p_home) {
             // Cut at three quarters, the table still yields the 1:50000 series the start chooses,
             // with no alert.
             const std::string str = testsupport::ReadWholeFile(p_home.ResourceFolder() + "/Series.dat");
             p_home.WriteSeriesBytes(str.substr(0, str.size() * 3 / 4));
         }, {}, true, false},
        {"zoom step 99", [](CAppHome& p_home) { p_home.WriteState("Demo/Topo50", {{"MapScale", "99"}}); },
         {}, true, false, "Demo Topo50", 10},
        {"zoom step -40", [](CAppHome& p_home) { p_home.WriteState("Demo/Topo50", {{"MapScale", "-40"}}); },
         {}, true, false, "Demo Topo50", -5},
        {"latitude 2^31-1", [](CAppHome& p_home) {
             p_home.WriteState("MapCenterDemo", {{"WLongitude", "2147483647"}, {"WLatitude", "2147483647"}});
         }, {}, true, false},
        {"unknown series", [](CAppHome& p_home) {
             p_home.WriteState("ViewData", {{"CurrentMap", "Nowhere 1:1"}, {"HasRunBefore", "1"}});
         }, {}, true, false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CAppHome home;
        c.prepare(home);
        // The store and folder-file bytes are taken before the run. A missing file gives the empty
        // string, which later makes the comparison skip.
        const bool bHadStore = fs::is_regular_file(home.StoreFile());
        const std::string strStoreBefore = bHadStore ? testsupport::ReadWholeFile(home.StoreFile()) : "";
        const std::string strFolderFile =
            fs::is_regular_file(home.DatabaseFolder()) ? testsupport::ReadWholeFile(home.DatabaseFolder()) : "";
        {
            // The run is scoped so the view is gone before the files are read again.
            CRun run(home);
            run.Start(static_cast<int>(c.aAlerts.size()));
            ASSERT_EQ(run.Alerts().size(), c.aAlerts.size());
            for (size_t i = 0; i < c.aAlerts.size(); ++i) {
                EXPECT_EQ(run.Alerts()[i].strTitle, c.aAlerts[i].first);
                EXPECT_EQ(run.Alerts()[i].strMessage.substr(0, c.aAlerts[i].second.size()), c.aAlerts[i].second);
                // Every alert of these failures offers OK as its only button.
                EXPECT_EQ(run.Alerts()[i].astrButtons, std::vector<std::string>{"OK"});
            }
            EXPECT_EQ(run.pView->InitSucceeded(), c.bInitSucceeds);
            // A viewport exists exactly when the start succeeded.
            EXPECT_EQ(run.pView->ViewPort() != nullptr, c.bInitSucceeds);
            if (c.bInitSucceeds) {
                EXPECT_STREQ(run.pView->CurrentMapName(), c.szMap);
                EXPECT_EQ(run.pView->CurrentScaling(), c.nScaling);
                EXPECT_GT(run.PaintColours(), 200u);
            } else {
                // A background, not old pixels.
                EXPECT_EQ(run.PaintColours(), 1u);
            }
            // Whatever store it has, it saves and loads.
            ExpectStoreWorks(run.pView->ObjectManager());
            run.pView->ApplicationShouldTerminate();
        }
        // A kept store, and any store that was present before the start, must be byte for byte
        // unchanged, so a broken file is never written over.
        if (c.bStoreKept || bHadStore) {
            EXPECT_EQ(testsupport::ReadWholeFile(home.StoreFile()), strStoreBefore);
        }
        // A non-empty file in the database folder's place must also come back unchanged.
        if (!strFolderFile.empty()) {
            EXPECT_EQ(testsupport::ReadWholeFile(home.DatabaseFolder()), strFolderFile);
        }
    }
}

TEST(OrografViewStart, AStoreLockedByAnotherConnectionIsWaitedForThenLeftAlone)
{
    CAppHome home;
    MakeStoreWithOneFeature(home.DatabaseFolder());
    const std::string strBefore = testsupport::ReadWholeFile(home.StoreFile());
    sqlite3* pOther = nullptr;
    // A second connection opens the store and takes an exclusive transaction, so the view's
    // connection cannot use the file while it is held.
    ASSERT_EQ(sqlite3_open(home.StoreFile().c_str(), &pOther), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        CRun run(home);
        // "Continue without it".
        run.System().alerts.Expect(1);
        run.Start();
        ASSERT_EQ(run.Alerts().size(), 1u);
        EXPECT_EQ(run.Alerts()[0].strMessage,
                  "The feature database \"" + home.StoreFile() + "\" is in use by another program.");
        EXPECT_TRUE(run.pView->InitSucceeded());
        // The memory store's ids start afresh; the file's feature 1 is safe.
        ExpectStoreWorks(run.pView->ObjectManager());
    }
    // The lock is rolled back only after the run is gone. The file's bytes must then match those
    // taken before the lock.
    sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(pOther);
    EXPECT_EQ(testsupport::ReadWholeFile(home.StoreFile()), strBefore);
    // Once free, the file opens with its feature and its counter.
    CRun run(home);
    run.Start();
    EXPECT_TRUE(run.Alerts().empty());
    // A next id of 2 shows that the file's feature 1 and its counter are read on this start.
    EXPECT_EQ(run.pView->ObjectManager()->GetNextId(1), 2);
}

TEST(OrografViewStart, AStoreLockedForAMomentOpensWhenTheLockGoes)
{
    CAppHome home;
    MakeStoreWithOneFeature(home.DatabaseFolder());
    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(home.StoreFile().c_str(), &pOther), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is released after 800 ms on another thread while Start is waiting on it. No alert
    // means the start waited for the lock rather than giving up at once.
    std::thread unlock([pOther] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    CRun run(home);
    run.Start();
    // The thread is joined before the connection is closed, since the thread uses it for the
    // rollback.
    unlock.join();
    sqlite3_close(pOther);
    EXPECT_TRUE(run.Alerts().empty());
    EXPECT_EQ(run.pView->ObjectManager()->GetNextId(1), 2);
}

TEST(OrografViewStart, AZeroByteStoreBecomesTheStore)
{
    CAppHome home;
    fs::create_directories(home.DatabaseFolder());
    // The store file exists but is empty. It must be taken as a new store with no alert, not
    // treated as broken.
    testsupport::WriteWholeFile(home.StoreFile(), "");
    {
        CRun run(home);
        run.Start();
        EXPECT_TRUE(run.Alerts().empty());
        ExpectStoreWorks(run.pView->ObjectManager());
    }
    // A second start on the same home sees the row saved in the first, hence the next id of 2.
    CRun run(home);
    run.Start();
    EXPECT_EQ(run.pView->ObjectManager()->GetNextId(1), 2);
}

// ------------------------------------------------------------------ series and saved state

TEST(OrografViewSeries, ChoiceAndSavedStates)
{
    struct SCase {
        const char* szName;
        std::function<void(CAppHome&)> prepare;
        // These are the command-line arguments handed to the run, where the hidden-series switch
        // is looked for.
        std::vector<std::string> astrArguments;
        const char* szMap;
        int nScaling;
    };
    const std::vector<SCase> aCases = {
        {"only 1:250000 installed", [](CAppHome& p_home) { p_home.InstallSeries({"Topo250"}); }, {}, "Demo Topo250", 3},
        {"1:250000 listed first, 1:50000 installed too", [](CAppHome& p_home) {
             p_home.InstallSeries({"Topo250", "Topo50Enc"});
             // The last line of the table is moved to index 3. Even listed first, the 1:250000
             // series is passed over for the installed enciphered 1:50000 one.
             p_home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
                 // The 1:250000 row moves before the others.
                 std::string strLast = p_astr.back();
                 p_astr.pop_back();
                 p_astr.insert(p_astr.begin() + 3, strLast);
             });
         }, {}, "Demo Topo50 Enciphered", 3},
        {"saved series, any letter case", [](CAppHome& p_home) {
             // The saved name is matched whatever its letter case.
             p_home.WriteState("ViewData", {{"CurrentMap", "DEMO TOPO250"}});
         }, {}, "Demo Topo250", 3},
        {"saved step 5", [](CAppHome& p_home) { p_home.WriteState("Demo/Topo50", {{"MapScale", "5"}}); }, {},
         "Demo Topo50", 5},
        {"saved step 0 (no key)", [](CAppHome& p_home) { p_home.WriteState("Demo/Topo50", {}); }, {}, "Demo Topo50",
         0},
        {"hidden series without the switch", [](CAppHome& p_home) {
             // Index 3 is the Demo Topo50 row, as the folder test's replacement shows. Its last
             // field becomes true, marking it hidden, so without the switch the enciphered series
             // is chosen.
             p_home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
                 std::string& str = p_astr[3];
                 str = str.substr(0, str.rfind(',')) + ",true";
             });
         }, {}, "Demo Topo50 Enciphered", 3},
        {"hidden series with the switch in lower case", [](CAppHome& p_home) {
             // With the switch in lower case the hidden series is shown and chosen, so the switch
             // matches whatever its letter case.
             p_home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
                 std::string& str = p_astr[3];
                 str = str.substr(0, str.rfind(',')) + ",true";
             });
         }, {"-hiddenseries"}, "Demo Topo50", 3},
        {"the switch as a later argument", [](CAppHome& p_home) {
             // The switch after another argument does not show the hidden series; the enciphered
             // one is chosen as if it were absent.
             p_home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
                 std::string& str = p_astr[3];
                 str = str.substr(0, str.rfind(',')) + ",true";
             });
         }, {"map.gpx", "-HiddenSeries"}, "Demo Topo50 Enciphered", 3},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CAppHome home;
        c.prepare(home);
        CRun run(home, c.astrArguments);
        run.Start();
        EXPECT_TRUE(run.Alerts().empty());
        ASSERT_TRUE(run.pView->InitSucceeded());
        EXPECT_STREQ(run.pView->CurrentMapName(), c.szMap);
        EXPECT_EQ(run.pView->CurrentScaling(), c.nScaling);
        // The zoom menu text carries the percentage from index 5 onward. The viewport's scale must
        // agree with it within half a percent.
        EXPECT_NEAR(run.pView->ViewPort()->ScalePercent(), std::stod(OrografView::ZoomMenuItemText(c.nScaling).substr(5)), 0.5);
        // Each installed series once, in table order.
        const std::vector<std::string> astr = run.MapMenu();
        // The set collapses duplicates, so equal sizes mean no series appears twice in the menu.
        EXPECT_EQ(std::set<std::string>(astr.begin(), astr.end()).size(), astr.size());
    }
}

TEST(OrografViewSeries, ShutdownWritesTheStatesInOrderAndTheNextStartComesBackThere)
{
    CAppHome home;
    WriteDemoCentre(home);
    // Step 0 is saved as the starting step, so the test can see that shutdown writes it as no key.
    home.WriteState("Demo/Topo50", {{"MapScale", "0"}});
    CProjectedPoint ptCenter;
    {
        CRun run(home);
        run.Start();
        ASSERT_TRUE(run.pView->InitSucceeded());
        EXPECT_EQ(run.pView->CurrentScaling(), 0);
        ptCenter = run.pView->ViewPort()->Center();
        // CStateWriteOrder records the names of states written while it lives.
        apptest::CStateWriteOrder order(home.SettingsFolder());
        EXPECT_TRUE(run.pView->ApplicationShouldTerminate());
        EXPECT_EQ(order.Names(), (std::vector<std::string>{"ViewData", "Demo/Topo50", "MapCenterDemo"}));
        // Once only, whichever road comes second.
        EXPECT_TRUE(run.pView->WindowShouldClose());
        EXPECT_TRUE(order.Names().empty());
        EXPECT_FALSE(run.System().apTimers[0]->IsActive());
    }
    // Step 0 is no key; longitude comes before latitude.
    EXPECT_TRUE(home.ReadState("Demo/Topo50").empty());
    const auto aCenter = home.ReadState("MapCenterDemo");
    ASSERT_EQ(aCenter.size(), 2u);
    EXPECT_EQ(aCenter[0].first, "WLongitude");
    EXPECT_EQ(aCenter[1].first, "WLatitude");
    // Index 1 is latitude and 0 longitude, so they are passed to SemicircleDistance latitude
    // first. The saved centre must lie within 1 of DemoPoint.
    EXPECT_LT(apptest::SemicircleDistance(std::stoi(aCenter[1].second), std::stoi(aCenter[0].second),
                                          DemoPoint().Latitude(), DemoPoint().Longitude()),
              1.0);
    EXPECT_EQ(home.StateValue("ViewData", "CurrentMap"), "Demo Topo50");
    EXPECT_EQ(home.StateValue("ViewData", "HasRunBefore"), "1");

    CRun run(home);
    run.Start();
    EXPECT_TRUE(run.pView->HasRunBefore());
    EXPECT_EQ(run.pView->CurrentScaling(), 0);
    const CProjectedPoint ptAgain = run.pView->ViewPort()->Center();
    // The next start opens within one grid unit of where the first one stopped.
    EXPECT_LE(std::abs(ptAgain.East() - ptCenter.East()), 1);
    EXPECT_LE(std::abs(ptAgain.North() - ptCenter.North()), 1);
}

TEST(OrografViewSeries, QuittingWhileTheSplashShowsAsksTheViewAndSavesOnce)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    ASSERT_TRUE(run.pView->InitSucceeded());
    // OrografApp is made over the running view. After launching, its splash window is up.
    OrografApp app(run.pView.get());
    app.ApplicationDidFinishLaunching();
    ASSERT_NE(app.Splash(), nullptr);
    apptest::CStateWriteOrder order(home.SettingsFolder());
    // Quitting twice and then closing the window writes the view's state only once.
    EXPECT_TRUE(app.ApplicationShouldTerminate());
    EXPECT_TRUE(app.ApplicationShouldTerminate());
    EXPECT_TRUE(run.pView->WindowShouldClose());
    const std::vector<std::string> astr = order.Names();
    EXPECT_EQ(std::count(astr.begin(), astr.end(), "ViewData"), 1);
    // The desktop is asked for help once, for the page index.
    EXPECT_EQ(run.System().desktop.astrHelp, (std::vector<std::string>{"index"}));
}

TEST(OrografViewOptions, OkSavesTheOptionsAndRestartsCancelChangesNothing)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    ASSERT_TRUE(run.pView->InitSucceeded());
    platform::SMenuItem item;
    item.strSelector = "OnEditOptions:";
    // Cancel comes first and then OK, so nothing saved by an OK can be mistaken for the cancelled
    // edit.
    for (const bool bOk : {false, true}) {
        // The callback runs when the options dialog is shown modally. It types 4321 as the fly
        // speed and presses the case's button.
        run.System().ExpectModal("OptionsDialog", [bOk](platform::fake::CDialogWindow& p_window) {
            EXPECT_EQ(p_window.AutosaveName(), "OptionsDialog");
            p_window.Text("m_tfFlySpeed").strText = "4321";
            p_window.Press(bOk ? "OnOk" : "OnCancel");
            return 0;
        });
        apptest::CStateWriteOrder order(home.SettingsFolder());
        // The number of invalid areas before the command shows whether the view asked to be
        // redrawn.
        const size_t nInvalid = run.host.aInvalid.size();
        EXPECT_TRUE(run.pView->ValidateMenuItem(item));
        run.pView->DoCommand(item);
        const std::vector<std::string> astr = order.Names();
        EXPECT_EQ(std::count(astr.begin(), astr.end(), "Options"), bOk ? 1 : 0) << bOk;
        // A cancelled edit leaves the fly speed at 1000, the value it had before.
        EXPECT_EQ(run.pView->Options()->FlySpeed(), bOk ? 4321 : 1000);
        // Only OK leads to a redraw, through the restart it starts.
        EXPECT_EQ(run.host.aInvalid.size() > nInvalid, bOk);
    }
    // The value typed under OK is the one in the saved options.
    EXPECT_EQ(home.StateValue("Options", "FlySpeed"), "4321");
    EXPECT_TRUE(run.pView->InitSucceeded());
}

TEST(OrografViewOptions, ViewTogglesInvertTheirOptionAndSave)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    struct Case {
        const char* szSelector;
        // A member function pointer is wrapped in std::function, so each case reads its own
        // option.
        std::function<bool(const COrografOptions&)> get;
        const char* szKey;
    } const aCases[] = {
        {"OnViewDescriptionOnPopups:", &COrografOptions::ShowDescriptionOnPopups, "ShowDescriptionOnPopups"},
        {"OnViewDubiousTrackSpacing:", &COrografOptions::ShowDubiousSpacing, "ShowDubiousSpacing"},
    };
    for (const Case& c : aCases) {
        platform::SMenuItem item;
        item.strSelector = c.szSelector;
        const size_t nInvalid = run.host.aInvalid.size();
        // Each command inverts the option and saves it. The first press turns it on, the second
        // off, so each option ends where it began. Off is saved as an empty value.
        for (const bool bOn : {true, false}) {
            run.pView->DoCommand(item);
            EXPECT_EQ(c.get(*run.pView->Options()), bOn) << c.szSelector;
            EXPECT_EQ(home.StateValue("Options", c.szKey), bOn ? "1" : "") << c.szSelector;
            // The store is empty: the toggles show their state but are
            // enabled only once there are features.
            EXPECT_FALSE(run.pView->ValidateMenuItem(item));
            EXPECT_EQ(item.bChecked, bOn) << c.szSelector;
        }
        // No features: nothing to draw again.
        EXPECT_EQ(run.host.aInvalid.size(), nInvalid) << c.szSelector;
    }
}

TEST(OrografViewSeries, TwoSeriesOfOneClassShareTheirCentre)
{
    CAppHome home;
    // The centre is saved under MapCenterDemo and the 1:250000 series is chosen. Opening at
    // DemoPoint shows that the centre state is shared with the 1:50000 series.
    WriteDemoCentre(home);
    home.WriteState("ViewData", {{"CurrentMap", "Demo Topo250"}});
    CRun run(home);
    run.Start();
    ASSERT_STREQ(run.pView->CurrentMapName(), "Demo Topo250");
    CWorldPoint wpt;
    const CProjectedPoint pt = run.pView->ViewPort()->Center();
    // The view's centre is converted back to world coordinates through the view's projection for
    // the comparison with DemoPoint.
    wpt.SetFromProjectedCoordinates(pt.East(), pt.North(), 0, 0, static_cast<EProjection>(run.pView->Projection()));
    EXPECT_LT(apptest::SemicircleDistance(wpt.Latitude(), wpt.Longitude(), DemoPoint().Latitude(),
                                          DemoPoint().Longitude()),
              1.0);
}

TEST(OrografViewSeries, ASeriesFolderThatLeavesTheSettingsNamesNoState)
{
    CAppHome home;
    // Installed through "..", so the folder text would name a state outside.
    home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
        const std::string strFrom = ",Demo/Topo50,";
        std::string& str = p_astr[3];
        // The Demo Topo50 row's folder now goes up through "..". Built into a state name, it would
        // point outside the settings folder.
        str.replace(str.find(strFrom), strFrom.size(), ",Demo/../../maps/Demo/Topo50,");
    });
    // A state with step 5 is written at that outside path, so reading it would show as step 5.
    home.WriteState("../maps/Demo/Topo50", {{"MapScale", "5"}});
    // The outside file's bytes are kept to check that shutdown does not write it.
    const std::string strOutside = testsupport::ReadWholeFile(home.SettingsFile("../maps/Demo/Topo50"));
    {
        CRun run(home);
        run.Start();
        ASSERT_STREQ(run.pView->CurrentMapName(), "Demo Topo50");
        // The default step 3 shows that the outside state was not read.
        EXPECT_EQ(run.pView->CurrentScaling(), 3);
        run.pView->ApplicationShouldTerminate();
    }
    EXPECT_EQ(testsupport::ReadWholeFile(home.SettingsFile("../maps/Demo/Topo50")), strOutside);
}

// ------------------------------------------------------------------ rebuilds

TEST(OrografViewRestart, TheStoreMovesOnlyWhenItsFolderChangesAndHeldFeaturesGoFirst)
{
    struct SCase {
        const char* szName;
        // Each case maps the current database folder to the one set before the restart.
        std::function<std::string(const std::string&)> folder;
        bool bNewManager;
    };
    const std::vector<SCase> aCases = {
        {"unchanged", [](const std::string& p_str) { return p_str; }, false},
        {"another folder", [](const std::string& p_str) { return p_str + "2"; }, true},
        {"letter case changed", [](const std::string& p_str) {
             // The last eight characters are replaced with database, which the case name says
             // changes only the letter case. A new manager is still expected, so the folder
             // comparison counts case.
             return p_str.substr(0, p_str.size() - 8) + "database";
         }, true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CAppHome home;
        MakeStoreWithOneFeature(home.DatabaseFolder());
        CRun run(home);
        run.Start();
        OrografView& view = *run.pView;
        COrografObjectManager* pManager = view.ObjectManager();
        CMemoryTable* pSummary = view.UserFeatureMemoryTable();
        // A freed object's address may come back at once for its successor,
        // so the old manager and table are known by marks a new one lacks:
        // the manager by the clock it asks, the table by a changed cell.
        bool bOldClockAsked = false;
        // The clock marks only the old manager. A collection that asks it shows the old manager is
        // still in use.
        pManager->SetClock([&bOldClockAsked] {
            bOldClockAsked = true;
            return 1000.0;
        });
        ASSERT_GE(pSummary->Count(), 1);
        // The GPSProximity cell of row 0 gets a value the summary would not be rebuilt with, so a
        // kept table keeps it.
        const int iMarkField = pSummary->FieldIndexOf("GPSProximity");
        ASSERT_GE(iMarkField, 0);
        constexpr int kMark = 987654;
        pSummary->SetInt(0, iMarkField, kMark);
        CDatabaseObject* pFeature = pManager->UserFeatureFactory(1);
        ASSERT_NE(pFeature, nullptr);
        // The view holds the closest feature across the restart. When the store moves, it must let
        // it go before the old manager does.
        view.SetClosestFeature(dynamic_cast<CUserFeature*>(pFeature));
        pFeature->Release();

        view.Options()->SetDatabasePath(c.folder(home.DatabaseFolder()).c_str());
        view.SaveOptions();
        std::string strCaption;
        bool bIndeterminate = false;
        bool bCancelHidden = false;
        // The callback reads the progress dialog while it is shown during the restart: its
        // caption, whether its bar is indeterminate, and whether Cancel is hidden.
        run.System().OnSessionTurn("ProgressDialog", [&](platform::fake::CDialogWindow& p_window, int) {
            strCaption = p_window.Label("m_lblTitle")->Text();
            bIndeterminate = p_window.ProgressIndicator("m_prog")->IsIndeterminate();
            bCancelHidden = p_window.Button("m_btnCancel")->IsHidden();
        });
        view.Restart();
        EXPECT_EQ(strCaption, "Restarting");
        EXPECT_TRUE(bIndeterminate);
        EXPECT_TRUE(bCancelHidden);
        EXPECT_TRUE(view.InitSucceeded());
        // The flag is reset before a collection with a huge age, so only the manager that owns the
        // marked clock can set it.
        bOldClockAsked = false;
        view.ObjectManager()->CollectGarbage(1e12);
        EXPECT_EQ(!bOldClockAsked, c.bNewManager);
        CMemoryTable* pNow = view.UserFeatureMemoryTable();
        // A moved store gives a new summary table, so the mark is gone. An unchanged one keeps it.
        EXPECT_EQ(!(pNow->Count() >= 1 && pNow->AsInt(0, iMarkField) == kMark), c.bNewManager);
        EXPECT_EQ(view.ClosestFeature() == nullptr, c.bNewManager);
        EXPECT_STREQ(view.ObjectManager()->DatabasePath(), view.Options()->DatabasePath());
        EXPECT_EQ(run.MapMenu().size(), 5u);
        // The progress dialog runs as a session turn, not as a modal run.
        EXPECT_EQ(run.System().astrModalRuns.size(), 0u);
        ExpectStoreWorks(view.ObjectManager());
    }
}

TEST(OrografViewRestart, PartialCleanupLeavesTheNotInitialisedStateAndInitialUpdateRebuilds)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    // PartialCleanup takes the view back to the state before its first update: no viewport, no
    // series, and start marked as not succeeded.
    view.PartialCleanup();
    EXPECT_FALSE(view.InitSucceeded());
    EXPECT_EQ(view.ViewPort(), nullptr);
    EXPECT_EQ(view.SeriesMemoryTable()->Count(), 0);
    EXPECT_EQ(view.MapSeries()->GetSize(), 0);
    // Saving writes nothing in this state.
    apptest::CStateWriteOrder order(home.SettingsFolder());
    view.SaveData();
    // SaveData in that state writes no state at all.
    EXPECT_TRUE(order.Names().empty());
    // InitialUpdate rebuilds the view from there, series and menu included.
    view.InitialUpdate();
    EXPECT_TRUE(view.InitSucceeded());
    EXPECT_EQ(run.MapMenu().size(), 5u);
}

TEST(OrografViewRestart, TheCollectionTimerFreesOnlyOldUnreferencedFeatures)
{
    CAppHome home;
    MakeStoreWithOneFeature(home.DatabaseFolder());
    CRun run(home);
    run.Start();
    COrografObjectManager* pManager = run.pView->ObjectManager();
    double dNow = 1000;
    // A fake clock lets the test set how long the feature has lain unreferenced.
    pManager->SetClock([&dNow] { return dNow; });
    // The feature is loaded and its reference given straight back, leaving it cached but
    // unreferenced.
    pManager->UserFeatureFactory(1)->Release();
    ASSERT_EQ(pManager->CacheSize(), 1);
    // At 29999 units after the release the feature stays; one unit more, at 30000, the timer's
    // collection frees it.
    dNow += 29999;
    run.System().apTimers[0]->Elapse();
    EXPECT_EQ(pManager->CacheSize(), 1);
    dNow += 1;
    run.System().apTimers[0]->Elapse();
    EXPECT_EQ(pManager->CacheSize(), 0);
}

TEST(OrografViewLifetime, TwoHundredStartsPaintsAndClosesEndClean)
{
    CAppHome home;
    for (int i = 0; i < 200; ++i) {
        CRun run(home);
        // A small view keeps each of the 200 paints small.
        run.host.size = {160, 120};
        run.Start();
        ASSERT_TRUE(run.pView->InitSucceeded());
        ASSERT_GT(run.PaintColours(), 20u) << "cycle " << i;
        // Odd cycles end by terminating and even ones by closing the window, so both shutdown
        // roads are run.
        if (i % 2)
            run.pView->ApplicationShouldTerminate();
        else
            run.pView->WindowShouldClose();
    }
}

// ------------------------------------------------------------------ painting

TEST(OrografViewPaint, MarksOverTheMap)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    const CProjectedPoint ptCenter = view.ViewPort()->Center();
    platform::CPoint2D ptClient;
    view.ViewPort()->ProjectedToClient(ptCenter, ptClient);
    // The viewport's centre falls on the middle of the 480 by 320 view.
    ASSERT_EQ(ptClient.x, 240);
    ASSERT_EQ(ptClient.y, 160);

    // With no extra size the spot is a 14 point square centred on the point: 240 − 7 = 233 and 160
    // − 7 = 153.
    EXPECT_EQ(view.SpotRect(ptCenter, 0), platform::CRect2D(233, 153, 14, 14));
    // Half the extra size, in whole points.
    EXPECT_EQ(view.SpotRect(ptCenter, 11), platform::CRect2D(228, 148, 25, 25));

    platform::CRecordingContext spot({480, 320});
    view.PaintSpot(spot, ptCenter);
    // The spot is a full circle of radius 7 about the point, filled black and stroked red.
    EXPECT_EQ(spot.LogText(), "SaveGState\n"
                              "BeginPath\n"
                              "AddArc 240 160 7 0 6.283185307 0\n"
                              "SetStrokeColor 1 0 0 1\n"
                              "SetFillColor 0 0 0 1\n"
                              "SetLineWidth 4.666666666666667\n"
                              "DrawPath fillstroke\n"
                              "RestoreGState\n");

    struct SBearing {
        int nBearing;
        const char* szLog;
    };
    // The position is the tip; the long stroke points against the travel
    // (down at bearing 0, west at 90). The angles go through 3.1415926535,
    // so the ends lie a few billionths off the exact ones.
    view.Options()->SetCapturePointerColor(0xFF0080FF);
    // The long stroke is 28 points (160 − 132). Each arm is 14 points at 45°, 14 × 0.7071 ≈ 9.8995
    // across and down.
    for (const SBearing& b : {SBearing{0, "SaveGState\n"
                                          "SetStrokeColor 1 0.501960813999176 0 1\n"
                                          "SetLineWidth 3.5\n"
                                          "BeginPath\nMoveToPoint 240 160\nAddLineToPoint 240.0000000025142 132\nStrokePath\n"
                                          "BeginPath\nMoveToPoint 240 160\nAddLineToPoint 249.89949493727835 150.10050506405503\nStrokePath\n"
                                          "BeginPath\nMoveToPoint 240 160\nAddLineToPoint 230.10050506449946 150.1005050622772\nStrokePath\n"
                                          "RestoreGState\n"},
                              SBearing{90, "SaveGState\n"
                                           "SetStrokeColor 1 0.501960813999176 0 1\n"
                                           "SetLineWidth 3.5\n"
                                           "BeginPath\nMoveToPoint 240 160\nAddLineToPoint 212 159.9999999962287\nStrokePath\n"
                                           "BeginPath\nMoveToPoint 240 160\nAddLineToPoint 230.10050506449946 150.1005050622772\nStrokePath\n"
                                           "BeginPath\nMoveToPoint 240 160\nAddLineToPoint 230.10050506183276 169.89949493505608\nStrokePath\n"
                                           "RestoreGState\n"}}) {
        SCOPED_TRACE(b.nBearing);
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(ptCenter.East(), ptCenter.North(), 0, 0,
                                        static_cast<EProjection>(view.Projection()));
        view.SetCapture(wpt, b.nBearing);
        platform::CRecordingContext cross({480, 320});
        view.PaintCrossHair(cross, ptCenter);
        EXPECT_EQ(cross.LogText(), b.szLog);
    }

    // A line shows as a half-transparent black stroke two points wide between its two ends.
    view.SetLine(true, {10, 20}, {30.5, 40});
    platform::CRecordingContext line({480, 320});
    view.PaintLine(line);
    EXPECT_EQ(line.LogText(), "SetStrokeColor 0 0 0 0.5\nSetLineWidth 2\nBeginPath\nMoveToPoint 10 20\n"
                              "AddLineToPoint 30.5 40\nStrokePath\n");

    // The rectangle at 10, 20 of size 100 by 50 is stroked through its corners 110, 20 and 110,
    // 70, then closed back at 10, 20.
    view.SetMoveRect(true, {10, 20, 100, 50});
    platform::CRecordingContext move({480, 320});
    view.PaintMoveRect(move);
    EXPECT_EQ(move.LogText(), "SetStrokeColor 0 0 0 0.5\nSetLineWidth 2\nBeginPath\nMoveToPoint 10 20\n"
                              "AddLineToPoint 110 20\nAddLineToPoint 110 70\nAddLineToPoint 10 70\n"
                              "AddLineToPoint 10 20\nStrokePath\n");
}

TEST(OrografViewPaint, OverlaysFollowTheirConditionsInOrder)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    const CProjectedPoint ptCenter = view.ViewPort()->Center();
    // Each mark is known by one line of the log: any arc is the spot, and the others by their
    // start or corner. The crosshair gives three strokes from 240, 160.
    auto Overlays = [&view] {
        platform::CRecordingContext context({480, 320});
        view.Draw(context, platform::CRect2D(0, 0, 480, 320));
        std::string strMarks;
        for (const std::string& str : context.Log()) {
            if (str.starts_with("AddArc"))
                strMarks += "spot ";
            else if (str == "MoveToPoint 10 20")
                strMarks += "line ";
            else if (str == "AddLineToPoint 115 75")
                strMarks += "move ";
            else if (str == "MoveToPoint 240 160")
                strMarks += "cross ";
        }
        return strMarks;
    };
    EXPECT_EQ(Overlays(), "");
    // East 0 is no spot, wherever north is.
    view.SetSpot(CProjectedPoint(0, ptCenter.North()));
    EXPECT_EQ(Overlays(), "");
    view.SetSpot(ptCenter);
    view.SetLine(true, {10, 20}, {30, 40});
    view.SetMoveRect(true, {15, 25, 100, 50});
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(ptCenter.East(), ptCenter.North(), 0, 0,
                                    static_cast<EProjection>(view.Projection()));
    view.SetCapture(wpt, 0);
    // The marks are drawn in this order: spot, line, rectangle, then the three crosshair strokes.
    EXPECT_EQ(Overlays(), "spot line move cross cross cross ");
    // A move rectangle without width is not drawn.
    view.SetMoveRect(true, {15, 25, 0, 50});
    EXPECT_EQ(Overlays(), "spot line cross cross cross ");

    // Setting and clearing the spot redisplays its area with a margin.
    run.host.aInvalid.clear();
    // The spot was already at the centre, so each of the three areas is the 14 point spot widened
    // by 5 on each side: 24 points starting at 233 − 5 = 228.
    view.DrawSpotCircle(ptCenter);
    view.ClearSpotCircle();
    EXPECT_EQ(run.host.aInvalid, (std::vector<platform::CRect2D>{{228, 148, 24, 24}, {228, 148, 24, 24},
                                                                 {228, 148, 24, 24}}));
    // Clearing leaves East at 0, the value the view takes as no spot.
    EXPECT_EQ(view.Spot().East(), 0);
}

// A measured path is drawn once a paint: by the view itself while the
// features are hidden, among the features (it is stored) while they show.
TEST(OrografViewPaint, MeasuredPathIsDrawnOnce)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    const CProjectedPoint ptCenter = view.ViewPort()->Center();
    // As the measuring command makes it: in the view's grid.
    CUserFeature* pPath = NewTrackNearCentre(view, "Measure distance", {{37, 53}, {437, -247}, {837, -547}});
    platform::CPoint2D ptFirst;
    // The first path point's client position starts the AddLines record of the three-point path.
    // Counting records with that start counts how often the path is drawn.
    view.ViewPort()->ProjectedToClient(CProjectedPoint(ptCenter.East() + 37, ptCenter.North() + 53), ptFirst);
    std::ostringstream first;
    first << "AddLines 3 " << ptFirst.x << " " << ptFirst.y << " ";
    view.SetMeasuredPath(pPath);

    auto Strokes = [&] {
        platform::CRecordingContext context({480, 320});
        view.Draw(context, platform::CRect2D(0, 0, 480, 320));
        int n = 0;
        for (const std::string& str : context.Log())
            n += str.starts_with(first.str());
        return n;
    };
    // With the features hidden, the view draws the measured path itself.
    view.Options()->SetShowUserFeaturesOnScreen(false);
    EXPECT_EQ(Strokes(), 1);

    // Stored, the path is one of the viewport's features.
    COrografObjectManager& manager = *view.ObjectManager();
    // The path is stored, and the summary and the viewport's features reloaded, so the path is
    // among the features the viewport draws.
    pPath->SetId(static_cast<uint32_t>(manager.GetNextId(1)));
    pPath->SetObjectManager(&manager);
    ASSERT_TRUE(manager.MaintainDatabaseObject(pPath, eMaintainSave));
    view.LoadUserFeatureSummary();
    view.ViewPort()->LoadUserFeatures();
    view.Options()->SetShowUserFeaturesOnScreen(true);
    // Shown among the features, the path is still drawn once, not a second time by the view.
    EXPECT_EQ(Strokes(), 1);
    view.Options()->SetShowUserFeaturesOnScreen(false);
    EXPECT_EQ(Strokes(), 1);

    // Cleared, the path is no longer drawn by the view. The features are hidden at this point, so
    // nothing draws it.
    view.SetMeasuredPath(nullptr);
    EXPECT_EQ(Strokes(), 0);
    // The reference from NewTrackNearCentre is given back.
    pPath->Release();
}

// Zoomed out to 2 % on a series that allows it, a view whose corners reach
// past the grid's valid area (off the east coast; north-west of it) still
// loads and draws the walk and the route it shows, on a raster and on a
// database series.
TEST(OrografViewPaint, FeaturesStayFarOutWhereTheViewLeavesTheGrid)
{
    struct SCase {
        const char* szSeries;
        int nWidth, nHeight;
        CProjectedPoint ptCentre;
    };
    // At 2 % a point is 500 m: the right corners of the first lie beyond
    // E 2 330 000, the top-left corner of the second beyond W 883 000 and
    // N 6 280 000; the demo walk lies near E 1 690 000, N 5 650 000.
    const SCase aCases[] = {
        {"Demo Topo50", 1600, 1000, CProjectedPoint(1950000, 5550000)},
        {"Demo Vector50 Database", 1600, 1000, CProjectedPoint(1950000, 5550000)},
        {"Demo Topo50", 2400, 1500, CProjectedPoint(1300000, 5950000)},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.szSeries << " at " << c.ptCentre.East() << ", " << c.ptCentre.North());
        CAppHome home;
        // In the rows of the two series used, a field of 33 becomes 2, so their smallest scale is
        // eScaling2, as checked below.
        home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
            for (std::string& str : p_astr)
                if (str.rfind("Demo Topo50,", 0) == 0 || str.rfind("Demo Vector50 Database,", 0) == 0)
                    str.replace(str.find(",1,33,400,"), 10, ",1,2,400,");
        });
        home.WriteState("ViewData", {{"CurrentMap", c.szSeries}});
        bool bMade = false;
        std::string strError;
        // The demo features, among them the walk and the route, are written to the store before
        // the start.
        ASSERT_TRUE(demo::WriteDemoFeatures(home.DatabaseFolder().c_str(), home.ResourceFolder().c_str(), bMade,
                                            strError))
            << strError;
        CRun run(home);
        run.host.size = {double(c.nWidth), double(c.nHeight)};
        run.Start();
        OrografView& view = *run.pView;
        ASSERT_STREQ(view.CurrentMapName(), c.szSeries);
        ASSERT_EQ(view.ViewPort()->SourceMap()->MinScale(), eScaling2);
        view.Zoom(eScaling2);
        // Dragged there, in a few steps.
        const CProjectedPoint ptFrom = view.ViewPort()->Center();
        // The distance to drag in points is the grid difference times the viewport's scale.
        const double dx = (c.ptCentre.East() - ptFrom.East()) * view.ViewPort()->ScaleX();
        const double dy = (c.ptCentre.North() - ptFrom.North()) * view.ViewPort()->ScaleY();
        const auto Mouse = [](double p_dX, double p_dY) {
            platform::SMouseEvent event;
            event.point = {p_dX, p_dY};
            return event;
        };
        // The drag starts in the middle of the view. It moves against the way the centre must go,
        // in four equal steps, the last reaching the full offset, and is then released there.
        const double x0 = c.nWidth / 2.0, y0 = c.nHeight / 2.0;
        view.MouseDown(Mouse(x0, y0));
        for (int i = 1; i <= 4; ++i)
            view.MouseDragged(Mouse(x0 - dx * i / 4, y0 - dy * i / 4));
        view.MouseUp(Mouse(x0 - dx, y0 - dy));
        // The centre must end within 1000 grid units of the target, two points at this scale.
        EXPECT_NEAR(view.ViewPort()->Center().East(), c.ptCentre.East(), 1000);
        EXPECT_NEAR(view.ViewPort()->Center().North(), c.ptCentre.North(), 1000);
        CProjectedRect rectView;
        view.ViewPort()->ClientToProjected(view.ViewPort()->CGViewPort(), rectView);
        // The view must reach past the grid's valid area as the case intends: beyond E 2 330 000,
        // or north-west of W 883 000 and N 6 280 000.
        ASSERT_TRUE(rectView.Right() > 2330000 || (rectView.Left() < 883000 && rectView.Top() > 6280000));

        std::set<std::string> setLoaded;
        IViewportFeatureCollection* pLoaded = view.ViewPort()->UserFeatureCollection();
        ASSERT_NE(pLoaded, nullptr);
        // The features loaded into the viewport are gathered by name, skipping any without one.
        for (int i = 0; i < pLoaded->Count(); ++i)
            if (IViewportFeature* pFeature = pLoaded->Feature(i); pFeature && pFeature->Name())
                setLoaded.insert(pFeature->Name());
        EXPECT_TRUE(setLoaded.count("Demo walk") && setLoaded.count("Demo route"));

        // Drawn: the picture differs from the same view with the features
        // hidden.
        auto Picture = [&] {
            platform::CBitmapContext context(c.nWidth, c.nHeight, platform::EPixelFormat::kRGBX);
            view.Draw(context, platform::CRect2D(0, 0, c.nWidth, c.nHeight));
            const uint8_t* p = context.Data();
            return std::vector<uint8_t>(p, p + size_t(context.BytesPerRow()) * c.nHeight);
        };
        const std::vector<uint8_t> abShown = Picture();
        // OnViewUserFeatures hides the features, so a picture that does not differ would mean none
        // was drawn.
        view.OnViewUserFeatures();
        ASSERT_FALSE(view.Options()->ShowUserFeaturesOnScreen());
        EXPECT_NE(Picture(), abShown) << "no feature drawn";
    }
}

// Toggling the dubious spacing marks shows them, and takes them away, on
// the next paint: the map is not left as it was until a pan or a zoom.
TEST(OrografViewPaint, DubiousTrackSpacingShowsAtOnce)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    // 40 m apart, then one step of 500 m: far beyond the spacing.
    CUserFeature* pTrack = NewTrackNearCentre(
        view, "Gap", {{-600, 30}, {-560, 30}, {-520, 30}, {-480, 30}, {20, 30}, {60, 30}, {100, 30}});
    ASSERT_TRUE(view.MaintainUserFeature(pTrack));
    pTrack->Release();
    // The spacing limit is below 500, so the gap must be marked.
    ASSERT_LT(view.Options()->DubiousTrackSpacing(), 500);
    ASSERT_FALSE(view.Options()->ShowDubiousSpacing());

    // The screen as a window system keeps it between paints: each paint
    // draws only the whole pixels where the view asked for it.
    std::vector<uint8_t> abScreen(480 * 320 * 4);
    auto Paint = [&](std::vector<uint8_t>& p_abPixels, const std::vector<platform::CRect2D>& p_arect) {
        platform::CBitmapContext context(p_abPixels.data(), 480, 320, 480 * 4, platform::EPixelFormat::kRGBX);
        for (const platform::CRect2D& rectAsked : p_arect) {
            // Each asked area is widened to whole pixels. An area at 10.4, 20.6 of size 5 by 5
            // becomes 10, 20 of size 6 by 6, since ceil(15.4) − 10 = 6 and ceil(25.6) − 20 = 6.
            const double dLeft = std::floor(rectAsked.origin.x), dBottom = std::floor(rectAsked.origin.y);
            const platform::CRect2D rect(dLeft, dBottom, std::ceil(rectAsked.origin.x + rectAsked.size.width) - dLeft,
                                         std::ceil(rectAsked.origin.y + rectAsked.size.height) - dBottom);
            context.SaveGState();
            context.ClipToRect(rect);
            view.Draw(context, rect);
            context.RestoreGState();
        }
    };
    // Repaint draws only the areas the view asked for onto the kept screen, then forgets them, as
    // a window system would.
    auto Repaint = [&] {
        Paint(abScreen, run.host.aInvalid);
        run.host.aInvalid.clear();
        return abScreen;
    };
    // Fresh paints the whole view onto a new buffer, the reference for what a full redraw looks
    // like.
    auto Fresh = [&] {
        std::vector<uint8_t> ab(abScreen.size());
        Paint(ab, {platform::CRect2D(0, 0, 480, 320)});
        return ab;
    };
    Paint(abScreen, {platform::CRect2D(0, 0, 480, 320)});
    run.host.aInvalid.clear();
    const std::vector<uint8_t> abPlain = abScreen;
    platform::SMenuItem item;
    item.strSelector = "OnViewDubiousTrackSpacing:";
    view.DoCommand(item);
    ASSERT_TRUE(view.Options()->ShowDubiousSpacing());
    const std::vector<uint8_t> abMarked = Repaint();
    EXPECT_TRUE(abMarked != abPlain) << "the marks are not shown";
    // Equal to a full redraw means the command asked for every pixel the marks change.
    EXPECT_TRUE(abMarked == Fresh()) << "the marks are shown only in part";
    view.DoCommand(item);
    // The second toggle must take the marks away on the next repaint alone.
    EXPECT_TRUE(Repaint() == abPlain) << "the marks stay";
}

TEST(OrografViewPaint, ResizingHandsTheNewBoundsToTheViewportOnlyWhenTheyChange)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    run.host.aInvalid.clear();
    // An unchanged size asks for no redraw.
    view.CheckViewResized();
    EXPECT_TRUE(run.host.aInvalid.empty());
    run.host.size = {0, 200};
    // A zero-width size is not handed to the viewport, which keeps its 480 point width.
    view.CheckViewResized();
    EXPECT_EQ(view.ViewPort()->CGViewPort().size.width, 480);
    run.host.size = {600, 400};
    // ViewResized hands over the new bounds. The status fields split the 600 points evenly, and a
    // redraw is asked for.
    view.ViewResized();
    EXPECT_EQ(view.ViewPort()->CGViewPort(), platform::CRect2D(0, 0, 600, 400));
    EXPECT_EQ(run.window.adWidths, (std::vector<double>{300, 300}));
    EXPECT_FALSE(run.host.aInvalid.empty());
}

TEST(OrografViewSummary, TheTableSummarisesEveryStoredFeature)
{
    CAppHome home;
    bool bMade = false;
    std::string strError;
    ASSERT_TRUE(demo::WriteDemoFeatures(home.DatabaseFolder().c_str(), home.ResourceFolder().c_str(), bMade, strError))
        << strError;
    // bMade is set when this call made the store.
    ASSERT_TRUE(bMade);
    CRun run(home);
    run.Start();
    CMemoryTable* pTable = run.pView->UserFeatureMemoryTable();
    const std::vector<std::string> astrFields = {"Id", "Type", "Name", "Short name", "Group 1", "Group 2",
                                                 "East", "North", "Print order", "Left", "Top", "Right",
                                                 "Bottom", "HideOnScreen", "GPSProximity", "GPSSymbol",
                                                 "GPSColor", "PresentPoint"};
    ASSERT_EQ(pTable->FieldCount(), 18);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(pTable->FieldName(i), astrFields[static_cast<size_t>(i)]);
        // Only fields 1 to 7, Type through North, are visible.
        EXPECT_EQ(pTable->FieldVisible(i), i >= 1 && i <= 7) << astrFields[static_cast<size_t>(i)];
    }
    ASSERT_GE(pTable->Count(), 5);
    // In the store's id order: the points beside the walk, then the walk
    // and the route.
    EXPECT_EQ(pTable->AsInt(0, "Id"), 1);
    EXPECT_STREQ(pTable->AsConstString(0, "Type"), "Camp site");
    EXPECT_STREQ(pTable->AsConstString(0, "Name"), "Demo camp");
    // A point's box holds its symbol and name around the position.
    EXPECT_LT(pTable->AsInt(0, "Left"), pTable->AsInt(0, "East"));
    EXPECT_GT(pTable->AsInt(0, "Right"), pTable->AsInt(0, "East"));
    EXPECT_GT(pTable->AsInt(0, "Top"), pTable->AsInt(0, "North"));
    EXPECT_LT(pTable->AsInt(0, "Bottom"), pTable->AsInt(0, "North"));
    // The walk is the second-last row and the route the last, in id order.
    const int iWalk = pTable->Count() - 2;
    EXPECT_STREQ(pTable->AsConstString(iWalk, "Type"), "Track");
    EXPECT_STREQ(pTable->AsConstString(iWalk, "Group 1"), "Demo");
    EXPECT_LT(pTable->AsInt(iWalk, "Left"), pTable->AsInt(iWalk, "Right"));
    EXPECT_GT(pTable->AsInt(iWalk, "Top"), pTable->AsInt(iWalk, "Bottom"));
    EXPECT_STREQ(pTable->AsConstString(iWalk + 1, "Type"), "Navigation route");
    // A second call finds a store there and leaves it.
    ASSERT_TRUE(demo::WriteDemoFeatures(home.DatabaseFolder().c_str(), home.ResourceFolder().c_str(), bMade, strError));
    EXPECT_FALSE(bMade);
}

TEST(OrografViewSummary, DefaultNameNumbers)
{
    struct SCase {
        const char* sz;
        int n;
    };
    // A lower- or upper-case Z comes first, a space after it is allowed, and digits stop at a
    // letter or space. Five digits, a sign, a leading space or another letter give 0.
    for (const SCase& c : {SCase{"z7 ", 7}, SCase{"Z12AB", 12}, SCase{"Z", 0}, SCase{"Z0", 0}, SCase{"Z12345", 0},
                           SCase{" z-3", 0}, SCase{"A12", 0}, SCase{"", 0}, SCase{"Z 42", 42}}) {
        SCOPED_TRACE(c.sz);
        EXPECT_EQ(OrografView::ConversionNumber(c.sz), c.n);
    }
    CAppHome home;
    CRun run(home);
    run.Start();
    // Numbers are added with repeats and out of order.
    for (int n : {5, 1, 5, 3, 9, 1})
        run.pView->AddConversionNumber(n);
    CIntegerArray* pNumbers = run.pView->ConversionNumbers();
    std::vector<int> an;
    for (int i = 0; i < pNumbers->GetSize(); ++i)
        an.push_back(pNumbers->GetAt(i));
    // The stored numbers come back sorted with each one once.
    EXPECT_EQ(an, (std::vector<int>{1, 3, 5, 9}));
}
