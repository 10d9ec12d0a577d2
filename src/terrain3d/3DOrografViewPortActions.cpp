// C3DOrografViewPort: camera gestures. The main thread posts them; the
// action thread turns each into a short run of scenes that glide from the
// last queued camera to the new one, in steps sized by the ground scale.
// The producer threads (the action thread and a flight's) are started and
// joined by the main thread only, and never run side by side.
#include "terrain3d/3DOrografViewPort.h"

#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "geodesy/WorldPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Rotate's wrap: the single-precision values of 3.14159 and 6.28318.
constexpr double kWrapPi = 3.141590118408203;
constexpr double kWrapTwoPi = 6.283180236816406;
// A quarter turn in single precision: a drag across half the view width
// changes the pitch by that much.
constexpr float kPitchPerHalfWidth = 0.7853981f;
constexpr double kRotateStep = 0.02;
// DoChangePitch queues at least one scene per 0.005 of change in any component of the eye
// direction.
constexpr double kPitchStep = 0.005;
// DoChangePitch queues nothing for a pitch change this small or smaller, once clipping has been
// applied.
constexpr double kLeastPitchChange = 0.00005;
// This caps the scenes of a pan, so a long drag is covered in at most 40 steps.
constexpr int kMostPanScenes = 40;
// This caps the scenes of a rotation, an eye-distance change and a pitch change.
constexpr int kMostScenes = 20;
// Every AvgAltitudeNearCamera call in this file passes this as its last argument.
constexpr int kPlacementRadius = 2000;

}  // namespace

// Returns the point a fraction i/n of the way along d from u, component by component, with w set
// to 1. i = n gives u + d exactly; with u.X = 0, d.X = 1, i = 1 and n = 4, X is 0.25.
C3DVector C3DOrografViewPort::Between(const C3DVector& p_u, const C3DVector& p_d, int p_i, int p_n)
{
    return C3DVector(p_u.X() + p_d.X() * p_i / p_n, p_u.Y() + p_d.Y() * p_i / p_n, p_u.Z() + p_d.Z() * p_i / p_n, 1);
}

// ------------------------------------------------------------------ posting

void C3DOrografViewPort::PostAction(const SAction& p_action)
{
    {
        // The push happens under the same lock that DoActions waits on, so the action thread
        // cannot miss the new action between its check and its wait.
        std::lock_guard<std::mutex> lock(m_mxQueue);
        m_aActions.push_back(p_action);
    }
    // The notify comes after the lock is released. It wakes DoActions waiting for work, and Cancel
    // waiting for a run to end.
    m_cvActions.notify_all();
    Wake();
}

// Only the pixel drag is recorded here. DoMove turns it into ground units, altitudes and a count
// of scenes later, on the action thread, from the camera last queued at that time.
void C3DOrografViewPort::Move(int p_nDx, int p_nDy)
{
    SAction action;
    action.eKind = kActionMove;
    action.nDx = p_nDx;
    action.nDy = p_nDy;
    PostAction(action);
}

// Gives the angle swept about the viewport centre from p_ptFrom to p_ptTo, wrapped into about ±π
// so the turn goes the short way. For example, from −3.0 to 3.0 rad: dTurn = −6.0 < −3.14159, so
// 6.28318 is added, giving 0.28318.
double C3DOrografViewPort::RotateAngle(platform::CPoint2D& p_ptFrom, platform::CPoint2D& p_ptTo)
{
    const double cx = m_rectCGViewPort.Width() / 2, cy = m_rectCGViewPort.Height() / 2;
    double dTurn = std::atan2(p_ptTo.y - cy, p_ptTo.x - cx) - std::atan2(p_ptFrom.y - cy, p_ptFrom.x - cx);
    if (dTurn < -kWrapPi)
        dTurn += kWrapTwoPi;
    else if (dTurn > kWrapPi)
        dTurn -= kWrapTwoPi;
    return dTurn;
}

void C3DOrografViewPort::Rotate(platform::CPoint2D& p_ptFrom, platform::CPoint2D& p_ptTo)
{
    SAction action;
    action.eKind = kActionRotate;
    // The angle is measured now, against the viewport size at posting time, and is kept in single
    // precision.
    action.fAngle = static_cast<float>(RotateAngle(p_ptFrom, p_ptTo));
    PostAction(action);
}

void C3DOrografViewPort::MoveEyeDistance(int p_nDistance)
{
    SAction action;
    action.eKind = kActionEyeDistance;
    action.nDistance = p_nDistance;
    PostAction(action);
}

void C3DOrografViewPort::ChangePitch(int p_nDx, int p_nDy)
{
    SAction action;
    action.eKind = kActionPitch;
    action.nDx = p_nDx;
    action.nDy = p_nDy;
    PostAction(action);
}

void C3DOrografViewPort::FlyToPoint(CProjectedPoint p_pt)
{
    SAction action;
    action.eKind = kActionFlyToPoint;
    action.ptTarget = p_pt;
    PostAction(action);
}

// The action DoActions is running has already been popped and is not counted.
int C3DOrografViewPort::PendingActionCount()
{
    std::lock_guard<std::mutex> lock(m_mxQueue);
    return static_cast<int>(m_aActions.size());
}

// Only actions not yet started are dropped. A run in progress and the scenes it has already queued
// are untouched.
void C3DOrografViewPort::ClearActions()
{
    std::lock_guard<std::mutex> lock(m_mxQueue);
    m_aActions.clear();
}

// ------------------------------------------------------------------ the threads

C3DOrografViewPort::CProducer::CProducer(C3DOrografViewPort& p_view) : m_view(p_view)
{
    // Counts the live producers and raises m_nMostProducers to the highest count seen. On failure,
    // compare_exchange_weak reloads nMost, so the loop ends once the stored maximum is at least n.
    // For example, with 0 producers and a maximum of 0, the first producer makes both 1.
    const int n = ++m_view.m_nProducers;
    int nMost = m_view.m_nMostProducers;
    while (n > nMost && !m_view.m_nMostProducers.compare_exchange_weak(nMost, n)) {
    }
}

C3DOrografViewPort::CProducer::~CProducer()
{
    // Only the live count drops; the recorded maximum stays.
    --m_view.m_nProducers;
}

// The flag is set under the queue lock, so a waiter on either condition variable re-checks its
// predicate after the notifies below and cannot miss the change.
void C3DOrografViewPort::RequestStop(bool p_b)
{
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        m_bStopRequested = p_b;
    }
    m_cvSceneTaken.notify_all();
    m_cvActions.notify_all();
}

void C3DOrografViewPort::StartActionThread()
{
    std::lock_guard<std::mutex> lock(m_mxThreads);
    // A thread that has ended but not been joined still blocks a restart: JoinActionThread must
    // come first. A running flight blocks it too, because a flight's end starts the action thread
    // itself.
    if (m_bClosing || m_bActionRunning || m_bFlying || m_actionThread.joinable())
        return;
    m_bActionRunning = true;
    m_actionThread = std::thread([this] { DoActions(); });
}

void C3DOrografViewPort::JoinThread(std::thread& p_thread)
{
    // Taken out under the lock, joined outside it: the ending thread may
    // take the lock itself.
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mxThreads);
        // After the swap the member is empty, so a second call, or a call with no thread, joins
        // nothing.
        thread.swap(p_thread);
    }
    if (thread.joinable())
        thread.join();
}

void C3DOrografViewPort::JoinActionThread()
{
    JoinThread(m_actionThread);
}

void C3DOrografViewPort::StopActionThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        // Cleared under the queue lock, so DoActions' wait predicate sees it. The stop request
        // then cuts short any run in progress, so the join does not wait out a long run. The stop
        // is lifted only after the join.
        m_bActionRunning = false;
    }
    RequestStop(true);
    JoinActionThread();
    RequestStop(false);
}

void C3DOrografViewPort::JoinFlyingThread()
{
    JoinThread(m_flyingThread);
    // These are reset only after the join, so the flight thread no longer reads the path or
    // feature. The Release matches the AddRef in FlyFeature.
    m_bFlying = false;
    m_bFlightEnded = false;
    m_pFlyPath.reset();
    if (m_pFlyFeature) {
        m_pFlyFeature->Release();
        m_pFlyFeature = nullptr;
    }
}

void C3DOrografViewPort::ReapFlight()
{
    // m_bFlightEnded is set by DoFlying as its last step under m_mxThreads, so the join here waits
    // at most for its final Wake.
    if (m_bFlightEnded)
        JoinFlyingThread();
}

void C3DOrografViewPort::Cancel()
{
    // The stop request makes the flight and any run end early. The wait below then needs the
    // action thread to finish its current action, not the whole run.
    RequestStop(true);
    JoinFlyingThread();
    std::shared_ptr<CByteStream> pRestore;
    {
        std::unique_lock<std::mutex> lock(m_mxQueue);
        m_aActions.clear();
        // The wait uses the same lock as the clear, so no new action can be popped after the queue
        // is emptied. Only the one already running is waited for.
        m_cvActions.wait(lock, [this] { return !m_bRunBusy; });
        // Taken out under the lock, so a saved camera from a cancelled flight is posted at most
        // once.
        pRestore.swap(m_pRestoreAfterCancel);
    }
    RequestStop(false);
    if (pRestore) {
        SAction action;
        action.eKind = kActionRestore;
        action.pState = pRestore;
        PostAction(action);
    }
    // This restarts the gestures if the flight had stopped them. If the action thread is already
    // there, this does nothing.
    StartActionThread();
}

void C3DOrografViewPort::StopThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_mxThreads);
        // Once m_bClosing is set, neither StartActionThread nor a flight ending can start a new
        // action thread. That lets the two joins below be final.
        m_bClosing = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        m_bActionRunning = false;
    }
    RequestStop(true);
    // The flight is joined first: its last block may have started the action thread, which is then
    // joined next.
    JoinFlyingThread();
    JoinActionThread();
}

bool C3DOrografViewPort::Idle()
{
    if (m_bFlying)
        return false;
    std::lock_guard<std::mutex> lock(m_mxQueue);
    // m_bRunBusy is set in the same locked step that pops an action, so between the pop and the
    // run there is no moment where both read as idle.
    return m_aActions.empty() && !m_bRunBusy;
}

bool C3DOrografViewPort::AtRest(unsigned p_nDrawnChanges)
{
    {
        // A flight ending sets both under this lock.
        std::lock_guard<std::mutex> lock(m_mxThreads);
        if (m_bFlying || m_bFlightEnded)
            return false;
    }
    // A run marks itself done only after queueing its last scene: the queue
    // is looked at after.
    if (!Idle() || WaitingSceneCount() != 0)
        return false;
    // This asks the scene being shown whether its loading is still under way.
    if (m_pCurrentScene && m_pCurrentScene->LoaderRunning())
        return false;
    return !NeedsRender(p_nDrawnChanges);
}

void C3DOrografViewPort::DoActions()
{
    for (;;) {
        SAction action;
        {
            std::unique_lock<std::mutex> lock(m_mxQueue);
            // The loop ends only when m_bActionRunning is cleared, even if actions are still
            // queued; those stay for a later start.
            m_cvActions.wait(lock, [this] { return !m_bActionRunning || !m_aActions.empty(); });
            if (!m_bActionRunning)
                break;
            action = m_aActions.front();
            m_aActions.pop_front();
            // When a stop is requested, an action is still popped and marked busy but never run,
            // so it is dropped.
            m_bRunBusy = true;
        }
        // m_bScenesChanging is set before every action, including one skipped by a stop request.
        m_bScenesChanging = true;
        if (!StopRequested()) {
            // The producer is counted only while RunAction runs.
            CProducer producer(*this);
            RunAction(action);
        }
        {
            std::lock_guard<std::mutex> lock(m_mxQueue);
            m_bRunBusy = false;
        }
        // Sent after m_bRunBusy is cleared, for Cancel's wait.
        m_cvActions.notify_all();
        Wake();
    }
}

void C3DOrografViewPort::RunAction(const SAction& p_action)
{
    switch (p_action.eKind) {
    case kActionMove:
        DoMove(p_action.nDx, p_action.nDy);
        break;
    case kActionRotate:
        DoRotateBy(p_action.fAngle);
        break;
    case kActionEyeDistance:
        DoMoveEyeDistance(p_action.nDistance);
        break;
    case kActionPitch:
        DoChangePitch(p_action.nDx, p_action.nDy);
        break;
    case kActionFlyToPoint:
        DoFlyToPoint(p_action.ptTarget);
        break;
    case kActionRestore:
        // A saved camera is flown back to around the look-at point last queued, not the point it
        // was saved at.
        LoadState(LookAtLast(), p_action.pState.get());
        break;
    }
}

// ------------------------------------------------------------------ limits

void C3DOrografViewPort::ClipPitch(double& p_dPitch)
{
    // kLeastPitch and kMostPitch are members of the view class.
    p_dPitch = std::clamp(p_dPitch, kLeastPitch, kMostPitch);
}

void C3DOrografViewPort::ClipClearance(int& p_nClearance)
{
    double dPitch = 0;
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        // The pitch of the scene on screen sets the bounds; when there is none, the last queued
        // pitch is used.
        dPitch = m_pCurrentScene ? m_pCurrentScene->PitchAngle() : m_dPitchLast;
    }
    p_nClearance = std::min(p_nClearance, static_cast<int>(kMostClearancePerPitch * dPitch));
    // The upper bound is applied first and the lower bound last, so if the bounds cross, the lower
    // wins. At pitch 0 both bounds are 0 and the clearance becomes 0.
    p_nClearance = std::max(p_nClearance, static_cast<int>(kLeastClearancePerPitch * dPitch));
}

double C3DOrografViewPort::ApproxScale()
{
    std::unique_ptr<C3DScene> pLast = LastScene();
    // With no scene to measure, and as a floor otherwise, 2.0 ground units per pixel are used.
    if (!pLast)
        return 2.0;
    return std::max(ApproxScale(0.5, pLast.get()), 2.0);
}

int C3DOrografViewPort::FlySetting(int p_nOwn, int p_nOption, int p_nLeast, int p_nMost)
{
    // A zero own value defers to the option; the result is clamped either way. For example, own 0,
    // option 500 and a range of 100..300 give 300.
    const int n = p_nOwn != 0 ? p_nOwn : p_nOption;
    return std::clamp(n, p_nLeast, p_nMost);
}

bool C3DOrografViewPort::LastCamera(SLastCamera& p_camera)
{
    std::lock_guard<std::mutex> lock(m_mxQueue);
    // There is no camera to start from only when nothing is queued and nothing is shown.
    if (m_apQueue.empty() && !m_pCurrentScene)
        return false;
    p_camera.ptLookAt = m_ptLookAtLast;
    p_camera.nClearance = m_nClearanceLast;
    p_camera.nBaseAltitude = m_nBaseAltitudeLast;
    p_camera.vDirectionToEye = m_vDirectionToEyeLast;
    p_camera.dYaw = m_dYawLast;
    p_camera.dPitch = m_dPitchLast;
    p_camera.nStep = m_nStep;
    return true;
}

// ------------------------------------------------------------------ the runs

void C3DOrografViewPort::DoMove(int p_nDx, int p_nDy)
{
    // Only a drag of zero in both axes is ignored.
    if (std::abs(p_nDx) < 1 && std::abs(p_nDy) < 1)
        return;
    SLastCamera last;
    if (!LastCamera(last))
        return;
    const double dScale = ApproxScale();
    // The drag becomes a ground offset in the camera's frame by rotating it by the yaw. X is
    // negated so the ground moves with the pointer.
    const C3DVector offset =
        C3DVector(-p_nDx * dScale, 0, p_nDy * dScale, 0) * C3DMatrix::CreateRotateY(last.dYaw);
    const double mx = offset.X(), mz = offset.Z();
    const CProjectedPoint L0 = last.ptLookAt;
    const CProjectedPoint P(static_cast<int>(L0.East() + mx), static_cast<int>(L0.North() + mz));
    const int a0 = last.nBaseAltitude;
    // The base altitude the camera will need over the new look-at point.
    const int a1 = AvgAltitudeNearCamera(P, &last.vDirectionToEye, last.nClearance, kPlacementRadius);
    const int da = a1 - a0;
    const int nStep = last.nStep;
    // One scene per nStep of straight-line distance including the climb, at least one per nStep of
    // climb alone, at most 40. For example, nStep 10, mx 30, mz 40 and da 0 give dist 50 and n =
    // 6.
    const double dist = std::sqrt(mx * mx + mz * mz + static_cast<double>(da) * da);
    int n = static_cast<int>(dist / nStep) + 1;
    n = std::max(n, std::abs(da) / nStep + 1);
    n = std::min(n, kMostPanScenes);
    for (int i = 1; i <= n; ++i) {
        // Look-at and base altitude move linearly, while direction and clearance stay as they
        // were. The last scene lands on P and a1 exactly.
        CProjectedPoint ptLookAt(static_cast<int>(L0.East() + mx * i / n), static_cast<int>(L0.North() + mz * i / n));
        C3DVector v = last.vDirectionToEye;
        QueueScene(CreateScene(ptLookAt, nullptr, static_cast<short>(a0 + (da * i) / n), last.nClearance, &v));
        // A stop leaves the scenes queued so far in place.
        if (StopRequested())
            return;
    }
}

void C3DOrografViewPort::DoRotateBy(double p_dTurn)
{
    SLastCamera last;
    if (!LastCamera(last))
        return;
    // The step angle is fixed before the count is raised or capped.
    const int k = static_cast<int>(std::fabs(p_dTurn / kRotateStep) + 1);
    // The count below can rise with the climb or fall to the cap of 20. The camera then turns n ×
    // dStepAngle in all: with a turn of 0.05, k = 3 and n = 5, that is about 0.083.
    const double dStepAngle = p_dTurn / k;
    C3DVector v = last.vDirectionToEye;
    const int a0 = last.nBaseAltitude;
    const CProjectedPoint L = last.ptLookAt;
    // This is used only to find the base altitude at the final heading.
    C3DVector vTurned = v * C3DMatrix::CreateRotateY(p_dTurn);
    const int a1 = AvgAltitudeNearCamera(L, &vTurned, last.nClearance, kPlacementRadius);
    int n = std::max(k, static_cast<int>(std::abs(a1 - a0) / static_cast<double>(last.nStep)));
    n = std::min(n, kMostScenes);
    const C3DMatrix R = C3DMatrix::CreateRotateY(dStepAngle);
    for (int i = 1; i <= n; ++i) {
        // The rotation builds up by repeated multiplication, one step per scene.
        v = v * R;
        C3DVector vScene = v;
        CProjectedPoint ptLookAt = L;
        QueueScene(CreateScene(ptLookAt, nullptr, static_cast<short>(a0 + ((a1 - a0) * i) / n), last.nClearance,
                               &vScene));
        if (StopRequested())
            return;
    }
}

void C3DOrografViewPort::DoMoveEyeDistance(int p_nDistance)
{
    std::unique_ptr<C3DScene> s = LastScene();
    if (!s)
        return;
    const int nStep = Step();
    const int c0 = s->Clearance();
    // p_nDistance is divided by ScaleX and doubled to give the change in clearance.
    int c1 = static_cast<int>(c0 + (p_nDistance / ScaleX()) * 2.0);
    ClipClearance(c1);
    const int dc = c1 - c0;
    // One scene per Step of clearance change, plus one, at most 20. With dc = 45 and Step 10, n =
    // 5 and per = 9, so the scenes sit at c0 + 9, 18, …, 45.
    const int n = std::min(std::abs(dc) / nStep + 1, kMostScenes);
    const float per = static_cast<float>(dc) / static_cast<float>(n);
    // Every scene is given the same centre, so the point in the middle of the screen holds while
    // the eye moves in or out.
    CProjectedPoint ptCentre = s->HasCenter() ? s->Center() : Center();
    const CProjectedPoint L = s->ProjectedLookAt();
    const short nBase = s->BaseAltitude();
    const C3DVector vDirection = s->DirectionToEye();
    for (int i = 1; i <= n; ++i) {
        CProjectedPoint ptLookAt = L;
        C3DVector v = vDirection;
        const float fStep = static_cast<float>(i) * per;
        QueueScene(CreateScene(ptLookAt, &ptCentre, nBase, static_cast<short>(c0 + static_cast<int>(fStep)), &v));
        if (StopRequested())
            return;
    }
}

void C3DOrografViewPort::DoChangePitch(int p_nDx, int p_nDy)
{
    std::unique_ptr<C3DScene> s = LastScene();
    if (!s)
        return;
    const int nStep = Step();
    const double dPitch0 = s->PitchAngle();
    // A drag of half the view width changes the pitch by a quarter turn. With width 800, dx 400
    // and dy 0: 400 × 0.785 / 800 × 2 ≈ 0.785 rad off the pitch.
    const float fTurn = static_cast<float>(p_nDx - p_nDy) * kPitchPerHalfWidth;
    double p1 = dPitch0 - fTurn / m_rectCGViewPort.Width() * 2.0;
    ClipPitch(p1);
    const double dp = p1 - dPitch0;
    if (std::fabs(dp) <= kLeastPitchChange)
        return;
    const C3DVector u = s->DirectionToEye();
    // A horizontal axis at right angles to the eye direction's ground part. Rotating u about it by
    // −dp tilts the eye up or down without turning it.
    C3DVector axis(u.Z(), 0, -u.X(), 0);
    axis.Normalise();
    const C3DVector w = u * C3DMatrix::CreateRotate(axis, -dp);
    const CProjectedPoint L = s->ProjectedLookAt();
    CProjectedPoint ptCentre = s->HasCenter() ? s->Center() : Center();
    const int c0 = s->Clearance();
    // A camera looking along the ground keeps its clearance.
    int c1 = std::sin(dPitch0) > 0 ? static_cast<int>(c0 * std::sin(p1) / std::sin(dPitch0)) : c0;
    ClipClearance(c1);
    C3DVector wCopy = w;
    // A copy, since AvgAltitudeNearCamera is given a pointer to the direction.
    const int a1 = AvgAltitudeNearCamera(L, &wCopy, static_cast<short>(c1), kPlacementRadius);
    const int a0 = s->BaseAltitude();
    // The scenes run along the straight difference from u to w, through Between.
    const C3DVector d = w - u;
    // The count is the largest of: each component's change per 0.005, and the altitude and
    // clearance changes per Step, but at least 1. It is then capped at 20. For example, a Y change
    // of 0.05 alone gives 10 scenes.
    int n = std::max({static_cast<int>(std::fabs(d.Z()) / kPitchStep), static_cast<int>(std::fabs(d.Y()) / kPitchStep),
                      static_cast<int>(std::fabs(d.X()) / kPitchStep),
                      static_cast<int>(std::abs(a1 - a0) / static_cast<double>(nStep)),
                      static_cast<int>(std::abs(c1 - c0) / static_cast<double>(nStep)), 1});
    n = std::min(n, kMostScenes);
    for (int i = 1; i <= n; ++i) {
        CProjectedPoint ptLookAt = L;
        C3DVector v = Between(u, d, i, n);
        QueueScene(CreateScene(ptLookAt, &ptCentre, static_cast<short>(a0 + (i * (a1 - a0)) / n),
                               static_cast<short>(c0 + (i * (c1 - c0)) / n), &v));
        if (StopRequested())
            return;
    }
}
