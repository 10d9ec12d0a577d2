// The raster view's paint on the demo series: which tiles a dirty rectangle
// fetches, how many loader threads run, cached tiles, caching off, failed
// thread starts, unpositioned views, hit tests near the last hit, and the
// picture registered on the ground at every zoom step against tiles decoded
// by libjpeg-turbo and placed by the test itself. Views made, drawn and
// destroyed a thousand times with cold tiles (also run by scripts/tsan).

#include "display/OrografViewPort.h"

#include "display/ViewportFeatures.h"
#include "foundation/Locks.h"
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
#include <memory>
#include <string>
#include <vector>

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
// pixels it stands for.
constexpr int kDecoderSlack = 16;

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
class CMosaic {
public:
    explicit CMosaic(CSourceMap& p_map)
        : m_nTileMetres(p_map.SourceSegmentSize().X()), m_nTilePixels(p_map.SourceSegmentPixelSize().cx),
          m_nWest(p_map.Origin().East()), m_nNorth(p_map.Origin().North()),
          m_nColumns((24000 + m_nTileMetres - 1) / m_nTileMetres), m_nRows((20000 + m_nTileMetres - 1) / m_nTileMetres),
          m_aPixels(static_cast<size_t>(m_nColumns * m_nTilePixels) * m_nRows * m_nTilePixels, kBackground)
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
    }

    // Metres of ground a source pixel covers.
    double MetresPerPixel() const { return static_cast<double>(m_nTileMetres) / m_nTilePixels; }

    // Whether the colour could be made of the source pixels within the reach
    // (in source pixels) of the ground point: each channel within their
    // range, give or take p_nSlack (a tile reduced by the JPEG decoder
    // rings a little at edges).
    bool Near(double p_dEast, double p_dNorth, double p_dReach, uint32_t p_nColour, int p_nSlack = 0) const
    {
        const double u = (p_dEast - m_nWest) / MetresPerPixel(), v = (m_nNorth - p_dNorth) / MetresPerPixel();
        int anLow[3] = {255, 255, 255}, anHigh[3] = {0, 0, 0};
        for (int y = static_cast<int>(std::floor(v - p_dReach)); y <= static_cast<int>(std::floor(v + p_dReach)); ++y)
            for (int x = static_cast<int>(std::floor(u - p_dReach)); x <= static_cast<int>(std::floor(u + p_dReach)); ++x) {
                const uint32_t nPixel = Pixel(x, y);
                for (int k = 0; k < 3; ++k) {
                    const int n = static_cast<int>((nPixel >> (8 * k)) & 0xFF);
                    anLow[k] = std::min(anLow[k], n);
                    anHigh[k] = std::max(anHigh[k], n);
                }
            }
        for (int k = 0; k < 3; ++k) {
            const int n = static_cast<int>((p_nColour >> (8 * k)) & 0xFF);
            if (n < anLow[k] - p_nSlack || n > anHigh[k] + p_nSlack)
                return false;
        }
        return true;
    }

private:
    size_t Index(int p_x, int p_y) const { return static_cast<size_t>(p_y) * m_nColumns * m_nTilePixels + p_x; }
    uint32_t Pixel(int p_x, int p_y) const
    {
        if (p_x < 0 || p_y < 0 || p_x >= m_nColumns * m_nTilePixels || p_y >= m_nRows * m_nTilePixels)
            return MapBackground();
        return m_aPixels[Index(p_x, p_y)];
    }

    int m_nTileMetres, m_nTilePixels, m_nWest, m_nNorth, m_nColumns, m_nRows;
    std::vector<uint32_t> m_aPixels;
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
            // Each picture pixel is made of the source pixels within one
            // picture pixel (and half a source pixel) of its ground.
            const double dReach = 1 / (view.ScaleX() * mosaic.MetresPerPixel()) + 0.5;
            int nWrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const double dEast = view.Left() + (x + 0.5) / view.ScaleX();
                    const double dNorth = view.Bottom() + (kHeight - y - 0.5) / view.ScaleY();
                    if (!mosaic.Near(dEast, dNorth, dReach, picture.At(x, y), kDecoderSlack) && nWrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " colour " << std::hex << picture.At(x, y) << std::dec << " reach " << dReach;
                }
            EXPECT_EQ(nWrong, 0);
            if (nWrong || getenv("OROGRAF_KEEP_PICTURES"))
                picture.WritePng((getenv("OROGRAF_KEEP_PICTURES") ? std::string(getenv("OROGRAF_KEEP_PICTURES"))
                                                                  : std::filesystem::temp_directory_path().string())
                                 + "/" + pMap->SeriesId() + "-" + std::to_string(nStep) + ".png");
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
