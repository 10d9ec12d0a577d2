// C3DOrografViewPort: moving the camera over a distance. A run between two
// scenes turns the camera, then travels between their look-at points so
// that the travel takes distance / speed seconds; a fly-to-point, flying
// back to a saved camera and a flight along a feature's path (leg by leg,
// split where the path bends, on a thread of its own) all end in it.
#include "terrain3d/3DOrografViewPort.h"

#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "geodesy/WorldPath.h"
#include "mapdata/TileAddressing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// MoveBetween turns the camera in one scene per 0.01 of the largest change in any component of the
// eye direction.
constexpr double kTurnStep = 0.01;
// If the summed component changes are at or below this, no turning scenes are queued.
constexpr double kTurnThreshold = 0.001;
// The travel count is the largest of the clearance, distance and altitude changes divided by 15.
constexpr double kTravelStep = 15;
// If the summed clearance, distance and altitude changes are at or below this, no travel scenes
// are queued; only the destination is.
constexpr double kTravelThreshold = 2;
// The rounds PlaceLookAt makes alternating base altitude and look-at point.
constexpr int kPlacementRounds = 4;
// Every AvgAltitudeNearCamera call in this file passes this as its last argument.
constexpr int kPlacementRadius = 2000;
// Flying back to a saved camera.
constexpr int kRestoreSpeed = 5000;
// A leg ends where the path strays more than about 200 m from the straight
// line over more than about 300 m (squared metres).
constexpr int64_t kLegDeviationSqrd = 39999;
// Both limits must be passed at the same point for a leg to end there; otherwise only the range's
// last point ends one.
constexpr double kLegLengthSqrd = 89999;
// Under a metre of ground between camera and target there is no heading.
constexpr double kLeastGroundVector = 1;

// Degrees to radians as the fly settings were converted: single precision,
// with 3.1415937.
double FlyRadians(int p_nDegrees)
{
    // For example, 90 degrees gives about 1.5708.
    return static_cast<float>(p_nDegrees) * 3.1415937f / 180.0f;
}

}  // namespace

// ------------------------------------------------------------------ helpers

C3DVector C3DOrografViewPort::PitchedDirection(C3DVector p_vHorizontal, const C3DVector& p_vFallback, double p_dPitch)
{
    // Only the ground part of the direction counts; Y is dropped.
    C3DVector v(p_vHorizontal.X(), 0, p_vHorizontal.Z(), 1);
    if (std::hypot(v.X(), v.Z()) < kLeastGroundVector) {
        v = C3DVector(p_vFallback.X(), 0, p_vFallback.Z(), 1);
        // Straight down before: look north.
        if (std::hypot(v.X(), v.Z()) < 1e-9)
            v = C3DVector(0, 0, -1, 1);
    }
    // A horizontal axis at right angles to the heading. For a heading of (1, 0, 0) it is (0, 0,
    // 1). Rotating by the pitch about it tilts the heading out of the ground plane.
    C3DVector axis(-v.Z(), 0, v.X(), 0);
    axis.Normalise();
    C3DVector direction = v * C3DMatrix::CreateRotate(axis, p_dPitch);
    direction.Normalise();
    return direction;
}

void C3DOrografViewPort::PlaceLookAt(CProjectedPoint p_ptTarget, C3DVector& p_vDirection, short p_nClearance,
                                     CProjectedPoint& p_ptLookAt, short& p_nBase)
{
    // The target's approximate altitude is the reference height for every round.
    const short a = ApproxAltitude(p_ptTarget);
    p_ptLookAt = p_ptTarget;
    p_nBase = a;
    // Each round samples the base altitude near the camera for the current look-at point. It then
    // moves the look-at point along the line of sight through the target for that base, so both
    // settle over the four rounds.
    for (int i = 0; i < kPlacementRounds; ++i) {
        p_nBase = AvgAltitudeNearCamera(p_ptLookAt, &p_vDirection, p_nClearance, kPlacementRadius);
        p_ptLookAt = AlongSight(p_ptTarget, p_vDirection, p_nBase, a);
    }
}

CProjectedPoint C3DOrografViewPort::CalcPosition(CWorldPath* p_pPath, CProjectedPoint& p_pt, int p_nFirst, int p_nLast)
{
    // Without a path the point is returned unchanged.
    if (!p_pPath)
        return p_pt;
    const CProjectedPoint A = p_pPath->ProjectedPoint(p_nFirst), B = p_pPath->ProjectedPoint(p_nLast);
    // q lies off p at right angles to the segment from A to B. For A = (0, 0) and B = (100, 0), q
    // is p plus (0, 100). Project is given p, q and the index range.
    CProjectedPoint q(p_pt.East() + A.North() - B.North(), p_pt.North() + B.East() - A.East());
    return p_pPath->Project(p_pt, q, p_nFirst, p_nLast);
}

// ------------------------------------------------------------------ runs between scenes

bool C3DOrografViewPort::MoveBetween(CWorldPath* p_pPath, int p_nFirst, int p_nLast, C3DScene* p_pFrom, C3DScene* p_pTo,
                                     int p_nSpeed)
{
    // The destination is owned here until it is queued at the end. An early return after a stop
    // deletes it unqueued.
    std::unique_ptr<C3DScene> pTo(p_pTo);
    // Everything of the scene we start from, before anything is queued.
    const C3DVector vFrom = p_pFrom->DirectionToEye();
    const short nFromBase = p_pFrom->BaseAltitude();
    const short nFromClearance = p_pFrom->Clearance();
    const bool bFromCentre = p_pFrom->HasCenter();
    const CProjectedPoint ptFromCentre = p_pFrom->Center();
    CProjectedPoint L = p_pFrom->ProjectedLookAt();

    // The turn, keeping the centre where it is on screen.
    const C3DVector vTo = pTo->DirectionToEye();
    // w is set to 1, as Between expects of its result.
    const C3DVector d(vTo.X() - vFrom.X(), vTo.Y() - vFrom.Y(), vTo.Z() - vFrom.Z(), 1);
    if (std::fabs(d.X()) + std::fabs(d.Y()) + std::fabs(d.Z()) > kTurnThreshold) {
        // For example, a change of 0.05 in Z and less elsewhere gives 5 turning scenes.
        const int n = std::max({static_cast<int>(std::fabs(d.Z()) / kTurnStep),
                                static_cast<int>(std::fabs(d.Y()) / kTurnStep),
                                static_cast<int>(std::fabs(d.X()) / kTurnStep), 1});
        CProjectedPoint ptCentre = bFromCentre ? ptFromCentre : Center();
        for (int i = 1; i <= n; ++i) {
            C3DVector v = Between(vFrom, d, i, n);
            CProjectedPoint ptLookAt = L;
            C3DScene* pScene = CreateScene(ptLookAt, &ptCentre, nFromBase, nFromClearance, &v);
            if (p_pPath) {
                CProjectedPoint ptPosition = CalcPosition(p_pPath, ptCentre, p_nFirst, p_nLast);
                pScene->SetPositionPoint(ptPosition);
            }
            // L is updated after each scene to the look-at point that keeps ptCentre in the
            // middle. The travel below starts from the L left by the last turning scene.
            GetLookAtPoint(pScene, ptCentre, L);
            QueueScene(pScene);
            // A true return means the run was stopped.
            if (StopRequested())
                return true;
        }
    }

    // The travel, in steps of 15 m up to just under 30 m of the largest change.
    CProjectedPoint P0, P1;
    if (p_pPath) {
        P0 = p_pPath->ProjectedPoint(p_nFirst);
        P1 = p_pPath->ProjectedPoint(p_nLast);
    }
    // The travel starts from the altitude, clearance and direction of the scene LastScene gives
    // after the turn, not from p_pFrom.
    std::unique_ptr<C3DScene> s = LastScene();
    if (!s)
        return true;
    const CProjectedPoint T = pTo->ProjectedLookAt();
    const int a0 = s->BaseAltitude();
    const int c0 = s->Clearance();
    const C3DVector vDirection = s->DirectionToEye();
    // The distance is horizontal, between look-at points.
    const double dist = L.Distance(T);
    const int dc = pTo->Clearance() - c0;
    const int da = pTo->BaseAltitude() - a0;
    if (std::abs(dc) + dist + std::abs(da) > kTravelThreshold) {
        // For example, a distance of 100 with no clearance or altitude change gives n = 6. The
        // loop queues 5 scenes at 1/6 … 5/6, each shown for 100 / 6 / speed; at speed 50 that is
        // about 0.33 s. pTo follows as the sixth.
        const int n = std::max({static_cast<int>(std::abs(dc) / kTravelStep), static_cast<int>(dist / kTravelStep),
                                static_cast<int>(std::abs(da) / kTravelStep)});
        // Under 15 m of every change there are no steps between: nothing to time.
        const double dDisplayTime = p_nSpeed < 1 || n == 0 ? 0 : dist / n / p_nSpeed;
        const int dE = T.East() - L.East(), dN = T.North() - L.North();
        for (int j = 1; j < n; ++j) {
            CProjectedPoint ptLookAt(L.East() + static_cast<int>(static_cast<double>(dE) * j / n),
                                     L.North() + static_cast<int>(static_cast<double>(dN) * j / n));
            C3DVector v = vDirection;
            C3DScene* pScene = CreateScene(ptLookAt, nullptr, static_cast<short>(a0 + static_cast<int>(static_cast<double>(da) * j / n)),
                                           static_cast<short>(c0 + static_cast<int>(static_cast<double>(dc) * j / n)), &v);
            pScene->SetDisplayTime(dDisplayTime);
            if (p_pPath) {
                // On a path, each scene's position is the point j/n along the straight leg,
                // carried onto the path by CalcPosition.
                CProjectedPoint ptOnLine(P0.East() + static_cast<int>(static_cast<double>(P1.East() - P0.East()) * j / n),
                                         P0.North() + static_cast<int>(static_cast<double>(P1.North() - P0.North()) * j / n));
                CProjectedPoint ptPosition = CalcPosition(p_pPath, ptOnLine, p_nFirst, p_nLast);
                pScene->SetPositionPoint(ptPosition);
            }
            QueueScene(pScene);
            if (StopRequested())
                return true;
        }
    }
    if (p_pPath)
        pTo->SetPositionPoint(P1);
    QueueScene(pTo.release());
    // False means the run reached its destination unstopped.
    return false;
}

bool C3DOrografViewPort::DoFlyToPoint(CProjectedPoint p_ptTarget)
{
    std::unique_ptr<C3DScene> s = LastScene();
    if (!s)
        return false;
    // The flight keeps the current clearance.
    const short c = s->Clearance();
    // The pitch is truncated to whole degrees. Under 1° counts as none, and the option's pitch is
    // used instead.
    int nPitchDegrees = static_cast<int>(s->PitchAngle() * 180 / M_PI);
    if (nPitchDegrees == 0)
        nPitchDegrees = FlySetting(0, m_pOptions ? m_pOptions->FlyPitchAngle() : 0, kLeastFlyPitch, kMostFlyPitch);
    const int nSpeed = FlySetting(0, m_pOptions ? m_pOptions->FlySpeed() : 0, kLeastFlySpeed, kMostFlySpeed);
    CProjectedPoint ptStart = s->HasCenter() ? s->Center() : Center();
    const double dist = ptStart.Distance(p_ptTarget);
    const double slope = std::atan2(ApproxAltitude(p_ptTarget) - ApproxAltitude(ptStart), dist);
    // Half the ground slope to the target comes off the pitch. For example, 30° (0.5236) with the
    // target 100 higher over 1000 gives a slope of about 0.0997 and a pitch of about 0.474.
    double dPitch = FlyRadians(nPitchDegrees) - slope / 2;
    ClipPitch(dPitch);
    // The heading points from the target back toward the start, so the eye stays on the side it
    // came from.
    C3DVector direction =
        PitchedDirection(C3DVector(ptStart.East() - p_ptTarget.East(), 0, ptStart.North() - p_ptTarget.North(), 1),
                         s->DirectionToEye(), dPitch);
    CProjectedPoint L;
    short h = 0;
    PlaceLookAt(p_ptTarget, direction, c, L, h);
    // The look-at point that keeps the target in the middle at its precise
    // altitude, from the camera's direction and base altitude alone.
    L = AlongSight(p_ptTarget, direction, h, Altitude(p_ptTarget));
    // The destination is centred on the target, and its position point is the target.
    C3DScene* pDestination = CreateScene(L, &p_ptTarget, h, c, &direction);
    pDestination->SetPositionPoint(p_ptTarget);
    return MoveBetween(nullptr, 0, 0, s.get(), pDestination, nSpeed);
}

bool C3DOrografViewPort::FlyPath(CWorldPath* p_pPath, int p_nFirst, int p_nLast, int p_nPitchDegrees, int p_nClearance,
                                 int p_nSpeed)
{
    // Each setting comes from the argument, or the option when that is zero, clamped to its range.
    const int nPitchDegrees = FlySetting(p_nPitchDegrees, m_pOptions ? m_pOptions->FlyPitchAngle() : 0, kLeastFlyPitch,
                                         kMostFlyPitch);
    const int nClearance = FlySetting(p_nClearance, m_pOptions ? m_pOptions->FlyClearance() : 0, kLeastFlyClearance,
                                      kMostFlyClearance);
    const int nSpeed = FlySetting(p_nSpeed, m_pOptions ? m_pOptions->FlySpeed() : 0, kLeastFlySpeed, kMostFlySpeed);
    std::unique_ptr<C3DScene> s = LastScene();
    if (!s)
        return true;
    // The leg runs between the points at p_nFirst and p_nLast of the path.
    CProjectedPoint P0 = p_pPath->ProjectedPoint(p_nFirst), P1 = p_pPath->ProjectedPoint(p_nLast);
    const double slope = std::atan2(ApproxAltitude(P1) - ApproxAltitude(P0), P0.Distance(P1));
    double dPitch = FlyRadians(nPitchDegrees) - slope / 2;
    ClipPitch(dPitch);
    // The eye keeps the distance the nominal pitch and clearance give.
    const double dCamera = nClearance * std::sin(dPitch) / std::sin(FlyRadians(nPitchDegrees));
    // Clamped to 1..SHRT_MAX because the scene takes a short. For example, 300 at a nominal 30°
    // with the pitch clipped to 25° gives about 300 × 0.423 / 0.5 ≈ 253.
    const short nCameraClearance = static_cast<short>(std::clamp(dCamera, 1.0, static_cast<double>(SHRT_MAX)));
    C3DVector direction = PitchedDirection(C3DVector(P0.East() - P1.East(), 0, P0.North() - P1.North(), 1),
                                           s->DirectionToEye(), dPitch);
    CProjectedPoint L;
    short h = 0;
    // The placement samples with the nominal clearance.
    PlaceLookAt(P1, direction, static_cast<short>(nClearance), L, h);
    L = AlongSight(P1, direction, h, Altitude(P1));
    C3DScene* pDestination = CreateScene(L, &P1, h, nCameraClearance, &direction);
    // The return is true when the flight was stopped during this leg.
    return MoveBetween(p_pPath, p_nFirst, p_nLast, s.get(), pDestination, nSpeed);
}

bool C3DOrografViewPort::LoadState(CProjectedPoint p_ptCentre, CByteStream* p_pState)
{
    if (!p_pState || p_pState->GetSize() == 0)
        return false;
    // Rewound because the same stream may be read again.
    p_pState->SetPosition(0);
    C3DVector direction;
    int nClearance = 0;
    {
        // The streamer lives only for this block, so it is gone before the stream is used further.
        CParameterStreamer block(p_pState, eParameterRead);
        direction = C3DVector(block.AsDouble("EyeX"), block.AsDouble("EyeY"), block.AsDouble("EyeZ"), 1);
        nClearance = block.AsInt("Clearance");
    }
    // A camera below its look-at point, or none at all, is no camera.
    if (!(direction.Y() > 0) || nClearance < 1 || nClearance > SHRT_MAX)
        return false;
    std::unique_ptr<C3DScene> s = LastScene();
    if (!s)
        return false;
    // The base altitude near the camera is found for the restored direction and clearance around
    // p_ptCentre.
    const short h = AvgAltitudeNearCamera(p_ptCentre, &direction, static_cast<short>(nClearance), kPlacementRadius);
    C3DScene* pScene = CreateScene(p_ptCentre, nullptr, h, static_cast<short>(nClearance), &direction);
    // The flight back uses a fixed speed. A false return also covers "nothing to load".
    return MoveBetween(nullptr, 0, 0, s.get(), pScene, kRestoreSpeed);
}

// ------------------------------------------------------------------ flights

void C3DOrografViewPort::FlyFeature(CUserFeature* p_pFeature, int p_nFirst, int p_nLast)
{
    {
        std::lock_guard<std::mutex> lock(m_mxThreads);
        if (m_bClosing)
            return;
    }
    // The flight before, then the gestures: never two producers.
    RequestStop(true);
    JoinFlyingThread();
    StopActionThread();
    RequestStop(false);
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        // A saved camera from a cancelled earlier flight is dropped here, so Cancel never flies
        // back to it over this flight.
        m_pRestoreAfterCancel.reset();
    }
    CWorldPath* pPath = p_pFeature ? p_pFeature->Path() : nullptr;
    const int nCount = pPath ? pPath->Count() : 0;
    // The range is clamped to the path. For example, -3..99 on 10 points becomes 0..9. An empty or
    // single-point range restarts the gestures instead.
    const int nFirst = std::max(p_nFirst, 0), nLast = std::min(p_nLast, nCount - 1);
    if (nCount < 2 || nFirst >= nLast) {
        StartActionThread();
        return;
    }
    MatchProjection(p_pFeature);
    // This is held until JoinFlyingThread releases it.
    p_pFeature->AddRef();
    m_pFlyFeature = p_pFeature;
    // The flight reads its own copy of the path.
    m_pFlyPath = std::make_unique<CWorldPath>(*pPath);
    m_nFlyFirst = nFirst;
    m_nFlyLast = nLast;
    m_nFlyPitch = FlySetting(p_pFeature->FlyPitchAngle(), m_pOptions ? m_pOptions->FlyPitchAngle() : 0, kLeastFlyPitch,
                             kMostFlyPitch);
    m_nFlyClearance = FlySetting(p_pFeature->FlyClearance(), m_pOptions ? m_pOptions->FlyClearance() : 0,
                                 kLeastFlyClearance, kMostFlyClearance);
    m_nFlySpeed =
        FlySetting(p_pFeature->FlySpeed(), m_pOptions ? m_pOptions->FlySpeed() : 0, kLeastFlySpeed, kMostFlySpeed);
    // The flags and the thread are set together under the lock that AtRest and StartActionThread
    // read them under.
    std::lock_guard<std::mutex> lock(m_mxThreads);
    m_bFlying = true;
    m_bFlightEnded = false;
    m_flyingThread = std::thread([this] { DoFlying(); });
}

void C3DOrografViewPort::DoFlying()
{
    {
        // The flight counts as a producer until this block ends, before it may start the action
        // thread below.
        CProducer producer(*this);
        m_bScenesChanging = true;
        auto pSaved = std::make_shared<CByteStream>();
        {
            std::unique_ptr<C3DScene> pCurrent;
            {
                std::lock_guard<std::mutex> lock(m_mxQueue);
                // The camera is copied under the queue lock, then saved outside it.
                if (m_pCurrentScene)
                    pCurrent.reset(m_pCurrentScene->CameraCopy());
            }
            if (pCurrent)
                SaveSceneState(*pCurrent, pSaved.get());
        }
        CWorldPath* pPath = m_pFlyPath.get();
        int nFrom = m_nFlyFirst;
        CProjectedPoint P = pPath->ProjectedPoint(nFrom);
        SetCenter(P, static_cast<short>(m_nFlyClearance), false);
        bool bCancelled = StopRequested();
        // A leg ends at the first point where the path has strayed from the straight line from
        // nFrom, and that point is far enough away, or at the range's last point. The next leg
        // starts there.
        for (int i = nFrom + 1; i <= m_nFlyLast && !bCancelled; ++i) {
            if ((pPath->DeviationSqrd(nFrom, i) > kLegDeviationSqrd &&
                 pPath->ProjectedDistanceSqrd(nFrom, i) > kLegLengthSqrd) ||
                i == m_nFlyLast) {
                // This stops at the first leg cut short, or at a stop request made since.
                bCancelled = FlyPath(pPath, nFrom, i, m_nFlyPitch, m_nFlyClearance, m_nFlySpeed) || StopRequested();
                nFrom = i;
            }
        }
        const bool bRestore = m_pOptions && m_pOptions->RestoreStateAfterFly() && pSaved->GetSize() > 0;
        // The restore is offered only when the option is on and a camera was saved.
        if (bRestore && bCancelled) {
            // Flown back by the action thread once the cancel is through.
            std::lock_guard<std::mutex> lock(m_mxQueue);
            m_pRestoreAfterCancel = pSaved;
        } else if (bRestore && m_nFlyLast == pPath->Count() - 1) {
            LoadState(LookAtLast(), pSaved.get());
        }
    }
    // The gestures go on after the flight, unless someone is stopping it.
    {
        std::lock_guard<std::mutex> lock(m_mxThreads);
        // The action thread is restarted here only if nothing is closing or stopping and no thread
        // is still waiting to be joined. Otherwise StartActionThread does it later.
        if (!m_bClosing && !m_bStopRequested && !m_actionThread.joinable()) {
            m_bFlying = false;
            m_bActionRunning = true;
            m_actionThread = std::thread([this] { DoActions(); });
        }
        m_bFlying = false;
        // Set last, under m_mxThreads, so ReapFlight joins this thread only after its final
        // changes.
        m_bFlightEnded = true;
    }
    // The main thread joins the flight.
    Wake();
}
