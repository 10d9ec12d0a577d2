// C3DOrografViewPort: placing the camera over the ground (the first scene,
// jumps to a point, the ground in the middle of the view), saving its
// direction and clearance, and the conversions between client points and the
// ground of the current scene, with the hit test of user features.
#include "terrain3d/3DOrografViewPort.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "mapdata/TileAddressing.h"
#include "terrain3d/3DSegmentData.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Ground samples of the look-at placement along the line of sight.
constexpr int kPlacementRounds = 3;
constexpr int kPlacementRadius = 2000;
// Metres between the samples of AvgAltitudeNearCamera, and of Center().
constexpr int kNearCameraSpacing = 500;
constexpr int kCenterStep = 10;
constexpr int kCenterReach = 10000;
constexpr int kCenterTolerance = 20;
// Clearances a saved state may set: a positive 16-bit count of metres.
constexpr int kLeastClearance = 1;
constexpr int kMostClearance = SHRT_MAX;

// Truncated toward zero; a value outside int (a ray parallel to the ground)
// gives the nearest int instead of undefined behaviour.
int Truncate(double p_d)
{
    return TruncatedInt(p_d);
}

}  // namespace

CProjectedPoint C3DOrografViewPort::AlongSight(CProjectedPoint p_pt, const C3DVector& p_vDirection, double p_dHeight,
                                               double p_dAltitude)
{
    const double t = p_vDirection.Y() != 0 ? (p_dHeight - p_dAltitude) / p_vDirection.Y() : 0;
    return CProjectedPoint(Truncate(p_pt.East() + p_vDirection.X() * t),
                           Truncate(p_pt.North() + p_vDirection.Z() * t));
}

// ------------------------------------------------------------------ placement

short C3DOrografViewPort::AvgAltitudeNearCamera(CProjectedPoint p_pt, C3DVector* p_pvDirectionToEye,
                                                short p_nClearance, int p_nRadius)
{
    double dSum = AvgAltitude(p_pt, p_nRadius);
    double dWeight = 1;
    const C3DVector& v0 = *p_pvDirectionToEye;
    if (v0.Y() != 0) {
        for (int i = 1; i < p_nClearance / kNearCameraSpacing; ++i) {
            const C3DVector v = v0 * (static_cast<double>(kNearCameraSpacing) * i / v0.Y());
            CProjectedPoint q(Truncate(p_pt.East() + v.X()), Truncate(p_pt.North() + v.Z()));
            dSum += static_cast<double>(AvgAltitude(q, p_nRadius / 3)) / (i + 1);
            dWeight += 1.0 / (i + 1);
        }
    }
    return static_cast<short>(dSum / dWeight);
}

void C3DOrografViewPort::SetInitialScene(CProjectedPoint p_ptCentre, short p_nClearance,
                                         C3DVector* p_pvDirectionToEye, CByteStream* p_pState)
{
    if (p_pState && p_pState->GetSize() > 0) {
        p_pState->SetPosition(0);
        CParameterStreamer block(p_pState, eParameterRead);
        // Only what a 16-bit clearance holds as a height above ground: more
        // wrapped round to below the ground, and 0 made the camera singular.
        const int nClearance = block.AsInt("Clearance");
        if (nClearance >= kLeastClearance && nClearance <= kMostClearance)
            p_nClearance = static_cast<short>(nClearance);
    }
    // A new start: nothing of the last one is shown.
    std::deque<C3DScene*> apOld;
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        apOld.swap(m_apQueue);
        if (m_pCurrentScene)
            apOld.push_back(m_pCurrentScene);
        m_pCurrentScene = nullptr;
        m_cvSceneTaken.notify_all();
    }
    for (C3DScene* pScene : apOld)
        delete pScene;
    ForgetHit();

    const C3DVector& v = *p_pvDirectionToEye;
    const short a = Altitude(p_ptCentre);
    CProjectedPoint ptLookAt = p_ptCentre;
    short h = a;
    for (int i = 0; i < kPlacementRounds; ++i) {
        h = AvgAltitudeNearCamera(ptLookAt, p_pvDirectionToEye, p_nClearance, kPlacementRadius);
        ptLookAt = AlongSight(p_ptCentre, v, h, a);
    }
    C3DScene* pScene = CreateScene(ptLookAt, &p_ptCentre, h, p_nClearance, p_pvDirectionToEye);
    m_dSceneTakenTime = Now();
    QueueScene(pScene);
}

void C3DOrografViewPort::SetCenter(CProjectedPoint p_ptPoint, short p_nClearance, bool p_bMark)
{
    std::unique_ptr<C3DScene> pLast = LastScene();
    if (!pLast)
        return;
    C3DVector vDirection = pLast->DirectionToEye();
    C3DVector u = vDirection;
    u.Normalise();
    const short a = Altitude(p_ptPoint);
    const short c = p_nClearance != 0 ? p_nClearance : pLast->Clearance();
    CProjectedPoint ptLookAt = p_ptPoint;
    short h = a;
    for (int i = 0; i < kPlacementRounds; ++i) {
        h = AvgAltitudeNearCamera(ptLookAt, &u, c, kPlacementRadius);
        ptLookAt = AlongSight(p_ptPoint, u, h, a);
    }
    C3DScene* pScene = CreateScene(ptLookAt, &p_ptPoint, h, c, &vDirection);
    if (p_bMark)
        pScene->SetPositionPoint(p_ptPoint);
    QueueScene(pScene);
    m_bScenesChanging = true;
    m_dSceneTakenTime = Now() - kPauseSeconds;
    m_bNamesDirty = true;
}

CProjectedPoint C3DOrografViewPort::Center()
{
    std::unique_ptr<C3DScene> pLast = LastScene();
    if (!pLast)
        return CBaseOrografViewPort::Center();
    const CProjectedPoint L = pLast->ProjectedLookAt();
    C3DVector u = pLast->DirectionToEye();
    u.Normalise();
    const int b = pLast->BaseAltitude();
    CProjectedPoint P;
    for (int d = 0; d < kCenterReach; d += kCenterStep) {
        // Beyond the look-at point, then towards the eye.
        P.Set(Truncate(L.East() - u.X() * d), Truncate(L.North() - u.Z() * d));
        if (std::abs(b - Truncate(u.Y() * d) - Altitude(P)) < kCenterTolerance)
            return P;
        P.Set(Truncate(L.East() + u.X() * d), Truncate(L.North() + u.Z() * d));
        if (std::abs(Truncate(u.Y() * d) + b - Altitude(P)) < kCenterTolerance)
            return P;
    }
    return P;
}

void C3DOrografViewPort::GetLookAtPoint(C3DScene* p_pScene, CProjectedPoint& p_ptCentre, CProjectedPoint& p_ptLookAt)
{
    C3DVector u = p_pScene->DirectionToEye();
    u.Normalise();
    const double t = u.Y() != 0 ? (p_pScene->BaseAltitude() - Altitude(p_ptCentre)) / u.Y() : 0;
    p_ptLookAt.Set(Truncate(p_ptCentre.East() + u.X() * t), Truncate(p_ptCentre.North() + u.Z() * t));
}

void C3DOrografViewPort::SaveState(CByteStream* p_pStream)
{
    if (m_pCurrentScene)
        SaveSceneState(*m_pCurrentScene, p_pStream);
}

void C3DOrografViewPort::SaveSceneState(const C3DScene& p_scene, CByteStream* p_pStream)
{
    if (!p_pStream)
        return;
    const C3DVector v = p_scene.DirectionToEye();
    CParameterStreamer block(p_pStream, eParameterWrite);
    block.WriteAsDouble("EyeX", v.X());
    block.WriteAsDouble("EyeY", v.Y());
    block.WriteAsDouble("EyeZ", v.Z());
    block.WriteAsInt("Clearance", static_cast<unsigned>(p_scene.Clearance()));
}

// ------------------------------------------------------------------ conversions and hits

bool C3DOrografViewPort::ClientToProjected(CProjectedPoint& p_ptResult, platform::CPoint2D p_pt)
{
    if (!m_pCurrentScene)
        return false;
    int nDistance = 0;
    return ClientToProjected(p_pt, p_ptResult, m_pCurrentScene, nDistance, false);
}

void C3DOrografViewPort::ProjectedToClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptOut)
{
    if (!m_pCurrentScene)
        return;
    const short a = Altitude(p_pt);
    C3DVector v = C3DVector(p_pt.East(), a, p_pt.North(), 1) * m_pCurrentScene->TotalTransform();
    if (v.W() == 0)
        return;
    const double vx = v.X() / v.W(), vy = v.Y() / v.W();
    const platform::CRect2D& r = m_rectCGViewPort;
    const double ox = r.origin.x, oy = r.origin.y, w = r.Width(), h = r.Height();
    p_ptOut.x = (ox * (1 - vx) + (ox + w) * (1 + vx)) / 2 - m_rectOrigin.origin.x;
    p_ptOut.y = (oy * (1 - vy) + (oy + h) * (1 + vy)) / 2 - m_rectOrigin.origin.y;
}

unsigned C3DOrografViewPort::HitTest(platform::CPoint2D& p_pt)
{
    if (!m_pCurrentScene)
        return 0;
    if (m_nHitId != 0 && std::fabs(p_pt.x - m_ptHit.x) < kHitSlop && std::fabs(p_pt.y - m_ptHit.y) < kHitSlop)
        return m_nHitId;
    CProjectedPoint q;
    ClientToProjected(q, p_pt);
    C3DSegmentData* pData = m_pCurrentScene->SegmentData(q);
    if (!pData)
        return 0;
    // The id, not the feature: tiles load their features again at any time.
    m_nHitId = pData->HitTestFeatureId(q);
    if (m_nHitId != 0)
        m_ptHit = p_pt;
    return m_nHitId;
}
