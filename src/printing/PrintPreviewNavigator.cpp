/*
 * Runs the print navigator, a small square map view where page outlines are laid out, dragged and
 * printed through the main view's INavigatorServices. The dialog stores the source viewport,
 * centre and scale. LoadDialogData then has the view build its own viewport and attach to the
 * window's view host, which passes drawing, mouse and resize events back to the view. Page
 * rectangles live in the services' to-print list. The view converts between host points, viewport
 * client units (host size divided by m_dScaleX/m_dScaleY) and projected map coordinates. Closing
 * saves the frame, detaches the host, clears the to-print list and tells the listener.
 */
#include "printing/PrintPreviewNavigator.h"

#include "app/PreviewRectangles.h"
#include "display/BaseOrografViewPort.h"
#include "display/OrografViewPort.h"
#include "display/VectorMapViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/WindowSystem.h"
#include "printing/PrintPreviewDialog.h"
#include "printing/PrintedMapView.h"

#include <algorithm>
#include <cmath>

namespace {

// Half of a page extent, truncating as integer halves do.
int Half(int p_n)
{
    // For an odd extent such as 7 this gives 3, so ProjectedRect's page spans 6, one unit less
    // than its ground size.
    return p_n / 2;
}

}  // namespace

// ---------------------------------------------------------------- the view

PrintPreviewNavigatorView::PrintPreviewNavigatorView() = default;

// Clears the host's delegate so the host no longer points at this view once it is gone.
PrintPreviewNavigatorView::~PrintPreviewNavigatorView()
{
    if (m_pHost)
        m_pHost->SetDelegate(nullptr);
}

void PrintPreviewNavigatorView::SetHost(platform::IViewHost* p_pHost)
{
    // Only a host that is being replaced is detached; passing the same host again just sets it as
    // delegate once more.
    if (m_pHost && m_pHost != p_pHost)
        m_pHost->SetDelegate(nullptr);
    m_pHost = p_pHost;
    if (m_pHost)
        m_pHost->SetDelegate(this);
    // With a null host UpdateScales returns at once, so the old scales stay.
    UpdateScales();
}

bool PrintPreviewNavigatorView::CreateViewPort(CBaseOrografViewPort* p_pSource, CProjectedPoint p_ptCenter,
                                               EScaling p_eScale)
{
    // The scale is stored and the old viewport dropped before any check, so a failed build leaves
    // no viewport and the drawing and mouse handlers return early.
    m_sc = p_eScale;
    m_pmvp.reset();
    if (!p_pSource || !p_pSource->SourceMap() || !m_pServices)
        return false;
    // The printer's page, once, when the navigator opens.
    double dWidth = 0, dHeight = 0;
    bool bLandscape = false;
    // A printer with no page stops the build here; the dialog then records itself as not built.
    if (!m_pServices->DefaultPage(dWidth, dHeight, bLandscape))
        return false;
    m_nssizeDefaultPageImage = {dWidth, dHeight};
    m_bLandscapeDefault = bLandscape;

    CSourceMap* pSeries = p_pSource->SourceMap();
    // Digital SQLite series get a vector viewport and every other series the raster one; m_pmvp
    // owns either.
    CBaseOrografViewPort* pView = pSeries->IsSQLite() && pSeries->Digital()
                                      ? static_cast<CBaseOrografViewPort*>(new CVectorMapViewPort(pSeries))
                                      : new COrografViewPort(pSeries);
    m_pmvp.reset(pView);
    pView->SetOptions(p_pSource->Options());
    // A square of whole tiles, at least one (a main view narrower than a
    // tile would give a navigator of no width).
    const int nTile = std::max(1, pSeries->SourceSegmentPixelSize().cx);
    // Example: tiles 256 wide and a main view 1000 wide give 3 tiles, a 768-square viewport; a
    // main view 200 wide gives 0, clamped to 1, so 256.
    const int nTiles = std::max(1, static_cast<int>(p_pSource->CGViewPort().Width() / nTile));
    const double a = static_cast<double>(nTiles) * nTile;
    pView->SetCGViewPort(platform::CRect2D(0, 0, a, a));
    pView->SetDrawLayer(kDrawLayer1);
    // Both axes use the same scale, so the square viewport covers a square of ground a *
    // kMetresPerPixel a side.
    pView->SetScaleX(1 / kMetresPerPixel);
    pView->SetScaleY(1 / kMetresPerPixel);
    pView->SetCenter(p_ptCenter);
    pView->SetPrinterViewPort(false);
    pView->SetPrintPreviewPort(true);
    pView->SetObjectManager(p_pSource->ObjectManager());
    pView->SetUserFeatures(p_pSource->UserFeatures());
    pView->LoadUserFeatures();
    UpdateScales();
    // Each successful build adds a page at the centre to the to-print list, in the printer's
    // default orientation and the given scale.
    if (CPreviewRectangles* pToPrint = m_pServices->ToPrintRectangles())
        pToPrint->Add(ProjectedRect(p_ptCenter), m_bLandscapeDefault, m_sc);
    return true;
}

void PrintPreviewNavigatorView::UpdateScales()
{
    if (!m_pmvp || !m_pHost)
        return;
    const platform::CSize2D size = m_pHost->Size();
    const platform::CRect2D rect = m_pmvp->CGViewPort();
    // A zero-sized host or viewport keeps the previous scales (1 at first), so nothing divides by
    // zero. Example: a 300-square host over a 768-square viewport gives 0.390625 on both axes.
    if (size.width > 0 && size.height > 0 && rect.Width() > 0 && rect.Height() > 0) {
        m_dScaleX = size.width / rect.Width();
        m_dScaleY = size.height / rect.Height();
    }
}

void PrintPreviewNavigatorView::ViewResized()
{
    // Scales are refreshed before the resize handler runs, so KeepSquare and the repaint see the
    // new size.
    UpdateScales();
    if (m_resized)
        m_resized();
    if (m_pHost)
        m_pHost->InvalidateAll();
}

CProjectedRect PrintPreviewNavigatorView::ProjectedRect(CProjectedPoint p_pt) const
{
    CProjectedRect rect;
    if (!m_pmvp)
        return rect;
    const int wT = PrintedMapView::TenthsOfMm(m_nssizeDefaultPageImage.width);
    const int hT = PrintedMapView::TenthsOfMm(m_nssizeDefaultPageImage.height);
    const int64_t nScale = m_pmvp->SourceMap()->RealScale();
    const double dZoom = ScalingAsDouble(m_sc);
    // Whole metres first, then the zoom; in 64 bits, so that small scales
    // (above about 1:776 000) do not overflow into negative pages.
    const auto ground = [&](int p_nTenths) {
        // Example: a page 2000 tenths of a millimetre wide at a real scale of 50000 gives 2000 *
        // 50000 / 10000 = 10000 metres; a zoom of 2 then halves it to 5000.
        const int64_t q = static_cast<int64_t>(p_nTenths) * nScale / 10000;
        // Rounded to the nearest unit and clamped to 0..2e9 so the cast to int cannot overflow.
        return static_cast<int>(std::clamp(std::floor(static_cast<double>(q) / dZoom + 0.5), 0.0, 2.0e9));
    };
    const int W = ground(wT), H = ground(hT);
    // Set as left, top, right, bottom: north grows upward, so the top edge is centre plus half the
    // height.
    rect.Set(p_pt.East() - Half(W), p_pt.North() + Half(H), p_pt.East() + Half(W), p_pt.North() - Half(H),
             m_pmvp->SourceMap()->Projection());
    return Snap(rect);
}

CProjectedRect PrintPreviewNavigatorView::Snap(CProjectedRect p_rect) const
{
    if (!m_pmvp)
        return p_rect;
    // Only the bottom-left corner is snapped; the whole rectangle moves by that corner's offset
    // and keeps its size.
    const CProjectedPoint ptCorner = p_rect.BottomLeft();
    const CProjectedPoint ptSnapped = m_pmvp->Snap(ptCorner);
    p_rect.MoveBy(ptSnapped.East() - ptCorner.East(), ptSnapped.North() - ptCorner.North());
    return p_rect;
}

void PrintPreviewNavigatorView::SetCenter(const CProjectedPoint* p_ppt)
{
    if (!m_pmvp || !p_ppt)
        return;
    // The truncated left and top from before recentring show whether the move crossed a whole
    // unit; if not, nothing is reloaded or redrawn.
    const int nLeft = static_cast<int>(m_pmvp->Left()), nTop = static_cast<int>(m_pmvp->Top());
    m_pmvp->SetCenter(*p_ppt);
    if (static_cast<int>(m_pmvp->Left()) == nLeft && static_cast<int>(m_pmvp->Top()) == nTop)
        return;
    // The height is read before truncating, so the bottom is re-derived from the truncated top and
    // the viewport keeps its height.
    const double dHeight = m_pmvp->Top() - m_pmvp->Bottom();
    m_pmvp->SetLeft(static_cast<int>(m_pmvp->Left()));
    m_pmvp->SetTop(static_cast<int>(m_pmvp->Top()));
    m_pmvp->SetBottom(static_cast<int>(m_pmvp->Top()) - dHeight);
    m_pmvp->LoadUserFeatures();
    if (m_pHost)
        m_pHost->InvalidateAll();
}

void PrintPreviewNavigatorView::InvalidateRect(CProjectedRect p_rect)
{
    if (!m_pmvp || !m_pHost)
        return;
    platform::CRect2D r;
    m_pmvp->ProjectedToClient(p_rect, r);
    // A margin of 4 host points, turned into client units, goes on each side so the 2-point
    // outline from Draw is fully repainted; the result is then scaled back to host points.
    const double d = 4 / m_dScaleX;
    r = platform::CRect2D(r.origin.x - d, r.origin.y - d, r.Width() + 2 * d, r.Height() + 2 * d);
    m_pHost->Invalidate(platform::CRect2D(r.origin.x * m_dScaleX, r.origin.y * m_dScaleY, r.Width() * m_dScaleX,
                                          r.Height() * m_dScaleY));
}

void PrintPreviewNavigatorView::InvalidateClientRect(const platform::CRect2D& p_rect)
{
    // Takes host coordinates directly and pads 5 on each side, wider than the 2-point drag
    // outline.
    if (m_pHost)
        m_pHost->Invalidate(platform::CRect2D(p_rect.origin.x - 5, p_rect.origin.y - 5, p_rect.Width() + 10,
                                              p_rect.Height() + 10));
}

CProjectedPoint PrintPreviewNavigatorView::ToMap(platform::CPoint2D p_pt) const
{
    CProjectedPoint pt;
    if (m_pmvp)
        m_pmvp->ClientToProjected(platform::CPoint2D{p_pt.x / m_dScaleX, p_pt.y / m_dScaleY}, pt);
    return pt;
}

void PrintPreviewNavigatorView::Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty)
{
    if (!m_pmvp || !m_pServices)
        return;
    // The context is scaled so the viewport draws in its own client units; the dirty rectangle is
    // divided by the same scales to match.
    UpdateScales();
    p_context.SaveGState();
    p_context.ScaleCTM(m_dScaleX, m_dScaleY);
    p_context.SetInterpolationQuality(platform::EInterpolation::kHigh);
    const platform::CRect2D rect(p_rectDirty.origin.x / m_dScaleX, p_rectDirty.origin.y / m_dScaleY,
                                 p_rectDirty.Width() / m_dScaleX, p_rectDirty.Height() / m_dScaleY);
    m_pmvp->Draw(&p_context, false, rect);
    m_pmvp->DrawUserFeatures(&p_context, rect);
    const auto outline = [&](CPreviewRectangles* p_pList, platform::CColor p_colour) {
        if (!p_pList || p_pList->Count() == 0)
            return;
        p_context.SetStrokeColor(p_colour);
        // 2 client units divided by the x scale come out as 2 host points after the scaling.
        p_context.SetLineWidth(2 / m_dScaleX);
        for (int i = 0; i < p_pList->Count(); ++i) {
            platform::CRect2D r;
            CProjectedRect rectPage = p_pList->PreviewRectangle(i)->Rectangle();
            m_pmvp->ProjectedToClient(rectPage, r);
            p_context.StrokeRect(r);
        }
    };
    outline(m_pServices->ToPrintRectangles(), {0, 1, 0, 1});
    // The printed list is stroked after the to-print list, so where both hold the same rectangle
    // the printed colour shows.
    outline(m_pServices->PrintedRectangles(), {1, 1, 0, 1});
    // The drag outline is kept in host points, so the client scaling is undone before it is
    // stroked.
    if (m_bMoving && m_cgrectMoving.Width() != 0) {
        p_context.ScaleCTM(1 / m_dScaleX, 1 / m_dScaleY);
        p_context.SetStrokeColor({0, 0, 0, 0.5});
        p_context.SetLineWidth(2);
        p_context.StrokeRect(m_cgrectMoving);
    }
    p_context.RestoreGState();
}

// ---------------------------------------------------------------- context menu

std::vector<platform::SMenuItem> PrintPreviewNavigatorView::GetContextMenu(platform::CPoint2D p_pt)
{
    // Stored for the menu commands, which find their page by hit-testing this point again.
    m_gpointContext = ToMap(p_pt);
    std::vector<platform::SMenuItem> aItems;
    const auto item = [](const char* p_szTitle, const char* p_szSelector) {
        platform::SMenuItem it;
        it.strTitle = p_szTitle;
        it.strSelector = p_szSelector;
        return it;
    };
    CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr;
    if (!pToPrint)
        return aItems;
    // Page commands appear only when the point hits a to-print page; New is offered whenever the
    // list exists.
    if (pToPrint->HitTest(m_gpointContext) >= 0) {
        aItems.push_back(item("Preview this", "OnPreviewThis:"));
        aItems.push_back(item("Print this", "OnPrintThis:"));
        aItems.push_back(item("Toggle landscape/portrait", "OnToggleLandscape:"));
        aItems.push_back(item("Clear this", "OnDeleteThis:"));
        aItems.push_back(platform::SMenuItem::Separator());
    }
    if (pToPrint->Count() > 0)
        aItems.push_back(item("Print all", "OnPrintAll:"));
    aItems.push_back(item("New", "OnNew:"));
    if (pToPrint->Count() > 0)
        aItems.push_back(item("Clear all", "OnClearAll:"));
    return aItems;
}

void PrintPreviewNavigatorView::RightMouseUp(const platform::SMouseEvent& p_event)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pmvp)
        return;
    const std::vector<platform::SMenuItem> aItems = GetContextMenu(p_event.point);
    // With no host the menu opens at a default-constructed screen point.
    const platform::SScreenPoint point = m_pHost ? m_pHost->ToScreen(p_event.point) : platform::SScreenPoint{};
    // A dismissed menu returns nothing and runs no command.
    if (const std::optional<platform::SMenuItem> chosen = pSystem->Menus().PopUp(aItems, point, nullptr))
        DoCommand(chosen->strSelector);
}

void PrintPreviewNavigatorView::DoCommand(const std::string& p_strSelector)
{
    // Unknown selectors are ignored.
    if (p_strSelector == "OnPreviewThis:")
        OnPreviewThis();
    else if (p_strSelector == "OnPrintThis:")
        OnPrintThis();
    else if (p_strSelector == "OnToggleLandscape:")
        OnToggleLandscape();
    else if (p_strSelector == "OnDeleteThis:")
        OnDeleteThis();
    else if (p_strSelector == "OnPrintAll:")
        OnPrintAll();
    else if (p_strSelector == "OnNew:")
        OnNew();
    else if (p_strSelector == "OnClearAll:")
        OnClearAll();
}

int PrintPreviewNavigatorView::ContextPage() const
{
    CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr;
    // Hit-tested on each call, so the index always refers to the list as it is now.
    return pToPrint ? pToPrint->HitTest(m_gpointContext) : -1;
}

void PrintPreviewNavigatorView::PrintRect(int p_i, bool p_bShowPanel, INavigatorServices::EPrinted* p_pe)
{
    CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr;
    // Preset to failed so every early return reports kFailed.
    if (p_pe)
        *p_pe = INavigatorServices::EPrinted::kFailed;
    if (!pToPrint || p_i < 0 || p_i >= pToPrint->Count())
        return;
    // A copy: a page that printed is deleted from the list below.
    const CPreviewRectangle page(pToPrint->PreviewRectangle(p_i));
    const INavigatorServices::EPrinted e =
        m_pServices->PrintPage(page.Rectangle().Center(), page.Scale(), page.Landscape(), p_bShowPanel);
    // Only a printed page leaves the list; a cancelled or failed one stays and is redrawn in
    // place.
    if (e == INavigatorServices::EPrinted::kPrinted)
        pToPrint->Remove(p_i);
    InvalidateRect(page.Rectangle());
    if (p_pe)
        *p_pe = e;
}

void PrintPreviewNavigatorView::OnPrintThis()
{
    // With nothing under the context point ContextPage gives -1 and PrintRect returns without
    // printing.
    PrintRect(ContextPage(), true);
}

void PrintPreviewNavigatorView::OnPrintAll()
{
    CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr;
    if (!pToPrint || pToPrint->Count() == 0)
        return;
    // The last page with the panel; cancelling it ends the command with
    // every page kept. A page that failed is tried again below.
    INavigatorServices::EPrinted e = INavigatorServices::EPrinted::kFailed;
    // Example with three pages: index 2 prints with the panel; if it printed it is removed and the
    // loop runs over 1 and 0, and if it failed it stays and the loop starts at 2, trying it again.
    // Going downward keeps lower indices valid when a page is removed.
    PrintRect(pToPrint->Count() - 1, true, &e);
    if (e == INavigatorServices::EPrinted::kCancelled)
        return;
    for (int i = pToPrint->Count() - 1; i >= 0; --i)
        PrintRect(i, false);
}

void PrintPreviewNavigatorView::OnPreviewThis()
{
    const int i = ContextPage();
    if (i < 0)
        return;
    // A valid index from ContextPage means the to-print list exists here.
    const CPreviewRectangle* pPage = m_pServices->ToPrintRectangles()->PreviewRectangle(i);
    m_pServices->PreviewPage(pPage->Rectangle().Center(), pPage->Scale(), pPage->Landscape());
}

void PrintPreviewNavigatorView::OnDeleteThis()
{
    const int i = ContextPage();
    if (i < 0)
        return;
    // A copy: Remove deletes the page.
    const CProjectedRect rect = m_pServices->ToPrintRectangles()->PreviewRectangle(i)->Rectangle();
    // Invalidated before removal, while the rectangle still describes a listed page.
    InvalidateRect(rect);
    m_pServices->ToPrintRectangles()->Remove(i);
    // The preview of that page, found by its centre, is closed as well.
    m_pServices->ClosePreviewPage(rect.Center());
}

void PrintPreviewNavigatorView::OnToggleLandscape()
{
    const int i = ContextPage();
    if (i < 0)
        return;
    CPreviewRectangle* pPage = m_pServices->ToPrintRectangles()->PreviewRectangle(i);
    // The old outline is invalidated before turning and the new one after, since turning changes
    // the page's shape; the page is then snapped to the grid again.
    InvalidateRect(pPage->Rectangle());
    pPage->ToggleLandscape();
    pPage->SetRectangle(Snap(pPage->Rectangle()));
    InvalidateRect(pPage->Rectangle());
    // The open preview is refreshed with the new orientation, at the page's centre after snapping.
    m_pServices->RefreshPreviewPage(pPage->Rectangle().Center(), pPage->Scale(), pPage->Landscape());
}

void PrintPreviewNavigatorView::OnNew()
{
    CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr;
    if (!pToPrint || !m_pmvp)
        return;
    // The new page is centred on the last context point, snapped, in the default orientation and
    // the current scale.
    const CProjectedRect rect = ProjectedRect(m_gpointContext);
    pToPrint->Add(rect, m_bLandscapeDefault, m_sc);
    InvalidateRect(rect);
}

void PrintPreviewNavigatorView::OnClearAll()
{
    if (CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr)
        pToPrint->Clear();
    // The whole view is repainted, since any outline may have gone.
    if (m_pHost)
        m_pHost->InvalidateAll();
}

// ---------------------------------------------------------------- dragging

void PrintPreviewNavigatorView::MouseDown(const platform::SMouseEvent& p_event)
{
    // Kept even when nothing is hit, as the base for drag deltas.
    m_cgptMoving = p_event.point;
    CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr;
    if (!pToPrint || !m_pmvp)
        return;
    // Only a press on a to-print page starts a drag.
    m_iMoving = pToPrint->HitTest(ToMap(p_event.point));
    if (m_iMoving < 0)
        return;
    m_bMoving = true;
    platform::CRect2D r;
    CProjectedRect rect = pToPrint->PreviewRectangle(m_iMoving)->Rectangle();
    m_pmvp->ProjectedToClient(rect, r);
    // Scaled into host points so the outline matches the mouse deltas applied in MouseDragged.
    m_cgrectMoving = platform::CRect2D(r.origin.x * m_dScaleX, r.origin.y * m_dScaleY, r.Width() * m_dScaleX,
                                       r.Height() * m_dScaleY);
    InvalidateClientRect(m_cgrectMoving);
}

void PrintPreviewNavigatorView::MouseDragged(const platform::SMouseEvent& p_event)
{
    if (!m_bMoving)
        return;
    InvalidateClientRect(m_cgrectMoving);
    // Each event moves the outline by the delta since the previous event; its old and new places
    // are both invalidated.
    m_cgrectMoving.origin.x += p_event.point.x - m_cgptMoving.x;
    m_cgrectMoving.origin.y += p_event.point.y - m_cgptMoving.y;
    InvalidateClientRect(m_cgrectMoving);
    m_cgptMoving = p_event.point;
}

void PrintPreviewNavigatorView::MouseUp(const platform::SMouseEvent&)
{
    if (!m_bMoving)
        return;
    // The drag ends even when the list has changed; an index now out of range drops the move.
    m_bMoving = false;
    CPreviewRectangles* pToPrint = m_pServices ? m_pServices->ToPrintRectangles() : nullptr;
    if (!pToPrint || m_iMoving < 0 || m_iMoving >= pToPrint->Count())
        return;
    // Host points go back to client units, then to map coordinates, and the map's projection is
    // set on the result.
    const platform::CRect2D r(m_cgrectMoving.origin.x / m_dScaleX, m_cgrectMoving.origin.y / m_dScaleY,
                              m_cgrectMoving.Width() / m_dScaleX, m_cgrectMoving.Height() / m_dScaleY);
    CProjectedRect rectNew;
    m_pmvp->ClientToProjected(r, rectNew);
    rectNew.SetProjection(m_pmvp->SourceMap()->Projection());
    InvalidateRect(rectNew);
    const COrografOptions* pOptions = m_pmvp->Options();
    // Snapping is skipped only when options exist and ask not to align to the grid.
    if (!(pOptions && pOptions->DontAlignPrintoutOnGrid())) {
        rectNew = Snap(rectNew);
        InvalidateRect(rectNew);
    }
    CPreviewRectangle* pPage = pToPrint->PreviewRectangle(m_iMoving);
    const CProjectedRect rectOld = pPage->Rectangle();
    InvalidateRect(rectOld);
    // The preview moves from the old centre to the new one before the page takes its new
    // rectangle.
    m_pServices->ScrollPreviewPage(rectOld.Center(), rectNew.Center());
    pPage->SetRectangle(rectNew);
    InvalidateRect(rectNew);
}

// ---------------------------------------------------------------- the window

void PrintPreviewNavigatorDialog::CreateViewPort(CBaseOrografViewPort* p_pSource, CProjectedPoint p_ptCenter,
                                                 EScaling p_eScale)
{
    // Only stores the arguments, without taking ownership; the view is built later in
    // LoadDialogData.
    m_pmvp = p_pSource;
    m_gpointCenter = p_ptCenter;
    m_sc = p_eScale;
}

void PrintPreviewNavigatorDialog::SetCenter(CProjectedPoint p_pt)
{
    m_gpointCenter = p_pt;
    // The view ignores this until it has a viewport.
    m_view.SetCenter(&p_pt);
}

void PrintPreviewNavigatorDialog::SetScale(EScaling p_eScale)
{
    m_sc = p_eScale;
    m_view.SetScale(p_eScale);
}

void PrintPreviewNavigatorDialog::LoadDialogData()
{
    m_view.SetParentView(m_pServices);
    // With no printer page the dialog stays unbuilt, gets no host or resize handler, and
    // SaveDialogData skips saving its frame.
    m_bBuilt = m_view.CreateViewPort(m_pmvp, m_gpointCenter, m_sc);
    if (!m_bBuilt)
        return;
    if (Window())
        m_view.SetHost(Window()->ViewHost(kNavigatorView));
    // Each resize of the view reaches KeepSquare through ViewResized.
    m_view.SetResizedHandler([this] { KeepSquare(); });
    LoadData();
}

void PrintPreviewNavigatorDialog::KeepSquare()
{
    // The flag stops the resize caused by SetFrame, which comes back here through ViewResized,
    // from recursing; the height is made equal to the width.
    if (m_bKeepingShape || !Window())
        return;
    platform::SFrame frame = Window()->Frame();
    if (frame.width > 0 && frame.height != frame.width) {
        frame.height = frame.width;
        m_bKeepingShape = true;
        Window()->SetFrame(frame);
        m_bKeepingShape = false;
    }
}

void PrintPreviewNavigatorDialog::LoadData()
{
    if (!Window())
        return;
    // A square a third of the main window wide at first.
    const double dSide = m_pwndParent ? m_pwndParent->Frame().width / 3.0 : 300;
    // dSide is a third of the parent's width, or 300 with no parent.
    const platform::SFrame frame = LoadFrameState(StateManager(), kState, {1, 1}, dSide, dSide);
    // Set with the guard on, so this resize is not squared again.
    m_bKeepingShape = true;
    Window()->SetFrame(frame);
    m_bKeepingShape = false;
}

void PrintPreviewNavigatorDialog::SaveData()
{
    if (Window())
        SaveFrameState(StateManager(), kState, Window()->Frame());
}

void PrintPreviewNavigatorDialog::SaveDialogData(bool)
{
    // Only a built dialog saves its frame; the host is detached, the to-print list cleared and the
    // listener told, in that order.
    if (m_bBuilt)
        SaveData();
    m_view.SetHost(nullptr);
    if (m_pServices && m_pServices->ToPrintRectangles())
        m_pServices->ToPrintRectangles()->Clear();
    if (m_pListener)
        m_pListener->NotifyClosing(this);
}
