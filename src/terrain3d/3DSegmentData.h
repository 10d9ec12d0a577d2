#pragma once
// C3DSegmentData: one map tile as the 3D view uses it: its rectangle, one
// reference on the series' map tile, whether its mesh is ready, and the
// small 2D viewport that paints the user's features onto its bitmap. Shared
// by the scenes that show it, counted by references; the 3D viewport keeps
// the list and drops idle ones. CProjectedRectList: rectangles without
// duplicates.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "geodesy/WorldPoint.h"

#include <atomic>
#include <vector>

class CBaseOrografViewPort;
class CMapSegment;
class CMemoryTable;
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
    void SetLoaded(bool p_b) { m_bLoaded = p_b; }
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

    // Takes the map tile (whose reference the caller hands over) and what the
    // tile's 2D viewport needs; loaded is then the map tile's own state.
    void SetMapSegment(CMapSegment* p_pSegment, CSourceMap* p_pSeries, CMemoryTable* p_pmtUserFeatures,
                       IViewportObjectManager* p_pObjectManager, COrografOptions* p_pOptions);
    // Loads the map tile's picture, altitudes and mesh, then paints the
    // user features; no OpenGL call.
    void Load3D(int p_nStep, bool p_bPow2Required);
    // Paints the user features onto the tile's bitmap, when they are shown
    // and not already there.
    void DrawUserFeatures();
    void SetViewHiddenFeatures(bool p_b);
    void SetViewFeatures(bool p_b);
    bool ViewHiddenFeatures() const { return m_bViewHiddenFeatures; }
    bool ViewFeatures() const { return m_bViewFeatures; }

    // One loader at a time, whichever scene it serves: a loader claims the
    // tile before loading it and lets go afterwards. False when another
    // holds it.
    bool TryClaimLoad();
    void EndLoad();
    bool LoadClaimed() const { return m_bLoading; }

private:
    CBaseOrografViewPort* m_pViewPort;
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
