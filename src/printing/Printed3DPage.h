#pragma once
// CPrinted3DPage: a printed page of the 3D view. The 3D view's last camera
// rendered off screen at the page's size (300 dots to the inch for a
// printer or PDF, 4 pixels a point for the screen) and drawn on the page.

#include "printing/PrintedMapView.h"

#include <memory>

class C3DOrografBitmapViewPort;
class C3DOrografViewPort;

class CPrinted3DPage : public I3DPrintPage {
public:
    // The source is the 3D view's viewport; it outlives the page.
    explicit CPrinted3DPage(C3DOrografViewPort& p_source);
    ~CPrinted3DPage() override;

    bool LayOut(platform::CSize2D p_sizePage, bool p_bPrinter) override;
    void Draw(platform::CGraphicsContext& p_context, platform::CRect2D p_rect) override;
    void Refresh() override;
    CProjectedPoint LookAt() const override { return m_ptLookAt; }

    C3DOrografBitmapViewPort* ViewPort() const { return m_pView.get(); }

    // The page maker PrintedMapView uses: a page for a 3D viewport that has
    // a camera, none for anything else.
    static std::unique_ptr<I3DPrintPage> Make(CBaseOrografViewPort* p_pSource);

private:
    // Renders the source's last camera; false when no picture was made.
    bool Render();

    C3DOrografViewPort& m_source;
    std::unique_ptr<C3DOrografBitmapViewPort> m_pView;
    CProjectedPoint m_ptLookAt;
};
