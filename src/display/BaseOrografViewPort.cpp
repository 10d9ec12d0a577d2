/*
 * Maps between projected metres and client points, fills in the user features that lie in view and
 * draws them, hit-tests them, finds altitudes, and draws the grid labels and ticks of a printout.
 * The left, top and bottom edges in metres and the per-axis points-per-metre scales are set by
 * SetScale and SetCenter, and every transform reads them. DrawUserFeatures records each feature's
 * drawn bounds by id, GetFeatureRepaintBounds reads them back, and SetScale clears them. HitTest
 * caches the last feature it found; LoadUserFeatures, RefreshUserFeatures, ForgetUserFeatures and
 * SetScale reset that cache, because they may replace the features it points into.
 */
#include "display/BaseOrografViewPort.h"

#include "display/CoreTextLabel.h"
#include "display/NameManager.h"
#include "display/ViewportFeatures.h"
#include "foundation/AsciiString.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "geodesy/NZMapGrid.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/system/NumberText.h"
#include "platform/system/SystemInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// add 0.5 and cut toward zero; far or broken values stay within int.
int Rounded(double p_d)
{
    // Adding 0.5 before cutting toward zero rounds halves up for positive values: 2.5 gives 3 and
    // 1.2 gives 1, while -1.2 becomes -0.7 and so gives 0.
    return TruncatedInt(p_d + 0.5);
}

// Unrounded, but like Rounded kept within int, and 0 for NaN.
double WithinInt(double p_d)
{
    // NaN is handled first because std::clamp compares with < only, and every comparison with NaN
    // is false, so NaN would pass through unchanged.
    if (std::isnan(p_d))
        return 0;
    return std::clamp(p_d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
}

// The client points per metre of a zoom step from those of 100 %: the
// fractional steps multiply and divide by whole numbers, so that their
// values are the same doubles wherever the scale is computed.
double ScaledToStep(double p_dFull, EScaling p_eScaling)
{
    switch (p_eScaling) {
    // 0.15 has no exact double, so the step multiplies by 3 and divides by 20 instead: a full
    // scale of 0.2 gives 0.03 wherever it is computed.
    case eScaling15: return p_dFull * 3 / 20;
    // The 33 % step is exactly one third; the table below shows it as 100.0 / 3.
    case eScaling33: return p_dFull / 3;
    case eScaling75: return p_dFull * 3 / 4;
    case eScaling150: return p_dFull * 3 / 2;
    // Every other step multiplies by its plain scaling factor.
    default: return p_dFull * ScalingAsDouble(p_eScaling);
    }
}

bool IsZoomStep(EScaling p_eScaling)
{
    // SetScale indexes kadStepPercent by p_eScaling - eScaling2, so only values in this range
    // reach that table.
    return p_eScaling >= eScaling2 && p_eScaling <= eScaling1200;
}

// The percentage a zoom step shows, by step from 2 %.
constexpr double kadStepPercent[] = {2, 5, 10, 15, 20, 100.0 / 3, 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200};

// The vector detail level of an SQLite series at a scale denominator.
EDrawLayer DrawLayerForScale(int p_nScale)
{
    // A denominator of exactly 250000 is not above it and falls to layer 1; 50000 gives layer 2
    // and 10000 gives layer 4.
    if (p_nScale > 250000)
        return kDrawLayer0;
    if (p_nScale >= 150000)
        return kDrawLayer1;
    if (p_nScale >= 33333)
        return kDrawLayer2;
    if (p_nScale >= 16666)
        return kDrawLayer3;
    return kDrawLayer4;
}

}  // namespace

// Until SetScale runs, both axes draw 0.2 client points per metre. The feature collection is made
// later, by LoadUserFeatures through the object manager.
CBaseOrografViewPort::CBaseOrografViewPort(CSourceMap* p_pSourceMap)
    : m_bPrintPreviewPort(false), m_dScalePercent(0), m_dTop(0), m_dLeft(0), m_dBottom(0),
      m_pSourceMap(p_pSourceMap), m_bCacheSegments(true), m_pOptions(nullptr), m_pmtUserFeatures(nullptr),
      m_pObjectManager(nullptr), m_bPrinterViewPort(false), m_dScaleX(0.2), m_dScaleY(0.2),
      m_pUserFeatureCollection(nullptr), m_bViewHiddenFeatures(false), m_pLastHitFeature(nullptr),
      m_pContext(nullptr), m_eDrawLayer(kDrawLayer2), m_pNameManager(nullptr), m_dPrintInfoFontScale(1.0),
      m_dBitmapScale(1.0), m_nCacheBudget(0)
{
}

// The viewport owns its feature collection. Memory use is measured before ClearCache empties the
// cache, so freed memory goes back to the system only when the cache had grown to kGiveBackAfter.
CBaseOrografViewPort::~CBaseOrografViewPort()
{
    delete m_pUserFeatureCollection;
    const bool bGiveBack = ApproxMemoryUsed() >= kGiveBackAfter;
    ClearCache();
    if (bGiveBack)
        platform::GiveBackFreedMemory();
}

// ------------------------------------------------------------------ operations of the base

void CBaseOrografViewPort::Draw(platform::CGraphicsContext*, bool, platform::CRect2D) {}

void CBaseOrografViewPort::FillBackground(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect)
{
    // Only the part of the request inside the viewport is filled; no context or no overlap draws
    // nothing.
    const platform::CRect2D rect = p_rect.Intersection(m_rectCGViewPort);
    if (!p_pContext || rect.IsEmpty())
        return;
    // The saved state is restored after the fill, so turning antialiasing off and the fill colour
    // do not affect later drawing.
    p_pContext->SaveGState();
    // Whole pixels, as tiles are placed: a half-covered pixel at a tile's
    // edge would let the pixel beneath show through.
    p_pContext->SetShouldAntialias(false);
    p_pContext->SetFillColor(kBackground);
    p_pContext->FillRect(rect);
    p_pContext->RestoreGState();
}

void CBaseOrografViewPort::DrawUserFeatures(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rectDirty)
{
    // Nothing is drawn when the options hide features and hidden ones are not being viewed, or
    // when no collection has been loaded.
    if (!(DrawFeatures() || m_bViewHiddenFeatures) || !m_pUserFeatureCollection)
        return;
    // Lines first, then everything else over them, each pass in table order.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (int i = 0; i < m_pUserFeatureCollection->Count(); ++i) {
            IViewportFeature* pFeature = m_pUserFeatureCollection->Feature(i);
            if (!pFeature)
                continue;
            // Each feature's projection is matched once, in the first pass; the second pass relies
            // on that match.
            if (nPass == 0)
                MatchProjection(pFeature);
            // Pass 0 keeps only tracks and navigation routes, pass 1 keeps everything else;
            // features hidden for this kind of view are skipped in both.
            if (pFeature->IsTrackOrNavRoute() != (nPass == 0) || IsHidden(pFeature))
                continue;
            CProjectedRect rect;
            pFeature->GetDrawingBounds(rect, this);
            platform::CRect2D rectClient;
            ProjectedToClient(rect, rectClient);
            // Only features whose client bounds meet the dirty rectangle draw. Their projected
            // bounds are recorded by id so that a later repaint can cover where they stood; id 0
            // is never recorded.
            if (rectClient.Intersects(p_rectDirty)) {
                pFeature->Draw(this, p_pContext);
                if (pFeature->Id() != 0)
                    m_mapDrawnBounds[pFeature->Id()] = rect;
            }
        }
    }
}

void CBaseOrografViewPort::Move(int, int) {}

unsigned CBaseOrografViewPort::HitTest(platform::CPoint2D&)
{
    return 0;
}

CDigitalMapFeature* CBaseOrografViewPort::MapObjectHitTest(CProjectedPoint& p_pt)
{
    return m_pSourceMap ? m_pSourceMap->MapObjectHitTest(p_pt) : nullptr;
}

unsigned CBaseOrografViewPort::HitTestNearLastHit(platform::CPoint2D& p_pt)
{
    // A click within 3 points on both axes of the last hit point returns the cached feature
    // without a search. A miss leaves m_ptLastHit unchanged and returns 0.
    if (m_pLastHitFeature && std::fabs(p_pt.x - m_ptLastHit.x) < 3 && std::fabs(p_pt.y - m_ptLastHit.y) < 3)
        return m_pLastHitFeature->Id();
    CProjectedPoint pt;
    ClientToProjected(p_pt, pt);
    IViewportFeature* pFeature = HitTest(pt);
    if (!pFeature)
        return 0;
    m_ptLastHit = p_pt;
    return pFeature->Id();
}

IViewportFeature* CBaseOrografViewPort::HitTest(CProjectedPoint& p_pt)
{
    m_pLastHitFeature = nullptr;
    if (!m_pUserFeatureCollection)
        return nullptr;
    // The tolerance is 1/80 of the view height scaled by the zoom percentage, with a floor of 8
    // points, then converted to metres. Example: height 800 at 100 % gives 10 points; at 0.2
    // points per metre that is 50 m, compared squared (2500) with the squared distance.
    int nTolerance = static_cast<int>(m_rectCGViewPort.size.height / 80 * m_dScalePercent / 100);
    if (nTolerance < 8)
        nTolerance = 8;
    const double dTolerance = nTolerance / m_dScaleY;
    // The screen rule, whatever this view draws for.
    auto hiddenOnScreen = [this](IViewportFeature* p_p) { return p_p->HideOnScreen() && !m_bViewHiddenFeatures; };
    // The nearest feature is the one with the smallest squared projected distance; ties keep the
    // earlier one in table order.
    int64_t nMinimum = 2147483647;
    IViewportFeature* pNearest = nullptr;
    for (int i = 0; i < m_pUserFeatureCollection->Count(); ++i) {
        IViewportFeature* pFeature = m_pUserFeatureCollection->Feature(i);
        if (!pFeature || hiddenOnScreen(pFeature))
            continue;
        MatchProjection(pFeature);
        const int64_t nDistance = pFeature->ProjectedDistanceSqrd(p_pt);
        if (nDistance < nMinimum) {
            nMinimum = nDistance;
            pNearest = pFeature;
        }
    }
    // The nearest feature counts only when strictly inside the tolerance; otherwise the search
    // moves on to names.
    if (pNearest && dTolerance * dTolerance > static_cast<double>(nMinimum)) {
        m_pLastHitFeature = pNearest;
        return m_pLastHitFeature;
    }
    // Under a name: views with a label manager ask it (it places the names
    // there); the others test each feature's own label rectangle.
    if (m_pNameManager) {
        // Id 0 means no name was hit, and a negative index, for an id not in the collection, also
        // leaves no hit.
        const int nId = m_pNameManager->UserFeatureHitTest(p_pt);
        const int i = nId != 0 ? m_pUserFeatureCollection->IndexOf(static_cast<uint32_t>(nId)) : -1;
        if (i >= 0)
            m_pLastHitFeature = m_pUserFeatureCollection->Feature(i);
    } else {
        for (int i = 0; i < m_pUserFeatureCollection->Count(); ++i) {
            IViewportFeature* pFeature = m_pUserFeatureCollection->Feature(i);
            if (!pFeature || hiddenOnScreen(pFeature) || pFeature->DontShowNameOnMap())
                continue;
            MatchProjection(pFeature);
            // The first feature in table order whose name rectangle holds the point wins.
            if (pFeature->GetNameProjectedRect(this).PointInRect(p_pt)) {
                m_pLastHitFeature = pFeature;
                break;
            }
        }
    }
    return m_pLastHitFeature;
}

void CBaseOrografViewPort::InvalidateFeature(IViewportFeature*) {}

void CBaseOrografViewPort::GetFeatureDrawingBounds(IViewportFeature* p_pFeature, platform::CRect2D& p_rect)
{
    // Returns an empty rectangle for a null feature. Otherwise the drawing bounds are widened by
    // any non-empty name bounds, turned into client points and clipped to the viewport.
    p_rect = platform::CRect2D();
    if (!p_pFeature)
        return;
    CProjectedRect rect;
    p_pFeature->GetDrawingBounds(rect, this);
    // Where a label manager places the name, the name's place is its own.
    if (m_pNameManager) {
        const CProjectedRect rectName = m_pNameManager->GetNameBounds(p_pFeature);
        if (rectName.Width() != 0 || rectName.Height() != 0)
            rect.ExpandRect(rectName);
    }
    ProjectedToClient(rect, p_rect);
    p_rect = p_rect.Intersection(m_rectCGViewPort);
}

void CBaseOrografViewPort::GetFeatureRepaintBounds(IViewportFeature* p_pFeature, platform::CRect2D& p_rect)
{
    // The result starts null and stays null when there are neither old nor new bounds, so the
    // caller has nothing to repaint.
    p_rect = platform::CRect2D::Null();
    if (!p_pFeature)
        return;
    // Where the feature stands before the change: where it was last drawn,
    // and its labels where the label manager placed them (read before the
    // new drawing bounds place them again).
    CProjectedRect rectOld;
    bool bOld = false;
    // Features with id 0 were never recorded by DrawUserFeatures, so they have no old bounds from
    // a drawing.
    if (const auto it = m_mapDrawnBounds.find(p_pFeature->Id()); p_pFeature->Id() != 0 && it != m_mapDrawnBounds.end()) {
        rectOld = it->second;
        bOld = true;
    }
    if (m_pNameManager) {
        const CProjectedRect rectName = m_pNameManager->PlacedNameBounds(p_pFeature);
        if (rectName.Width() != 0 || rectName.Height() != 0) {
            // The placed name joins the old drawn bounds, or stands alone when the feature has no
            // record of its own.
            if (bOld)
                rectOld.ExpandRect(rectName);
            else
                rectOld = rectName;
            bOld = true;
        }
    }
    platform::CRect2D rectNew;
    GetFeatureDrawingBounds(p_pFeature, rectNew);
    if (!rectNew.IsEmpty())
        p_rect = rectNew;
    // The repaint covers both where the feature was and where it now draws, so a moved or shrunk
    // feature leaves no trace behind.
    if (bOld) {
        platform::CRect2D rectClient;
        ProjectedToClient(rectOld, rectClient);
        p_rect = p_rect.Union(rectClient);
    }
    if (p_rect.IsNull())
        return;
    // Strokes keep at least a pixel's width and smooth their edges, so at
    // small zooms lines and symbols reach past bounds kept in metres.
    p_rect = p_rect.Integral().Inset(-kRepaintMargin, -kRepaintMargin).Intersection(m_rectCGViewPort);
}

// ------------------------------------------------------------------ user features

void CBaseOrografViewPort::LoadUserFeatures()
{
    // The cached hit may point into a feature that this load drops, so it is cleared first.
    m_pLastHitFeature = nullptr;
    // The collection is created once, and only when an object manager is set.
    if (!m_pUserFeatureCollection && m_pObjectManager)
        m_pUserFeatureCollection = m_pObjectManager->NewViewportFeatureCollection();
    if (!m_pUserFeatureCollection)
        return;
    // Without a feature table or a source map the view shows no features.
    if (!m_pmtUserFeatures || !m_pSourceMap) {
        m_pUserFeatureCollection->Clear();
        return;
    }
    CProjectedRect rect;
    ClientToProjected(m_rectCGViewPort, rect);
    const EProjection proj = m_pSourceMap->Projection();
    // Only the grid's valid area has positions: a view reaching past it (far
    // out, or off the coast) looks for features in the part of it that lies
    // inside. A view wholly outside shows none.
    int nValidLeft = INT_MIN, nValidTop = INT_MAX, nValidRight = INT_MAX, nValidBottom = INT_MIN;
    // The valid bounds start at the widest int values before GetValidBounds sets them for the
    // projection.
    GetValidBounds(nValidLeft, nValidTop, nValidRight, nValidBottom, proj);
    // North is larger, so the top is the smaller of the two tops and the bottom the larger. The
    // intersection may come out inverted, which the next test treats as empty.
    const int nLeft = std::max(rect.Left(), nValidLeft), nRight = std::min(rect.Right(), nValidRight);
    const int nTop = std::min(rect.Top(), nValidTop), nBottom = std::max(rect.Bottom(), nValidBottom);
    CWorldPoint ptTopLeft, ptBottomRight, ptBottomLeft, ptTopRight;
    // An empty intersection, or any corner that cannot be turned into a world point, empties the
    // collection.
    if (nLeft > nRight || nBottom > nTop || !ptTopLeft.SetFromProjectedCoordinates(nLeft, nTop, 0, 0.0, proj) ||
        !ptBottomRight.SetFromProjectedCoordinates(nRight, nBottom, 0, 0.0, proj) ||
        !ptBottomLeft.SetFromProjectedCoordinates(nLeft, nBottom, 0, 0.0, proj) ||
        !ptTopRight.SetFromProjectedCoordinates(nRight, nTop, 0, 0.0, proj)) {
        m_pUserFeatureCollection->Clear();
        return;
    }
    // The grid reaches past 180°, where longitudes start again from -180°:
    // the corners' longitudes are taken on from the top-left one's, so the
    // box may run past either end, and a feature meets it as it is or a
    // full turn east or west.
    constexpr int64_t kTurn = int64_t{1} << 32, kHalfTurn = int64_t{1} << 31;
    // A full turn of longitude is 2^32 units. Unwrapped moves a corner a turn east or west when it
    // lies more than half a turn from the top-left corner. Example: reference 2^31 - 100 and
    // corner -2^31 + 100 differ by less than -2^31, so the corner becomes 2^31 + 100, east of the
    // reference.
    const int64_t nReference = ptTopLeft.Longitude();
    const auto Unwrapped = [&](const CWorldPoint& p_pt) {
        const int64_t n = p_pt.Longitude();
        return n - nReference > kHalfTurn ? n - kTurn : n - nReference < -kHalfTurn ? n + kTurn : n;
    };
    const int64_t nWest = std::min(Unwrapped(ptTopLeft), Unwrapped(ptBottomLeft));
    const int64_t nEast = std::max(Unwrapped(ptBottomRight), Unwrapped(ptTopRight));
    // Latitudes do not wrap and are compared as they are.
    const int nSouth = std::min(ptBottomRight.Latitude(), ptBottomLeft.Latitude());
    const int nNorth = std::max(ptTopLeft.Latitude(), ptTopRight.Latitude());
    std::vector<uint32_t> anIds;
    {
        // The table stays locked only while ids are gathered; holding and loading the features run
        // after the lock is released.
        CLocker lock(m_pmtUserFeatures->TableLock());
        CMemoryTable* pTable = m_pmtUserFeatures;
        const int iId = pTable->FieldIndexOf("Id"), iLeft = pTable->FieldIndexOf("Left"),
                  iTop = pTable->FieldIndexOf("Top"), iRight = pTable->FieldIndexOf("Right"),
                  iBottom = pTable->FieldIndexOf("Bottom");
        for (int i = 0; i < pTable->Count(); ++i) {
            // Rows whose top lies south of the box, or whose bottom lies north of it, are skipped;
            // touching edges count as meeting.
            if (pTable->AsInt(i, iTop) < nSouth || nNorth < pTable->AsInt(i, iBottom))
                continue;
            const int64_t nFeatureLeft = pTable->AsInt(i, iLeft), nFeatureRight = pTable->AsInt(i, iRight);
            // The break adds each feature at most once, even when more than one shift would meet
            // the box.
            for (const int64_t nShift : {int64_t{0}, kTurn, -kTurn})
                if (nEast >= nFeatureLeft + nShift && nFeatureRight + nShift >= nWest) {
                    anIds.push_back(static_cast<uint32_t>(pTable->AsInt(i, iId)));
                    break;
                }
        }
    }
    // Features still loaded as they are cached stay: after a change to a
    // few, only those and what came into the area load again.
    LoadHeldUserFeatures(m_pUserFeatureCollection->Hold(anIds));
}

void CBaseOrografViewPort::RefreshUserFeatures()
{
    // Without a collection there is nothing to refresh, so a full load runs instead.
    if (!m_pUserFeatureCollection) {
        LoadUserFeatures();
        return;
    }
    m_pLastHitFeature = nullptr;
    LoadHeldUserFeatures(m_pUserFeatureCollection->Refresh());
}

void CBaseOrografViewPort::ForgetUserFeatures(const std::unordered_set<uint32_t>& p_setGone)
{
    if (!m_pUserFeatureCollection) {
        LoadUserFeatures();
        return;
    }
    m_pLastHitFeature = nullptr;
    std::vector<uint32_t> anIds;
    anIds.reserve(static_cast<size_t>(m_pUserFeatureCollection->Count()));
    // The surviving ids keep their collection order and are held again; features not in the set
    // stay loaded.
    for (int i = 0; i < m_pUserFeatureCollection->Count(); ++i)
        if (const uint32_t nId = m_pUserFeatureCollection->IdAt(i); p_setGone.count(nId) == 0)
            anIds.push_back(nId);
    LoadHeldUserFeatures(m_pUserFeatureCollection->Hold(anIds));
}

void CBaseOrografViewPort::LoadHeldUserFeatures(const std::vector<int>& p_aiUnloaded)
{
    // Features load only through an object manager. Afterwards only the newly loaded ones are
    // matched to the map's projection, since kept ones already are.
    if (m_pObjectManager)
        m_pUserFeatureCollection->LoadAll();
    for (int i : p_aiUnloaded)
        MatchProjection(m_pUserFeatureCollection->Feature(i));
}

bool CBaseOrografViewPort::ContainsHiddenFeatures()
{
    if (!m_pUserFeatureCollection)
        return false;
    // Looks only at the screen flag, whatever kind of view this is.
    for (int i = 0; i < m_pUserFeatureCollection->Count(); ++i)
        if (IViewportFeature* pFeature = m_pUserFeatureCollection->Feature(i); pFeature && pFeature->HideOnScreen())
            return true;
    return false;
}

bool CBaseOrografViewPort::DrawFeatures()
{
    // Without options, features are drawn.
    if (!m_pOptions)
        return true;
    return m_bPrinterViewPort || m_bPrintPreviewPort ? m_pOptions->ShowUserFeaturesOnPrintout()
                                                     : m_pOptions->ShowUserFeaturesOnScreen();
}

bool CBaseOrografViewPort::IsHidden(IViewportFeature* p_pFeature)
{
    if (m_bViewHiddenFeatures)
        return false;
    // Viewing hidden features overrides both flags. Printer and preview views use the printout
    // flag; screen views use the screen flag.
    return m_bPrinterViewPort || m_bPrintPreviewPort ? p_pFeature->HideOnPrintout() : p_pFeature->HideOnScreen();
}

void CBaseOrografViewPort::MatchProjection(IViewportFeature* p_pFeature)
{
    // Features keep their own projection when no source map is set.
    if (p_pFeature && m_pSourceMap)
        p_pFeature->MatchProjection(m_pSourceMap->Projection());
}

void CBaseOrografViewPort::MatchProjection(IViewportFeatureCollection* p_pCollection)
{
    if (!p_pCollection)
        return;
    for (int i = 0; i < p_pCollection->Count(); ++i)
        MatchProjection(p_pCollection->Feature(i));
}

// ------------------------------------------------------------------ scale and position

void CBaseOrografViewPort::SetScale(EScaling p_eScaling, bool p_bKeepPosition)
{
    // The centre is taken before the scale changes, because Center reads the old scale to find it.
    const CProjectedPoint ptCenter = Center();
    if (m_pSourceMap && IsZoomStep(p_eScaling)) {
        const CSize sizePixels = m_pSourceMap->SourceSegmentPixelSize();
        const CProjectedSize sizeMetres = m_pSourceMap->SourceSegmentSize();
        // The scale at 100 % is a source segment's pixels over its metres. Example: 400 pixels
        // over 2000 m gives 0.2, and the 75 % step gives 0.2 * 3 / 4 = 0.15.
        m_dScaleX = ScaledToStep(static_cast<double>(sizePixels.cx) / sizeMetres.X(), p_eScaling);
        m_dScaleY = ScaledToStep(static_cast<double>(sizePixels.cy) / sizeMetres.Y(), p_eScaling);
        // This percentage feeds the status bar and the hit tolerance. Values outside the zoom
        // steps keep the previous scale and percentage.
        m_dScalePercent = kadStepPercent[p_eScaling - eScaling2];
    }
    // The +0.001 keeps a quotient that lands just below a whole number from being cut down.
    // Example: 50000 / 1.5 = 33333.3 gives 33333, layer 2, but 50000 / 3 gives 16666, layer 3.
    // Other map kinds keep their draw layer.
    if (m_pSourceMap && m_pSourceMap->IsSQLite())
        m_eDrawLayer = DrawLayerForScale(TruncatedInt(m_pSourceMap->RealScale() / ScalingAsDouble(p_eScaling) + 0.001));
    // The cache and the last hit belong to the old scale and are dropped.
    ClearCache();
    m_pLastHitFeature = nullptr;
    // Everything is drawn again at the new scale.
    m_mapDrawnBounds.clear();
    // With p_bKeepPosition the left and top edges stay as they were; otherwise the old centre is
    // restored at the new scale.
    if (!p_bKeepPosition)
        SetCenter(ptCenter);
}

void CBaseOrografViewPort::SetScaleX(double p_d)
{
    // Changing the scale directly leaves the zoom percentage and draw layer alone, but still
    // empties the cache.
    m_dScaleX = p_d;
    ClearCache();
}

void CBaseOrografViewPort::SetScaleY(double p_d)
{
    m_dScaleY = p_d;
    ClearCache();
}

CProjectedPoint CBaseOrografViewPort::Center()
{
    // The whole metre nearest the middle of the view, so that SetCenter with
    // it gives this same point back: a zoom step (which re-centres on it) and
    // its reverse, or a restart at the saved centre, put the view exactly
    // where it was. The left edge rounded apart from the half-width moved it
    // a metre at some steps: too little to move the tiles, placed at whole
    // pixels, but enough to move some points of the lines and names drawn
    // over them by a pixel.
    const double dWidth = m_rectCGViewPort.size.width, dHeight = m_rectCGViewPort.size.height;
    // Example: left 1000, width 800 points at 0.2 points per metre is 4000 m, so the centre
    // easting is 3000; top 5000 and height 600 give 3000 m, so the northing is 3500.
    return CProjectedPoint(TruncatedInt(std::round(m_dLeft + dWidth / m_dScaleX / 2)),
                           TruncatedInt(std::round(m_dTop - dHeight / m_dScaleY / 2)));
}

void CBaseOrografViewPort::SetCenter(CProjectedPoint p_ptCenter)
{
    const double dWidth = m_rectCGViewPort.size.width, dHeight = m_rectCGViewPort.size.height;
    // Inverse of Center: the left and top edges are set from the centre, and the bottom follows
    // from the top and the view height.
    m_dLeft = p_ptCenter.East() - dWidth / m_dScaleX / 2;
    m_dTop = p_ptCenter.North() + dHeight / m_dScaleY / 2;
    m_dBottom = m_dTop - dHeight / m_dScaleY;
}

CProjectedPoint CBaseOrografViewPort::BottomLeft()
{
    // Rounded keeps edges far out of range within int.
    return CProjectedPoint(Rounded(m_dLeft), Rounded(m_dBottom));
}

CWorldPoint CBaseOrografViewPort::WorldCenter()
{
    CWorldPoint pt;
    // Without a map the conversion is asked for with no projection.
    pt.SetFromProjectedCoordinates(Center(), 0, 0.0, m_pSourceMap ? m_pSourceMap->Projection() : eProjNone);
    return pt;
}

double CBaseOrografViewPort::ProjectedWidth()
{
    return m_rectCGViewPort.size.width / m_dScaleX;
}

bool CBaseOrografViewPort::PointIsVisible(CProjectedPoint p_pt)
{
    CProjectedRect rect;
    ClientToProjected(m_rectCGViewPort, rect);
    // The visible box is the viewport truncated to whole metres, with every edge inclusive.
    return rect.Left() <= p_pt.East() && p_pt.East() <= rect.Right() && rect.Bottom() <= p_pt.North()
           && p_pt.North() <= rect.Top();
}

CProjectedPoint CBaseOrografViewPort::Snap(CProjectedPoint p_pt)
{
    if (!m_pSourceMap)
        return p_pt;
    const int nGridX = m_pSourceMap->GridSize().X(), nGridY = m_pSourceMap->GridSize().Y();
    // No snapping without a map, without a positive easting grid, or when the options turn grid
    // alignment off.
    if (nGridX <= 0 || (m_pOptions && m_pOptions->DontAlignPrintoutOnGrid()))
        return p_pt;
    const auto snap = [](int p_n, int p_nGrid) {
        // Rounds to the nearest grid multiple, with the product taken in 64 bits before narrowing.
        // Example: 2654349 with grid 1000 gives 2654000, and 2654500 gives 2655000.
        return static_cast<int>(static_cast<int64_t>(TruncatedInt(static_cast<double>(p_n) / p_nGrid + 0.5)) * p_nGrid);
    };
    return CProjectedPoint(snap(p_pt.East(), nGridX), snap(p_pt.North(), nGridY));
}

// ------------------------------------------------------------------ transforms

void CBaseOrografViewPort::ProjectedToClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptClient)
{
    // Client y grows northward from the bottom edge, so a point north of m_dBottom has a larger y
    // than the viewport origin.
    p_ptClient.x = Rounded((p_pt.East() - m_dLeft) * m_dScaleX + m_rectCGViewPort.origin.x);
    p_ptClient.y = Rounded((p_pt.North() - m_dBottom) * m_dScaleY + m_rectCGViewPort.origin.y);
}

void CBaseOrografViewPort::ProjectedToBitmapClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptClient)
{
    // The origin is added unscaled.
    const double x = (p_pt.East() - m_dLeft) * m_dScaleX * m_dBitmapScale + m_rectCGViewPort.origin.x;
    const double y = (p_pt.North() - m_dBottom) * m_dScaleY * m_dBitmapScale + m_rectCGViewPort.origin.y;
    if (m_bPrinterViewPort) {
        // Paper and PDF place a vertex far finer than a point: a whole point
        // is 88 m at 1:250 000, and lines rounded to it come out stepped.
        p_ptClient.x = WithinInt(x);
        p_ptClient.y = WithinInt(y);
        return;
    }
    p_ptClient.x = Rounded(x);
    p_ptClient.y = Rounded(y);
}

void CBaseOrografViewPort::WorldToClient(CWorldPoint p_pt, platform::CPoint2D& p_ptClient)
{
    // Through single precision, then up: one point right of ProjectedToClient
    // for most positions, and features are drawn where this puts them.
    const auto ceiling = [](double p_d) { return TruncatedInt(std::ceil(static_cast<double>(static_cast<float>(p_d)))); };
    // Example: 10.2 becomes the float 10.1999998 and rounds up to 11, while an exact 10.0 stays
    // 10.
    p_ptClient.x = ceiling((p_pt.East() - m_dLeft) * m_dScaleX + m_rectCGViewPort.origin.x);
    p_ptClient.y = ceiling((p_pt.North() - m_dBottom) * m_dScaleY + m_rectCGViewPort.origin.y);
}

void CBaseOrografViewPort::WorldToBitmapClient(CWorldPoint p_pt, platform::CPoint2D& p_ptClient)
{
    // The world point goes through its projected point, so both paths share the same rounding and
    // printer rules.
    ProjectedToBitmapClient(p_pt.ProjectedPoint(), p_ptClient);
}

void CBaseOrografViewPort::ProjectedToClient(CProjectedRect p_rect, platform::CRect2D& p_rectClient)
{
    // Unlike the point version, rectangles keep fractional points, with no rounding.
    p_rectClient.origin.x = (p_rect.Left() - m_dLeft) * m_dScaleX + m_rectCGViewPort.origin.x;
    p_rectClient.origin.y = (p_rect.Bottom() - m_dBottom) * m_dScaleY + m_rectCGViewPort.origin.y;
    p_rectClient.size.width = p_rect.Width() * m_dScaleX;
    p_rectClient.size.height = p_rect.Height() * m_dScaleY;
}

void CBaseOrografViewPort::ProjectedToClient(CProjectedRect* p_prect, platform::CRect2D& p_rectClient)
{
    ProjectedToClient(*p_prect, p_rectClient);
}

void CBaseOrografViewPort::ClientToProjected(platform::CPoint2D p_pt, CProjectedPoint& p_ptProjected)
{
    // Truncation cuts toward zero. Example: left 1000, x 50 with origin 0 and scale 0.2 gives 1000
    // + 250 = 1250.
    p_ptProjected.Set(TruncatedInt(m_dLeft + (p_pt.x - m_rectCGViewPort.origin.x) / m_dScaleX),
                      TruncatedInt(m_dBottom + (p_pt.y - m_rectCGViewPort.origin.y) / m_dScaleY));
}

void CBaseOrografViewPort::ClientToProjected(platform::CRect2D p_rect, CProjectedRect& p_rectProjected)
{
    const int nLeft = TruncatedInt(m_dLeft + (p_rect.origin.x - m_rectCGViewPort.origin.x) / m_dScaleX);
    const int nBottom = TruncatedInt(m_dBottom + (p_rect.origin.y - m_rectCGViewPort.origin.y) / m_dScaleY);
    // The top and right are built from the already truncated bottom and left plus the size in
    // metres.
    const int nTop = TruncatedInt(nBottom + p_rect.size.height / m_dScaleY);
    const int nRight = TruncatedInt(nLeft + p_rect.size.width / m_dScaleX);
    p_rectProjected.Set(nLeft, nTop, nRight, nBottom, m_pSourceMap ? m_pSourceMap->Projection() : eProjNone);
}

void CBaseOrografViewPort::ClientToProjected(platform::CPoint2D* p_ppt, CProjectedPoint* p_pptProjected)
{
    ClientToProjected(*p_ppt, *p_pptProjected);
}

int CBaseOrografViewPort::ProjectedToClientX(double p_dMetres)
{
    return Rounded(p_dMetres * m_dScaleX);
}

int CBaseOrografViewPort::ProjectedToClientY(double p_dMetres)
{
    return Rounded(p_dMetres * m_dScaleY);
}

int CBaseOrografViewPort::ProjectedToBitmapClientY(double p_dMetres)
{
    return Rounded(p_dMetres * m_dScaleY * m_dBitmapScale);
}

double CBaseOrografViewPort::ClientXToProjected(int p_n)
{
    return p_n / m_dScaleX;
}

double CBaseOrografViewPort::ClientYToProjected(int p_n)
{
    return p_n / m_dScaleY;
}

// ------------------------------------------------------------------ status bar, altitude, printed grid

std::string CBaseOrografViewPort::ScaleText(int p_nScale)
{
    // The sign is removed in 64 bits so that INT_MIN negates without overflow. A comma goes before
    // every group of three digits counted from the right: 1234567 gives 1,234,567.
    const std::string strDigits = std::to_string(p_nScale < 0 ? -static_cast<int64_t>(p_nScale) : p_nScale);
    std::string strGrouped;
    for (size_t i = 0; i < strDigits.size(); ++i) {
        if (i != 0 && (strDigits.size() - i) % 3 == 0)
            strGrouped += ',';
        strGrouped += strDigits[i];
    }
    // A negative scale keeps its sign after the colon: -5000 gives "1:-5,000".
    return (p_nScale < 0 ? "1:-" : "1:") + strGrouped;
}

CAsciiString* CBaseOrografViewPort::StatusBarDescription(CProjectedPoint p_pt, CMemoryTable* p_pSheets)
{
    // Without a map the text is a fixed message; in both cases the scale is appended to it.
    CAsciiString* pstrText =
        m_pSourceMap ? m_pSourceMap->MapDescription(p_pt, p_pSheets) : new CAsciiString("Map not available");
    *pstrText += StatusBarScale().c_str();
    return pstrText;
}

std::string CBaseOrografViewPort::StatusBarScale() const
{
    // The +0.001 guards the cut as in SetScale; without a map the scale reads 1:0. A typical
    // result is " 1:50,000(100%)".
    const int nScale = m_pSourceMap ? TruncatedInt(m_pSourceMap->RealScale() + 0.001) : 0;
    return " " + ScaleText(nScale) + "(" + platform::FormatNumber("%.0f", m_dScalePercent) + "%)";
}

int CBaseOrografViewPort::Altitude(CProjectedPoint p_pt)
{
    // Unknown altitudes read as 0 here.
    return MapAltitude(p_pt).value_or(0);
}

std::optional<int> CBaseOrografViewPort::MapAltitude(CProjectedPoint p_pt)
{
    if (!m_pSourceMap || !m_pSourceMap->Is3D())
        return std::nullopt;
    const CProjectedSize sizeSegment = m_pSourceMap->SourceSegmentSize();
    // The segment size in client points at the current scale picks the segment from the cache.
    const CSize size(Rounded(sizeSegment.X() * m_dScaleX), Rounded(sizeSegment.Y() * m_dScaleY));
    CMapSegment* pSegment = MapSegment(p_pt, size);
    // Tile addresses cut toward zero: a point less than a tile beyond the
    // series' north or west edge is given the edge tile, whose grid would
    // answer with its edge row or column. Not the tile's own point: no map.
    const bool bInTile = pSegment->ContainsPoint(p_pt);
    if (bInTile && !pSegment->Loaded())
        pSegment->Load(false, false);
    const int nAltitude = bInTile ? pSegment->Altitude(p_pt) : 0;
    const bool bKnown = bInTile && pSegment->HasAltitudeGrid();
    // A segment goes back to the cache when caching is on; otherwise it is deleted here.
    if (m_bCacheSegments)
        ReleaseSegment(pSegment);
    else
        delete pSegment;
    // The altitude is known only for a point inside the tile whose segment has an altitude grid;
    // otherwise the result is empty.
    return bKnown ? std::optional<int>(nAltitude) : std::nullopt;
}

void CBaseOrografViewPort::DrawPrintInfo(platform::CGraphicsContext* p_pContext)
{
    const double dWidth = m_rectCGViewPort.size.width, dHeight = m_rectCGViewPort.size.height;
    // Written as !(dWidth > 0) so that a NaN width also returns.
    if (!p_pContext || !m_pSourceMap || !(dWidth > 0))
        return;
    const CProjectedSize sizeGrid = m_pSourceMap->GridSize();
    float gx = static_cast<float>(sizeGrid.X()), gy = static_cast<float>(sizeGrid.Y());
    if (gx == 0)
        return;
    // At draw layer 1 the labelled lines stand four grid squares apart.
    if (m_eDrawLayer == kDrawLayer1) {
        gx *= 4;
        gy *= 4;
    }
    const float sx = gx * static_cast<float>(m_dScaleX), sy = gy * static_cast<float>(m_dScaleY);
    // A step that is no number, or none forward, would never reach the
    // page's edge; so would one so small that the lines cannot be counted.
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy) || !(dHeight >= 0))
        return;
    // Example: width 800 points with a step of 100 gives 9 columns, drawn for i from 0 to 9.
    const double dColumns = dWidth / sx + 1, dRows = dHeight / sy + 1;
    if (!(dColumns < INT_MAX) || !(dRows < INT_MAX))
        return;

    CProjectedPoint ptOrigin = BottomLeft();
    // When the page is not aligned on the grid, the origin is floored to a grid multiple so lines
    // still fall on grid values. Example: 2654349 with grid 1000 gives 2654000, and -1500 gives
    // -2000.
    if (m_pOptions && m_pOptions->DontAlignPrintoutOnGrid() && sizeGrid.X() > 0 && sizeGrid.Y() > 0) {
        const auto down = [](int p_n, int p_nGrid) {
            return TruncatedInt(std::floor(std::floor(static_cast<double>(p_n) / p_nGrid) * p_nGrid + 0.5));
        };
        ptOrigin.Set(down(ptOrigin.East(), sizeGrid.X()), down(ptOrigin.North(), sizeGrid.Y()));
    }
    const auto at = [&ptOrigin](double p_dEast, double p_dNorth) {
        return CProjectedPoint(Sum32(ptOrigin.East(), TruncatedInt(p_dEast)),
                               Sum32(ptOrigin.North(), TruncatedInt(p_dNorth)));
    };

    p_pContext->SaveGState();
    p_pContext->SetTextMatrix(platform::CAffineTransform::Identity());
    const int nRealScale = m_pSourceMap->RealScale();
    // Tick half-length is 20 m and line width 7 m at 1:50 000, growing in proportion to the scale,
    // in client points with a floor of 1. The product is taken in 64 bits.
    const double t = std::max(1, ProjectedToClientX(static_cast<double>(int64_t{nRealScale} * 20 / 50000)));
    const double dLineWidth = std::max(1, ProjectedToClientX(static_cast<double>(int64_t{nRealScale} * 7 / 50000)));
    p_pContext->SetLineWidth(dLineWidth);
    // Ticks are drawn only when the draw layer's number is below 1, the options ask for them, and
    // the map has a grid or one is added.
    const bool bTicks = static_cast<int>(m_eDrawLayer) < 1 && m_pOptions && m_pOptions->TicksOnPrintout()
                        && (m_pSourceMap->HasGrid() || m_pOptions->AddGrid());
    const char* szFont = m_pOptions ? m_pOptions->FeatureFontName() : CNameManager::kszMapFont;
    const auto label = [szFont](const std::string& p_str) {
        return CCoreTextLabel(p_str.c_str(), szFont, 0, false, false, 8);
    };
    const auto whiteBox = [p_pContext](double p_dX, double p_dY, double p_dW, double p_dH) {
        p_pContext->SetFillColor(platform::CColor{1, 1, 1, 1});
        p_pContext->FillRect(platform::CRect2D(p_dX, p_dY, p_dW, p_dH));
    };
    const auto line = [p_pContext](double p_dX1, double p_dY1, double p_dX2, double p_dY2) {
        p_pContext->BeginPath();
        p_pContext->MoveToPoint(p_dX1, p_dY1);
        p_pContext->AddLineToPoint(p_dX2, p_dY2);
        p_pContext->StrokePath();
    };
    // The hundreds of metres, three digits: 2654300 reads 543.
    const auto hundreds = [](int p_n) { return platform::FormatNumber("%03d", p_n / 100 - (p_n / 100000) * 1000); };

    const int nColumns = static_cast<int>(dColumns);
    for (int i = 0; i <= nColumns; ++i) {
        if (bTicks) {
            for (int j = 0; j <= dHeight / sy + 1; ++j) {
                platform::CPoint2D c;
                ProjectedToClient(at(double(i) * sizeGrid.X(), double(j) * sizeGrid.Y()), c);
                // Nine ticks mark the tenths of a step above each grid crossing.
                for (int k = 0; k < 9; ++k) {
                    const double y = c.y + (k + 1) * sy / 10;
                    line(c.x - t, y, c.x + t, y);
                }
            }
        }
        if (i > 0) {
            // The easting of column i, computed in float from the origin and the step, is labelled
            // by its hundreds of metres.
            const int e = TruncatedInt(static_cast<float>(ptOrigin.East()) + static_cast<float>(i) * gx);
            const CCoreTextLabel text = label(hundreds(e));
            const platform::CRect2D bounds = text.GetTextBounds();
            const double w = bounds.size.width, h = bounds.size.height;
            platform::CPoint2D c;
            ProjectedToClient(at(static_cast<float>(i) * gx, 0), c);
            // A white box, 1.25 times the text height, sits behind each label at the page's top
            // edge so lines do not show through it.
            whiteBox(c.x - w / 2, 0, w, 1.25 * h);
            text.DrawText(p_pContext, c.x - w / 2, 2);
        }
    }
    const int nRows = static_cast<int>(dRows);
    for (int j = 0; j <= nRows; ++j) {
        if (bTicks) {
            for (int i = 0; i <= dWidth / sx + 1; ++i) {
                platform::CPoint2D c;
                ProjectedToClient(at(static_cast<float>(i) * gx, static_cast<float>(j) * gy), c);
                for (int k = 0; k < 9; ++k) {
                    const double x = c.x + (k + 1) * sx / 10;
                    line(x, c.y - t, x, c.y + t);
                }
            }
        }
        if (j > 0) {
            // The northing of row j is found as the columns' eastings are.
            const int v = TruncatedInt(static_cast<float>(ptOrigin.North()) + static_cast<float>(j) * gy);
            const CCoreTextLabel text = label(hundreds(v));
            const platform::CRect2D bounds = text.GetTextBounds();
            const double w = bounds.size.width, h = bounds.size.height;
            platform::CPoint2D c;
            ProjectedToClient(at(0, static_cast<float>(j) * gy), c);
            // Row labels sit at the left edge, centred vertically on their line.
            whiteBox(0, c.y - 0.625 * h, w, 1.25 * h);
            text.DrawText(p_pContext, 0, c.y - 0.5 * h);
        }
    }

    // The corner box gives the origin's full easting and northing, zero-padded to six digits and
    // right-aligned to the wider of the two.
    const CCoreTextLabel textE = label(platform::FormatNumber("%06dE ", ptOrigin.East()));
    const CCoreTextLabel textN = label(platform::FormatNumber("%06dN ", ptOrigin.North()));
    const platform::CRect2D boundsE = textE.GetTextBounds(), boundsN = textN.GetTextBounds();
    const double m = std::max(boundsN.size.width, boundsE.size.width);
    whiteBox(0, 0, m, boundsE.size.height + boundsN.size.height + 2);
    textE.DrawText(p_pContext, m - boundsE.size.width, 1);
    textN.DrawText(p_pContext, m - boundsN.size.width, boundsE.size.height + 2);
    p_pContext->RestoreGState();
}
