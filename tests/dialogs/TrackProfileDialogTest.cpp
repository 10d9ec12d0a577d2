// The track profile window on the scripted window system, over a real
// store: its tabs, the hover tip, the context menu, "Split" on every tab
// with its undo, a feature deleted meanwhile.
#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/FeatureDialogs.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/Graph.h"
#include "dialogs/GraphView.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/ui/fakes/FakeTabView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace apptest;

// Time of the timed walk's first point; Store adds i / 1440.0 for point i, so its 40 points run up
// to kDay + 39 / 1440, while every point of the plain walk carries time 0.
constexpr double kDay = 45000;
// Near the centre of the demo area (NZTM).
constexpr int kEast = 1691234, kNorth = 5651234;

// Each test gets a fresh home whose database holds two 40-point tracks, one with times and one
// without, and an application run over that home.
class TrackProfile : public testing::Test {
protected:
    TrackProfile()
    {
        {
            // The manager lives only in this block, so both saves are done and the manager is gone
            // before the run starts over the same database folder.
            COrografObjectManager manager(UserFeatureClass());
            EXPECT_TRUE(manager.InitDatabase(m_home.DatabaseFolder().c_str()));
            m_nTimed = Store(manager, "Timed walk", true);
            m_nPlain = Store(manager, "Plain walk", false);
        }
        m_pRun = std::make_unique<CRun>(m_home);
        m_pRun->Start();
        // The view is given the filled feature dialogs before any test opens the track profile
        // window through a command.
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
    }
    ~TrackProfile() override { m_pRun.reset(); }

    // Builds and saves a track of 40 points 50 m apart eastward, with altitude rising 5 m a point.
    // The timed walk starts at (kEast, kNorth); the plain walk lies 300 m north and has no times.
    // So point 10 of the timed walk lies at (kEast + 500, kNorth). Returns the stored id.
    int Store(COrografObjectManager& p_manager, const char* p_szName, bool p_bTimed)
    {
        auto* pFeature = dynamic_cast<CUserFeature*>(UserFeatureClass().CreateObject());
        pFeature->SetType(eFeatureTrack);
        pFeature->SetName(p_szName);
        pFeature->SetProjection(eProjNZTM);
        pFeature->Path()->SetProjection(eProjNZTM);
        for (int i = 0; i < 40; ++i) {
            CWorldPoint wpt;
            wpt.SetFromProjectedCoordinates(kEast + 50 * i, kNorth + (p_bTimed ? 0 : 300), 300 + 5 * i,
                                            p_bTimed ? kDay + i / 1440.0 : 0, eProjNZTM);
            pFeature->AddPathPoint(wpt);
        }
        pFeature->SetRoot(pFeature->Path()->First());
        pFeature->CalcFeatureBounds();
        pFeature->SetId(static_cast<uint32_t>(p_manager.GetNextId(1)));
        // The feature is held across the save and released once its id has been read, so this
        // function keeps no reference of its own.
        pFeature->AddRef();
        EXPECT_TRUE(p_manager.MaintainDatabaseObject(pFeature, eMaintainSave));
        const int nId = static_cast<int>(pFeature->Id());
        pFeature->Release();
        return nId;
    }

    OrografView& View() { return *m_pRun->pView; }
    platform::fake::CFakeWindowSystem& System() { return m_pRun->System(); }

    // Opens the window for the stored feature; its tab view.
    platform::fake::CTabView* Open(int p_nId)
    {
        // The factory hands back a referenced feature, which is released once the command has run;
        // the closest feature is set only for the command and cleared after it.
        CUserFeature* pFeature = View().ObjectManager()->UserFeatureFactory(static_cast<uint32_t>(p_nId));
        View().SetClosestFeature(pFeature);
        platform::SMenuItem item;
        item.strSelector = "OnOneFeatureShowTrackProfile:";
        View().DoCommand(item);
        View().SetClosestFeature(nullptr);
        pFeature->Release();
        platform::fake::CDialogWindow* pWindow = System().Window("TrackProfileDialog");
        // If the command opened no window, this gives null, which the tests assert against.
        return pWindow ? &pWindow->Tabs("m_tabview") : nullptr;
    }

    static GraphView& ViewOf(platform::fake::CTabView& p_tabs, const std::string& p_strLabel)
    {
        // Assumes a tab with that label exists and that its host's delegate is a GraphView.
        return *dynamic_cast<GraphView*>(p_tabs.Host(p_strLabel)->pDelegate);
    }

    // Paints the chart and answers the pixel of its series' point i.
    static platform::CPoint2D Painted(GraphView& p_view, int p_i)
    {
        // Drawing into a 600 by 400 recording first gives the graph the frame in which Map turns
        // the point's values into a pixel.
        platform::CRecordingContext ctx({600, 400});
        p_view.Draw(ctx, {0, 0, 600, 400});
        const CGraphPoint* pPoint = p_view.Graph()->Series(0)->Point(p_i);
        return p_view.Graph()->Map(pPoint->X(), pPoint->Y());
    }

    static platform::SMouseEvent At(platform::CPoint2D p_pt)
    {
        platform::SMouseEvent event;
        event.point = p_pt;
        return event;
    }

    CAppHome m_home;
    std::unique_ptr<CRun> m_pRun;
    int m_nTimed = 0;
    int m_nPlain = 0;
};

TEST_F(TrackProfile, TabsHoverTipAndContextMenu)
{
    // The plain walk has no times, so only the distance chart appears. Its window is closed and
    // the deferred work run before the timed walk opens its own window.
    platform::fake::CTabView* pTabs = Open(m_nPlain);
    ASSERT_NE(pTabs, nullptr);
    EXPECT_EQ(pTabs->Labels(), std::vector<std::string>{"Altitude-Distance"});
    System().Window("TrackProfileDialog")->Close();
    System().RunDeferred();

    pTabs = Open(m_nTimed);
    ASSERT_NE(pTabs, nullptr);
    EXPECT_EQ(pTabs->Labels(), (std::vector<std::string>{"Altitude-Distance", "Altitude-Time", "Distance-Time",
                                                          "Speed-Time", "Speed-Distance"}));
    EXPECT_EQ(pTabs->SelectedIndex(), 0);
    GraphView& chart = ViewOf(*pTabs, "Altitude-Distance");
    const platform::CPoint2D pt = Painted(chart, 10);

    // A hover on the line: the feature's tip 10 pixels right of the mouse.
    chart.MouseMoved(At(pt));
    ASSERT_FALSE(chart.ToolTip().IsHidden());
    EXPECT_EQ(chart.ToolTip().Frame().origin.x, pt.x + 10);
    // rfind at position 0 tests that the tip text begins with the feature's name and an opening
    // parenthesis.
    EXPECT_EQ(chart.ToolTip().ToolTipText().rfind("Timed walk(", 0), 0u) << chart.ToolTip().ToolTipText();
    // Far from every line: hidden, and no menu.
    chart.MouseMoved(At({pt.x, pt.y + 100}));
    EXPECT_TRUE(chart.ToolTip().IsHidden());
    chart.RightMouseUp(At({pt.x, pt.y + 100}));
    EXPECT_TRUE(System().menus.aPopUps.empty());

    // An empty choice shows the menu and picks nothing, so its titles can be read from the
    // recorded pop-up.
    System().menus.ExpectPopUp("");
    chart.RightMouseUp(At(pt));
    ASSERT_EQ(System().menus.aPopUps.size(), 1u);
    std::vector<std::string> astrTitles;
    for (const platform::SMenuItem& item : System().menus.aPopUps[0])
        astrTitles.push_back(item.strTitle);
    EXPECT_EQ(astrTitles, (std::vector<std::string>{"Go to", "New point feature", "Split"}));

    // Go to centres the map on the track point.
    CProjectedPoint centre;
    View().SetGotoListener([&centre](CProjectedPoint p_pt) { centre = p_pt; });
    System().menus.ExpectPopUp("OnGoto:");
    chart.RightMouseUp(At(pt));
    // The chart's point 10 is stored point 10, which lies 50 m times 10 east of the start, on the
    // timed walk's row.
    EXPECT_EQ(centre.East(), kEast + 50 * 10);
    EXPECT_EQ(centre.North(), kNorth);
}

// Splitting at point 20 of one chart must shorten the walk's series in every tab, and the stored
// path, to between 2 and 39 points; one undo brings back all 40.
TEST_F(TrackProfile, SplitRebuildsEveryTabAndUndoRestores)
{
    platform::fake::CTabView* pTabs = Open(m_nTimed);
    ASSERT_NE(pTabs, nullptr);
    GraphView& chart = ViewOf(*pTabs, "Altitude-Distance");
    const platform::CPoint2D pt = Painted(chart, 20);
    System().menus.ExpectPopUp("OnSplit:");
    chart.RightMouseUp(At(pt));
    for (const std::string& strLabel : pTabs->Labels()) {
        SCOPED_TRACE(strLabel);
        CSeries* pSeries = ViewOf(*pTabs, strLabel).Graph()->SeriesById(m_nTimed);
        ASSERT_NE(pSeries, nullptr);
        EXPECT_GT(pSeries->Count(), 1);
        EXPECT_LT(pSeries->Count(), 40);
    }
    CUserFeature* pStored = View().ObjectManager()->UserFeatureFactory(static_cast<uint32_t>(m_nTimed));
    ASSERT_NE(pStored, nullptr);
    EXPECT_LT(pStored->Path()->Count(), 40);
    pStored->Release();

    platform::SMenuItem undo;
    undo.strSelector = "OnEditUndo:";
    View().DoCommand(undo);
    pStored = View().ObjectManager()->UserFeatureFactory(static_cast<uint32_t>(m_nTimed));
    ASSERT_NE(pStored, nullptr);
    EXPECT_EQ(pStored->Path()->Count(), 40);
    pStored->Release();
}

TEST_F(TrackProfile, ADeletedFeatureDoesNothing)
{
    // The feature is deleted from the store while its window stays open, so the chart still holds
    // the old 40-point series.
    platform::fake::CTabView* pTabs = Open(m_nTimed);
    ASSERT_NE(pTabs, nullptr);
    GraphView& chart = ViewOf(*pTabs, "Distance-Time");
    const platform::CPoint2D pt = Painted(chart, 5);
    {
        CUserFeature* pStored = View().ObjectManager()->UserFeatureFactory(static_cast<uint32_t>(m_nTimed));
        ASSERT_NE(pStored, nullptr);
        EXPECT_TRUE(View().ObjectManager()->MaintainDatabaseObject(pStored, eMaintainDelete));
        pStored->Release();
    }
    chart.MouseMoved(At(pt));
    EXPECT_TRUE(chart.ToolTip().IsHidden());
    // No "Split" for a feature that is gone, and the split itself does nothing.
    System().menus.ExpectPopUp("");
    chart.RightMouseUp(At(pt));
    ASSERT_EQ(System().menus.aPopUps.size(), 1u);
    // The menu has two items, not three: it has no Split once the feature is gone.
    EXPECT_EQ(System().menus.aPopUps[0].size(), 2u);
    chart.OnSplit();
    chart.RebuildSeries(m_nTimed);
    // Neither the split nor the rebuild changes the chart's series, which keeps its 40 points.
    EXPECT_EQ(chart.Graph()->SeriesById(m_nTimed)->Count(), 40);
}

}  // namespace
