// Vector tiles drawn side by side meet as one picture of the same ground:
// both demo vector series (tile files through the raster view, a tile
// database through the vector view) at 100 % and the enlarged zoom steps, near a
// four-tile corner and across the summit's rock fill, against the same
// features written into tiles laid half a tile off, whose own edges lie far
// from the ones compared.

#include "display/OrografViewPort.h"
#include "display/VectorMapViewPort.h"
#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/text/TextMeasurer.h"

#include "DemoMaps.h"
#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::CRect2D;

constexpr int kWidth = 640, kHeight = 480;
// Pixels compared on each side of a tile edge.
constexpr int kReach = 40;
// Levels of 255 a pixel near an edge may differ from the picture drawn whole.
constexpr int kBound = 2;

const platform::CFixedTextMeasurer g_measurer(0.55);

// The demo world, as the installation writes it.
const demo::SDemoWorld& World()
{
    static const demo::SDemoWorld s_world = [] {
        demo::SDemoWorld world;
        CMemoryTable places("Places");
        const std::string strPlaces = std::string(std::getenv("OROGRAF_RESOURCES")) + "/Places.dat";
        std::vector<demo::SDemoPlace> vPlaces;
        std::string strError;
        if (!places.LoadFromBinFile(strPlaces.c_str(), nullptr) ||
            !demo::DemoPlacesFromTable(places, vPlaces, strError))
            ADD_FAILURE() << "cannot read " << strPlaces << " " << strError;
        const demo::CDemoTerrain terrain(demo::kDefaultSeed, vPlaces);
        demo::BuildDemoWorld(terrain, vPlaces, world);
        return world;
    }();
    return s_world;
}

// A view's map as RGBX pixels, rows from the top.
class CMapPicture {
public:
    CMapPicture(CSourceMap* p_pMap, EScaling p_eStep, CProjectedPoint p_ptCentre)
        : m_aPixels(static_cast<size_t>(kWidth) * kHeight)
    {
        const auto place = [&](CBaseOrografViewPort& p_view) {
            p_view.SetCGViewPort(CRect2D(0, 0, kWidth, kHeight));
            p_view.SetScale(p_eStep, true);
            p_view.SetCenter(p_ptCentre);
            m_dLeft = p_view.Left();
            m_dTop = p_view.Top();
            m_dScale = p_view.ScaleX();
        };
        if (p_pMap->IsSQLite()) {
            // The basic bitmap: the map without its names, which the label
            // placer sets by tile and so differently for other tiles.
            CVectorMapViewPort view(p_pMap);
            view.SetTextMeasurer(&g_measurer);
            place(view);
            platform::CBitmapContext context(kWidth, kHeight, platform::EPixelFormat::kRGBX);
            view.Draw(&context, false, CRect2D(0, 0, kWidth, kHeight));
            std::memcpy(m_aPixels.data(), view.BasicBits(), m_aPixels.size() * 4);
        } else {
            COrografViewPort view(p_pMap);
            place(view);
            platform::CBitmapContext context(kWidth, kHeight, platform::EPixelFormat::kRGBX);
            view.Draw(&context, false, CRect2D(0, 0, kWidth, kHeight));
            for (int y = 0; y < kHeight; ++y)
                std::memcpy(&m_aPixels[static_cast<size_t>(y) * kWidth], context.Data() + y * context.BytesPerRow(),
                            kWidth * 4);
        }
    }
    uint32_t At(int x, int y) const { return m_aPixels[static_cast<size_t>(y) * kWidth + x]; }
    // The column (row from the top) where a line of easting (northing) lies.
    int X(double p_dEast) const { return static_cast<int>(std::lround((p_dEast - m_dLeft) * m_dScale)); }
    int Y(double p_dNorth) const { return static_cast<int>(std::lround((m_dTop - p_dNorth) * m_dScale)); }
    bool WritePng(const std::string& p_strPath) const
    {
        platform::CBitmapContext context(const_cast<uint32_t*>(m_aPixels.data()), kWidth, kHeight, kWidth * 4,
                                         platform::EPixelFormat::kRGBX);
        return context.Image().WritePng(p_strPath);
    }

private:
    std::vector<uint32_t> m_aPixels;
    double m_dLeft = 0, m_dTop = 0, m_dScale = 0;
};

int Channel(uint32_t p_n, int p_k)
{
    return static_cast<int>((p_n >> (8 * p_k)) & 0xFF);
}

TEST(VectorTileSeams, TilesMeetAsTheSameGroundDrawnWhole)
{
    testsupport::CTempFolder folder;
    // Four tiles meet at the first place; the second lies on a column edge
    // through the summit's rock fill and the contours around it.
    const CProjectedPoint aptPlaces[] = {CProjectedPoint(1692000 + 37, 5652000 - 23),
                                         CProjectedPoint(1692000 - 13, 5650000)};
    for (const char* szSeries : {"Demo Vector50", "Demo Vector50 Database"}) {
        std::unique_ptr<CSourceMap> pTiled = displaytest::DemoSeries(szSeries);
        // The same features in tiles half a tile off each way.
        std::unique_ptr<CSourceMap> pWhole = displaytest::DemoSeries(szSeries, folder.Path());
        const CProjectedSize sizeTile = pTiled->SourceSegmentSize();
        pWhole->SetOrigin(CProjectedPoint(pTiled->Origin().East() + sizeTile.X() / 2,
                                          pTiled->Origin().North() - sizeTile.Y() / 2));
        std::string strError;
        ASSERT_TRUE(demo::WriteVectorSeries(*pWhole, World(), strError)) << strError;
        for (EScaling eStep : {eScaling100, eScaling150, eScaling200, eScaling300, eScaling400}) {
            for (const CProjectedPoint& ptCentre : aptPlaces) {
                SCOPED_TRACE(std::string(szSeries) + " step " + std::to_string(eStep) + " at " +
                             std::to_string(ptCentre.East()) + " " + std::to_string(ptCentre.North()));
                const CMapPicture tiled(pTiled.get(), eStep, ptCentre), whole(pWhole.get(), eStep, ptCentre);
                // The tile edges in view.
                const CProjectedRect rectTile = pTiled->SegmentRect(ptCentre);
                std::vector<int> anColumns, anRows;
                for (double e = rectTile.Left() - sizeTile.X(); e <= rectTile.Right() + sizeTile.X(); e += sizeTile.X())
                    if (tiled.X(e) >= kReach && tiled.X(e) < kWidth - kReach)
                        anColumns.push_back(tiled.X(e));
                for (double n = rectTile.Bottom() - sizeTile.Y(); n <= rectTile.Top() + sizeTile.Y(); n += sizeTile.Y())
                    if (tiled.Y(n) >= kReach && tiled.Y(n) < kHeight - kReach)
                        anRows.push_back(tiled.Y(n));
                ASSERT_FALSE(anColumns.empty());
                int nWorst = 0, xWorst = 0, yWorst = 0;
                std::set<uint32_t> colours;
                const auto compare = [&](int x, int y) {
                    colours.insert(whole.At(x, y));
                    for (int k = 0; k < 3; ++k) {
                        const int d = std::abs(Channel(tiled.At(x, y), k) - Channel(whole.At(x, y), k));
                        if (d > nWorst)
                            nWorst = d, xWorst = x, yWorst = y;
                    }
                };
                for (int xEdge : anColumns)
                    for (int y = 0; y < kHeight; ++y)
                        for (int x = xEdge - kReach; x < xEdge + kReach; ++x)
                            compare(x, y);
                for (int yEdge : anRows)
                    for (int x = 0; x < kWidth; ++x)
                        for (int y = yEdge - kReach; y < yEdge + kReach; ++y)
                            compare(x, y);
                // Something is drawn there: lines, fills and their edges.
                EXPECT_GT(colours.size(), 20u);
                EXPECT_LE(nWorst, kBound) << "at " << xWorst << ", " << yWorst;
                if (const char* szKeep = std::getenv("OROGRAF_KEEP_PICTURES")) {
                    const std::string strName = std::string(szKeep) + "/seam-" + pTiled->SeriesId() + "-" +
                                                std::to_string(eStep) + "-" + std::to_string(ptCentre.North());
                    tiled.WritePng(strName + "-tiled.png");
                    whole.WritePng(strName + "-whole.png");
                }
            }
        }
    }
}

}  // namespace
