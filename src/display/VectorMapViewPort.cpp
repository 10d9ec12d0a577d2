/*
 * Draws a tiled vector map into two bitmaps, each the size of the view times the bitmap scale. The
 * basic bitmap holds only the tiles; the full one is a copy of it with user features and names
 * drawn over it, and Draw rebuilds whichever is dirty and then draws the full one. DrawMap asks
 * the segment manager to queue or pin each tile key under a rectangle, loads them, paints the
 * pinned tiles and passes their texts to the name manager. During a drag, Move shifts the full
 * bitmap in place and repaints the uncovered strips. The basic bitmap's pending shift is only
 * recorded, and CatchUpBasic applies it before the basic pixels are next used. After each full
 * rebuild, pinned tiles are trimmed to the visible set and the ring around the view is preloaded.
 */
#include "display/VectorMapViewPort.h"

#include "display/NameManager.h"
#include "display/ViewportFeatures.h"
#include "foundation/StringLists.h"
#include "mapdata/MapSegment.h"
#include "mapdata/MapSegmentManager.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

constexpr int kBytesPerPixel = 4;

int CeilToInt(double p_d)
{
    // Goes through float first, so a result lying only slightly above a whole number after the
    // scale arithmetic ceils to that number and not to the next one.
    return TruncatedInt(std::ceil(static_cast<double>(static_cast<float>(p_d))));
}

}  // namespace

CVectorMapViewPort::CVectorMapViewPort(CSourceMap* p_pSourceMap)
    : CBaseOrografViewPort(p_pSourceMap), m_pbyFullBits(nullptr), m_pbyBasicBits(nullptr),
      m_pSegmentManager(new CMapSegmentManager(p_pSourceMap)), m_bFullDirty(true), m_bBasicDirty(true),
      m_nBasicLagX(0), m_nBasicLagY(0), m_bBasicLost(false), m_nBitmapWidth(0), m_nBitmapHeight(0),
      m_nSegmentsRequested(0), m_nBasicRebuilds(0), m_nFullRebuilds(0),
      m_pMeasurer(nullptr), m_allocate([](size_t p_n) { return std::malloc(p_n); })
{
    // Only SQLite maps open their database here; SetCenter and DrawNames also act only for them.
    if (m_pSourceMap && m_pSourceMap->IsSQLite())
        m_pSourceMap->OpenDatabase();
}

CVectorMapViewPort::~CVectorMapViewPort()
{
    DestroyImages();
    // Read before the manager is deleted, since it cannot be asked afterwards. Freed memory is
    // handed back only after a large cache.
    const bool bGiveBack = m_pSegmentManager->HeldBytes() >= kGiveBackAfter;
    delete m_pSegmentManager;
    delete m_pNameManager;
    m_pNameManager = nullptr;
    if (bGiveBack)
        platform::GiveBackFreedMemory();
}

// ------------------------------------------------------------------ bitmaps

void CVectorMapViewPort::DestroyImages()
{
    // The contexts are dropped before the pixel buffers they draw into are freed.
    m_pFullContext.reset();
    m_pBasicContext.reset();
    std::free(m_pbyFullBits);
    std::free(m_pbyBasicBits);
    m_pbyFullBits = m_pbyBasicBits = nullptr;
    // A pending shift of the basic bitmap means nothing once its pixels are gone.
    m_nBasicLagX = m_nBasicLagY = 0;
    m_bBasicLost = false;
    m_nBitmapWidth = m_nBitmapHeight = 0;
}

void CVectorMapViewPort::CreateImages()
{
    // Rounded up: a width of 100.5 points at bitmap scale 2 gives 201 pixels. A zero or negative
    // size leaves no bitmaps, and Draw then does nothing.
    const int nWidth = CeilToInt(m_rectCGViewPort.size.width * m_dBitmapScale);
    const int nHeight = CeilToInt(m_rectCGViewPort.size.height * m_dBitmapScale);
    if (nWidth <= 0 || nHeight <= 0)
        return;
    // Print bitmaps pass the int range in bytes.
    const uint64_t nBytes = uint64_t{static_cast<unsigned>(nWidth)} * static_cast<unsigned>(nHeight) * kBytesPerPixel;
    // On a platform with a 32-bit size_t the byte count can exceed what malloc can be asked for.
    if (nBytes > SIZE_MAX)
        return;
    m_pbyFullBits = static_cast<uint8_t*>(m_allocate(static_cast<size_t>(nBytes)));
    // The second buffer is asked for only after the first succeeds. Either failure frees both, so
    // the view never holds one bitmap without the other.
    m_pbyBasicBits = m_pbyFullBits ? static_cast<uint8_t*>(m_allocate(static_cast<size_t>(nBytes))) : nullptr;
    if (!m_pbyFullBits || !m_pbyBasicBits) {
        DestroyImages();
        return;
    }
    m_nBitmapWidth = nWidth;
    m_nBitmapHeight = nHeight;
    const int nRowBytes = nWidth * kBytesPerPixel;
    m_pFullContext = std::make_unique<platform::CBitmapContext>(m_pbyFullBits, nWidth, nHeight, nRowBytes,
                                                                platform::EPixelFormat::kRGBX);
    // The full bitmap is smoothed for features and names. The basic one is not antialiased, so
    // tile pictures keep hard edges.
    m_pFullContext->SetInterpolationQuality(platform::EInterpolation::kHigh);
    m_pFullContext->SetShouldAntialias(true);
    m_pBasicContext = std::make_unique<platform::CBitmapContext>(m_pbyBasicBits, nWidth, nHeight, nRowBytes,
                                                                 platform::EPixelFormat::kRGBX);
    m_pBasicContext->SetInterpolationQuality(platform::EInterpolation::kNone);
    m_pBasicContext->SetShouldAntialias(false);
}

const uint8_t* CVectorMapViewPort::FullBits()
{
    // Drawing still held by the context is written into the bytes before they are returned.
    if (m_pFullContext)
        m_pFullContext->Flush();
    return m_pbyFullBits;
}

void CVectorMapViewPort::SetCGViewPort(platform::CRect2D p_rect)
{
    // Only a change of size is acted on: the map keeps its centre, and both bitmaps are remade at
    // the new size and marked dirty.
    if (p_rect.size.width == m_rectCGViewPort.size.width && p_rect.size.height == m_rectCGViewPort.size.height)
        return;
    const CProjectedPoint ptCenter = Center();
    CBaseOrografViewPort::SetCGViewPort(p_rect);
    SetCenter(ptCenter);
    DestroyImages();
    CreateImages();
    m_bFullDirty = m_bBasicDirty = true;
}

platform::CRect2D CVectorMapViewPort::ClientRectOfPixels(double p_dX, double p_dY, double p_dWidth,
                                                         double p_dHeight) const
{
    // Bitmap pixels to view points: at scale 2 with origin x 10, pixel x 40 becomes point x 30.
    return platform::CRect2D(m_rectCGViewPort.origin.x + p_dX / m_dBitmapScale,
                             m_rectCGViewPort.origin.y + p_dY / m_dBitmapScale, p_dWidth / m_dBitmapScale,
                             p_dHeight / m_dBitmapScale);
}

CProjectedRect CVectorMapViewPort::ProjectedViewRect()
{
    CProjectedRect rect;
    ClientToProjected(m_rectCGViewPort, rect);
    return rect;
}

// ------------------------------------------------------------------ position, scale and settings

void CVectorMapViewPort::SetCenter(CProjectedPoint p_ptCenter)
{
    CBaseOrografViewPort::SetCenter(p_ptCenter);
    if (m_pSourceMap && m_pSourceMap->IsSQLite()) {
        // The name manager is made on the first SetCenter of a SQLite map, and Draw does nothing
        // until it exists.
        if (!m_pNameManager) {
            m_pNameManager = new CNameManager(this);
            m_pNameManager->SetTextMeasurer(m_pMeasurer);
            m_pNameManager->SetLeaveOutUnreadable(true);
        }
        CProjectedRect rect = ProjectedViewRect();
        m_pNameManager->Clear(&rect);
    }
    m_bFullDirty = m_bBasicDirty = true;
}

void CVectorMapViewPort::SetScale(EScaling p_eScaling, bool p_bKeepPosition)
{
    CBaseOrografViewPort::SetScale(p_eScaling, p_bKeepPosition);
    // At a new scale every tile picture has a new size, so all segments are dropped. Names are
    // cleared only when the position is not kept.
    m_pSegmentManager->ClearAll();
    m_pSegmentManager->SetDrawLayer(m_eDrawLayer);
    if (m_pNameManager && !p_bKeepPosition) {
        CProjectedRect rect = ProjectedViewRect();
        m_pNameManager->Clear(&rect);
    }
    m_bFullDirty = m_bBasicDirty = true;
}

void CVectorMapViewPort::SetDrawLayer(EDrawLayer p_eLayer)
{
    CBaseOrografViewPort::SetDrawLayer(p_eLayer);
    m_pSegmentManager->SetDrawLayer(p_eLayer);
}

void CVectorMapViewPort::SetPrinterViewPort(bool p_b)
{
    CBaseOrografViewPort::SetPrinterViewPort(p_b);
    m_pSegmentManager->SetPrinting(p_b);
}

void CVectorMapViewPort::SetOptions(COrografOptions* p_pOptions)
{
    CBaseOrografViewPort::SetOptions(p_pOptions);
    m_pSegmentManager->SetOrografOptions(p_pOptions);
}

void CVectorMapViewPort::SetTextMeasurer(const platform::ITextMeasurer* p_pMeasurer)
{
    m_pMeasurer = p_pMeasurer;
    if (m_pNameManager)
        m_pNameManager->SetTextMeasurer(p_pMeasurer);
}

void CVectorMapViewPort::FinishMovingMap()
{
    m_bFullDirty = true;
}

void CVectorMapViewPort::InvalidateUserFeatures()
{
    m_bFullDirty = true;
}

void CVectorMapViewPort::InvalidateFeature(IViewportFeature*)
{
    m_bFullDirty = true;
}

double CVectorMapViewPort::ClientXToProjected(int p_n)
{
    // A length, not a position: no offset is added.
    return p_n / m_dScaleX;
}

double CVectorMapViewPort::ClientYToProjected(int p_n)
{
    return p_n / m_dScaleY;
}

void CVectorMapViewPort::GetFeatureDrawingBounds(IViewportFeature* p_pFeature, platform::CRect2D& p_rect)
{
    CBaseOrografViewPort::GetFeatureDrawingBounds(p_pFeature, p_rect);
    p_rect = p_rect.Intersection(m_rectCGViewPort);
}

int CVectorMapViewPort::Altitude(CProjectedPoint& p_pt)
{
    // The manager's altitude is cut to 16 bits and sign-extended.
    return static_cast<short>(m_pSegmentManager->Altitude(p_pt));
}

void CVectorMapViewPort::WorldToClient(CWorldPoint p_pt, platform::CPoint2D& p_ptClient)
{
    p_ptClient.x = CeilToInt((p_pt.East() - m_dLeft) * m_dScaleX * m_dBitmapScale + m_rectCGViewPort.origin.x);
    p_ptClient.y = CeilToInt((p_pt.North() - m_dBottom) * m_dScaleY * m_dBitmapScale + m_rectCGViewPort.origin.y);
}

unsigned CVectorMapViewPort::HitTest(platform::CPoint2D& p_pt)
{
    return HitTestNearLastHit(p_pt);
}

// ------------------------------------------------------------------ painting

void CVectorMapViewPort::Draw(platform::CGraphicsContext* p_pContext, bool, platform::CRect2D p_rectDirty)
{
    // Nothing is drawn before the view has a size and a position, a name manager and bitmaps.
    if (m_rectCGViewPort.size.width <= 0 || m_dLeft == 0 || !m_pNameManager || !m_pbyBasicBits || !p_pContext)
        return;
    p_pContext->SaveGState();
    // A full rebuild of the basic bitmap supersedes any shift still pending. It has to come before
    // the full rebuild, which copies it.
    if (m_bBasicDirty) {
        m_nBasicLagX = m_nBasicLagY = 0;
        m_bBasicLost = false;
        DrawToBasicBitmap(platform::CRect2D());
    }
    if (m_bFullDirty)
        DrawToFullBitmap();
    m_bBasicDirty = m_bFullDirty = false;
    // A printer context is not clipped to the dirty rectangle.
    if (!m_bPrinterViewPort)
        p_pContext->ClipToRect(p_rectDirty);
    // The full bitmap as it stands: nothing draws into it during this call.
    p_pContext->DrawImage(m_rectCGViewPort, m_pFullContext->ImageView());
    p_pContext->RestoreGState();
}

void CVectorMapViewPort::DrawToBasicBitmap(platform::CRect2D p_rect)
{
    if (m_rectCGViewPort.size.width <= 0 || m_dLeft == 0 || !m_pbyBasicBits || !m_pSourceMap)
        return;
    ++m_nBasicRebuilds;
    DrawMap(m_pbyBasicBits, m_pBasicContext.get(), p_rect);
}

void CVectorMapViewPort::DrawMap(uint8_t* p_pbyBits, platform::CBitmapContext* p_pPersistent, platform::CRect2D p_rect)
{
    platform::CRect2D rectPixels(0, 0, m_nBitmapWidth, m_nBitmapHeight);
    // An empty rectangle means the whole view. Otherwise the point rectangle becomes pixels from
    // the view origin: with origin x 10, rectangle x 30 and scale 2 it starts at pixel 40.
    if (p_rect.IsEmpty())
        p_rect = m_rectCGViewPort;
    else
        rectPixels = platform::CRect2D((p_rect.origin.x - m_rectCGViewPort.origin.x) * m_dBitmapScale,
                                       (p_rect.origin.y - m_rectCGViewPort.origin.y) * m_dBitmapScale,
                                       p_rect.size.width * m_dBitmapScale, p_rect.size.height * m_dBitmapScale);
    const CProjectedSize sizeSegment = m_pSourceMap->SourceSegmentSize();
    const double dTileWidth = sizeSegment.X() * m_dScaleX * m_dBitmapScale;
    const double dTileHeight = sizeSegment.Y() * m_dScaleY * m_dBitmapScale;
    CAsciiStringVector keys;
    CalculateSegmentsRequired(p_rect, &keys, nullptr);
    // Asked at the size they are drawn at, as the preloaded ring is: the
    // manager matches tiles by key alone, and a tile keeps its picture at
    // the size asked when that is small, so that one loaded for a paint
    // must look as one preloaded.
    const CSize sizeTile(CeilToInt(dTileWidth), CeilToInt(dTileHeight));
    for (int i = 0; i < keys.Count(); ++i) {
        m_pSegmentManager->QueueOrPinMapSegment(keys.GetAtConst(i), sizeTile);
        ++m_nSegmentsRequested;
    }
    // Strips of a drag mostly find their tiles pinned: no loader to start.
    const bool bLoading = m_pSegmentManager->LoadQueueCount() > 0;
    // Loaders are started before the background is filled, so loading overlaps the fill.
    if (bLoading)
        m_pSegmentManager->StartLoading();

    // The persistent context holds nothing unwritten: the temporary one
    // draws straight into the same pixels.
    p_pPersistent->Flush();
    platform::CBitmapContext context(p_pbyBits, m_nBitmapWidth, m_nBitmapHeight,
                                     m_nBitmapWidth * kBytesPerPixel, platform::EPixelFormat::kRGBX);
    context.ClipToRect(rectPixels);
    context.SetShouldAntialias(false);
    context.SetInterpolationQuality(platform::EInterpolation::kNone);
    context.SetFillColor(kBackground);
    context.FillRect(rectPixels);
    if (bLoading) {
        // This thread loads too rather than only waiting for the loaders.
        m_pSegmentManager->LoadOnCallingThread();
        m_pSegmentManager->WaitForAllLoaders();
    }
    for (int i = 0; i < keys.Count(); ++i) {
        CMapSegment* pSegment = m_pSegmentManager->GetPinnedSegment(keys.GetAtConst(i));
        if (!pSegment)
            continue;
        const float x = static_cast<float>((pSegment->Left() - m_dLeft) * m_dScaleX * m_dBitmapScale);
        const float y = static_cast<float>((pSegment->Bottom() - m_dBottom) * m_dScaleY * m_dBitmapScale);
        // Origins are floored and sizes ceiled, so neighbouring tiles overlap by up to a pixel
        // rather than leave a seam.
        pSegment->Draw(&context, platform::CRect2D(std::floor(x), std::floor(y),
                                                   std::ceil(static_cast<float>(dTileWidth)),
                                                   std::ceil(static_cast<float>(dTileHeight))));
        if (m_pNameManager)
            m_pNameManager->LoadSegmentText(pSegment);
    }
    context.Flush();
}

void CVectorMapViewPort::CalculateSegmentsRequired(const platform::CRect2D& p_rect, CAsciiStringVector* p_pKeys,
                                                   CAsciiStringVector* p_pExclude)
{
    if (!p_pKeys)
        return;
    p_pKeys->Clear();
    if (!m_pSourceMap)
        return;
    CProjectedPoint p;
    // The rectangle's top-left corner, since y grows upward here. Tiles are counted from the tile
    // that holds it.
    ClientToProjected(platform::CPoint2D{p_rect.origin.x, p_rect.origin.y + p_rect.size.height}, p);
    const CProjectedSize sizeSegment = m_pSourceMap->SourceSegmentSize();
    const int nTileWidth = CeilToInt(sizeSegment.X() * m_dScaleX * m_dBitmapScale);
    const int nTileHeight = CeilToInt(sizeSegment.Y() * m_dScaleY * m_dBitmapScale);
    if (nTileWidth <= 0 || nTileHeight <= 0)
        return;
    const CProjectedRect t = m_pSourceMap->SegmentRect(p);
    // x0 and y0 give, in pixels, the position of the first tile's corner relative to that point.
    // Columns and rows are then the rest of the width and height divided by the tile size, rounded
    // up.
    const int x0 = CeilToInt((static_cast<double>(t.Left()) - p.East()) * m_dScaleX * m_dBitmapScale);
    const int y0 = CeilToInt((static_cast<double>(t.Top()) - p.North()) * m_dScaleY * m_dBitmapScale);
    const int nColumns =
        TruncatedInt((p_rect.size.width * m_dBitmapScale - x0 + nTileWidth - 1) / static_cast<double>(nTileWidth));
    const int nRows =
        TruncatedInt((p_rect.size.height * m_dBitmapScale + y0 + nTileHeight - 1) / static_cast<double>(nTileHeight));
    // Zoomed far out a window holds tens of thousands of tiles: the keys
    // met are looked up in sets, not searched in the lists.
    std::unordered_set<std::string> setExcluded, setMet;
    for (int i = 0; p_pExclude && i < p_pExclude->Count(); ++i)
        setExcluded.insert(p_pExclude->GetAtConst(i));
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < nColumns; ++j) {
            // Whole tiles from the corner of the first one: the same keys as
            // whole tiles from p inside the grid, and the right ones west or
            // north of the grid's origin, where addresses cut toward zero and
            // the tile "containing" p lies beyond it.
            const CProjectedPoint pt(Sum32(t.Left(), TruncatedInt(double(j) * sizeSegment.X())),
                                     Sum32(t.Top(), TruncatedInt(-double(i) * sizeSegment.Y())));
            const CAsciiString strKey = m_pSourceMap->RecordKey(pt);
            std::string strMet(static_cast<const char*>(strKey));
            if (setExcluded.contains(strMet))
                continue;
            // Different grid points can give the same key, and each key is listed once, in the
            // order first met. Excluded keys are never listed.
            if (setMet.insert(std::move(strMet)).second)
                p_pKeys->AddString(strKey);
        }
    }
}

void CVectorMapViewPort::DrawToFullBitmap()
{
    if (!m_pbyFullBits)
        return;
    ++m_nFullRebuilds;
    // The basic bitmap must match the current position before it is copied.
    CatchUpBasic();
    m_pBasicContext->Flush();
    m_pFullContext->Flush();
    std::memcpy(m_pbyFullBits, m_pbyBasicBits,
                static_cast<size_t>(m_nBitmapWidth) * static_cast<size_t>(m_nBitmapHeight) * kBytesPerPixel);
    {
        platform::CBitmapContext context(m_pbyFullBits, m_nBitmapWidth, m_nBitmapHeight,
                                         m_nBitmapWidth * kBytesPerPixel, platform::EPixelFormat::kRGBX);
        context.SetShouldAntialias(true);
        context.SetInterpolationQuality(platform::EInterpolation::kNone);
        DrawUserFeatures(&context, platform::CRect2D(0, 0, m_nBitmapWidth, m_nBitmapHeight));
        // Flushed before the persistent full context draws names over the same pixels.
        context.Flush();
    }
    DrawNames(m_pFullContext.get());
    // Pinning, cache trimming and preloading follow the visible keys, so they run only once the
    // view is fully drawn.
    ManagePinnedSegments();
    m_pSegmentManager->ManageCache();
    if (m_bCacheSegments)
        InitiatePreloading();
}

void CVectorMapViewPort::DrawNames(platform::CGraphicsContext* p_pContext)
{
    if (!m_pSourceMap || !m_pSourceMap->IsSQLite() || !m_pNameManager || !p_pContext)
        return;
    p_pContext->SaveGState();
    // User feature names are dropped and loaded again on each rebuild, so changed features are
    // shown.
    m_pNameManager->RemoveUserFeatureNames(nullptr);
    m_pNameManager->LoadUserFeatures(m_pUserFeatureCollection);
    CAsciiStringVector keys;
    CalculateSegmentsRequired(m_rectCGViewPort, &keys, nullptr);
    m_pNameManager->DrawDigital(p_pContext, &keys);
    p_pContext->RestoreGState();
}

void CVectorMapViewPort::ManagePinnedSegments()
{
    CAsciiStringVector keys;
    CalculateSegmentsRequired(m_rectCGViewPort, &keys, nullptr);
    m_pSegmentManager->ManagePinnedSegments(&keys);
}

void CVectorMapViewPort::InitiatePreloading()
{
    if (!m_pSourceMap)
        return;
    // The previous preload has to finish before new keys are queued.
    m_pSegmentManager->WaitForPreloader();
    const CProjectedSize sizeSegment = m_pSourceMap->SourceSegmentSize();
    const CSize sizeTile(CeilToInt(sizeSegment.X() * m_dScaleX * m_dBitmapScale),
                         CeilToInt(sizeSegment.Y() * m_dScaleY * m_dBitmapScale));
    CAsciiStringVector visible, ring;
    CalculateSegmentsRequired(m_rectCGViewPort, &visible, nullptr);
    // The ring is the view grown by a tenth on each side, with the visible keys left out. An 800
    // by 600 view gives margins of 80 and 60 and a 960 by 720 ring.
    const double dMarginX = TruncatedInt(m_rectCGViewPort.size.width / 10);
    const double dMarginY = TruncatedInt(m_rectCGViewPort.size.height / 10);
    const platform::CRect2D rectRing(m_rectCGViewPort.origin.x - dMarginX, m_rectCGViewPort.origin.y - dMarginY,
                                     m_rectCGViewPort.size.width + 2 * dMarginX,
                                     m_rectCGViewPort.size.height + 2 * dMarginY);
    CalculateSegmentsRequired(rectRing, &ring, &visible);
    for (int i = 0; i < ring.Count(); ++i)
        m_pSegmentManager->QueuePreloadSegment(ring.GetAtConst(i), sizeTile);
    m_pSegmentManager->StartPreloadingSegments();
}

// ------------------------------------------------------------------ dragging

template <typename TDraw>
void CVectorMapViewPort::ForEachStrip(int p_nDX, int p_nDY, TDraw p_draw) const
{
    const int W = m_nBitmapWidth, H = m_nBitmapHeight;
    // In pixels from the bottom left: the column the shift uncovered, then the row.
    if (p_nDX != 0)
        p_draw(ClientRectOfPixels(p_nDX >= 0 ? 0 : W - std::abs(p_nDX), 0, std::abs(p_nDX), H));
    if (p_nDY != 0)
        p_draw(ClientRectOfPixels(0, p_nDY >= 0 ? H - std::abs(p_nDY) : 0, W, std::abs(p_nDY)));
}

void CVectorMapViewPort::CatchUpBasic()
{
    const int dx = m_nBasicLagX, dy = m_nBasicLagY;
    const bool bLost = m_bBasicLost;
    // The lag is cleared first, so a repaint from the strips below starts from no lag.
    m_nBasicLagX = m_nBasicLagY = 0;
    m_bBasicLost = false;
    if (!m_pbyBasicBits || (dx == 0 && dy == 0 && !bLost))
        return;
    // When the lag reached the bitmap's size, nothing is worth shifting and the whole bitmap is
    // repainted.
    if (bLost) {
        DrawToBasicBitmap(platform::CRect2D());
        return;
    }
    // Pending drawing must reach the bytes before they are moved.
    m_pBasicContext->Flush();
    ShiftPixels(m_pbyBasicBits, dx, dy);
    ForEachStrip(dx, dy, [this](const platform::CRect2D& p_rect) { DrawToBasicBitmap(p_rect); });
}

const uint8_t* CVectorMapViewPort::BasicBits()
{
    CatchUpBasic();
    return m_pbyBasicBits;
}

void CVectorMapViewPort::CopyBasicToFull(int p_nX, int p_nY, int p_nWidth, int p_nHeight)
{
    const int x0 = std::clamp(p_nX, 0, m_nBitmapWidth), x1 = std::clamp(p_nX + p_nWidth, 0, m_nBitmapWidth);
    const int y0 = std::clamp(p_nY, 0, m_nBitmapHeight), y1 = std::clamp(p_nY + p_nHeight, 0, m_nBitmapHeight);
    if (x1 <= x0)
        return;
    const size_t nRowBytes = static_cast<size_t>(m_nBitmapWidth) * kBytesPerPixel;
    for (int y = y0; y < y1; ++y) {
        // Rows count from the bottom here, from the top in memory.
        const size_t nOffset = static_cast<size_t>(m_nBitmapHeight - 1 - y) * nRowBytes
                               + static_cast<size_t>(x0) * kBytesPerPixel;
        std::memcpy(m_pbyFullBits + nOffset, m_pbyBasicBits + nOffset, static_cast<size_t>(x1 - x0) * kBytesPerPixel);
    }
}

void CVectorMapViewPort::ShiftPixels(uint8_t* p_pbyBits, int p_nDX, int p_nDY)
{
    // In place, row by row, in the order that reads every row before it is
    // overwritten: a drag step moves whole bitmaps, and a scratch copy of
    // them would cost as much again.
    const int W = m_nBitmapWidth, H = m_nBitmapHeight;
    const int nKeptWidth = W - std::abs(p_nDX), nKeptHeight = H - std::abs(p_nDY);
    // A shift as large as the bitmap keeps nothing, and the bitmap is left as it is.
    if (nKeptWidth <= 0 || nKeptHeight <= 0)
        return;
    const size_t nRowBytes = static_cast<size_t>(W) * kBytesPerPixel;
    const size_t nFromX = static_cast<size_t>(p_nDX >= 0 ? 0 : -p_nDX) * kBytesPerPixel;
    const size_t nToX = static_cast<size_t>(p_nDX >= 0 ? p_nDX : 0) * kBytesPerPixel;
    const size_t nBytes = static_cast<size_t>(nKeptWidth) * kBytesPerPixel;
    // Memory rows count from the top: the map moving down (dy > 0) moves
    // each kept row dy rows further into memory.
    const auto move = [&](int p_iFromRow) {
        // memmove, because with a horizontal shift alone the source and destination ranges of a
        // row overlap.
        std::memmove(p_pbyBits + static_cast<size_t>(p_iFromRow + p_nDY) * nRowBytes + nToX,
                     p_pbyBits + static_cast<size_t>(p_iFromRow) * nRowBytes + nFromX, nBytes);
    };
    if (p_nDY > 0) {
        for (int r = H - 1 - p_nDY; r >= 0; --r)
            move(r);
    } else {
        for (int r = -p_nDY; r < H; ++r)
            move(r);
    }
}

void CVectorMapViewPort::Move(int p_nDX, int p_nDY)
{
    // The view moves against the drag: dragging right by dx points lowers the left edge by dx over
    // the scale in projected units.
    m_dLeft -= p_nDX / m_dScaleX;
    m_dTop += p_nDY / m_dScaleY;
    m_dBottom += p_nDY / m_dScaleY;
    // The near-last-hit shortcut would otherwise answer from the old position.
    m_pLastHitFeature = nullptr;
    if (p_nDX == 0 && p_nDY == 0)
        return;
    if (m_pbyBasicBits && m_rectCGViewPort.size.width > 0) {
        // Everything here is in bitmap pixels, so a bitmap scale other than
        // 1 shifts by as many pixels as the points moved cover.
        const int W = m_nBitmapWidth, H = m_nBitmapHeight;
        const int dx = TruncatedInt(std::lround(p_nDX * m_dBitmapScale));
        const int dy = TruncatedInt(std::lround(p_nDY * m_dBitmapScale));
        m_pBasicContext->Flush();
        m_pFullContext->Flush();
        // The full bitmap is copied from a fresh basic one. It shows no features or names until a
        // later full rebuild.
        if (std::abs(static_cast<long long>(dx)) >= W || std::abs(static_cast<long long>(dy)) >= H) {
            // Nothing of the old picture stays.
            m_nBasicLagX = m_nBasicLagY = 0;
            m_bBasicLost = false;
            DrawToBasicBitmap(platform::CRect2D());
            CopyBasicToFull(0, 0, W, H);
        } else {
            // The full bitmap moves now and shows the plain map in its
            // strips until the drag ends; the basic one follows in one step
            // when it is next needed, so a drag step moves one bitmap.
            ShiftPixels(m_pbyFullBits, dx, dy);
            ForEachStrip(dx, dy, [this](const platform::CRect2D& p_rect) {
                DrawMap(m_pbyFullBits, m_pFullContext.get(), p_rect);
            });
            // The lag stops building once it is lost. With W = 800, steps of 300, 300 and 250 sum
            // to 850, so the basic bitmap is marked lost and CatchUpBasic repaints it whole.
            if (!m_bBasicLost) {
                m_nBasicLagX += dx;
                m_nBasicLagY += dy;
                m_bBasicLost = std::abs(m_nBasicLagX) >= W || std::abs(m_nBasicLagY) >= H;
            }
        }
    }
    // The name manager is told the new projected view rectangle after every non-zero move.
    if (m_pNameManager)
        m_pNameManager->SetProjectedPath(ProjectedViewRect());
}
