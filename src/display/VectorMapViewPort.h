#pragma once
// CVectorMapViewPort: the view of a vector series kept in a tile database.
// It paints from two bitmaps of the view's size: the basic one holds the map
// alone, the full one the map with the user's features and the labels. A
// paint copies the full bitmap; a drag shifts both and renders only the
// uncovered strips (plain map until the drag ends); the full bitmap is
// rebuilt only when something marks it dirty. Tiles come from a segment
// manager whose loader threads the paint waits for and whose preloaders
// fill the ring around the view afterwards.

#include "display/BaseOrografViewPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CAsciiStringVector;
class CMapSegmentManager;

namespace platform {
class CBitmapContext;
class ITextMeasurer;
}  // namespace platform

class CVectorMapViewPort : public CBaseOrografViewPort {
public:
    // Returns the bytes or null; tests refuse large requests.
    using BitmapAllocator = std::function<void*(size_t)>;

    // Opens the series' tile database when it has one; no bitmaps yet.
    explicit CVectorMapViewPort(CSourceMap* p_pSourceMap);
    ~CVectorMapViewPort() override;

    using CBaseOrografViewPort::HitTest;
    void Draw(platform::CGraphicsContext* p_pContext, bool p_bUnused, platform::CRect2D p_rectDirty) override;
    void Move(int p_nDX, int p_nDY) override;
    unsigned HitTest(platform::CPoint2D& p_pt) override;
    void SetCenter(CProjectedPoint p_ptCenter) override;
    void SetScale(EScaling p_eScaling, bool p_bKeepPosition) override;
    void InvalidateFeature(IViewportFeature* p_pFeature) override;
    void SetDrawLayer(EDrawLayer p_eLayer) override;
    double ClientXToProjected(int p_n) override;
    double ClientYToProjected(int p_n) override;
    void FinishMovingMap() override;
    void GetFeatureDrawingBounds(IViewportFeature* p_pFeature, platform::CRect2D& p_rect) override;
    void SetPrinterViewPort(bool p_b) override;
    void SetOptions(COrografOptions* p_pOptions) override;
    // The same size again changes nothing, not even the origin.
    void SetCGViewPort(platform::CRect2D p_rect) override;

    virtual void InvalidateUserFeatures();
    virtual int Altitude(CProjectedPoint& p_pt);
    // As the base's, with the bitmap scale: through single precision and up.
    virtual void WorldToClient(CWorldPoint p_pt, platform::CPoint2D& p_ptClient);

    void DestroyImages();
    // The map into the basic bitmap under a rectangle in client points
    // (empty: the whole view); the tiles drawn hand their names on.
    void DrawToBasicBitmap(platform::CRect2D p_rect);
    void DrawToFullBitmap();
    void DrawNames(platform::CGraphicsContext* p_pContext);
    // The keys of the tiles under a client rectangle, top row first, each once.
    void CalculateSegmentsRequired(const platform::CRect2D& p_rect, CAsciiStringVector* p_pKeys,
                                   CAsciiStringVector* p_pExclude);
    void ManagePinnedSegments();
    void InitiatePreloading();

    // Bitmaps in pixels; 0 without bitmaps.
    int BitmapWidth() const { return m_nBitmapWidth; }
    int BitmapHeight() const { return m_nBitmapHeight; }
    // Every step of a drag is in the pixels.
    const uint8_t* BasicBits();
    // Every pending drawing is in the pixels.
    const uint8_t* FullBits();
    platform::CBitmapContext* FullContext() const { return m_pFullContext.get(); }
    bool FullDirty() const { return m_bFullDirty; }
    bool BasicDirty() const { return m_bBasicDirty; }
    CMapSegmentManager* SegmentManager() const { return m_pSegmentManager; }
    // Tiles asked of the segment manager so far, and rebuilds of each bitmap.
    int SegmentsRequested() const { return m_nSegmentsRequested; }
    int BasicRebuilds() const { return m_nBasicRebuilds; }
    int FullRebuilds() const { return m_nFullRebuilds; }

    // Label widths (the installed fonts by default); kept for the label
    // manager made later. Not owned.
    void SetTextMeasurer(const platform::ITextMeasurer* p_pMeasurer);
    void SetBitmapAllocator(BitmapAllocator p_allocate) { m_allocate = std::move(p_allocate); }

private:
    void CreateImages();
    // The client rectangle of a rectangle of bitmap pixels.
    platform::CRect2D ClientRectOfPixels(double p_dX, double p_dY, double p_dWidth, double p_dHeight) const;
    CProjectedRect ProjectedViewRect();
    // Moves the pixels that stay visible by (dx, dy) pixels, dy > 0 down.
    void ShiftPixels(uint8_t* p_pbyBits, int p_nDX, int p_nDY);
    // Copies a pixel rectangle (rows from the bottom) of the basic bitmap
    // into the full one.
    void CopyBasicToFull(int p_nX, int p_nY, int p_nWidth, int p_nHeight);
    // The map under a client rectangle into the pixels of one of the two
    // bitmaps (its persistent context flushed first).
    void DrawMap(uint8_t* p_pbyBits, platform::CBitmapContext* p_pPersistent, platform::CRect2D p_rect);
    // The client rectangles a shift by (dx, dy) pixels uncovers.
    template <typename TDraw>
    void ForEachStrip(int p_nDX, int p_nDY, TDraw p_draw) const;
    // Shifts the basic bitmap by the drag steps it has not followed yet and
    // renders the strips that uncovers (all of it when nothing stays).
    void CatchUpBasic();

    uint8_t* m_pbyFullBits;
    std::unique_ptr<platform::CBitmapContext> m_pFullContext;
    uint8_t* m_pbyBasicBits;
    std::unique_ptr<platform::CBitmapContext> m_pBasicContext;
    CMapSegmentManager* m_pSegmentManager;
    bool m_bFullDirty;
    bool m_bBasicDirty;
    // Drag steps the basic bitmap has still to follow, in pixels; lost when
    // nothing of it would stay.
    int m_nBasicLagX;
    int m_nBasicLagY;
    bool m_bBasicLost;

    int m_nBitmapWidth;
    int m_nBitmapHeight;
    int m_nSegmentsRequested;
    int m_nBasicRebuilds;
    int m_nFullRebuilds;
    const platform::ITextMeasurer* m_pMeasurer;
    BitmapAllocator m_allocate;
};
