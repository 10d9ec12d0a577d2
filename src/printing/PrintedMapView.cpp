/*
 * Lays out and draws one printed page of the map for a print job, a PDF file or the preview. Each
 * entry point first stores the source view, centre, zoom step and sheet table. It then reads the
 * options' printer setup and imageable area, and builds a viewport of its own: either a 2D one
 * sized from the area and the series' scale with its corner snapped to the grid, or a 3D page from
 * the registered maker. Laying out also sets the job title and the margin text with its measured
 * box. Draw paints the page and the margin box, and SetCenter moves a 2D page and renames its
 * margin.
 */
#include "printing/PrintedMapView.h"

#include "display/BaseOrografViewPort.h"
#include "display/OrografViewPort.h"
#include "display/VectorMapViewPort.h"
#include "foundation/AsciiString.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/TextBox.h"
#include "platform/text/TextEncoding.h"
#include "platform/text/TextMeasurer.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Point size of the margin font; the same CFont built with it is kept both for measuring the box
// and for drawing into it.
constexpr double kMarginFontSize = 7;
// The text cell's inset on each side, as a text field cell draws it.
constexpr double kCellInsetX = 2;

// Takes ownership of a string the series allocated: its characters are copied and the object is
// deleted, so the pointer must not be used afterwards. A null pointer gives an empty string.
std::string TakeText(CAsciiString* p_pstr)
{
    std::string str = p_pstr ? std::string(static_cast<const char*>(*p_pstr)) : std::string();
    delete p_pstr;
    return str;
}

// Splits at each '\n' and converts each piece from Mac Roman to UTF-16. There is always at least
// one element: "" gives one empty line, and "A\nB\n" gives "A", "B" and "". On the last piece n is
// npos, and substr clamps the count to the end.
std::vector<std::u16string> Lines(const std::string& p_str)
{
    std::vector<std::u16string> astr;
    size_t nStart = 0;
    for (;;) {
        const size_t n = p_str.find('\n', nStart);
        astr.push_back(platform::MacRomanToUnicode(std::string_view(p_str).substr(nStart, n - nStart)));
        if (n == std::string::npos)
            break;
        nStart = n + 1;
    }
    return astr;
}

// The series covers the point: a tile of its own holds it. Addresses cut
// toward zero, so a point less than a tile west or north of the series'
// origin is addressed to the tile at the origin, which does not hold it.
bool Covers(CSourceMap* p_pSeries, CProjectedPoint p_pt)
{
    // Both tests are needed: the segment test rejects the point the comment above describes, and
    // PointInMap checks the series itself.
    return p_pSeries->SegmentRect(p_pt).PointInRect(p_pt) && p_pSeries->PointInMap(p_pt);
}

}  // namespace

namespace {

// A function-local static exists on first use, whatever order static objects elsewhere are built
// in. An empty function here means no 3D pages.
PrintedMapView::F3DPageMaker& ThreeDPageMaker()
{
    static PrintedMapView::F3DPageMaker s_make;
    return s_make;
}

}  // namespace

void PrintedMapView::Set3DPageMaker(F3DPageMaker p_make)
{
    ThreeDPageMaker() = std::move(p_make);
}

PrintedMapView::PrintedMapView() = default;

PrintedMapView::~PrintedMapView() = default;

// A point is 1/72 inch and an inch is 254 tenths of a millimetre; the +0.5 rounds. For example,
// 595 points give 8.264 × 254 = 2099.03, which becomes 2099.
int PrintedMapView::TenthsOfMm(double p_dPoints)
{
    return static_cast<int>(p_dPoints / 72 * 254 + 0.5);
}

int PrintedMapView::GroundSize(int p_nTenthsMm, int p_nRealScale, EScaling p_eScale)
{
    const float fProduct = static_cast<float>(p_nTenthsMm) / 10000.0f * static_cast<float>(p_nRealScale);
    // Tenths of a millimetre / 10000 give metres on paper; multiplying by the scale gives metres
    // on the ground, which are then divided by the zoom factor and rounded. For example, 2000
    // tenths at a RealScale of 25000 and a factor of 1 give 0.2 × 25000 = 5000.
    return TruncatedInt(std::floor(static_cast<double>(fProduct) / ScalingAsDouble(p_eScale) + 0.5));
}

// kLaidOut gives an empty string. The other messages quote the printer and paper names from the
// setup.
std::string PrintedMapView::LayoutError(ELayout p_e, const platform::SPrintSetup& p_setup)
{
    switch (p_e) {
    case ELayout::kNoPrinter:
        return "The printer \"" + p_setup.strPrinter + "\" is not available.";
    case ELayout::kNoArea:
        return "The printer \"" + p_setup.strPrinter + "\" has no printable area on the paper \"" + p_setup.strPaper
               + "\".";
    case ELayout::kNo3D:
        return "A page of the 3D view cannot be printed.";
    case ELayout::kLaidOut:
        break;
    }
    return {};
}

// Only raw pointers are kept. The source view and sheet table are not owned, and they must outlive
// the page, because later layouts, SetCenter and SetMarginText read them.
void PrintedMapView::Store(bool p_b3D, CProjectedPoint p_ptCenter, EScaling p_eScale, CMemoryTable* p_pSheets,
                           CBaseOrografViewPort* p_pSource)
{
    m_pmvpSource = p_pSource;
    m_pmtSheets = p_pSheets;
    m_b3D = p_b3D;
    m_gpointMapCenter = p_ptCenter;
    m_scl = p_eScale;
}

PrintedMapView::ELayout PrintedMapView::CreatePrintInfo()
{
    COrografOptions* pOptions = m_pmvpSource ? m_pmvpSource->Options() : nullptr;
    // Both are reset on each call so that a previous layout's printer or area does not carry over.
    // Without options, the printer name stays empty.
    m_setup = {};
    m_area = {};
    if (pOptions) {
        m_setup.strPrinter = pOptions->MapPrinterName();
        m_setup.strPaper = pOptions->MapPrinterPaperSize();
        m_setup.bLandscape = pOptions->MapPrinterOrientation() != eOrientationPortrait;
    }
    // A PDF needs no printer: with none set up, its page is the paper of
    // the options (or the locale's), all of it. A printer set up lays the
    // page out as it prints it.
    if (m_bPdf && m_setup.strPrinter.empty()) {
        m_area = platform::PaperPageArea(m_setup.strPaper, m_setup.bLandscape);
        return ELayout::kLaidOut;
    }
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    // No printer named, no window system, or a PageArea that fails to fill m_area are all reported
    // as kNoPrinter.
    if (m_setup.strPrinter.empty() || !pSystem || !pSystem->Printers().PageArea(m_setup, m_area))
        return ELayout::kNoPrinter;
    return ELayout::kLaidOut;
}

PrintedMapView::ELayout PrintedMapView::PrintMap(platform::IWindow* p_pParent, bool p_bShowPanel, bool p_b3D,
                                                 CProjectedPoint p_ptCenter, EScaling p_eScale,
                                                 CMemoryTable* p_pSheets, CBaseOrografViewPort* p_pSource)
{
    // The flags are cleared so that PrintSucceeded, PanelCancelled and JobFailed describe this
    // call only. m_bPdf is cleared so that this path always needs a real printer.
    Store(p_b3D, p_ptCenter, p_eScale, p_pSheets, p_pSource);
    m_bPrintSucceeded = false;
    m_bPanelCancelled = false;
    m_bJobFailed = false;
    m_bPdf = false;
    ELayout e = CreatePrintInfo();
    if (e != ELayout::kLaidOut)
        return e;
    // WindowSystem() is non-null here: with m_bPdf false, CreatePrintInfo returns kLaidOut only
    // after using it.
    platform::IPrinters& printers = platform::WindowSystem()->Printers();
    if (p_bShowPanel) {
        // A cancelled panel is not a layout error: the result is kLaidOut, and the caller reads
        // PanelCancelled.
        if (!printers.RunPrintPanel(m_setup, p_pParent)) {
            m_bPanelCancelled = true;
            return ELayout::kLaidOut;
        }
        // The panel's printer, the options' paper and orientation.
        if (!printers.PageArea(m_setup, m_area))
            return ELayout::kNoPrinter;
    }
    e = CreatePrinterViewPort(true);
    if (e != ELayout::kLaidOut)
        return e;
    const platform::EPrintResult eResult =
        printers.PrintPage(m_setup, m_strJobName, [this](platform::CGraphicsContext& p_context, platform::CSize2D) {
            Draw(p_context, platform::CRect2D({0, 0}, m_sizePage));
            return true;
        });
    // Any other result leaves both flags false.
    m_bPrintSucceeded = eResult == platform::EPrintResult::kPrinted;
    m_bJobFailed = eResult == platform::EPrintResult::kFailed;
    return ELayout::kLaidOut;
}

PrintedMapView::ELayout PrintedMapView::CreateViewPortForPreview(bool p_b3D, CProjectedPoint p_ptCenter,
                                                                 EScaling p_eScale, CMemoryTable* p_pSheets,
                                                                 CBaseOrografViewPort* p_pSource)
{
    Store(p_b3D, p_ptCenter, p_eScale, p_pSheets, p_pSource);
    // The preview marks its viewport as a preview one (bitmap scale 2 for SQLite series). m_bPdf
    // keeps whatever SetPdf last set.
    return LayOut(false);
}

PrintedMapView::ELayout PrintedMapView::CreateViewPortForPdf(bool p_b3D, CProjectedPoint p_ptCenter,
                                                             EScaling p_eScale, CMemoryTable* p_pSheets,
                                                             CBaseOrografViewPort* p_pSource)
{
    Store(p_b3D, p_ptCenter, p_eScale, p_pSheets, p_pSource);
    // Whether this layout needs a printer depends on SetPdf having been called before.
    return LayOut(true);
}

PrintedMapView::ELayout PrintedMapView::LayOut(bool p_bPrinter)
{
    const ELayout e = CreatePrintInfo();
    return e != ELayout::kLaidOut ? e : CreatePrinterViewPort(p_bPrinter);
}

// Rounds the left edge and the bottom edge (top minus height) to the nearest grid multiple, unless
// the grid is empty or the options turn alignment off. For example, with a grid of 1000, left
// 12345.6, top 56000 and height 5000: 12.85 becomes 12, giving 12000, and 51.5 becomes 51, giving
// 51000.
CProjectedPoint PrintedMapView::SnappedCorner(double p_dLeft, double p_dTop, int p_nHeight) const
{
    CSourceMap* pSeries = m_pmvpSource->SourceMap();
    const CProjectedSize sizeGrid = pSeries->GridSize();
    const COrografOptions* pOptions = m_pmvpSource->Options();
    const double dBottom = p_dTop - p_nHeight;
    if (sizeGrid.X() > 0 && sizeGrid.Y() > 0 && !(pOptions && pOptions->DontAlignPrintoutOnGrid())) {
        const double gx = sizeGrid.X(), gy = sizeGrid.Y();
        return CProjectedPoint(TruncatedInt(static_cast<double>(TruncatedInt(p_dLeft / gx + 0.5)) * gx),
                               TruncatedInt(static_cast<double>(TruncatedInt(dBottom / gy + 0.5)) * gy));
    }
    return CProjectedPoint(TruncatedInt(p_dLeft), TruncatedInt(dBottom));
}

CProjectedPoint PrintedMapView::MarginPoint(const CProjectedRect& p_rectPage) const
{
    // The page's bottom-left grid corner, unless the series does not reach
    // it (a small-scale page spreads far past the series' edge): then the
    // centre, as the job title takes it, or else any point of the page the
    // series covers, so that a page showing the series names it. A page
    // wholly outside keeps the corner, and its "Map not available".
    CSourceMap* pSeries = m_pmvpSource->SourceMap();
    const CProjectedPoint ptCorner = p_rectPage.BottomLeft();
    if (Covers(pSeries, ptCorner))
        return ptCorner;
    const CProjectedPoint ptCentre = p_rectPage.Center();
    if (Covers(pSeries, ptCentre))
        return ptCentre;
    // One point in every tile the page touches: steps of a tile from the
    // corner, the last one on the far edge.
    const CProjectedSize sizeTile = pSeries->SourceSegmentSize();
    // Without a tile size there is no step to scan with, so the corner stands.
    if (sizeTile.X() <= 0 || sizeTile.Y() <= 0)
        return ptCorner;
    // 64-bit values keep edge + tile from overflowing int. The scan runs from Left to Right-1 and
    // from Bottom+1 to Top.
    const int64_t nRight = int64_t{p_rectPage.Right()} - 1, nTop = p_rectPage.Top();
    // min clamps the last step onto the far edge, so a partial tile still gets a point. For
    // example, Left 0, Right 5001 and tile 2000 give e = 0, 2000, 4000, 5000; the loop ends once
    // the edge point has been tested.
    for (int64_t n = int64_t{p_rectPage.Bottom()} + 1;; n = std::min(n + sizeTile.Y(), nTop)) {
        for (int64_t e = p_rectPage.Left();; e = std::min(e + sizeTile.X(), nRight)) {
            const CProjectedPoint pt(static_cast<int>(e), static_cast<int>(n));
            if (Covers(pSeries, pt))
                return pt;
            if (e >= nRight)
                break;
        }
        if (n >= nTop)
            break;
    }
    return ptCorner;
}

PrintedMapView::ELayout PrintedMapView::CreatePrinterViewPort(bool p_bPrinter)
{
    // Both viewports are dropped first, so a failed layout leaves none and Draw then draws
    // nothing.
    m_pmvpPrinter.reset();
    m_p3mvpPrinter.reset();
    if (m_b3D)
        return Create3DPrinterViewPort(p_bPrinter);
    if (!m_pmvpSource || !m_pmvpSource->SourceMap())
        return ELayout::kNoPrinter;
    const float w = static_cast<float>(m_area.rectImageable.Width());
    const float h = static_cast<float>(m_area.rectImageable.Height());
    // Points become tenths of a millimetre and then ground metres. W and H are the page's width
    // and height on the ground.
    const int wT = TenthsOfMm(w), hT = TenthsOfMm(h);
    CSourceMap* pSeries = m_pmvpSource->SourceMap();
    const int W = GroundSize(wT, pSeries->RealScale(), m_scl);
    const int H = GroundSize(hT, pSeries->RealScale(), m_scl);
    // A paper the printer cannot mark, or a page too small to cover a metre,
    // has no scale.
    if (!(w > 0) || !(h > 0) || W <= 0 || H <= 0)
        return ELayout::kNoArea;

    // SQLite series get the vector viewport and others the raster one; m_pmvpPrinter owns it
    // either way.
    CBaseOrografViewPort* pView = pSeries->IsSQLite() ? static_cast<CBaseOrografViewPort*>(new CVectorMapViewPort(pSeries))
                                                      : new COrografViewPort(pSeries);
    m_pmvpPrinter.reset(pView);
    if (p_bPrinter)
        pView->SetPrinterViewPort(true);
    else
        pView->SetPrintPreviewPort(true);
    pView->SetViewHiddenFeatures(m_pmvpSource->ViewHiddenFeatures());
    if (pSeries->IsSQLite())
        pView->SetBitmapScale(p_bPrinter ? 4.0 : 2.0);
    pView->SetOptions(m_pmvpSource->Options());
    pView->SetDrawLayer(m_pmvpSource->DrawLayer());
    // The viewport is in points and the scales are points per metre, so the view spans exactly W
    // by H metres. The first SetCenter only yields the Left and Top to snap from.
    pView->SetCGViewPort(platform::CRect2D(0, 0, w, h));
    pView->SetScaleX(static_cast<double>(w) / W);
    pView->SetScaleY(static_cast<double>(h) / H);
    pView->SetCenter(m_gpointMapCenter);

    // After snapping, the view is re-centred on corner + half size (integer halves) so that it
    // shows the snapped rectangle. The page rectangle takes left, top, right and bottom.
    const CProjectedPoint ptCorner = SnappedCorner(pView->Left(), pView->Top(), H);
    const int nLeft = ptCorner.East(), nBottom = ptCorner.North();
    m_grectPrinted.Set(nLeft, nBottom + H, nLeft + W, nBottom, pSeries->Projection());
    m_bLandscape = m_setup.bLandscape;
    pView->SetCenter(CProjectedPoint(nLeft + W / 2, nBottom + H / 2));
    pView->SetObjectManager(m_pmvpSource->ObjectManager());
    pView->SetUserFeatures(m_pmvpSource->UserFeatures());
    // User features are loaded after the final centre is set, the same order SetCenter uses.
    pView->LoadUserFeatures();
    pView->SetScalePercent(m_pmvpSource->ScalePercent());
    // The job title names the requested centre, while the margin names MarginPoint of the printed
    // rectangle.
    m_strJobName = TakeText(pSeries->MapDescription(m_gpointMapCenter, m_pmtSheets));
    SetMarginText(TakeText(pSeries->PrintedMapDescription(MarginPoint(m_grectPrinted), m_pmtSheets, m_scl)));
    m_sizePage = {w, h};
    return ELayout::kLaidOut;
}

PrintedMapView::ELayout PrintedMapView::Create3DPrinterViewPort(bool p_bPrinter)
{
    // All zero, no projection: a 3D page covers no rectangle of the map.
    m_grectPrinted = CProjectedRect();
    const float w = static_cast<float>(m_area.rectImageable.Width());
    const float h = static_cast<float>(m_area.rectImageable.Height());
    if (!(w > 0) || !(h > 0))
        return ELayout::kNoArea;
    // If no maker has been registered, or there is no source view, there is no 3D page.
    if (!ThreeDPageMaker() || !m_pmvpSource)
        return ELayout::kNo3D;
    m_p3mvpPrinter = ThreeDPageMaker()(m_pmvpSource);
    // A page that cannot render is dropped, so Draw draws nothing for it.
    if (!m_p3mvpPrinter || !m_p3mvpPrinter->LayOut({w, h}, p_bPrinter)) {
        m_p3mvpPrinter.reset();
        return ELayout::kNo3D;
    }
    m_sizePage = {w, h};
    CSourceMap* pSeries = m_pmvpSource->SourceMap();
    m_strJobName = TakeText(pSeries->MapDescription(m_gpointMapCenter, m_pmtSheets));
    // The margin first names the requested centre; Refresh3D later moves it to the point the
    // camera looks at.
    SetMarginText(TakeText(pSeries->PrintedMapDescription(m_gpointMapCenter, m_pmtSheets, m_scl)));
    return ELayout::kLaidOut;
}

void PrintedMapView::Refresh3D()
{
    // Does nothing for a 2D page or after NotifyClosing.
    if (!m_p3mvpPrinter || !m_pmvpSource)
        return;
    m_grectPrinted = CProjectedRect();
    m_p3mvpPrinter->Refresh();
    const CProjectedPoint pt = m_p3mvpPrinter->LookAt();
    CSourceMap* pSeries = m_pmvpSource->SourceMap();
    m_strJobName = TakeText(pSeries->MapDescription(pt, m_pmtSheets));
    SetMarginText(TakeText(pSeries->PrintedMapDescription(pt, m_pmtSheets, m_scl)));
}

void PrintedMapView::SetMarginText(const std::string& p_strText)
{
    m_strMarginText = p_strText;
    const COrografOptions* pOptions = m_pmvpSource ? m_pmvpSource->Options() : nullptr;
    // Uses the options' feature font, or "Verdana" without options. The font is stored, so
    // DrawMarginText uses the same one.
    m_fontMargin = platform::CFont::FromName(pOptions ? pOptions->FeatureFontName() : "Verdana", kMarginFontSize);
    // The box a centred text cell needs within half the page's width and a
    // quarter of its height.
    const platform::CSize2D sizeBounds{m_area.rectImageable.Width() / 2, m_area.rectImageable.Height() / 4};
    const platform::ITextMeasurer& measurer = platform::FontMeasurer();
    double dWidth = 0, dHeight = 0;
    // Each line is wrapped to the cell width. The width is that of the widest wrapped line, and an
    // empty line still counts one line height. For example, a page 500 wide gives a 250 bound and
    // a 246 wrap width, and a widest line of 180.3 gives ceil 181 + 4 = 185.
    for (const std::u16string& strLine : Lines(p_strText)) {
        const platform::STextBoxLayout layout =
            platform::LayoutTextBox(measurer, m_fontMargin, strLine, sizeBounds.width - 2 * kCellInsetX, 0);
        for (const std::u16string& str : layout.astrLines)
            dWidth = std::max(dWidth, measurer.Advance(m_fontMargin, str));
        dHeight += std::max<size_t>(layout.astrLines.size(), 1) * layout.dLineHeight;
    }
    m_sizeMarginText = {std::min(std::ceil(dWidth) + 2 * kCellInsetX, sizeBounds.width),
                        std::min(std::ceil(dHeight), sizeBounds.height)};
}

void PrintedMapView::DrawMarginText(platform::CGraphicsContext& p_context)
{
    // The page size is truncated to whole points. With y up, ph - height puts the box at the top
    // of the page, centred horizontally.
    const double pw = static_cast<int>(m_sizePage.width), ph = static_cast<int>(m_sizePage.height);
    const platform::CRect2D box((pw - m_sizeMarginText.width) / 2, ph - m_sizeMarginText.height,
                                m_sizeMarginText.width, m_sizeMarginText.height);
    // The white fill hides the map beneath the box. The clip keeps text that passed the clamped
    // height from spilling out.
    p_context.SetFillColor({1, 1, 1, 1});
    p_context.FillRect(box);
    p_context.SaveGState();
    p_context.ClipToRect(box);
    p_context.SetFont(m_fontMargin);
    p_context.SetTextDrawingMode(platform::ETextDrawingMode::kFill);
    p_context.SetFillColor({0, 0, 0, 1});
    const platform::ITextMeasurer& measurer = p_context.TextMeasurer();
    double y = box.MaxY();
    for (const std::u16string& strLine : Lines(m_strMarginText)) {
        const platform::STextBoxLayout layout =
            platform::LayoutTextBox(measurer, m_fontMargin, strLine, box.Width() - 2 * kCellInsetX, 0);
        // An empty line wraps to nothing but still takes one line height, matching the max(…, 1)
        // used when measuring.
        if (layout.astrLines.empty())
            y -= layout.dLineHeight;
        for (const std::u16string& str : layout.astrLines) {
            const double dAdvance = measurer.Advance(m_fontMargin, str);
            p_context.SetTextMatrix(platform::CAffineTransform::MakeTranslation(
                box.MidX() - dAdvance / 2, y - layout.dAscent));
            p_context.ShowUnicode(str);
            y -= layout.dLineHeight;
        }
    }
    p_context.RestoreGState();
}

void PrintedMapView::Draw(platform::CGraphicsContext& p_context, platform::CRect2D p_rect,
                          platform::CSize2D p_sizeWindow)
{
    // Nothing is drawn before a layout or after NotifyClosing.
    if (!m_pmvpPrinter && !m_p3mvpPrinter)
        return;
    p_context.SaveGState();
    const platform::CRect2D rectPage =
        m_pmvpPrinter ? m_pmvpPrinter->CGViewPort() : platform::CRect2D({0, 0}, m_sizePage);
    const double pw = static_cast<int>(rectPage.Width()), ph = static_cast<int>(rectPage.Height());
    double sx = 1, sy = 1;
    // In a window, the CTM is scaled to fill it, and the dirty rectangle is divided back into page
    // points. For example, a 500-point page in a 250-point window gives sx 0.5, so 100 window
    // points become 200 page points.
    if (p_sizeWindow.width > 0 && p_sizeWindow.height > 0 && pw > 0 && ph > 0) {
        sx = static_cast<float>(p_sizeWindow.width / pw);
        sy = static_cast<float>(p_sizeWindow.height / ph);
        p_context.ScaleCTM(sx, sy);
    }
    p_context.SetInterpolationQuality(platform::EInterpolation::kHigh);
    const platform::CRect2D rect(p_rect.origin.x / sx, p_rect.origin.y / sy, p_rect.Width() / sx,
                                 p_rect.Height() / sy);
    if (m_pmvpPrinter) {
        m_pmvpPrinter->Draw(&p_context, false, rect);
        m_pmvpPrinter->DrawPrintInfo(&p_context);
    } else {
        m_p3mvpPrinter->Draw(p_context, rect);
    }
    // The margin box is drawn last, so it covers the map. SaveGState/RestoreGState keep the scale
    // from leaking to the caller.
    DrawMarginText(p_context);
    p_context.RestoreGState();
}

// Works only for a 2D page. Nothing happens when the pointer is null.
bool PrintedMapView::SetCenter(const CProjectedPoint* p_pptCenter)
{
    if (!m_pmvpPrinter || !p_pptCenter)
        return false;
    CBaseOrografViewPort& view = *m_pmvpPrinter;
    const int nLeft = TruncatedInt(view.Left()), nTop = TruncatedInt(view.Top());
    // H is the page height in metres, recovered from the viewport and its scale.
    const int H = TruncatedInt(view.CGViewPort().Height() / view.ScaleY());
    const double dOldLeft = view.Left(), dOldTop = view.Top(), dOldBottom = view.Bottom();
    view.SetCenter(*p_pptCenter);
    const CProjectedPoint ptCorner = SnappedCorner(view.Left(), view.Top(), H);
    // The snapped corner is unchanged: the old edges are restored, because SetCenter moved them,
    // and false tells the caller there is nothing to redraw. For example, with a 1000 grid, a
    // 300-metre nudge east still snaps to 12000.
    if (ptCorner.East() == nLeft && ptCorner.North() + H == nTop) {
        view.SetLeft(dOldLeft);
        view.SetTop(dOldTop);
        view.SetBottom(dOldBottom);
        return false;
    }
    view.SetCenter(CProjectedPoint(
        TruncatedInt(ptCorner.East() + view.CGViewPort().Width() / view.ScaleX() / 2),
        TruncatedInt(ptCorner.North() + view.CGViewPort().Height() / view.ScaleY() / 2)));
    // The view is re-centred on the snapped rectangle, user features are reloaded, and the margin
    // text is renamed from that rectangle's MarginPoint.
    view.LoadUserFeatures();
    const int W = TruncatedInt(view.CGViewPort().Width() / view.ScaleX());
    CProjectedRect rectPage;
    rectPage.Set(ptCorner.East(), ptCorner.North() + H, ptCorner.East() + W, ptCorner.North(),
                 view.SourceMap()->Projection());
    SetMarginText(TakeText(view.SourceMap()->PrintedMapDescription(MarginPoint(rectPage), m_pmtSheets, m_scl)));
    return true;
}

void PrintedMapView::NotifyClosing()
{
    // Afterwards Draw draws nothing, SetCenter returns false and Refresh3D does nothing.
    m_pmvpPrinter.reset();
    m_p3mvpPrinter.reset();
}
