// A page through a real print queue (CUPS with the cups-pdf backend, which
// scripts/test makes when it can): its corner where the printer's
// imageable area begins, its scale kept, the page recorded.
#include "PrintTestSupport.h"

#include "app/PreviewRectangles.h"
#include "display/BaseOrografViewPort.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/QtPrinters.h"
#include "printing/LegendView.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace printtest;
namespace fs = std::filesystem;

namespace {

// The queue's printers, with the print panel answered OK (a modal Qt
// dialog cannot be clicked here).
class CPanelOkPrinters : public platform::CQtPrinters {
public:
    bool RunPrintPanel(platform::SPrintSetup&, platform::IWindow*) override { return true; }
};

// The "*ImageableArea A4/…" of the PPD the queue was made from (points:
// left, bottom, right, top); empty when not found. CUPS keeps its copy for
// root and lp alone; the tests run as any user.
std::vector<double> PpdImageableArea(const char* p_szPpd)
{
    const std::string strPpd = p_szPpd ? testsupport::ReadWholeFile(p_szPpd) : "";
    const size_t nAt = strPpd.find("*ImageableArea A4/");
    if (nAt == std::string::npos)
        return {};
    const size_t nQuote = strPpd.find('"', nAt);
    std::vector<double> a(4, 0);
    if (nQuote == std::string::npos
        || std::sscanf(strPpd.c_str() + nQuote + 1, "%lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3]) != 4)
        return {};
    return a;
}

// The PDFs in the queue's folder and when each was written: taken before a
// job is sent, so that only what the job itself wrote is read back. The
// folder outlives the test program: a run just before this one (ctest's
// repeats) may have left its jobs there a moment ago.
using PdfTimes = std::map<fs::path, fs::file_time_type>;

PdfTimes PdfsIn(const std::string& p_strFolder)
{
    PdfTimes times;
    for (const auto& entry : fs::directory_iterator(p_strFolder))
        if (entry.path().extension() == ".pdf")
            times[entry.path()] = entry.last_write_time();
    return times;
}

// The whole PDF the queue wrote into the folder after the snapshot (a file
// that is new, or one cups-pdf wrote again under its old name) whose name
// holds the job's title, once there is one (a minute at most); empty when
// none came.
std::string JobPdf(const std::string& p_strFolder, const PdfTimes& p_before, const std::string& p_strTitle)
{
    for (int i = 0; i < 600; ++i) {
        for (const auto& [path, time] : PdfsIn(p_strFolder)) {
            const auto itBefore = p_before.find(path);
            if ((itBefore != p_before.end() && itBefore->second == time)
                || path.filename().string().find(p_strTitle) == std::string::npos)
                continue;
            // Written whole once it ends its trailer.
            const std::string strBytes = testsupport::ReadWholeFile(path.string());
            if (strBytes.size() > 100 && strBytes.find("%%EOF", strBytes.size() - 100) != std::string::npos)
                return path.string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// The queue scripts/test made, its folder and its A4 area; skipped without.
class CupsPrint : public testing::Test {
protected:
    void SetUp() override
    {
        szQueue = std::getenv("OROGRAF_CUPS_QUEUE");
        szFolder = std::getenv("OROGRAF_CUPS_PDF_DIR");
        if (!szQueue || !*szQueue || !szFolder || !*szFolder)
            GTEST_SKIP() << "no CUPS queue: scripts/test makes one when it runs as root with cups and "
                            "printer-driver-cups-pdf installed";
        ASSERT_TRUE(printers.PageArea({szQueue, "A4", false}, area));
    }

    const char* szQueue = nullptr;
    const char* szFolder = nullptr;
    CPanelOkPrinters printers;
    platform::SPageArea area;
};

}  // namespace

TEST_F(CupsPrint, APageThroughTheQueueKeepsItsCornerAndScale)
{
    // The area the page is laid out on is the PPD's, within 0.3 mm.
    const std::vector<double> aPpd = PpdImageableArea(std::getenv("OROGRAF_CUPS_PPD"));
    ASSERT_EQ(aPpd.size(), 4u) << "no A4 imageable area in the queue's PPD";
    const double dMmInPoints = 72 / 25.4 * 0.3;
    EXPECT_NEAR(area.rectImageable.origin.x, aPpd[0], dMmInPoints);
    EXPECT_NEAR(area.rectImageable.origin.y, aPpd[1], dMmInPoints);
    EXPECT_NEAR(area.rectImageable.MaxX(), aPpd[2], dMmInPoints);
    EXPECT_NEAR(area.rectImageable.MaxY(), aPpd[3], dMmInPoints);
    CPrintRun r({"Vector50.sqlite"});
    r.run.System().pPrinters = &printers;
    r.Options().SetMapPrinterName(szQueue);
    r.View().Zoom(eScaling100);
    const PdfTimes before = PdfsIn(szFolder);
    r.run.System().menus.Choose("OnPrintMap:");
    EXPECT_TRUE(r.run.Alerts().empty());
    ASSERT_EQ(r.View().PrintedRectangles()->Count(), 1);
    const CProjectedRect rect = r.View().PrintedRectangles()->PreviewRectangle(0)->Rectangle();

    // The job lands as a PDF in the queue's folder.
    // cups-pdf names the file after the job's title, the series' name.
    const std::string strPdf = JobPdf(szFolder, before, "Vector50");
    ASSERT_FALSE(strPdf.empty()) << "no job arrived in " << szFolder;
    const std::string strInfo = ToolOutput("pdfinfo", {strPdf});
    EXPECT_NE(strInfo.find("595 x 842 pts (A4)"), std::string::npos) << strInfo;

    // The page's map starts at the imageable area's corner: render the whole
    // sheet and measure from that corner.
    const QImage sheet = RenderPage(strPdf, kDpi, (fs::path(strPdf).parent_path() / "sheet").string());
    ASSERT_FALSE(sheet.isNull());
    const QRect rectArea(static_cast<int>(std::lround(area.rectImageable.origin.x / 72 * kDpi)),
                         static_cast<int>(std::lround((area.sizePaper.height - area.rectImageable.MaxY()) / 72 * kDpi)),
                         static_cast<int>(std::lround(area.rectImageable.Width() / 72 * kDpi)),
                         static_cast<int>(std::lround(area.rectImageable.Height() / 72 * kDpi)));
    const QImage page = sheet.copy(rectArea);
    CSourceMap* pSeries = r.View().ViewPort()->SourceMap();
    const double dMmPerMetre = 1000.0 / pSeries->RealScale();
    EXPECT_NEAR(dMmPerMetre * 1000, 20.0, 1e-9);
    ExpectGridAtScale(page, rect, dMmPerMetre, pSeries->GridSize().X(), pSeries->GridSize().Y(), 0.3,
                      0.05 / 20.0);
    r.run.System().pPrinters = nullptr;
}

// The legend through the same queue: Qt's printer adds no margins of its
// own, so the legend is centred across the printer's area and as high as it.
TEST_F(CupsPrint, TheLegendThroughTheQueueIsCentredOnTheSheet)
{
    CPrintRun r;
    r.run.System().pPrinters = &printers;
    r.Options().SetMapPrinterName(szQueue);
    const PdfTimes before = PdfsIn(szFolder);
    LegendView view;
    ASSERT_TRUE(view.CreatePrinterViewPort(r.View().CurrentLegendSeries(), r.View().Options()));
    view.PrintLegend(nullptr, true);
    EXPECT_TRUE(view.PrintSucceeded());
    const std::string strPdf = JobPdf(szFolder, before, "Legend");
    ASSERT_FALSE(strPdf.empty()) << "no job arrived in " << szFolder;
    KeepForLooking(strPdf, "legend-cups.pdf");
    const std::string strInfo = ToolOutput("pdfinfo", {strPdf});
    EXPECT_NE(strInfo.find("595 x 842 pts (A4)"), std::string::npos) << strInfo;

    // The ink's box on the sheet at 72 dots to the inch, y down.
    const QImage sheet = RenderPage(strPdf, 72, (fs::path(strPdf).parent_path() / "legend-sheet").string());
    ASSERT_FALSE(sheet.isNull());
    QRect box;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (qGray(sheet.pixel(x, y)) < 235)
                box |= QRect(x, y, 1, 1);
    const double h = area.rectImageable.Height();
    const int u = static_cast<int>(h * LegendView::kWidthToHeight);
    const double dLeft = area.rectImageable.MinX() + (area.rectImageable.Width() - u) / 2;
    EXPECT_NEAR(box.left(), dLeft, 1.5);
    EXPECT_NEAR(box.right() + 1, dLeft + u, 1.5);
    EXPECT_NEAR(box.top(), 842 - area.rectImageable.MaxY(), 1.5);
    EXPECT_NEAR(box.bottom() + 1, 842 - area.rectImageable.MinY(), 1.5);
    r.run.System().pPrinters = nullptr;
}
