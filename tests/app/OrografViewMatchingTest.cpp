// Matching incoming features with stored ones, nearby features and the
// distance readout, on a real store whose features the view's summary table
// was built from at start-up; the spreadsheet import and export through the
// scripted panels and alerts, the save panels' filter and the e-mail
// attachment folders.

#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/ToolTipView.h"
#include "app/UserFeatureClass.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/Query.h"
#include "TestSupport.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <unistd.h>

using apptest::CAppHome;
using apptest::CRun;

namespace {

// The demo area, in NZTM metres.
constexpr int kEast = 1691234;
constexpr int kNorth = 5651234;

// Builds a point from whole NZTM metres. A conversion the point rejects is recorded as a failed
// expectation, but the point is still returned, so the test goes on with whatever it holds.
CWorldPoint Nztm(int p_nEast, int p_nNorth)
{
    CWorldPoint wpt;
    EXPECT_TRUE(wpt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, eProjNZTM));
    return wpt;
}

// Scales degrees so that 180° maps to 2^31: for example, -37.8° gives -37.8 / 180 × 2147483648 ≈
// -450,971,566. The cast truncates toward zero, and no projection is set here, unlike in Nztm.
CWorldPoint LatLon(double p_dLat, double p_dLon)
{
    CWorldPoint wpt;
    wpt.Set(static_cast<int>(p_dLat / 180 * 2147483648.0), static_cast<int>(p_dLon / 180 * 2147483648.0), 0, 0);
    return wpt;
}

// One feature to write into the store before start-up: its names, its type, its points and whether
// it is hidden on screen.
struct SStored {
    const char* szName;
    const char* szShortName;
    TFeatureType type;
    std::vector<CWorldPoint> awpt;  // the root, then the path of a line
    bool bHidden = false;
};

// The store holds the features before the program starts; the view is then
// started on the demo installation through the scripted window system.
class OrografViewMatching : public testing::Test {
protected:
    // The features are written through a manager of their own on the home's database folder, and
    // only then is the program started. The view therefore finds them already stored and builds
    // its summary table from them, and the row count check proves that table holds one row per
    // stored feature. The name limits are set after start-up, so every matching call in the tests
    // sees them.
    void Start(const std::vector<SStored>& p_aStored)
    {
        {
            // The inner scope ends the manager's life before m_run.Start() opens the same
            // database.
            COrografObjectManager manager(UserFeatureClass());
            ASSERT_TRUE(manager.InitDatabase(m_home.DatabaseFolder().c_str()));
            for (const SStored& stored : p_aStored) {
                // The created object is filled field by field: the first point becomes the root
                // and each later one is appended to the path, in order.
                auto* pFeature = dynamic_cast<CUserFeature*>(UserFeatureClass().CreateObject());
                pFeature->SetType(stored.type);
                pFeature->SetName(stored.szName);
                pFeature->SetShortName(stored.szShortName);
                pFeature->SetRoot(stored.awpt.front());
                for (size_t i = 1; i < stored.awpt.size(); ++i)
                    pFeature->AddPathPoint(stored.awpt[i]);
                pFeature->SetHideOnScreen(stored.bHidden);
                // Ids are kept by full name, so two stored features with one name would keep only
                // the later id. A zero id marks a save that failed.
                m_mapIds[stored.szName] = apptest::SaveNewFeature(manager, pFeature);
                EXPECT_NE(m_mapIds[stored.szName], 0u);
            }
        }
        m_run.Start();
        ASSERT_TRUE(m_pView->InitSucceeded());
        ASSERT_EQ(m_pView->UserFeatureMemoryTable()->Count(), static_cast<int>(p_aStored.size()));
        m_pView->Options()->SetMaxPointName(10);
        m_pView->Options()->SetMaxTrackName(10);
        m_pView->Options()->SetMaxRouteName(10);
    }
    // The name of a returned feature (released), or "-".
    std::string Found(CUserFeature* p_pFeature)
    {
        // The name is copied before Release, so the caller holds no reference afterwards; the
        // cache checks below depend on that.
        if (!p_pFeature)
            return "-";
        std::string str = p_pFeature->Name();
        p_pFeature->Release();
        return str;
    }
    // The incoming feature lives on the stack with only a name and a root, as a unit would send
    // it. A match comes back as the stored feature's full name.
    std::string Candidate(const char* p_szName, CWorldPoint p_wpt)
    {
        CUserFeature candidate;
        candidate.SetName(p_szName);
        candidate.SetRoot(p_wpt);
        return Found(m_pView->GetExistingFeature(&candidate));
    }
    // The names of the nearby features, for a context point.
    std::set<std::string> Nearby(CWorldPoint p_wptContext, int p_nKm)
    {
        // The context point is given the NZTM projection before the search, and the switch must
        // succeed.
        EXPECT_TRUE(p_wptContext.SetProjection(eProjNZTM));
        // The collection is owned here and freed on return. Empty slots are skipped, so only
        // loaded items give names.
        std::unique_ptr<CDatabaseObjectCollection> pCollection(m_pView->GetNearbyFeatures(p_nKm, p_wptContext));
        std::set<std::string> set;
        for (int i = 0; i < pCollection->Count(); ++i)
            if (CDatabaseObject* p = pCollection->Item(i))
                set.insert(p->Name());
        return set;
    }
    // Collecting with 0 and then reading the cache size gives how many objects are still held.
    // Comparing it before and after a call shows whether the call left anything loaded.
    int CacheAfterCollecting()
    {
        m_pView->ObjectManager()->CollectGarbage(0);
        return m_pView->ObjectManager()->CacheSize();
    }

    // Members are built in declaration order: the run needs the home, and the view pointer is read
    // from the run, so these four must stay in this order.
    CAppHome m_home;
    CRun m_run{m_home};
    OrografView* const m_pView = m_run.pView.get();
    // Maps the full name to the id of each feature written by Start.
    std::map<std::string, uint32_t> m_mapIds;
};

TEST_F(OrografViewMatching, IncomingPointsTracksAndRoutes)
{
    Start({
        {"Hut A", "HUTA", eFeatureHut, {Nztm(kEast, kNorth)}},
        {"Mount Longname Summit", "MTLNG", eFeaturePlace, {Nztm(kEast + 1000, kNorth)}},
        {"Short", "SHRT", eFeaturePlace, {Nztm(kEast + 2000, kNorth)}},
        {"Navigation route long", "NAVS", eFeatureNavigationRoute, {Nztm(kEast + 3000, kNorth)}},
        {"Tent", "TENT", eFeatureTrack, {Nztm(kEast + 4000, kNorth), Nztm(kEast + 4000, kNorth), Nztm(kEast + 4100, kNorth)}},
        {"Trk", "TRK", eFeatureTrack, {Nztm(kEast, kNorth + 5000), Nztm(kEast, kNorth + 5000), Nztm(kEast + 100, kNorth + 5000)}},
        {"A very long track name", "LONGTRK", eFeatureRoute, {Nztm(kEast, kNorth + 6000), Nztm(kEast, kNorth + 6000)}},
    });
    // The viewport holds the features it shows.
    const int nHeld = CacheAfterCollecting();
    // Each case is an incoming name and position, with the stored name expected or "-" for no
    // match. The cases bound the match: a full name in another letter case matches at 40 m but not
    // at 60 m, and the short name matches at hypot(30, 30) ≈ 42 m but not at 60 m. A navigation
    // route matches on its full name but not its short name, and a track matches on neither.
    const struct {
        const char* szName;
        CWorldPoint wpt;
        const char* szFound;
    } aCases[] = {
        {"hut a", Nztm(kEast + 40, kNorth), "Hut A"},
        {"Hut A", Nztm(kEast + 60, kNorth), "-"},
        {"MTLNG", Nztm(kEast + 1030, kNorth + 30), "Mount Longname Summit"},
        {"MTLNG", Nztm(kEast + 1060, kNorth), "-"},
        // What a unit was sent for the stored feature: its short name.
        {"SHRT", Nztm(kEast + 2000, kNorth), "Short"},
        {"SHRT", Nztm(kEast + 2060, kNorth), "-"},
        {"Navigation route long", Nztm(kEast + 3010, kNorth), "Navigation route long"},
        {"NAVS", Nztm(kEast + 3000, kNorth), "-"},
        {"Tent", Nztm(kEast + 4000, kNorth), "-"},
        {"TENT", Nztm(kEast + 4000, kNorth), "-"},
    };
    // The name is streamed with a failure so the failing case can be told apart.
    for (const auto& c : aCases)
        EXPECT_EQ(Candidate(c.szName, c.wpt), c.szFound) << c.szName;

    // A name no row holds loads nothing.
    EXPECT_EQ(CacheAfterCollecting(), nHeld);
    // A name absent from the summary table gives no match and, by the next line, leaves the cache
    // as it was.
    EXPECT_EQ(Candidate("Nobody", Nztm(kEast, kNorth)), "-");
    EXPECT_EQ(m_pView->ObjectManager()->CacheSize(), nHeld);

    // Track and route lookups go by name alone: "trk" finds "Trk", "LONGTRK" finds a route-type
    // feature by its short name, and "navs" finds the navigation route. A hut is no track, and a
    // track is no route.
    EXPECT_EQ(Found(m_pView->GetExistingTrackFeature("trk")), "Trk");
    EXPECT_EQ(Found(m_pView->GetExistingTrackFeature("LONGTRK")), "A very long track name");
    EXPECT_EQ(Found(m_pView->GetExistingTrackFeature("Hut A")), "-");
    EXPECT_EQ(Found(m_pView->GetExistingRouteFeature("Trk")), "-");
    EXPECT_EQ(Found(m_pView->GetExistingRouteFeature("navs")), "Navigation route long");
    // Every candidate that did not match was released.
    EXPECT_EQ(CacheAfterCollecting(), nHeld);

    // Whatever order the shared list of all rows is in.
    m_pView->UserFeatureMemoryTable()->QueryAll()->Sort("Type", -1);
    // Full names match in any letter case; "HUTA" is only a short name and gives false.
    EXPECT_TRUE(m_pView->FeatureNameExists("hut a"));
    EXPECT_TRUE(m_pView->FeatureNameExists("Trk"));
    EXPECT_FALSE(m_pView->FeatureNameExists("HUTA"));
    EXPECT_FALSE(m_pView->FeatureNameExists("Nobody"));
}

TEST_F(OrografViewMatching, NearbyFeatures)
{
    // The centre is the stored hut itself, so "Here" lies 0 km off.
    const CWorldPoint wptCentre = Nztm(kEast, kNorth);
    Start({
        {"Here", "", eFeatureHut, {wptCentre}},
        {"Inside", "", eFeaturePlace, {Nztm(kEast + 995, kNorth)}},
        {"Outside", "", eFeaturePlace, {Nztm(kEast + 1010, kNorth)}},
        {"Hidden", "", eFeaturePlace, {Nztm(kEast + 10, kNorth)}, true},
        // An L whose corner lies 1.41 km away while its legs pass 0.5 km off.
        {"Passing track", "", eFeatureTrack,
         {Nztm(kEast - 1000, kNorth + 500), Nztm(kEast - 1000, kNorth + 500), Nztm(kEast + 1000, kNorth + 500),
          Nztm(kEast + 1000, kNorth - 1500)}},
        {"Far track", "", eFeatureTrack,
         {Nztm(kEast + 5000, kNorth), Nztm(kEast + 5000, kNorth), Nztm(kEast + 6000, kNorth)}},
        // Near 178° E: the east edge widened by 200 km passes the int32 range.
        {"East Cape track", "", eFeatureTrack,
         {LatLon(-37.8, 178.3), LatLon(-37.8, 178.3), LatLon(-37.9, 178.4)}},
    });
    const int nHeld = CacheAfterCollecting();
    // With 1 km, "Inside" at 995 m is in and "Outside" at 1010 m is out. "Passing track" has no
    // vertex within 1 km, the nearest being hypot(1000, 500) ≈ 1.118 km off, so it comes in
    // through its leg running 500 m north. "Hidden" is left out even though it lies 10 m away.
    EXPECT_EQ(Nearby(wptCentre, 1), (std::set<std::string>{"Here", "Inside", "Passing track"}));
    const std::set<std::string> setVisible = {"Here",      "Inside",    "Outside",
                                              "Passing track", "Far track", "East Cape track"};
    // A radius of zero, a negative one and INT_MAX each give every feature that is not hidden, the
    // far tracks included.
    for (int nKm : {0, -5, INT_MAX})
        EXPECT_EQ(Nearby(wptCentre, nKm), setVisible) << nKm;
    // From -38.0°, 176.5°, the East Cape track's root lies 0.2° of latitude and 1.8° of longitude
    // away, about hypot(22, 158) ≈ 160 km, inside 200 km. The demo features are expected outside
    // that radius.
    EXPECT_EQ(Nearby(LatLon(-38.0, 176.5), 200), (std::set<std::string>{"East Cape track"}));
    // None of these searches leaves an extra object in the cache.
    EXPECT_EQ(CacheAfterCollecting(), nHeld);

    // A track whose widened bounds miss the centre is removed unloaded.
    std::unique_ptr<CQuery> pQuery(m_pView->UserFeatureMemoryTable()->QueryAll()->Clone());
    std::unique_ptr<CQuery> pFar(pQuery->Select(new CSelectCriteria("Name", "Far track", ecEqual)));
    ASSERT_EQ(pFar->Count(), 1);
    // "Far track" spans 5000 to 6000 m east of the centre. Widened by 1 km, its bounds start 4000
    // m east, still past the centre, so the row goes, and the unchanged cache shows it was never
    // loaded.
    m_pView->FilterQueryByDistance(pFar.get(), 1, wptCentre);
    EXPECT_EQ(pFar->Count(), 0);
    EXPECT_EQ(m_pView->ObjectManager()->CacheSize(), nHeld);
}

TEST(OrografViewReadout, TextsInEveryUnit)
{
    // Each case is a unit code and the three texts expected. 1852 m is 1.85 km, 1.00 nm and 1852 /
    // 1609.344 ≈ 1.15 mi; the 500 m leg is 0.50 km, 0.27 nm and 0.31 mi. SpeedReadout's last
    // argument, 4000, gives 4.0 km/h, 4000 / 1852 ≈ 2.2 kt and 4000 / 1609.344 ≈ 2.5 mph. Code 9
    // matches no unit and gives empty texts.
    const struct {
        int nUnits;
        std::string strTotal;
        std::string strLeg;
        std::string strSpeed;
    } aCases[] = {
        {0, "Tot  1.85 km", "Tot  1.85 km; Leg  0.50 km; Bearing(true)  45.5\xC2\xB0",
         "Tot  1.85 km; Speed   4.0 km/h; Bearing(true) 270.0\xC2\xB0"},
        {1, "Tot  1.00 nm", "Tot  1.00 nm; Leg  0.27 nm; Bearing(true)  45.5\xC2\xB0",
         "Tot  1.00 nm; Speed   2.2 kt; Bearing(true) 270.0\xC2\xB0"},
        {2, "Tot  1.15 mi", "Tot  1.15 mi; Leg  0.31 mi; Bearing(true)  45.5\xC2\xB0",
         "Tot  1.15 mi; Speed   2.5 mph; Bearing(true) 270.0\xC2\xB0"},
        {9, "", "", ""},
    };
    // For each unit, the test checks the total alone, the total with a leg and bearing, and the
    // total with a speed and bearing.
    for (const auto& c : aCases) {
        EXPECT_EQ(OrografView::DistanceReadout(c.nUnits, 1852), c.strTotal) << c.nUnits;
        EXPECT_EQ(OrografView::DistanceReadout(c.nUnits, 1852, 500, 45.5), c.strLeg) << c.nUnits;
        EXPECT_EQ(OrografView::SpeedReadout(c.nUnits, 1852, 270, 4000), c.strSpeed) << c.nUnits;
    }
}

TEST_F(OrografViewMatching, TheReadoutShowsAtTheTopAndHides)
{
    Start({});
    // The readout takes its unit from the options, so the unit is set before the dialog is filled.
    m_pView->Options()->SetDistanceUnits(eDistanceNauticalMiles);
    // 1852 m at 1852 per hour reads 1.00 nm and 1.0 kt, with a bearing of 90°.
    m_pView->SetSpeedDialog(1852, 90, 1852);
    const ToolTipView* pReadout = m_pView->FeatureStatisticsToolTip();
    EXPECT_FALSE(pReadout->IsHidden());
    // The C locale's point whatever the user's locale.
    EXPECT_EQ(pReadout->ToolTipText(), "Tot  1.00 nm; Speed   1.0 kt; Bearing(true)  90.0\xC2\xB0");
    // Hiding the distance dialog hides the same readout.
    m_pView->HideDistanceDialog();
    EXPECT_TRUE(pReadout->IsHidden());
}

TEST(OrografViewExchange, SavePanelFilter)
{
    const std::string strExport = OrografView::kszExportPanelTitle;
    const std::string strTracks = OrografView::kszTrackPointsPanelTitle;
    // Each case is a panel title, a path, and whether the panel shows it and accepts it. The
    // export panel takes .gpx, .xmlf and .csv in any letter case, shows folders but refuses them
    // as names, and does not read the dot in "/a.d/b" as an extension. The track-points panel
    // takes only .csv, and a panel of any other title shows and accepts everything.
    const struct {
        const std::string& strTitle;
        const char* szName;
        bool bShown;
        bool bValid;
    } aCases[] = {
        {strExport, "/a/b.GPX", true, true},   {strExport, "/a/b.xmlf", true, true},
        {strExport, "/a/b.Csv", true, true},   {strExport, "/a/folder", true, false},
        {strExport, "/a/b.txt", false, false}, {strExport, "/a.d/b", true, false},
        {strTracks, "/a/b.csv", true, true},   {strTracks, "/a/b.gpx", false, false},
        {strTracks, "/a/folder", true, false}, {"Other", "/a/b.txt", true, true},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(OrografView::PanelShouldShowFilename(c.strTitle, c.szName), c.bShown) << c.strTitle << c.szName;
        EXPECT_EQ(OrografView::PanelIsValidFilename(c.strTitle, c.szName), c.bValid) << c.strTitle << c.szName;
    }
}

TEST(OrografViewExchange, EachMessageGetsAPrivateFolder)
{
    testsupport::CTempFolder folder;
    // Two calls with the same number, one with a trailing slash on the folder, must give different
    // paths. Each path lies in a new folder of mode 0700, which only its owner can enter.
    const std::string strFirst = OrografView::NewAttachmentPath(folder.Path(), 12345);
    const std::string strSecond = OrografView::NewAttachmentPath(folder.Path() + "/", 12345);
    ASSERT_FALSE(strFirst.empty());
    ASSERT_FALSE(strSecond.empty());
    EXPECT_NE(strFirst, strSecond);
    EXPECT_EQ(std::filesystem::path(strFirst).filename(), "Tarnwick2345.gpx");
    struct stat st {};
    ASSERT_EQ(stat(std::filesystem::path(strFirst).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Writing the second file must leave the first as written, which shows the two folders are
    // distinct.
    ASSERT_TRUE(testsupport::WriteWholeFile(strFirst, "first"));
    ASSERT_TRUE(testsupport::WriteWholeFile(strSecond, "second"));
    EXPECT_EQ(testsupport::ReadWholeFile(strFirst), "first");
    // No folder, no path: nothing is written or sent.
    EXPECT_EQ(OrografView::NewAttachmentPath(folder.File("missing/deeper"), 1), "");
}

TEST_F(OrografViewMatching, AMailThatCannotBeHandedOnSaysSoWithTheFile)
{
    Start({});
    testsupport::CTempFolder folder;
    // The file name holds ';', '$(x)' and quotes, and the alert must still quote it unchanged.
    const std::string strFile = folder.File("trip; $(x) \"1\".gpx");
    ASSERT_TRUE(testsupport::WriteWholeFile(strFile, "<gpx/>"));
    // Each case gives the path sent, how the fake desktop's mail start fails, whether an alert
    // follows and whether the mail was handed on. When starting fails or the mail program ends
    // badly, the mail still counts as handed on, but an alert follows. A missing file, a folder
    // and a relative path are refused before anything is handed on.
    struct Case {
        std::string strPath;
        bool bCannotStart;
        bool bEndsBadly;
        bool bAlert;
        bool bHandedOn;
    } const aCases[] = {
        {strFile, false, false, false, true},
        {strFile, true, false, true, true},
        {strFile, false, true, true, true},
        {folder.File("missing.gpx"), false, false, true, false},
        {folder.Path(), false, false, true, false},
        {"relative.gpx", false, false, true, false},
    };
    for (const Case& c : aCases) {
        // Mail and alert records are cleared each round, so the counts refer to this case alone;
        // an alert is scripted only where one is expected.
        m_run.System().desktop.astrMail.clear();
        m_run.System().alerts.aShown.clear();
        m_run.System().desktop.bCannotStart = c.bCannotStart;
        m_run.System().desktop.bEndsBadly = c.bEndsBadly;
        if (c.bAlert)
            m_run.System().alerts.Expect(0);
        m_pView->SendFileByEmail(c.strPath.c_str());
        EXPECT_EQ(m_run.System().desktop.astrMail.size(), c.bHandedOn ? 1u : 0u) << c.strPath;
        ASSERT_EQ(m_run.System().alerts.aShown.size(), c.bAlert ? 1u : 0u) << c.strPath;
        if (c.bAlert) {
            EXPECT_EQ(m_run.System().alerts.aShown[0].strTitle, "Error");
            // rfind at position 0 tests that the message starts with the mail-failed text.
            EXPECT_EQ(m_run.System().alerts.aShown[0].strMessage.rfind(OrografView::kszMailFailed, 0), 0u);
            EXPECT_NE(m_run.System().alerts.aShown[0].strMessage.find("File: " + c.strPath), std::string::npos)
                << m_run.System().alerts.aShown[0].strMessage;
        }
    }
    // No case deletes or changes the attachment.
    EXPECT_TRUE(testsupport::ReadWholeFile(strFile) == "<gpx/>") << "the attachment stays";
}

TEST_F(OrografViewMatching, SpreadsheetImportAndExportThroughTheView)
{
    // The name holds quotes and a comma, so it survives the round trip only if the spreadsheet
    // fields are quoted and escaped.
    Start({
        {"Hut \"A\", north", "HUTA", eFeatureHut, {Nztm(kEast, kNorth)}},
        {"Trk", "TRK", eFeatureTrack, {Nztm(kEast, kNorth), Nztm(kEast, kNorth), Nztm(kEast + 100, kNorth + 50)}},
    });
    testsupport::CTempFolder folder;
    // All stored ids go into a fresh collection, which is then exported.
    std::unique_ptr<CDatabaseObjectCollection> pStored(m_pView->ObjectManager()->NewUserFeatureCollection());
    m_pView->ObjectManager()->GetAllDatabaseObjectIDs(pStored.get());
    ASSERT_EQ(pStored->Count(), 2);

    // The second panel names the track-points file; ".csv" is added.
    m_run.System().panels.ExpectSave(folder.File("tracks"));
    EXPECT_TRUE(m_pView->ExportUserFeaturesToCsvFile(nullptr, pStored.get(), folder.File("points.csv").c_str()));
    ASSERT_EQ(m_run.System().panels.aShown.size(), 1u);
    EXPECT_EQ(m_run.System().panels.aShown[0].strTitle, OrografView::kszTrackPointsPanelTitle);
    // The track-points file starts with its own header, unlike the points file.
    EXPECT_EQ(testsupport::ReadWholeFile(folder.File("tracks.csv")).substr(0, 14), "Id,Altitude,Da");
    EXPECT_TRUE(m_run.System().alerts.aShown.empty());

    // Read back: two places at the stored positions.
    std::unique_ptr<CDatabaseObjectCollection> pRead(m_pView->ImportUserFeaturesFromCSVFile(folder.File("points.csv").c_str()));
    ASSERT_EQ(pRead->Count(), 2);
    auto* pHut = dynamic_cast<CUserFeature*>(pRead->Item(0));
    EXPECT_STREQ(pHut->Name(), "Hut \"A\", north");
    EXPECT_STREQ(pHut->ShortName(), "HUTA");
    EXPECT_EQ(pHut->Root().East(), kEast);
    EXPECT_TRUE(m_run.System().alerts.aShown.empty());

    // Points alone: no second panel (an unscripted one fails the test).
    std::unique_ptr<CDatabaseObjectCollection> pHutOnly(m_pView->ObjectManager()->NewUserFeatureCollection());
    // With only the hut there is no track, so no track-points panel appears and the count of shown
    // panels stays at the earlier one.
    pHutOnly->AddDefinition(pStored->ItemId(0));
    EXPECT_TRUE(m_pView->ExportUserFeaturesToCsvFile(nullptr, pHutOnly.get(), folder.File("hut.csv").c_str()));
    EXPECT_EQ(m_run.System().panels.aShown.size(), 1u);

    // The track-points panel cancelled: the points file alone; a file that
    // cannot be written (its folder is a file) says so.
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("plain"), "kept"));
    // The second panel is scripted to cancel, and one alert is scripted for the write failure.
    m_run.System().panels.ExpectSave(std::nullopt);
    m_run.System().alerts.Expect(0);
    // "plain" is a file, so opening "plain/p.csv" fails with ENOTDIR. The export returns false,
    // the file keeps its text, and the alert quotes the system error and the path.
    EXPECT_FALSE(m_pView->ExportUserFeaturesToCsvFile(nullptr, pStored.get(), folder.File("plain/p.csv").c_str()));
    EXPECT_EQ(testsupport::ReadWholeFile(folder.File("plain")), "kept");
    ASSERT_EQ(m_run.System().alerts.aShown.size(), 1u);
    EXPECT_EQ(m_run.System().alerts.aShown[0].strTitle, "Error");
    EXPECT_EQ(m_run.System().alerts.aShown[0].strMessage,
              "Export failed: Not a directory\nFile: " + folder.File("plain/p.csv"));

    // A file that is no points file for the series; rows left out.
    const std::string strBad = folder.File("bad.csv");
    // The header names CITM columns, which the shown series does not read, so the import yields
    // null.
    testsupport::WriteWholeFile(strBad, "Name,CITMEast,CITMNorth\r\nA,1,2\r\n");
    m_run.System().alerts.Expect(0);
    std::unique_ptr<CDatabaseObjectCollection> pNone(m_pView->ImportUserFeaturesFromCSVFile(strBad.c_str()));
    EXPECT_EQ(pNone, nullptr);
    ASSERT_EQ(m_run.System().alerts.aShown.size(), 2u);
    EXPECT_EQ(m_run.System().alerts.aShown[1].strMessage,
              "Invalid import file\n\nIts header names no coordinate columns of the map series shown. The import "
              "reads NZTMEast and NZTMNorth, or NZGD2000Lat and NZGD2000Lon.");
    // Of ten rows, those with i % 5 == 1, rows 1 and 6, have empty coordinates. The other eight
    // are read, and a warning gives both counts.
    std::string strRows = "Name,NZTMEast,NZTMNorth\r\n";
    for (int i = 0; i < 10; ++i)
        strRows += "P," + std::string(i % 5 == 1 ? "," : std::to_string(kEast) + "," + std::to_string(kNorth)) + "\r\n";
    testsupport::WriteWholeFile(strBad, strRows);
    m_run.System().alerts.Expect(0);
    std::unique_ptr<CDatabaseObjectCollection> pSome(m_pView->ImportUserFeaturesFromCSVFile(strBad.c_str()));
    EXPECT_EQ(pSome->Count(), 8);
    ASSERT_EQ(m_run.System().alerts.aShown.size(), 3u);
    EXPECT_EQ(m_run.System().alerts.aShown[2].strTitle, "Warning");
    EXPECT_EQ(m_run.System().alerts.aShown[2].strMessage, "Invalid 2; Valid 8");
}

// The track points may not go into the points file, however the file is
// named: the same path, another spelling of it, a link to it (hard or
// symbolic). The panel asks again; Cancel then leaves the points alone.
TEST_F(OrografViewMatching, TheTrackPointsAreRefusedThePointsFile)
{
    Start({
        {"Hut", "HUT", eFeatureHut, {Nztm(kEast, kNorth)}},
        {"Trk", "TRK", eFeatureTrack, {Nztm(kEast, kNorth), Nztm(kEast, kNorth), Nztm(kEast + 100, kNorth + 50)}},
    });
    testsupport::CTempFolder folder;
    std::unique_ptr<CDatabaseObjectCollection> pStored(m_pView->ObjectManager()->NewUserFeatureCollection());
    m_pView->ObjectManager()->GetAllDatabaseObjectIDs(pStored.get());
    const std::string strPoints = folder.File("exp.csv");
    // The "sub" folder must exist for "sub/../exp.csv" to resolve to the points file.
    ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0700), 0);
    // Each case gives the path answered first, which must be refused, and whether the second
    // answer cancels.
    struct SCase {
        const char* szWhat;
        std::string strGiven;
        bool bCancel;
    } const aCases[] = {
        {"the same path, before the points file exists", strPoints, false},
        {"another spelling", folder.File("sub/../exp.csv"), false},
        {"a hard link", folder.File("hard.csv"), false},
        {"a symbolic link", folder.File("soft.csv"), true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        m_run.System().alerts.aShown.clear();
        // Two panel answers are queued per export: the refused path, then the tracks file or a
        // cancel. The Error alert between them is scripted too.
        m_run.System().panels.ExpectSave(c.strGiven);
        m_run.System().alerts.Expect(0);
        const std::string strTracks = folder.File(std::string("tracks ") + c.szWhat + ".csv");
        m_run.System().panels.ExpectSave(c.bCancel ? std::nullopt : std::optional<std::string>(strTracks));
        // The export still succeeds after the refusal, and the points file is written each time.
        EXPECT_TRUE(m_pView->ExportUserFeaturesToCsvFile(nullptr, pStored.get(), strPoints.c_str()));
        ASSERT_EQ(m_run.System().alerts.aShown.size(), 1u);
        EXPECT_EQ(m_run.System().alerts.aShown[0].strTitle, "Error");
        EXPECT_EQ(m_run.System().alerts.aShown[0].strMessage,
                  "The track points cannot be written to the points file itself: choose another file.\nFile: " +
                      c.strGiven);
        EXPECT_EQ(testsupport::ReadWholeFile(strPoints).substr(0, 8), "Id,Name,");
        // After a cancel no tracks file is written, so the read gives nothing.
        EXPECT_EQ(testsupport::ReadWholeFile(strTracks).substr(0, 14), c.bCancel ? "" : "Id,Altitude,Da");
        // The links are made only after the second case, once the points file exists, so the last
        // two cases find them.
        if (&c == &aCases[1]) {
            ASSERT_EQ(link(strPoints.c_str(), folder.File("hard.csv").c_str()), 0);
            ASSERT_EQ(symlink(strPoints.c_str(), folder.File("soft.csv").c_str()), 0);
        }
    }
}

// A spreadsheet backup with the demo series shown: points in New Zealand and
// abroad come back where they were, within the written thousandth of a
// minute, the ones abroad from the NZGD2000 columns.
TEST_F(OrografViewMatching, SpreadsheetBackupKeepsPointsAbroad)
{
    // The places cover both hemispheres and longitudes west of 180°. One name is non-ASCII UTF-8
    // and must come back byte for byte.
    const struct {
        const char* szName;
        CWorldPoint wpt;
    } aPlaces[] = {
        {"Taranaki", Nztm(kEast, kNorth)},
        {"Rarotonga", LatLon(-21.2367, -159.7777)},
        {"Apia", LatLon(-13.8333, -171.7667)},
        {"Z\xC3\xBCrich", LatLon(47.3769, 8.5417)},
        {"Chathams", LatLon(-43.9535, -176.5597)},
    };
    std::vector<SStored> aStored;
    for (const auto& place : aPlaces)
        aStored.push_back({place.szName, "", eFeaturePlace, {place.wpt}});
    Start(aStored);
    testsupport::CTempFolder folder;
    std::unique_ptr<CDatabaseObjectCollection> pStored(m_pView->ObjectManager()->NewUserFeatureCollection());
    m_pView->ObjectManager()->GetAllDatabaseObjectIDs(pStored.get());
    ASSERT_EQ(pStored->Count(), 5);
    // One export writes all five places; the file text is kept so a failure can show it.
    EXPECT_TRUE(m_pView->ExportUserFeaturesToCsvFile(nullptr, pStored.get(), folder.File("backup.csv").c_str()));
    const std::string strFile = testsupport::ReadWholeFile(folder.File("backup.csv"));
    std::unique_ptr<CDatabaseObjectCollection> pRead(
        m_pView->ImportUserFeaturesFromCSVFile(folder.File("backup.csv").c_str()));
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(m_run.System().alerts.aShown.empty()) << m_run.System().alerts.aShown[0].strMessage;
    ASSERT_EQ(pRead->Count(), 5) << strFile;
    // The check pairs read item i with place i, so the import must keep the stored order.
    for (int i = 0; i < pRead->Count(); ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(pRead->Item(i));
        const auto& place = aPlaces[i];
        SCOPED_TRACE(place.szName);
        EXPECT_STREQ(pFeature->Name(), place.szName);
        // Degrees become metres at about 111320 m per degree, with the east offset shrunk by the
        // cosine of latitude. A thousandth of a minute is 1/60000° ≈ 1.86 m of latitude; half of
        // it on both axes gives hypot(0.93, 0.93) ≈ 1.31 m, under the 1.35 m allowed.
        const double dNorth = (pFeature->Root().LatitudeAsDegrees() - place.wpt.LatitudeAsDegrees()) * 111320;
        const double dEast = (pFeature->Root().LongitudeAsDegrees() - place.wpt.LongitudeAsDegrees()) * 111320 *
                             std::cos(place.wpt.LatitudeAsDegrees() * M_PI / 180);
        EXPECT_LE(std::hypot(dNorth, dEast), 1.35) << strFile;
    }
}

}  // namespace
