// The legend on the scripted window system: the menu item follows the
// current series, the window keeps a series of its own across a restart,
// its state stays on the screen, and the printed page (read back with
// pdftoppm) is portrait, centred and as large as the area allows.
#include "PrintTestSupport.h"

#include "display/BaseOrografViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "printing/LegendDialog.h"
#include "printing/PrintingWiring.h"

#include <QImage>
#include <climits>
#include <sstream>
#include <filesystem>
#include <gtest/gtest.h>

using namespace printtest;

namespace {

// The print run with the legend commands behind the view's seams.
void FillLegend(CPrintRun& r)
{
    SFeatureDialogs dialogs = r.View().FeatureDialogs();
    FillPrintingDialogs(dialogs);
    r.View().SetFeatureDialogs(std::move(dialogs));
}

platform::SMenuItem Validated(OrografView& p_view, const std::string& p_strSelector)
{
    platform::SMenuItem item;
    item.strTitle = "Item";
    item.strSelector = p_strSelector;
    item.bEnabled = p_view.ValidateMenuItem(item);
    return item;
}

LegendDialog* Legend(CPrintRun& r)
{
    return dynamic_cast<LegendDialog*>(r.View().LegendWindow());
}

// The box of everything not white on the page, in pixels (y down).
QRect InkBox(const QImage& p_image)
{
    QRect box;
    for (int y = 0; y < p_image.height(); ++y)
        for (int x = 0; x < p_image.width(); ++x)
            if (qGray(p_image.pixel(x, y)) < 235)
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

TEST(Legend, TheItemFollowsTheCurrentSeriesAndShowsWhetherTheWindowIsOpen)
{
    CPrintRun r({"Topo50", "Topo250"});
    FillLegend(r);
    ASSERT_STREQ(r.View().ViewPort()->SourceMap()->SeriesName(), "Demo Topo50");
    EXPECT_TRUE(Validated(r.View(), "OnViewLegend:").bEnabled);
    EXPECT_FALSE(Validated(r.View(), "OnViewLegend:").bChecked);

    r.run.System().menus.Choose("OnViewLegend:");
    ASSERT_NE(Legend(r), nullptr);
    platform::fake::CDialogWindow* pWindow = r.run.System().Window(LegendDialog::kLayout);
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->Title(), "Demo 1:50 000 legend (synthetic)");
    EXPECT_TRUE(Validated(r.View(), "OnViewLegend:").bChecked);
    // The main window is 1000 wide: a third is more than 256; at the
    // screen's bottom-left.
    EXPECT_EQ(pWindow->Frame(), (platform::SFrame{0, 1080 - 470, 256, 470}));
    EXPECT_STREQ(Legend(r)->Series()->SeriesName(), "Demo Legend50");

    // The toggle closes it and keeps its place.
    pWindow->SetFrame({40, 100, 300, 550});
    r.run.System().menus.Choose("OnViewLegend:");
    EXPECT_EQ(r.View().LegendWindow(), nullptr);
    EXPECT_FALSE(Validated(r.View(), "OnViewLegend:").bChecked);
    EXPECT_GT(r.run.states.GetState(LegendDialog::kState)->GetSize(), 0);
    r.run.System().RunDeferred();
    r.run.System().menus.Choose("OnViewLegend:");
    ASSERT_NE(Legend(r), nullptr);
    EXPECT_EQ(r.run.System().Window(LegendDialog::kLayout)->Frame(), (platform::SFrame{40, 100, 300, 550}));

    // Topo250 names no legend: the open window closes with the switch, the
    // item is off and the command does nothing.
    r.View().OnMap(r.OtherSeriesTag());
    r.run.System().RunDeferred();
    ASSERT_STREQ(r.View().ViewPort()->SourceMap()->SeriesName(), "Demo Topo250");
    EXPECT_EQ(r.View().LegendWindow(), nullptr);
    EXPECT_FALSE(Validated(r.View(), "OnViewLegend:").bEnabled);
    EXPECT_FALSE(Validated(r.View(), "OnViewLegend:").bChecked);
    r.View().OnViewLegend();
    EXPECT_EQ(r.View().LegendWindow(), nullptr);
    r.View().OnPrintLegend();
    EXPECT_TRUE(r.Printers().aPanels.empty());
}

TEST(Legend, TheWindowDrawsItsOwnSeriesAfterTheViewRestarts)
{
    CPrintRun r;
    FillLegend(r);
    r.run.System().menus.Choose("OnViewLegend:");
    ASSERT_NE(Legend(r), nullptr);
    // Options OK and Manage Map Images restart the view, which deletes its
    // list of legends; the window goes on drawing (ASan sees a freed one).
    r.View().Restart();
    ASSERT_NE(Legend(r), nullptr);
    platform::fake::CViewHost* pHost =
        r.run.System().Window(LegendDialog::kLayout)->FakeViewHost(LegendDialog::kLegendView);
    ASSERT_NE(pHost, nullptr);
    pHost->size = {256, 470};
    platform::CBitmapContext context(256, 470, platform::EPixelFormat::kRGBX);
    context.SetFillColor({1, 1, 1, 1});
    context.FillRect({0, 0, 256, 470});
    Legend(r)->Draw(context, {0, 0, 256, 470});
    // The legend's title bar is dark on white: ink in the top rows.
    int nDark = 0;
    for (int x = 0; x < 256; ++x)
        nDark += context.Data()[10 * context.BytesPerRow() + x * 4] < 128;
    EXPECT_GT(nDark, 0);
}

TEST(Legend, DamagedStatesOpenOnTheScreenWithTheLegendsShape)
{
    struct SCase {
        int nWidth, nLeft, nBottom;
        int nExpectedWidth;
    };
    // Widths past the screen shrink to its height with the shape (1080 x
    // 256 / 470); one below 1 is the first size's.
    for (const SCase& c : {SCase{INT_MAX, 0, 0, 588}, SCase{300, -50000, 90000, 300},
                           SCase{-7, INT_MAX, INT_MIN, 256}}) {
        SCOPED_TRACE(c.nWidth);
        CPrintRun r;
        FillLegend(r);
        CByteStream* pStream = r.run.states.GetState(LegendDialog::kState);
        pStream->Clear();
        {
            CParameterStreamer block(pStream, eParameterWrite);
            block.WriteAsLong("Width", c.nWidth);
            block.WriteAsLong("Left", c.nLeft);
            block.WriteAsLong("Bottom", c.nBottom);
        }
        r.run.System().menus.Choose("OnViewLegend:");
        ASSERT_NE(Legend(r), nullptr);
        const platform::SFrame frame = r.run.System().Window(LegendDialog::kLayout)->Frame();
        EXPECT_EQ(frame.width, c.nExpectedWidth);
        EXPECT_EQ(frame.height, static_cast<int>(frame.width * 470.0 / 256));
        EXPECT_GE(frame.x, 0);
        EXPECT_GE(frame.y, 0);
        EXPECT_LE(frame.x + frame.width, 1920);
        EXPECT_LE(frame.y + frame.height, 1080);
    }
}

TEST(Legend, PrintsOnePortraitPageCentredOrFromTheAreasCorner)
{
    struct SCase {
        const char* szName;
        platform::CRect2D rectArea;
        platform::CRect2D rectLegend;
        // Where the legend lands on the sheet (points, y down from the top).
        QRect boxOnSheet;
    };
    const SCase aCases[] = {
        // Higher than the legend's shape: as high as the area, centred on A4.
        {"A4", {18, 18, 559, 806}, {78, 0, 439, 806}, QRect(QPoint(78, 18), QPoint(516, 823))},
        // Narrower: as wide as the area, from its bottom-left corner.
        {"narrow", {18, 18, 300, 806}, {0, 0, 300, 550}, QRect(QPoint(18, 274), QPoint(317, 823))},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CPrintRun r;
        FillLegend(r);
        const testsupport::CTempFolder folder;
        r.Printers().mapAreas["Fake"] = {{595, 842}, c.rectArea};
        r.Printers().strOutputFolder = folder.Path();
        // Maps print landscape; the legend does not.
        r.View().ToggleMapPrinterLandscape();
        ASSERT_TRUE(r.View().MapPrinterIsLandscape());

        LegendView view;
        ASSERT_TRUE(view.CreatePrinterViewPort(r.View().CurrentLegendSeries(), r.View().Options()));
        EXPECT_EQ(view.LegendRect(), c.rectLegend);
        r.run.System().menus.Choose("OnPrintLegend:");
        ASSERT_EQ(r.Printers().aPanels.size(), 1u);
        ASSERT_EQ(r.Printers().aJobs.size(), 1u);
        const platform::fake::CPrinters::SJob& job = r.Printers().aJobs[0];
        EXPECT_EQ(job.strTitle, "Legend");
        EXPECT_FALSE(job.setup.bLandscape);
        EXPECT_EQ(job.setup.strPaper, "A4");
        EXPECT_EQ(job.eResult, platform::EPrintResult::kPrinted);

        // The fake's page is the printable area; on the sheet it starts at
        // the area's corner.
        const QImage page = RenderPage(job.strPdf, 72, folder.Path() + "/page");
        ASSERT_FALSE(page.isNull());
        KeepForLooking(job.strPdf, std::string("legend-") + c.szName + ".pdf");
        const int nTop = static_cast<int>(842 - c.rectArea.MaxY());
        const QRect box = InkBox(page).translated(static_cast<int>(c.rectArea.MinX()), nTop);
        EXPECT_NEAR(box.left(), c.boxOnSheet.left(), 1);
        EXPECT_NEAR(box.right(), c.boxOnSheet.right(), 1);
        EXPECT_NEAR(box.top(), c.boxOnSheet.top(), 1);
        EXPECT_NEAR(box.bottom(), c.boxOnSheet.bottom(), 1);

        // Sharp on paper: every picture on the page at 300 dots to the inch
        // or more (pdfimages lists them with their resolution on the page).
        const std::string strList = ToolOutput("pdfimages", {"-list", job.strPdf});
        std::istringstream lines(strList);
        std::string strLine;
        int nPictures = 0;
        for (int nLine = 0; std::getline(lines, strLine); ++nLine) {
            if (nLine < 2)
                continue;  // the column names and their rule
            std::istringstream fields(strLine);
            std::vector<std::string> astrFields;
            for (std::string str; fields >> str;)
                astrFields.push_back(str);
            ASSERT_GE(astrFields.size(), 14u) << strLine;
            EXPECT_GE(std::stoi(astrFields[12]), 300) << strLine;
            EXPECT_GE(std::stoi(astrFields[13]), 300) << strLine;
            ++nPictures;
        }
        EXPECT_GT(nPictures, 0) << strList;
    }
}

TEST(Legend, NothingPrintsWithoutAPrinterOrWhenThePanelIsCancelled)
{
    struct SCase {
        const char* szName;
        std::function<void(CPrintRun&)> setUp;
        size_t nPanels;
        const char* szAlert;
    };
    const SCase aCases[] = {
        {"cancelled", [](CPrintRun& r) { r.Printers().abPanelAnswers = {false}; }, 1, nullptr},
        {"no printer chosen", [](CPrintRun& r) { r.Options().SetMapPrinterName(""); }, 0,
         "You need to set up the printer first via File > Options (Printing)"},
        {"printer gone", [](CPrintRun& r) { r.Options().SetMapPrinterName("Gone"); }, 0, nullptr},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CPrintRun r;
        FillLegend(r);
        c.setUp(r);
        r.run.System().alerts.Expect(0);
        r.run.System().menus.Choose("OnPrintLegend:");
        EXPECT_EQ(r.Printers().aPanels.size(), c.nPanels);
        EXPECT_TRUE(r.Printers().aJobs.empty());
        if (c.szAlert) {
            ASSERT_EQ(r.run.Alerts().size(), 1u);
            EXPECT_EQ(r.run.Alerts()[0].strMessage, c.szAlert);
        } else if (c.nPanels == 0) {
            // A printer the system no longer has is named.
            ASSERT_EQ(r.run.Alerts().size(), 1u);
            EXPECT_EQ(r.run.Alerts()[0].strTitle, "Error");
        } else {
            EXPECT_TRUE(r.run.Alerts().empty());
        }
    }
}
