#pragma once
// C3DOrografViewPort: the map series draped over the terrain. It builds
// camera scenes (the coarse altitude grid, the tile data shared by the scenes,
// one per tile rectangle, counted by references and dropped when idle, and
// the tiles a camera sees), queues them for the display, draws the current
// one with OpenGL on the main thread, and connects the camera with the
// ground: heights, picking, projecting points and placing the camera. Scene
// building runs on any thread and asks OpenGL nothing.

#include "display/BaseOrografViewPort.h"
#include "geodesy/WorldPath.h"
#include "terrain3d/3DScene.h"
#include "terrain3d/AltitudeGrid.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class C3DSegmentData;
class CByteStream;
class CProjectedRectList;
class CUserFeature;

class C3DOrografViewPort : public CBaseOrografViewPort {
public:
    // Seconds on a clock that only moves forward.
    using Clock = std::function<double()>;
    // Tells the main thread's timer that work may have come: safe on any
    // thread, never blocking.
    using Waker = std::function<void()>;

    // Tile data nobody holds survives this long, unless the list is long.
    static constexpr double kIdleSeconds = 20;
    static constexpr double kCleanupSeconds = 5;
    static constexpr size_t kMaxIdleEntries = 100;
    // Ground points further from the look-at point add no tile.
    static constexpr double kMaxTileDistance = 20000;

    // Producers other than the main thread wait while more scenes than this wait.
    static constexpr size_t kMaxWaitingScenes = 10;
    // The camera counts as resting this long after a scene was taken.
    static constexpr double kPauseSeconds = 1.0;
    // The step of camera actions before any scene was queued, and its least.
    static constexpr int kFirstStep = 5;
    static constexpr int kLeastStep = 10;
    // A hit is kept while the point stays this near where it was found.
    static constexpr double kHitSlop = 3;
    // The clear colour of the view: 200 / 255 grey.
    static constexpr float kBackgroundGrey = 200 / 255.0f;
    // GL_BGRA.
    static constexpr unsigned kTextureFormatBGRA = 0x80E1;

    // Camera gestures and flights, run on the action thread.
    enum TAction { kActionMove = 1, kActionRotate = 2, kActionEyeDistance = 3, kActionPitch = 4, kActionFlyToPoint = 5,
                   // The camera saved before a cancelled flight, flown back to.
                   kActionRestore = 6 };
    // What each kind of action carries; the other fields stay unset.
    struct SAction {
        TAction eKind = kActionMove;
        // Move and pitch: the drag in pixels.
        int nDx = 0;
        int nDy = 0;
        // Eye distance: the change in metres.
        int nDistance = 0;
        // Fly to point.
        CProjectedPoint ptTarget;
        // Rotate: the turn in radians.
        float fAngle = 0;
        // Restore: the saved camera.
        std::shared_ptr<CByteStream> pState;
    };
    // The pitch limits of the camera (radians) and the clearance limits per
    // radian of pitch.
    static constexpr double kLeastPitch = 0.4;
    static constexpr double kMostPitch = 1.56;
    static constexpr int kLeastClearancePerPitch = 2000;
    static constexpr int kMostClearancePerPitch = 15000;
    // A feature's own fly settings (imported with it) are held to the ranges
    // of the options (foundation/Options.h) when flown.

    // Loads the altitude grid from the resources' "/3DNZAltitudeGrid.dat"
    // and starts the action thread. The constructing thread is the main
    // thread, the one that renders and starts, stops and joins the threads.
    C3DOrografViewPort(CSourceMap* p_pSourceMap, bool p_bPow2Required);
    // Joins the action and flying threads, stops the producers waiting to
    // queue, deletes the queued and current scenes (each stops its loader),
    // then every tile data and map tile.
    ~C3DOrografViewPort() override;

    // Set before scenes are built; the default is the system's.
    void SetClock(Clock p_clock);
    // Set before the first action is posted; called when an action is
    // posted, a scene queued, a run of scenes or a flight has ended, or a
    // scene's loader has loaded its tiles. None by default.
    void SetWaker(Waker p_waker) { m_waker = std::move(p_waker); }
    CAltitudeGrid& AltitudeGrid() { return m_altitudeGrid; }
    bool Pow2RequiredFlag() const { return m_bPow2Required; }

    // n, or with power-of-two textures half the smallest power of two that
    // is at least n and at least 64.
    virtual int Pow2(int p_n);

    // A new scene with its tiles; the caller queues or deletes it.
    C3DScene* CreateScene(CProjectedPoint p_ptLookAt, CProjectedPoint* p_pptCentre, short p_nBaseAltitude,
                          short p_nClearance, C3DVector* p_pvDirectionToEye);
    // Picks the client point over the coarse terrain and, when the ray met
    // the ground, adds the tiles there; returns the ray's length.
    int CheckPoint(platform::CPoint2D& p_pt, C3DScene* p_pScene, int p_nTextureWidth, int p_nTextureHeight);
    void CheckPoint(CProjectedPoint& p_pt, C3DScene* p_pScene, int p_nTextureWidth, int p_nTextureHeight);
    void GetNearbySegmentRects(CProjectedPoint& p_pt, int p_nRadius, CProjectedRectList& p_list);
    // The tile data holding the point, with a reference for the caller and
    // its last access now; created when asked for (with the 2D viewport that
    // paints its features, which leaves names to the view's label manager),
    // else null.
    C3DSegmentData* Get3DSegmentData(CProjectedPoint& p_pt, bool p_bCreate);
    // The cached map tile holding the point, or a new unloaded one put in the
    // cache; the caller gets a reference. True when it is new.
    bool GetMapSegment(CProjectedPoint p_pt, CSize p_size, CMapSegment** p_ppSegment);
    // The clean-up of the main thread's timer: at most every 5 seconds, drops
    // tile data (then map tiles) that nobody holds and that idled 20 seconds,
    // or every such one while more than 100 are kept.
    void ManageSegmentData();
    void ManageMapSegments();
    // Seconds until ManageSegmentData has tile data to drop (0 when it has
    // now); negative when every tile data is held.
    double SecondsToCleanup();
    int SegmentDataCount();

    // ------------------------------------------------------------ camera actions (main thread posts)
    // Each posts an action for the action thread, which turns it into a run
    // of scenes from the last queued camera.
    void Move(int p_nDx, int p_nDy) override;
    // Scenes again for the same camera (a resized view).
    void RebuildCurrentScene() { Move(1, 1); }
    // Turns about the vertical by the angle between the two client points
    // seen from the middle of the view.
    void Rotate(platform::CPoint2D& p_ptFrom, platform::CPoint2D& p_ptTo);
    void MoveEyeDistance(int p_nDistance);
    void ChangePitch(int p_nDx, int p_nDy);
    void FlyToPoint(CProjectedPoint p_pt);
    // The turn of Rotate, in (-3.14159, 3.14159].
    double RotateAngle(platform::CPoint2D& p_ptFrom, platform::CPoint2D& p_ptTo);
    int PendingActionCount();

    // ------------------------------------------------------------ the producer threads (main thread)
    // Starts the action thread unless it runs, a flight runs or the view is closing.
    void StartActionThread();
    // Stops the run in hand after its current scene and joins the thread;
    // the actions waiting stay queued.
    void StopActionThread();
    bool ActionThreadRunning() const { return m_bActionRunning; }
    void ClearActions();
    // Stops a run or a flight after its current scene (waking a producer
    // waiting to queue), returns once it has stopped, and drops the
    // actions waiting. A cancelled flight flies back to the camera it
    // started from when the options say so, as an ordinary run.
    void Cancel();
    // Flies along the feature's path from point p_nFirst to p_nLast on the
    // flying thread, the action thread stopped meanwhile. The view holds a
    // reference on the feature until the flight is joined and flies a copy
    // of its path and fly settings; a path of fewer than two points flies
    // nothing.
    void FlyFeature(CUserFeature* p_pFeature, int p_nFirst, int p_nLast);
    // Joins a flight that has ended and lets go of its feature (the timer).
    void ReapFlight();
    // Joins both threads for good: nothing starts them again.
    void StopThreads();
    // No action waits or runs and no flight flies.
    bool Idle();
    // Nothing for the main thread's timer to do but the clean-up: no flight
    // flies or waits to be joined, no action waits or runs, no scene waits,
    // the current scene's loader has ended and a frame drawn now would show
    // nothing new (NeedsRender). Main thread.
    bool AtRest(unsigned p_nDrawnChanges);
    // The most producers (action runs and flights) that ever ran at once.
    int MostProducersAtOnce() const { return m_nMostProducers; }

    // Runs that turn the camera and travel between two scenes, used by
    // flights and by flying back to a saved camera. True when stopped.
    bool MoveBetween(CWorldPath* p_pPath, int p_nFirst, int p_nLast, C3DScene* p_pFrom, C3DScene* p_pTo, int p_nSpeed);
    bool DoFlyToPoint(CProjectedPoint p_ptTarget);
    bool FlyPath(CWorldPath* p_pPath, int p_nFirst, int p_nLast, int p_nPitchDegrees, int p_nClearance, int p_nSpeed);
    CProjectedPoint CalcPosition(CWorldPath* p_pPath, CProjectedPoint& p_pt, int p_nFirst, int p_nLast);
    // Flies from the last camera to the saved direction and clearance over the point.
    bool LoadState(CProjectedPoint p_ptCentre, CByteStream* p_pState);

    static void ClipPitch(double& p_dPitch);
    // Within 2000 to 15000 metres a radian of the current scene's pitch.
    void ClipClearance(int& p_nClearance);
    // Ground metres per client point at mid height, at least 2.
    double ApproxScale();
    // A fly setting: 0 takes the option, anything else is held to the range.
    static int FlySetting(int p_nOwn, int p_nOption, int p_nLeast, int p_nMost);

    // ------------------------------------------------------------ the scene queue
    // Appends the scene (the queue owns it) and records its camera as the
    // last queued one. A producer other than the main thread first waits,
    // while more than 10 scenes wait, until the display has taken them all
    // or queueing is stopped; the main thread never waits. Once stopped the
    // scene is deleted and false returned.
    bool QueueScene(C3DScene* p_pScene);
    // Wakes every producer waiting in QueueScene and refuses scenes until
    // ResumeQueueing; the destructor stops too.
    void StopQueueing();
    void ResumeQueueing();
    // A copy of the camera of the last queued scene, or of the current scene
    // when none waits, taken under the queue lock: no tiles, no loader, the
    // caller's to keep. Null when there is no scene at all.
    std::unique_ptr<C3DScene> LastScene();
    CProjectedPoint LookAtLast();
    short ClearanceLast();
    short BaseAltitudeLast();
    C3DVector DirectionToEyeLast();
    double YawLast();
    double PitchLast();
    // Metres a camera action moves: 5 at first, then max(10, 2.5 x the last
    // queued scene's ground scale at mid height).
    int Step();
    int WaitingSceneCount();
    // Makes the first waiting scene the current one as the display would
    // (waking a producer once the queue is empty), without loading or
    // drawing it, and gives a copy of its camera; null when none waits.
    // Main thread.
    std::unique_ptr<C3DScene> TakeQueuedScene();
    // The scene on screen; main thread only.
    C3DScene* CurrentScene() const { return m_pCurrentScene; }
    CProjectedPoint PositionPoint() const;
    double CurrentYawAngle() const;
    bool Flying() const { return m_bFlying; }
    // Each frame, main thread: takes the next scene once the current one has
    // expired, starts its loading, redraws names onto the tiles when due and
    // draws it. False when there is no scene to draw.
    bool Render3D();
    void ReRenderCurrentScene();
    // True once, when scenes were changing and none has been taken for a
    // second: time to refresh the 3D print preview.
    bool SceneChangingHasPaused();
    // Scenes were taken since that last refresh: another is due.
    bool ScenesChanging() const { return m_bScenesChanging; }
    // Whether a frame drawn now would differ from the last one drawn when
    // the view's own changes stood at p_nDrawnChanges (Changes() then): a
    // scene is due (none shown yet, or the one shown has had its time and
    // another waits), the scene shown was never drawn, names are to be
    // drawn onto its tiles, or its tiles or the view changed since. At rest
    // it is false, and the display draws nothing. Main thread.
    bool NeedsRender(unsigned p_nDrawnChanges);
    // Counts the changes of what the tiles show and of the view's size.
    unsigned Changes() const { return m_nChanges; }
    // The current scene in the current OpenGL context: lights, material,
    // grey background, the camera and every tile (waiting for each to load).
    // Nothing without a context or a scene; true.
    bool DrawCurrentScene();

    // ------------------------------------------------------------ features, labels and textures
    void SetCGViewPort(platform::CRect2D p_rect) override;
    void SetViewHiddenFeatures(bool p_b) override;
    void SetViewUserFeatures(bool p_b);
    void FinishMovingMap() override;
    void RefreshAllSegments();
    void ReloadUserFeatures();
    // Tiles of the current scene's list meeting the rectangle read their
    // features again and are drawn anew; names are redrawn.
    void InvalidateFeatureRect(CProjectedRect p_rect);
    // Deletes the texture objects of every cached map tile (the view's
    // context must be current for them to be freed).
    void UnbindTextures();
    // The north arrow in the top left corner, turned by the current yaw,
    // sized by the view height and the bitmap scale (y up).
    void PaintDirection3D(platform::CGraphicsContext* p_pContext);
    bool NamesDirty() const { return m_bNamesDirty; }
    unsigned TextureFormat() const { return m_uTextureFormat; }
    bool TextureObjects() const { return m_bTextureObjects; }
    void SetTextureObjects(bool p_b) { m_bTextureObjects = p_b; }

    // ------------------------------------------------------------ placement and state
    // The first scene of a start: deletes the current scene and queues one
    // whose look-at point puts the centre in the middle of the view. A
    // "Clearance" of 1..32767 in the state replaces the clearance given.
    void SetInitialScene(CProjectedPoint p_ptCentre, short p_nClearance, C3DVector* p_pvDirectionToEye,
                         CByteStream* p_pState);
    // Jumps to the point: clearance 0 keeps the last one; with p_bMark the
    // scene's position point is the point.
    void SetCenter(CProjectedPoint p_ptPoint, short p_nClearance, bool p_bMark);
    using CBaseOrografViewPort::SetCenter;
    // The ground point in the middle of the view of the last queued camera.
    CProjectedPoint Center();
    void GetLookAtPoint(C3DScene* p_pScene, CProjectedPoint& p_ptCentre, CProjectedPoint& p_ptLookAt);
    // "EyeX", "EyeY", "EyeZ", "Clearance" of the current scene; nothing without one.
    void SaveState(CByteStream* p_pStream);
    static void SaveSceneState(const C3DScene& p_scene, CByteStream* p_pStream);

    // ------------------------------------------------------------ heights, picking, conversions
    // Heights: precise from a loaded tile, else from the altitude grid.
    virtual short Altitude(CProjectedPoint& p_pt);
    virtual short ApproxAltitude(CProjectedPoint& p_pt);
    // The mean height near the point and along the line of sight towards
    // the eye, nearer samples weighing more.
    short AvgAltitudeNearCamera(CProjectedPoint p_pt, C3DVector* p_pvDirectionToEye, short p_nClearance,
                                int p_nRadius);
    // The mean of the grid samples within about the radius (metres).
    virtual short AvgAltitude(CProjectedPoint& p_pt, int p_nRadius);
    // Ground metres per point across the view at normalised height y
    // (-1 bottom edge, +1 top edge), on the plane of altitude 0.
    double ApproxScale(double p_dY, C3DScene* p_pScene);

    // Marches the ray from the eye (250 m steps over the grid when
    // approximate, else 30 m over the tiles) until it meets the ground.
    bool Project(C3DVector& p_vEye, C3DVector& p_vDirection, CProjectedPoint& p_ptResult, C3DScene* p_pScene,
                 int& p_nDistance, bool p_bApproximate);
    // The ground under a client point (origin bottom left) of the scene.
    virtual bool ClientToProjected(platform::CPoint2D p_pt, CProjectedPoint& p_ptResult, C3DScene* p_pScene,
                                   int& p_nDistance, bool p_bApproximate);
    using CBaseOrografViewPort::ClientToProjected;
    // The ground under a client point of the current scene, precise heights.
    virtual bool ClientToProjected(CProjectedPoint& p_ptResult, platform::CPoint2D p_pt);
    // Where a ground point lies in the client area (y up) of the current scene.
    virtual void ProjectedToClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptOut);
    using CBaseOrografViewPort::ProjectedToClient;
    // The id of the user feature under a client point, 0 for none; the last
    // hit again while the point stays within 3 points of it.
    unsigned HitTest(platform::CPoint2D& p_pt) override;
    using CBaseOrografViewPort::HitTest;

protected:
    // Draws the names and user-feature names of the current scene's tiles
    // onto their pictures (Render3D, when the queue is empty).
    void RedrawNames();
    void ForgetHit();

private:
    // The last queued camera, read at once under the queue lock.
    struct SLastCamera {
        CProjectedPoint ptLookAt;
        short nClearance = 0;
        short nBaseAltitude = 0;
        C3DVector vDirectionToEye{0, 0, 0, 0};
        double dYaw = 0;
        double dPitch = 0;
        int nStep = kFirstStep;
    };
    bool LastCamera(SLastCamera& p_camera);
    // Counts a producer in for the life of the object.
    class CProducer {
    public:
        explicit CProducer(C3DOrografViewPort& p_view);
        ~CProducer();
        CProducer(const CProducer&) = delete;
        CProducer& operator=(const CProducer&) = delete;

    private:
        C3DOrografViewPort& m_view;
    };
    void PostAction(const SAction& p_action);
    void Wake() const
    {
        if (m_waker)
            m_waker();
    }
    void DoActions();
    void RunAction(const SAction& p_action);
    void DoMove(int p_nDx, int p_nDy);
    void DoRotateBy(double p_dTurn);
    void DoMoveEyeDistance(int p_nDistance);
    void DoChangePitch(int p_nDx, int p_nDy);
    void DoFlying();
    // Asks the producers to stop after their current scene (or lets them
    // go on again), waking one waiting to queue.
    void RequestStop(bool p_b);
    bool StopRequested() const { return m_bStopRequested; }
    void JoinThread(std::thread& p_thread);
    void JoinFlyingThread();
    void JoinActionThread();
    // The direction to the eye from the horizontal vector towards it,
    // raised by the pitch; under a metre the heading of the fallback.
    // The look-at point whose line of sight (along the direction to the
    // eye, from base altitude h) passes through the point at its altitude a.
    static CProjectedPoint AlongSight(CProjectedPoint p_pt, const C3DVector& p_vDirection, double p_dHeight,
                                      double p_dAltitude);
    // u + d i / n, component by component.
    static C3DVector Between(const C3DVector& p_u, const C3DVector& p_d, int p_i, int p_n);
    static C3DVector PitchedDirection(C3DVector p_vHorizontal, const C3DVector& p_vFallback, double p_dPitch);
    // The look-at point whose line of sight passes through the target at
    // its coarse altitude, and the base altitude there.
    void PlaceLookAt(CProjectedPoint p_ptTarget, C3DVector& p_vDirection, short p_nClearance,
                     CProjectedPoint& p_ptLookAt, short& p_nBase);

    // A copy of a value the queue lock guards.
    template <typename T>
    T UnderQueueLock(const T& p_value)
    {
        std::lock_guard<std::mutex> lock(m_mxQueue);
        return p_value;
    }
    double Now() const { return m_clock(); }
    bool ToWorld(CProjectedPoint& p_pt, int& p_nLongitude, int& p_nLatitude);
    void ClearSegmentData();

    CAltitudeGrid m_altitudeGrid;
    // Guards the tile-data list and the tile data's reference counts against
    // each other's threads: scene builders add, the main thread drops.
    CCriticalSection m_csSegmentData;
    std::vector<C3DSegmentData*> m_apSegmentData;
    double m_dLastCleanup;
    bool m_bPow2Required;
    Clock m_clock;
    Waker m_waker;

    // The hit cache: the id found (0 none) and where (main thread only).
    unsigned m_nHitId = 0;
    platform::CPoint2D m_ptHit;
    // The view rectangle again: the origin client points are given from.
    platform::CRect2D m_rectOrigin;
    // The label manager this view made for a database series (owned).
    CNameManager* m_pOwnNameManager = nullptr;

    // The scene queue and what producers wait on; the last queued camera.
    std::mutex m_mxQueue;
    std::condition_variable m_cvSceneTaken;
    std::deque<C3DScene*> m_apQueue;
    bool m_bQueueStopped = false;
    int m_nWaitingProducers = 0;
    std::thread::id m_mainThread;
    CProjectedPoint m_ptLookAtLast;
    short m_nClearanceLast = 0;
    short m_nBaseAltitudeLast = 0;
    C3DVector m_vDirectionToEyeLast{0, 0, 0, 0};
    double m_dYawLast = 0;
    double m_dPitchLast = 0;
    int m_nStep = kFirstStep;

    // The action queue and the action thread (both under the queue lock);
    // the run in hand; the one stop request every producer checks after
    // each scene.
    std::deque<SAction> m_aActions;
    std::condition_variable m_cvActions;
    bool m_bRunBusy = false;
    std::atomic<bool> m_bActionRunning{false};
    std::atomic<bool> m_bStopRequested{false};
    // Starting and joining threads; once closing, nothing starts them.
    std::mutex m_mxThreads;
    bool m_bClosing = false;
    std::thread m_actionThread;
    std::thread m_flyingThread;
    std::atomic<int> m_nProducers{0};
    std::atomic<int> m_nMostProducers{0};
    // The flight: its feature (a reference held), a copy of its path and
    // settings, and the camera to fly back to after a cancel.
    std::atomic<bool> m_bFlying{false};
    std::atomic<bool> m_bFlightEnded{false};
    CUserFeature* m_pFlyFeature = nullptr;
    std::unique_ptr<CWorldPath> m_pFlyPath;
    int m_nFlyFirst = 0;
    int m_nFlyLast = 0;
    int m_nFlyPitch = 0;
    int m_nFlyClearance = 0;
    int m_nFlySpeed = 0;
    std::shared_ptr<CByteStream> m_pRestoreAfterCancel;

    std::atomic<bool> m_bNamesDirty{true};
    std::atomic<unsigned> m_nChanges{0};
    // Owned; changed only by Render3D (and SetInitialScene) under the queue lock.
    C3DScene* m_pCurrentScene = nullptr;
    unsigned m_uTextureFormat = kTextureFormatBGRA;
    bool m_bTextureObjects = true;
    std::atomic<double> m_dSceneTakenTime{0};
    std::atomic<bool> m_bScenesChanging{false};
};
