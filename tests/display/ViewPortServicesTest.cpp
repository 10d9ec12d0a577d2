// What the viewport base answers for others: the status-bar text over the
// demo sheets, altitudes from the demo tiles against the generator's own
// samples, and the grid labels of a printed page (a real PDF read back with
// pdftotext, and the recording backend for the tick marks).

#include "display/BaseOrografViewPort.h"
#include "display/CoreTextLabel.h"

#include "foundation/AsciiString.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/PdfDocument.h"
#include "platform/graphics/RecordingContext.h"

#include "DemoMaps.h"
#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using displaytest::DemoSeries;

std::string Resources()
{
    const char* sz = std::getenv("OROGRAF_RESOURCES");
    EXPECT_TRUE(sz);
    return sz ? sz : "";
}

// A view of the series at a zoom step, its bottom-left corner given.
void Place(CBaseOrografViewPort& p_view, EScaling p_eScaling, CProjectedPoint p_ptBottomLeft, double p_dWidth = 600,
           double p_dHeight = 400)
{
    p_view.SetCGViewPort(platform::CRect2D(0, 0, p_dWidth, p_dHeight));
    p_view.SetScale(p_eScaling, true);
    p_view.SetLeft(p_ptBottomLeft.East());
    p_view.SetBottom(p_ptBottomLeft.North());
    p_view.SetTop(p_ptBottomLeft.North() + p_dHeight / p_view.ScaleY());
}

// ------------------------------------------------------------------ status bar

TEST(StatusBar, SheetScaleAndZoomOverTheDemoSheets)
{
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromBinFile((Resources() + "/Sheets.dat").c_str(), nullptr));
    struct SCase {
        const char* szSeries;
        EScaling eScaling;
        int nRealScale;  // 0: the series' own
        CProjectedPoint pt;
        std::string strText;
    };
    const std::string strWest = "DM01 Taranaki West Demo Topo50 (synthetic) Edition 1 2026";
    const std::string strEast = "DM02 Taranaki East Demo Topo50 (synthetic) Edition 1 2026";
    const std::string str250 = "DM250 Taranaki Demo Topo250 (synthetic) Edition 1 2026";
    const SCase aCases[] = {
        // A sheet holds its west and south edges, not its east and north.
        {"Demo Topo50", eScaling100, 0, {1680000, 5650000}, strWest + " 1:50,000(100%)"},
        {"Demo Topo50", eScaling100, 0, {1690000, 5640001}, strWest + " 1:50,000(100%)"},
        {"Demo Topo50", eScaling100, 0, {1692000, 5650000}, strEast + " 1:50,000(100%)"},
        // On the series' north edge: in its tiles, on no sheet.
        {"Demo Topo50", eScaling100, 0, {1690000, 5660000}, " 1:50,000(100%)"},
        {"Demo Topo50", eScaling400, 0, {1710000, 5650000}, "Map not available 1:50,000(400%)"},
        {"Demo Topo250", eScaling100, 0, {1692000, 5650000}, str250 + " 1:250,000(100%)"},
        {"Demo Topo250", eScaling33, 0, {1692000, 5650000}, str250 + " 1:250,000(33%)"},
        // Every three digits grouped (one comma read "1:1000,000").
        {"Demo Topo250", eScaling100, 1000000, {1692000, 5650000}, str250 + " 1:1,000,000(100%)"},
        {"Demo Topo50", eScaling15, 500, {1690000, 5650000}, strWest + " 1:500(15%)"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.strText);
        std::unique_ptr<CSourceMap> pMap = DemoSeries(c.szSeries);
        if (c.nRealScale != 0)
            pMap->SetRealScale(c.nRealScale);
        CBaseOrografViewPort view(pMap.get());
        Place(view, c.eScaling, CProjectedPoint(1684000, 5644000));
        std::unique_ptr<CAsciiString> pText(view.StatusBarDescription(c.pt, &sheets));
        EXPECT_EQ(std::string(*pText), c.strText);
    }
    for (auto [n, sz] : std::vector<std::pair<int, const char*>>{
             {0, "1:0"}, {999, "1:999"}, {1000, "1:1,000"}, {50000, "1:50,000"}, {250000, "1:250,000"},
             {12345678, "1:12,345,678"}, {-25000, "1:-25,000"}}) {
        EXPECT_EQ(CBaseOrografViewPort::ScaleText(n), sz);
    }
}

// ------------------------------------------------------------------ altitude

class DemoAltitudes : public testing::Test {
protected:
    void SetUp() override
    {
        CMemoryTable places("Places");
        ASSERT_TRUE(places.LoadFromBinFile((Resources() + "/Places.dat").c_str(), nullptr));
        std::vector<demo::SDemoPlace> vPlaces;
        std::string strError;
        ASSERT_TRUE(demo::DemoPlacesFromTable(places, vPlaces, strError)) << strError;
        m_pTerrain = std::make_unique<demo::CDemoTerrain>(demo::kDefaultSeed, vPlaces);
    }
    // The generator's sample at a node of a tile's 41 x 41 grid.
    int Sample(int p_nEast, int p_nNorth) const
    {
        return static_cast<int>(std::lround(std::clamp(m_pTerrain->Height(p_nEast, p_nNorth), 0.0, 32767.0)));
    }
    std::unique_ptr<demo::CDemoTerrain> m_pTerrain;
};

TEST_F(DemoAltitudes, NodesGiveTheGeneratorsSamplesAndPointsBetweenTheirInterpolation)
{
    for (const char* szSeries : {"Demo Topo50", "Demo Vector50 Database"}) {
        SCOPED_TRACE(szSeries);
        std::unique_ptr<CSourceMap> pMap = DemoSeries(szSeries);
        CBaseOrografViewPort view(pMap.get());
        Place(view, eScaling100, CProjectedPoint(1684000, 5644000));
        int nHigh = 0;
        // Tiles of 4000 m with a sample every 100 m; nodes on a tile's south
        // edge belong to the tile below.
        for (int nTile = 0; nTile < 6; ++nTile) {
            const int l = 1680000 + 4000 * nTile, b = 5640000 + 4000 * (nTile % 5);
            for (int k = 0; k < 12; ++k) {
                const int c = (k * 7 + nTile) % 40, r = 1 + (k * 11 + 3 * nTile) % 40;
                const int e = l + 100 * c, n = b + 100 * r;
                EXPECT_EQ(view.Altitude(CProjectedPoint(e, n)), Sample(e, n)) << e << " " << n;
                nHigh += Sample(e, n) > 200;
                // 37 m east and 61 m north of the node (r < 40: the node row above is in the tile).
                if (r < 40) {
                    const double fx = 37, fy = 61;
                    const double dSouth = (Sample(e, n) * (100 - fx) + Sample(e + 100, n) * fx) / 100;
                    const double dNorth = (Sample(e, n + 100) * (100 - fx) + Sample(e + 100, n + 100) * fx) / 100;
                    const int nExpected = static_cast<int>((dSouth * (100 - fy) + dNorth * fy) / 100);
                    EXPECT_EQ(view.Altitude(CProjectedPoint(e + 37, n + 61)), nExpected) << e << " " << n;
                }
            }
        }
        EXPECT_GT(nHigh, 5);
        // Fetched at the view's tile size, loaded here, left unpinned.
        CProjectedPoint pt(1690050, 5650050);
        view.Altitude(pt);
        CMapSegment* pSegment = view.CachedMapSegment(pt);
        ASSERT_NE(pSegment, nullptr);
        EXPECT_TRUE(pSegment->Loaded());
        EXPECT_FALSE(pSegment->Pinned());
        EXPECT_EQ(pSegment->RequestedSize(), CSize(400, 400));
    }
    // A series without altitudes answers 0, and so does a point off the tiles.
    std::unique_ptr<CSourceMap> p250 = DemoSeries("Demo Topo250");
    CBaseOrografViewPort view250(p250.get());
    Place(view250, eScaling100, CProjectedPoint(1684000, 5644000));
    EXPECT_EQ(view250.Altitude(CProjectedPoint(1690000, 5650000)), 0);
    EXPECT_EQ(view250.CacheCount(), 0);
    std::unique_ptr<CSourceMap> p50 = DemoSeries("Demo Topo50");
    CBaseOrografViewPort view50(p50.get());
    view50.SetCacheSegments(false);  // the caller owns the tile then (ASan would tell)
    Place(view50, eScaling100, CProjectedPoint(1684000, 5644000));
    EXPECT_EQ(view50.Altitude(CProjectedPoint(1790000, 5650000)), 0);
    EXPECT_EQ(view50.Altitude(CProjectedPoint(1690000, 5650000)), Sample(1690000, 5650000));
}

// Nothing beyond any edge of the series, its corners included: the tile
// addressing gives a point just north or west of the series the edge tile.
TEST_F(DemoAltitudes, NoAltitudeBeyondAnyEdgeOfTheSeries)
{
    for (const char* szSeries : {"Demo Topo50", "Demo Vector50 Database"}) {
        SCOPED_TRACE(szSeries);
        std::unique_ptr<CSourceMap> pMap = DemoSeries(szSeries);
        CBaseOrografViewPort view(pMap.get());
        Place(view, eScaling100, CProjectedPoint(1684000, 5644000));
        const int w = demo::kAreaWest, s = demo::kAreaSouth, e = demo::kAreaEast, n = demo::kAreaNorth;
        const int m = (w + e) / 2, c = (s + n) / 2;
        for (int d : {1, 1000, 4000}) {
            SCOPED_TRACE(d);
            const CProjectedPoint aBeyond[] = {{m, n + d}, {w - d, c}, {m, s - d},     {e + d, c},
                                               {w - d, n + d}, {e + d, n + d}, {w - d, s - d}, {e + d, s - d}};
            for (CProjectedPoint pt : aBeyond)
                EXPECT_EQ(view.MapAltitude(pt), std::nullopt) << pt.East() << " " << pt.North();
        }
        // Just inside every edge (a tile holds its west and north edges).
        for (CProjectedPoint pt : {CProjectedPoint(m, n), CProjectedPoint(w, c), CProjectedPoint(m, s + 1),
                                   CProjectedPoint(e - 1, c), CProjectedPoint(w, n)}) {
            ASSERT_TRUE(view.MapAltitude(pt).has_value()) << pt.East() << " " << pt.North();
            EXPECT_EQ(*view.MapAltitude(pt), view.Altitude(pt));
        }
        EXPECT_EQ(*view.MapAltitude(CProjectedPoint(w, n)), Sample(w, n));
    }
}

// ------------------------------------------------------------------ printed grid labels

// The PDF's first page as pdftoppm renders it, a pixel a point.
QImage RenderPdf(const std::string& p_strPdf, const std::string& p_strPrefix)
{
    QProcess process;
    process.start("pdftoppm", {"-r", "72", "-gray", "-png", "-singlefile", QString::fromStdString(p_strPdf),
                               QString::fromStdString(p_strPrefix)});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QImage(QString::fromStdString(p_strPrefix + ".png"));
}

// The ink inside a rectangle of the page (y up from the bottom), as the
// bounds of the dark pixels; empty when there are none.
platform::CRect2D Ink(const QImage& p_image, int p_nLeft, int p_nBottom, int p_nRight, int p_nTop)
{
    int x0 = INT_MAX, x1 = -1, y0 = INT_MAX, y1 = -1;
    for (int y = std::max(p_nBottom, 0); y < std::min(p_nTop, p_image.height()); ++y) {
        for (int x = std::max(p_nLeft, 0); x < std::min(p_nRight, p_image.width()); ++x) {
            if (qGray(p_image.pixel(x, p_image.height() - 1 - y)) > 128)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    }
    return x1 < 0 ? platform::CRect2D() : platform::CRect2D(x0, y0, x1 - x0, y1 - y0);
}

class PrintInfo : public testing::Test {
protected:
    PrintInfo() : m_pMap(DemoSeries("Demo Topo50")), m_view(m_pMap.get())
    {
        m_view.SetOptions(&m_options);
        m_view.SetPrinterViewPort(true);
    }
    // Draws onto a recording and gives the lines of one operation.
    std::vector<std::string> Record(const char* p_szOp)
    {
        platform::CRecordingContext context;
        m_view.DrawPrintInfo(&context);
        m_log = context.Log();
        std::vector<std::string> v;
        for (const std::string& s : m_log)
            if (s.rfind(p_szOp, 0) == 0)
                v.push_back(s);
        return v;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> v;
        for (const std::string& s : Record("ShowUnicode"))
            v.push_back(s.substr(13, s.size() - 14));
        return v;
    }

    std::unique_ptr<CSourceMap> m_pMap;
    COrografOptions m_options;
    CBaseOrografViewPort m_view;
    std::vector<std::string> m_log;
};

// The PDF backend writes text as glyph outlines, which pdftotext cannot read
// back: the page is rendered with pdftoppm and the ink is looked for.
TEST_F(PrintInfo, APdfPageGetsEastingsBelowNorthingsLeftAndTheCorner)
{
    // 1:50 000 at 100 %: 0.1 point a metre, a grid line every 100 points.
    Place(m_view, eScaling100, CProjectedPoint(1684000, 5644000), 600, 400);
    testsupport::CTempFolder folder;
    const std::string strPdf = folder.File("grid.pdf");
    platform::CPdfDocument pdf;
    ASSERT_TRUE(pdf.Open(strPdf, platform::CSize2D{600, 400}));
    m_view.DrawPrintInfo(pdf.Page());
    ASSERT_TRUE(pdf.Close());
    const QImage page = RenderPdf(strPdf, folder.File("page"));
    ASSERT_EQ(page.width(), 600);
    ASSERT_EQ(page.height(), 400);
    // Eastings along the bottom edge, each centred on its grid line.
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const platform::CRect2D ink = Ink(page, 100 * i - 40, 0, 100 * i + 40, 20);
        ASSERT_GT(ink.size.width, 8);
        EXPECT_NEAR(ink.MidX(), 100 * i, 1.5);
        EXPECT_GE(ink.origin.y, 1);
        EXPECT_LE(ink.MaxY(), 12);
    }
    // Northings on the left edge, centred on theirs.
    for (int j = 1; j <= 3; ++j) {
        SCOPED_TRACE(j);
        const platform::CRect2D ink = Ink(page, 0, 100 * j - 40, 40, 100 * j + 40);
        ASSERT_GT(ink.size.width, 8);
        EXPECT_NEAR(ink.MidY(), 100 * j, 1.5);
        EXPECT_LE(ink.origin.x, 1);
    }
    // The corner: two lines, right-aligned, within the box's width.
    const platform::CRect2D corner = Ink(page, 0, 0, 70, 25);
    EXPECT_GT(corner.size.width, 30);
    EXPECT_GT(corner.size.height, 12);
    // Nothing inside the page.
    EXPECT_TRUE(Ink(page, 40, 20, 560, 360).IsEmpty());
}

TEST_F(PrintInfo, LabelsTicksAndCornerOnTheRecording)
{
    const CCoreTextLabel probe("0", m_options.FeatureFontName(), 0, false, false, 8);
    Place(m_view, eScaling100, CProjectedPoint(1684000, 5644000), 250, 150);

    // Layer 2 (every line labelled), no ticks whatever the options say.
    m_options.SetTicksOnPrintout(true);
    m_options.SetAddGrid(true);
    m_view.SetDrawLayer(kDrawLayer2);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"850", "860", "870", "450", "460", "1684000E ", "5644000N "}));
    EXPECT_TRUE(Record("StrokePath").empty());
    // Line widths and tick length: 7 m and 20 m at 1:50 000, at least 1 point.
    EXPECT_EQ(Record("SetLineWidth"), std::vector<std::string>{"SetLineWidth 1"});

    // Layer 1: every fourth line, no ticks.
    m_view.SetDrawLayer(kDrawLayer1);
    Place(m_view, eScaling100, CProjectedPoint(1684000, 5644000), 900, 500);
    m_view.SetDrawLayer(kDrawLayer1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"880", "920", "960", "480", "520", "1684000E ", "5644000N "}));
    EXPECT_TRUE(Record("StrokePath").empty());

    // Layer 0 with ticks on: nine ticks per grid cell each way, at tenths.
    Place(m_view, eScaling100, CProjectedPoint(1684000, 5644000), 250, 150);
    m_view.SetDrawLayer(kDrawLayer0);
    const std::vector<std::string> strokes = Record("StrokePath");
    // Columns i = 0..3 (n = 250 / 100 + 1) times rows j = 0..2 (while
    // j <= 150 / 100 + 1), and rows j = 0..2 times columns i = 0..3.
    EXPECT_EQ(strokes.size(), 2u * 4 * 3 * 9);
    std::vector<std::string> moves;
    for (const std::string& s : m_log)
        if (s.rfind("MoveToPoint", 0) == 0)
            moves.push_back(s);
    ASSERT_GE(moves.size(), 18u);
    // The first column's first cell: x -2..2 (20 m) at y 10, 20 ... 90.
    EXPECT_EQ(moves[0], "MoveToPoint -2 10");
    EXPECT_EQ(moves[8], "MoveToPoint -2 90");
    EXPECT_EQ(moves[9], "MoveToPoint -2 110");
    // Off, or with no grid in the tiles and none added: no ticks.
    m_options.SetAddGrid(false);
    EXPECT_TRUE(Record("StrokePath").empty());
    m_options.SetAddGrid(true);
    m_options.SetTicksOnPrintout(false);
    EXPECT_TRUE(Record("StrokePath").empty());

    // The corner box is as wide as the wider label; both end at its edge.
    m_view.SetDrawLayer(kDrawLayer2);
    Record("FillRect");
    const CCoreTextLabel e("1684000E ", m_options.FeatureFontName(), 0, false, false, 8);
    const CCoreTextLabel n("5644000N ", m_options.FeatureFontName(), 0, false, false, 8);
    const double wE = e.GetTextBounds().size.width, wN = n.GetTextBounds().size.width;
    const double hE = e.GetTextBounds().size.height, hN = n.GetTextBounds().size.height;
    const double m = std::max(wE, wN);
    std::vector<std::string> tail(m_log.end() - 12, m_log.end());
    const auto num = [](double d) {
        platform::CRecordingContext c;
        c.SetLineWidth(d);
        return c.Log()[0].substr(13);
    };
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "FillRect 0 0 " + num(m) + " " + num(hE + hN + 2)), m_log.end());
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "SetTextPosition " + num(m - wE) + " 1"), m_log.end());
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "SetTextPosition " + num(m - wN) + " " + num(hE + 2)),
              m_log.end());
    // An easting label: white box (c.x - w / 2, 0, w, 1.25 h), text at (c.x - w / 2, 2).
    const CCoreTextLabel l850("850", m_options.FeatureFontName(), 0, false, false, 8);
    const double w = l850.GetTextBounds().size.width, h = l850.GetTextBounds().size.height;
    EXPECT_NE(std::find(m_log.begin(), m_log.end(),
                        "FillRect " + num(100 - w / 2) + " 0 " + num(w) + " " + num(1.25 * h)),
              m_log.end());
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "SetTextPosition " + num(100 - w / 2) + " 2"), m_log.end());
    EXPECT_GT(probe.GetTextBounds().size.width, 0);
}

TEST_F(PrintInfo, TheAlignmentOptionMovesTheOriginToTheGridLineSouthWest)
{
    Place(m_view, eScaling100, CProjectedPoint(1684250, 5644130), 250, 150);
    m_options.SetDontAlignPrintoutOnGrid(false);
    std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "1684250E ");
    EXPECT_EQ(texts[texts.size() - 1], "5644130N ");
    EXPECT_EQ(texts[0], "852");  // 1685250
    m_options.SetDontAlignPrintoutOnGrid(true);
    texts = Texts();
    EXPECT_EQ(texts[texts.size() - 2], "1684000E ");
    EXPECT_EQ(texts[texts.size() - 1], "5644000N ");
    EXPECT_EQ(texts[0], "850");
}

TEST_F(PrintInfo, NothingWithoutAGridOrWithAStepThatGoesNowhere)
{
    Place(m_view, eScaling100, CProjectedPoint(1684000, 5644000), 250, 150);
    EXPECT_FALSE(Texts().empty());
    struct SCase {
        const char* szWhat;
        int nGridX, nGridY;
        double dScaleX, dScaleY, dWidth;
    };
    const double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    const SCase aCases[] = {
        {"no grid", 0, 1000, 0.1, 0.1, 250},
        {"zero scale", 1000, 1000, 0, 0.1, 250},
        {"negative scale", 1000, 1000, 0.1, -0.1, 250},
        {"NaN scale", 1000, 1000, kNaN, 0.1, 250},
        {"infinite scale", 1000, 1000, 0.1, kInf, 250},
        {"negative grid", -1000, 1000, 0.1, 0.1, 250},
        {"a step too small to count the lines", 1000, 1000, 1e-12, 0.1, 250},
        {"an empty view", 1000, 1000, 0.1, 0.1, 0},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        CProjectedSize sizeGrid;
        sizeGrid.Set(c.nGridX, c.nGridY);
        m_pMap->SetGridSize(sizeGrid);
        m_view.SetScaleX(c.dScaleX);
        m_view.SetScaleY(c.dScaleY);
        m_view.SetCGViewPort(platform::CRect2D(0, 0, c.dWidth, 150));
        Record("");
        EXPECT_TRUE(m_log.empty()) << m_log.size();
    }
}

}  // namespace
