/*
 * Builds 3D camera scenes by casting rays from sampled points of the view onto the terrain and
 * collecting the tiles those rays reach, and answers height and picking questions for the camera.
 * CreateScene samples the view's sides, edges and rows across the ground; each client point goes
 * through ClientToProjected and Project, which march a ray over grid or tile heights, and
 * CheckPoint then attaches shared tile data to the scene. Tile data (Get3DSegmentData) and map
 * tiles (GetMapSegment) live in two reference-counted lists, each under its own critical section,
 * and are shared by every scene. The main thread's timer calls ManageSegmentData, which deletes
 * unheld, idle entries through DropIdle. Heights come from a loaded tile when one exists, else
 * from the coarse altitude grid.
 */
#include "terrain3d/3DOrografViewPort.h"

#include "display/NameManager.h"
#include "foundation/Options.h"
#include "foundation/SystemUtilities.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "terrain3d/3DSegmentData.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double kApproximateRayStep = 250;
// A shorter step finds the ground crossing more closely but needs more height lookups for each
// ray.
constexpr double kPreciseRayStep = 30;

// Deletes, last first, every entry nobody holds that has been idle too long,
// or every one nobody holds while the list is crowded; true when any went.
template <typename T, typename LastAccess>
bool DropIdle(std::vector<T*>& p_ap, double p_dNow, LastAccess p_lastAccess)
{
    // Crowding is judged once, before anything is deleted, so the purge does not stop midway: with
    // 101 entries, every unheld one goes even after the list drops below the limit.
    const bool bCrowded = p_ap.size() > C3DOrografViewPort::kMaxIdleEntries;
    bool bRemoved = false;
    // Walking from the back keeps the indices still to visit valid after each erase; the i-- > 0
    // form visits size-1 down to 0 and does nothing for an empty list.
    for (size_t i = p_ap.size(); i-- > 0;) {
        T* p = p_ap[i];
        // A held entry (count above zero) is never deleted; an unheld one must have idled strictly
        // longer than kIdleSeconds, so exactly 20 seconds is not enough.
        if (p->RefCount() == 0 && (p_dNow - p_lastAccess(p) > C3DOrografViewPort::kIdleSeconds || bCrowded)) {
            delete p;
            p_ap.erase(p_ap.begin() + static_cast<std::ptrdiff_t>(i));
            bRemoved = true;
        }
    }
    return bRemoved;
}

}  // namespace

C3DOrografViewPort::C3DOrografViewPort(CSourceMap* p_pSourceMap, bool p_bPow2Required)
    : CBaseOrografViewPort(p_pSourceMap), m_dLastCleanup(0), m_bPow2Required(p_bPow2Required), m_clock(GetTickCount),
      m_mainThread(std::this_thread::get_id())
{
    // A database series places its names over the whole scene: one label
    // manager for every tile.
    if (m_pSourceMap && m_pSourceMap->IsSQLite() && !m_pNameManager) {
        m_pOwnNameManager = new CNameManager(this);
        m_pNameManager = m_pOwnNameManager;
    }
    // The resource path comes back as an owned pointer; a null one leaves an empty base, giving
    // just "/3DNZAltitudeGrid.dat".
    std::unique_ptr<CAsciiString> pstrResources(GetResourcePath());
    CAsciiString strPath = pstrResources ? *pstrResources : CAsciiString();
    strPath += "/3DNZAltitudeGrid.dat";
    m_altitudeGrid.Load(strPath);
    // Skipped when the segment size is zero, which would divide by zero. For example, a 300-pixel
    // tile with power-of-two textures gives Pow2(300) = 256, and over 5000 units that is a scale
    // of 0.0512.
    if (m_pSourceMap && m_pSourceMap->SourceSegmentSize().X() > 0) {
        const double dScale = static_cast<double>(Pow2(m_pSourceMap->SourceSegmentPixelSize().cx)) /
                              m_pSourceMap->SourceSegmentSize().X();
        SetScaleX(dScale);
        SetScaleY(dScale);
    }
    // Starting the clean-up clock now makes the first clean-up wait a full kCleanupSeconds.
    m_dLastCleanup = Now();
    StartActionThread();
}

C3DOrografViewPort::~C3DOrografViewPort()
{
    // Refused first: a producer woken by the stop must not queue again.
    StopQueueing();
    // The threads are joined before the tile data is deleted, so no producer can still be adding
    // tiles to the lists being emptied.
    StopThreads();
    ClearSegmentData();
    // Cleared only when it points at our own manager, so no pointer to the deleted manager is left
    // behind.
    if (m_pNameManager == m_pOwnNameManager)
        m_pNameManager = nullptr;
    delete m_pOwnNameManager;
}

void C3DOrografViewPort::ClearSegmentData()
{
    // Scenes hold references on tile data: they go first, each stopping its
    // loader, and no producer may queue another meanwhile.
    StopQueueing();
    std::deque<C3DScene*> apScenes;
    {
        std::unique_lock<std::mutex> lock(m_mxQueue);
        // Waits until every producer parked in QueueScene has left it, so none touches the queue
        // after it is emptied here.
        m_cvSceneTaken.wait(lock, [this] { return m_nWaitingProducers == 0; });
        // The queue is emptied under the lock, and the scenes are deleted after it is released,
        // which keeps the lock short while each scene stops its loader.
        apScenes.swap(m_apQueue);
        if (m_pCurrentScene)
            apScenes.push_back(m_pCurrentScene);
        m_pCurrentScene = nullptr;
    }
    for (C3DScene* pScene : apScenes)
        delete pScene;
    {
        // Only now, with every scene gone, can tile data be deleted whatever its reference count.
        CLocker lock(&m_csSegmentData);
        for (C3DSegmentData* pData : m_apSegmentData)
            delete pData;
        m_apSegmentData.clear();
    }
    CLocker lock(&m_csSegmentCache);
    ClearCache();
}

void C3DOrografViewPort::SetClock(Clock p_clock)
{
    m_clock = std::move(p_clock);
    // A time read from the old clock cannot be compared with the new one, so the clean-up time
    // restarts on the new clock.
    m_dLastCleanup = Now();
}

// For 300 the loop goes 64, 128, 256, 512 and returns 256; anything of 64 or less gives 32.
int C3DOrografViewPort::Pow2(int p_n)
{
    if (!m_bPow2Required)
        return p_n;
    int n = 64;
    while (n < p_n)
        n *= 2;
    return n / 2;
}

C3DScene* C3DOrografViewPort::CreateScene(CProjectedPoint p_ptLookAt, CProjectedPoint* p_pptCentre,
                                          short p_nBaseAltitude, short p_nClearance, C3DVector* p_pvDirectionToEye)
{
    const int tw = Pow2(m_pSourceMap->SourceSegmentPixelSize().cx);
    const int th = Pow2(m_pSourceMap->SourceSegmentPixelSize().cy);
    C3DScene* pScene = new C3DScene(m_pObjectManager);
    pScene->SetClock(m_clock);
    // A loader that finishes wakes the main thread's timer so that the new tiles are drawn.
    pScene->SetLoaderEnded([this] { Wake(); });
    const double W = m_rectCGViewPort.Width(), H = m_rectCGViewPort.Height();
    // Clearance is scaled relative to 1:50000, so a 1:25000 series gives 0.5.
    const double dClearanceScale = m_pSourceMap->RealScale() / 50000.0;
    pScene->SetViewParams(p_ptLookAt, p_nBaseAltitude, p_nClearance, dClearanceScale, p_pvDirectionToEye, W / H);
    if (p_pptCentre)
        pScene->SetCenter(*p_pptCentre);

    // Ground metres per client point along the two horizontal edges of the view (normalised y of
    // -1 and +1).
    const double sb = ApproxScale(-1, pScene), st = ApproxScale(1, pScene);
    // The ground spacing between samples, a fifth of a tile's height.
    const int g = m_pSourceMap->SourceSegmentSize().Y() / 5;

    // The sides, with the sampling step following the ground scale.
    for (int y = static_cast<int>(H); y >= 0;) {
        const double s = (sb * y + st * (H - y)) / H;
        // This is a third of the points that span g of ground, and at least 3 so the loop always
        // advances. With g = 1000 and s = 20 the step is 16 points.
        const int nStep = std::max(3, static_cast<int>(g / s) / 3);
        platform::CPoint2D ptLeft{0, static_cast<double>(y)}, ptRight{W, static_cast<double>(y)};
        CheckPoint(ptLeft, pScene, tw, th);
        CheckPoint(ptRight, pScene, tw, th);
        y -= nStep;
    }
    // The bottom edge, keeping its furthest ground point.
    CProjectedPoint ptFar;
    int nFarDistance = 0;
    {
        const int nStep = std::max(3, static_cast<int>(g / st) / 3);
        for (int x = static_cast<int>(W); x >= 0; x -= nStep) {
            CProjectedPoint q;
            int nDistance = 0;
            // A ray that misses reports the far plane as its length, so a point it never reached
            // can still become ptFar.
            ClientToProjected(platform::CPoint2D{static_cast<double>(x), 0}, q, pScene, nDistance, true);
            CheckPoint(q, pScene, tw, th);
            if (nDistance > nFarDistance) {
                nFarDistance = nDistance;
                ptFar = q;
            }
        }
    }
    // The top edge.
    {
        const int nStep = std::max(3, static_cast<int>(g / sb) / 3);
        for (int x = static_cast<int>(W); x >= 0; x -= nStep) {
            platform::CPoint2D pt{static_cast<double>(x), H};
            CheckPoint(pt, pScene, tw, th);
        }
    }
    // Rows across the view between the left and right edges.
    CProjectedPoint A, B, C, D;
    int nIgnored = 0;
    // These are the corners: A (0,0), B (W,0), C (W,H) and D (0,H).
    ClientToProjected(platform::CPoint2D{0, 0}, A, pScene, nIgnored, true);
    ClientToProjected(platform::CPoint2D{W, 0}, B, pScene, nIgnored, true);
    ClientToProjected(platform::CPoint2D{W, H}, C, pScene, nIgnored, true);
    ClientToProjected(platform::CPoint2D{0, H}, D, pScene, nIgnored, true);
    const double dSpan = std::min(D.Distance(A), pScene->FarPlane());
    // If no sample gave a positive length, the rows reach out to corner A.
    if (nFarDistance <= 0)
        ptFar = A;
    const double dReach = D.Distance(ptFar);
    if (g > 0 && dSpan > 0) {
        // The row count is rounded: with dReach 4500 and g 1000 there are 5 rows, and t =
        // i·g/dSpan moves P from D towards A and Q from C towards B. With dSpan 4000, row 4 has t
        // = 1, so P is A.
        const int n = static_cast<int>(dReach / g + 0.5);
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) * g / dSpan;
            const CProjectedPoint P(D.East() + static_cast<int>(t * (A.East() - D.East())),
                                    D.North() + static_cast<int>(t * (A.North() - D.North())));
            const CProjectedPoint Q(C.East() + static_cast<int>(t * (B.East() - C.East())),
                                    C.North() + static_cast<int>(t * (B.North() - C.North())));
            const double dLength = P.Distance(Q);
            // The rows are cut into m pieces and both ends are sampled. With dLength 2500 and g
            // 1000, m is 3 and nSeg is 833, so the samples fall at 0, 833, 1666 and 2499 along the
            // row.
            const int m = static_cast<int>(dLength / g) + 1;
            const int nSeg = static_cast<int>(dLength / m);
            for (int j = 0; j <= m; ++j) {
                const double u = dLength > 0 ? static_cast<double>(j) * nSeg / dLength : 0;
                CProjectedPoint pt(P.East() + static_cast<int>(u * (Q.East() - P.East())),
                                   P.North() + static_cast<int>(u * (Q.North() - P.North())));
                CheckPoint(pt, pScene, tw, th);
            }
        }
    }
    pScene->SetPow2Required(m_bPow2Required);
    return pScene;
}

int C3DOrografViewPort::CheckPoint(platform::CPoint2D& p_pt, C3DScene* p_pScene, int p_nTextureWidth,
                                   int p_nTextureHeight)
{
    CProjectedPoint q;
    int nDistance = 0;
    // Tiles are added only when the ray met the ground, but the ray's length is returned either
    // way.
    if (ClientToProjected(p_pt, q, p_pScene, nDistance, true))
        CheckPoint(q, p_pScene, p_nTextureWidth, p_nTextureHeight);
    return nDistance;
}

void C3DOrografViewPort::CheckPoint(CProjectedPoint& p_pt, C3DScene* p_pScene, int p_nTextureWidth,
                                    int p_nTextureHeight)
{
    if (p_pScene->ProjectedLookAt().Distance(p_pt) > kMaxTileDistance)
        return;
    CProjectedRectList list;
    // The radius is an eighth of the texture width: besides the point's own rectangle, it checks a
    // 3×3 pattern at offsets of minus the radius, zero and plus the radius.
    GetNearbySegmentRects(p_pt, p_nTextureWidth / 8, list);
    for (int i = 0; i < list.Count(); ++i) {
        CProjectedPoint c = list.Item(i).Center();
        // Tiles the scene already has are skipped, so the same rectangle listed twice adds no
        // second reference.
        if (p_pScene->SegmentData(c))
            continue;
        // Get3DSegmentData adds a reference before the scene receives the tile.
        C3DSegmentData* pData = Get3DSegmentData(c, true);
        p_pScene->AddSegment(pData);
        // Two scene builders may meet at a new tile: one gives it its map tile.
        CLocker lock(&m_csSegmentData);
        if (!pData->MapSegment()) {
            p_pScene->SetViewHiddenFeatures(m_bViewHiddenFeatures);
            p_pScene->SetViewFeatures(m_pOptions && m_pOptions->ShowUserFeaturesOnScreen());
            CMapSegment* pSegment = nullptr;
            CProjectedPoint ptKey = pData->ProjectedPoint();
            // GetMapSegment takes m_csSegmentCache while m_csSegmentData is held, so any code that
            // takes both locks must take them in this order.
            GetMapSegment(ptKey, CSize(p_nTextureWidth, p_nTextureHeight), &pSegment);
            pData->SetMapSegment(pSegment, m_pSourceMap, m_pmtUserFeatures, m_pObjectManager, m_pOptions);
        }
    }
}

void C3DOrografViewPort::GetNearbySegmentRects(CProjectedPoint& p_pt, int p_nRadius, CProjectedRectList& p_list)
{
    p_list.Clear();
    CProjectedRect rect = m_pSourceMap->SegmentRect(p_pt);
    p_list.Add(rect);
    // The centre offset adds the point's own rectangle a second time.
    for (int dx = -p_nRadius; dx <= p_nRadius; dx += p_nRadius)
        for (int dy = -p_nRadius; dy <= p_nRadius; dy += p_nRadius) {
            rect = m_pSourceMap->SegmentRect(CProjectedPoint(p_pt.East() + dx, p_pt.North() + dy));
            p_list.Add(rect);
            // A radius of zero would never advance the loops, so they stop after one extra
            // rectangle.
            if (p_nRadius <= 0)
                return;
        }
}

C3DSegmentData* C3DOrografViewPort::Get3DSegmentData(CProjectedPoint& p_pt, bool p_bCreate)
{
    CLocker lock(&m_csSegmentData);
    for (C3DSegmentData* pData : m_apSegmentData)
        if (pData->Contains(p_pt)) {
            // The reference and access time are set under the same lock DropIdle runs under, so
            // the entry cannot be deleted between being found and returned.
            pData->AddRef();
            pData->SetLastAccess(Now());
            return pData;
        }
    if (!p_bCreate)
        return nullptr;
    // The lookup, creation and push all happen under one lock, so two builders cannot create data
    // for the same tile.
    CProjectedRect rect = m_pSourceMap->SegmentRect(p_pt);
    C3DSegmentData* pData = new C3DSegmentData(p_pt, rect, m_pSourceMap);
    pData->SetNameManager(m_pNameManager);
    pData->CreateViewPort();
    pData->AddRef();
    pData->SetLastAccess(Now());
    m_apSegmentData.push_back(pData);
    return pData;
}

bool C3DOrografViewPort::GetMapSegment(CProjectedPoint p_pt, CSize p_size, CMapSegment** p_ppSegment)
{
    CLocker lock(&m_csSegmentCache);
    // The search runs newest first. A hit returns false (not new) and still hands the caller a
    // reference.
    for (auto it = m_apSegmentCache.rbegin(); it != m_apSegmentCache.rend(); ++it)
        if ((*it)->ContainsPoint(p_pt)) {
            (*it)->AddRef();
            (*it)->SetTimeLastAccessed(Now());
            *p_ppSegment = *it;
            return false;
        }
    CMapSegment* pSegment = m_pSourceMap->MapSegment(p_pt, p_size, m_bPrinterViewPort, false, false, m_eDrawLayer);
    pSegment->AddRef();
    pSegment->SetTimeLastAccessed(Now());
    m_apSegmentCache.push_back(pSegment);
    *p_ppSegment = pSegment;
    return true;
}

void C3DOrografViewPort::ManageSegmentData()
{
    // A finished flight is joined on every timer call, even when no clean-up is due.
    ReapFlight();
    const double dNow = Now();
    // The comparison is <=, so exactly kCleanupSeconds after the last run is still too early.
    if (dNow - m_dLastCleanup <= kCleanupSeconds)
        return;
    bool bRemoved = false;
    {
        CLocker lock(&m_csSegmentData);
        bRemoved = DropIdle(m_apSegmentData, dNow, [](C3DSegmentData* p_p) { return p_p->LastAccess(); });
    }
    if (bRemoved)
        ManageMapSegments();
    // The clock restarts after every run, whether or not anything was dropped.
    m_dLastCleanup = dNow;
}

double C3DOrografViewPort::SecondsToCleanup()
{
    const double dNow = Now();
    CLocker lock(&m_csSegmentData);
    const bool bCrowded = m_apSegmentData.size() > kMaxIdleEntries;
    bool bIdle = false;
    double dDue = 0;
    for (C3DSegmentData* pData : m_apSegmentData) {
        if (pData->RefCount() != 0)
            continue;
        // While the list is crowded, every unheld entry is due at once. Otherwise, with an access
        // 12 s ago, d is 8.
        const double d = bCrowded ? 0 : pData->LastAccess() + kIdleSeconds - dNow;
        // The earliest due time over all unheld entries; the first one found seeds it.
        dDue = bIdle ? std::min(dDue, d) : d;
        bIdle = true;
    }
    if (!bIdle)
        return -1;
    // The clean-up runs at most every 5 seconds.
    return std::max({dDue, m_dLastCleanup + kCleanupSeconds - dNow, 0.0});
}

void C3DOrografViewPort::ManageMapSegments()
{
    const double dNow = Now();
    CLocker lock(&m_csSegmentCache);
    DropIdle(m_apSegmentCache, dNow, [](CMapSegment* p_p) { return p_p->TimeLastAccessed(); });
}

int C3DOrografViewPort::SegmentDataCount()
{
    CLocker lock(&m_csSegmentData);
    return static_cast<int>(m_apSegmentData.size());
}

bool C3DOrografViewPort::ToWorld(CProjectedPoint& p_pt, int& p_nLongitude, int& p_nLatitude)
{
    CWorldPoint pt;
    // Longitude and latitude are written even when the conversion fails; only the result tells the
    // caller.
    const bool bOk = pt.SetFromProjectedCoordinates(p_pt.East(), p_pt.North(), 0, 0, m_pSourceMap->Projection());
    p_nLongitude = pt.Longitude();
    p_nLatitude = pt.Latitude();
    return bOk;
}

short C3DOrografViewPort::Altitude(CProjectedPoint& p_pt)
{
    // This looks up without creating; the reference it takes is released at the end.
    C3DSegmentData* pData = Get3DSegmentData(p_pt, false);
    if (!pData)
        return ApproxAltitude(p_pt);
    short nAltitude = 0;
    CMapSegment* pSegment = pData->MapSegment();
    // A loaded tile without altitude data gives 0, not the grid's height. A tile that is not
    // loaded falls back to the grid.
    if (pSegment && pSegment->Loaded()) {
        // The map tile is held for the duration of the read.
        pSegment->AddRef();
        if (pSegment->AltitudeDataLoaded())
            nAltitude = pSegment->Altitude(p_pt);
        pSegment->Release();
    } else {
        nAltitude = ApproxAltitude(p_pt);
    }
    pData->Release();
    return nAltitude;
}

short C3DOrografViewPort::ApproxAltitude(CProjectedPoint& p_pt)
{
    int nLongitude = 0, nLatitude = 0;
    ToWorld(p_pt, nLongitude, nLatitude);
    return m_altitudeGrid.Altitude(nLongitude, nLatitude);
}

short C3DOrografViewPort::AvgAltitude(CProjectedPoint& p_pt, int p_nRadius)
{
    int nLongitude = 0, nLatitude = 0;
    ToWorld(p_pt, nLongitude, nLatitude);
    return m_altitudeGrid.AvgAltitude(nLongitude, nLatitude, p_nRadius * 100);
}

double C3DOrografViewPort::ApproxScale(double p_dY, C3DScene* p_pScene)
{
    const C3DMatrix& IV = p_pScene->InverseView();
    const C3DMatrix& P = p_pScene->Projection();
    // With vectors multiplied on the left, row 3 of the inverse view holds the eye's position. Y
    // is height, while X and Z map to east and north.
    const C3DVector eye = IV.Row(3);
    const double a = -1 / P.Item(0, 0), b = p_dY / P.Item(1, 1);
    // These rays pass through the left and right edges at height p_dY. A w of 0 makes the inverse
    // view turn them without moving them.
    C3DVector left = C3DVector(a, b, 1, 0) * IV;
    C3DVector right = C3DVector(-a, b, 1, 0) * IV;
    left.Normalise();
    right.Normalise();
    // Each ray meets the altitude-0 plane at the parameter t that brings the eye's height to zero.
    const double tl = -eye.Y() / left.Y(), tr = -eye.Y() / right.Y();
    const double dx = tl * left.X() - tr * right.X(), dz = tl * left.Z() - tr * right.Z();
    return std::sqrt(dx * dx + dz * dz) / m_rectCGViewPort.Width();
}

bool C3DOrografViewPort::Project(C3DVector& p_vEye, C3DVector& p_vDirection, CProjectedPoint& p_ptResult,
                                 C3DScene* p_pScene, int& p_nDistance, bool p_bApproximate)
{
    C3DVector u = p_vDirection;
    // Normalising makes t the distance in metres along the ray.
    u.Normalise();
    const double dStep = p_bApproximate ? kApproximateRayStep : kPreciseRayStep;
    const double dFar = p_pScene->FarPlane();
    // If the march never meets the ground, the reported length stays the far plane.
    p_nDistance = static_cast<int>(dFar);
    bool bHit = false, bPrevious = false;
    CProjectedPoint ptLast, ptPrevious;
    double dLastAbove = 0, dPreviousAbove = 0;
    for (double t = p_pScene->NearPlane(); t < dFar; t += dStep) {
        const C3DVector a = p_vEye + u * t;
        ptLast.Set(static_cast<int>(a.X()), static_cast<int>(a.Z()));
        const double h = p_bApproximate ? ApproxAltitude(ptLast) : Altitude(ptLast);
        dLastAbove = a.Y() - h;
        if (a.Y() <= h) {
            p_nDistance = static_cast<int>(t);
            bHit = true;
            break;
        }
        ptPrevious = ptLast;
        dPreviousAbove = dLastAbove;
        bPrevious = true;
    }
    // The crossing is placed linearly between the last sample, b below the ground, and the one
    // before it, p above. With p = 20 and b = 5, the result lies four fifths of the way from the
    // previous sample to the last.
    double b = std::fabs(dLastAbove), p = dPreviousAbove;
    // If the very first sample is already below the ground, there is nothing to interpolate, and
    // that sample is the result.
    if (!bPrevious) {
        ptPrevious = ptLast;
        b = 0;
        p = 0;
    }
    if (b + p > 0)
        p_ptResult.Set(static_cast<int>((ptLast.East() * p + ptPrevious.East() * b) / (b + p)),
                       static_cast<int>((ptLast.North() * p + ptPrevious.North() * b) / (b + p)));
    else
        p_ptResult = ptLast;
    return bHit;
}

bool C3DOrografViewPort::ClientToProjected(platform::CPoint2D p_pt, CProjectedPoint& p_ptResult, C3DScene* p_pScene,
                                           int& p_nDistance, bool p_bApproximate)
{
    // Normalised coordinates run from -1 to 1, so x = 0 maps to -1 and x = W maps to 1.
    const double xn = 2 * p_pt.x / m_rectCGViewPort.Width() - 1;
    const double yn = 2 * p_pt.y / m_rectCGViewPort.Height() - 1;
    const C3DMatrix& P = p_pScene->Projection();
    const C3DMatrix& IV = p_pScene->InverseView();
    // Dividing by the projection's diagonal gives the camera-space direction at depth 1. A w of 0
    // keeps it a direction when it is multiplied by the inverse view.
    C3DVector direction = C3DVector(xn / P.Item(0, 0), yn / P.Item(1, 1), 1, 0) * IV;
    C3DVector eye = IV.Row(3);
    return Project(eye, direction, p_ptResult, p_pScene, p_nDistance, p_bApproximate);
}
