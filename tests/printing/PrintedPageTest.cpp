// Printed pages measured from the PDF alone: the page size, lossless
// pictures, every grid line where the series' scale puts it, and the text a
// reader finds (margin box, grid labels, corner coordinates).
#include "PrintTestSupport.h"

#include "display/BaseOrografViewPort.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/SourceMap.h"
#include "platform/system/NumberText.h"
#include "printing/PrintedMapView.h"

#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <gtest/gtest.h>

using namespace printtest;

namespace {

// Inside every demo series, where they draw the most.
const CProjectedPoint kDemoCentre(1692000, 5650000);

struct SScaleCase {
    const char* szSeries;
    EScaling eZoom;
};

class PrintedPageScale : public testing::TestWithParam<SScaleCase> {};

}  // namespace

TEST_P(PrintedPageScale, EveryGridLineLiesWhereTheScalePutsIt)
{
    const SScaleCase c = GetParam();
    CPrintRun r({c.szSeries});
    r.View().Goto(kDemoCentre);
    r.View().Zoom(c.eZoom);
    ASSERT_EQ(r.View().CurrentScaling(), c.eZoom);
    testsupport::CTempFolder folder;
    const std::string strPdf = folder.File("map.pdf");
    ASSERT_TRUE(r.pPrint->SaveToPDF(strPdf));
    EXPECT_TRUE(r.run.Alerts().empty());
    KeepForLooking(strPdf, std::string(GetParam().szSeries) + std::to_string(GetParam().eZoom) + ".pdf");

    const std::string strInfo = ToolOutput("pdfinfo", {strPdf});
    EXPECT_TRUE(QRegularExpression("Pages: +1\n").match(QString::fromStdString(strInfo)).hasMatch()) << strInfo;
    EXPECT_NE(strInfo.find(" 560 x 784 pts\n"), std::string::npos) << strInfo;
    const std::string strImages = ToolOutput("pdfimages", {"-list", strPdf});
    EXPECT_EQ(strImages.find("jpeg"), std::string::npos) << strImages;

    CSourceMap* pSeries = r.View().ViewPort()->SourceMap();
    const CProjectedRect rect = PageRect(r.View());
    const double dMmPerMetre = ScalingAsDouble(c.eZoom) / pSeries->RealScale() * 1000;
    const int gx = pSeries->GridSize().X(), gy = pSeries->GridSize().Y();
    ASSERT_GT(gx, 0);
    const QImage page = RenderPage(strPdf, kDpi, folder.File("page"));
    ASSERT_FALSE(page.isNull());
    ExpectGridAtScale(page, rect, dMmPerMetre, gx, gy, 0.3, 0.0025);
}

INSTANTIATE_TEST_SUITE_P(DemoSeries, PrintedPageScale,
                         testing::Values(SScaleCase{"Vector50.sqlite", eScaling100},
                                         SScaleCase{"Vector50.sqlite", eScaling200},
                                         SScaleCase{"Topo50", eScaling100}, SScaleCase{"Topo250", eScaling100}),
                         [](const testing::TestParamInfo<SScaleCase>& p_info) {
                             std::string str = p_info.param.szSeries;
                             str.erase(std::remove_if(str.begin(), str.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }),
                                       str.end());
                             return str + (p_info.param.eZoom == eScaling200 ? "At200" : "At100");
                         });

TEST(PrintedPageText, MarginTextGridLabelsAndCornersAreTextAReaderFinds)
{
    CPrintRun r({"Topo50"});
    r.View().Goto(kDemoCentre);
    r.View().Zoom(eScaling100);
    testsupport::CTempFolder folder;
    const std::string strPdf = folder.File("map.pdf");
    ASSERT_TRUE(r.pPrint->SaveToPDF(strPdf));
    const std::string strText = ToolOutput("pdftotext", {"-layout", strPdf, "-"});
    EXPECT_NE(strText.find("Scale 1:50000"), std::string::npos) << strText;
    EXPECT_NE(strText.find("[Synthetic demo map]"), std::string::npos) << strText;
    EXPECT_NE(strText.find("Printed by Tarnwick"), std::string::npos) << strText;

    const CProjectedRect rect = PageRect(r.View());
    CSourceMap* pSeries = r.View().ViewPort()->SourceMap();
    const double dPointsPerMetre = 560.0 / rect.Width();
    const double dPointsPerMetreNorth = 784.0 / rect.Height();
    const int gx = pSeries->GridSize().X(), gy = pSeries->GridSize().Y();
    int nEastLabels = 0, nNorthLabels = 0;
    bool bEastCorner = false, bNorthCorner = false;
    for (const SWord& word : Words(strPdf)) {
        if (word.str == std::to_string(rect.Left()) + "E")
            bEastCorner = true;
        if (word.str == std::to_string(rect.Bottom()) + "N")
            bNorthCorner = true;
        // Eastings along the bottom edge: three digits (hundreds of metres) centred on their line.
        if (word.yMin > 784 - 20 && word.str.size() == 3 && std::isdigit(static_cast<unsigned char>(word.str[0]))) {
            const int nKm = std::stoi(word.str);
            // The line whose kilometre digits these are, nearest the word.
            const double dMid = (word.xMin + word.xMax) / 2;
            const int nEast = rect.Left() + static_cast<int>(std::lround(dMid / dPointsPerMetre / gx)) * gx;
            EXPECT_EQ(nEast / 100 % 1000, nKm) << word.str;
            EXPECT_NEAR(dMid, (nEast - rect.Left()) * dPointsPerMetre, 2.0) << word.str;
            ++nEastLabels;
        }
        // Northings along the left edge, centred on their line.
        if (word.xMin < 5 && word.str.size() == 3 && std::isdigit(static_cast<unsigned char>(word.str[0]))) {
            const int nKm = std::stoi(word.str);
            const double dMid = 784 - (word.yMin + word.yMax) / 2;
            const int nNorth = rect.Bottom() + static_cast<int>(std::lround(dMid / dPointsPerMetreNorth / gy)) * gy;
            EXPECT_EQ(nNorth / 100 % 1000, nKm) << word.str;
            EXPECT_NEAR(dMid, (nNorth - rect.Bottom()) * dPointsPerMetreNorth, 2.5) << word.str;
            ++nNorthLabels;
        }
    }
    EXPECT_GE(nEastLabels, 5);
    EXPECT_GE(nNorthLabels, 8);
    EXPECT_TRUE(bEastCorner) << rect.Left();
    EXPECT_TRUE(bNorthCorner) << rect.Bottom();
}

// The margin names the sheet of the page's bottom-left grid corner; where
// the series does not reach that corner (a 1:250 000 page spreads 50 km by
// 69 km, past its 32 km square), the sheet of the page's centre, or of any
// part of the page the series covers. Only a page wholly outside the series
// says the map is not available.
TEST(PrintedPageText, TheMarginNamesTheSeriesThePageShows)
{
    struct SCase {
        const char* szSeries;
        CProjectedPoint ptCentre;
        const char* szSheet;
    };
    const SCase aCases[] = {
        // The corner in the west sheet, the centre on the east one's edge.
        {"Topo50", kDemoCentre, "DM01 Taranaki West Demo Topo50 (synthetic) Edition 1 2026 Scale 1:50000"},
        {"Topo250", kDemoCentre, "DM250 Taranaki Demo Topo250 (synthetic) Edition 1 2026 Scale 1:250000"},
        // Corner and centre west of the series, its west edge on the page.
        {"Topo250", CProjectedPoint(1665000, 5650000),
         "DM250 Taranaki Demo Topo250 (synthetic) Edition 1 2026 Scale 1:250000"},
        {"Topo250", CProjectedPoint(1800000, 5650000), "Map not available Scale 1:250000"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(std::string(c.szSeries) + " at " + std::to_string(c.ptCentre.East()));
        CPrintRun r({c.szSeries});
        r.View().Zoom(eScaling100);
        // Where a drag takes the map: the Go command keeps to the series.
        r.View().ViewPort()->SetCenter(c.ptCentre);
        testsupport::CTempFolder folder;
        const std::string strPdf = folder.File("map.pdf");
        ASSERT_TRUE(r.pPrint->SaveToPDF(strPdf));
        KeepForLooking(strPdf, std::string("margin-") + c.szSeries + "-" + std::to_string(c.ptCentre.East()) + ".pdf");
        // The box's lines as one text.
        const QString strText =
            QString::fromStdString(ToolOutput("pdftotext", {strPdf, "-"})).simplified();
        EXPECT_TRUE(strText.contains(c.szSheet)) << strText.toStdString();
        EXPECT_TRUE(strText.contains("[Synthetic demo map] Printed by Tarnwick")) << strText.toStdString();
    }
}

// A position given by latitude and longitude lands on the page where PROJ
// puts it in the series' grid, within 0.3 mm.
TEST(PrintedPageGeodesy, APointByLatitudeAndLongitudeLiesWhereProjPutsIt)
{
    CPrintRun r({"Topo50"});
    PrintedMapView page;
    CBaseOrografViewPort* pSource = r.View().ViewPort();
    ASSERT_EQ(page.CreateViewPortForPdf(false, pSource->Center(), eScaling100, r.View().SheetsMemoryTable(), pSource),
              PrintedMapView::ELayout::kLaidOut);
    const CProjectedRect rect = page.PrintedMapRect();
    CBaseOrografViewPort& printer = *page.PrinterViewPort();
    // Three points inside the page, by their NZGD2000 latitude and longitude.
    for (const auto& [dFx, dFy] : {std::pair{0.2, 0.3}, std::pair{0.5, 0.5}, std::pair{0.8, 0.9}}) {
        CWorldPoint wptGrid;
        wptGrid.SetFromProjectedCoordinates(rect.Left() + static_cast<int>(rect.Width() * dFx),
                                            rect.Bottom() + static_cast<int>(rect.Height() * dFy), 0, 0,
                                            rect.Projection());
        const double dLat = wptGrid.Latitude() * 180.0 / 2147483648.0;
        const double dLon = wptGrid.Longitude() * 180.0 / 2147483648.0;
        const std::string szIn = platform::FormatNumber("%.9f %.9f\n", dLat, dLon);
        testsupport::CTempFolder folder;
        ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("in.txt"), szIn));
        const std::string strOut = ToolOutput("cs2cs", {"-f", "%.3f", "EPSG:4167", "EPSG:2193", folder.File("in.txt")});
        // "north<TAB>east height", read in the C locale.
        double dNorth = 0, dEast = 0;
        const char* p = strOut.c_str();
        const char* pEnd = p + strOut.size();
        auto [pNext, ec] = std::from_chars(p, pEnd, dNorth);
        ASSERT_EQ(ec, std::errc()) << strOut;
        while (pNext < pEnd && (*pNext == '\t' || *pNext == ' '))
            ++pNext;
        ASSERT_EQ(std::from_chars(pNext, pEnd, dEast).ec, std::errc()) << strOut;
        CWorldPoint wpt;
        wpt.Set(wptGrid.Latitude(), wptGrid.Longitude(), 0, 0);
        wpt.SetProjection(rect.Projection());
        platform::CPoint2D pt;
        printer.WorldToClient(wpt, pt);
        const double dMmPerMetre = 1000.0 / 50000;
        EXPECT_NEAR(pt.x / 72 * 25.4, (dEast - rect.Left()) * dMmPerMetre, 0.3);
        EXPECT_NEAR(pt.y / 72 * 25.4, (dNorth - rect.Bottom()) * dMmPerMetre, 0.3);
    }
}
