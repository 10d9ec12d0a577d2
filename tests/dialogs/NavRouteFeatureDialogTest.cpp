// The navigation route dialog through the scripted window system, on the main
// view over the demo installation with a real store: the legs and bearings in
// each distance unit, reordering and removal in the working copy, the
// context menu, points that do not load, and what OK, Cancel and undo leave.

#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/FeatureDialogs.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/NavRouteFeatureDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "foundation/Options.h"

#include <gtest/gtest.h>

#include <functional>

using apptest::CAppHome;
using apptest::CRun;
using apptest::DemoPoint;
using apptest::NewPoint;
using apptest::TFeature;
using platform::fake::CDialogWindow;

namespace {

constexpr const char* kLayout = NavRouteFeatureDialog::kLayout;
constexpr uint32_t kNeverStored = 987654;

class NavRouteDialog : public testing::Test {
protected:
    NavRouteDialog() : run(home)
    {
        run.Start();
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
        View().SetGotoListener([this](CProjectedPoint p_pt) { aGotos.push_back(p_pt); });
    }

    OrografView& View() { return *run.pView; }
    platform::fake::CFakeWindowSystem& System() { return run.System(); }
    // A stored route through stored points at these offsets from the demo
    // centre, named P0, P1, ...; kNeverStored stands for a point that does
    // not load.
    TFeature Route(const std::vector<std::pair<int, int>>& p_aOffsets, std::vector<uint32_t> p_anBefore = {})
    {
        TFeature pRoute = NewPoint("Route", 0, 0, eFeatureNavigationRoute);
        for (uint32_t nId : p_anBefore)
            pRoute->NavigationPoints()->AddDefinition(nId);
        for (size_t i = 0; i < p_aOffsets.size(); ++i) {
            TFeature pPoint = NewPoint(("P" + std::to_string(i)).c_str(), p_aOffsets[i].first, p_aOffsets[i].second);
            EXPECT_TRUE(View().MaintainUserFeature(pPoint.get()));
            pRoute->AddNavigationPoint(pPoint.get());
        }
        EXPECT_TRUE(View().MaintainUserFeature(pRoute.get()));
        pRoute->SetProjection(static_cast<EProjection>(View().Projection()));
        return pRoute;
    }
    // The route's properties: p_act works the window, then OK or Cancel.
    bool Edit(CUserFeature* p_pRoute, const std::function<void(CDialogWindow&)>& p_act, bool p_bOk = true)
    {
        System().ExpectModal(kLayout, [&](CDialogWindow& p_window) {
            p_act(p_window);
            p_window.Press(p_bOk ? "OnOk" : "OnCancel");
            return 0;
        });
        return View().OnFeatureProperties(p_pRoute, nullptr);
    }
    std::vector<uint32_t> Ids(CUserFeature* p_pRoute)
    {
        std::vector<uint32_t> an;
        CDatabaseObjectCollection* p = p_pRoute->NavigationPoints();
        for (int i = 0; i < p->Count(); ++i)
            an.push_back(p->ItemId(i));
        return an;
    }

    CAppHome home;
    CRun run;
    std::vector<CProjectedPoint> aGotos;
};

bool Enabled(CDialogWindow& p_window, const char* p_szButton)
{
    return p_window.CheckBox(p_szButton).IsEnabled();
}

std::vector<std::string> Titles(const std::vector<platform::SMenuItem>& p_aItems)
{
    std::vector<std::string> astr;
    for (const platform::SMenuItem& item : p_aItems)
        astr.push_back(item.strTitle.empty() ? "-" : item.strTitle);
    return astr;
}

}  // namespace

// A square walked north, east, south and west in the grid, 1000 m a side, in
// each distance unit: row 0 has no leg; the others read the leg in the unit
// (statute miles as "mi") and the true bearing, the grid's turned by the
// convergence there (from PROJ: cs2cs EPSG:2193 EPSG:4167, then geod
// +ellps=GRS80 -I), right-aligned in their field widths; units the options
// do not know show no leg but the bearing.
TEST_F(NavRouteDialog, LegsAndBearingsInEachUnit)
{
    TFeature pRoute = Route({{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}});
    const std::vector<std::string> astrBearings = {"", "359.3", " 89.3", "179.3", "269.3"};
    const struct {
        int nUnits;
        const char* szLeg;
    } aCases[] = {{0, " 1.00 km"}, {1, " 0.54 nm"}, {2, " 0.62 mi"}, {9, ""}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nUnits);
        View().Options()->SetDistanceUnits(static_cast<EDistanceUnits>(c.nUnits));
        Edit(pRoute.get(), [&](CDialogWindow& w) {
            platform::fake::CTable& t = w.Rows("m_tv");
            ASSERT_EQ(t.NumberOfRows(), 5);
            EXPECT_EQ(t.Column("Leg length"), (std::vector<std::string>{"", c.szLeg, c.szLeg, c.szLeg, c.szLeg}));
            EXPECT_EQ(t.Column("Bearing (true)"), astrBearings);
            EXPECT_EQ(t.Column("Name"), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
            EXPECT_EQ(t.Cell("East", 2), std::to_string(apptest::kDemoEast + 1000));
            EXPECT_EQ(t.Cell("North", 2), std::to_string(apptest::kDemoNorth + 1000));
            EXPECT_EQ(t.Cell("Other", 2), "");
        }, false);
    }
}

// A leg that is not a whole kilometre, bearings off the axes (36.87 and 270
// in the grid; true 36.20 and 269.33 from PROJ).
TEST_F(NavRouteDialog, ObliqueLeg)
{
    TFeature pRoute = Route({{0, 0}, {300, 400}, {-200, 400}});
    Edit(pRoute.get(), [&](CDialogWindow& w) {
        platform::fake::CTable& t = w.Rows("m_tv");
        EXPECT_EQ(t.Cell("Leg length", 1), " 0.50 km");
        EXPECT_EQ(t.Cell("Bearing (true)", 1), " 36.2");
        EXPECT_EQ(t.Cell("Bearing (true)", 2), "269.3");
    }, false);
}

// A route without points, and one whose first or last point does not load:
// no start and finish text, empty cells for the missing point and its legs,
// the others as usual; OK keeps the unloadable point in its place.
TEST_F(NavRouteDialog, EmptyRouteAndPointsThatDoNotLoad)
{
    TFeature pEmpty = Route({});
    const std::string strBefore = apptest::Dump(home);
    EXPECT_TRUE(Edit(pEmpty.get(), [](CDialogWindow& w) {
        EXPECT_EQ(w.Rows("m_tv").NumberOfRows(), 0);
        EXPECT_EQ(w.Label("m_tfPosition")->Text(), "");
        EXPECT_FALSE(Enabled(w, "m_btnUp"));
        EXPECT_FALSE(Enabled(w, "m_btnLeft"));
        EXPECT_FALSE(Enabled(w, "m_btnDown"));
    }));
    EXPECT_EQ(apptest::Dump(home), strBefore) << "an untouched empty route is stored as it was";

    TFeature pRoute = Route({{0, 0}, {0, 1000}}, {kNeverStored});
    EXPECT_TRUE(Edit(pRoute.get(), [](CDialogWindow& w) {
        platform::fake::CTable& t = w.Rows("m_tv");
        ASSERT_EQ(t.NumberOfRows(), 3);
        for (const char* sz : {"Name", "East", "North", "Leg length", "Bearing (true)"})
            EXPECT_EQ(t.Cell(sz, 0), "") << sz;
        EXPECT_EQ(t.Cell("Leg length", 1), "") << "its leg starts at the missing point";
        EXPECT_EQ(t.Cell("Leg length", 2), " 1.00 km");
        EXPECT_EQ(w.Label("m_tfPosition")->Text(), "");
        // The missing point moves like any other.
        t.UserSelects({0});
        w.Press("OnDown");
        EXPECT_EQ(t.Cell("Name", 0), "P0");
        EXPECT_EQ(t.Cell("Name", 1), "");
        EXPECT_EQ(t.Cell("Leg length", 2), "");
    }));
    EXPECT_EQ(Ids(pRoute.get())[1], kNeverStored);
    EXPECT_EQ(apptest::StoredRoutePoints(View().ObjectManager(), pRoute->Id()), Ids(pRoute.get()));

    TFeature pWithEnds = Route({{0, 0}, {0, 1000}});
    Edit(pWithEnds.get(), [](CDialogWindow& w) { EXPECT_NE(w.Label("m_tfPosition")->Text(), ""); }, false);
}

// Up on row 1 makes that point the first, Down on the second-to-last the
// last, and the selection follows the moved point; the buttons as the
// selection allows; removing rows 1 and 3 of five removes exactly those.
// Cancel leaves the route's points alone; OK stores the new order under one
// undo item, whose undo restores the order and the line properties.
TEST_F(NavRouteDialog, ReorderRemoveCancelOkUndo)
{
    TFeature pRoute = Route({{0, 0}, {0, 100}, {0, 200}, {0, 300}, {0, 400}});
    pRoute->SetGPSColor(static_cast<TGPSColor>(3));
    pRoute->SetLineStyle(static_cast<ELineStyle>(2));
    ASSERT_TRUE(View().MaintainUserFeature(pRoute.get()));
    const std::vector<uint32_t> an = Ids(pRoute.get());
    const std::string strBefore = apptest::Dump(home);
    const int nUndo = View().UndoStack()->Count();

    const auto reorder = [&](CDialogWindow& w) {
        platform::fake::CTable& t = w.Rows("m_tv");
        const struct {
            std::vector<int> aiSelected;
            bool bUp, bRemove, bDown;
        } aEnabling[] = {
            {{}, false, false, false},     {{0}, false, true, true}, {{2}, true, true, true},
            {{4}, true, true, false},      {{1, 2}, false, true, false},
        };
        for (const auto& e : aEnabling) {
            t.UserSelects(e.aiSelected);
            EXPECT_EQ(Enabled(w, "m_btnUp"), e.bUp) << e.aiSelected.size();
            EXPECT_EQ(Enabled(w, "m_btnLeft"), e.bRemove);
            EXPECT_EQ(Enabled(w, "m_btnDown"), e.bDown);
        }
        t.UserSelects({1});
        w.Press("OnUp");
        EXPECT_EQ(t.Column("Name"), (std::vector<std::string>{"P1", "P0", "P2", "P3", "P4"}));
        EXPECT_EQ(t.SelectedRows(), std::vector<int>{0}) << "the selection follows the point";
        EXPECT_FALSE(Enabled(w, "m_btnUp"));
        t.UserSelects({3});
        w.Press("OnDown");
        EXPECT_EQ(t.Column("Name"), (std::vector<std::string>{"P1", "P0", "P2", "P4", "P3"}));
        EXPECT_EQ(t.SelectedRows(), std::vector<int>{4});
        EXPECT_FALSE(Enabled(w, "m_btnDown"));
        t.UserSelects({1, 3});
        w.Press("OnLeft");
        EXPECT_EQ(t.Column("Name"), (std::vector<std::string>{"P1", "P2", "P3"}));
        w.Text("m_tfFlySpeed").SetText("500");
        EXPECT_TRUE(w.Choices("m_popupLineStyle").Choose(LineStyleFriendlyName(static_cast<ELineStyle>(4))));
    };
    EXPECT_FALSE(Edit(pRoute.get(), reorder, false));
    EXPECT_EQ(Ids(pRoute.get()), an);
    EXPECT_EQ(apptest::Dump(home), strBefore);
    EXPECT_EQ(View().UndoStack()->Count(), nUndo);

    EXPECT_TRUE(Edit(pRoute.get(), reorder));
    EXPECT_EQ(Ids(pRoute.get()), (std::vector<uint32_t>{an[1], an[2], an[3]}));
    EXPECT_EQ(apptest::StoredRoutePoints(View().ObjectManager(), pRoute->Id()), Ids(pRoute.get()));
    EXPECT_EQ(pRoute->FlySpeed(), 500);
    EXPECT_EQ(pRoute->LineStyle(), static_cast<ELineStyle>(4));
    EXPECT_EQ(pRoute->GPSColor(), static_cast<TGPSColor>(3));
    ASSERT_EQ(View().UndoStack()->Count(), nUndo + 1);
    View().OnEditUndo();
    EXPECT_EQ(apptest::Dump(home), strBefore);
    EXPECT_EQ(apptest::StoredRoutePoints(View().ObjectManager(), pRoute->Id()), an);
}

// The context menu as a table of selections; a right click on an unselected
// row selects it alone, one on a selected row keeps the selection; its
// commands act on the selection: Go to, Properties of one point (its own
// dialog) and of several (the bulk dialog), Move and Remove.
TEST_F(NavRouteDialog, ContextMenuAndCommands)
{
    TFeature pRoute = Route({{0, 0}, {0, 100}, {0, 200}});
    Edit(pRoute.get(), [&](CDialogWindow& w) {
        platform::fake::CTable& t = w.Rows("m_tv");
        const struct {
            std::vector<int> aiBefore;
            int iClicked;
            std::vector<int> aiAfter;
            std::vector<std::string> astrMenu;
        } aCases[] = {
            {{}, 0, {0}, {"Properties", "Go to", "-", "Move Down", "Remove from route"}},
            {{}, 1, {1}, {"Properties", "Go to", "-", "Move up", "Move Down", "Remove from route"}},
            {{0}, 2, {2}, {"Properties", "Go to", "-", "Move up", "Remove from route"}},
            {{0, 2}, 2, {0, 2}, {"Properties", "Remove from route"}},
            {{0, 2}, 1, {1}, {"Properties", "Go to", "-", "Move up", "Move Down", "Remove from route"}},
            {{1}, -1, {1}, {"Properties", "Go to", "-", "Move up", "Move Down", "Remove from route"}},
        };
        for (const auto& c : aCases) {
            SCOPED_TRACE(c.iClicked);
            t.UserSelects(c.aiBefore);
            System().menus.ExpectPopUp("");
            t.UserRightClicks(c.iClicked);
            EXPECT_EQ(t.SelectedRows(), c.aiAfter);
            ASSERT_FALSE(System().menus.aPopUps.empty());
            EXPECT_EQ(Titles(System().menus.aPopUps.back()), c.astrMenu);
        }

        t.UserSelects({});
        w.Press("OnGoto");
        EXPECT_TRUE(aGotos.empty()) << "nothing without a selection";
        System().menus.ExpectPopUp("OnGoto:");
        t.UserRightClicks(2);
        ASSERT_EQ(aGotos.size(), 1u);
        EXPECT_EQ(aGotos[0].North(), apptest::kDemoNorth + 200);

        System().ExpectModal("PointFeatureDialog", [](CDialogWindow& p) {
            p.Type("m_tfName", "Renamed");
            p.Press("OnOk");
            return 0;
        });
        System().menus.ExpectPopUp("OnProperties:");
        t.UserRightClicks(1);
        EXPECT_EQ(t.Cell("Name", 1), "Renamed") << "the point is stored and the table reloaded";

        int nBulk = 0;
        System().ExpectModal("BulkUserFeaturesDialog", [&](CDialogWindow& p) {
            ++nBulk;
            p.Press("OnCancel");
            return 0;
        });
        t.UserSelects({0, 2});
        w.Press("OnProperties");
        EXPECT_EQ(nBulk, 1);

        t.UserSelects({});
        System().menus.ExpectPopUp("OnUp:");
        t.UserRightClicks(2);
        EXPECT_EQ(t.Column("Name"), (std::vector<std::string>{"P0", "P2", "Renamed"}));
        System().menus.ExpectPopUp("OnLeft:");
        t.UserRightClicks(0);
        EXPECT_EQ(t.Column("Name"), (std::vector<std::string>{"P2", "Renamed"}));
    }, false);
    EXPECT_EQ(pRoute->NavigationPoints()->Count(), 3) << "Cancel: the route keeps its points";
}

// The table's column order and widths are remembered across openings,
// after OK and after Cancel.
TEST_F(NavRouteDialog, TableLayoutRemembered)
{
    TFeature pRoute = Route({{0, 0}, {0, 100}});
    for (bool bOk : {false, true}) {
        SCOPED_TRACE(bOk);
        const int nWidth = bOk ? 123 : 77;
        Edit(pRoute.get(), [&](CDialogWindow& w) {
            platform::ITableColumns* p = w.Rows("m_tv").Columns();
            p->Move(4, 0);
            p->SetWidth(1, nWidth);
        }, bOk);
        Edit(pRoute.get(), [&](CDialogWindow& w) {
            platform::ITableColumns* p = w.Rows("m_tv").Columns();
            EXPECT_EQ(p->Identifier(0), bOk ? "Leg length" : "Bearing (true)");
            EXPECT_EQ(p->Identifier(1), bOk ? "Bearing (true)" : "Name");
            EXPECT_EQ(p->Width(1), nWidth);
        }, false);
    }
}
