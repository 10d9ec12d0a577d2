#include "display/OrografViewPort.h"

#include "display/ViewportFeatures.h"
#include "mapdata/DecodedTiles.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/system/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

int Rounded(double p_d)
{
    return TruncatedInt(p_d + 0.5);
}

// Halves away from zero.
int Nearest(double p_d)
{
    return TruncatedInt(std::round(p_d));
}

int OffsetBy(int p_n, int64_t p_nBy)
{
    return TruncatedInt(static_cast<double>(p_n + p_nBy));
}

// The parts of a rectangle outside another: up to four strips (left and
// right at full height, bottom and top between them).
std::vector<platform::CRect2D> PartsOutside(const platform::CRect2D& p_rect, const platform::CRect2D& p_rectInner)
{
    const platform::CRect2D inner = p_rectInner.Intersection(p_rect);
    if (inner.IsEmpty())
        return {p_rect};
    std::vector<platform::CRect2D> aParts;
    const auto add = [&](double x0, double y0, double x1, double y1) {
        if (x1 > x0 && y1 > y0)
            aParts.emplace_back(x0, y0, x1 - x0, y1 - y0);
    };
    add(p_rect.MinX(), p_rect.MinY(), inner.MinX(), p_rect.MaxY());
    add(inner.MaxX(), p_rect.MinY(), p_rect.MaxX(), p_rect.MaxY());
    add(inner.MinX(), p_rect.MinY(), inner.MaxX(), inner.MinY());
    add(inner.MinX(), inner.MaxY(), inner.MaxX(), p_rect.MaxY());
    return aParts;
}

}  // namespace

COrografViewPort::COrografViewPort(CSourceMap* p_pSourceMap)
    : CBaseOrografViewPort(p_pSourceMap), m_nLoadsRunning(0), m_pLoadEvent(nullptr), m_nLiveLoaders(0),
      m_nLoadersStarted(0), m_startThread(StartDetachedThread)
{
}

COrografViewPort::~COrografViewPort()
{
    WaitForLoadersToExit();
    HoldDecodedTiles(false);
}

void COrografViewPort::HoldDecodedTiles(bool p_bEnlarged)
{
    if (!m_pSourceMap || p_bEnlarged == m_bHoldsDecodedTiles)
        return;
    m_bHoldsDecodedTiles = p_bEnlarged;
    if (p_bEnlarged)
        m_pSourceMap->DecodedTiles().Hold();
    else
        m_pSourceMap->DecodedTiles().Release();
}

// ------------------------------------------------------------------ painting

platform::CRect2D COrografViewPort::SegmentDrawRect(const CProjectedRect& p_rectGround)
{
    // On paper a whole point is a third of a millimetre: a printed tile goes
    // exactly where its ground lies, unrounded.
    if (m_bPrinterViewPort) {
        platform::CRect2D rect;
        ProjectedToClient(p_rectGround, rect);
        return rect;
    }
    // On screen between the whole points nearest its ground edges, halves
    // up on both sides of the view's origin: rounded toward zero, a tile
    // reaching left of or below the view would lose a point of its width
    // and be squeezed into the rest, its lines a point off their ground.
    const auto x = [&](double p_dEast) {
        return std::floor((p_dEast - m_dLeft) * m_dScaleX + m_rectCGViewPort.origin.x + 0.5);
    };
    const auto y = [&](double p_dNorth) {
        return std::floor((p_dNorth - m_dBottom) * m_dScaleY + m_rectCGViewPort.origin.y + 0.5);
    };
    const double x0 = x(p_rectGround.Left()), y0 = y(p_rectGround.Bottom());
    return platform::CRect2D(x0, y0, x(p_rectGround.Right()) - x0, y(p_rectGround.Top()) - y0);
}

void COrografViewPort::Draw(platform::CGraphicsContext* p_pContext, bool, platform::CRect2D p_rectDirty)
{
    // The context lives for this paint only: features measured later (for
    // the summary, hit tests) must not reach it.
    m_pContext = p_pContext;
    struct SContextReset {
        platform::CGraphicsContext*& pContext;
        ~SContextReset() { pContext = nullptr; }
    } reset{m_pContext};
    const double dWidth = m_rectCGViewPort.size.width, dHeight = m_rectCGViewPort.size.height;
    if (dWidth <= 0 || m_dLeft == 0 || !m_pSourceMap)
        return;
    // The walk: tiles of (tw, th) pixels from the tile under the bottom-left
    // corner, bottom row first, left to right.
    const CProjectedSize sizeSegment = m_pSourceMap->SourceSegmentSize();
    const int nTileWidth = Rounded(sizeSegment.X() * m_dScaleX);
    const int nTileHeight = Rounded(sizeSegment.Y() * m_dScaleY);
    // On screen a tile is kept at the size it covers on the device, which a
    // scaled context (the print preview, the navigator) makes another than
    // its size in the view. Paper keeps every pixel of the tiles (a point is
    // coarser than most).
    CSize sizePixels(nTileWidth, nTileHeight);
    if (p_pContext && !m_bPrinterViewPort) {
        const platform::CAffineTransform& ctm = p_pContext->CTM();
        sizePixels = CSize(Rounded(sizeSegment.X() * m_dScaleX * std::hypot(ctm.a, ctm.b)),
                           Rounded(sizeSegment.Y() * m_dScaleY * std::hypot(ctm.c, ctm.d)));
    }
    if (m_bPrinterViewPort)
        sizePixels = CSize(std::max(nTileWidth, m_pSourceMap->SourceSegmentPixelSize().cx),
                           std::max(nTileHeight, m_pSourceMap->SourceSegmentPixelSize().cy));
    // Tiles shown larger than their files' pictures are enlarged from the
    // series' decoded pictures (paper takes every pixel as it is).
    const CSize sizeFile = m_pSourceMap->SourceSegmentPixelSize();
    HoldDecodedTiles(!m_bPrinterViewPort && p_pContext && sizeFile.cx > 0 && sizeFile.cy > 0 &&
                     (sizePixels.cx > sizeFile.cx || sizePixels.cy > sizeFile.cy));
    // The area the walk's tiles cover; the background goes only where no
    // tile lies (beyond it, and under tiles without a picture).
    platform::CRect2D rectTiles = platform::CRect2D::Null();
    if (nTileWidth > 0 && nTileHeight > 0 && sizePixels.cx > 0 && sizePixels.cy > 0) {
        CProjectedPoint ptCorner(Rounded(m_dLeft), Rounded(m_dBottom));
        const CProjectedRect rectCorner = m_pSourceMap->SegmentRect(ptCorner);
        const CProjectedPoint ptStart(OffsetBy(rectCorner.Left(), 1), OffsetBy(rectCorner.Bottom(), 1));
        const int nX0 = Nearest((m_dLeft - rectCorner.Left()) * m_dScaleX);
        const int nY0 = Nearest((m_dBottom - rectCorner.Bottom()) * m_dScaleY);
        const int nColumns = TruncatedInt((dWidth + nX0 + nTileWidth - 1) / nTileWidth);
        const int nRows = TruncatedInt((dHeight + nY0 + nTileHeight - 1) / nTileHeight);
        // The columns and rows that can meet the dirty rectangle (a point
        // more each way for the rounding of the draw rectangles): a strip
        // uncovered by a drag walks its own tiles, not the window's.
        const platform::CRect2D& rectView = m_rectCGViewPort;
        const auto first = [](double p_dFrom, int p_nTile) {
            return std::max(0, TruncatedInt(std::floor(p_dFrom / p_nTile)) - 1);
        };
        const auto last = [](double p_dTo, int p_nTile, int p_nCount) {
            return std::min(p_nCount - 1, TruncatedInt(std::floor(p_dTo / p_nTile)) + 1);
        };
        const int nFirstColumn = first(p_rectDirty.MinX() - rectView.origin.x + nX0, nTileWidth);
        const int nLastColumn = last(p_rectDirty.MaxX() - rectView.origin.x + nX0, nTileWidth, nColumns);
        const int nFirstRow = first(p_rectDirty.MinY() - rectView.origin.y + nY0, nTileHeight);
        const int nLastRow = last(p_rectDirty.MaxY() - rectView.origin.y + nY0, nTileHeight, nRows);
        // The tiles outside the dirty rectangle still bound the area the
        // walk covers.
        if (nColumns > 0 && nRows > 0) {
            const auto ground = [&](int i, int j) {
                return m_pSourceMap->SegmentRect(CProjectedPoint(OffsetBy(ptStart.East(), int64_t{j} * sizeSegment.X()),
                                                                 OffsetBy(ptStart.North(), int64_t{i} * sizeSegment.Y())));
            };
            rectTiles = SegmentDrawRect(ground(0, 0)).Union(SegmentDrawRect(ground(nRows - 1, nColumns - 1)));
        }
        // The walk's tiles evict none of each other: those it has not
        // reached yet are the ones it needs.
        HoldEviction();
        // The ground of tiles without a file, a run along the row at a time:
        // zoomed far out most of a window may lie beyond the series.
        platform::CRect2D rectBlank = platform::CRect2D::Null();
        const auto fillBlank = [&] {
            if (!rectBlank.IsEmpty())
                FillBackground(p_pContext, rectBlank);
            rectBlank = platform::CRect2D::Null();
        };
        for (int i = nFirstRow; i <= nLastRow; ++i) {
            for (int j = nFirstColumn; j <= nLastColumn; ++j) {
                const CProjectedPoint pt(OffsetBy(ptStart.East(), int64_t{j} * sizeSegment.X()),
                                         OffsetBy(ptStart.North(), int64_t{i} * sizeSegment.Y()));
                // Tested where the tile will be drawn: a thin dirty strip
                // must not miss a tile that lies a point off the walk's grid.
                const platform::CRect2D rectDraw = SegmentDrawRect(m_pSourceMap->SegmentRect(pt));
                if (!rectDraw.Intersects(p_rectDirty))
                    continue;
                CMapSegment* pSegment = MapSegment(pt, sizePixels);
                // No tile file here (beyond the series' edge): the ground is
                // filled now, before any tile is drawn, since the walk can
                // meet a real tile at the same place from another point.
                if (pSegment->Blank()) {
                    const platform::CRect2D rect = rectDraw.Intersection(p_rectDirty);
                    if (rectBlank.IsEmpty() || rect.MinX() != rectBlank.MaxX() || rect.MinY() != rectBlank.MinY() ||
                        rect.MaxY() != rectBlank.MaxY())
                        fillBlank();
                    rectBlank = rectBlank.Union(rect);
                    // Nothing to read or draw: loaded here, done with at once.
                    if (m_bCacheSegments) {
                        if (!pSegment->Loaded())
                            pSegment->Load(false, false);
                        pSegment->SetNextDrawRect(rectDraw);
                        ReleaseSegment(pSegment);
                        continue;
                    }
                }
                // A tile met twice is drawn where it was met last; the place
                // it was met before shows the background.
                const platform::CRect2D rectBefore = pSegment->NextDrawRect();
                pSegment->SetNextDrawRect(rectDraw);
                if (!QueueSegment(pSegment))
                    FillBackground(p_pContext, rectBefore.Intersection(p_rectDirty));
            }
            fillBlank();
        }
        // Room for the new tiles, from the tiles this paint does not show.
        ReleaseEviction();
    }

    for (const platform::CRect2D& rect : PartsOutside(p_rectDirty, rectTiles))
        FillBackground(p_pContext, rect);

    m_pLoadEvent = new CPosixEvent(true, false);
    m_nLoadersStarted = 0;
    {
        CLocker lock(&m_csQueue);
        m_nSegmentsLoaded = 0;
        for (CMapSegment* pSegment : m_apLoadQueue)
            m_nSegmentsLoaded += pSegment->Blank() ? 0 : 1;
    }
    const int nProcessors = platform::ProcessorCount();
    for (int nAsked = 0;; ++nAsked) {
        // Read afresh each time: loaders already started take tiles.
        size_t nQueued;
        {
            CLocker lock(&m_csQueue);
            nQueued = m_apLoadQueue.size();
        }
        if (!WantsAnotherLoader(nAsked, nQueued, nProcessors))
            break;
        StartSegmentLoadThread();
    }
    while (CMapSegment* pSegment = GetLoadedSegment()) {
        if (pSegment->Blank())
            ;  // its ground was filled during the walk
        else if (pSegment->Image().IsNull())
            FillBackground(p_pContext, pSegment->NextDrawRect().Intersection(p_rectDirty));
        else {
            // The rows of a tile file cut off, over the ground.
            if (pSegment->PartPicture())
                FillBackground(p_pContext, pSegment->NextDrawRect().Intersection(p_rectDirty));
            pSegment->Draw(p_pContext, pSegment->NextDrawRect());
        }
        if (m_bCacheSegments)
            ReleaseSegment(pSegment);
        else
            delete pSegment;  // made for this paint only
    }
    WaitForLoadersToExit();
    delete m_pLoadEvent;
    m_pLoadEvent = nullptr;

    DrawUserFeatures(p_pContext, p_rectDirty);
}

bool COrografViewPort::WantsAnotherLoader(int p_nAsked, size_t p_nQueued, int p_nProcessors)
{
    return p_nAsked < kMaxLoaders && p_nQueued > static_cast<size_t>(p_nAsked) && p_nProcessors > p_nAsked;
}

bool COrografViewPort::QueueSegment(CMapSegment* p_pSegment)
{
    CLocker lock(&m_csQueue);
    // Two places of the walk can meet one tile (points west or south of the
    // series' origin address the same tile): loaded twice at once by two
    // loaders, or drawn and deleted twice, it would be corrupted.
    if (!m_setQueued.insert(p_pSegment).second)
        return false;
    if (p_pSegment->Loaded())
        m_apLoadedList.push_back(p_pSegment);
    else
        m_apLoadQueue.push_back(p_pSegment);
    return true;
}

bool COrografViewPort::StartSegmentLoadThread()
{
    {
        // Counted before it starts: even a loader that finds the queue empty
        // looks at the view once.
        CLocker lock(&m_csQueue);
        ++m_nLiveLoaders;
    }
    if (m_startThread && m_startThread(LoadSegments, this)) {
        ++m_nLoadersStarted;
        return true;
    }
    LoadSegments(this);
    return false;
}

void* COrografViewPort::LoadSegments(void* p_pViewPort)
{
    auto* pView = static_cast<COrografViewPort*>(p_pViewPort);
    for (;;) {
        CMapSegment* pSegment;
        {
            CLocker lock(&pView->m_csQueue);
            if (pView->m_apLoadQueue.empty()) {
                // The last touch of the view: once the count drops the
                // painting thread may delete the event and the view.
                --pView->m_nLiveLoaders;
                pView->m_pLoadEvent->Signal();
                return nullptr;
            }
            pSegment = pView->m_apLoadQueue.front();
            pView->m_apLoadQueue.pop_front();
            ++pView->m_nLoadsRunning;
        }
        pSegment->Load(false, false);
        CLocker lock(&pView->m_csQueue);
        pView->m_apLoadedList.push_back(pSegment);
        --pView->m_nLoadsRunning;
        pView->m_pLoadEvent->Signal();
    }
}

CMapSegment* COrografViewPort::GetLoadedSegment()
{
    {
        CLocker lock(&m_csQueue);
        if (m_nLoadsRunning == 0 && m_apLoadedList.empty() && m_apLoadQueue.empty())
            return nullptr;
    }
    // Only this thread takes from the loaded list: what was counted above
    // is delivered.
    for (;;) {
        {
            CLocker lock(&m_csQueue);
            if (!m_apLoadedList.empty()) {
                CMapSegment* pSegment = m_apLoadedList.front();
                m_apLoadedList.pop_front();
                m_setQueued.erase(pSegment);
                return pSegment;
            }
        }
        m_pLoadEvent->WaitFor(0);
    }
}

void COrografViewPort::WaitForLoadersToExit()
{
    for (;;) {
        {
            CLocker lock(&m_csQueue);
            if (m_nLiveLoaders <= 0 || !m_pLoadEvent)
                return;
        }
        m_pLoadEvent->WaitFor(0);
    }
}

// ------------------------------------------------------------------ moving and hit testing

void COrografViewPort::Move(int p_nDX, int p_nDY)
{
    m_dLeft -= p_nDX / m_dScaleX;
    m_dTop += p_nDY / m_dScaleY;
    m_dBottom += p_nDY / m_dScaleY;
    m_pLastHitFeature = nullptr;
}

unsigned COrografViewPort::HitTest(platform::CPoint2D& p_pt)
{
    return HitTestNearLastHit(p_pt);
}
