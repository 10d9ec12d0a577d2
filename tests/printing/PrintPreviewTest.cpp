// The print preview window on the scripted window system: where it opens
// and how big, per orientation, from damaged states too; its shape kept on
// resize; following the map; closing before the series it draws from goes.
// The navigator's damaged states too.
#include "PrintTestSupport.h"

#include "display/BaseOrografViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/RecordingContext.h"
#include "printing/PrintPreviewDialog.h"
#include "printing/PrintPreviewNavigator.h"

#include <gtest/gtest.h>

using namespace printtest;

namespace {

platform::fake::CDialogWindow* PreviewWindow(CPrintRun& r)
{
    return r.run.System().Window(PrintPreviewDialog::kLayout);
}

void WriteFrameState(CStateManager& p_states, const char* p_szState, int p_nWidth, int p_nLeft, int p_nBottom)
{
    CByteStream* pStream = p_states.GetState(p_szState);
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsLong("Width", p_nWidth);
        block.WriteAsLong("Left", p_nLeft);
        block.WriteAsLong("Bottom", p_nBottom);
    }
}

}  // namespace

TEST(PrintPreview, OpensAThirdOfTheMainWindowThenWhereItWasLeftPerOrientation)
{
    CPrintRun r;
    r.run.System().menus.Choose("OnPrintMapPreview:");
    ASSERT_TRUE(r.pPrint->PreviewOpen());
    ASSERT_NE(PreviewWindow(r), nullptr);
    EXPECT_EQ(PreviewWindow(r)->Title(), "Print preview screen centered");
    // 1000 / 3 points wide (less than the page's 560), the page's shape, at
    // the bottom-left corner of the screen (1920 x 1080).
    EXPECT_EQ(PreviewWindow(r)->Frame(), (platform::SFrame{0, 1080 - 466, 333, 466}));
    PreviewWindow(r)->SetFrame({100, 50, 400, 560});
    r.pPrint->ClosePreviewWindows();
    EXPECT_FALSE(r.pPrint->PreviewOpen());
    EXPECT_EQ(r.run.states.GetState("MapPreviewPortrait")->GetSize() > 0, true);

    r.run.System().menus.Choose("OnPrintMapPreview:");
    EXPECT_EQ(PreviewWindow(r)->Frame(), (platform::SFrame{100, 50, 400, 560}));
    // Landscape has its own state: a third again, turned.
    r.View().OnToggleLandscape();
    ASSERT_TRUE(r.pPrint->PreviewOpen());
    EXPECT_EQ(PreviewWindow(r)->Frame(), (platform::SFrame{0, 1080 - 237, 333, 237}));
}

TEST(PrintPreview, DamagedFrameStatesStayOnTheScreen)
{
    struct SCase {
        int nWidth, nLeft, nBottom;
    };
    struct SWindow {
        const char* szState;
        const char* szCommand;
        const char* szLayout;
        double dAspect;
    };
    for (const SWindow& w : {SWindow{"MapPreviewPortrait", "OnPrintMapPreview:", PrintPreviewDialog::kLayout, 784.0 / 560},
                             SWindow{PrintPreviewNavigatorDialog::kState, "OnPrintMapPreviewNavigator:",
                                     PrintPreviewNavigatorDialog::kLayout, 1}})
        for (const SCase& c : {SCase{100000, 0, 0}, SCase{400, -50000, 90000}, SCase{-5, 2000000000, -2000000000},
                               SCase{2147483647, 2147483647, 2147483647}}) {
            SCOPED_TRACE(std::string(w.szState) + " " + std::to_string(c.nWidth));
            CPrintRun r;
            WriteFrameState(r.run.states, w.szState, c.nWidth, c.nLeft, c.nBottom);
            r.run.System().menus.Choose(w.szCommand);
            ASSERT_NE(r.run.System().Window(w.szLayout), nullptr);
            const platform::SFrame frame = r.run.System().Window(w.szLayout)->Frame();
            EXPECT_GT(frame.width, 0);
            EXPECT_LE(frame.width, 1920);
            EXPECT_LE(frame.height, 1080);
            EXPECT_NEAR(frame.height, frame.width * w.dAspect, 1);
            EXPECT_GE(frame.x, 0);
            EXPECT_GE(frame.y, 0);
            EXPECT_LE(frame.x + frame.width, 1920);
            EXPECT_LE(frame.y + frame.height, 1080);
        }
}

TEST(PrintPreview, KeepsThePageShapeWhenResizedAndFollowsTheMap)
{
    CPrintRun r;
    r.run.System().menus.Choose("OnPrintMapPreview:");
    PrintPreviewDialog* pPreview = r.pPrint->Preview();
    ASSERT_NE(pPreview, nullptr);
    PreviewWindow(r)->SetFrame({10, 20, 500, 100});
    pPreview->ViewResized();
    EXPECT_EQ(PreviewWindow(r)->Frame(), (platform::SFrame{10, 20, 500, 700}));

    // The map moves 3 km east: the page follows, snapped to the grid.
    const CProjectedRect before = pPreview->Page().PrintedMapRect();
    const CProjectedPoint ptCenter = r.View().ViewPort()->Center();
    const double dLeft = pPreview->Page().PrinterViewPort()->Left();
    r.View().Goto(CProjectedPoint(ptCenter.East() + 3000, ptCenter.North()));
    EXPECT_NEAR(pPreview->Page().PrinterViewPort()->Left(), dLeft + 3000, 0.5);
    EXPECT_EQ(pPreview->Center().East(), ptCenter.East() + 3000);
    // The same place again: nothing moves.
    r.View().Goto(CProjectedPoint(ptCenter.East() + 3000, ptCenter.North()));
    EXPECT_NEAR(pPreview->Page().PrinterViewPort()->Left(), dLeft + 3000, 0.5);
    (void)before;
}

// A change of series frees every series: the preview is closed before, and
// opened again on the new series (ASan sees any use of the old one).
TEST(PrintPreview, AChangeOfSeriesRebuildsThePreviewOnTheNewSeries)
{
    CPrintRun r({"Topo50", "Topo250"});
    r.run.System().menus.Choose("OnPrintMapPreview:");
    ASSERT_TRUE(r.pPrint->PreviewOpen());
    const std::string strOld = r.View().ViewPort()->SourceMap()->SeriesName();
    const int nOther = r.OtherSeriesTag();
    ASSERT_GE(nOther, 0);
    r.View().OnMap(nOther);
    r.run.System().RunDeferred();
    ASSERT_TRUE(r.pPrint->PreviewOpen());
    EXPECT_EQ(r.pPrint->Preview()->Page().PrinterViewPort()->SourceMap(), r.View().ViewPort()->SourceMap());
    EXPECT_NE(std::string(r.View().ViewPort()->SourceMap()->SeriesName()), strOld);
    platform::CRecordingContext context;
    r.pPrint->Preview()->Draw(context, platform::CRect2D(0, 0, 400, 560));
    EXPECT_FALSE(context.Log().empty());
}
