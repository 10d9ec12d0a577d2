// The vector draw orders: what each kind of tile draws and in which order,
// and the tile running them on the recording backend.

#include "mapdata/DrawOrder.h"

#include "foundation/ByteStream.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/RecordingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The grid step, in sequences below.
constexpr SDrawCall kGrid{0xFFFF, -1};

// Runs a draw list for one layer or scale bit and records each draw as a (class, variant) call,
// with the grid step recorded as kGrid, so whole sequences compare as vectors. The printing flag
// lets the list pick its printing variants.
std::vector<SDrawCall> Sequence(const std::vector<SDrawStep>& p_aSteps, unsigned p_nBit, bool p_bPrinting)
{
    std::vector<SDrawCall> a;
    RunDrawOrder(
        p_aSteps, p_nBit, p_bPrinting, [&](unsigned short p_nClass, int p_nVariant) { a.push_back({p_nClass, p_nVariant}); },
        [&] { a.push_back(kGrid); });
    return a;
}

// Database tiles choose their steps by draw layer, turned into a bit by DrawLayerBit.
std::vector<SDrawCall> Database(int p_nLayer, bool p_bPrinting = false)
{
    return Sequence(DatabaseDrawOrder(), DrawLayerBit(p_nLayer), p_bPrinting);
}

// File series choose their steps by map scale, turned into a bit by FileScaleBit.
std::vector<SDrawCall> File(int p_nScale, bool p_bPrinting = false)
{
    return Sequence(FileDrawOrder(), FileScaleBit(p_nScale), p_bPrinting);
}

bool Has(const std::vector<SDrawCall>& p_a, SDrawCall p_call)
{
    return std::find(p_a.begin(), p_a.end(), p_call) != p_a.end();
}

// Position of the first call after p_nFrom.
size_t Find(const std::vector<SDrawCall>& p_a, SDrawCall p_call, size_t p_nFrom = 0)
{
    // Returns a.size() when the call is absent, so callers test for presence by comparing with the
    // size.
    return static_cast<size_t>(std::find(p_a.begin() + static_cast<long>(p_nFrom), p_a.end(), p_call) - p_a.begin());
}

}  // namespace

TEST(DrawOrder, ListsHaveTheirSteps)
{
    // These are the lengths of the full lists, before any layer or scale bit picks steps from
    // them.
    EXPECT_EQ(DatabaseDrawOrder().size(), 61u);
    EXPECT_EQ(FileDrawOrder().size(), 82u);
    EXPECT_EQ(OverlayDrawOrder().size(), 18u);
    EXPECT_EQ(OverlayDrawOrder().front(), (SDrawCall{173, 6}));
    EXPECT_EQ(OverlayDrawOrder().back(), (SDrawCall{2157, 0}));
}

TEST(DrawOrder, DatabaseLayerTwoRunsFromBackgroundAreasToItsOwnStyles)
{
    for (bool bPrinting : {false, true}) {
        const std::vector<SDrawCall> a = Database(2, bPrinting);
        ASSERT_GE(a.size(), 20u);
        // Layer 2 opens with these two calls in both modes; its last 13 calls include the 2024 to
        // 2029 group, in variant 3 when printing and 0 otherwise.
        EXPECT_EQ(a[0], (SDrawCall{2015, 0}));
        EXPECT_EQ(a[1], (SDrawCall{4019, 2}));
        const int nVariant = bPrinting ? 3 : 0;
        const std::vector<SDrawCall> tail(a.end() - 13, a.end());
        const std::vector<SDrawCall> expected = {{334, 0},  {12, 0},   {39, 0},   {2024, nVariant}, {2025, nVariant},
                                                 {2028, nVariant}, {2029, nVariant}, {5007, 0}, {5016, 0}, {5015, 0},
                                                 {5004, 0}, {5018, 0}, {5021, 0}};
        EXPECT_EQ(tail, expected) << bPrinting;
        // 5029 is drawn twice at this layer.
        EXPECT_LT(Find(a, {5029, 0}), Find(a, {5029, 0}, Find(a, {5029, 0}) + 1));
        EXPECT_LT(Find(a, {5029, 0}, Find(a, {5029, 0}) + 1), a.size());
    }
}

TEST(DrawOrder, DatabaseLayersChooseTheirSteps)
{
    for (bool bPrinting : {false, true}) {
        const std::vector<SDrawCall> a = Database(1, bPrinting);
        // Layer 1 drops the 2024 group in both modes; the slice from 11 to 6 before the end holds
        // 39 and 5335 to 5338.
        EXPECT_FALSE(Has(a, {2024, 0}) || Has(a, {2024, 3}));
        const std::vector<SDrawCall> tail(a.end() - 11, a.end() - 6);
        const std::vector<SDrawCall> expected = {{39, 0}, {5335, 0}, {5336, 0}, {5337, 0}, {5338, 0}};
        EXPECT_EQ(tail, expected);
    }
    const std::vector<SDrawCall> a0 = Database(0), a3 = Database(3);
    // Layer 0 lacks 4200, which layer 3 draws alongside 4037.
    EXPECT_TRUE(Has(a0, {4023, 1}) && Has(a0, {4039, 0}));
    EXPECT_FALSE(Has(a0, {4200, 0}));
    EXPECT_TRUE(Has(a3, {4023, 1}) && Has(a3, {4200, 0}) && Has(a3, {4037, 0}));
    // The grid follows 2999 for layers 0 and 1, 321 and 322 for the others.
    for (int nLayer = 0; nLayer <= 4; ++nLayer) {
        const std::vector<SDrawCall> a = Database(nLayer);
        const size_t nGrid = Find(a, kGrid);
        ASSERT_LT(nGrid, a.size());
        EXPECT_EQ(a[nGrid - 1], nLayer <= 1 ? (SDrawCall{2999, 0}) : (SDrawCall{322, 0})) << nLayer;
    }
}

TEST(DrawOrder, FileSeriesScalesChooseTheirSteps)
{
    const std::vector<SDrawCall> a10 = File(10000);
    // At 1:10 000, class 3006 uses variant 1 and 316 uses variant 6, and the plain variants are
    // absent.
    EXPECT_TRUE(Has(a10, {3006, 1}) && Has(a10, {316, 6}));
    EXPECT_FALSE(Has(a10, {3006, 0}) || Has(a10, {317, 0}) || Has(a10, {316, 0}) || Has(a10, {314, 0}));

    // 1:25 000 is one of the other scales: nothing of steps 3 and 5 to 11.
    const std::vector<SDrawCall> a25 = File(25000);
    EXPECT_TRUE(Has(a25, {3006, 0}));
    for (unsigned short n : {317, 314, 316, 315, 326, 303})
        for (int v = 0; v <= 6; ++v)
            EXPECT_FALSE(Has(a25, {n, v})) << n << " " << v;
    EXPECT_TRUE(Has(a25, {340, 0}) && Has(a25, {321, 0}) && Has(a25, {2024, 1}));

    // The smallest scale drops 340, 321 and 322 and draws the 2024 group in variant 2.
    const std::vector<SDrawCall> a5M = File(5000000);
    EXPECT_FALSE(Has(a5M, {340, 0}) || Has(a5M, {321, 0}) || Has(a5M, {322, 0}));
    EXPECT_TRUE(Has(a5M, {2024, 2}) && Has(a5M, {2029, 2}));
    EXPECT_FALSE(Has(a5M, {2024, 0}) || Has(a5M, {2024, 1}) || Has(a5M, {2024, 3}));

    // The printing variant only at 1:50 000.
    EXPECT_TRUE(Has(File(50000, true), {2024, 3}) && !Has(File(50000, true), {2024, 0}));
    EXPECT_TRUE(Has(File(50000, false), {2024, 0}));
    // Printing at 1:20 000 keeps variant 1; only 1:50 000 switches to variant 3.
    EXPECT_TRUE(Has(File(20000, true), {2024, 1}));
    const std::vector<SDrawCall> a50 = File(50000);
    EXPECT_EQ(a50[Find(a50, kGrid) - 1], (SDrawCall{322, 0}));
}

// The tile runs the database list with one saved state a class; the grid
// step only when the series carries a grid.
TEST(DrawOrder, TileMakesOneDrawLayerCallPerListedClass)
{
    // A digital SQLite series with a 1000 by 1000 grid and segment size; each tile covers 0 to
    // 1000 and draws into 256 by 256 pixels, matching the 0.256 factors passed below.
    CSourceMap series;
    series.SetDigital(true);
    series.SetIsSQLite(true);
    CProjectedSize size;
    size.Set(1000, 1000);
    series.SetGridSize(size);
    series.SetSourceSegmentSize(size);
    struct SCase {
        int nLayer;
        int nCalls;
    };
    for (bool bGrid : {false, true}) {
        series.SetHasGrid(bGrid);
        // The expected number of DrawLayer calls rises with the layer, and layers 3 and 4 make the
        // same number.
        for (const SCase& c : {SCase{0, 110}, SCase{1, 161}, SCase{2, 186}, SCase{3, 187}, SCase{4, 187}}) {
            CMapSegment tile;
            tile.SetSourceMap(&series);
            tile.SetBounds(0, 1000, 1000, 0);
            tile.Init(0, 0, CSize(256, 256), false, static_cast<EDrawLayer>(c.nLayer));
            platform::CRecordingContext context;
            tile.DrawVectorDigital(&context, CRect(0, 0, 256, 256), 0, 0, 0.256, 0.256);
            const auto& log = context.Log();
            // One outer save for the whole list, then one a DrawLayer call.
            EXPECT_EQ(std::count(log.begin(), log.end(), "SaveGState"), c.nCalls + 1) << c.nLayer;
            // rfind from position 0 is a prefix test; lines starting with SetLineWidth must appear
            // exactly once with a grid and never without one.
            EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("SetLineWidth", 0) == 0; }),
                      bGrid ? 1 : 0)
                << c.nLayer;
            // The tile first fills its whole 256 by 256 rectangle with a background colour, before
            // any class is drawn.
            EXPECT_EQ(log[0], "SetFillColor 0.8784313797950745 0.9411764740943909 0.9725490212440491 1");
            EXPECT_EQ(log[1], "FillRect 0 0 256 256");
        }
    }
}
