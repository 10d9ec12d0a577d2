#include "mapdata/PatternFills.h"

#include "mapdata/DigitalMapFeature.h"
#include "mapdata/Symbology.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Pattern.h"
#include "platform/graphics/RecordingContext.h"

#include "DrawingTestSupport.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::CBitmapContext;
using platform::CRecordingContext;
using platform::EPixelFormat;

namespace {

using namespace drawingtest;

std::unique_ptr<CDigitalMapFeature> Square(int p_nLow, int p_nHigh, bool p_bHole)
{
    std::vector<VPath> aPaths = {{{p_nLow, p_nLow}, {p_nHigh, p_nLow}, {p_nHigh, p_nHigh}, {p_nLow, p_nHigh}}};
    if (p_bHole)
        aPaths.push_back({{100, 100}, {150, 100}, {150, 150}, {100, 150}});
    return MakeSampleFeature(340, 0, {}, aPaths);
}

TEST(PatternFills, ScreeCellHoldsSixtyDotsInTableOrder)
{
    CRecordingContext context;
    DrawScree(nullptr, &context);
    const std::vector<std::string> astrArcs = Matching(context.Log(), "AddArc");
    ASSERT_EQ(60u, astrArcs.size());
    EXPECT_EQ("AddArc 49 209 8 0 6.28318530718 1", astrArcs[0]);
    EXPECT_EQ("AddArc 90 208 6 0 6.28318530718 1", astrArcs[1]);
    EXPECT_EQ("AddArc 45 38 4.5 0 6.28318530718 1", astrArcs[2]);
    EXPECT_EQ("AddArc 52 126 4.5 0 6.28318530718 1", astrArcs[59]);
    EXPECT_EQ("SetFillColor 0.250980406999588 0.250980406999588 0.250980406999588 1", context.Log().front());
}

TEST(PatternFills, EveryCellDrawsItsFigures)
{
    struct SCase {
        int nIndex;
        const char* szName;
        int nFills;
        int nStrokes;
    };
    const SCase aCases[] = {
        {0, "Exotic", 16, 0},         {1, "Orchard", 25, 0},        {2, "ScatteredScrub", 0, 7},
        {3, "Shingle", 81, 0},        {4, "Swamp", 0, 45},          {5, "Sand", 200, 0},
        {6, "Scree", 60, 0},          {7, "Moraine", 64, 0},        {8, "Cemetery", 0, 32},
        {9, "Mud", 300, 0},           {10, "Mangroves", 0, 45},     {12, "GravelPit", 100, 0},
        {13, "MoraineWall", 88, 0},
    };
    for (const SCase& c : aCases) {
        EXPECT_STREQ(c.szName, PatternName(c.nIndex));
        EXPECT_EQ(c.nIndex, PatternIndex(c.szName));
        auto pPattern = Pattern(c.nIndex, 1);
        ASSERT_NE(nullptr, pPattern);
        CRecordingContext context;
        pPattern->draw(context);
        EXPECT_EQ(c.nFills, Count(context.Log(), "FillPath")) << c.szName;
        EXPECT_EQ(c.nStrokes, Count(context.Log(), "StrokePath")) << c.szName;
    }
    // Rocks draw one to four stones in each of 25 places.
    CRecordingContext rocks;
    DrawRocks(nullptr, &rocks);
    EXPECT_GE(Count(rocks.Log(), "FillPath"), 25);
    EXPECT_LE(Count(rocks.Log(), "FillPath"), 100);
    EXPECT_EQ(1, Count(rocks.Log(), "FillRect 0 0 256 256"));
}

TEST(PatternFills, IndexesOutsideTheTableHaveNoPattern)
{
    EXPECT_NE(nullptr, Pattern(kPatternMoraineWall, 1));
    EXPECT_EQ(nullptr, Pattern(14, 1));
    EXPECT_EQ(nullptr, Pattern(-1, 1));
    EXPECT_EQ(nullptr, PatternName(14));
    EXPECT_EQ(-1, PatternIndex("scree"));

    auto pFeature = Square(0, 200, false);
    CRecordingContext context;
    FillPolygonWithImage(pFeature.get(), &context, 14, 1);
    EXPECT_TRUE(context.Log().empty());
    FillPolygonWithImage(pFeature.get(), &context, kPatternSand, 0.5);
    EXPECT_EQ(1, Count(context.Log(), "SetFillPattern 0 0 256 256 256 256 0.5 0 0 0.5 0 0"));
    EXPECT_EQ(1, Count(context.Log(), "FillPath evenodd"));
}

TEST(PatternFills, HolesStayEmpty)
{
    auto pFeature = Square(20, 230, true);
    CBitmapContext context(256, 256, EPixelFormat::kRGBX);
    FillPolygonWithImage(pFeature.get(), &context, kPatternOrchard, 1);
    EXPECT_EQ((TRgb{0, 0, 0}), Pixel(context, 125, 125)) << "inside the hole";
    EXPECT_EQ((TRgb{0, 0, 0}), Pixel(context, 10, 10)) << "outside the area";
    EXPECT_EQ((TRgb{224, 232, 192}), Pixel(context, 50, 50)) << "background between the trees";
    EXPECT_EQ((TRgb{128, 192, 24}), Pixel(context, 75, 175)) << "the centre of a tree";
}

// Cells are laid from the user space's origin (the map's, in a tile), not
// from the device's corner: two tiles drawn into bitmaps of their own place
// every cell alike. Only the origin's place modulo a cell counts.
TEST(PatternFills, CellsAreLaidFromTheUserSpaceOrigin)
{
    auto pFeature = Square(-1000, 1000, false);
    struct SCase {
        double dTranslate;
        double dScale;
        int nX, nY;  // device pixel at the centre of the first scree dot
    };
    for (const SCase& c : {SCase{0, 1, 49, 209}, SCase{37, 1, 86, 246}, SCase{256 + 37, 1, 86, 246},
                           SCase{-256 + 37, 1, 86, 246}, SCase{0, 0.5, 24, 104}, SCase{-100, 0.5, 52, 132}}) {
        CBitmapContext context(256, 256, EPixelFormat::kRGBX);
        context.TranslateCTM(c.dTranslate, c.dTranslate);
        FillPolygonWithImage(pFeature.get(), &context, kPatternScree, c.dScale);
        context.TranslateCTM(-c.dTranslate, -c.dTranslate);
        EXPECT_EQ((TRgb{64, 64, 64}), Pixel(context, c.nX, c.nY)) << c.dTranslate << " " << c.dScale;
        EXPECT_EQ((TRgb{0, 0, 0}), Pixel(context, c.nX + static_cast<int>(9 * c.dScale) + 2, c.nY))
            << c.dTranslate << " " << c.dScale;
    }
}

TEST(PatternFills, SymbologyScalesScreeByLayer)
{
    // Variant 0 fills scree at P(0.75 a): with a = 1 the first dot (16 cell
    // units across, at (49, 209)) is 27, 9, 4.5 and 2.25 pixels across at
    // layers 1 to 4; variant 1 at a / 4 whatever the layer.
    auto pFeature = Square(0, 511, false);
    struct SCase {
        EDrawLayer eLayer;
        int nVariant;
        double dScale;
    };
    for (const SCase& c : {SCase{kDrawLayer1, 0, 2.25}, SCase{kDrawLayer2, 0, 0.75}, SCase{kDrawLayer3, 0, 0.375},
                           SCase{kDrawLayer4, 0, 0.1875}, SCase{kDrawLayer0, 1, 0.25}}) {
        CBitmapContext context(512, 512, EPixelFormat::kRGBX);
        context.SetFillColor({1, 1, 1, 1});
        context.FillRect({0, 0, 512, 512});
        Draw(pFeature.get(), &context, c.nVariant, c.eLayer);
        const int x = static_cast<int>(49 * c.dScale), y = static_cast<int>(209 * c.dScale);
        EXPECT_LT(Pixel(context, x, y)[0], 160) << c.eLayer << " dot";
        EXPECT_EQ(255, Pixel(context, static_cast<int>((49 + 8) * c.dScale) + 2, y)[0]) << c.eLayer << " beside it";
    }
}

TEST(PatternFills, FillsHaveNoSeamsAlongTheCellEdges)
{
    // Cells of 96 and 128 pixels, as wide as the vector map's rock and scree
    // cells show at 300 and 400 %, and cells of 683 to 2560 pixels, as on
    // paper and far enlarged (kept as a picture up to 2048 pixels, drawn
    // cell by cell beyond). The same cell anchored at the device's corner
    // and moved so that its edges cross the picture 200 pixels in must give
    // the same picture: cut along its edges, a fill shows the cuts where the
    // edges fall, and the two differ there.
    struct SCase {
        const char* szZoom;
        double dScale;
    };
    for (const SCase& c : {SCase{"300 %", 0.375}, SCase{"400 %", 0.5}, SCase{"683 px", 683.0 / 256},
                           SCase{"1024 px", 4}, SCase{"2048 px", 8}, SCase{"2560 px", 10}}) {
        const double dCell = kPatternCellSize * c.dScale;
        const double dShift = std::fmod(dCell - 200, dCell) / c.dScale;
        for (const int nIndex : {kPatternScree, kPatternGravelPit, kPatternMoraineWall, kPatternShingle}) {
            SCOPED_TRACE(std::string(c.szZoom) + " " + PatternName(nIndex));
            srand48(72);
            const std::shared_ptr<const platform::CPattern> pPattern = Pattern(nIndex, c.dScale);
            auto pShifted = std::make_shared<platform::CPattern>(*pPattern);
            pShifted->matrix = platform::CAffineTransform::MakeTranslation(-dShift, -dShift).Concat(pPattern->matrix);
            pShifted->draw = [pPattern, dShift](platform::CGraphicsContext& p_context) {
                p_context.TranslateCTM(dShift, dShift);
                pPattern->draw(p_context);
            };
            auto fill = [](std::shared_ptr<const platform::CPattern> p_pPattern) {
                auto pContext = std::make_unique<CBitmapContext>(400, 400, EPixelFormat::kRGBX);
                pContext->SetFillColor({1, 1, 1, 1});
                pContext->FillRect({0, 0, 400, 400});
                pContext->SetFillPattern(std::move(p_pPattern));
                pContext->FillRect({0, 0, 400, 400});
                return pContext;
            };
            auto pAnchored = fill(pPattern);
            srand48(72);  // the same dots again, should the cell not keep its own
            auto pShiftedFill = fill(pShifted);
            int nDifferent = 0, nInk = 0;
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 400; ++x) {
                    const TRgb rgb = Pixel(*pAnchored, x, y);
                    nInk += rgb[0] < 128;
                    nDifferent += std::abs(rgb[0] - Pixel(*pShiftedFill, x, y)[0]) > 48;
                }
            }
            EXPECT_GT(nInk, 2000);
            EXPECT_EQ(nDifferent, 0);
        }
    }
}

TEST(PatternFills, NeighbouringTilesFillWithTheSameCells)
{
    // Each tile's loader asks for its own pattern, on its own thread and with
    // the generator wherever the other loaders left it; tiles meet without a
    // seam only when every tile's cells are alike.
    for (const int nIndex : {kPatternScree, kPatternSwamp, kPatternSand}) {
        SCOPED_TRACE(PatternName(nIndex));
        std::array<std::unique_ptr<CBitmapContext>, 2> apTiles;
        std::vector<std::thread> aThreads;
        for (size_t i = 0; i < apTiles.size(); ++i)
            aThreads.emplace_back([&apTiles, i, nIndex] {
                auto pContext = std::make_unique<CBitmapContext>(192, 192, EPixelFormat::kRGBX);
                pContext->SetFillColor({1, 1, 1, 1});
                pContext->FillRect({0, 0, 192, 192});
                pContext->SetFillPattern(Pattern(nIndex, 0.375));
                pContext->FillRect({0, 0, 192, 192});
                apTiles[i] = std::move(pContext);
            });
        for (std::thread& thread : aThreads)
            thread.join();
        drand48();
        int nDifferent = 0, nInk = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                nInk += Pixel(*apTiles[0], x, y) != TRgb{255, 255, 255};
                nDifferent += Pixel(*apTiles[0], x, y) != Pixel(*apTiles[1], x, y);
            }
        EXPECT_GT(nInk, 100);
        EXPECT_EQ(nDifferent, 0);
    }
}

TEST(PatternFills, RandomCellsMoveOnAndSurviveConcurrentLoaders)
{
    CRecordingContext first, second;
    DrawSand(nullptr, &first);
    DrawSand(nullptr, &second);
    EXPECT_NE(first.Log(), second.Log());

    // Loader threads fill random patterns at once; the shared generator is locked.
    std::vector<std::thread> aThreads;
    for (int i = 0; i < 4; ++i) {
        aThreads.emplace_back([i] {
            auto pFeature = Square(0, 255, false);
            CBitmapContext context(256, 256, EPixelFormat::kRGBX);
            for (int n = 0; n < 3; ++n)
                FillPolygonWithImage(pFeature.get(), &context, i % 2 ? kPatternMud : kPatternShingle, 0.5);
        });
    }
    for (std::thread& thread : aThreads)
        thread.join();
}

}  // namespace
