/*
 * Holds one camera — its view and projection matrices built from a look-at point, a base altitude,
 * a clearance and a direction to the eye — together with the tiles the scene shows. Tiles are
 * loaded by one detached loader thread that walks m_apToLoad, or on demand in FetchLoadedSegment
 * when no loader is running. m_cs guards the tile list, the load list and the loader flags. Tiles
 * can be shared between scenes, so each load is claimed per tile with TryClaimLoad and released
 * with EndLoad. SetViewParams must come before AddSegment, which uses the eye distance. Expired
 * measures the display time from the first render, and destruction stops the loader and releases
 * the tiles.
 */
#include "terrain3d/3DScene.h"

#include "features/UserFeature.h"
#include "features/UserFeatureCollection.h"
#include "foundation/SystemUtilities.h"
#include "terrain3d/3DSegmentData.h"

#include <algorithm>
#include <cmath>

namespace {

// How long a fetch sleeps between looks at a tile another scene's loader
// holds: that loader signals its own scene, not this one.
constexpr int kFetchPollMilliseconds = 20;

}  // namespace

// The clock, the thread starter and the tile loader are callable members with these defaults.
// Every other value stays zero until SetViewParams.
C3DScene::C3DScene(IViewportObjectManager* p_pObjectManager)
    : m_dFov(0), m_dAspect(0), m_dNear(0), m_dFar(0), m_dPitchAngle(0), m_dYawAngle(0), m_bHasCenter(false),
      m_nEyeDistance(0), m_nBaseAltitude(0), m_nClearance(0), m_dScaledClearance(0), m_vDirectionToEye(0, 0, 0, 0),
      m_nLoading(0), m_bPow2Required(false), m_evLoaded(true, false), m_pObjectManager(p_pObjectManager),
      m_dDisplayTime(0), m_dFirstRenderTime(0), m_bLoaderRunning(false), m_bStopping(false),
      m_evLoaderEnded(true, false), m_clock(GetTickCount), m_startThread(StartDetachedThread),
      m_loadTile([](C3DSegmentData* p_p, int p_nStep, bool p_bPow2) { p_p->Load3D(p_nStep, p_bPow2); })
{
}

C3DScene::~C3DScene()
{
    // Clear stops the loader first, so no thread is still loading a tile when the tiles are
    // released.
    Clear();
}

void C3DScene::SetDirectionToEye(C3DVector& p_v)
{
    // The caller's vector is normalised in place as well.
    p_v.Normalise();
    m_vDirectionToEye = p_v;
}

void C3DScene::SetViewParams(CProjectedPoint& p_ptLookAt, short p_nBaseAltitude, short p_nClearance,
                             double p_dClearanceScale, C3DVector* p_pvDirectionToEye, double p_dAspect)
{
    m_ptLookAt = p_ptLookAt;
    m_nBaseAltitude = p_nBaseAltitude;
    m_nClearance = p_nClearance;
    m_dScaledClearance = p_nClearance * p_dClearanceScale;
    SetDirectionToEye(*p_pvDirectionToEye);
    // The eye lies m_dScaledClearance above the base altitude along the direction. For example, a
    // clearance of 1000, a scale of 1 and a unit direction (0, 0.5, -0.866) give v = (0, 1000,
    // -1732), a pitch of 30 degrees and an eye distance of 2000.
    const C3DVector v = m_vDirectionToEye * (m_dScaledClearance / m_vDirectionToEye.Y());
    const C3DVector eye(m_ptLookAt.East() + v.X(), m_nBaseAltitude + m_dScaledClearance, m_ptLookAt.North() + v.Z(),
                        0);
    const C3DVector target(m_ptLookAt.East(), m_nBaseAltitude, m_ptLookAt.North(), 0);
    const C3DVector up(0, 1, 0, 0);
    m_mView = C3DMatrix::CreateLookAtLH(eye, target, up);
    m_mInverseView = m_mView.Inverse();
    // Row 2 of the inverse view matrix is the camera's forward axis in ground coordinates. Yaw is
    // measured from north toward east, and pitch is positive when the camera looks down.
    const C3DVector f = m_mInverseView.Row(2);
    m_dYawAngle = std::atan2(f.X(), f.Z());
    m_dPitchAngle = -std::atan2(f.Y(), std::sqrt(f.Z() * f.Z() + f.X() * f.X()));
    // With a clearance of 1000 at a 30 degree pitch this gives 2000. The far plane set below is
    // then 10000.
    m_nEyeDistance = static_cast<int>(m_dScaledClearance / std::sin(m_dPitchAngle));
    // A camera within 3 m of the ground keeps a near plane of 1 m: 0 makes
    // the projection singular.
    SetProjParams(kFieldOfView, p_dAspect, NearPlaneFor(m_nEyeDistance), m_nEyeDistance * 5.0);
}

void C3DScene::SetProjParams(double p_dFov, double p_dAspect, double p_dNear, double p_dFar)
{
    m_dFov = p_dFov;
    m_dAspect = p_dAspect;
    m_dNear = p_dNear;
    m_dFar = p_dFar;
    m_mProjection = C3DMatrix::CreatePerspective(p_dFov, p_dAspect, p_dNear, p_dFar);
    m_mInverseProjection = m_mProjection.Inverse();
    // The total transform is view times projection, matching ProjectedToClient's
    // vector-times-matrix use. It needs m_mView to be set already.
    m_mTotal = m_mView * m_mProjection;
    m_mInverseTotal = m_mTotal.Inverse();
}

C3DScene* C3DScene::CameraCopy() const
{
    // The copy carries only the camera, the object manager and the times. It has no tiles or
    // loader state, and it gets the default clock callable overwritten by this scene's clock, plus
    // the default thread starter and tile loader. The caller owns it.
    C3DScene* pCopy = new C3DScene(m_pObjectManager);
    pCopy->m_mProjection = m_mProjection;
    pCopy->m_mInverseProjection = m_mInverseProjection;
    pCopy->m_mTotal = m_mTotal;
    pCopy->m_mInverseTotal = m_mInverseTotal;
    pCopy->m_dFov = m_dFov;
    pCopy->m_dAspect = m_dAspect;
    pCopy->m_dNear = m_dNear;
    pCopy->m_dFar = m_dFar;
    pCopy->m_mView = m_mView;
    pCopy->m_mInverseView = m_mInverseView;
    pCopy->m_dPitchAngle = m_dPitchAngle;
    pCopy->m_dYawAngle = m_dYawAngle;
    pCopy->m_ptLookAt = m_ptLookAt;
    pCopy->m_ptCenter = m_ptCenter;
    pCopy->m_ptPosition = m_ptPosition;
    pCopy->m_bHasCenter = m_bHasCenter;
    pCopy->m_nEyeDistance = m_nEyeDistance;
    pCopy->m_nBaseAltitude = m_nBaseAltitude;
    pCopy->m_nClearance = m_nClearance;
    pCopy->m_dScaledClearance = m_dScaledClearance;
    pCopy->m_vDirectionToEye = m_vDirectionToEye;
    pCopy->m_bPow2Required = m_bPow2Required;
    pCopy->m_dDisplayTime = m_dDisplayTime;
    pCopy->m_dFirstRenderTime = m_dFirstRenderTime;
    pCopy->m_clock = m_clock;
    return pCopy;
}

void C3DScene::AddSegment(C3DSegmentData* p_pSegment)
{
    CLocker lock(&m_cs);
    m_apSegments.push_back(p_pSegment);
    CProjectedPoint ptCentre = p_pSegment->ProjectedCenter();
    // Only tile centres within 9 eye distances (18000 m for an eye distance of 2000) extend the
    // dominant rectangle. A Left of 0 marks the rectangle as still empty.
    if (m_ptLookAt.Distance(ptCentre) <= 9.0 * m_nEyeDistance) {
        if (m_rectDominant.Left() == 0)
            m_rectDominant.Set(ptCentre);
        else
            m_rectDominant.ExpandRect(ptCentre);
    }
}

int C3DScene::Count()
{
    CLocker lock(&m_cs);
    return static_cast<int>(m_apSegments.size());
}

C3DSegmentData* C3DScene::Item(int p_i)
{
    CLocker lock(&m_cs);
    return p_i >= 0 && p_i < static_cast<int>(m_apSegments.size()) ? m_apSegments[static_cast<size_t>(p_i)] : nullptr;
}

C3DSegmentData* C3DScene::SegmentData(CProjectedPoint& p_pt)
{
    CLocker lock(&m_cs);
    // Searches the newest added tile first.
    for (auto it = m_apSegments.rbegin(); it != m_apSegments.rend(); ++it)
        if ((*it)->Contains(p_pt))
            return *it;
    return nullptr;
}

void C3DScene::StartSegmentLoading()
{
    CLocker lock(&m_cs);
    // The load list is rebuilt on every call, newest tile first, with tiles that are loaded or
    // claimed elsewhere left out. At most one loader thread runs per scene.
    m_apToLoad.clear();
    for (auto it = m_apSegments.rbegin(); it != m_apSegments.rend(); ++it)
        if (!(*it)->Loaded() && !(*it)->LoadClaimed())
            m_apToLoad.push_back(*it);
    if (m_apToLoad.empty() || m_bLoaderRunning || m_bStopping)
        return;
    m_bLoaderRunning = true;
    // Without a thread the tiles are loaded when they are fetched.
    if (!m_startThread(LoadSegments, this))
        m_bLoaderRunning = false;
}

bool C3DScene::AllSegmentsLoaded()
{
    CLocker lock(&m_cs);
    return m_apToLoad.empty();
}

bool C3DScene::LoaderRunning()
{
    CLocker lock(&m_cs);
    return m_bLoaderRunning;
}

void* C3DScene::LoadSegments(void* p_pScene)
{
    // The thread entry point: it runs until NextToLoad gives null, whether the list is empty or a
    // stop was requested.
    C3DScene* pScene = static_cast<C3DScene*>(p_pScene);
    // Once NextToLoad has given null the scene may be gone.
    while (C3DSegmentData* pSegment = pScene->NextToLoad())
        pScene->LoadOne(pSegment);
    return nullptr;
}

C3DSegmentData* C3DScene::NextToLoad()
{
    CLocker lock(&m_cs);
    while (!m_bStopping && !m_apToLoad.empty()) {
        C3DSegmentData* pSegment = m_apToLoad.front();
        m_apToLoad.erase(m_apToLoad.begin());
        // Another scene's loader may hold it; it ends loaded all the same.
        // Claimed first, then looked at: a loader marks a tile loaded before
        // it lets go of it.
        if (!pSegment->TryClaimLoad())
            continue;
        if (pSegment->Loaded()) {
            pSegment->EndLoad();
            continue;
        }
        // m_nLoading counts tiles taken for loading and not yet finished; LoadOne decrements it.
        ++m_nLoading;
        return pSegment;
    }
    // Still under the lock: the scene waits for its loader before it goes.
    if (m_loaderEnded && !m_bStopping)
        m_loaderEnded();
    m_bLoaderRunning = false;
    m_evLoaderEnded.Signal();
    return nullptr;
}

void C3DScene::LoadOne(C3DSegmentData* p_pSegment)
{
    // The tile's change count is read before the load and handed to FinishLoad. The load itself
    // runs outside m_cs, so other calls on this scene are not held up.
    const unsigned nChanges = p_pSegment->Changes();
    m_loadTile(p_pSegment, MeshStep(), m_bPow2Required);
    p_pSegment->FinishLoad(nChanges);
    p_pSegment->EndLoad();
    CLocker lock(&m_cs);
    --m_nLoading;
    m_evLoaded.Signal();
}

C3DSegmentData* C3DScene::FetchLoadedSegment(int p_i)
{
    C3DSegmentData* pSegment = Item(p_i);
    if (!pSegment)
        return nullptr;
    while (!pSegment->Loaded()) {
        bool bLoadHere = false;
        {
            CLocker lock(&m_cs);
            // A tile is loaded here only when no loader thread is running. Otherwise this waits up
            // to 20 ms for any tile of this scene to finish, then looks again.
            if (!m_bLoaderRunning && pSegment->TryClaimLoad()) {
                if (pSegment->Loaded()) {
                    pSegment->EndLoad();
                    break;
                }
                // Taken off the load list so that a loader started later does not pick it up
                // again.
                m_apToLoad.erase(std::remove(m_apToLoad.begin(), m_apToLoad.end(), pSegment), m_apToLoad.end());
                ++m_nLoading;
                bLoadHere = true;
            }
        }
        if (bLoadHere) {
            LoadOne(pSegment);
            break;
        }
        m_evLoaded.WaitFor(kFetchPollMilliseconds);
    }
    return pSegment;
}

void C3DScene::SetViewHiddenFeatures(bool p_b)
{
    CLocker lock(&m_cs);
    for (auto it = m_apSegments.rbegin(); it != m_apSegments.rend(); ++it)
        (*it)->SetViewHiddenFeatures(p_b);
}

void C3DScene::SetViewFeatures(bool p_b)
{
    CLocker lock(&m_cs);
    for (auto it = m_apSegments.rbegin(); it != m_apSegments.rend(); ++it)
        (*it)->SetViewFeatures(p_b);
}

void C3DScene::RefreshAllSegments()
{
    CLocker lock(&m_cs);
    for (C3DSegmentData* pSegment : m_apSegments)
        pSegment->SetLoaded(false);
}

std::vector<C3DSegmentData*> C3DScene::Segments()
{
    CLocker lock(&m_cs);
    // Returns a copy, so callers such as ReloadUserFeatures and SceneUserFeatures can walk the
    // tiles without holding m_cs.
    return m_apSegments;
}

void C3DScene::ReloadUserFeatures()
{
    for (C3DSegmentData* pSegment : Segments())
        pSegment->ReloadUserFeatures();
}

CUserFeatureCollection* C3DScene::SceneUserFeatures()
{
    CUserFeatureCollection* pCollection = nullptr;
    // The manager's collection is used only if it is a CUserFeatureCollection; otherwise it is
    // deleted and a plain collection is made. The caller owns the result.
    if (m_pObjectManager) {
        IViewportFeatureCollection* pNew = m_pObjectManager->NewViewportFeatureCollection();
        pCollection = dynamic_cast<CUserFeatureCollection*>(pNew);
        if (!pCollection)
            delete pNew;
    }
    if (!pCollection)
        pCollection = new CUserFeatureCollection(CUserFeature::Class(), nullptr);
    const std::vector<C3DSegmentData*> apSegments = Segments();
    for (auto it = apSegments.rbegin(); it != apSegments.rend(); ++it)
        (*it)->AddUserFeatureIds(*pCollection);
    return pCollection;
}

void C3DScene::StopLoader()
{
    CLocker lock(&m_cs);
    m_bStopping = true;
    // m_cs is released while waiting, so the loader can enter NextToLoad, see m_bStopping, clear
    // m_bLoaderRunning and signal.
    while (m_bLoaderRunning) {
        m_cs.Unlock();
        m_evLoaderEnded.WaitFor(0);
        m_cs.Lock();
    }
}

bool C3DScene::StopRequested()
{
    CLocker lock(&m_cs);
    return m_bStopping;
}

void C3DScene::Clear()
{
    StopLoader();
    CLocker lock(&m_cs);
    for (auto it = m_apSegments.rbegin(); it != m_apSegments.rend(); ++it)
        (*it)->Release();
    m_apSegments.clear();
    m_apToLoad.clear();
    // Resetting the flag lets a later StartSegmentLoading start a loader again.
    m_bStopping = false;
}

bool C3DScene::Expired()
{
    // Never expired before the first render. After it, the display time is compared in m_clock's
    // units.
    if (m_dFirstRenderTime == 0)
        return false;
    return m_clock() - m_dFirstRenderTime > m_dDisplayTime;
}
