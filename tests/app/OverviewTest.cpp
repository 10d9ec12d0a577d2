// The overview picture with its spot: position to pixel and back, the spot's
// redrawing (nothing of it left behind after a drag or the arrow keys),
// drawing it in pure red over a picture without any, and the main view's
// toggle, which opens the window at start-up with the map's centre, on the
// screen.
#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/OverviewDialog.h"
#include "app/OverviewView.h"
#include "display/BaseOrografViewPort.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;

namespace {

CProjectedPoint Nzmg(CWorldPoint p_wpt)
{
    p_wpt.SetProjection(eProjNZMG);
    return p_wpt.ProjectedPoint();
}

// The overview as its window shows it: drawn whole once, then changed only
// where the view asked to be redrawn.
class CScreen {
public:
    explicit CScreen(OverviewView& p_view) : m_view(p_view), m_screen(Whole()) {}

    void Repaint(const std::vector<platform::CRect2D>& p_aRects)
    {
        const QImage imageNow = Whole();
        for (int y = 0; y < m_screen.height(); ++y)
            for (int x = 0; x < m_screen.width(); ++x)
                for (const platform::CRect2D& rect : p_aRects)
                    if (rect.Contains(platform::CPoint2D{x + 0.5, m_screen.height() - y - 0.5}))
                        m_screen.setPixel(x, y, imageNow.pixel(x, y));
    }

    // "none", or how many pixels differ from the view drawn whole and the
    // first of them.
    std::string PixelsUnlikeAWholeRepaint()
    {
        const QImage imageWhole = Whole();
        int nLeft = 0;
        QPoint ptFirst;
        for (int y = 0; y < imageWhole.height(); ++y)
            for (int x = 0; x < imageWhole.width(); ++x)
                if (m_screen.pixel(x, y) != imageWhole.pixel(x, y) && nLeft++ == 0)
                    ptFirst = QPoint(x, y);
        if (nLeft == 0)
            return "none";
        return std::to_string(nLeft) + ", the first at (" + std::to_string(ptFirst.x()) + ", " +
               std::to_string(ptFirst.y()) + ") from the top-left";
    }

private:
    QImage Whole() const
    {
        platform::CBitmapContext context(208, 300, platform::EPixelFormat::kPremultipliedARGB);
        m_view.Draw(context, {0, 0, 208, 300});
        return context.Image().Qt();
    }

    OverviewView& m_view;
    QImage m_screen;
};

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
    // The spot is centred on the position's pixel corner (104, 150).
    view.SetProjectedPoint({2520000, 6050000});
    EXPECT_EQ(view.SpotRect(), platform::CRect2D(100, 146, 8, 8));
    // The old spot and the new one, each with room for the stroke.
    EXPECT_EQ(host.aInvalid, (std::vector<platform::CRect2D>{{-1, -1, 6, 6}, {99, 145, 14, 14}}));
    view.SetProjectedPoint({2000000, 5300000});
    EXPECT_EQ(view.SpotRect().origin, (platform::CPoint2D{-4, -4}));
    EXPECT_EQ(host.aInvalid.back(), platform::CRect2D(-5, -5, 14, 14));
    EXPECT_EQ(host.aInvalid[host.aInvalid.size() - 2], platform::CRect2D(99, 145, 14, 14));
    // A point that does not convert lies at 0, 0: far outside the picture.
    CWorldPoint wptFar;
    wptFar.Set(0, 0, 0, 0);
    view.SetPosition(wptFar);
    EXPECT_LT(view.SpotRect().origin.x + 8, 0);
    EXPECT_LT(view.SpotRect().origin.y + 8, 0);

    // Drawn centred on the position: (104, 150) from the top-left.
    view.SetProjectedPoint({2520000, 6050000});
    platform::CBitmapContext context(208, 300, platform::EPixelFormat::kPremultipliedARGB);
    view.Draw(context, {0, 0, 208, 300});
    const std::optional<QPointF> centre = apptest::PureRedCentre(context.Image().Qt());
    ASSERT_TRUE(centre);
    // The picture fills the rest: its sea at the top-left corner.
    EXPECT_EQ(context.Image().Qt().pixel(20, 5) & 0xFFFFFF, view.Picture().Qt().pixel(20, 5) & 0xFFFFFF);
    EXPECT_NEAR(centre->x(), 104, 0.6);
    EXPECT_NEAR(centre->y(), 150, 0.6);

    // Clicks: nothing without a handler; the corners are the rectangle's.
    view.MouseDown({{0, 0}});
    std::vector<CProjectedPoint> aClicked;
    view.SetClickHandler([&aClicked](CWorldPoint p_wpt) { aClicked.push_back(Nzmg(p_wpt)); });
    view.MouseDown({{0, 0}});
    view.MouseDown({{208, 300}});
    // A click on the drawn spot's middle is the spot's position.
    view.MouseDown({{centre->x(), 300 - centre->y()}});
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

// A search dialog sets the spot as it loads, before its window is laid out:
// the spot follows the size the view has when it is drawn.
TEST(OverviewView, ASpotSetBeforeTheViewIsLaidOutStandsAtItsPosition)
{
    platform::fake::CViewHost host;
    host.size = {100, 30};
    OverviewView view;
    view.SetHost(&host);
    view.SetProjectedPoint({2520000, 6050000});
    host.size = {208, 300};
    EXPECT_EQ(view.SpotRect(), platform::CRect2D(100, 146, 8, 8));
    platform::CBitmapContext context(208, 300, platform::EPixelFormat::kPremultipliedARGB);
    view.Draw(context, {0, 0, 208, 300});
    const std::optional<QPointF> centre = apptest::PureRedCentre(context.Image().Qt());
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x(), 104, 0.6);
    EXPECT_NEAR(centre->y(), 150, 0.6);
}

TEST(OverviewView, AMovedSpotLeavesNoPixelBehind)
{
    // A drag moves the spot far at once, the arrow keys a pixel or two at a
    // time (a pixel is 5 km each way here).
    struct SCase {
        const char* szMove;
        std::vector<CProjectedPoint> aSteps;
    };
    const SCase aCases[] = {
        {"drag", {{2520000, 6050000}, {2580000, 6050000}}},
        {"drag down-left", {{2520000, 6050000}, {2490000, 6020000}}},
        {"arrow keys",
         {{2520000, 6050000}, {2525000, 6050000}, {2530000, 6050000}, {2530000, 6045000}, {2530000, 6040000},
          {2522500, 6040000}, {2515000, 6040000}, {2515000, 6050000}, {2515000, 6060000}}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szMove);
        platform::fake::CViewHost host;
        host.size = {208, 300};
        OverviewView view;
        view.SetHost(&host);
        view.SetProjectedPoint(c.aSteps.front());
        CScreen screen(view);
        for (size_t i = 1; i < c.aSteps.size(); ++i) {
            host.aInvalid.clear();
            view.SetProjectedPoint(c.aSteps[i]);
            screen.Repaint(host.aInvalid);
        }
        EXPECT_EQ(screen.PixelsUnlikeAWholeRepaint(), "none");
    }
}

TEST(OverviewView, TheArrowKeysMoveTheSpotWithoutASmear)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    auto* pDialog = dynamic_cast<OverviewDialog*>(run.pView->OverviewWindow());
    ASSERT_NE(pDialog, nullptr);
    platform::fake::CViewHost host;
    host.size = {208, 300};
    pDialog->View().SetHost(&host);
    run.pView->SetOverviewSpot();
    CScreen screen(pDialog->View());
    const platform::CPoint2D ptStart = pDialog->View().SpotRect().origin;
    using platform::EKey;
    for (const EKey e : {EKey::kLeft, EKey::kLeft, EKey::kLeft, EKey::kLeft, EKey::kLeft, EKey::kLeft, EKey::kDown,
                         EKey::kDown, EKey::kDown, EKey::kDown, EKey::kDown, EKey::kDown, EKey::kRight, EKey::kRight,
                         EKey::kUp, EKey::kUp}) {
        host.aInvalid.clear();
        run.pView->KeyDown({e, "", 0, false});
        screen.Repaint(host.aInvalid);
    }
    EXPECT_NE(pDialog->View().SpotRect().origin, ptStart) << "the spot moved";
    EXPECT_EQ(screen.PixelsUnlikeAWholeRepaint(), "none");
    pDialog->View().SetHost(nullptr);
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
    EXPECT_EQ(rectSpot.origin.x + OverviewView::kSpotRadius,
              static_cast<int>((ptCentre.East() - 2000000.0) / 1040000 * 208));

    // A click 1 km east of the centre (a point is 5 km) moves the map there,
    // and the spot follows.
    const double dX = (ptCentre.East() + 1000 - 2000000.0) / 1040000 * 208;
    const double dY = 300 - (6800000.0 - ptCentre.North()) / 1500000 * 300;
    host.pDelegate->MouseDown({{dX, dY}});
    const CProjectedPoint ptMoved = Nzmg(run.pView->ViewPort()->WorldCenter());
    EXPECT_NEAR(ptMoved.East(), ptCentre.East() + 1000, 2);
    EXPECT_NEAR(ptMoved.North(), ptCentre.North(), 2);
    EXPECT_EQ(pDialog->View().SpotRect().origin.x + OverviewView::kSpotRadius,
              static_cast<int>((ptMoved.East() - 2000000.0) / 1040000 * 208));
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

// The overview's first place is beside the main window, whole on a screen;
// where no screen has room beside it (a main window as wide as its screen),
// over the main window's edge on the main window's screen. A frame saved for
// it off every screen comes back onto one.
TEST(OverviewView, TheWindowOpensOnTheScreen)
{
    struct SCase {
        const char* szWhat;
        std::vector<platform::SFrame> aScreens;
        platform::SFrame frameMain;
        std::optional<platform::SFrame> saved;
        int nScreen;  // the screen it must lie on
        bool bBeside;
    };
    const std::vector<platform::SFrame> aOne{{0, 0, 1600, 1000}};
    const std::vector<platform::SFrame> aTwo{{0, 0, 1600, 1000}, {1600, 0, 1280, 1024}};
    const SCase aCases[] = {
        {"room beside", aOne, {0, 0, 1000, 700}, std::nullopt, 0, true},
        {"a main window as wide as the screen", aOne, {0, 0, 1600, 960}, std::nullopt, 0, false},
        {"on the second screen, as wide as it", aTwo, {1600, 0, 1280, 980}, std::nullopt, 1, false},
        {"on the first screen, room on the second", aTwo, {0, 0, 1600, 960}, std::nullopt, 1, true},
        {"saved off every screen", aOne, {0, 0, 1000, 700}, platform::SFrame{1608, 40, 208, 300}, 0, false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        CAppHome home;
        CRun run(home);
        run.System().aScreens = c.aScreens;
        run.window.window.frame = c.frameMain;
        if (c.saved)
            ASSERT_TRUE(run.System().Frames().Set(OverviewDialog::kAutosaveName, *c.saved));
        run.Start();
        platform::fake::CDialogWindow* pWindow = run.System().Window(OverviewDialog::kLayout);
        ASSERT_NE(pWindow, nullptr);
        ASSERT_TRUE(pWindow->IsVisible());
        const platform::SFrame frame = pWindow->Frame();
        const platform::SFrame& screen = c.aScreens[static_cast<size_t>(c.nScreen)];
        EXPECT_GE(frame.x, screen.x);
        EXPECT_GE(frame.y, screen.y);
        EXPECT_LE(frame.x + frame.width, screen.x + screen.width) << frame.x << " + " << frame.width;
        EXPECT_LE(frame.y + frame.height, screen.y + screen.height);
        if (c.bBeside)
            EXPECT_EQ(frame.x, c.frameMain.x + c.frameMain.width + 8);
    }
}
