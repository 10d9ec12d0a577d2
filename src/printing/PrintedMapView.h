#pragma once
// PrintedMapView: one printed page of the map. It lays the page out on the
// imageable area of the options' printer and paper, with a printer
// viewport of its own sized so that the paper shows the map at the series'
// scale divided by the zoom factor and its corner on the grid; it draws the
// map, the grid labels and the margin text box (sheet, scale, attribution,
// "Printed by"). Print jobs, PDF files and the preview window use it.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "mapdata/Scaling.h"
#include "platform/geometry/Rect2D.h"
#include "platform/text/Font.h"
#include "platform/ui/Services.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseOrografViewPort;
class CMemoryTable;
class COrografOptions;

namespace platform {
class CGraphicsContext;
class IWindow;
}  // namespace platform

// A page of the 3D view: the off-screen 3D view laid out on the page and
// drawn from the 3D view's last camera. The 3D library makes them when it
// is linked (PrintedMapView::Set3DPageMaker); without a maker a 3D page
// cannot be laid out.
class I3DPrintPage {
public:
    virtual ~I3DPrintPage() = default;
    // Lays the view out on a page of that size in points (p_bPrinter: for
    // a printer or PDF, else for the screen) and renders it; false when it
    // cannot render.
    virtual bool LayOut(platform::CSize2D p_sizePage, bool p_bPrinter) = 0;
    virtual void Draw(platform::CGraphicsContext& p_context, platform::CRect2D p_rect) = 0;
    // Renders again from the 3D view's last camera.
    virtual void Refresh() = 0;
    // The ground point the camera looks at, in the 2D series' metres.
    virtual CProjectedPoint LookAt() const = 0;
};

class PrintedMapView {
public:
    using F3DPageMaker = std::function<std::unique_ptr<I3DPrintPage>(CBaseOrografViewPort* p_pSource)>;
    // Who makes 3D pages; empty: nobody.
    static void Set3DPageMaker(F3DPageMaker p_make);

    PrintedMapView();
    ~PrintedMapView();
    PrintedMapView(const PrintedMapView&) = delete;
    PrintedMapView& operator=(const PrintedMapView&) = delete;

    // Where a layout stands. A page whose printer is gone, or whose paper
    // has no imageable area, is not laid out (no ground size of 0).
    enum class ELayout { kLaidOut, kNoPrinter, kNoArea, kNo3D };

    // Prints one page: the panel first when asked (its printer is used for
    // this job; paper and orientation stay the options'), then the job.
    // The result says why nothing printed; PrintSucceeded tells the rest.
    ELayout PrintMap(platform::IWindow* p_pParent, bool p_bShowPanel, bool p_b3D, CProjectedPoint p_ptCenter,
                     EScaling p_eScale, CMemoryTable* p_pSheets, CBaseOrografViewPort* p_pSource);
    ELayout CreateViewPortForPreview(bool p_b3D, CProjectedPoint p_ptCenter, EScaling p_eScale,
                                     CMemoryTable* p_pSheets, CBaseOrografViewPort* p_pSource);
    ELayout CreateViewPortForPdf(bool p_b3D, CProjectedPoint p_ptCenter, EScaling p_eScale,
                                 CMemoryTable* p_pSheets, CBaseOrografViewPort* p_pSource);
    void SetPdf(bool p_b) { m_bPdf = p_b; }

    // Draws the page (page points, y up) into the context; in a window of
    // p_sizeWindow points the page is scaled to fill it (zero: not in a window).
    void Draw(platform::CGraphicsContext& p_context, platform::CRect2D p_rect, platform::CSize2D p_sizeWindow = {});
    // Moves a page laid out for the screen to a new centre; false when the
    // page stays where it was (nothing to redraw).
    bool SetCenter(const CProjectedPoint* p_pptCenter);
    // Renders a 3D page again from the 3D view's last camera (its margin
    // text follows the point looked at); nothing for a 2D page.
    void Refresh3D();
    // Deletes the printer viewport (the preview window closes).
    void NotifyClosing();

    bool PrintSucceeded() const { return m_bPrintSucceeded; }
    // The last print stopped at the print panel.
    bool PanelCancelled() const { return m_bPanelCancelled; }
    // The last print's job went to the printer and failed there.
    bool JobFailed() const { return m_bJobFailed; }
    CProjectedRect PrintedMapRect() const { return m_grectPrinted; }
    bool Landscape() const { return m_bLandscape; }
    const std::string& printJobTitle() const { return m_strJobName; }
    // The page's size in points (the imageable area).
    platform::CSize2D Bounds() const { return m_sizePage; }
    const std::string& MarginText() const { return m_strMarginText; }
    platform::CSize2D MarginTextSize() const { return m_sizeMarginText; }
    CBaseOrografViewPort* PrinterViewPort() const { return m_pmvpPrinter.get(); }
    // The printer and paper the last layout asked for, for messages.
    const platform::SPrintSetup& PrintSetup() const { return m_setup; }

    // The "Error" message for a layout that failed.
    static std::string LayoutError(ELayout p_e, const platform::SPrintSetup& p_setup);

    // The ground a page extent covers: metres for tenths of a millimetre at
    // the series' scale and the zoom step (the product in single precision).
    static int GroundSize(int p_nTenthsMm, int p_nRealScale, EScaling p_eScale);
    // A length in points as tenths of a millimetre.
    static int TenthsOfMm(double p_dPoints);

private:
    void Store(bool p_b3D, CProjectedPoint p_ptCenter, EScaling p_eScale, CMemoryTable* p_pSheets,
               CBaseOrografViewPort* p_pSource);
    // The options' printer, paper and orientation, and that paper's area.
    ELayout CreatePrintInfo();
    ELayout CreatePrinterViewPort(bool p_bPrinter);
    ELayout Create3DPrinterViewPort(bool p_bPrinter);
    // The print info, then the page on it.
    ELayout LayOut(bool p_bPrinter);
    // The margin text for the page's corner, and its box.
    void SetMarginText(const std::string& p_strText);
    void DrawMarginText(platform::CGraphicsContext& p_context);
    CProjectedPoint SnappedCorner(double p_dLeft, double p_dTop, int p_nHeight) const;
    // The point of the page whose sheet the margin names (below).
    CProjectedPoint MarginPoint(const CProjectedRect& p_rectPage) const;

    std::unique_ptr<CBaseOrografViewPort> m_pmvpPrinter;
    std::unique_ptr<I3DPrintPage> m_p3mvpPrinter;
    std::string m_strMarginText;
    platform::CSize2D m_sizeMarginText;
    platform::CFont m_fontMargin;
    CProjectedRect m_grectPrinted;
    bool m_bLandscape = false;
    std::string m_strJobName;
    bool m_bPrintSucceeded = false;
    bool m_bPanelCancelled = false;
    bool m_bJobFailed = false;
    bool m_bPdf = false;
    CBaseOrografViewPort* m_pmvpSource = nullptr;
    CProjectedPoint m_gpointMapCenter;
    EScaling m_scl = eScaling100;
    CMemoryTable* m_pmtSheets = nullptr;
    bool m_b3D = false;
    platform::SPrintSetup m_setup;
    platform::SPageArea m_area;
    platform::CSize2D m_sizePage;
};
