// The raster view's paint on the demo series: which tiles a dirty rectangle
// fetches, how many loader threads run, cached tiles, caching off, failed
// thread starts, unpositioned views, hit tests near the last hit, and the
// picture registered on the ground at every zoom step against tiles decoded
// by libjpeg-turbo and placed by the test itself. Views made, drawn and
// destroyed a thousand times with cold tiles (also run by scripts/tsan).

#include "display/OrografViewPort.h"

#include "display/ViewportFeatures.h"
#include "foundation/Locks.h"
#include "mapdata/DecodedTiles.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/SystemInfo.h"

#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using displaytest::DemoSeries;
using displaytest::Topo50Tile;
using platform::CBitmapContext;
using platform::CPoint2D;
using platform::CRect2D;

constexpr int kWidth = 640, kHeight = 480;
// What the canvas holds before a paint: a pixel still showing it was left unpainted.
constexpr uint32_t kBackground = 0xFFFF00FF;  // R 255, G 0, B 255 as RGBX bytes

// What the view paints where no tile lies, as RGBX bytes.
uint32_t MapBackground()
{
    const platform::CColor c = CBaseOrografViewPort::kBackground;
    const auto byte = [](double p_d) { return static_cast<uint32_t>(std::lround(p_d * 255)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | 0xFF000000;
}

// The processor count for one test.
class CProcessors {
public:
    explicit CProcessors(int p_n) { platform::SetProcessorCountForTesting(p_n); }
    ~CProcessors() { platform::SetProcessorCountForTesting(0); }
};

// Counts thread starts; refuses those whose number (from 1) is listed.
struct SStarts {
    std::atomic<int> nAsked{0};
    std::vector<int> vRefused;
    COrografViewPort::ThreadStarter Starter()
    {
        return [this](void* (*p_pBody)(void*), void* p_pArgument) {
            const int n = ++nAsked;
            for (int nRefused : vRefused)
                if (n == nRefused)
                    return false;
            return StartDetachedThread(p_pBody, p_pArgument);
        };
    }
};

// A 640 x 480 picture filled with the background.
class CPicture {
public:
    CPicture() : m_context(kWidth, kHeight, platform::EPixelFormat::kRGBX)
    {
        uint32_t* p = Pixels();
        for (int i = 0; i < kWidth * kHeight; ++i)
            p[i] = kBackground;
    }
    CBitmapContext* Context() { return &m_context; }
    // Row 0 at the top.
    uint32_t At(int p_x, int p_yFromTop)
    {
        return Pixels()[p_yFromTop * (m_context.BytesPerRow() / 4) + p_x];
    }
    bool SameAs(CPicture& p_other)
    {
        return std::memcmp(m_context.Data(), p_other.m_context.Data(),
                           static_cast<size_t>(m_context.BytesPerRow()) * kHeight) == 0;
    }
    bool WritePng(const std::string& p_str) { return m_context.Image().WritePng(p_str); }

private:
    uint32_t* Pixels() { return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(m_context.Data())); }
    CBitmapContext m_context;
};

// Levels a channel of a tile the JPEG decoder reduced may lie beyond the
// mean of the pixels it stands for.
constexpr int kReducedSlack = 32;

// A view of the whole picture, centred on a ground point.
void Place(CBaseOrografViewPort& p_view, EScaling p_eStep, CProjectedPoint p_ptCentre)
{
    p_view.SetCGViewPort(CRect2D(0, 0, kWidth, kHeight));
    p_view.SetScale(p_eStep, true);
    p_view.SetCenter(p_ptCentre);
}

void DrawAll(COrografViewPort& p_view, CPicture& p_picture)
{
    p_view.Draw(p_picture.Context(), false, CRect2D(0, 0, kWidth, kHeight));
}

int PinnedCount(CBaseOrografViewPort& p_view, CSourceMap& p_map)
{
    int n = 0;
    const int nStep = p_map.SourceSegmentSize().X();
    for (int e = 1600000; e < 1800000; e += nStep)
        for (int nNorth = 5560000; nNorth < 5760000; nNorth += nStep) {
            CProjectedPoint pt(e + 1, nNorth + 1);
            if (CMapSegment* pSegment = p_view.CachedMapSegment(pt))
                n += pSegment->Pinned();
        }
    return n;
}

// The tiles of a plain JPEG series decoded by libjpeg-turbo itself into one
// mosaic of source pixels; outside the installed tiles, the view's background.
// Source coordinates u (east) and v (south) count source pixels from the
// series' origin: pixel (i, j) covers [i, i + 1) x [j, j + 1).
class CMosaic {
public:
    explicit CMosaic(CSourceMap& p_map)
        : m_nTileMetres(p_map.SourceSegmentSize().X()), m_nTilePixels(p_map.SourceSegmentPixelSize().cx),
          m_nWest(p_map.Origin().East()), m_nNorth(p_map.Origin().North()),
          m_nColumns((24000 + m_nTileMetres - 1) / m_nTileMetres), m_nRows((20000 + m_nTileMetres - 1) / m_nTileMetres),
          m_nWidth(m_nColumns * m_nTilePixels), m_nHeight(m_nRows * m_nTilePixels),
          m_aPixels(static_cast<size_t>(m_nWidth) * m_nHeight, kBackground)
    {
        tjhandle h = tjInitDecompress();
        std::vector<uint32_t> aTile(static_cast<size_t>(m_nTilePixels) * m_nTilePixels);
        for (int r = 0; r < m_nRows; ++r)
            for (int c = 0; c < m_nColumns; ++c) {
                const CProjectedPoint pt(m_nWest + c * m_nTileMetres + 1, m_nNorth - r * m_nTileMetres - 1);
                const std::string strJpeg = testsupport::ReadWholeFile(static_cast<const char*>(p_map.SegmentFileName(pt)));
                EXPECT_FALSE(strJpeg.empty());
                EXPECT_EQ(tjDecompress2(h, reinterpret_cast<const unsigned char*>(strJpeg.data()), strJpeg.size(),
                                        reinterpret_cast<unsigned char*>(aTile.data()), m_nTilePixels, 0,
                                        m_nTilePixels, TJPF_RGBX, TJFLAG_ACCURATEDCT),
                          0);
                for (int y = 0; y < m_nTilePixels; ++y)
                    for (int x = 0; x < m_nTilePixels; ++x)
                        m_aPixels[Index(c * m_nTilePixels + x, r * m_nTilePixels + y)] =
                            aTile[static_cast<size_t>(y) * m_nTilePixels + x] | 0xFF000000;
            }
        tjDestroy(h);
        // Sums of every channel over [0, i) x [0, j), for box means.
        m_anSums.assign(static_cast<size_t>(m_nWidth + 1) * (m_nHeight + 1) * 3, 0);
        for (int j = 0; j < m_nHeight; ++j)
            for (int i = 0; i < m_nWidth; ++i)
                for (int k = 0; k < 3; ++k)
                    m_anSums[SumIndex(i + 1, j + 1, k)] = Channel(Pixel(i, j), k) + m_anSums[SumIndex(i, j + 1, k)] +
                                                          m_anSums[SumIndex(i + 1, j, k)] - m_anSums[SumIndex(i, j, k)];
    }

    // Metres of ground a source pixel covers.
    double MetresPerPixel() const { return static_cast<double>(m_nTileMetres) / m_nTilePixels; }
    double U(double p_dEast) const { return (p_dEast - m_nWest) / MetresPerPixel(); }
    double V(double p_dNorth) const { return (m_nNorth - p_dNorth) / MetresPerPixel(); }

    static int Channel(uint32_t p_n, int p_k) { return static_cast<int>((p_n >> (8 * p_k)) & 0xFF); }

    // A channel of the mosaic enlarged by linear interpolation between the
    // centres of the four pixels around the point (the edge pixels repeated
    // up to the mosaic's edge, the background beyond).
    double Bilinear(double p_u, double p_v, int p_k) const
    {
        if (p_u < 0 || p_v < 0 || p_u >= m_nWidth || p_v >= m_nHeight)
            return Channel(MapBackground(), p_k);
        const double x = std::clamp(p_u - 0.5, 0.0, m_nWidth - 1.0), y = std::clamp(p_v - 0.5, 0.0, m_nHeight - 1.0);
        const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
        const int x1 = std::min(x0 + 1, m_nWidth - 1), y1 = std::min(y0 + 1, m_nHeight - 1);
        const double fx = x - x0, fy = y - y0;
        const auto c = [&](int i, int j) { return static_cast<double>(Channel(Pixel(i, j), p_k)); };
        return (1 - fy) * ((1 - fx) * c(x0, y0) + fx * c(x1, y0)) + fy * ((1 - fx) * c(x0, y1) + fx * c(x1, y1));
    }

    // A channel's mean over the box of that side (in source pixels) centred
    // on the point, parts of pixels weighed by their part.
    double BoxMean(double p_u, double p_v, double p_dSide, int p_k) const
    {
        const double u0 = p_u - p_dSide / 2, u1 = p_u + p_dSide / 2, v0 = p_v - p_dSide / 2, v1 = p_v + p_dSide / 2;
        const double dInside =
            Integral(u1, v1, p_k) - Integral(u0, v1, p_k) - Integral(u1, v0, p_k) + Integral(u0, v0, p_k);
        const auto covered = [](double a, double b, int n) {
            return std::max(0.0, std::min(b, double(n)) - std::max(a, 0.0));
        };
        const double dAreaInside = covered(u0, u1, m_nWidth) * covered(v0, v1, m_nHeight);
        return (dInside + Channel(MapBackground(), p_k) * (p_dSide * p_dSide - dAreaInside)) / (p_dSide * p_dSide);
    }

    // What the view shows of the ground point at a scale (screen pixels a
    // source pixel): tiles enlarged are interpolated linearly, drawn at 100 %
    // copied, and reduced averaged over the screen pixel.
    double Smoothed(double p_u, double p_v, double p_dScale, int p_k) const
    {
        if (p_dScale > 1)
            return Bilinear(p_u, p_v, p_k);
        if (p_dScale == 1)
            return Channel(Pixel(static_cast<int>(std::floor(p_u)), static_cast<int>(std::floor(p_v))), p_k);
        return BoxMean(p_u, p_v, 1 / p_dScale, p_k);
    }

    // Where a screen column (row from the top) of the view falls in the
    // mosaic: each tile lies between the whole points nearest its ground
    // edges, its source pixels spread evenly over them. The source
    // coordinate of the pixel's centre, and screen pixels a source pixel.
    struct SPlace {
        double d, dScale;
    };
    SPlace PlaceX(const CBaseOrografViewPort& p_view, int p_x) const
    {
        const auto edge = [&](int c) {
            const double dEast = m_nWest + static_cast<double>(c) * m_nTileMetres;
            return std::floor((dEast - p_view.Left()) * p_view.ScaleX() + 0.5);
        };
        return Place(p_x, m_nWest, p_view.Left() + (p_x + 0.5) / p_view.ScaleX(), edge);
    }
    SPlace PlaceY(const CBaseOrografViewPort& p_view, int p_yFromTop) const
    {
        // Tile rows count southward; the screen's rows from the top too.
        const auto edge = [&](int r) {
            const double dNorth = m_nNorth - static_cast<double>(r) * m_nTileMetres;
            return kHeight - std::floor((dNorth - p_view.Bottom()) * p_view.ScaleY() + 0.5);
        };
        return Place(p_yFromTop, -m_nNorth, -(p_view.Bottom() + (kHeight - p_yFromTop - 0.5) / p_view.ScaleY()), edge);
    }

private:
    template <typename TEdge>
    SPlace Place(int p_n, double p_dOrigin, double p_dGround, TEdge p_edge) const
    {
        int c = static_cast<int>(std::floor((p_dGround - p_dOrigin) / m_nTileMetres));
        if (p_n < p_edge(c))
            --c;
        else if (p_n >= p_edge(c + 1))
            ++c;
        const double d0 = p_edge(c), dPoints = p_edge(c + 1) - d0;
        return {(c + (p_n + 0.5 - d0) / dPoints) * m_nTilePixels, dPoints / m_nTilePixels};
    }

    size_t Index(int p_x, int p_y) const { return static_cast<size_t>(p_y) * m_nWidth + p_x; }
    size_t SumIndex(int p_i, int p_j, int p_k) const
    {
        return (static_cast<size_t>(p_j) * (m_nWidth + 1) + p_i) * 3 + p_k;
    }
    uint32_t Pixel(int p_x, int p_y) const
    {
        if (p_x < 0 || p_y < 0 || p_x >= m_nWidth || p_y >= m_nHeight)
            return MapBackground();
        return m_aPixels[Index(p_x, p_y)];
    }
    // The channel integrated over [0, u) x [0, v) of the mosaic (held to
    // it), exact for fractional corners: the integral is bilinear between
    // whole corners.
    double Integral(double p_u, double p_v, int p_k) const
    {
        const double u = std::clamp(p_u, 0.0, static_cast<double>(m_nWidth));
        const double v = std::clamp(p_v, 0.0, static_cast<double>(m_nHeight));
        const int i0 = std::min(static_cast<int>(u), m_nWidth - 1), j0 = std::min(static_cast<int>(v), m_nHeight - 1);
        const double fx = u - i0, fy = v - j0;
        const auto s = [&](int i, int j) { return static_cast<double>(m_anSums[SumIndex(i, j, p_k)]); };
        return (1 - fy) * ((1 - fx) * s(i0, j0) + fx * s(i0 + 1, j0)) +
               fy * ((1 - fx) * s(i0, j0 + 1) + fx * s(i0 + 1, j0 + 1));
    }

    int m_nTileMetres, m_nTilePixels, m_nWest, m_nNorth, m_nColumns, m_nRows, m_nWidth, m_nHeight;
    std::vector<uint32_t> m_aPixels;
    std::vector<uint32_t> m_anSums;
};

// A feature that only has an id.
class CFeature : public IViewportFeature {
public:
    explicit CFeature(unsigned p_nId) : m_nId(p_nId) {}
    unsigned Id() const override { return m_nId; }
    bool IsTrackOrNavRoute() const override { return false; }
    bool HideOnScreen() const override { return false; }
    bool HideOnPrintout() const override { return false; }
    bool DontShowNameOnMap() const override { return true; }
    void MatchProjection(EProjection) override {}
    void GetDrawingBounds(CProjectedRect&, CBaseOrografViewPort*) override {}
    CProjectedRect GetNameProjectedRect(CBaseOrografViewPort*) override { return CProjectedRect(); }
    int64_t ProjectedDistanceSqrd(CProjectedPoint) override { return 0; }
    void Draw(CBaseOrografViewPort*, platform::CGraphicsContext*) override {}

private:
    unsigned m_nId;
};

// Counts what the paint and the hit test ask of the base.
class CCountingViewPort : public COrografViewPort {
public:
    using COrografViewPort::COrografViewPort;
    using COrografViewPort::HitTest;
    IViewportFeature* HitTest(CProjectedPoint& p_pt) override
    {
        ++m_nSearches;
        m_ptSearched = p_pt;
        m_pLastHitFeature = m_pHit;
        return m_pHit;
    }
    void DrawUserFeatures(platform::CGraphicsContext*, CRect2D p_rectDirty) override
    {
        ++m_nFeatureDraws;
        m_rectFeatures = p_rectDirty;
    }

    IViewportFeature* m_pHit = nullptr;
    int m_nSearches = 0;
    CProjectedPoint m_ptSearched;
    int m_nFeatureDraws = 0;
    CRect2D m_rectFeatures;
};

}  // namespace

// ------------------------------------------------------------------ the paint

TEST(OrografViewPort, ADirtyRectangleInOneTileFetchesAndDrawsOnlyThatTile)
{
    auto pMap = DemoSeries("Demo Topo50");
    COrografViewPort view(pMap.get());
    Place(view, eScaling100, CProjectedPoint(1690000, 5650000));  // 400 x 400 point tiles
    const CRect2D rectTile = view.SegmentDrawRect(pMap->SegmentRect(CProjectedPoint(1690001, 5650001)));
    CPicture picture;
    view.Draw(picture.Context(), false, CRect2D(rectTile.origin.x + 10, rectTile.origin.y + 10, 5, 5));
    EXPECT_EQ(view.CacheCount(), 1);
    // The tile is drawn whole (clipping is the caller's); nothing else is.
    const int x = static_cast<int>(rectTile.origin.x), yTop = kHeight - static_cast<int>(rectTile.MaxY());
    EXPECT_NE(picture.At(std::max(x, 0) + 1, std::max(yTop, 0) + 1), kBackground);
    EXPECT_EQ(picture.At(x > 2 ? x - 2 : static_cast<int>(rectTile.MaxX()) + 2, kHeight / 2), kBackground);
}

TEST(OrografViewPort, LoaderThreadsFollowTheQueueAndTheProcessors)
{
    // How many loaders a paint asks for when no tile has been taken yet.
    auto asked = [](size_t p_nQueued, int p_nProcessors) {
        int n = 0;
        while (COrografViewPort::WantsAnotherLoader(n, p_nQueued, p_nProcessors))
            ++n;
        return n;
    };
    struct SCase {
        size_t nQueued;
        int nProcessors;
        int nLoaders;
    };
    for (const SCase& c : {SCase{0, 8, 0}, SCase{1, 8, 1}, SCase{2, 8, 2}, SCase{3, 8, 3}, SCase{10, 1, 1},
                           SCase{10, 2, 2}, SCase{10, 3, 3}, SCase{10, 4, 4}, SCase{10, 16, 4}, SCase{4, 4, 4}})
        EXPECT_EQ(asked(c.nQueued, c.nProcessors), c.nLoaders) << c.nQueued << " tiles, " << c.nProcessors
                                                               << " processors";
    // Loaders started meanwhile took tiles: fewer wait than were asked for.
    EXPECT_FALSE(COrografViewPort::WantsAnotherLoader(2, 2, 8));
    EXPECT_TRUE(COrografViewPort::WantsAnotherLoader(2, 3, 8));
}

TEST(OrografViewPort, APaintAsksNoMoreLoadersThanTheProcessorsAndNoneWhenAllIsCached)
{
    auto pMap = DemoSeries("Demo Topo50");
    // 640 x 480 at 75 %: 3 x 3 or more tiles of 300 points, all cold. How
    // many loaders start depends on how fast the first ones drain the
    // queue: at least one, never more than p_nMost.
    auto coldThenCached = [&](int p_nMost) {
        SStarts starts;
        COrografViewPort view(pMap.get());
        view.SetThreadStarter(starts.Starter());
        Place(view, eScaling75, CProjectedPoint(1690000, 5650000));
        CPicture picture;
        DrawAll(view, picture);
        EXPECT_GE(view.CacheCount(), 9);
        EXPECT_GE(view.LoadersStarted(), 1);
        EXPECT_LE(view.LoadersStarted(), p_nMost);
        EXPECT_EQ(starts.nAsked, view.LoadersStarted());
        EXPECT_EQ(PinnedCount(view, *pMap), 0);

        // Everything cached and loaded: no loader starts; the picture is
        // the same.
        const int nAsked = starts.nAsked;
        CPicture again;
        DrawAll(view, again);
        EXPECT_EQ(view.LoadersStarted(), 0);
        EXPECT_EQ(starts.nAsked, nAsked);
        EXPECT_TRUE(again.SameAs(picture));
    };
    for (int nProcessors : {1, 2, 4, 16}) {
        SCOPED_TRACE(testing::Message() << nProcessors << " processors");
        CProcessors processors(nProcessors);
        coldThenCached(std::min(nProcessors, COrografViewPort::kMaxLoaders));
    }
    // Two processors allowed (taskset -c 0,1) on a larger machine: at most two.
    SCOPED_TRACE("two allowed");
    testsupport::CScopedAffinity affinity(2);
    ASSERT_GT(affinity.Allowed(), 0);
    coldThenCached(affinity.Allowed());
}

TEST(OrografViewPort, ZoomedFarOutADragReadsOnlyTheTilesItUncovers)
{
    // Tiles of 8 x 8 points at 2 %, 100 columns of them, wider than the
    // view: the view's 80 x 60 places hold 80 columns of tiles and as many
    // places beyond the series. A 100-point drag uncovers 10 to 14 columns.
    // Pictures and drawn vector tiles alike: each tile keeps the 8 x 8
    // pixels it is shown at (a vector tile none of its features but the
    // names), so that thousands fit the budget together.
    struct SCase {
        const char* szSeries;
        int nRows;
    };
    for (const SCase& c : {SCase{"Demo Topo50", 30}, SCase{"Demo Vector50", 8}}) {
        SCOPED_TRACE(c.szSeries);
        displaytest::CTileCopies series(testsupport::ReadWholeFile(static_cast<const char*>(
                                            DemoSeries(c.szSeries)->SegmentFileName(Topo50Tile(1, 1)))),
                                        100, c.nRows, c.szSeries);
        const CProjectedPoint ptMiddle(1680000 + 50 * 4000, 5660000 - c.nRows / 2 * 4000);
        COrografViewPort view(series.Map());
        Place(view, eScaling2, ptMiddle);
        CPicture first;
        DrawAll(view, first);
        EXPECT_GE(view.SegmentsLoaded(), 80 * c.nRows);
        EXPECT_LE(view.ApproxMemoryUsed(), uint64_t(view.CacheCount()) * 4096);

        // The whole view painted again (as when a window over it goes), then
        // after the drag.
        CPicture again;
        DrawAll(view, again);
        EXPECT_EQ(view.SegmentsLoaded(), 0);
        EXPECT_TRUE(again.SameAs(first));
        view.Move(100, 0);
        CPicture dragged;
        DrawAll(view, dragged);
        EXPECT_GT(view.SegmentsLoaded(), 0);
        EXPECT_LE(view.SegmentsLoaded(), 14 * c.nRows);

        // What a view placed there at once shows.
        COrografViewPort cold(series.Map());
        Place(cold, eScaling2, ptMiddle);
        cold.Move(100, 0);
        CPicture reference;
        DrawAll(cold, reference);
        EXPECT_TRUE(dragged.SameAs(reference));
    }
}

TEST(OrografViewPort, TheTilesOfTheViewStayWhenTheyOutweighTheBudgetAndGoOnceOutOfIt)
{
    // 100 %: 3 x 3 or 4 tiles of 400 points in view, 640 kB each, against a
    // 1 MB budget.
    auto pMap = DemoSeries("Demo Topo50");
    COrografViewPort view(pMap.get());
    view.SetCacheBudget(1000000);
    Place(view, eScaling100, CProjectedPoint(1690000, 5650000));
    CPicture first, again;
    DrawAll(view, first);
    const int nShown = view.CacheCount();
    EXPECT_EQ(view.SegmentsLoaded(), nShown);
    EXPECT_GE(nShown, 6);
    DrawAll(view, again);
    EXPECT_EQ(view.SegmentsLoaded(), 0);
    EXPECT_EQ(view.CacheCount(), nShown);
    EXPECT_TRUE(again.SameAs(first));
    // One tile further east: one column is read, the tiles shared stay,
    // the column left behind goes.
    view.Move(-400, 0);
    DrawAll(view, again);
    EXPECT_GT(view.SegmentsLoaded(), 0);
    EXPECT_LE(view.SegmentsLoaded(), 3);
    EXPECT_EQ(view.CacheCount(), nShown);
    EXPECT_EQ(PinnedCount(view, *pMap), 0);
}

TEST(OrografViewPort, RefusedThreadsStillDrawEveryTile)
{
    auto pMap = DemoSeries("Demo Topo50");
    CProcessors processors(4);
    CPicture reference;
    {
        COrografViewPort view(pMap.get());
        Place(view, eScaling50, CProjectedPoint(1692000, 5649000));
        DrawAll(view, reference);
    }
    for (const std::vector<int>& vRefused : {std::vector<int>{1}, std::vector<int>{2, 4}, std::vector<int>{1, 2, 3, 4}}) {
        SStarts starts;
        starts.vRefused = vRefused;
        COrografViewPort view(pMap.get());
        view.SetThreadStarter(starts.Starter());
        Place(view, eScaling50, CProjectedPoint(1692000, 5649000));
        CPicture picture;
        DrawAll(view, picture);
        EXPECT_TRUE(picture.SameAs(reference)) << vRefused.size();
    }
}

TEST(OrografViewPort, CachingOffDeletesEachTileAfterDrawingIt)
{
    auto pMap = DemoSeries("Demo Topo50");
    COrografViewPort view(pMap.get());
    Place(view, eScaling50, CProjectedPoint(1692000, 5649000));
    CPicture cached, uncached;
    DrawAll(view, cached);
    const int nCached = view.CacheCount();
    EXPECT_GT(nCached, 1);
    EXPECT_EQ(PinnedCount(view, *pMap), 0);
    view.ClearCache();
    view.SetCacheSegments(false);
    DrawAll(view, uncached);  // the sanitizer sees any tile left behind
    EXPECT_EQ(view.CacheCount(), 0);
    EXPECT_TRUE(uncached.SameAs(cached));
}

TEST(OrografViewPort, AnUnpositionedViewDrawsNothingAPositionedOneDrawsFeaturesLast)
{
    auto pMap = DemoSeries("Demo Topo50");
    CCountingViewPort view(pMap.get());
    view.SetCGViewPort(CRect2D(0, 0, kWidth, kHeight));
    view.SetScale(eScaling100, true);
    CPicture picture, blank;
    DrawAll(view, picture);
    EXPECT_TRUE(picture.SameAs(blank));
    EXPECT_EQ(view.CacheCount(), 0);
    EXPECT_EQ(view.m_nFeatureDraws, 0);
    // The context is the viewport's only while it paints.
    EXPECT_EQ(view.CurrentContext(), nullptr);

    view.SetCenter(CProjectedPoint(1690000, 5650000));
    const CRect2D rectDirty(5, 6, 70, 80);
    view.Draw(picture.Context(), false, rectDirty);
    EXPECT_EQ(view.m_nFeatureDraws, 1);
    EXPECT_EQ(view.m_rectFeatures, rectDirty);
}

TEST(OrografViewPort, ClicksNearTheLastHitGiveItWithoutASearch)
{
    auto pMap = DemoSeries("Demo Topo50");
    CCountingViewPort view(pMap.get());
    Place(view, eScaling100, CProjectedPoint(1690000, 5650000));
    CFeature feature(42);
    CPoint2D pt{100, 100};
    EXPECT_EQ(view.HitTest(pt), 0u);  // nothing there: no last hit
    view.m_pHit = &feature;
    pt = {100.5, 100};
    EXPECT_EQ(view.HitTest(pt), 42u);
    EXPECT_EQ(view.m_nSearches, 2);
    CProjectedPoint ptExpected;
    view.ClientToProjected(pt, ptExpected);
    EXPECT_EQ(view.m_ptSearched, ptExpected);
    // Less than 3 points away on both axes: the last hit without a search.
    struct SClick {
        CPoint2D pt;
        bool bSearches;
    };
    const SClick aClicks[] = {{{102.5, 102}, false}, {{98.6, 97.6}, false}, {{103.5, 100}, true}, {{100.5, 103}, true}};
    for (const SClick& c : aClicks) {
        pt = {100.5, 100};
        view.m_pHit = nullptr;
        view.HitTest(pt);  // forgets the last hit
        view.m_pHit = &feature;
        view.HitTest(pt);  // the last hit point is (100.5, 100) again
        const int nBefore = view.m_nSearches;
        CPoint2D ptClick = c.pt;
        EXPECT_EQ(view.HitTest(ptClick), 42u);
        EXPECT_EQ(view.m_nSearches - nBefore, c.bSearches ? 1 : 0) << ptClick.x << " " << ptClick.y;
    }
    // Moving forgets the last hit.
    view.m_nSearches = 0;
    view.Move(0, 0);
    EXPECT_EQ(view.HitTest(pt), 42u);
    EXPECT_EQ(view.m_nSearches, 1);
}

TEST(OrografViewPort, MoveShiftsTheGroundByWholePoints)
{
    auto pMap = DemoSeries("Demo Topo50");
    COrografViewPort view(pMap.get());
    Place(view, eScaling50, CProjectedPoint(1690000, 5650000));  // 0.05 point a metre
    const double dLeft = view.Left(), dTop = view.Top(), dBottom = view.Bottom();
    view.Move(3, -2);
    EXPECT_DOUBLE_EQ(view.Left(), dLeft - 60);
    EXPECT_DOUBLE_EQ(view.Top(), dTop - 40);
    EXPECT_DOUBLE_EQ(view.Bottom(), dBottom - 40);
}

// ------------------------------------------------------------------ registration

// Each pixel shows the source tiles smoothed as the step smooths them
// (enlarged: interpolated linearly across tile edges; at 100 %: copied;
// reduced: averaged over the pixel), each tile between the whole points
// nearest its ground edges. The same picture moved by one pixel fails, so a
// tile drawn a pixel off does too.
TEST(OrografViewPortPicture, TilesLieOnTheirGroundAtEveryStep)
{
    struct SSeries {
        const char* szName;
        CProjectedPoint ptCentre;
    };
    for (const SSeries& s : {SSeries{"Demo Topo50", CProjectedPoint(1691237, 5650411)},
                             SSeries{"Demo Topo250", CProjectedPoint(1692111, 5649999)}}) {
        auto pMap = DemoSeries(s.szName);
        const CMosaic mosaic(*pMap);
        for (int nStep = pMap->MinScale(); nStep <= pMap->MaxScale(); ++nStep) {
            const auto eStep = static_cast<EScaling>(nStep);
            SCOPED_TRACE(std::string(s.szName) + " step " + std::to_string(nStep));
            COrografViewPort view(pMap.get());
            Place(view, eStep, s.ptCentre);
            CPicture picture;
            DrawAll(view, picture);
            // A tile whose size is no whole number of points (33 %) is drawn
            // stretched by a point into every other place: not compared.
            const double dTilePoints = pMap->SourceSegmentSize().X() * view.ScaleX();
            if (std::abs(dTilePoints - std::round(dTilePoints)) > 1e-6)
                continue;
            // Levels a pixel may be off: the rounding of the resampling, the
            // averaging's, and below 33 % what the JPEG decoder's reduction
            // rings at lines.
            const int nSlack = eStep == eScaling100  ? 0
                               : eStep > eScaling100 ? 2
                               : eStep > eScaling33  ? 4
                                                     : kReducedSlack;
            std::vector<CMosaic::SPlace> aColumns, aRows;
            for (int x = 0; x < kWidth; ++x)
                aColumns.push_back(mosaic.PlaceX(view, x));
            for (int y = 0; y < kHeight; ++y)
                aRows.push_back(mosaic.PlaceY(view, y));
            // Pixels off, the picture shifted p_nShift pixels east.
            const auto wrong = [&](int p_nShift, bool p_bReport) {
                int nWrong = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 1; x < kWidth - 1; ++x) {
                        const uint32_t nColour = picture.At(x - p_nShift, y);
                        const CMosaic::SPlace& c = aColumns[static_cast<size_t>(x)];
                        const CMosaic::SPlace& r = aRows[static_cast<size_t>(y)];
                        for (int k = 0; k < 3; ++k) {
                            const double d = mosaic.Smoothed(c.d, r.d, std::min(c.dScale, r.dScale), k);
                            const int n = CMosaic::Channel(nColour, k);
                            if (std::abs(n - d) > nSlack + 0.5) {
                                if (p_bReport && nWrong < 3)
                                    ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": " << n
                                                  << " against " << d;
                                ++nWrong;
                                break;
                            }
                        }
                    }
                return nWrong;
            };
            const int nWrong = wrong(0, true);
            EXPECT_EQ(nWrong, 0);
            EXPECT_GT(wrong(1, false), 100);
            if (const char* szKeep = getenv("OROGRAF_KEEP_PICTURES"))
                picture.WritePng(std::string(szKeep) + "/" + pMap->SeriesId() + "-" + std::to_string(nStep) + ".png");
        }
    }
}

// Tiles enlarged on screen meet as if they had been joined first and
// enlarged as one picture: near a vertical and a horizontal tile edge (four
// tiles meeting), every pixel lies within kJoinedBound levels of the joined
// tiles enlarged by linear interpolation, placed where the view puts the
// tiles' corner; the step from the column (row) before the edge to the one
// after it is the joined picture's, neither a repeated column nor a jump.
TEST(OrografViewPortPicture, EnlargedTilesMeetAsIfJoinedFirst)
{
    // Levels of 255: the interpolation weights are kept in 256ths.
    constexpr double kJoinedBound = 2;
    // Columns (rows) compared on each side of the edge.
    constexpr int kReach = 10;
    struct SSeries {
        const char* szName;
        const char* szPlain;  // its tiles as plain JPEG files
        CProjectedPoint ptCorner;
    };
    for (const SSeries& s : {SSeries{"Demo Topo50", "Demo Topo50", CProjectedPoint(1692000, 5652000)},
                             SSeries{"Demo Topo50 Enciphered", "Demo Topo50", CProjectedPoint(1696000, 5648000)},
                             SSeries{"Demo Topo250", "Demo Topo250", CProjectedPoint(1696000, 5644000)}}) {
        auto pMap = DemoSeries(s.szName), pPlain = DemoSeries(s.szPlain);
        // Four tiles meet there.
        const CProjectedRect rectSouthEast =
            pMap->SegmentRect(CProjectedPoint(s.ptCorner.East() + 1, s.ptCorner.North() - 1));
        ASSERT_EQ(rectSouthEast.Left(), s.ptCorner.East());
        ASSERT_EQ(rectSouthEast.Top(), s.ptCorner.North());
        const CMosaic mosaic(*pPlain);
        for (EScaling eStep : {eScaling150, eScaling200, eScaling300, eScaling400}) {
            if (eStep > pMap->MaxScale())
                continue;
            SCOPED_TRACE(std::string(s.szName) + " step " + std::to_string(eStep));
            COrografViewPort view(pMap.get());
            // The corner a little off the view's middle.
            Place(view, eStep, CProjectedPoint(s.ptCorner.East() + 37, s.ptCorner.North() - 23));
            CPicture picture;
            DrawAll(view, picture);
            const double dScale = view.ScaleX() * mosaic.MetresPerPixel();
            const int xEdge = static_cast<int>(std::lround((s.ptCorner.East() - view.Left()) * view.ScaleX()));
            const int yEdge =
                kHeight - static_cast<int>(std::lround((s.ptCorner.North() - view.Bottom()) * view.ScaleY()));
            ASSERT_TRUE(xEdge > kReach && xEdge < kWidth - kReach && yEdge > kReach && yEdge < kHeight - kReach);
            const double u0 = mosaic.U(s.ptCorner.East()), v0 = mosaic.V(s.ptCorner.North());
            const auto joined = [&](int x, int y, int k) {
                return mosaic.Bilinear(u0 + (x + 0.5 - xEdge) / dScale, v0 + (y + 0.5 - yEdge) / dScale, k);
            };
            const auto drawn = [&](int x, int y, int k) { return CMosaic::Channel(picture.At(x, y), k); };
            double dWorst = 0;
            int xWorst = 0, yWorst = 0;
            const auto compare = [&](int x, int y) {
                for (int k = 0; k < 3; ++k) {
                    const double d = std::abs(drawn(x, y, k) - joined(x, y, k));
                    if (d > dWorst) {
                        dWorst = d;
                        xWorst = x;
                        yWorst = y;
                    }
                }
            };
            // Sums of the steps across the edges, drawn and joined.
            double dStepDrawn = 0, dStepJoined = 0;
            int nSteps = 0;
            for (int a = 0; a < kWidth; ++a) {
                for (int d = -kReach; d < kReach; ++d) {
                    if (a < kHeight)
                        compare(xEdge + d, a);
                    compare(a, yEdge + d);
                }
                for (int k = 0; k < 3; ++k) {
                    if (a < kHeight) {
                        dStepDrawn += std::abs(drawn(xEdge, a, k) - drawn(xEdge - 1, a, k));
                        dStepJoined += std::abs(joined(xEdge, a, k) - joined(xEdge - 1, a, k));
                        ++nSteps;
                    }
                    dStepDrawn += std::abs(drawn(a, yEdge, k) - drawn(a, yEdge - 1, k));
                    dStepJoined += std::abs(joined(a, yEdge, k) - joined(a, yEdge - 1, k));
                    ++nSteps;
                }
            }
            EXPECT_LE(dWorst, kJoinedBound) << "at " << xWorst << ", " << yWorst << " (edges at " << xEdge << ", "
                                            << yEdge << ")";
            EXPECT_NEAR(dStepDrawn / nSteps, dStepJoined / nSteps, 0.5);
            if (const char* szKeep = getenv("OROGRAF_KEEP_PICTURES"))
                picture.WritePng(std::string(szKeep) + "/seam-" + pMap->SeriesId() + "-" + std::to_string(eStep) +
                                 ".png");
        }
    }
}

TEST(OrografViewPortPicture, TheEncipheredCopyDrawsTheSamePicture)
{
    auto pPlain = DemoSeries("Demo Topo50"), pEnciphered = DemoSeries("Demo Topo50 Enciphered");
    for (EScaling eStep : {eScaling33, eScaling100, eScaling400}) {
        CPicture plain, enciphered;
        COrografViewPort viewPlain(pPlain.get()), viewEnciphered(pEnciphered.get());
        Place(viewPlain, eStep, CProjectedPoint(1693333, 5651111));
        Place(viewEnciphered, eStep, CProjectedPoint(1693333, 5651111));
        DrawAll(viewPlain, plain);
        DrawAll(viewEnciphered, enciphered);
        EXPECT_TRUE(enciphered.SameAs(plain)) << eStep;
    }
}

// ------------------------------------------------------------------ tiles drawn smaller

namespace {

// An RGB picture, row 0 at the top, channels as doubles.
struct SRgb {
    int nWidth = 0, nHeight = 0;
    std::vector<double> ad;  // 3 a pixel
    double& At(int x, int y, int k) { return ad[(static_cast<size_t>(y) * nWidth + x) * 3 + k]; }
    double Luminance(int x, int y) { return (At(x, y, 0) + At(x, y, 1) + At(x, y, 2)) / 3; }
};

SRgb DecodeWhole(const std::string& p_strJpeg)
{
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, nSub = 0, nSpace = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(p_strJpeg.data());
    EXPECT_EQ(tjDecompressHeader3(h, p, p_strJpeg.size(), &w, &hgt, &nSub, &nSpace), 0);
    std::vector<unsigned char> a(static_cast<size_t>(w) * hgt * 3);
    EXPECT_EQ(tjDecompress2(h, p, p_strJpeg.size(), a.data(), w, 0, hgt, TJPF_RGB, TJFLAG_ACCURATEDCT), 0);
    tjDestroy(h);
    SRgb rgb{w, hgt, std::vector<double>(a.begin(), a.end())};
    return rgb;
}

// Each pixel of a w x h picture the mean of the source pixels it covers,
// parts of pixels weighed by their part.
SRgb BoxFiltered(SRgb& p_source, int p_nWidth, int p_nHeight)
{
    const auto weights = [](int p_nFrom, int p_nTo, int i) {
        const double s = static_cast<double>(p_nFrom) / p_nTo, a = i * s, b = (i + 1) * s;
        std::vector<std::pair<int, double>> v;
        for (int n = static_cast<int>(a); n < b && n < p_nFrom; ++n)
            v.emplace_back(n, (std::min<double>(b, n + 1) - std::max<double>(a, n)) / s);
        return v;
    };
    SRgb out{p_nWidth, p_nHeight, std::vector<double>(static_cast<size_t>(p_nWidth) * p_nHeight * 3)};
    for (int y = 0; y < p_nHeight; ++y)
        for (int x = 0; x < p_nWidth; ++x)
            for (const auto& [sy, wy] : weights(p_source.nHeight, p_nHeight, y))
                for (const auto& [sx, wx] : weights(p_source.nWidth, p_nWidth, x))
                    for (int k = 0; k < 3; ++k)
                        out.At(x, y, k) += wx * wy * p_source.At(sx, sy, k);
    return out;
}

// The tile of that JPEG loaded as the view loads it for the step and drawn
// into its own rectangle.
SRgb DrawnTile(const std::string& p_strJpeg, EScaling p_eStep)
{
    testsupport::CTempFolder folder;
    auto pMap = DemoSeries("Demo Topo50", folder.Path());
    const CProjectedPoint pt = Topo50Tile(0, 0);
    const std::filesystem::path path(static_cast<const char*>(pMap->PrimarySegmentFileName(pt)));
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(testsupport::WriteWholeFile(path.string(), p_strJpeg));
    COrografViewPort view(pMap.get());
    Place(view, p_eStep, pt);
    const int n = static_cast<int>(pMap->SourceSegmentSize().X() * view.ScaleX() + 0.5);
    std::unique_ptr<CMapSegment> pTile(pMap->MapSegment(pt, CSize(n, n), false, false, false, kDrawLayer2));
    pTile->Load(false, false);
    CBitmapContext context(n, n, platform::EPixelFormat::kRGBX);
    pTile->Draw(&context, CRect2D(0, 0, n, n));
    SRgb rgb{n, n, std::vector<double>(static_cast<size_t>(n) * n * 3)};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int k = 0; k < 3; ++k)
                rgb.At(x, y, k) = context.Data()[y * context.BytesPerRow() + x * 4 + k];
    return rgb;
}

// A white tile of the demo size with one-pixel black lines: the diagonal
// from the top left and a column at x = 201.
std::string LinesJpeg(int p_nSide)
{
    std::vector<unsigned char> a(static_cast<size_t>(p_nSide) * p_nSide * 3, 255);
    for (int i = 0; i < p_nSide; ++i)
        for (size_t k = 0; k < 3; ++k) {
            a[(static_cast<size_t>(i) * p_nSide + i) * 3 + k] = 0;
            a[(static_cast<size_t>(i) * p_nSide + 201) * 3 + k] = 0;
        }
    return displaytest::RgbJpeg(a, p_nSide, p_nSide, 100);
}

}  // namespace

// A tile drawn smaller than its pixels shows each screen pixel as the mean
// of the tile pixels it covers: close to a box filter of the whole tile,
// and a line one tile pixel wide stays a line, in every row, where keeping
// every n-th pixel would drop it from most rows. At 100 % the tile is drawn
// pixel for pixel.
TEST(OrografViewPortPicture, TilesDrawnSmallerAreAveragedNotThinnedOut)
{
    auto pDemo = DemoSeries("Demo Topo50");
    const std::string strDemo =
        testsupport::ReadWholeFile(static_cast<const char*>(pDemo->SegmentFileName(Topo50Tile(2, 2))));
    ASSERT_FALSE(strDemo.empty());
    SRgb demo = DecodeWhole(strDemo);
    const int nSide = demo.nWidth;
    const std::string strLines = LinesJpeg(nSide);
    SRgb lines = DecodeWhole(strLines);
    // Mean difference of a channel from the box filter, in levels of 255.
    constexpr double kMeanBound = 2.0;
    for (EScaling eStep : {eScaling100, eScaling75, eScaling50, eScaling33}) {
        SCOPED_TRACE(eStep);
        SRgb drawn = DrawnTile(strDemo, eStep);
        SRgb reference = BoxFiltered(demo, drawn.nWidth, drawn.nHeight);
        double dSum = 0;
        for (size_t i = 0; i < drawn.ad.size(); ++i)
            dSum += std::abs(drawn.ad[i] - reference.ad[i]);
        const double dMean = dSum / static_cast<double>(drawn.ad.size());
        EXPECT_LE(dMean, eStep == eScaling100 ? 0.0 : kMeanBound);

        // Each row shows both lines within a pixel of where they lie, at
        // least a third as dark as the tile pixels they are averaged into
        // would make them.
        SRgb drawnLines = DrawnTile(strLines, eStep);
        const int n = drawnLines.nWidth;
        const double f = static_cast<double>(n) / nSide;
        const double dDarkest = 255 - 255 * f / 3;
        int nBroken = 0;
        for (int y = 1; y < n - 1; ++y) {
            for (const int xLine : {y, static_cast<int>(201 * f)}) {
                double dMin = 255;
                for (int x = std::max(0, xLine - 1); x <= std::min(n - 1, xLine + 1); ++x)
                    dMin = std::min(dMin, drawnLines.Luminance(x, y));
                if (dMin > dDarkest && nBroken++ < 3)
                    ADD_FAILURE() << "no line near " << xLine << ", " << y << " (" << dMin << ")";
            }
        }
        EXPECT_EQ(nBroken, 0);
        if (eStep == eScaling100) {
            EXPECT_EQ(drawnLines.ad, lines.ad);
        }
    }
}

// The print preview and the navigator draw the view through a scaled
// context: tiles of one colour must meet without a lighter line between
// them at every scale, and fill the view whole.
TEST(OrografViewPortPicture, TilesMeetWithoutASeamInAScaledContext)
{
    std::vector<unsigned char> aRgb(400 * 400 * 3);
    for (size_t i = 0; i < aRgb.size(); i += 3) {
        aRgb[i] = 40;
        aRgb[i + 1] = 110;
        aRgb[i + 2] = 60;
    }
    displaytest::CTileCopies series(displaytest::RgbJpeg(aRgb, 400, 400, 100));
    for (EScaling eStep : {eScaling100, eScaling50}) {
        for (double dScale : {0.37, 0.5, 0.61, 0.7071, 0.83, 1.3}) {
            SCOPED_TRACE(std::to_string(eStep) + " at " + std::to_string(dScale));
            COrografViewPort view(series.Map());
            // Off the tiles' grid by a fraction of a point.
            Place(view, eStep, CProjectedPoint(Topo50Tile(20, 12).East() + 1237, Topo50Tile(20, 12).North() - 611));
            const int nWidth = static_cast<int>(kWidth * dScale), nHeight = static_cast<int>(kHeight * dScale);
            CBitmapContext context(nWidth, nHeight, platform::EPixelFormat::kRGBX);
            context.ScaleCTM(dScale, dScale);
            view.Draw(&context, false, CRect2D(0, 0, kWidth, kHeight));
            int nOff = 0;
            for (int y = 0; y < nHeight; ++y)
                for (int x = 0; x < nWidth; ++x) {
                    const uint8_t* p = context.Data() + y * context.BytesPerRow() + x * 4;
                    if ((std::abs(p[0] - 40) > 2 || std::abs(p[1] - 110) > 2 || std::abs(p[2] - 60) > 2) && nOff++ < 3)
                        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int{p[0]} << " " << int{p[1]} << " "
                                      << int{p[2]};
                }
            EXPECT_EQ(nOff, 0);
        }
    }
}

// A view lets its series' decoded pictures go once it no longer shows the
// tiles enlarged (a step at or below 100 %, or the view gone); a second
// view still showing them enlarged keeps them.
TEST(OrografViewPortPicture, DecodedPicturesGoWhenNoViewShowsThemEnlarged)
{
    auto pMap = DemoSeries("Demo Topo50");
    const CProjectedPoint pt(1692037, 5651977);
    CDecodedTiles& tiles = pMap->DecodedTiles();
    CPicture picture;
    {
        COrografViewPort view(pMap.get());
        Place(view, eScaling300, pt);
        DrawAll(view, picture);
        EXPECT_GT(tiles.BytesHeld(), 0u);
        Place(view, eScaling100, pt);
        DrawAll(view, picture);
        EXPECT_EQ(tiles.BytesHeld(), 0u);
        Place(view, eScaling400, pt);
        DrawAll(view, picture);
        EXPECT_GT(tiles.BytesHeld(), 0u);
        {
            COrografViewPort other(pMap.get());
            Place(other, eScaling200, pt);
            DrawAll(other, picture);
        }
        EXPECT_GT(tiles.BytesHeld(), 0u);
    }
    EXPECT_EQ(tiles.BytesHeld(), 0u);
}

// ------------------------------------------------------------------ tiles that cannot be read

// Three tiles around a corner cannot be read whole: one cut off in the
// middle of its data, one of random bytes, one that cannot be opened (no
// read permission; as root, which reads any file, a folder in its place).
// The good tile beside them is drawn as in the whole series; the cut-off
// one shows the rows its data holds, as the whole file draws them, and the
// ground below; the other two the ground. The series keeps one of them to
// be said, and a damaged neighbour lends an enlarged tile nothing.
TEST(OrografViewPortPicture, TilesThatCannotBeReadShowTheGroundAndACutOffTileItsRows)
{
    auto pWhole = DemoSeries("Demo Topo50");
    testsupport::CTempFolder folder;
    auto pMap = DemoSeries("Demo Topo50", folder.Path());
    const auto tilePath = [](CSourceMap& p_map, int c, int r) {
        return std::string(static_cast<const char*>(p_map.PrimarySegmentFileName(Topo50Tile(c, r))));
    };
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            const std::string strTarget = tilePath(*pMap, c, r);
            std::filesystem::create_directories(std::filesystem::path(strTarget).parent_path());
            ASSERT_TRUE(testsupport::WriteWholeFile(strTarget, testsupport::ReadWholeFile(tilePath(*pWhole, c, r))));
        }
    const std::string strCut = tilePath(*pMap, 1, 1), strRandom = tilePath(*pMap, 2, 1),
                      strUnreadable = tilePath(*pMap, 1, 2);
    const std::string strJpeg = testsupport::ReadWholeFile(strCut);
    const size_t nData = strJpeg.find("\xFF\xDA");
    ASSERT_NE(nData, std::string::npos);
    ASSERT_TRUE(testsupport::WriteWholeFile(strCut, strJpeg.substr(0, nData + (strJpeg.size() - nData) / 2)));
    ASSERT_TRUE(testsupport::WriteWholeFile(strRandom, testsupport::RandomBytes(strJpeg.size(), 7)));
    if (geteuid() != 0) {
        std::filesystem::permissions(strUnreadable, std::filesystem::perms::none);
    } else {
        std::filesystem::remove(strUnreadable);
        std::filesystem::create_directory(strUnreadable);
    }
    const uint32_t nGround = MapBackground();
    // The corner the four tiles (1..2, 1..2) meet at.
    const CProjectedPoint ptCorner(1688000, 5652000);
    for (EScaling eStep : {eScaling50, eScaling100, eScaling200}) {
        SCOPED_TRACE("step " + std::to_string(eStep));
        COrografViewPort viewWhole(pWhole.get()), view(pMap.get());
        Place(viewWhole, eStep, ptCorner);
        Place(view, eStep, ptCorner);
        CPicture whole, picture;
        DrawAll(viewWhole, whole);
        DrawAll(view, picture);
        const int xEdge = static_cast<int>(std::lround((ptCorner.East() - view.Left()) * view.ScaleX()));
        const int yEdge = kHeight - static_cast<int>(std::lround((ptCorner.North() - view.Bottom()) * view.ScaleY()));
        const int nTile = static_cast<int>(std::lround(pMap->SourceSegmentSize().X() * view.ScaleX()));
        // Each tile's pixels on screen, a few pixels inside its edges (those
        // next to a damaged neighbour are the tile's own edge, repeated).
        struct SArea {
            int x0, y0, x1, y1;
        };
        const auto area = [&](int c, int r) {
            const int x = xEdge + (c - 2) * nTile, y = yEdge + (r - 2) * nTile;
            return SArea{std::max(0, x + 3), std::max(0, y + 3), std::min(kWidth, x + nTile - 3),
                         std::min(kHeight, y + nTile - 3)};
        };
        const auto rowsAs = [&](const SArea& a, int y0, int y1, const std::function<bool(int, int)>& same) {
            int nDifferent = 0;
            for (int y = std::max(a.y0, y0); y < std::min(a.y1, y1); ++y)
                for (int x = a.x0; x < a.x1; ++x)
                    nDifferent += !same(x, y);
            return nDifferent;
        };
        const auto asWhole = [&](int x, int y) { return picture.At(x, y) == whole.At(x, y); };
        const auto ground = [&](int x, int y) { return picture.At(x, y) == nGround; };
        // The good tile, south-east of the corner.
        EXPECT_EQ(rowsAs(area(2, 2), 0, kHeight, asWhole), 0);
        EXPECT_NE(whole.At(xEdge + 10, yEdge + 10), nGround);
        EXPECT_EQ(rowsAs(area(2, 1), 0, kHeight, ground), 0);
        EXPECT_EQ(rowsAs(area(1, 2), 0, kHeight, ground), 0);
        // The cut-off tile: its top quarter as the whole file, its bottom
        // quarter the ground.
        const SArea cut = area(1, 1);
        const int yTop = yEdge - nTile;
        EXPECT_EQ(rowsAs(cut, yTop, yTop + nTile / 4, asWhole), 0);
        EXPECT_EQ(rowsAs(cut, yEdge - nTile / 4, yEdge, ground), 0);
        if (const char* szKeep = getenv("OROGRAF_KEEP_PICTURES"))
            picture.WritePng(std::string(szKeep) + "/unreadable-tiles-" + std::to_string(eStep) + ".png");
    }
    const std::string strSaid = pMap->UnreadableTile();
    EXPECT_TRUE(strSaid.find(strCut) != std::string::npos || strSaid.find(strRandom) != std::string::npos ||
                strSaid.find(strUnreadable) != std::string::npos)
        << strSaid;
    EXPECT_TRUE(pWhole->UnreadableTile().empty());
}
