#pragma once
// C3DSegmentData: one map tile as the 3D view uses it: its rectangle, one
// reference on the series' map tile, whether its mesh is ready, and the
// small 2D viewport that paints the user's features onto its bitmap. Shared
// by the scenes that show it, counted by references; the 3D viewport keeps
// the list and drops idle ones. CProjectedRectList: rectangles without
// duplicates.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "foundation/Locks.h"
#include "geodesy/WorldPoint.h"

#include <atomic>
#include <vector>

class CBaseOrografViewPort;
class CDatabaseObjectCollection;
class CMapSegment;
class CMemoryTable;
class CNameManager;
class COrografOptions;
class CSourceMap;
class IViewportObjectManager;

class C3DSegmentData {
public:
    C3DSegmentData(CProjectedPoint& p_ptKey, CProjectedRect& p_rect, CSourceMap* p_pSeries);
    // Deletes the 2D viewport and gives back the map tile.
    ~C3DSegmentData();
    C3DSegmentData(const C3DSegmentData&) = delete;
    C3DSegmentData& operator=(const C3DSegmentData&) = delete;

    // Counts may change on any thread; the 3D viewport frees a tile only
    // under its tile-data lock, and hands tiles out under the same lock.
    void AddRef() { ++m_nRefCount; }
    void Release() { --m_nRefCount; }
    int RefCount() const { return m_nRefCount; }
    void SetLastAccess(double p_d) { m_dLastAccess = p_d; }
    double LastAccess() const { return m_dLastAccess; }
    bool Loaded() const { return m_bLoaded; }
    // Marking a tile not loaded counts as a change, which a load running
    // meanwhile must not cover up.
    void SetLoaded(bool p_b);
    unsigned Changes() const { return m_nChanges; }
    // After a load begun at that count of changes: loaded unless the tile
    // was marked not loaded meanwhile (it is then loaded again).
    void FinishLoad(unsigned p_nChangesAtStart);
    CMapSegment* MapSegment() const { return m_pMapSegment; }
    CBaseOrografViewPort* ViewPort() const { return m_pViewPort; }
    CProjectedPoint ProjectedPoint() const { return m_ptKey; }
    CProjectedPoint ProjectedCenter() const { return m_rect.Center(); }
    const CProjectedRect& Rect() const { return m_rect; }
    const CWorldPoint& NorthWest() const { return m_ptNorthWest; }
    const CWorldPoint& SouthEast() const { return m_ptSouthEast; }
    bool NorthWestValid() const { return m_bNorthWestValid; }

    // Left and top edges belong to the tile, right and bottom do not.
    bool Contains(CProjectedPoint& p_pt) const;
    // Overlapping, edges included.
    bool Intersects(CProjectedRect& p_rect) const;
    // Same left and top.
    bool operator==(const C3DSegmentData& p_other) const;

    // A new 2D viewport over the tile's ground (left, top and bottom edges);
    // one made before is deleted.
    void CreateViewPort();
    // Takes the map tile (whose reference the caller hands over) and what the
    // tile's 2D viewport needs; loaded is then the map tile's own state. The
    // viewport (made when missing) then loads the features over the tile.
    void SetMapSegment(CMapSegment* p_pSegment, CSourceMap* p_pSeries, CMemoryTable* p_pmtUserFeatures,
                       IViewportObjectManager* p_pObjectManager, COrografOptions* p_pOptions);
    // Loads the map tile's picture, altitudes and mesh, then paints the
    // user features; no OpenGL call.
    void Load3D(int p_nStep, bool p_bPow2Required);
    // Paints the user features onto the tile's bitmap, when they are shown
    // and not already there.
    void DrawUserFeatures();
    // Hidden features shown or not; the tile is loaded again when its
    // features include hidden ones.
    void SetViewHiddenFeatures(bool p_b);
    // User features shown or not: switched off, the tile is loaded again
    // without them; switched on, they are painted over the loaded picture.
    void SetViewFeatures(bool p_b);
    // The viewport reads the features over the tile again (from the summary
    // table) and the tile is marked not loaded, so that it is painted anew.
    void ReloadUserFeatures();
    // The id of the user feature at the ground point (its 2D viewport's hit
    // test), 0 for none.
    unsigned HitTestFeatureId(CProjectedPoint& p_pt);
    // Appends the ids of the features the viewport holds, without loading.
    void AddUserFeatureIds(CDatabaseObjectCollection& p_collection);
    // The label manager the viewport hands to the features (they leave their
    // names to it); set before the map tile.
    void SetNameManager(CNameManager* p_pNameManager);
    bool ViewHiddenFeatures() const { return m_bViewHiddenFeatures; }
    bool ViewFeatures() const { return m_bViewFeatures; }

    // One loader at a time, whichever scene it serves: a loader claims the
    // tile before loading it and lets go afterwards. False when another
    // holds it.
    bool TryClaimLoad();
    void EndLoad();
    bool LoadClaimed() const { return m_bLoading; }

private:
    // Under the viewport lock: the viewport takes the bitmap's pixel size
    // and the scale of the tile's ground onto it.
    void FitViewPort(int p_nWidth, int p_nHeight);
    void SetUpViewPort();

    // Guards the viewport and its features: they are loaded on the thread
    // that builds scenes, painted on a loader thread and reloaded or
    // switched on the main thread. Taken before the summary table's lock.
    CCriticalSection m_csViewPort;
    CBaseOrografViewPort* m_pViewPort;
    CNameManager* m_pNameManager;
    CProjectedPoint m_ptKey;
    CProjectedRect m_rect;
    CWorldPoint m_ptNorthWest;
    CWorldPoint m_ptSouthEast;
    bool m_bNorthWestValid;
    bool m_bViewHiddenFeatures;
    bool m_bViewFeatures;
    CMapSegment* m_pMapSegment;
    double m_dLastAccess;
    std::atomic<int> m_nRefCount;
    std::atomic<bool> m_bLoaded;
    std::atomic<bool> m_bLoading;
    std::atomic<unsigned> m_nChanges;
    CMemoryTable* m_pmtUserFeatures;
    IViewportObjectManager* m_pObjectManager;
    COrografOptions* m_pOptions;
    CSourceMap* m_pSourceMap;
};

class CProjectedRectList {
public:
    void Clear() { m_arect.clear(); }
    // Ignored when a rectangle with the same four edges is there.
    void Add(CProjectedRect& p_rect);
    int Count() const { return static_cast<int>(m_arect.size()); }
    // A copy; an index outside the list gives an empty rectangle.
    CProjectedRect Item(int p_i) const;
    bool Contains(CProjectedRect& p_rect) const;

private:
    std::vector<CProjectedRect> m_arect;
};
