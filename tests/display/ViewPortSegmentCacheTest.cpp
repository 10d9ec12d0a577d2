// The view's tile cache on real demo tiles: lookups by place and size,
// pinning, eviction by last use within the budget, caching off, handing the
// cache to another view; and the budget holding real memory: decoded
// pictures weigh what they hold and blank tiles are not free.

#include "display/BaseOrografViewPort.h"

#include "foundation/Options.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"

#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using displaytest::DemoSeries;
using displaytest::Topo50Tile;
using testsupport::ReadWholeFile;

// Fetches, loads and unpins, as a draw does.
CMapSegment* Use(CBaseOrografViewPort& p_view, CProjectedPoint p_pt, CSize p_size)
{
    CMapSegment* pSegment = p_view.MapSegment(p_pt, p_size);
    if (!pSegment->Loaded())
        pSegment->Load(false, false);
    pSegment->SetPinned(false);
    return pSegment;
}

// What the cached pictures really hold.
uint64_t PictureBytes(CMapSegment* p_pSegment)
{
    return static_cast<uint64_t>(p_pSegment->Image().Width()) * p_pSegment->Image().Height() * 4;
}

}  // namespace

TEST(ViewPortSegmentCache, TheSamePlaceAndSizeGivesTheSameTileAnotherSizeANewOne)
{
    auto pMap = DemoSeries("Demo Topo50");
    CBaseOrografViewPort view(pMap.get());
    const CProjectedPoint pt = Topo50Tile(2, 1);
    CMapSegment* pFirst = Use(view, pt, CSize(133, 133));
    EXPECT_FALSE(pFirst->Blank());
    EXPECT_EQ(pFirst->Image().Width(), 133);  // kept at the size it is drawn at
    const double dUsed = pFirst->TimeLastAccessed();

    CProjectedPoint ptCorner(static_cast<int>(pFirst->Left()), static_cast<int>(pFirst->Top()));
    CMapSegment* pAgain = view.MapSegment(ptCorner, CSize(133, 133));
    EXPECT_EQ(pAgain, pFirst);
    EXPECT_TRUE(pAgain->Pinned());
    EXPECT_GT(pAgain->TimeLastAccessed(), dUsed);
    pAgain->SetPinned(false);

    // After a zoom without clearing: a second tile for the same ground.
    CMapSegment* pOther = view.MapSegment(pt, CSize(400, 400));
    EXPECT_NE(pOther, pFirst);
    EXPECT_EQ(view.CacheCount(), 2);
    EXPECT_EQ(view.CachedMapSegment(ptCorner), pOther);  // newest first, any size
    const double dOther = pOther->TimeLastAccessed();
    EXPECT_EQ(view.MapSegment(ptCorner), pOther);
    EXPECT_GT(pOther->TimeLastAccessed(), dOther);
    // The east and south edges belong to the next tile.
    CProjectedPoint ptEast(static_cast<int>(pFirst->Right()), pt.North());
    EXPECT_EQ(view.CachedMapSegment(ptEast), nullptr);
    EXPECT_EQ(view.MapSegment(ptEast), nullptr);
}

TEST(ViewPortSegmentCache, EvictsTheLeastRecentlyUsedDownToTwoAndNeverAPinnedTile)
{
    auto pMap = DemoSeries("Demo Topo50");
    CBaseOrografViewPort view(pMap.get());
    // 1000 x 1000 requested: 3 MB each by the tile's own figure, 4 MB each
    // as the picture kept at that size.
    const CSize size(1000, 1000);
    view.SetCacheBudget(9000000);
    CMapSegment* pA = Use(view, Topo50Tile(0, 0), size);
    CMapSegment* pB = Use(view, Topo50Tile(1, 0), size);
    Use(view, Topo50Tile(0, 0), size);  // A used after B
    EXPECT_EQ(pA->ApproxMemoryUsed(), 3000000);
    CMapSegment* pC = Use(view, Topo50Tile(2, 0), size);
    // C is counted at the picture it is about to hold as it comes in: B,
    // used least recently, makes room for it at once.
    ASSERT_EQ(view.CacheCount(), 2);
    CProjectedPoint ptB = Topo50Tile(1, 0);
    EXPECT_EQ(view.CachedMapSegment(ptB), nullptr);
    EXPECT_EQ(view.ApproxMemoryUsed(),
              CBaseOrografViewPort::SegmentWeight(pA) + CBaseOrografViewPort::SegmentWeight(pC));
    // What the picture holds, its altitude grid and its object: a few
    // kilobytes beside the picture.
    EXPECT_GE(CBaseOrografViewPort::SegmentWeight(pC), PictureBytes(pC));
    EXPECT_LT(CBaseOrografViewPort::SegmentWeight(pC), PictureBytes(pC) + 16384);

    // Two tiles are kept whatever they weigh.
    view.SetCacheBudget(1);
    view.ManageCache();
    EXPECT_EQ(view.CacheCount(), 2);
    CProjectedPoint ptA = Topo50Tile(0, 0), ptC = Topo50Tile(2, 0);
    EXPECT_EQ(view.CachedMapSegment(ptA), pA);
    EXPECT_EQ(view.CachedMapSegment(ptC), pC);

    // Pinned tiles stay, however far over the budget.
    CBaseOrografViewPort pinned(pMap.get());
    for (int i = 0; i < 4; ++i)
        pinned.MapSegment(Topo50Tile(i, 1), size)->Load(false, false);
    pinned.SetCacheBudget(1);
    pinned.ManageCache();
    EXPECT_EQ(pinned.CacheCount(), 4);
    (void)pB;
}

TEST(ViewPortSegmentCache, WithCachingOffEveryCallMakesATileForTheCaller)
{
    auto pMap = DemoSeries("Demo Topo50");
    CBaseOrografViewPort view(pMap.get());
    for (int i = 0; i < 3; ++i)
        Use(view, Topo50Tile(i, 2), CSize(1000, 1000));
    view.SetCacheBudget(1);
    view.SetCacheSegments(false);
    std::unique_ptr<CMapSegment> pFirst(view.MapSegment(Topo50Tile(0, 2), CSize(1000, 1000)));
    std::unique_ptr<CMapSegment> pSecond(view.MapSegment(Topo50Tile(0, 2), CSize(1000, 1000)));
    EXPECT_NE(pFirst.get(), pSecond.get());
    EXPECT_FALSE(pFirst->Pinned());
    // Nothing appended, nothing evicted: the cache was not managed.
    EXPECT_EQ(view.CacheCount(), 3);
}

TEST(ViewPortSegmentCache, TransferHandsEveryTileOverInReverseOrder)
{
    auto pMap = DemoSeries("Demo Topo50");
    CBaseOrografViewPort from(pMap.get()), to(pMap.get());
    CProjectedPoint pt = Topo50Tile(1, 1);
    CMapSegment* pSmall = from.MapSegment(pt, CSize(10, 10));
    CMapSegment* pLarge = from.MapSegment(pt, CSize(20, 20));
    to.MapSegment(pt, CSize(30, 30));  // deleted by the transfer
    EXPECT_EQ(from.CachedMapSegment(pt), pLarge);
    from.TransferCache(&to);
    EXPECT_EQ(from.CacheCount(), 0);
    ASSERT_EQ(to.CacheCount(), 2);
    // Still alive (the sanitizer would see a freed tile), order reversed.
    EXPECT_EQ(to.CachedMapSegment(pt), pSmall);
    EXPECT_EQ(pSmall->RequestedSize(), CSize(10, 10));
    EXPECT_EQ(pLarge->RequestedSize(), CSize(20, 20));
}

TEST(ViewPortSegmentCache, ScaleChangesEmptyTheCachePinnedTilesToo)
{
    auto pMap = DemoSeries("Demo Topo50");
    CBaseOrografViewPort view(pMap.get());
    using FChange = void (*)(CBaseOrografViewPort&);
    const FChange aChanges[] = {
        [](CBaseOrografViewPort& v) { v.SetScale(eScaling50, true); },
        [](CBaseOrografViewPort& v) { v.SetScaleX(0.3); },
        [](CBaseOrografViewPort& v) { v.SetScaleY(0.3); },
        [](CBaseOrografViewPort& v) { v.ClearCache(); },
    };
    for (FChange change : aChanges) {
        view.MapSegment(Topo50Tile(0, 0), CSize(40, 40));  // pinned
        Use(view, Topo50Tile(1, 0), CSize(40, 40));
        change(view);
        EXPECT_EQ(view.CacheCount(), 0);
    }
}

TEST(ViewPortSegmentCache, TilesTakeGridOverlayPrintingAndLayerFromTheView)
{
    auto pMap = DemoSeries("Demo Topo50");  // no grid in its tiles, a 1000 m grid, an overlay folder
    ASSERT_FALSE(pMap->HasGrid());
    COrografOptions options;
    CBaseOrografViewPort view(pMap.get());
    view.SetCacheSegments(false);
    const CProjectedPoint pt = Topo50Tile(1, 2);
    std::unique_ptr<CMapSegment> pPlain(view.MapSegment(pt, CSize(400, 400)));
    pPlain->Load(false, false);
    EXPECT_STREQ(pPlain->OverlayPath(), "");

    view.SetOptions(&options);
    options.SetAddGrid(true);
    options.SetAddOverlay(false);
    std::unique_ptr<CMapSegment> pGrid(view.MapSegment(pt, CSize(400, 400)));
    pGrid->Load(false, false);
    EXPECT_FALSE(pGrid->Image().Qt() == pPlain->Image().Qt());  // the grid is drawn in
    EXPECT_STREQ(pGrid->OverlayPath(), "");

    // A series with the grid printed in its tiles gets none added.
    pMap->SetHasGrid(true);
    std::unique_ptr<CMapSegment> pHasGrid(view.MapSegment(pt, CSize(400, 400)));
    pHasGrid->Load(false, false);
    EXPECT_TRUE(pHasGrid->Image().Qt() == pPlain->Image().Qt());
    pMap->SetHasGrid(false);

    options.SetAddGrid(false);
    options.SetAddOverlay(true);
    view.SetDrawLayer(kDrawLayer4);
    std::unique_ptr<CMapSegment> pOverlay(view.MapSegment(pt, CSize(400, 400)));
    EXPECT_STRNE(pOverlay->OverlayPath(), "");
    EXPECT_EQ(pOverlay->DrawLayerOfTile(), kDrawLayer4);
}

// ------------------------------------------------------------------ the budget holds real memory

TEST(ViewPortSegmentBudget, DecodedPicturesStayWithinTheBudgetAtEveryZoom)
{
    displaytest::CTileCopies series(
        ReadWholeFile(static_cast<const char*>(DemoSeries("Demo Topo50")->SegmentFileName(Topo50Tile(1, 1)))));
    // Budgets the walk below outgrows several times at each step.
    const struct {
        EScaling eStep;
        uint64_t nBudget;
    } aCases[] = {{eScaling33, 8 * 1024 * 1024}, {eScaling10, 1024 * 1024}};
    for (const auto& c_ : aCases) {
        const EScaling eStep = c_.eStep;
        const uint64_t kBudget = c_.nBudget;
        SCOPED_TRACE(eStep);
        CBaseOrografViewPort view(series.Map());
        view.SetScale(eStep, true);
        view.SetCacheBudget(kBudget);
        const CSize size(static_cast<int>(4000 * view.ScaleX() + 0.5), static_cast<int>(4000 * view.ScaleY() + 0.5));
        // Walk the series a view of 3 x 2 tiles at a time, pinned while drawn.
        uint64_t nMostWeighed = 0;
        // Three bands across the series: far more than the budget holds.
        for (int r = 0; r < 6; r += 2)
            for (int c = 0; c + 3 <= displaytest::CTileCopies::kColumns; c += 3) {
                std::vector<CMapSegment*> vView;
                for (int dr = 0; dr < 2; ++dr)
                    for (int dc = 0; dc < 3; ++dc) {
                        vView.push_back(view.MapSegment(Topo50Tile(c + dc, r + dr), size));
                        vView.back()->Load(false, false);
                    }
                uint64_t nPinned = 0, nHeld = 0;
                for (CMapSegment* pSegment : vView)
                    nPinned += PictureBytes(pSegment);
                for (int dr = 0; dr < 2; ++dr)
                    for (int dc = 0; dc < 3; ++dc) {
                        CProjectedPoint pt = Topo50Tile(c + dc, r + dr);
                        ASSERT_NE(view.CachedMapSegment(pt), nullptr);
                    }
                // Every picture the cache holds, found through its tiles.
                std::set<CMapSegment*> setHeld;
                for (int rr = 0; rr < displaytest::CTileCopies::kRows; ++rr)
                    for (int cc = 0; cc < displaytest::CTileCopies::kColumns; ++cc) {
                        CProjectedPoint pt = Topo50Tile(cc, rr);
                        if (CMapSegment* pSegment = view.CachedMapSegment(pt))
                            setHeld.insert(pSegment);
                    }
                for (CMapSegment* pSegment : setHeld)
                    nHeld += PictureBytes(pSegment);
                ASSERT_LE(nHeld, kBudget + nPinned) << c << " " << r;
                nMostWeighed = std::max(nMostWeighed, view.ApproxMemoryUsed());
                for (CMapSegment* pSegment : vView)
                    pSegment->SetPinned(false);
            }
        EXPECT_GT(nMostWeighed, kBudget / 2);  // the cache was used, not emptied
    }
}

TEST(ViewPortSegmentBudget, BlankTilesDoNotGrowTheCacheWithoutEnd)
{
    displaytest::CTileCopies series("");
    CBaseOrografViewPort view(series.Map());
    view.SetScale(eScaling33, true);
    const uint64_t nBlank = CBaseOrografViewPort::SegmentWeight(Use(view, Topo50Tile(0, 0), CSize(133, 133)));
    // A tile without a file holds no picture, yet its object and the
    // cache's records of it are counted.
    EXPECT_GT(nBlank, CBaseOrografViewPort::kCacheEntryBytes);
    constexpr int kCap = 300;
    view.SetCacheBudget(kCap * nBlank);
    int nMost = 0;
    for (int i = 0; i < 3000; ++i) {
        CMapSegment* pSegment = Use(view, Topo50Tile(i % 100, i / 100), CSize(133, 133));
        ASSERT_TRUE(pSegment->Blank());
        nMost = std::max(nMost, view.CacheCount());
    }
    EXPECT_LE(nMost, kCap + 1);
    EXPECT_GE(nMost, kCap - 1);
}

TEST(ViewPortSegmentBudget, DrawnVectorTilesWeighTheirFeaturesAndFarOutOnlyTheirFewPixels)
{
    auto pMap = DemoSeries("Demo Vector50");
    CBaseOrografViewPort view(pMap.get());
    // Shown at 200 points the tile keeps its picture and every feature;
    // at 16 its 16 x 16 pixels and no more than its names.
    CMapSegment* pNear = Use(view, Topo50Tile(2, 2), CSize(200, 200));
    EXPECT_GT(pNear->FeatureBytes(), 10000u);
    EXPECT_GE(CBaseOrografViewPort::SegmentWeight(pNear), PictureBytes(pNear) + pNear->FeatureBytes());
    CMapSegment* pFar = Use(view, Topo50Tile(3, 2), CSize(16, 16));
    EXPECT_EQ(PictureBytes(pFar), 16u * 16 * 4);
    EXPECT_LT(pFar->FeatureBytes(), pNear->FeatureBytes() / 4);
    EXPECT_LT(CBaseOrografViewPort::SegmentWeight(pFar), 8192u + pFar->FeatureBytes());
}

// ------------------------------------------------------------------ tiles found by their address

TEST(ViewPortSegmentCache, ATileIsFoundByItsAddressAtItsSizeOrAPixelOff)
{
    auto pMap = DemoSeries("Demo Topo50");
    const struct {
        CSize size;
        bool bSame;
    } aCases[] = {
        {CSize(8, 8), true}, {CSize(9, 8), true}, {CSize(7, 9), true}, {CSize(10, 8), false}, {CSize(8, 6), false},
    };
    for (const auto& c : aCases) {
        CBaseOrografViewPort view(pMap.get());
        CMapSegment* pTile = Use(view, Topo50Tile(3, 2), CSize(8, 8));
        // Anywhere on its ground: the corners the tile holds, its middle.
        const CProjectedPoint aOn[] = {
            Topo50Tile(3, 2), CProjectedPoint(static_cast<int>(pTile->Left()), static_cast<int>(pTile->Top())),
            CProjectedPoint(static_cast<int>(pTile->Right()) - 1, static_cast<int>(pTile->Bottom()) + 1)};
        for (const CProjectedPoint& pt : aOn) {
            SCOPED_TRACE(testing::Message() << pt.East() << " " << pt.North() << " " << c.size.cx << "x" << c.size.cy);
            CMapSegment* pFound = view.MapSegment(pt, c.size);
            EXPECT_EQ(pFound == pTile, c.bSame);
            EXPECT_EQ(view.CacheCount(), c.bSame ? 1 : 2);
            pFound->SetPinned(false);
        }
    }
    // Two sizes two pixels apart stay two tiles; between them the newest.
    CBaseOrografViewPort view(pMap.get());
    CMapSegment* pTen = Use(view, Topo50Tile(3, 2), CSize(10, 10));
    CMapSegment* pTwelve = Use(view, Topo50Tile(3, 2), CSize(12, 12));
    EXPECT_NE(pTen, pTwelve);
    for (const auto& [size, pExpected] : {std::pair{CSize(10, 10), pTen}, std::pair{CSize(12, 12), pTwelve},
                                          std::pair{CSize(11, 11), pTwelve}, std::pair{CSize(9, 10), pTen}}) {
        CMapSegment* pFound = view.MapSegment(Topo50Tile(3, 2), size);
        EXPECT_EQ(pFound, pExpected) << size.cx << "x" << size.cy;
        pFound->SetPinned(false);
    }
    EXPECT_EQ(view.CacheCount(), 2);
}

TEST(ViewPortSegmentCache, LookupsByPointAgreeWithASearchThroughEveryTile)
{
    // Tiles on both sides of the series' origin, where the series addresses
    // a point one tile nearer the origin than the ground holding it, some
    // at two sizes: each point finds the newest tile whose ground holds it,
    // as a search through every tile from the newest does.
    struct CView : CBaseOrografViewPort {
        using CBaseOrografViewPort::CBaseOrografViewPort;
        const std::vector<CMapSegment*>& Tiles() const { return m_apSegmentCache; }
    };
    auto pMap = DemoSeries("Demo Topo50");
    CView view(pMap.get());
    const int nWest = pMap->Origin().East(), nNorth = pMap->Origin().North();
    for (int c = -3; c <= 2; ++c)
        for (int r = -3; r <= 2; ++r) {
            const CProjectedPoint pt(nWest + 4000 * c + 1000, nNorth - 4000 * r - 1000);
            Use(view, pt, CSize(40, 40));
            if ((c + r) % 2 == 0)
                Use(view, pt, CSize(20, 20));
        }
    ASSERT_GT(view.CacheCount(), 36);
    int nFound = 0;
    for (int e = nWest - 20000; e <= nWest + 12000; e += 500)
        for (int n = nNorth - 12000; n <= nNorth + 20000; n += 500) {
            CProjectedPoint pt(e, n);
            CMapSegment* pExpected = nullptr;
            for (auto it = view.Tiles().rbegin(); it != view.Tiles().rend() && !pExpected; ++it)
                if ((*it)->ContainsPoint(pt))
                    pExpected = *it;
            ASSERT_EQ(view.CachedMapSegment(pt), pExpected) << e << " " << n;
            nFound += pExpected != nullptr;
        }
    EXPECT_GT(nFound, 1000);
}
