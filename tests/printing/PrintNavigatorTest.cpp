// The print navigator on the scripted window system: its pages, their
// arithmetic, the context menu by hit, dragging, turning, printing one or
// all, and its life beside the main view.
#include "PrintTestSupport.h"

#include "app/PreviewRectangles.h"
#include "foundation/ByteStream.h"
#include "foundation/StateManager.h"
#include "display/BaseOrografViewPort.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/RecordingContext.h"
#include "printing/PrintPreviewDialog.h"
#include "printing/PrintPreviewNavigator.h"

#include <deque>
#include <gtest/gtest.h>

using namespace printtest;

namespace {

PrintPreviewNavigatorView& Navigator(CPrintRun& r)
{
    // The navigator view of the run's print controller.
    return r.pPrint->Navigator()->View();
}

CPreviewRectangles& ToPrint(CPrintRun& r)
{
    // The main view's list of pages still to print. Printed pages move to a separate list.
    return *r.View().ToPrintRectangles();
}

// The navigator view's point (y up) over a map point.
platform::CPoint2D ViewPoint(PrintPreviewNavigatorView& p_nav, CProjectedPoint p_pt)
{
    // The client point is scaled by the navigator's own factors, so mouse events and menu clicks
    // land where the page is drawn.
    platform::CPoint2D pt;
    p_nav.ViewPort()->ProjectedToClient(p_pt, pt);
    return {pt.x * p_nav.ScaleX(), pt.y * p_nav.ScaleY()};
}

std::vector<std::string> Titles(const std::vector<platform::SMenuItem>& p_aItems)
{
    // Separators become "-" so a whole menu compares as a single list of strings.
    std::vector<std::string> astr;
    for (const platform::SMenuItem& item : p_aItems)
        astr.push_back(item.bSeparator ? "-" : item.strTitle);
    return astr;
}

void Open(CPrintRun& r)
{
    // Opening always goes through the menu command, as a user would.
    r.run.System().menus.Choose("OnPrintMapPreviewNavigator:");
    ASSERT_TRUE(r.pPrint->NavigatorOpen());
}

}  // namespace

TEST(PrintNavigator, OpensWithOnePageAtTheCentreSnappedToTheGrid)
{
    CPrintRun r;
    Open(r);
    ASSERT_EQ(ToPrint(r).Count(), 1);
    const CPreviewRectangle& page = *ToPrint(r).PreviewRectangle(0);
    // 560 x 784 points: 1976 x 2766 tenths of a millimetre, 9880 x 13830 m at 1:50 000.
    EXPECT_EQ(page.Rectangle().Width(), 9880);
    EXPECT_EQ(page.Rectangle().Height(), 13830);
    // Left and bottom lie on the 1000 m grid.
    EXPECT_EQ(page.Rectangle().Left() % 1000, 0);
    EXPECT_EQ(page.Rectangle().Bottom() % 1000, 0);
    EXPECT_FALSE(page.Landscape());
    EXPECT_EQ(page.Scale(), r.View().CurrentScaling());
    // A third of the main window's width.
    EXPECT_EQ(r.run.System().Window(PrintPreviewNavigatorDialog::kLayout)->Frame().width, 333);
    // Opening again forgets the pages laid out.
    Navigator(r).DoCommand("OnNew:");
    EXPECT_EQ(ToPrint(r).Count(), 2);
    Open(r);
    EXPECT_EQ(ToPrint(r).Count(), 1);
}

// Small scales: the page extent times the scale needs more than 32 bits.
TEST(PrintNavigator, PagesAtSmallScalesKeepTheirSize)
{
    CPrintRun r;
    Open(r);
    CSourceMap* pSeries = r.View().ViewPort()->SourceMap();
    const int nScale = pSeries->RealScale();
    // At 1:2,000,000 the width is 1976 × 2,000,000 = 3,952,000,000 before dividing by 10000. That
    // is past 2^31, so 32 bits would overflow.
    pSeries->SetRealScale(2000000);
    const CProjectedRect rect = Navigator(r).ProjectedRect(r.View().ViewPort()->Center());
    // The scale is restored before any check, so a failed check cannot leave the series at
    // 1:2,000,000.
    pSeries->SetRealScale(nScale);
    // 1976 × 2,000,000 / 10000 = 395,200 m.
    EXPECT_EQ(rect.Width(), 1976LL * 2000000 / 10000);
    EXPECT_EQ(rect.Height(), 2766LL * 2000000 / 10000);
}

TEST(PrintNavigator, AMainViewNarrowerThanATileStillGetsANavigator)
{
    CPrintRun r;
    // A main view of 300 x 200, narrower than one tile. CheckViewResized makes the view take up
    // the new size.
    r.run.host.size = {300, 200};
    r.View().CheckViewResized();
    Open(r);
    PrintPreviewNavigatorView& nav = Navigator(r);
    // The navigator still gets a viewport and scale greater than zero.
    EXPECT_GT(nav.ViewPort()->CGViewPort().Width(), 0);
    EXPECT_GT(nav.ScaleX(), 0);
    // A click before any paint finds the page.
    const CProjectedPoint ptPage = ToPrint(r).PreviewRectangle(0)->Rectangle().Center();
    // The page lies under the click even before any paint, so its own items come first.
    EXPECT_EQ(Titles(nav.GetContextMenu(ViewPoint(nav, ptPage))).front(), "Preview this");
}

TEST(PrintNavigator, TheContextMenuOffersWhatLiesUnderTheClick)
{
    CPrintRun r;
    Open(r);
    PrintPreviewNavigatorView& nav = Navigator(r);
    // The page is hit on its left and top edges but not its right or bottom ones, so a point 2000
    // east of the right edge is off the page.
    const CProjectedRect rect = ToPrint(r).PreviewRectangle(0)->Rectangle();
    EXPECT_EQ(Titles(nav.GetContextMenu(ViewPoint(nav, rect.Center()))),
              (std::vector<std::string>{"Preview this", "Print this", "Toggle landscape/portrait", "Clear this", "-",
                                        "Print all", "New", "Clear all"}));
    const CProjectedPoint ptOutside(rect.Right() + 2000, rect.Center().North());
    EXPECT_EQ(Titles(nav.GetContextMenu(ViewPoint(nav, ptOutside))),
              (std::vector<std::string>{"Print all", "New", "Clear all"}));
    nav.DoCommand("OnClearAll:");
    // With no pages left, New is the only item offered.
    EXPECT_EQ(Titles(nav.GetContextMenu(ViewPoint(nav, rect.Center()))), std::vector<std::string>{"New"});
}

TEST(PrintNavigator, DraggedPagesSnapTurnedPagesKeepTheirCornerNewPagesTakeTheZoom)
{
    CPrintRun r;
    Open(r);
    PrintPreviewNavigatorView& nav = Navigator(r);
    const CProjectedRect rect = ToPrint(r).PreviewRectangle(0)->Rectangle();
    // Dragged 41.5 points east and 10 north: about 1 km and 240 m, snapped.
    platform::SMouseEvent event;
    event.point = ViewPoint(nav, rect.Center());
    // A press on the page starts a move.
    nav.MouseDown(event);
    EXPECT_TRUE(nav.Moving());
    // Offsets in points are scaled as ViewPoint does, to become view coordinates.
    event.point.x += 41.5 * nav.ScaleX();
    event.point.y += 10 * nav.ScaleY();
    nav.MouseDragged(event);
    nav.MouseUp(event);
    const CProjectedRect moved = ToPrint(r).PreviewRectangle(0)->Rectangle();
    EXPECT_EQ(moved.Left() % 1000, 0);
    EXPECT_EQ(moved.Bottom() % 1000, 0);
    // The 240 m north snaps back to the same grid line, so only the east move shows.
    EXPECT_EQ(moved.Left(), rect.Left() + 1000);
    EXPECT_EQ(moved.Bottom(), rect.Bottom());
    EXPECT_NEAR(moved.Width(), 9880, 24);

    // Turned about its bottom-left corner, snapped there.
    nav.GetContextMenu(ViewPoint(nav, moved.Center()));
    nav.DoCommand("OnToggleLandscape:");
    const CPreviewRectangle& turned = *ToPrint(r).PreviewRectangle(0);
    EXPECT_TRUE(turned.Landscape());
    EXPECT_EQ(turned.Rectangle().Left(), moved.Left());
    EXPECT_EQ(turned.Rectangle().Bottom(), moved.Bottom());
    // Turning swaps width and height and keeps the bottom-left corner.
    EXPECT_EQ(turned.Rectangle().Width(), moved.Height());

    // After a zoom, new pages take the new step; the old page keeps its own.
    r.View().Zoom(eScaling200);
    // The click is 8000 east of the page's right edge, on empty ground, so New adds a page there.
    nav.GetContextMenu(ViewPoint(nav, CProjectedPoint(moved.Right() + 8000, moved.Center().North())));
    nav.DoCommand("OnNew:");
    ASSERT_EQ(ToPrint(r).Count(), 2);
    EXPECT_EQ(ToPrint(r).PreviewRectangle(0)->Scale(), eScaling100);
    EXPECT_EQ(ToPrint(r).PreviewRectangle(1)->Scale(), eScaling200);
    // At double the zoom the new page is half the size: 9880 / 2 = 4940.
    EXPECT_EQ(ToPrint(r).PreviewRectangle(1)->Rectangle().Width(), 4940);
}

TEST(PrintNavigator, APrintedPageTurnsFromGreenToYellow)
{
    CPrintRun r;
    Open(r);
    PrintPreviewNavigatorView& nav = Navigator(r);
    // Draws the navigator into a recording context and counts strokes in the given RGBA colour.
    // Green marks pages to print; yellow marks printed ones.
    const auto outlines = [&](const char* p_szColour) {
        platform::CRecordingContext context({400, 400});
        nav.Draw(context, platform::CRect2D(0, 0, 400, 400));
        int n = 0;
        for (const std::string& str : context.Log())
            n += str == std::string("SetStrokeColor ") + p_szColour;
        return n;
    };
    EXPECT_EQ(outlines("0 1 0 1"), 1);
    EXPECT_EQ(outlines("1 1 0 1"), 0);
    // The context menu selects the page, and Print this prints only that page.
    nav.GetContextMenu(ViewPoint(nav, ToPrint(r).PreviewRectangle(0)->Rectangle().Center()));
    nav.DoCommand("OnPrintThis:");
    EXPECT_EQ(r.Printers().aPanels.size(), 1u);
    // The page moves from the list to print to the printed list, which draws it yellow.
    EXPECT_EQ(ToPrint(r).Count(), 0);
    EXPECT_EQ(r.View().PrintedRectangles()->Count(), 1);
    EXPECT_EQ(outlines("1 1 0 1"), 1);
}

// Print all: the last page with the panel, then the rest without; Cancel
// ends it with every page kept; a failed page is printed again, and each
// failed job is said.
TEST(PrintNavigator, PrintAllStopsAtCancelAndRetriesAFailedPage)
{
    // Each case gives the panel answers, the job results in order, the jobs expected and the pages
    // left to print.
    struct SCase {
        const char* szName;
        std::deque<bool> abPanels;
        std::deque<platform::EPrintResult> aeResults;
        size_t nJobs;
        int nLeft;
    };
    using R = platform::EPrintResult;
    // Cancel prints nothing and keeps all three pages. With one failed result, four jobs print all
    // three pages. When four jobs all fail, all three pages stay.
    const SCase aCases[] = {
        {"cancel", {false}, {}, 0, 3},
        {"ok", {true}, {}, 3, 0},
        {"third fails", {true}, {R::kFailed}, 4, 0},
        {"all fail", {true}, {R::kFailed, R::kFailed, R::kFailed, R::kFailed}, 4, 3},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CPrintRun r;
        Open(r);
        PrintPreviewNavigatorView& nav = Navigator(r);
        const CProjectedRect rect = ToPrint(r).PreviewRectangle(0)->Rectangle();
        for (int i = 1; i <= 2; ++i) {
            // The new pages are 12 km and 24 km east of the first page's centre, further than its
            // 9880 m width, so none overlap.
            nav.GetContextMenu(ViewPoint(nav, CProjectedPoint(rect.Center().East() + i * 12000, rect.Center().North())));
            nav.DoCommand("OnNew:");
        }
        ASSERT_EQ(ToPrint(r).Count(), 3);
        r.Printers().abPanelAnswers = c.abPanels;
        r.Printers().aeResults = c.aeResults;
        // One scripted alert answer per failed result.
        for (size_t i = 0; i < c.aeResults.size(); ++i)
            r.run.System().alerts.Expect(0);
        nav.DoCommand("OnPrintAll:");
        EXPECT_EQ(r.run.Alerts().size(), c.aeResults.size());
        for (const platform::SAlert& alert : r.run.Alerts())
            EXPECT_EQ(alert.strMessage,
                      "The page could not be printed on \"" + std::string(r.Options().MapPrinterName()) + "\".");
        // A single panel serves the whole run.
        EXPECT_EQ(r.Printers().aPanels.size(), 1u);
        EXPECT_EQ(r.Printers().aJobs.size(), c.nJobs);
        EXPECT_EQ(ToPrint(r).Count(), c.nLeft);
        // Every page that has left the list to print is in the printed list.
        EXPECT_EQ(r.View().PrintedRectangles()->Count(), 3 - c.nLeft);
    }
}

// A change of series frees every series: all three windows close first;
// the preview and the navigator come back on the new series.
TEST(PrintNavigator, AChangeOfSeriesWithAllThreeWindowsOpen)
{
    CPrintRun r({"Topo50", "Topo250"});
    // Opens the preview, the navigator and, through Preview this, a second preview.
    r.run.System().menus.Choose("OnPrintMapPreview:");
    Open(r);
    PrintPreviewNavigatorView& nav = Navigator(r);
    nav.GetContextMenu(ViewPoint(nav, ToPrint(r).PreviewRectangle(0)->Rectangle().Center()));
    nav.DoCommand("OnPreviewThis:");
    ASSERT_NE(r.pPrint->AltPreview(), nullptr);
    const std::string strOld = r.View().ViewPort()->SourceMap()->SeriesName();
    const int nOther = r.OtherSeriesTag();
    ASSERT_GE(nOther, 0);
    r.View().OnMap(nOther);
    // Reopening the windows is deferred, and RunDeferred runs it.
    r.run.System().RunDeferred();
    EXPECT_EQ(r.pPrint->AltPreview(), nullptr);
    ASSERT_TRUE(r.pPrint->PreviewOpen());
    ASSERT_TRUE(r.pPrint->NavigatorOpen());
    // The navigator draws from the new series.
    EXPECT_EQ(Navigator(r).ViewPort()->SourceMap(), r.View().ViewPort()->SourceMap());
    platform::CRecordingContext context({400, 400});
    Navigator(r).Draw(context, platform::CRect2D(0, 0, 400, 400));
    r.pPrint->Preview()->Draw(context, platform::CRect2D(0, 0, 400, 400));
    // Drawing both windows after the change produces output.
    EXPECT_FALSE(context.Log().empty());
}

// Quitting closes the print windows, which keep their frames, before the
// view saves its own state.
TEST(PrintNavigator, QuittingClosesThePrintWindowsAndKeepsTheirFrames)
{
    CPrintRun r;
    r.run.System().menus.Choose("OnPrintMapPreview:");
    Open(r);
    // Moves the navigator to a frame 250 wide at x 50, y 100.
    r.run.System().Window(PrintPreviewNavigatorDialog::kLayout)->SetFrame({50, 100, 250, 250});
    // Quitting goes ahead, and closes the print windows and empties the list to print on the way.
    EXPECT_TRUE(r.View().ApplicationShouldTerminate());
    EXPECT_FALSE(r.pPrint->PreviewOpen());
    EXPECT_FALSE(r.pPrint->NavigatorOpen());
    EXPECT_EQ(ToPrint(r).Count(), 0);
    EXPECT_GT(r.run.states.GetState("MapPreviewPortrait")->GetSize(), 0);
    EXPECT_EQ(r.home.StateValue("PreviewNavigator", "Width"), "250");
    EXPECT_EQ(r.home.StateValue("PreviewNavigator", "Left"), "50");
    // The stored bottom is counted up from the screen's bottom: 1080 - (100 + 250) = 730.
    EXPECT_EQ(r.home.StateValue("PreviewNavigator", "Bottom"), std::to_string(1080 - 350));
}

namespace {

CProjectedRect Rect(int p_nLeft, int p_nTop, int p_nRight, int p_nBottom)
{
    // Sets the corners in the order left, top, right, bottom, all in NZTM.
    CProjectedRect rect;
    rect.Set(p_nLeft, p_nTop, p_nRight, p_nBottom, eProjNZTM);
    return rect;
}

}  // namespace

// The page lists: which page a point hits (left and top edges inside,
// right and bottom outside, the earlier page where they overlap), turning
// about the bottom-left corner, removing, and copies that stand alone.
TEST(PreviewRectangles, HitTurnRemoveAndIndependentCopies)
{
    CPreviewRectangles pages;
    // An empty list hits nothing.
    EXPECT_EQ(pages.HitTest(CProjectedPoint(5, 5)), -1);
    pages.Add(Rect(0, 100, 200, 0), false, eScaling100);
    pages.Add(Rect(100, 150, 300, 50), true, eScaling200);
    struct SCase {
        int nEast, nNorth, nPage;
    };
    // Page 0 spans x 0 to 200 and y 0 to 100; page 1 spans x 100 to 300 and y 50 to 150. For
    // example, (200, 60) is on page 0's right edge, which is outside it, so page 1 is hit. (150,
    // 75) lies on both pages, so page 0 wins as the earlier one.
    for (const SCase& c : {SCase{0, 50, 0}, SCase{199, 100, 0}, SCase{200, 60, 1}, SCase{50, 0, -1}, SCase{50, 101, -1},
                           SCase{150, 75, 0}, SCase{250, 150, 1}, SCase{300, 100, -1}, SCase{250, 50, -1}}) {
        SCOPED_TRACE(std::to_string(c.nEast) + "," + std::to_string(c.nNorth));
        EXPECT_EQ(pages.HitTest(CProjectedPoint(c.nEast, c.nNorth)), c.nPage);
    }

    CPreviewRectangle& page = *pages.PreviewRectangle(0);
    // Turning keeps the corner at (0, 0) and swaps the sides, so 200 x 100 becomes 100 wide and
    // 200 tall. The scale is kept.
    page.ToggleLandscape();
    EXPECT_TRUE(page.Landscape());
    EXPECT_EQ(page.Rectangle().Left(), 0);
    EXPECT_EQ(page.Rectangle().Bottom(), 0);
    EXPECT_EQ(page.Rectangle().Right(), 100);
    EXPECT_EQ(page.Rectangle().Top(), 200);
    EXPECT_EQ(page.Scale(), eScaling100);
    page.ToggleLandscape();
    EXPECT_FALSE(page.Landscape());
    EXPECT_EQ(page.Rectangle().Right(), 200);
    EXPECT_EQ(page.Rectangle().Top(), 100);

    CPreviewRectangles copy;
    copy.Add(Rect(9, 9, 9, 9), false, eScaling100);
    // Assign replaces the copy's one page rather than appending, so the copy holds two pages.
    copy.Assign(&pages);
    ASSERT_EQ(copy.Count(), 2);
    copy.PreviewRectangle(0)->SetRectangle(Rect(1000, 2000, 3000, 1000));
    copy.PreviewRectangle(1)->ToggleLandscape();
    // Changes to the copy leave the original's pages as they were.
    EXPECT_EQ(pages.PreviewRectangle(0)->Rectangle().Left(), 0);
    EXPECT_TRUE(pages.PreviewRectangle(1)->Landscape());
    EXPECT_EQ(copy.PreviewRectangle(1)->Scale(), eScaling200);

    pages.Add(Rect(400, 100, 500, 0), false, eScaling100);
    // Removing page 0 shifts the pages after it down one index, so the page added at x 400 is now
    // hit as 1.
    pages.Remove(0);
    ASSERT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.PreviewRectangle(0)->Rectangle().Left(), 100);
    EXPECT_EQ(pages.PreviewRectangle(1)->Rectangle().Left(), 400);
    EXPECT_EQ(pages.HitTest(CProjectedPoint(450, 50)), 1);
}
