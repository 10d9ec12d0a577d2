/*
 * Draws a legend series through two viewports placed the same way by PlaceViewPort: a screen one
 * built at kWidth by kHeight and scaled at draw time to the view's width, and a printer one laid
 * out on the paper. Printing runs CreatePrinterViewPort, which sets up portrait paper and the page
 * layout, then PrintLegend and PrintMap, which show the print panel, lay out again and draw
 * through DrawPage. While a printer viewport exists, Draw uses it instead of the screen one.
 */
#include "printing/LegendView.h"

#include "display/OrografViewPort.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/WindowSystem.h"
#include "printing/PrintedMapView.h"

LegendView::LegendView() = default;

LegendView::~LegendView() = default;

void LegendView::PlaceViewPort(COrografViewPort& p_view) const
{
    // Only left, top and bottom are set: the legend spans kTilesHigh tiles downward from the
    // origin, and its width follows from the scale.
    const CProjectedPoint ptOrigin = m_psmap->Origin();
    const double dTileHeight = m_psmap->SourceSegmentSize().Y();
    p_view.SetLeft(ptOrigin.East());
    p_view.SetTop(ptOrigin.North());
    p_view.SetBottom(ptOrigin.North() - kTilesHigh * dTileHeight);
    p_view.SetUserFeatures(nullptr);
    p_view.SetPrintPreviewPort(false);
}

// The old viewport is dropped first, so a null series leaves no viewport and Draw then draws
// nothing.
void LegendView::SetupViewPort(CSourceMap* p_psmap, COrografOptions* p_popt)
{
    m_psmap = p_psmap;
    m_popt = p_popt;
    m_pmvpLegend.reset();
    if (!m_psmap)
        return;
    m_pmvpLegend = std::make_unique<COrografViewPort>(m_psmap);
    m_pmvpLegend->SetOptions(p_popt);
    PlaceViewPort(*m_pmvpLegend);
    m_pmvpLegend->SetCacheSegments(false);
    const CProjectedSize sizeTile = m_psmap->SourceSegmentSize();
    // Both scales use kWidth, so one source tile maps to kWidth on each axis. A 500-by-500 tile
    // gets kWidth/500 on both. A tile size that is not positive leaves the default scale.
    if (sizeTile.X() > 0 && sizeTile.Y() > 0) {
        m_pmvpLegend->SetScaleX(kWidth / sizeTile.X());
        m_pmvpLegend->SetScaleY(kWidth / sizeTile.Y());
    }
    m_pmvpLegend->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
}

void LegendView::CreatePrintInfo()
{
    // Printer and paper come from the options; without options they stay empty, and
    // SetPrintInfoPaperBounds then fails.
    m_setup = {};
    if (m_popt) {
        m_setup.strPrinter = m_popt->MapPrinterName();
        m_setup.strPaper = m_popt->MapPrinterPaperSize();
    }
    // The legend is tall: portrait, whatever the maps print in.
    m_setup.bLandscape = false;
}

bool LegendView::SetPrintInfoPaperBounds()
{
    // The area is cleared first, so after a failure it stays empty. Portrait is set again because
    // the print panel may have changed it.
    m_area = {};
    m_setup.bLandscape = false;
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    return !m_setup.strPrinter.empty() && pSystem && pSystem->Printers().PageArea(m_setup, m_area) &&
           m_area.rectImageable.Width() > 0 && m_area.rectImageable.Height() > 0;
}

bool LegendView::LayOutPage()
{
    const CProjectedSize sizeTile = m_psmap->SourceSegmentSize();
    if (!m_pmvpPrintLegend || sizeTile.X() <= 0 || sizeTile.Y() <= 0)
        return false;
    const double x = m_area.rectImageable.MinX(), y = m_area.rectImageable.MinY();
    const double w = m_area.rectImageable.Width(), h = m_area.rectImageable.Height();
    // An area wider than the legend's shape limits the legend by height. If kWidthToHeight were
    // 0.5, an area 600×800 at x=20 would give u=400 and dLeft=20+(600−400)/2=120.
    if (w / h > kWidthToHeight) {
        // As high as the area, centred across the paper: x counts from the
        // paper's edge.
        const int u = static_cast<int>(h * kWidthToHeight);
        const double dLeft = x + (w - u) / 2;
        m_rectLegend = platform::CRect2D(dLeft, 0, u, static_cast<int>(h));
        m_rectFrame = platform::CRect2D(dLeft, y, w, h);
    } else {
        // As wide as the area, from its bottom-left corner.
        const int u = static_cast<int>(w / kWidthToHeight);
        m_rectLegend = platform::CRect2D(0, 0, static_cast<int>(w), u);
        m_rectFrame = platform::CRect2D(x, y, w, h);
    }
    if (!(m_rectLegend.Width() > 0) || !(m_rectLegend.Height() > 0))
        return false;
    // Both scales come from the legend's width, keeping tiles in the same shape as on screen.
    m_pmvpPrintLegend->SetScaleX(m_rectLegend.Width() / sizeTile.X());
    m_pmvpPrintLegend->SetScaleY(m_rectLegend.Width() / sizeTile.Y());
    m_pmvpPrintLegend->SetCGViewPort(m_rectLegend);
    return true;
}

void LegendView::ShowError() const
{
    // Every cause of failure is reported as the "no printer" layout error.
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Alerts().Run({"Error", PrintedMapView::LayoutError(PrintedMapView::ELayout::kNoPrinter, m_setup),
                               {"OK"}},
                              nullptr);
}

bool LegendView::CreatePrinterViewPort(CSourceMap* p_psmap, COrografOptions* p_popt)
{
    m_psmap = p_psmap;
    m_popt = p_popt;
    m_pmvpPrintLegend.reset();
    if (!m_psmap)
        return false;
    m_pmvpPrintLegend = std::make_unique<COrografViewPort>(m_psmap);
    m_pmvpPrintLegend->SetOptions(p_popt);
    PlaceViewPort(*m_pmvpPrintLegend);
    m_pmvpPrintLegend->SetCacheSegments(true);
    m_pmvpPrintLegend->SetPrinterViewPort(true);
    CreatePrintInfo();
    // On failure the printer viewport is dropped, so Draw goes back to the screen viewport and
    // PrintLegend does nothing.
    if (!SetPrintInfoPaperBounds() || !LayOutPage()) {
        m_pmvpPrintLegend.reset();
        ShowError();
        return false;
    }
    return true;
}

void LegendView::PrintLegend(platform::IWindow* p_pParent, bool p_bFlag)
{
    if (!m_pmvpPrintLegend)
        return;
    PrintMap(p_pParent, p_bFlag);
    m_pmvpLegend.reset();
}

bool LegendView::PrintMap(platform::IWindow* p_pParent, bool)
{
    // Cleared first, so a cancelled panel or a failed layout leaves it false.
    m_bPrinted = false;
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pmvpPrintLegend)
        return false;
    platform::IPrinters& printers = pSystem->Printers();
    if (!printers.RunPrintPanel(m_setup, p_pParent))
        return false;
    // The panel may have chosen another printer: its area, the same paper.
    if (!SetPrintInfoPaperBounds() || !LayOutPage()) {
        ShowError();
        return false;
    }
    // Only EPrintResult::kPrinted counts as printed.
    m_bPrinted = printers.PrintPage(m_setup, kJobTitle, [this](platform::CGraphicsContext& p_context,
                                                                platform::CSize2D) { return DrawPage(p_context); }) ==
                 platform::EPrintResult::kPrinted;
    return m_bPrinted;
}

bool LegendView::DrawPage(platform::CGraphicsContext& p_context)
{
    if (!m_pmvpPrintLegend)
        return false;
    // The page's user space is the printable area's; a legend rectangle as
    // high as the area counts x from the paper's edge.
    const bool bFromPaperEdge = m_rectLegend.MinX() > 0;
    p_context.SaveGState();
    if (bFromPaperEdge)
        p_context.TranslateCTM(-m_area.rectImageable.MinX(), 0);
    p_context.SetInterpolationQuality(platform::EInterpolation::kHigh);
    m_pmvpPrintLegend->Draw(&p_context, false, m_rectLegend);
    p_context.RestoreGState();
    return true;
}

void LegendView::Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty,
                      double p_dViewWidth)
{
    // The printer viewport draws the dirty rectangle without any scaling.
    if (m_pmvpPrintLegend) {
        p_context.SaveGState();
        p_context.SetInterpolationQuality(platform::EInterpolation::kHigh);
        m_pmvpPrintLegend->Draw(&p_context, false, p_rectDirty);
        p_context.RestoreGState();
        return;
    }
    if (!m_pmvpLegend)
        return;
    // Zero or negative view widths fall back to s=1.
    const double s = p_dViewWidth > 0 ? p_dViewWidth / kWidth : 1;
    p_context.SaveGState();
    p_context.ScaleCTM(s, s);
    p_context.SetInterpolationQuality(platform::EInterpolation::kHigh);
    p_context.SetShouldAntialias(true);
    // Maps the dirty rectangle back into the viewport's own space: with a view twice kWidth wide,
    // s=2 and (100,0,50,40) becomes (50,0,25,20).
    const platform::CRect2D rect(p_rectDirty.MinX() / s, p_rectDirty.MinY() / s, p_rectDirty.Width() / s,
                                 p_rectDirty.Height() / s);
    m_pmvpLegend->Draw(&p_context, false, rect);
    p_context.RestoreGState();
}
