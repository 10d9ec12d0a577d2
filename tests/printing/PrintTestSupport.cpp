/*
 * Test helpers for printing: they check a rendered PDF page against the map grid, run poppler's
 * tools and set up a view with a fake A4 printer. For the grid check, ExpectGridAtScale first
 * builds a Profile of the page (one median grey per column or row). It then asks LineNear for each
 * expected grid line and fits the spacing of the lines found. The rectangle it measures from comes
 * from PageRect, which lays the page out again the way the print commands do. CPrintRun must be
 * constructed before anything uses its View or Options.
 */
#include "PrintTestSupport.h"

#include "display/BaseOrografViewPort.h"
#include "mapdata/SourceMap.h"
#include "printing/PrintedMapView.h"

#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cmath>

namespace printtest {

namespace {


// At kDpi 600, 600 px gives 600 / 600 * 25.4 = 25.4 mm.
double PxToMm(double p_dPx)
{
    return p_dPx / kDpi * 25.4;
}

// Median grey of each column (p_bColumns) or row over the middle of the
// page: a grid line runs the whole way, names and features do not.
std::vector<double> Profile(const QImage& p_image, bool p_bColumns)
{
    const QImage grey = p_image.convertToFormat(QImage::Format_Grayscale8);
    const int nAlong = p_bColumns ? grey.width() : grey.height();
    const int nAcross = p_bColumns ? grey.height() : grey.width();
    std::vector<double> a(static_cast<size_t>(nAlong), 0);
    std::vector<uchar> aValues;
    for (int i = 0; i < nAlong; ++i) {
        aValues.clear();
        int nSamples = 0;
        // Only the middle 80 % across is sampled, every second pixel, so the page margins and the
        // edges of the frame never count.
        for (int j = nAcross / 10; j < nAcross * 9 / 10; j += 2, ++nSamples) {
            // Blank paper (where the series has no map) is left out.
            const uchar ch = p_bColumns ? grey.constScanLine(j)[i] : grey.constScanLine(i)[j];
            if (ch < 250)
                aValues.push_back(ch);
        }
        // When fewer than a fifth of the samples are below 250, the column is treated as blank
        // paper and set to 255. LineNear's check for values above 248 depends on this.
        if (aValues.size() * 5 < static_cast<size_t>(nSamples)) {
            a[static_cast<size_t>(i)] = 255;
            continue;
        }
        // nth_element gives the middle value. A single dark name or feature crossing the column
        // moves it far less than it would move a mean.
        std::nth_element(aValues.begin(), aValues.begin() + static_cast<long>(aValues.size() / 2), aValues.end());
        a[static_cast<size_t>(i)] = aValues[aValues.size() / 2];
    }
    return a;
}

// The centre (pixels) of the dark line nearest p_dPx, within 0.5 mm; NaN
// when no line stands out there, -1 where the page is blank.
double LineNear(const std::vector<double>& p_aProfile, double p_dPx)
{
    // 0.5 mm at 600 dpi rounds to 12 px, so the darkest point is sought within ±12 px and the
    // baseline over ±60 px.
    const int nWindow = static_cast<int>(std::lround(0.5 / 25.4 * kDpi));
    const int nAround = nWindow * 5;
    const int c = static_cast<int>(std::lround(p_dPx));
    // Indexes are clamped to the profile's ends, so lines near the page edge read the edge values
    // again rather than going out of range.
    auto at = [&](int i) { return p_aProfile[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(p_aProfile.size()) - 1))]; };
    std::vector<double> aAround;
    for (int i = c - nAround; i <= c + nAround; ++i)
        aAround.push_back(at(i));
    std::nth_element(aAround.begin(), aAround.begin() + static_cast<long>(aAround.size() / 2), aAround.end());
    const double dBase = aAround[aAround.size() / 2];
    int iMin = c;
    for (int i = c - nWindow; i <= c + nWindow; ++i)
        if (at(i) < at(iMin))
            iMin = i;
    // Blank paper near: the series' map ends there, and a line at its edge
    // may be cut.
    if (*std::max_element(aAround.begin(), aAround.end()) > 248)
        return -1;
    // Needs at least 6 grey levels of contrast below the local median. Otherwise no line is
    // reported.
    if (dBase - at(iMin) < 6)
        return NAN;
    double dSum = 0, dWeight = 0;
    for (int i = iMin - 6; i <= iMin + 6; ++i) {
        // Each pixel within ±6 of the darkest point counts by its depth minus a third of the peak
        // depth. For example, with peak depth 30, a pixel 12 deep weighs 2. The darkest pixel
        // always weighs at least 4, so dWeight is never zero. Using i + 0.5 places each weight at
        // its pixel's centre.
        const double w = std::max(0.0, dBase - at(i) - (dBase - at(iMin)) / 3);
        dSum += w * (i + 0.5);
        dWeight += w;
    }
    return dSum / dWeight;
}

}  // namespace

// The page the commands save, laid out again the same way.
CProjectedRect PageRect(OrografView& p_view)
{
    // This fails the test, but still returns the rectangle, when the layout does not come out as
    // kLaidOut.
    PrintedMapView page;
    EXPECT_EQ(page.CreateViewPortForPdf(false, p_view.ViewPort()->Center(), static_cast<EScaling>(p_view.CurrentScaling()),
                                        p_view.SheetsMemoryTable(), p_view.ViewPort()),
              PrintedMapView::ELayout::kLaidOut);
    return page.PrintedMapRect();
}

void ExpectGridAtScale(const QImage& p_page, const CProjectedRect& p_rect, double p_dMmPerMetre, int p_nGridX,
                       int p_nGridY, double p_dToleranceMm, double p_dSpacingTolerance)
{
    const double dWidthMm = PxToMm(p_page.width()), dHeightMm = PxToMm(p_page.height());
    for (const bool bEast : {true, false}) {
        SCOPED_TRACE(bEast ? "east" : "north");
        const std::vector<double> aProfile = Profile(p_page, bEast);
        const int nGrid = bEast ? p_nGridX : p_nGridY;
        const int nFrom = bEast ? p_rect.Left() : p_rect.Bottom();
        const int nTo = bEast ? p_rect.Right() : p_rect.Top();
        const double dExtentMm = bEast ? dWidthMm : dHeightMm;
        std::vector<std::pair<double, double>> aFound;  // (grid metres, mm)
        // The first multiple of the grid above the left or bottom edge. For example, nFrom 1684300
        // with a 1000 m grid gives 1685000. At 0.02 mm per metre (1:50 000) that line is at 14 mm.
        for (int n = (nFrom / nGrid + 1) * nGrid; n < nTo; n += nGrid) {
            const double dMm = (n - nFrom) * p_dMmPerMetre;
            if (dMm < dExtentMm * 0.05 || dMm > dExtentMm * 0.95)
                continue;
            // Image rows grow downwards, so north distances are measured up from the bottom row.
            const double dPx = bEast ? dMm / 25.4 * kDpi : p_page.height() - dMm / 25.4 * kDpi;
            const double dLine = LineNear(aProfile, dPx);
            ASSERT_FALSE(std::isnan(dLine)) << "no line at " << n;
            // A line next to blank paper is skipped, not failed, because it may be cut where the
            // series ends.
            if (dLine < 0)
                continue;
            const double dFoundMm = bEast ? PxToMm(dLine) : dHeightMm - PxToMm(dLine);
            EXPECT_NEAR(dFoundMm, dMm, p_dToleranceMm) << n;
            aFound.emplace_back(n, dFoundMm);
        }
        ASSERT_GE(aFound.size(), 3u);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [x, y] : aFound) {
            sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double dN = static_cast<double>(aFound.size());
        // This is the least-squares slope of found mm against grid metres. Multiplied by the grid
        // size it gives the fitted spacing, for example 20 mm for 1000 m at 0.02 mm per metre.
        const double dSlope = (dN * sxy - sx * sy) / (dN * sxx - sx * sx);
        EXPECT_NEAR(dSlope * nGrid, p_dMmPerMetre * nGrid, p_dMmPerMetre * nGrid * p_dSpacingTolerance);
    }
}

// The comma expression installs the series into home before CRun is built from it. home is
// declared before pRun, so it already exists at that point.
CPrintRun::CPrintRun(const std::vector<std::string>& p_astrSeries)
    : pRun((home.InstallSeries(p_astrSeries), std::make_unique<apptest::CRun>(home))), run(*pRun)
{
    run.Start();
    Options().SetMapPrinterName("Fake");
    Options().SetMapPrinterPaperSize("A4");
    Options().SetAddGrid(true);
    // The options are saved before the printer is added and the print commands are created, so the
    // commands find the printer named "Fake".
    run.pView->SaveOptions();
    Printers().Add("Fake", "A4", FakeA4());
    pPrint = std::make_unique<CPrintCommands>(*run.pView);
}

CPrintRun::~CPrintRun()
{
    pPrint.reset();
}

// Takes the first item of a "Map" menu whose title differs from the current series name.
int CPrintRun::OtherSeriesTag()
{
    const std::string strCurrent = View().ViewPort()->SourceMap()->SeriesName();
    for (const platform::SMenuItem& menu : run.System().menus.aMain)
        if (menu.strTitle == "Map")
            for (const platform::SMenuItem& item : menu.aSubmenu)
                if (item.strTitle != strCurrent)
                    return item.nTag;
    return -1;
}

void KeepForLooking(const std::string& p_strPath, const std::string& p_strName)
{
    // Copies only when the variable is set and not empty, and replaces a file of the same name.
    const char* szKeep = std::getenv("OROGRAF_GRAB_DIR");
    if (szKeep && *szKeep)
        std::filesystem::copy_file(p_strPath, std::string(szKeep) + "/" + p_strName,
                                   std::filesystem::copy_options::overwrite_existing);
}

std::string ToolOutput(const std::string& p_strTool, const std::vector<std::string>& p_astrArguments)
{
    QStringList astr;
    for (const std::string& str : p_astrArguments)
        astr << QString::fromStdString(str);
    QProcess process;
    process.start(QString::fromStdString(p_strTool), astr);
    // Waits up to 120 s. On a timeout or a nonzero status the test fails, but whatever output was
    // read is still returned.
    EXPECT_TRUE(process.waitForFinished(120000)) << p_strTool;
    EXPECT_EQ(process.exitCode(), 0) << p_strTool << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

QImage RenderPage(const std::string& p_strPdf, int p_nDpi, const std::string& p_strPrefix)
{
    // Only page 1 is rendered. Because of -singlefile, the file is named with the prefix plus
    // ".png".
    ToolOutput("pdftoppm", {"-r", std::to_string(p_nDpi), "-png", "-singlefile", "-f", "1", "-l", "1", p_strPdf,
                            p_strPrefix});
    // A whole sheet at 600 dpi is more than Qt reads by default.
    QImageReader::setAllocationLimit(1024);
    return QImage(QString::fromStdString(p_strPrefix + ".png"));
}

std::vector<SWord> Words(const std::string& p_strPdf)
{
    const QString str = QString::fromStdString(ToolOutput("pdftotext", {"-bbox", p_strPdf, "-"}));
    // The captures give xMin, yMin, xMax, yMax and then the word's text, taken as it stands
    // between the tags.
    static const QRegularExpression word(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    std::vector<SWord> a;
    for (auto it = word.globalMatch(str); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        a.push_back({m.captured(5).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return a;
}

}  // namespace printtest
