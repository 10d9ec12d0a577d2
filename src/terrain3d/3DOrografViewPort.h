#pragma once
// C3DOrografViewPort: the map series draped over the terrain. This part of
// it builds camera scenes: the coarse altitude grid, the tile data shared by
// the scenes (one per tile rectangle, counted by references, dropped when
// idle), picking client points over the coarse terrain and choosing the
// tiles a camera sees. Scene building runs on any thread and asks OpenGL
// nothing.

#include "display/BaseOrografViewPort.h"
#include "terrain3d/3DScene.h"
#include "terrain3d/AltitudeGrid.h"

#include <functional>
#include <vector>

class C3DSegmentData;
class CProjectedRectList;

class C3DOrografViewPort : public CBaseOrografViewPort {
public:
    // Seconds on a clock that only moves forward.
    using Clock = std::function<double()>;

    // Tile data nobody holds survives this long, unless the list is long.
    static constexpr double kIdleSeconds = 20;
    static constexpr double kCleanupSeconds = 5;
    static constexpr size_t kMaxIdleEntries = 100;
    // Ground points further from the look-at point add no tile.
    static constexpr double kMaxTileDistance = 20000;

    // Loads the altitude grid from the resources' "/3DNZAltitudeGrid.dat".
    C3DOrografViewPort(CSourceMap* p_pSourceMap, bool p_bPow2Required);
    // Deletes every tile data and every map tile.
    ~C3DOrografViewPort() override;

    // Set before scenes are built; the default is the system's.
    void SetClock(Clock p_clock);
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
    int SegmentDataCount();

    // Heights: precise from a loaded tile, else from the altitude grid.
    short Altitude(CProjectedPoint& p_pt);
    short ApproxAltitude(CProjectedPoint& p_pt);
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

private:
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
};
