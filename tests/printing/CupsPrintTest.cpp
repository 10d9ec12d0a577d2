// A page through a real print queue (CUPS with the cups-pdf backend, which
// scripts/test makes when it can): its corner where the printer's
// imageable area begins, its scale kept, the page recorded.
#include "PrintTestSupport.h"

#include "app/PreviewRectangles.h"
#include "display/BaseOrografViewPort.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/QtPrinters.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The "*ImageableArea A4/…" of the queue's PPD (points: left, bottom,
// right, top), as CUPS keeps it for the queue; empty when not found.
std::vector<double> PpdImageableArea(const std::string& p_strQueue)
{
    const std::string strPpd = testsupport::ReadWholeFile("/etc/cups/ppd/" + p_strQueue + ".ppd");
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

}  // namespace

TEST(CupsPrint, APageThroughTheQueueKeepsItsCornerAndScale)
{
    const char* szQueue = std::getenv("OROGRAF_CUPS_QUEUE");
    const char* szFolder = std::getenv("OROGRAF_CUPS_PDF_DIR");
    if (!szQueue || !*szQueue || !szFolder || !*szFolder)
        GTEST_SKIP() << "no CUPS queue: scripts/test makes one when it runs as root with cups and "
                        "printer-driver-cups-pdf installed";
    CPanelOkPrinters printers;
    platform::SPageArea area;
    ASSERT_TRUE(printers.PageArea({szQueue, "A4", false}, area));
    // The area the page is laid out on is the PPD's, within 0.3 mm.
    const std::vector<double> aPpd = PpdImageableArea(szQueue);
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
    // cups-pdf names a file after its job's title: an older one may be replaced.
    const fs::file_time_type timeStart = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    r.run.System().menus.Choose("OnPrintMap:");
    EXPECT_TRUE(r.run.Alerts().empty());
    ASSERT_EQ(r.View().PrintedRectangles()->Count(), 1);
    const CProjectedRect rect = r.View().PrintedRectangles()->PreviewRectangle(0)->Rectangle();

    // The job lands as a PDF in the queue's folder.
    std::string strPdf;
    for (int i = 0; i < 600 && strPdf.empty(); ++i) {
        std::vector<fs::path> aFiles;
        for (const auto& entry : fs::directory_iterator(szFolder))
            if (entry.path().extension() == ".pdf" && fs::last_write_time(entry.path()) >= timeStart)
                aFiles.push_back(entry.path());
        if (!aFiles.empty()) {
            std::sort(aFiles.begin(), aFiles.end(), [](const fs::path& a, const fs::path& b) {
                return fs::last_write_time(a) < fs::last_write_time(b);
            });
            // Written whole once it ends its trailer.
            const std::string strBytes = testsupport::ReadWholeFile(aFiles.back().string());
            if (strBytes.size() > 100 && strBytes.find("%%EOF", strBytes.size() - 100) != std::string::npos)
                strPdf = aFiles.back().string();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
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
