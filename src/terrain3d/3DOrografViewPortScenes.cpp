// C3DOrografViewPort: the scene queue between the threads that build scenes
// and the main thread that shows them, drawing the current scene with
// OpenGL, the north arrow, and keeping the tiles' features, names and
// textures up to date.
#include "terrain3d/3DOrografViewPort.h"

#include "display/NameManager.h"
#include "features/UserFeatureCollection.h"
#include "mapdata/MapSegment.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "terrain3d/3DSceneDrawing.h"
#include "terrain3d/3DSegmentData.h"

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------------ the scene queue

bool C3DOrografViewPort::QueueScene(C3DScene* p_pScene)
{
    // Takes ownership of p_pScene: it either joins the queue or is deleted here, so after a false
    // return the caller must not touch it. A null scene is refused and nothing is deleted.
    if (!p_pScene)
        return false;
    // The ground scale of the new camera, outside the lock: it follows rays.
    const int nStep = std::max(kLeastStep, static_cast<int>(2.5 * ApproxScale(0.5, p_pScene)));
    std::unique_lock<std::mutex> lock(m_mxQueue);
    // Only the main thread takes scenes: it must never wait for itself.
    // A stop request ends the wait: the scene goes in and the producer,
    // checking after each scene, stops.
    if (!m_bQueueStopped && !m_bStopRequested && m_apQueue.size() > kMaxWaitingScenes &&
        std::this_thread::get_id() != m_mainThread) {
        ++m_nWaitingProducers;
        // The wait ends only when the main thread has taken every queued scene, not just when the
        // queue drops under kMaxWaitingScenes. A stop request wakes the producer but keeps its
        // scene; only a stopped queue drops the scene.
        m_cvSceneTaken.wait(lock, [this] { return m_apQueue.empty() || m_bQueueStopped || m_bStopRequested; });
        --m_nWaitingProducers;
        // The destructor waits for the last producer to leave.
        m_cvSceneTaken.notify_all();
    }
    // After a stopped queue wakes a producer, and for every call until ResumeQueueing, the new
    // scene is deleted. The lock is released first because deleting a scene waits for its loader
    // thread.
    if (m_bQueueStopped) {
        lock.unlock();
        delete p_pScene;
        return false;
    }
    // The camera values are recorded under the same lock as the push. The *Last getters therefore
    // always describe the newest queued scene as one consistent set, even before the main thread
    // takes it.
    m_apQueue.push_back(p_pScene);
    m_ptLookAtLast = p_pScene->ProjectedLookAt();
    m_nClearanceLast = p_pScene->Clearance();
    m_nBaseAltitudeLast = p_pScene->BaseAltitude();
    m_vDirectionToEyeLast = p_pScene->DirectionToEye();
    m_dYawLast = p_pScene->YawAngle();
    m_dPitchLast = p_pScene->PitchAngle();
    // nStep was worked out before the lock was taken. For example, an ApproxScale of 40 gives 100,
    // and any result under kLeastStep is raised to kLeastStep.
    m_nStep = nStep;
    lock.unlock();
    Wake();
    return true;
}

// Blocked producers wake and drop their scenes. Scenes already in m_apQueue stay there and can
// still be taken.
void C3DOrografViewPort::StopQueueing()
{
    std::lock_guard<std::mutex> lock(m_mxQueue);
    m_bQueueStopped = true;
    m_cvSceneTaken.notify_all();
}

void C3DOrografViewPort::ResumeQueueing()
{
    // No notify is needed here, because clearing the flag cannot make any waiter's condition true.
    std::lock_guard<std::mutex> lock(m_mxQueue);
    m_bQueueStopped = false;
}

std::unique_ptr<C3DScene> C3DOrografViewPort::LastScene()
{
    // Returns a camera-only copy of the newest queued scene, or of the current scene if nothing is
    // queued, or null if there is neither. The caller owns the copy, so no pointer into the queue
    // leaves the lock.
    std::lock_guard<std::mutex> lock(m_mxQueue);
    const C3DScene* pScene = m_apQueue.empty() ? m_pCurrentScene : m_apQueue.back();
    return std::unique_ptr<C3DScene>(pScene ? pScene->CameraCopy() : nullptr);
}

CProjectedPoint C3DOrografViewPort::LookAtLast()
{
    // These getters return what the last QueueScene recorded. They can be ahead of the scene on
    // screen.
    return UnderQueueLock(m_ptLookAtLast);
}

short C3DOrografViewPort::ClearanceLast()
{
    return UnderQueueLock(m_nClearanceLast);
}

short C3DOrografViewPort::BaseAltitudeLast()
{
    return UnderQueueLock(m_nBaseAltitudeLast);
}

C3DVector C3DOrografViewPort::DirectionToEyeLast()
{
    return UnderQueueLock(m_vDirectionToEyeLast);
}

double C3DOrografViewPort::YawLast()
{
    return UnderQueueLock(m_dYawLast);
}

double C3DOrografViewPort::PitchLast()
{
    return UnderQueueLock(m_dPitchLast);
}

int C3DOrografViewPort::Step()
{
    return UnderQueueLock(m_nStep);
}

int C3DOrografViewPort::WaitingSceneCount()
{
    std::lock_guard<std::mutex> lock(m_mxQueue);
    return static_cast<int>(m_apQueue.size());
}

// Makes the front of the queue the current scene and returns a camera copy of it. If the queue is
// empty it returns null and leaves the current scene as it is.
std::unique_ptr<C3DScene> C3DOrografViewPort::TakeQueuedScene()
{
    std::unique_ptr<C3DScene> pOld;
    std::unique_ptr<C3DScene> pCopy;
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        if (m_apQueue.empty())
            return nullptr;
        // pOld outlives the locked block, so the old scene is deleted after the queue lock is
        // released. Its destructor waits for its own loader.
        pOld.reset(m_pCurrentScene);
        m_pCurrentScene = m_apQueue.front();
        m_apQueue.pop_front();
        m_dSceneTakenTime = Now();
        pCopy.reset(m_pCurrentScene->CameraCopy());
        // Notifying only when the queue is empty matches the producers' wait condition in
        // QueueScene.
        if (m_apQueue.empty())
            m_cvSceneTaken.notify_all();
    }
    // A cached hit belongs to the tiles of the scene that has just gone.
    ForgetHit();
    return pCopy;
}

CProjectedPoint C3DOrografViewPort::PositionPoint() const
{
    return m_pCurrentScene ? m_pCurrentScene->PositionPoint() : CProjectedPoint();
}

double C3DOrografViewPort::CurrentYawAngle() const
{
    return m_pCurrentScene ? m_pCurrentScene->YawAngle() : 0;
}

// ------------------------------------------------------------------ rendering

bool C3DOrografViewPort::Render3D()
{
    // A queued scene replaces the current one only when there is no current scene or the current
    // one has expired. For example, with a display time of 500 ms after a first render at 10000
    // ms, a scene that is waiting at 10600 ms is taken then.
    bool bQueueEmpty = false;
    if (!m_pCurrentScene || m_pCurrentScene->Expired()) {
        C3DScene* pOld = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mxQueue);
            if (!m_apQueue.empty()) {
                pOld = m_pCurrentScene;
                m_pCurrentScene = m_apQueue.front();
                m_apQueue.pop_front();
                m_dSceneTakenTime = Now();
            }
            // Producers are woken whenever the queue is empty, even when nothing was taken on this
            // call.
            if (m_apQueue.empty())
                m_cvSceneTaken.notify_all();
        }
        // Deleted outside the lock, since a scene's destructor waits for its loader thread.
        if (pOld) {
            ForgetHit();
            delete pOld;
        }
        if (!m_pCurrentScene)
            return false;
    }
    {
        // The queue state is sampled for the name redraw below. Names are drawn only when no newer
        // scene is waiting to replace this one.
        std::lock_guard<std::mutex> lock(m_mxQueue);
        bQueueEmpty = m_apQueue.empty();
    }
    C3DScene* pScene = m_pCurrentScene;
    pScene->SetPow2Required(m_bPow2Required);
    // Called on every render, so tiles marked unloaded since the last render are handed to a
    // loader.
    pScene->StartSegmentLoading();
    // The first render starts the display clock that Expired measures. A time of 0 means the scene
    // has never been rendered.
    if (pScene->FirstRenderTime() == 0)
        pScene->SetFirstRenderTime(Now());
    if (m_pNameManager && bQueueEmpty && m_bNamesDirty)
        RedrawNames();
    return DrawCurrentScene();
}

void C3DOrografViewPort::RedrawNames()
{
    // FetchLoadedSegment can block until a tile has loaded, or load it on this thread. Text for
    // every loaded tile is gathered before any tile is drawn.
    C3DScene* pScene = m_pCurrentScene;
    CUserFeatureCollection* pCollection = pScene->SceneUserFeatures();
    MatchProjection(pCollection);
    CProjectedRect rectDominant = pScene->DominantSceneRectangle();
    m_pNameManager->Clear(&rectDominant);
    const int nCount = pScene->Count();
    for (int i = 0; i < nCount; ++i) {
        C3DSegmentData* pData = pScene->FetchLoadedSegment(i);
        if (pData && pData->MapSegment())
            m_pNameManager->LoadSegmentText(pData->MapSegment());
    }
    m_pNameManager->ReloadAllUserFeatures(pCollection);
    // The collection comes from SceneUserFeatures, which gives ownership to the caller.
    delete pCollection;
    for (int i = 0; i < nCount; ++i) {
        C3DSegmentData* pData = pScene->FetchLoadedSegment(i);
        CMapSegment* pSegment = pData ? pData->MapSegment() : nullptr;
        if (!pSegment)
            continue;
        // A clean picture with the features, then the names over it.
        pData->Load3D(pScene->MeshStep(), m_bPow2Required);
        // Marked loaded so that StartSegmentLoading does not queue this tile again and replace its
        // picture.
        pData->SetLoaded(true);
        // Cleared for each tile, before that tile's names are drawn.
        m_pNameManager->ClearIds();
        if (platform::CBitmapContext* pBitmap = pSegment->BitmapContext()) {
            m_pNameManager->DrawMapNames(pBitmap, pSegment->RecordKey(), true, pData->ViewPort());
            m_pNameManager->DrawUserFeatureNames(pBitmap, pSegment->RecordKey(), pData->ViewPort());
            pSegment->PictureChanged();
        }
    }
    m_bNamesDirty = false;
    // Drawn for another context (the print preview) as well: the screen's
    // copy of the tiles is out of date.
    ++m_nChanges;
}

void C3DOrografViewPort::ReRenderCurrentScene()
{
    if (!m_pCurrentScene)
        return;
    m_pCurrentScene->StartSegmentLoading();
    Render3D();
}

bool C3DOrografViewPort::NeedsRender(unsigned p_nDrawnChanges)
{
    // Returns true in four cases: nothing is current but a scene waits; the current scene has
    // never been rendered; a scene waits and the current one has expired; or, with nothing
    // waiting, p_nDrawnChanges differs from m_nChanges or names are dirty and a name manager
    // exists.
    bool bWaiting = false;
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        bWaiting = !m_apQueue.empty();
    }
    if (!m_pCurrentScene)
        return bWaiting;
    if (m_pCurrentScene->FirstRenderTime() == 0)
        return true;
    // A scene still within its time is left on screen; the next is taken
    // once it has expired.
    if (bWaiting)
        return m_pCurrentScene->Expired();
    return p_nDrawnChanges != m_nChanges || (m_bNamesDirty && m_pNameManager);
}

bool C3DOrografViewPort::SceneChangingHasPaused()
{
    // Reports true once per run of scene changes. SetCenter backdates m_dSceneTakenTime by
    // kPauseSeconds, so after it the next call with any later clock reading reports the pause.
    if (m_bScenesChanging && Now() - m_dSceneTakenTime > kPauseSeconds) {
        m_bScenesChanging = false;
        return true;
    }
    return false;
}

bool C3DOrografViewPort::DrawCurrentScene()
{
    // Returns true without drawing when there is no current GL context or no current scene.
    if (!platform::HasCurrentGLContext() || !m_pCurrentScene)
        return true;
    glPolygonMode(GL_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);

    // A w of 0 makes LIGHT0 directional. OpenGL applies no attenuation to a directional light, so
    // the linear attenuation below has no effect.
    const GLfloat afPosition[] = {0, 0, -1, 0};
    const GLfloat afDiffuse[] = {0.9f, 0.9f, 0.9f, 1};
    const GLfloat afSpecular[] = {0.7f, 0.7f, 0.7f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, afPosition);
    glLighti(GL_LIGHT0, GL_LINEAR_ATTENUATION, 90);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, afDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, afSpecular);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);

    const GLfloat afMaterial[] = {0.7f, 0.7f, 0.7f, 1};
    const GLfloat afEmission[] = {0.2f, 0.2f, 0.2f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afMaterial);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);

    glEnable(GL_DEPTH_TEST);
    glClearColor(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Push3DSceneCamera(*m_pCurrentScene, m_rectCGViewPort.Width(), m_rectCGViewPort.Height());
    glEnable(GL_MULTISAMPLE);
    Draw3DSceneTiles(*m_pCurrentScene, m_uTextureFormat, m_bTextureObjects);
    glFlush();
    // glFinish waits until the tiles are fully drawn before the camera matrices are popped.
    glFinish();
    Pop3DSceneCamera();
    return true;
}

void C3DOrografViewPort::PaintDirection3D(platform::CGraphicsContext* p_pContext)
{
    if (!p_pContext)
        return;
    // All sizes follow the view height. For example, a height of 480 at a bitmap scale of 2 gives
    // H 960, d 60, e 12 and f 18: the arrow's tip is at 18, its head is 33 wide and its shaft
    // reaches down to -42.
    const double H = m_rectCGViewPort.Height() * BitmapScale();
    const double d = H / 16;
    const double e = d / 5, f = 1.5 * e;
    p_pContext->SaveGState();
    // The arrow is drawn around the origin, placed d in from one corner, then turned by the
    // current scene's yaw.
    p_pContext->TranslateCTM(d, H - d);
    p_pContext->RotateCTM(CurrentYawAngle());
    p_pContext->SetFillColor(platform::CColor{1, 1, 1, 1});
    p_pContext->SetStrokeColor(platform::CColor{0, 0, 0, 1});
    p_pContext->SetLineWidth(2);
    p_pContext->BeginPath();
    p_pContext->MoveToPoint(0, f);
    p_pContext->AddLineToPoint(f, 0);
    p_pContext->AddLineToPoint(0.5 * e, 0);
    p_pContext->AddLineToPoint(0.5 * e, -(d - f));
    p_pContext->AddLineToPoint(-0.5 * e, -(d - f));
    p_pContext->AddLineToPoint(-0.5 * e, 0);
    p_pContext->AddLineToPoint(-1.5 * e, 0);
    p_pContext->AddLineToPoint(0, f);
    p_pContext->ClosePath();
    p_pContext->DrawPath(platform::EPathDrawingMode::kFillStroke);
    p_pContext->RestoreGState();
}

// ------------------------------------------------------------------ features, labels and textures

void C3DOrografViewPort::SetCGViewPort(platform::CRect2D p_rect)
{
    // Worked out before the base class is called, which may update m_rectCGViewPort. Only a change
    // of size marks the names dirty; a move just updates m_rectOrigin, which ProjectedToClient
    // subtracts.
    const bool bResized =
        p_rect.Width() != m_rectCGViewPort.Width() || p_rect.Height() != m_rectCGViewPort.Height();
    CBaseOrografViewPort::SetCGViewPort(p_rect);
    m_rectOrigin = p_rect;
    if (bResized) {
        m_bNamesDirty = true;
        ++m_nChanges;
    }
}

void C3DOrografViewPort::SetViewHiddenFeatures(bool p_b)
{
    // The base class stores the flag even with no scene; the current scene's tiles are updated
    // only if a scene exists.
    CBaseOrografViewPort::SetViewHiddenFeatures(p_b);
    if (m_pCurrentScene) {
        m_pCurrentScene->SetViewHiddenFeatures(p_b);
        m_bNamesDirty = true;
        ++m_nChanges;
        ForgetHit();
    }
}

void C3DOrografViewPort::SetViewUserFeatures(bool p_b)
{
    // Unlike SetViewHiddenFeatures, nothing is stored when no scene is current.
    if (!m_pCurrentScene)
        return;
    m_pCurrentScene->SetViewFeatures(p_b);
    // The tiles' pictures change: their names are drawn again over them.
    m_bNamesDirty = true;
    ++m_nChanges;
    ForgetHit();
}

void C3DOrografViewPort::FinishMovingMap()
{
    m_bNamesDirty = true;
    ++m_nChanges;
}

void C3DOrografViewPort::RefreshAllSegments()
{
    if (!m_pCurrentScene)
        return;
    // This only marks every tile unloaded. The reload happens on the next StartSegmentLoading,
    // which Render3D calls.
    m_pCurrentScene->RefreshAllSegments();
    m_bNamesDirty = true;
    ++m_nChanges;
    ForgetHit();
}

void C3DOrografViewPort::ReloadUserFeatures()
{
    if (!m_pCurrentScene)
        return;
    m_pCurrentScene->ReloadUserFeatures();
    m_bNamesDirty = true;
    ++m_nChanges;
    ForgetHit();
}

void C3DOrografViewPort::InvalidateFeatureRect(CProjectedRect p_rect)
{
    if (!m_pCurrentScene)
        return;
    {
        // This walks the viewport's m_apSegmentData under its own lock, not the current scene's
        // tile list.
        CLocker lock(&m_csSegmentData);
        for (C3DSegmentData* pData : m_apSegmentData)
            if (pData->Intersects(p_rect))
                pData->ReloadUserFeatures();
    }
    m_bNamesDirty = true;
    ++m_nChanges;
    ForgetHit();
}

void C3DOrografViewPort::UnbindTextures()
{
    // Walks the cache from its last entry back to its first, under the cache lock.
    CLocker lock(&m_csSegmentCache);
    for (auto it = m_apSegmentCache.rbegin(); it != m_apSegmentCache.rend(); ++it)
        (*it)->UnbindTexture();
}

void C3DOrografViewPort::ForgetHit()
{
    // An id of 0 means there is no cached hit, so HitTest looks again at the next point.
    m_nHitId = 0;
    m_ptHit = platform::CPoint2D{};
}
