#pragma once
// CBaseOrografViewPort: the 2D map view's geometry: which ground of one map
// series is shown, at which zoom step, in which rectangle of a drawing
// surface; the conversions between client points (y up), bitmap points and
// projected metres; and the cache of tiles fetched for drawing, held to a
// memory budget. The raster, vector and 3D views derive from it.

#include "foundation/Locks.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "geodesy/WorldPoint.h"
#include "mapdata/Scaling.h"
#include "mapdata/Symbology.h"
#include "platform/geometry/Rect2D.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CAsciiString;
class CDigitalMapFeature;
class CMapSegment;
class CMemoryTable;
class CNameManager;
class COrografOptions;
class CSourceMap;
class IViewportFeature;
class IViewportFeatureCollection;
class IViewportObjectManager;

namespace platform {
class CGraphicsContext;
}

class CBaseOrografViewPort {
public:
    // Tile memory the cache may keep: vector series render bigger bitmaps.
    static constexpr uint64_t kVectorCacheBudget = 536870912;
    static constexpr uint64_t kRasterCacheBudget = 268435456;
    // What the cache's own records of a tile take beside the tile (its
    // place in the use order and in the address table), counted with every
    // tile: a blank tile holds no picture yet is not free, so the budget
    // also bounds how many tiles the cache keeps.
    static constexpr uint64_t kCacheEntryBytes = 128;
    // A view whose tiles weighed this much gives their memory back to the
    // system when it goes (the window leaving a series).
    static constexpr uint64_t kGiveBackAfter = 8 << 20;
    // The ground no tile covers (beyond a series' edge, a tile missing or
    // unreadable): the paper's white, so that the screen, the preview and
    // the navigator show it as the printed page does.
    static constexpr platform::CColor kBackground{1, 1, 1, 1};
    // Points a repaint reaches past a feature's drawing bounds.
    static constexpr double kRepaintMargin = 3;

    // Keeps the series (not owned); opens and loads nothing.
    explicit CBaseOrografViewPort(CSourceMap* p_pSourceMap);
    // Deletes the feature collection and every cached tile.
    virtual ~CBaseOrografViewPort();
    CBaseOrografViewPort(const CBaseOrografViewPort&) = delete;
    CBaseOrografViewPort& operator=(const CBaseOrografViewPort&) = delete;

    // ------------------------------------------------------------ operations a view may replace
    // The base draws no map.
    virtual void Draw(platform::CGraphicsContext* p_pContext, bool p_bUnused, platform::CRect2D p_rectDirty);
    // The user's features over the map; nothing until features are loaded.
    virtual void DrawUserFeatures(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rectDirty);
    virtual void Move(int p_nDX, int p_nDY);
    // The id of the feature under a client point; 0 for none.
    virtual unsigned HitTest(platform::CPoint2D& p_pt);
    // A new map object (the caller owns it) under the point, or null.
    virtual CDigitalMapFeature* MapObjectHitTest(CProjectedPoint& p_pt);
    virtual void SetCenter(CProjectedPoint p_ptCenter);
    // The feature at a ground point (within a tolerance, or under its
    // name), or null; it becomes the last hit.
    virtual IViewportFeature* HitTest(CProjectedPoint& p_pt);
    virtual void SetScale(EScaling p_eScaling, bool p_bKeepPosition);
    virtual void InvalidateFeature(IViewportFeature* p_pFeature);
    virtual void SetDrawLayer(EDrawLayer p_eLayer) { m_eDrawLayer = p_eLayer; }
    virtual double ClientXToProjected(int p_n);
    virtual double ClientYToProjected(int p_n);
    virtual void FinishMovingMap() {}
    virtual void GetFeatureDrawingBounds(IViewportFeature* p_pFeature, platform::CRect2D& p_rect);
    // What to repaint after the feature changed: its drawing bounds now
    // together with where it was last drawn and where its labels stood, a
    // little outset, in client points inside the view; Null when nothing of
    // it is in the view.
    void GetFeatureRepaintBounds(IViewportFeature* p_pFeature, platform::CRect2D& p_rect);
    // Unrounded.
    virtual void ProjectedToClient(CProjectedRect p_rect, platform::CRect2D& p_rectClient);
    virtual void ProjectedToClient(CProjectedRect* p_prect, platform::CRect2D& p_rectClient);
    // Truncated toward zero.
    virtual void ClientToProjected(platform::CPoint2D p_pt, CProjectedPoint& p_ptProjected);
    // Left and bottom truncated; top and right from the truncated values.
    virtual void ClientToProjected(platform::CRect2D p_rect, CProjectedRect& p_rectProjected);
    virtual void ClientToProjected(platform::CPoint2D* p_ppt, CProjectedPoint* p_pptProjected);
    virtual void SetPrinterViewPort(bool p_b) { m_bPrinterViewPort = p_b; }
    virtual void SetOptions(COrografOptions* p_pOptions) { m_pOptions = p_pOptions; }
    virtual void SetViewHiddenFeatures(bool p_b) { m_bViewHiddenFeatures = p_b; }
    virtual void SetCGViewPort(platform::CRect2D p_rect) { m_rectCGViewPort = p_rect; }

    // ------------------------------------------------------------ user features
    // Refills the collection with the features whose stored bounds meet the
    // view, read from the summary table under its lock, loaded and brought
    // into the series' projection. The last hit is forgotten.
    void LoadUserFeatures();
    // After changes that moved no feature's stored bounds and added or
    // removed none: the same features again, those changed loaded afresh
    // where the cache holds another instance. The last hit is forgotten.
    void RefreshUserFeatures();
    // After deleting those features and changing no other: the same
    // features less those, as RefreshUserFeatures keeps them.
    void ForgetUserFeatures(const std::unordered_set<uint32_t>& p_setGone);
    // A loaded feature is hidden on screen.
    bool ContainsHiddenFeatures();
    // The options' rule for this view (print or screen); true without options.
    bool DrawFeatures();
    void MatchProjection(IViewportFeature* p_pFeature);
    void MatchProjection(IViewportFeatureCollection* p_pCollection);
    // Hidden here: by the print or screen flag, unless hidden ones are viewed.
    bool IsHidden(IViewportFeature* p_pFeature);

    // ------------------------------------------------------------ scale and position
    // Store the scale and clear the tile cache (tiles were made for the old one).
    void SetScaleX(double p_d);
    void SetScaleY(double p_d);
    void SetScalePercent(double p_d) { m_dScalePercent = p_d; }
    void SetLeft(double p_d) { m_dLeft = p_d; }
    void SetTop(double p_d) { m_dTop = p_d; }
    void SetBottom(double p_d) { m_dBottom = p_d; }
    void SetBitmapScale(double p_d) { m_dBitmapScale = p_d; }
    void SetPrintInfoFontScale(double p_d) { m_dPrintInfoFontScale = p_d; }
    void SetPrintPreviewPort(bool p_b) { m_bPrintPreviewPort = p_b; }
    void SetNameManager(CNameManager* p_p) { m_pNameManager = p_p; }
    void SetUserFeatures(CMemoryTable* p_p) { m_pmtUserFeatures = p_p; }
    void SetObjectManager(IViewportObjectManager* p_p) { m_pObjectManager = p_p; }

    // The ground point under the middle of the view (saved view states keep it).
    CProjectedPoint Center();
    CProjectedPoint BottomLeft();
    CWorldPoint WorldCenter();
    // Metres across the view.
    double ProjectedWidth();
    // Every edge of the view belongs to it.
    bool PointIsVisible(CProjectedPoint p_pt);
    // The point on the nearest grid crossing, for printed pages aligned on
    // the grid; unchanged without grid or with alignment off.
    CProjectedPoint Snap(CProjectedPoint p_pt);

    // ------------------------------------------------------------ status, altitude, printed grid
    // The sheet under the point (or "Map not available"), the scale and the
    // zoom: "... 2009 1:50,000(100%)". The caller deletes it.
    CAsciiString* StatusBarDescription(CProjectedPoint p_pt, CMemoryTable* p_pSheets);
    // The end of that text: " 1:50,000(100%)".
    std::string StatusBarScale() const;
    // Metres above sea level from the tile's altitude grid, loading the tile
    // on this thread when needed; 0 for a series without altitudes.
    int Altitude(CProjectedPoint p_pt);
    // The same, and nothing where the map has no altitude: a series without
    // altitudes, a place beyond its tiles or a tile without a grid.
    std::optional<int> MapAltitude(CProjectedPoint p_pt);
    // Grid labels along the bottom and left edges, tick marks and the corner
    // coordinates over a page this view has drawn; nothing without a grid.
    void DrawPrintInfo(platform::CGraphicsContext* p_pContext);
    // "1:" and the digits grouped by three with commas.
    static std::string ScaleText(int p_nScale);

    // ------------------------------------------------------------ transforms
    // Each rounds its own way; callers rely on each.
    void ProjectedToClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptClient);
    // Whole pixels, except in a printer viewport, whose positions stay
    // unrounded (where features are drawn: paper and PDF hold them finer).
    void ProjectedToBitmapClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptClient);
    void WorldToClient(CWorldPoint p_pt, platform::CPoint2D& p_ptClient);
    void WorldToBitmapClient(CWorldPoint p_pt, platform::CPoint2D& p_ptClient);
    int ProjectedToClientX(double p_dMetres);
    int ProjectedToClientY(double p_dMetres);
    int ProjectedToBitmapClientY(double p_dMetres);

    // ------------------------------------------------------------ the tile cache
    // The tile of the series' address of the point at that pixel size (or
    // one pixel off it either way, the same picture rounded otherwise),
    // pinned, never null; not necessarily loaded. With caching off the
    // caller owns it.
    CMapSegment* MapSegment(CProjectedPoint p_pt, CSize p_size);
    // The newest cached tile holding the point at any size, marked used; null
    // when none. Neither pins nor creates.
    CMapSegment* MapSegment(CProjectedPoint& p_pt);
    CMapSegment* CachedMapSegment(CProjectedPoint& p_pt);
    // A tile of this view's cache that a paint is done with: unpinned and
    // weighed again (it may have been loaded since it was counted).
    void ReleaseSegment(CMapSegment* p_pSegment);
    // Weighs every tile afresh and evicts the least recently used unpinned
    // tiles until the cache fits its budget; never below two tiles.
    void ManageCache();
    // While held (a paint walking its tiles), new tiles evict nothing: the
    // tiles the paint has not reached yet are the ones it needs. Released,
    // the cache is brought within its budget, the paint's own tiles (pinned)
    // staying.
    void HoldEviction();
    void ReleaseEviction();
    // What the cached tiles weigh.
    uint64_t ApproxMemoryUsed();
    // Deletes every cached tile, pinned ones too.
    void ClearCache();
    // Hands every tile to the other view (its own tiles deleted first).
    void TransferCache(CBaseOrografViewPort* p_pOther);
    void SetCacheSegments(bool p_b) { m_bCacheSegments = p_b; }
    bool CacheSegments() const { return m_bCacheSegments; }
    // The budget of the series, unless set here (0 restores it).
    uint64_t CacheBudget() const;
    void SetCacheBudget(uint64_t p_nBytes) { m_nCacheBudget = p_nBytes; }
    // What one tile weighs in memory: its object and names, its pictures as
    // held (a screen tile's at the size it is drawn at; never less than the
    // tile's own figure), its altitude grid and the cache's records of it.
    static uint64_t SegmentWeight(CMapSegment* p_pSegment);
    // Eviction order: a was used before b.
    static bool CompareLastUsed(CMapSegment* p_pA, CMapSegment* p_pB);
    // a was loaded after b.
    static bool CompareByLoadedTime(CMapSegment* p_pA, CMapSegment* p_pB);
    // Access stamps: strictly increasing over the whole program, never the
    // wall clock, so eviction order never ties or jumps.
    static double NextAccessStamp();
    int CacheCount() const { return static_cast<int>(m_apSegmentCache.size()); }

    // ------------------------------------------------------------ accessors
    CSourceMap* SourceMap() const { return m_pSourceMap; }
    platform::CRect2D CGViewPort() const { return m_rectCGViewPort; }
    double ScalePercent() const { return m_dScalePercent; }
    IViewportFeatureCollection* UserFeatureCollection() const { return m_pUserFeatureCollection; }
    EDrawLayer DrawLayer() const { return m_eDrawLayer; }
    COrografOptions* Options() const { return m_pOptions; }
    bool PrinterViewPort() const { return m_bPrinterViewPort; }
    bool PrintPreviewPort() const { return m_bPrintPreviewPort; }
    CNameManager* NameManager() const { return m_pNameManager; }
    IViewportObjectManager* ObjectManager() const { return m_pObjectManager; }
    CMemoryTable* UserFeatures() const { return m_pmtUserFeatures; }
    bool ViewHiddenFeatures() const { return m_bViewHiddenFeatures; }
    double Left() const { return m_dLeft; }
    double Top() const { return m_dTop; }
    double Bottom() const { return m_dBottom; }
    double ScaleX() const { return m_dScaleX; }
    double ScaleY() const { return m_dScaleY; }
    double BitmapScale() const { return m_dBitmapScale; }
    double PrintInfoFontScale() const { return m_dPrintInfoFontScale; }
    IViewportFeature* LastHitFeature() const { return m_pLastHitFeature; }
    platform::CGraphicsContext* CurrentContext() const { return m_pContext; }

protected:
    // Paints the part of the rectangle inside the view with the background,
    // in whole pixels: where no tile lies, or a tile draws nothing, the
    // surface must not keep what it held before (an older picture, or black).
    void FillBackground(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect);
    // Loads the collection's unloaded elements and brings those given into
    // the series' projection (the others are in it).
    void LoadHeldUserFeatures(const std::vector<int>& p_aiUnloaded);
    // The client-point hit test of the map views: the last hit again while
    // the point stays within 3 points of where it was found, else the
    // feature under the point (which becomes the last hit); 0 for none.
    unsigned HitTestNearLastHit(platform::CPoint2D& p_pt);

    bool m_bPrintPreviewPort;
    double m_dScalePercent;
    double m_dTop;
    double m_dLeft;
    double m_dBottom;
    CSourceMap* m_pSourceMap;
    // Owned; new tiles go at the end. The 3D view keeps its tiles here
    // without the index below.
    std::vector<CMapSegment*> m_apSegmentCache;
    // Re-entrant: ManageCache runs inside MapSegment.
    CCriticalSection m_csSegmentCache;
    bool m_bCacheSegments;
    COrografOptions* m_pOptions;
    CMemoryTable* m_pmtUserFeatures;
    IViewportObjectManager* m_pObjectManager;
    bool m_bPrinterViewPort;
    double m_dScaleX;
    double m_dScaleY;
    platform::CRect2D m_rectCGViewPort;
    // Owned.
    IViewportFeatureCollection* m_pUserFeatureCollection;
    bool m_bViewHiddenFeatures;
    IViewportFeature* m_pLastHitFeature;
    platform::CPoint2D m_ptLastHit;
    platform::CGraphicsContext* m_pContext;
    EDrawLayer m_eDrawLayer;
    CNameManager* m_pNameManager;
    double m_dPrintInfoFontScale;
    double m_dBitmapScale;
    // 0: the series' budget.
    uint64_t m_nCacheBudget;

private:
    // The index of the tiles of m_apSegmentCache: the use order and the
    // tiles of each address, with what each was last weighed at.
    struct SCachedTile {
        CMapSegment* pSegment;
        uint64_t nWeight;
        // Weighed once it held what it will hold (loaded, or without a file).
        bool bFinal;
    };
    using CUseOrder = std::list<SCachedTile>;
    // A tile's address in its series.
    struct SAddress {
        int nRow;
        int nColumn;
        bool operator==(const SAddress&) const = default;
    };
    struct SAddressHash {
        size_t operator()(const SAddress& p_address) const;
    };
    static SAddress AddressOf(CMapSegment* p_pSegment);
    // The address the series gives the point, or of the tile whose ground
    // holds it (west and north of the series' origin the two differ).
    SAddress SeriesAddress(const CProjectedPoint& p_pt) const;
    SAddress GroundAddress(const CProjectedPoint& p_pt) const;
    // Rebuilt from m_apSegmentCache when it does not match (tiles handed
    // over, or kept there by the 3D view).
    void EnsureIndex();
    void AddToIndex(CMapSegment* p_pSegment);
    CUseOrder::iterator IndexEntry(CMapSegment* p_pSegment);
    // The entry becomes the most recently used, weighed again when it was
    // weighed before its tile was loaded.
    void Touch(CUseOrder::iterator p_it);
    void Reweigh(CUseOrder::iterator p_it);
    void Forget(CUseOrder::iterator p_it);
    // Least recently used unpinned tiles out while over the budget.
    void EvictToBudget();
    void ClearIndex();

    CUseOrder m_lstUseOrder;  // least recently used first
    std::unordered_map<SAddress, std::vector<CUseOrder::iterator>, SAddressHash> m_mapByAddress;  // oldest first
    uint64_t m_nCacheWeight = 0;
    // Entries weighed before their tile was loaded.
    size_t m_nProvisional = 0;
    int m_nEvictionHolds = 0;

protected:
    // Each saved feature's drawing bounds when it was last drawn here (in
    // metres, so they hold while the map is dragged), until the scale
    // changes and everything is drawn again.
    std::unordered_map<uint32_t, CProjectedRect> m_mapDrawnBounds;
};
