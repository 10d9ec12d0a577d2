// The map's right-click menu, rendered as text for each place, feature and
// mode, and the map-object commands on the demo vector series with a real
// store: the object's lines become stored tracks, its text goes to the
// information window.

#include "AppTestSupport.h"
#include "DemoMaps.h"
#include "FeatureStoreTestSupport.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/TextEditorDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/LineList.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using platform::SMenuItem;

namespace {

// The position given to every new feature's root and to each untimed line's first point, and the
// map point C3DFake answers for any click, so the 3D test can expect exactly these values as the
// context point.
constexpr int kEast = 1691234;
constexpr int kNorth = 5651234;

using TFeature = apptest::TReleased<CUserFeature>;

// Each demo point is built from whole projected metres in eProjNZTM, with the third argument
// passed as 0. The time defaults to 0 for untimed points.
CWorldPoint DemoPoint(int p_nEast, int p_nNorth, double p_dTime = 0)
{
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, p_dTime, eProjNZTM);
    return wpt;
}

// A new feature, not stored; a line gets p_nPoints points 1 km apart (timed
// points 2 m apart, as a receiver logs them).
TFeature NewFeature(TFeatureType p_type, int p_nPoints = 0, bool p_bTimes = false)
{
    // The single reference taken here is the one handed to the TFeature returned below, so the
    // caller's wrapper holds the only reference.
    auto* p = new CUserFeature;
    p->AddRef();
    p->SetType(p_type);
    p->SetRoot(DemoPoint(kEast, kNorth));
    // Timed points step both place and time. Point i lies 2*i m east with time 46000 + i/86400, so
    // 40 points span 78 m and 39/86400 in time. Untimed points step 1000*i m, so 3 points span 2
    // km.
    for (int i = 0; i < p_nPoints; ++i)
        p->AddPathPoint(p_bTimes ? DemoPoint(kEast + 2 * i, kNorth, 46000 + i / 86400.0)
                                 : DemoPoint(kEast + 1000 * i, kNorth));
    // The projection is set after the points, so every point and the feature agree on eProjNZTM.
    p->SetProjection(eProjNZTM);
    return TFeature(p);
}

// A menu item with only a selector and an empty title, given to DoCommand as if that row had been
// chosen from the menu.
SMenuItem Command(const char* p_szSelector)
{
    SMenuItem item;
    item.strSelector = p_szSelector;
    return item;
}

// The menu as text: one line per item, "title -> selector", submenus as
// "title >" with their items indented, separators as "---"; disabled items
// are marked.
std::string Render(const std::vector<SMenuItem>& p_aItems, const std::string& p_strIndent = "")
{
    // An item that is not a separator and has an empty selector counts as a submenu even when
    // aSubmenu is empty. So an Advanced submenu with nothing in it renders as the single line
    // "Advanced >".
    std::string str;
    for (const SMenuItem& item : p_aItems) {
        str += p_strIndent;
        if (item.bSeparator)
            str += "---";
        else if (item.strSelector.empty())
            str += item.strTitle + " >";
        else
            str += item.strTitle + " -> " + item.strSelector;
        // The mark is added to separators and submenu titles as well, so a disabled submenu shows
        // as "title > (disabled)".
        if (!item.bEnabled)
            str += " (disabled)";
        str += "\n";
        // The recursion indents by two more spaces per level: a second-level item starts with four
        // spaces.
        if (!item.bSeparator && item.strSelector.empty())
            str += Render(item.aSubmenu, p_strIndent + "  ");
    }
    return str;
}

// A 3D view that runs, perhaps flies, and answers one map point and one hit.
class C3DFake : public I3DViewCompanion {
public:
    // Running and CanDo3D both answer true, so the view treats the 3D companion as active.
    bool Running() const override { return true; }
    bool CanDo3D() const override { return true; }
    bool Flying() const override { return bFlying; }
    void InvalidateFeatureRect(const CProjectedRect&) override {}
    void RefreshAllSegments() override {}
    // Returns nHit whatever the point, which is 0 unless a test changes it.
    int HitTest(platform::CPoint2D) override { return nHit; }
    // Ignores the client point and always succeeds with (kEast, kNorth). That is why the 3D test's
    // context point is kEast, kNorth rather than the place clicked.
    bool ClientToProjected(platform::CPoint2D, CProjectedPoint& p_pt) override
    {
        p_pt = CProjectedPoint(kEast, kNorth);
        return true;
    }
    // The 3D test sets this to check that no menu opens during a flight.
    bool bFlying = false;
    int nHit = 0;
};

// The three nearby-export rows, indented as they sit inside the Export submenu. The empty-spot
// case uses them after a bare "Export >" line.
const std::string kNearby = "  Nearby features to GPS -> OnNearbyFeaturesExportToGPS:\n"
                            "  Nearby features to file -> OnNearbyFeaturesExportToFile:\n"
                            "  Email nearby features as GPX file -> OnNearbyFeaturesEmailGpx:\n";

// For example, Export("Hut") gives "Export >", then "  Hut to GPS -> OnOneFeatureExportToGPS:",
// the file and email rows, an indented separator, and finally kNearby.
std::string Export(const std::string& p_strType)
{
    return "Export >\n"
           "  " + p_strType + " to GPS -> OnOneFeatureExportToGPS:\n"
           "  " + p_strType + " to file -> OnOneFeatureExportToFile:\n"
           "  Email " + p_strType + " as GPX file -> OnOneFeatureEmailGpx:\n"
           "  ---\n" + kNearby;
}

// Delete and properties rows of a feature.
std::string FeatureRows(const std::string& p_strType, const char* p_szProperties)
{
    // These rows are top level, not inside a submenu, so they carry no indent. The properties
    // selector differs by feature kind: track, point or nav route.
    return "---\n"
           "Delete " + p_strType + " -> OnDeleteUserFeature:\n"
           "---\n" +
           p_strType + " properties -> " + p_szProperties + "\n"
           "---\n";
}

// The rows only line features get in the 2D view. The 3D test spells its rows out because there
// Draw is absent.
const std::string kLineRows = "---\n"
                              "Draw -> OnDraw:\n"
                              "Split -> OnSplit:\n"
                              "Track profile -> OnOneFeatureShowTrackProfile:\n";

// p_szRoute is passed already indented and without a newline, so the newline is added here. That
// is why kNavRoute has none.
std::string New(const char* p_szRoute)
{
    return std::string("New >\n"
                       "  Point feature -> OnNewPointFeature:\n"
                       "  Track -> OnNewTrack:\n") +
           p_szRoute + "\n";
}
// The route row for tracks, routes and empty spots. A point offers "Nav route from point" instead.
const std::string kNavRoute = "  Nav route -> OnNewNavRoute:";

// Tests build the expected menu from the helpers above and compare the whole rendered text at
// once. A single wrong, missing or reordered row fails the case.
class ContextMenu : public testing::Test {
protected:
    // The view on the demo series, with one stored hut when p_bStored.
    void Start(const std::vector<std::string>& p_astrSeries, bool p_bStored)
    {
        // The series must be installed in the home before the run is created and started. m_pView
        // then points into the run's pView, so it is only valid while m_pRun lives.
        m_home.InstallSeries(p_astrSeries);
        m_pRun = std::make_unique<CRun>(m_home);
        m_pRun->Start();
        m_pView = m_pRun->pView.get();
        ASSERT_TRUE(m_pView->InitSucceeded());
        // The stored hut is what makes the menus offer Export and Manage nearby features. Compare
        // WithoutStoredFeaturesNoExportAndNoManaging, where neither appears.
        if (p_bStored) {
            TFeature pHut = NewFeature(eFeatureHut);
            ASSERT_TRUE(m_pView->MaintainUserFeature(pHut.get()));
        }
    }
    // Clears the companions, so the view does not keep a 3D companion that was owned by a finished
    // test body.
    void TearDown() override
    {
        if (m_pView)
            m_pView->SetCompanions({});
    }
    // The menu of a right click at the view's centre with p_pClosest under it.
    std::string Menu(CUserFeature* p_pClosest)
    {
        // The menu is built for the feature set here as closest, not for whatever a hit test at
        // the click would find. Passing nullptr gives the empty-spot menu.
        m_pView->SetClosestFeature(p_pClosest);
        platform::SMouseEvent event;
        event.eButton = platform::EMouseButton::kRight;
        event.point = {240, 160};
        return Render(m_pView->GetContextMenu(event));
    }

    // Holds the series, resources and store file that the run and the SQL checks read.
    CAppHome m_home;
    std::unique_ptr<CRun> m_pRun;
    OrografView* m_pView = nullptr;
};

// Each case sets the view up, names the feature under the click and gives the
// whole menu; the mode is undone afterwards.
struct SCase {
    // Shown by SCOPED_TRACE, so a failing comparison names its case.
    const char* szName;
    // When empty, the case runs with no feature under the click.
    std::function<TFeature()> closest;
    // Receives the case's feature, so a mode such as measuring can be started on it.
    std::function<void(OrografView&, CUserFeature*)> enter;
    std::function<void(OrografView&)> leave;
    std::string strExpected;
};

void RunCases(OrografView& p_view, const std::vector<SCase>& p_aCases,
              const std::function<std::string(CUserFeature*)>& p_menu)
{
    for (const SCase& c : p_aCases) {
        SCOPED_TRACE(c.szName);
        // An empty TFeature gives a null get(), which Menu treats as an empty spot.
        TFeature pClosest = c.closest ? c.closest() : TFeature();
        // The feature is made first, so enter can set it up.
        if (c.enter)
            c.enter(p_view, pClosest.get());
        EXPECT_EQ(p_menu(pClosest.get()), c.strExpected);
        if (c.leave)
            c.leave(p_view);
        // Runs after leave, so the next case starts with no closest feature. It also means the
        // view is no longer set to a feature this iteration is about to release.
        p_view.SetClosestFeature(static_cast<CUserFeature*>(nullptr));
    }
}

TEST_F(ContextMenu, ModesAndFeaturesOnARasterSeries)
{
    Start({"Topo50"}, true);
    // Three untimed points, so the line is 2 km long and has no time gaps.
    const auto track = [] { return NewFeature(eFeatureTrack, 3); };
    const auto hut = [] { return NewFeature(eFeatureHut); };
    const auto navRoute = [] { return NewFeature(eFeatureNavigationRoute); };
    const auto stopJoining = [](OrografView& p_view) { p_view.SetJoiningFeature(nullptr); };
    const auto stopBuilding = [](OrografView& p_view) { p_view.SetBuildNavigationRouteInProgress(false); };
    // These live for the whole loop because the enter lambdas capture them by reference. They are
    // never stored or set as closest.
    TFeature pJoiningRoute = NewFeature(eFeatureNavigationRoute);
    TFeature pJoiningTrack = NewFeature(eFeatureTrack, 2);

    // The logged-route case differs from the plain track only by "Split at time gaps" and "Remove
    // excess track points" in Advanced. Those rows are expected only for its 40 timed points.
    const std::vector<SCase> aCases = {
        {"a track", track, {}, {},
         Export("Track") + kLineRows + FeatureRows("Track", "OnTrackFeatureProperties:") +
             "Measure distance -> OnMeasureDistance:\n" + New(kNavRoute.c_str()) +
             "Advanced >\n"
             "  Move -> OnMoveFeature:\n"
             "  Join -> OnJoin:\n"
             "  Convert to nav route -> OnConvertToNavRoute:\n"
             "  Present -> OnPresentFeature:\n"
             "  Manage nearby features -> OnNearbyFeaturesManage:\n"},
        {"a logged track: time gaps and excess points", [] { return NewFeature(eFeatureRoute, 40, true); }, {}, {},
         Export("Route") + kLineRows + FeatureRows("Route", "OnTrackFeatureProperties:") +
             "Measure distance -> OnMeasureDistance:\n" + New(kNavRoute.c_str()) +
             "Advanced >\n"
             "  Move -> OnMoveFeature:\n"
             "  Join -> OnJoin:\n"
             "  Split at time gaps -> OnSplitAtTimeGaps:\n"
             "  Convert to nav route -> OnConvertToNavRoute:\n"
             "  Remove excess track points -> OnSmoothTrack:\n"
             "  Present -> OnPresentFeature:\n"
             "  Manage nearby features -> OnNearbyFeaturesManage:\n"},
        {"a hut with photos and a link",
         [] {
             // The photo path and the URL are what add the "Show photos" and "Url" rows after
             // Export.
             TFeature p = NewFeature(eFeatureHut);
             p->PhotoPaths()->Add(new CAsciiString("/photos/hut.jpg"));
             p->SetUrl("https://example.org/hut");
             return p;
         },
         {}, {},
         Export("Hut") + "Show photos -> OnPhotos:\nUrl -> OnUrl:\n" +
             FeatureRows("Hut", "OnPointFeatureProperties:") + "Measure distance -> OnMeasureDistance:\n" +
             New("  Nav route from point -> OnNewNavRouteHere:") +
             "Advanced >\n"
             "  Move -> OnMoveFeature:\n"
             "  Manage nearby features -> OnNearbyFeaturesManage:\n"},
        {"a navigation route", navRoute, {}, {},
         Export("Navigation route") + "---\nNav route >\n  Build -> OnBuildNavRoute:\n" +
             FeatureRows("Navigation route", "OnNavRouteFeatureProperties:") +
             "Measure distance -> OnMeasureDistance:\n" + New(kNavRoute.c_str()) +
             "Advanced >\n"
             "  Move -> OnMoveFeature:\n"
             "  Join -> OnJoin:\n"
             "  Present -> OnPresentFeature:\n"
             "  Manage nearby features -> OnNearbyFeaturesManage:\n"},
        {"an empty spot", {}, {}, {},
         "Export >\n" + kNearby + "Measure distance -> OnMeasureDistance:\n" + New(kNavRoute.c_str()) +
             "Advanced >\n  Manage nearby features -> OnNearbyFeaturesManage:\n"},
        {"user features hidden",
         {},
         [](OrografView& p_view, CUserFeature*) { p_view.Options()->SetShowUserFeaturesOnScreen(false); },
         [](OrografView& p_view) { p_view.Options()->SetShowUserFeaturesOnScreen(true); },
         "Export >\n" + kNearby +
             "Measure distance -> OnMeasureDistance:\n"
             "View user features on screen -> OnViewUserFeatures:\n"},
        // Measuring also sets the drawing mode: measuring comes first.
        {"measuring over a track", track,
         [](OrografView& p_view, CUserFeature* p_p) {
             p_view.SetDrawingMode(true);
             p_view.SetMeasuredPath(p_p);
         },
         [](OrografView& p_view) {
             // The modes are undone in the reverse order of enter: the measured path first, then
             // drawing.
             p_view.SetMeasuredPath(nullptr);
             p_view.SetDrawingMode(false);
         },
         "Stop measuring -> OnStopDrawing:\n"},
        {"drawing", track, [](OrografView& p_view, CUserFeature*) { p_view.SetDrawingMode(true); },
         [](OrografView& p_view) { p_view.SetDrawingMode(false); }, "Stop drawing -> OnStopDrawing:\n"},
        {"moving", hut, [](OrografView& p_view, CUserFeature*) { p_view.SetMoveRect(true, {}); },
         [](OrografView& p_view) { p_view.SetMoveRect(false, {}); },
         "Move here -> OnMoveHere:\nMove to coords -> OnMoveCoords:\nStop moving -> OnMoveFeature:\n"},
        {"presenting", track, [](OrografView& p_view, CUserFeature*) { p_view.SetPresentationMode(true); },
         [](OrografView& p_view) { p_view.SetPresentationMode(false); },
         "Stop presentation -> OnStopPresentingFeature:\n"},
        {"joining a track, over a line", track,
         [&](OrografView& p_view, CUserFeature*) { p_view.SetJoiningFeature(pJoiningTrack.get()); }, stopJoining,
         "Stop joining -> OnStopJoining:\nJoin to this -> OnJoinToThis:\n"},
        {"joining a track, over a navigation route", navRoute,
         [&](OrografView& p_view, CUserFeature*) { p_view.SetJoiningFeature(pJoiningTrack.get()); }, stopJoining,
         "Stop joining -> OnStopJoining:\n"},
        {"joining a navigation route, over another", navRoute,
         [&](OrografView& p_view, CUserFeature*) { p_view.SetJoiningFeature(pJoiningRoute.get()); }, stopJoining,
         "Stop joining -> OnStopJoining:\nJoin to this -> OnJoinToThis:\n"},
        {"joining, over a hut", hut,
         [&](OrografView& p_view, CUserFeature*) { p_view.SetJoiningFeature(pJoiningRoute.get()); }, stopJoining,
         "Stop joining -> OnStopJoining:\n"},
        {"building a route, over a point", hut,
         [](OrografView& p_view, CUserFeature*) { p_view.SetBuildNavigationRouteInProgress(true); }, stopBuilding,
         "Stop building nav route -> OnStopBuildingNavRoute:\n"
         "Add new point to nav route -> OnNewNavPoint:\n"
         "Add existing point to nav route -> OnAddToNavRoute:\n"},
        {"building a route, over a route", navRoute,
         [](OrografView& p_view, CUserFeature*) { p_view.SetBuildNavigationRouteInProgress(true); }, stopBuilding,
         "Stop building nav route -> OnStopBuildingNavRoute:\n"
         "Add new point to nav route -> OnNewNavPoint:\n"
         "Insert new point in nav route -> OnInsertNewPointInNavRoute:\n"},
        {"building a route, over a track", track,
         [](OrografView& p_view, CUserFeature*) { p_view.SetBuildNavigationRouteInProgress(true); }, stopBuilding,
         "Stop building nav route -> OnStopBuildingNavRoute:\n"
         "Add new point to nav route -> OnNewNavPoint:\n"},
    };
    // Every case goes through Menu, so each sets the closest feature itself and the view's centre
    // is always the click point.
    RunCases(*m_pView, aCases, [&](CUserFeature* p) { return Menu(p); });
}

TEST_F(ContextMenu, WithoutStoredFeaturesNoExportAndNoManaging)
{
    // No stored feature, so the hut's menu has no Export submenu, and Advanced loses "Manage
    // nearby features".
    Start({"Topo50"}, false);
    TFeature pHut = NewFeature(eFeatureHut);
    EXPECT_EQ(Menu(pHut.get()),
              FeatureRows("Hut", "OnPointFeatureProperties:") + "Measure distance -> OnMeasureDistance:\n" +
                  New("  Nav route from point -> OnNewNavRouteHere:") + "Advanced >\n  Move -> OnMoveFeature:\n");
    // Here Advanced is left empty, and Render prints just its title line.
    EXPECT_EQ(Menu(nullptr), "Measure distance -> OnMeasureDistance:\n" + New(kNavRoute.c_str()) + "Advanced >\n");
}

TEST_F(ContextMenu, AFormatOneVectorSeriesOffersTheMapObject)
{
    // The Digital() check makes sure the "Map object" submenu below comes from a digital source
    // map. It appears on an empty spot, between "Measure distance" and "New".
    Start({"Vector50.sqlite"}, false);
    ASSERT_TRUE(m_pView->ViewPort()->SourceMap()->Digital());
    EXPECT_EQ(Menu(nullptr), "Measure distance -> OnMeasureDistance:\n"
                             "Map object >\n"
                             "  Create user feature -> OnMapObjectCreateUserFeature:\n"
                             "  Info -> OnMapObjectInfo:\n" +
                                 New(kNavRoute.c_str()) + "Advanced >\n");
}

// In the 3D view: no drawing, measuring or new track; the fly row says "Fly".
// During a flight, and before start-up, a right click opens nothing.
TEST_F(ContextMenu, The3DViewAndWhenNoMenuOpens)
{
    // The hut is stored so that Export and Manage nearby features appear, as in the 2D track case.
    Start({"Topo50"}, true);
    C3DFake fake3D;
    SViewCompanions companions;
    companions.p3D = &fake3D;
    m_pView->SetCompanions(companions);
    TFeature pTrack = NewFeature(eFeatureTrack, 3);
    // Compared with the 2D track case: Draw and "Measure distance" are gone, New has no Track, and
    // Advanced gains "Fly" before "Manage nearby features".
    EXPECT_EQ(Menu(pTrack.get()),
              Export("Track") +
                  "---\n"
                  "Split -> OnSplit:\n"
                  "Track profile -> OnOneFeatureShowTrackProfile:\n" +
                  FeatureRows("Track", "OnTrackFeatureProperties:") +
                  "New >\n"
                  "  Point feature -> OnNewPointFeature:\n"
                  "  Nav route -> OnNewNavRoute:\n"
                  "Advanced >\n"
                  "  Move -> OnMoveFeature:\n"
                  "  Join -> OnJoin:\n"
                  "  Convert to nav route -> OnConvertToNavRoute:\n"
                  "  Present -> OnPresentFeature:\n"
                  "  Fly -> OnFly3D:\n"
                  "  Manage nearby features -> OnNearbyFeaturesManage:\n");
    // The context point is the 3D view's map point.
    EXPECT_EQ(m_pView->ContextPoint().East(), kEast);
    EXPECT_EQ(m_pView->ContextPoint().North(), kNorth);

    // MenuForEvent is checked with a right-button event and no point set. Unlike GetContextMenu,
    // it gives an empty menu while flying.
    platform::SMouseEvent event;
    event.eButton = platform::EMouseButton::kRight;
    // Flying is switched on and then off again, so the empty menu is tied to the flight alone.
    fake3D.bFlying = true;
    EXPECT_EQ(Render(m_pView->MenuForEvent(event)), "");
    fake3D.bFlying = false;
    EXPECT_NE(Render(m_pView->MenuForEvent(event)), "");
    // The companion is removed before fake3D, a local, goes out of scope at the end of the test.
    m_pView->SetCompanions({});
    m_pView->SetClosestFeature(static_cast<CUserFeature*>(nullptr));

    // A second home and run that are never started. Its view gives an empty menu for the same
    // event.
    CAppHome home;
    CRun before(home);
    EXPECT_EQ(Render(before.pView->MenuForEvent(event)), "");
}

// The right button: the press does nothing, the release pops the menu up
// and sends the item chosen to the command it names.
TEST_F(ContextMenu, TheReleasePopsUpTheMenuAndSendsTheChoice)
{
    Start({"Topo50"}, true);
    std::vector<std::string> astrCalled;
    // The handler records each item's title, so the test sees which row reached the command and
    // how often.
    m_pView->SetCommand("OnMeasureDistance:", [&](const SMenuItem& p_item) { astrCalled.push_back(p_item.strTitle); });
    // The fake window system's menus record each pop-up and answer it with the selector it was
    // primed with.
    platform::fake::CMenus& menus = m_pRun->System().menus;
    platform::SMouseEvent event;
    event.eButton = platform::EMouseButton::kRight;
    event.point = {100, 100};
    // A press alone must not pop anything up.
    m_pView->RightMouseDown(event);
    EXPECT_TRUE(menus.aPopUps.empty());
    // Primes the next pop-up to come back as the row with this selector, which the view then
    // passes to the handler set above.
    menus.ExpectPopUp("OnMeasureDistance:");
    m_pView->RightMouseUp(event);
    ASSERT_EQ(menus.aPopUps.size(), 1u);
    EXPECT_EQ(astrCalled, std::vector<std::string>{"Measure distance"});
    // The context point is the map point of the click.
    CProjectedPoint pt;
    // The expected point is worked out with the same viewport conversion that the view uses for
    // the click.
    m_pView->ViewPort()->ClientToProjected(event.point, pt);
    EXPECT_EQ(m_pView->ContextPoint().East(), pt.East());
    EXPECT_EQ(m_pView->ContextPoint().North(), pt.North());
    // Dismissed: nothing is sent.
    menus.ExpectPopUp("");
    m_pView->RightMouseUp(event);
    EXPECT_EQ(astrCalled.size(), 1u);
}

// ------------------------------------------------------------------ map objects

// The demo vector series' tiles: 4 km squares from the grid origin.
constexpr int kTile = 4000;
// The origin of the 4 km tile grid. Offsets run east from kOriginEast and south from kOriginNorth,
// so a vertex 6500 m east and 7000 m south of the origin lies in column 1, row 1.
constexpr int kOriginEast = 1680000;
constexpr int kOriginNorth = 5660000;

// MapObjects starts on the vector series with an empty store. It rebuilds the demo world in
// memory, so tests can pick features by their text, find points on them, and compare with what the
// view stores and shows.
class MapObjects : public ContextMenu {
protected:
    void SetUp() override
    {
        // Start has ASSERTs inside a void helper, so a failure there ends only that helper. The
        // loading below then runs on an unstarted view.
        Start({"Vector50.sqlite"}, false);
        CMemoryTable places("Places");
        // Loads the demo places from the home's resource folder; the second argument is passed as
        // nullptr.
        ASSERT_TRUE(places.LoadFromBinFile((m_home.ResourceFolder() + "/Places.dat").c_str(), nullptr));
        std::vector<demo::SDemoPlace> vPlaces;
        std::string strError;
        ASSERT_TRUE(demo::DemoPlacesFromTable(places, vPlaces, strError)) << strError;
        const demo::CDemoTerrain terrain(demo::kDefaultSeed, vPlaces);
        // The terrain uses kDefaultSeed and the loaded places, and the world's features are built
        // from these.
        demo::BuildDemoWorld(terrain, vPlaces, m_world);
    }
    // The tiles that hold a piece of the feature.
    static int TileCount(const demo::SDemoFeature& p_feature)
    {
        // Steps over the demo area in 4 km squares, west to east and north to south. Each square
        // is passed as left, top, right and bottom, with bottom = top - kTile. A square counts
        // when clipping leaves a piece, so a feature that crosses one tile edge gives 2.
        int n = 0;
        // The loop bounds are strict, so a tile starting exactly at kAreaEast or kAreaSouth is not
        // tried.
        for (int nLeft = demo::kAreaWest; nLeft < demo::kAreaEast; nLeft += kTile)
            for (int nTop = demo::kAreaNorth; nTop > demo::kAreaSouth; nTop -= kTile) {
                demo::SDemoFeature piece;
                if (demo::ClipFeatureToTile(p_feature, nLeft, nTop, nLeft + kTile, nTop - kTile, piece))
                    ++n;
            }
        return n;
    }
    // A point where the series' hit test finds the feature, if any.
    bool PointOn(const demo::SDemoFeature& p_feature, CProjectedPoint& p_pt)
    {
        // Only the feature's first path is searched, which must exist and hold vertices.
        const std::vector<demo::SDemoPoint>& vRing = p_feature.vPaths.front();
        // Every third vertex is tried. With 8 vertices these are 0, 3 and 6, paired with vertices
        // 4, 7 and 2 halfway round the ring.
        for (size_t i = 0; i < vRing.size(); i += 3) {
            // Just inside the ring, toward its first point's opposite side.
            const demo::SDemoPoint& a = vRing[i];
            // The partner vertex is half the ring's size further on, wrapping past the end with
            // the modulo.
            const demo::SDemoPoint& b = vRing[(i + vRing.size() / 2) % vRing.size()];
            // Tries 10%, 30%, 50%, 70% and 90% of the way along the chord. Integer arithmetic
            // truncates each offset toward zero.
            for (int k = 1; k <= 9; k += 2) {
                CProjectedPoint pt(a.nEast + (b.nEast - a.nEast) * k / 10, a.nNorth + (b.nNorth - a.nNorth) * k / 10);
                std::unique_ptr<CDigitalMapFeature> pHit(m_pView->ViewPort()->MapObjectHitTest(pt));
                // Any hit is not enough: the hit object's id must be this feature's, so an
                // overlapping area is not mistaken for it.
                if (pHit && pHit->Id() == p_feature.nId) {
                    p_pt = pt;
                    return true;
                }
            }
        }
        return false;
    }
    // Each selected row comes back as one line of text, so an empty store counted gives "0\n".
    // Ordering by Id keeps rows in the order they were stored.
    std::string Stored(const char* p_szColumns)
    {
        // Reads the store file directly with SQLite, not through the view.
        return featuretest::Sqlite3(m_home.StoreFile(),
                                    std::string("SELECT ") + p_szColumns + " FROM UserFeatures ORDER BY Id");
    }

    demo::SDemoWorld m_world;
};

// An area of the map across several tiles (the demo's sea; only areas are
// hit, so a road cannot be picked, see below): each line the series
// assembles becomes one stored track, vertex for vertex, with consecutive
// default names, the object's text as its description, and no undo item.
TEST_F(MapObjects, AnObjectAcrossTilesGivesItsAssembledLinesAsTracks)
{
    // Only a polygon whose text is exactly "Tasman Sea" and that has a point the hit test finds is
    // picked. The loop stops at the first one.
    const demo::SDemoFeature* pArea = nullptr;
    CProjectedPoint pt;
    for (const demo::SDemoFeature& feature : m_world.vFeatures)
        if (feature.bPolygon && feature.strTextBlock == "Tasman Sea" && PointOn(feature, pt)) {
            pArea = &feature;
            break;
        }
    ASSERT_NE(pArea, nullptr) << "no sea in the demo map";
    // At least three tiles are needed, so the object has to be assembled from pieces of several
    // tiles.
    ASSERT_GE(TileCount(*pArea), 3);
    // With 1 and 2 recorded, the tracks are expected to be named from Z_3 on, in order.
    m_pView->AddConversionNumber(1);
    m_pView->AddConversionNumber(2);

    // The context point is set directly, as a right click there would, and the command is then run
    // without a menu.
    m_pView->SetContextPoint(pt);
    m_pView->DoCommand(Command("OnMapObjectCreateUserFeature:"));

    // The test asks the series for the same object and its assembled lines independently. The
    // stored tracks must match these one for one and in order.
    std::unique_ptr<CDigitalMapFeature> pObject(m_pView->ViewPort()->MapObjectHitTest(pt));
    ASSERT_NE(pObject, nullptr);
    std::unique_ptr<CDigitalMapLineList> pLines(
        m_pView->ViewPort()->SourceMap()->CompleteMapFeaturePath(pt, pObject.get()));
    // Its pieces, each tile's clipped to the tile, join into whole lines
    // (tiles hold the sea beyond their edges: none of its lines runs along
    // one).
    ASSERT_GE(pLines->Count(), 1);
    // With two assembled lines, the expected names are "Z_3" and "Z_4", each followed by a
    // newline.
    std::string strNames, strDescription;
    for (int i = 0; i < pLines->Count(); ++i) {
        strNames += "Z_" + std::to_string(3 + i) + "\n";
    }
    EXPECT_EQ(Stored("Name"), strNames);
    std::string strText = pArea->strTextBlock;
    // Each tab becomes a CR LF pair, so "Mountain Ring Road\tsealed road" would read "Mountain
    // Ring Road\r\nsealed road".
    for (size_t n = strText.find('\t'); n != std::string::npos; n = strText.find('\t'))
        strText.replace(n, 1, "\r\n");
    // DISTINCT collapses to one row only if every track got the same description. That row is the
    // text plus a CR LF, followed by the newline that ends the row.
    EXPECT_EQ(Stored("DISTINCT Description"), strText + "\r\n\n");
    // Creating tracks from a map object leaves nothing on the undo stack.
    EXPECT_EQ(m_pView->UndoStack()->Count(), 0);
    EXPECT_EQ(m_pView->UserFeatureMemoryTable()->Count(), pLines->Count());

    // Vertex for vertex, across all three tiles.
    std::set<std::pair<int, int>> setTiles;
    // The ids come in the same order as the names checked above, so line i belongs to track i.
    const std::string strIds = Stored("Id");
    size_t nPos = 0;
    for (int i = 0; i < pLines->Count(); ++i) {
        SCOPED_TRACE(i);
        const size_t nEnd = strIds.find('\n', nPos);
        // Each id is the text up to the next newline; nPos then moves past that newline.
        const auto nId = static_cast<uint32_t>(std::stoul(strIds.substr(nPos, nEnd - nPos)));
        nPos = nEnd + 1;
        // The factory looks the track up by its stored id, and the returned feature is wrapped so
        // it is released at the end of the iteration.
        TFeature pTrack(m_pView->ObjectManager()->UserFeatureFactory(nId));
        ASSERT_NE(pTrack, nullptr);
        EXPECT_EQ(pTrack->Type(), eFeatureTrack);
        // The short name is expected without the underscore that the stored Name has: "Z3" for
        // "Z_3".
        EXPECT_STREQ(pTrack->ShortName(), ("Z" + std::to_string(3 + i)).c_str());
        EXPECT_TRUE(pTrack->DontShowNameOnMap());
        CDigitalMapLine* pLine = pLines->Line(i);
        CWorldPath* pPath = pTrack->Path();
        ASSERT_EQ(pPath->Count(), pLine->Count());
        for (int k = 0; k < pLine->Count(); ++k) {
            EXPECT_EQ(pPath->Item(k).East(), pLine->East(k));
            EXPECT_EQ(pPath->Item(k).North(), pLine->North(k));
            // A vertex on a tile edge is skipped because it could belong to either tile. Only
            // vertices strictly inside a tile name it, and three distinct tiles are required among
            // them.
            const int nDEast = pLine->East(k) - kOriginEast, nDNorth = kOriginNorth - pLine->North(k);
            if (nDEast % kTile != 0 && nDNorth % kTile != 0)
                setTiles.insert({nDEast / kTile, nDNorth / kTile});
        }
    }
    // Three tiles among the stored vertices show that the tracks hold points from each piece the
    // series joined.
    EXPECT_GE(setTiles.size(), 3u);
}

// Nothing outside the series' tiles, nor on land where no area lies: the
// land is a background fill without an id, and lines (a road across three
// tiles, a walking track) are never hit. No track, no window.
TEST_F(MapObjects, AnEmptySpotDoesNothing)
{
    // One point lies 50 km east of the area and one lies a metre beyond its south-west corner, so
    // both are outside the series' tiles.
    std::vector<CProjectedPoint> aPoints = {CProjectedPoint(demo::kAreaEast + 50000, demo::kAreaNorth),
                                            CProjectedPoint(demo::kAreaWest - 1, demo::kAreaSouth - 1)};
    // The text blocks are matched exactly, tab included.
    for (const char* szLine : {"Mountain Ring Road\tsealed road", "Round the Mountain Track\tTrack"}) {
        const auto it = std::find_if(m_world.vFeatures.begin(), m_world.vFeatures.end(),
                                     [&](const demo::SDemoFeature& f) { return f.strTextBlock == szLine; });
        ASSERT_NE(it, m_world.vFeatures.end()) << szLine;
        ASSERT_GE(TileCount(*it), 3) << szLine;
        // The middle vertex of the first path lies on the line itself, where a line could be hit
        // if any were.
        const demo::SDemoPoint& ptOn = it->vPaths.front()[it->vPaths.front().size() / 2];
        aPoints.emplace_back(ptOn.nEast, ptOn.nNorth);
        // Checking that the point is in the map means a miss here comes from the line not being
        // hit, not from being off the map.
        ASSERT_TRUE(m_pView->ViewPort()->SourceMap()->PointInMap(aPoints.back())) << szLine;
    }
    for (CProjectedPoint& pt : aPoints) {
        SCOPED_TRACE(std::to_string(pt.East()) + " " + std::to_string(pt.North()));
        m_pView->SetContextPoint(pt);
        // Both commands are tried at every point, so neither a track nor a window may come from
        // any of them.
        m_pView->DoCommand(Command("OnMapObjectCreateUserFeature:"));
        m_pView->DoCommand(Command("OnMapObjectInfo:"));
    }
    // The store is counted directly after all the commands have run.
    EXPECT_EQ(Stored("count(*)"), "0\n");
    EXPECT_EQ(m_pView->ObjectInfoDialog(), nullptr);
}

// The information window opens on the first pick, titled, and takes each
// further object's text below the last (two areas of the map) until it is
// closed.
TEST_F(MapObjects, TheInformationWindowCollectsTextsUntilClosed)
{
    // Takes the first two polygons in the world's order that have a hit point. Their texts are
    // expected in that order.
    std::vector<std::pair<CProjectedPoint, std::string>> aPicks;
    for (const demo::SDemoFeature& feature : m_world.vFeatures) {
        CProjectedPoint pt;
        if (feature.bPolygon && PointOn(feature, pt)) {
            std::string strText = feature.strTextBlock;
            for (size_t n = strText.find('\t'); n != std::string::npos; n = strText.find('\t'))
                strText.replace(n, 1, "\r\n");
            // Each text ends with a CR LF, so the window's text is just the two expected texts
            // joined.
            aPicks.emplace_back(pt, strText + "\r\n");
            if (aPicks.size() == 2)
                break;
        }
    }
    ASSERT_EQ(aPicks.size(), 2u);
    // Each pick sets the context point and runs the command, as choosing "Info" at that spot
    // would.
    const auto pick = [&](int i) {
        m_pView->SetContextPoint(aPicks[i].first);
        m_pView->DoCommand(Command("OnMapObjectInfo:"));
    };
    pick(0);
    pick(1);
    DialogController* pDialog = m_pView->ObjectInfoDialog();
    ASSERT_NE(pDialog, nullptr);
    ASSERT_NE(pDialog->Window(), nullptr);
    EXPECT_TRUE(pDialog->Visible());
    // The window's text view is looked up by its name, and both texts are expected there in pick
    // order.
    EXPECT_EQ(pDialog->Window()->TextView("m_tvText")->Text(), aPicks[0].second + aPicks[1].second);
    EXPECT_EQ(pDialog->Window()->Title(), "Map object information");
    // Info only shows text: nothing is added to the user features.
    EXPECT_EQ(m_pView->UserFeatureMemoryTable()->Count(), 0);

    // Closed, the window is forgotten; the next pick opens a new one.
    pDialog->Window()->Close();
    // The closed window is forgotten only once deferred work has run, so the check follows
    // RunDeferred.
    m_pRun->System().RunDeferred();
    EXPECT_EQ(m_pView->ObjectInfoDialog(), nullptr);
    pick(1);
    ASSERT_NE(m_pView->ObjectInfoDialog(), nullptr);
    // The new window holds only the new pick's text, not the texts from before it was closed.
    EXPECT_EQ(m_pView->ObjectInfoDialog()->Window()->TextView("m_tvText")->Text(), aPicks[1].second);
}

}  // namespace
