// The overview picture with its spot: position to pixel and back, the spot's
// redrawing, drawing it in pure red over a picture without any, and the main
// view's toggle, which opens the window at start-up with the map's centre.
#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/OverviewDialog.h"
#include "app/OverviewView.h"
#include "display/BaseOrografViewPort.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <QPointF>
#include <gtest/gtest.h>

#include <optional>

using apptest::CAppHome;
using apptest::CRun;

namespace {

CProjectedPoint Nzmg(CWorldPoint p_wpt)
{
    p_wpt.SetProjection(eProjNZMG);
    return p_wpt.ProjectedPoint();
}

}  // namespace

TEST(OverviewView, PositionsMapToPixelsAndClicksBack)
{
    platform::fake::CViewHost host;
    host.size = {208, 300};
    OverviewView view;
    view.SetHost(&host);
    ASSERT_FALSE(view.Picture().IsNull());
    EXPECT_FALSE(apptest::PureRedCentre(view.Picture().Qt()));
    EXPECT_EQ(view.SpotRect(), platform::CRect2D());

    host.aInvalid.clear();
    view.SetProjectedPoint({2520000, 6050000});
    EXPECT_EQ(view.SpotRect(), platform::CRect2D(104, 150, 8, 8));
    // The old spot and the new one, each with room for the stroke.
    EXPECT_EQ(host.aInvalid, (std::vector<platform::CRect2D>{{0, 0, 5, 5}, {104, 150, 13, 13}}));
    view.SetProjectedPoint({2000000, 5300000});
    EXPECT_EQ(view.SpotRect().origin, (platform::CPoint2D{0, 0}));
    EXPECT_EQ(host.aInvalid.back(), platform::CRect2D(0, 0, 13, 13));
    EXPECT_EQ(host.aInvalid[host.aInvalid.size() - 2], platform::CRect2D(104, 150, 13, 13));
    // A point that does not convert lies at 0, 0: far outside the picture.
    CWorldPoint wptFar;
    wptFar.Set(0, 0, 0, 0);
    view.SetPosition(wptFar);
    EXPECT_LT(view.SpotRect().origin.x + 8, 0);
    EXPECT_LT(view.SpotRect().origin.y + 8, 0);

    // Drawn: the spot's centre 4 points into its rectangle, (108, 146) from the top-left.
    view.SetProjectedPoint({2520000, 6050000});
    platform::CBitmapContext context(208, 300, platform::EPixelFormat::kPremultipliedARGB);
    view.Draw(context, {0, 0, 208, 300});
    const std::optional<QPointF> centre = apptest::PureRedCentre(context.Image().Qt());
    ASSERT_TRUE(centre);
    // The picture fills the rest: its sea at the top-left corner.
    EXPECT_EQ(context.Image().Qt().pixel(20, 5) & 0xFFFFFF, view.Picture().Qt().pixel(20, 5) & 0xFFFFFF);
    EXPECT_NEAR(centre->x(), 108, 0.6);
    EXPECT_NEAR(centre->y(), 146, 0.6);

    // Clicks: nothing without a handler; the corners are the rectangle's.
    view.MouseDown({{0, 0}});
    std::vector<CProjectedPoint> aClicked;
    view.SetClickHandler([&aClicked](CWorldPoint p_wpt) { aClicked.push_back(Nzmg(p_wpt)); });
    view.MouseDown({{0, 0}});
    view.MouseDown({{208, 300}});
    view.MouseDown({{104, 150}});
    ASSERT_EQ(aClicked.size(), 3u);
    struct SExpected {
        int nEast;
        int nNorth;
    } aExpected[] = {{2000000, 5300000}, {3040000, 6800000}, {2520000, 6050000}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(aClicked[i].East(), aExpected[i].nEast, 1) << i;
        EXPECT_NEAR(aClicked[i].North(), aExpected[i].nNorth, 1) << i;
    }
}

TEST(OverviewView, TheViewsToggleOpensClosesAndReopensWithTheMapCentre)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    // Open from the start, beside the main window.
    auto* pDialog = dynamic_cast<OverviewDialog*>(run.pView->OverviewWindow());
    ASSERT_NE(pDialog, nullptr);
    platform::fake::CDialogWindow* pWindow = run.System().Window(OverviewDialog::kLayout);
    ASSERT_NE(pWindow, nullptr);
    EXPECT_TRUE(pWindow->IsVisible());
    EXPECT_GE(pWindow->Frame().x, run.window.Window()->Frame().x + run.window.Window()->Frame().width);

    platform::fake::CViewHost host;
    host.size = {208, 300};
    pDialog->View().SetHost(&host);
    run.pView->SetOverviewSpot();
    const CProjectedPoint ptCentre = Nzmg(run.pView->ViewPort()->WorldCenter());
    const platform::CRect2D rectSpot = pDialog->View().SpotRect();
    EXPECT_EQ(rectSpot.origin.x, static_cast<int>((ptCentre.East() - 2000000.0) / 1040000 * 208));

    // A click 1 km east of the centre (a point is 5 km) moves the map there,
    // and the spot follows.
    const double dX = (ptCentre.East() + 1000 - 2000000.0) / 1040000 * 208;
    const double dY = 300 - (6800000.0 - ptCentre.North()) / 1500000 * 300;
    host.pDelegate->MouseDown({{dX, dY}});
    const CProjectedPoint ptMoved = Nzmg(run.pView->ViewPort()->WorldCenter());
    EXPECT_NEAR(ptMoved.East(), ptCentre.East() + 1000, 2);
    EXPECT_NEAR(ptMoved.North(), ptCentre.North(), 2);
    EXPECT_EQ(pDialog->View().SpotRect().origin.x, static_cast<int>((ptMoved.East() - 2000000.0) / 1040000 * 208));
    pDialog->View().SetHost(nullptr);

    run.pView->OnViewOverView();
    EXPECT_EQ(run.pView->OverviewWindow(), nullptr);
    EXPECT_FALSE(pWindow->IsVisible());
    run.pView->OnViewOverView();
    ASSERT_NE(run.pView->OverviewWindow(), nullptr);
    EXPECT_TRUE(run.System().Window(OverviewDialog::kLayout)->IsVisible());

    // The user closing it tells the view, which forgets it.
    run.System().Window(OverviewDialog::kLayout)->Close();
    EXPECT_EQ(run.pView->OverviewWindow(), nullptr);
    run.System().RunDeferred();
}
