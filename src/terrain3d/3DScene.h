#pragma once
// C3DScene: one camera position of the 3D view: look-at point, clearance and
// direction, the view and projection matrices derived from them, and the
// terrain tiles visible from there, which a loader thread of the scene's own
// loads. Built on any thread, then used by the main thread and its loader.

#include "foundation/Locks.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "terrain3d/3DVector.h"

#include <algorithm>
#include <functional>
#include <vector>

class C3DSegmentData;
class CUserFeatureCollection;
class IViewportObjectManager;

class C3DScene {
public:
    // Seconds on a clock that only moves forward.
    using Clock = std::function<double()>;
    // Starts a detached thread running the body with the argument; false
    // when none could be started.
    using ThreadStarter = std::function<bool(void* (*)(void*), void*)>;
    // Loads one tile with the mesh step and texture rule given.
    using TileLoader = std::function<void(C3DSegmentData*, int, bool)>;

    // The field of view: 30 degrees as held in single precision.
    static constexpr double kFieldOfView = 0.5235987305641174;

    explicit C3DScene(IViewportObjectManager* p_pObjectManager);
    // Stops the loader after the tile in hand, waits for it, then releases
    // every tile: no loader touches the scene afterwards.
    virtual ~C3DScene();
    C3DScene(const C3DScene&) = delete;
    C3DScene& operator=(const C3DScene&) = delete;

    // Set before the scene is used; the defaults are the system's.
    void SetClock(Clock p_clock) { m_clock = std::move(p_clock); }
    void SetThreadStarter(ThreadStarter p_starter) { m_startThread = std::move(p_starter); }
    void SetTileLoader(TileLoader p_loader) { m_loadTile = std::move(p_loader); }
    // Called on the loader thread when the loader has loaded the tiles and
    // ends (the scene still there).
    void SetLoaderEnded(std::function<void()> p_ended) { m_loaderEnded = std::move(p_ended); }

    // The camera and every matrix. Normalises the caller's direction too.
    void SetViewParams(CProjectedPoint& p_ptLookAt, short p_nBaseAltitude, short p_nClearance,
                       double p_dClearanceScale, C3DVector* p_pvDirectionToEye, double p_dAspect);
    void SetDirectionToEye(C3DVector& p_v);
    void SetProjParams(double p_dFov, double p_dAspect, double p_dNear, double p_dFar);

    // A new scene with this one's camera (every matrix, centre, position
    // point and times) and no tiles: what the viewport hands out as the last
    // scene, safe to keep after this one is gone.
    C3DScene* CameraCopy() const;

    // Takes over the caller's reference on the tile.
    void AddSegment(C3DSegmentData* p_pSegment);
    int Count();
    C3DSegmentData* Item(int p_i);
    // The tile holding the point, the last added first; null when none.
    C3DSegmentData* SegmentData(CProjectedPoint& p_pt);

    // Lists the tiles not loaded, last first, leaving out one a loader holds,
    // and starts the loader when there is work and none runs.
    void StartSegmentLoading();
    bool AllSegmentsLoaded();
    // Whether the scene is stopping its loader (being deleted or cleared).
    bool StopRequested();
    // Tile i once loaded. When no loader runs (none could be started) the
    // tile is loaded on the calling thread.
    C3DSegmentData* FetchLoadedSegment(int p_i);
    void SetViewHiddenFeatures(bool p_b);
    void SetViewFeatures(bool p_b);
    void RefreshAllSegments();
    // Every tile's viewport reads its features again; the tiles are loaded
    // and painted anew.
    void ReloadUserFeatures();
    // A new collection over the scene's object manager holding, unloaded, the
    // ids of the features of every tile (the last tile's first), each once.
    // The caller deletes it.
    CUserFeatureCollection* SceneUserFeatures();
    // Releases every tile and empties both lists (the loader stopped first).
    void Clear();
    // False until drawn; then true once more than the display time has passed.
    bool Expired();
    // The mesh step the loader uses: 4 for series smaller than 1:50000, else 2.
    int MeshStep() const { return m_dScaledClearance > m_nClearance ? 4 : 2; }
    bool LoaderRunning();

    CProjectedPoint ProjectedLookAt() const { return m_ptLookAt; }
    int EyeDistance() const { return m_nEyeDistance; }
    short BaseAltitude() const { return m_nBaseAltitude; }
    short Clearance() const { return m_nClearance; }
    double ScaledClearance() const { return m_dScaledClearance; }
    C3DVector DirectionToEye() const { return m_vDirectionToEye; }
    double YawAngle() const { return m_dYawAngle; }
    double PitchAngle() const { return m_dPitchAngle; }
    double FOV() const { return m_dFov; }
    double Aspect() const { return m_dAspect; }
    double NearPlane() const { return m_dNear; }
    double FarPlane() const { return m_dFar; }
    const C3DMatrix& Projection() const { return m_mProjection; }
    const C3DMatrix& InverseProjection() const { return m_mInverseProjection; }
    const C3DMatrix& View() const { return m_mView; }
    const C3DMatrix& InverseView() const { return m_mInverseView; }
    const C3DMatrix& TotalTransform() const { return m_mTotal; }
    const C3DMatrix& InverseTotalTransform() const { return m_mInverseTotal; }
    bool HasCenter() const { return m_bHasCenter; }
    CProjectedPoint Center() const { return m_ptCenter; }
    void SetCenter(CProjectedPoint& p_pt)
    {
        m_ptCenter = p_pt;
        m_bHasCenter = true;
    }
    CProjectedPoint PositionPoint() const { return m_ptPosition; }
    void SetPositionPoint(CProjectedPoint& p_pt) { m_ptPosition = p_pt; }
    void SetDisplayTime(double p_d) { m_dDisplayTime = p_d; }
    double DisplayTime() const { return m_dDisplayTime; }
    double FirstRenderTime() const { return m_dFirstRenderTime; }
    void SetFirstRenderTime(double p_d) { m_dFirstRenderTime = p_d; }
    double Now() const { return m_clock(); }
    bool Pow2Required() const { return m_bPow2Required; }
    void SetPow2Required(bool p_b) { m_bPow2Required = p_b; }
    CProjectedRect DominantSceneRectangle() const { return m_rectDominant; }
    IViewportObjectManager* ObjectManager() const { return m_pObjectManager; }

    // The near plane of an eye that far from the look-at point: a third of
    // it, at most 3000 m and at least 1 m.
    static int NearPlaneFor(int p_nEyeDistance) { return std::max(1, std::min(p_nEyeDistance / 3, 3000)); }

    // The loader thread's body.
    static void* LoadSegments(void* p_pScene);

private:
    // The next tile to load, claimed, or null (and the loader counted out)
    // when the list is empty or the scene is going.
    C3DSegmentData* NextToLoad();
    void LoadOne(C3DSegmentData* p_pSegment);
    void StopLoader();
    // The tiles, copied under the lock: only the main thread, which alone
    // deletes the scene, walks them without it.
    std::vector<C3DSegmentData*> Segments();

    C3DMatrix m_mProjection;
    C3DMatrix m_mInverseProjection;
    C3DMatrix m_mTotal;
    C3DMatrix m_mInverseTotal;
    double m_dFov;
    double m_dAspect;
    double m_dNear;
    double m_dFar;
    C3DMatrix m_mView;
    C3DMatrix m_mInverseView;
    double m_dPitchAngle;
    double m_dYawAngle;
    CProjectedPoint m_ptLookAt;
    CProjectedPoint m_ptCenter;
    CProjectedPoint m_ptPosition;
    bool m_bHasCenter;
    int m_nEyeDistance;
    short m_nBaseAltitude;
    short m_nClearance;
    double m_dScaledClearance;
    C3DVector m_vDirectionToEye;
    std::vector<C3DSegmentData*> m_apSegments;
    std::vector<C3DSegmentData*> m_apToLoad;
    int m_nLoading;
    bool m_bPow2Required;
    CCriticalSection m_cs;
    CPosixEvent m_evLoaded;
    IViewportObjectManager* m_pObjectManager;
    double m_dDisplayTime;
    double m_dFirstRenderTime;
    CProjectedRect m_rectDominant;
    // The loader: whether one runs (from its start until it has counted
    // itself out under the lock) and whether the scene is going.
    bool m_bLoaderRunning;
    bool m_bStopping;
    CPosixEvent m_evLoaderEnded;
    Clock m_clock;
    ThreadStarter m_startThread;
    TileLoader m_loadTile;
    std::function<void()> m_loaderEnded;
};
