/*
 * Runs a print preview window. The page is laid out when the window's data loads, is drawn through
 * the view host's delegate, and the window's frame is loaded from and saved to the state store
 * under one name per orientation. The free functions convert between a stored y-up frame (width,
 * plus left and bottom measured from the first screen's bottom) and a y-down screen frame. They
 * also keep the window's height tied to its width by the page's shape. LoadData and
 * KeepWindowShape share m_bKeepingShape, so a frame that the code itself sets is not corrected
 * again by ViewResized.
 */
#include "printing/PrintPreviewDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/FrameStore.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The first screen's height: y-up positions count from its bottom.
int ScreenBottom(const std::vector<platform::SFrame>& p_aScreens)
{
    // With no screens the bottom is 0.
    return p_aScreens.empty() ? 0 : p_aScreens.front().y + p_aScreens.front().height;
}

}  // namespace

platform::SFrame FrameFromState(int p_nWidth, int p_nLeft, int p_nBottom, platform::CSize2D p_sizeShape,
                                const std::vector<platform::SFrame>& p_aScreens)
{
    const double dAspect = p_sizeShape.width > 0 ? p_sizeShape.height / p_sizeShape.width : 1;
    // A saved width past any screen (a damaged or foreign state) shrinks to
    // fit the largest screen, the shape kept.
    double dWidth = std::max(p_nWidth, 1);
    if (!p_aScreens.empty() && dAspect > 0) {
        int nMaxWidth = 1, nMaxHeight = 1;
        for (const platform::SFrame& screen : p_aScreens) {
            nMaxWidth = std::max(nMaxWidth, screen.width);
            nMaxHeight = std::max(nMaxHeight, screen.height);
        }
        // For example, a 612x792 shape (aspect about 1.294) with a saved width of 2000 on a single
        // 1440x900 screen gives min(2000, 1440, floor(900/1.294) = 695) = 695.
        dWidth = std::min({dWidth, static_cast<double>(nMaxWidth), std::floor(nMaxHeight / dAspect)});
    }
    const int nWidth = std::max(1, static_cast<int>(dWidth));
    // The height follows from the width and the shape, truncated and at least 1; in that example,
    // 695 * 792 / 612 gives 899.
    const int nHeight = std::max(1, static_cast<int>(nWidth * p_sizeShape.height / p_sizeShape.width));
    // This turns the y-up bottom into a y-down top: on a screen running from 0 to 900, bottom 0
    // and height 899 give top 1. It is computed in long long so that a far-off bottom cannot
    // overflow.
    const long long nTop = static_cast<long long>(ScreenBottom(p_aScreens)) - p_nBottom - nHeight;
    // Far-off places are brought near first, so that no sum overflows.
    const int nLeft = std::clamp(p_nLeft, INT_MIN / 4, INT_MAX / 4);
    platform::SFrame saved{nLeft, static_cast<int>(std::clamp<long long>(nTop, INT_MIN / 4, INT_MAX / 4)), nWidth,
                           nHeight};
    return platform::PlaceSavedFrame(saved, saved, true, p_aScreens);
}

platform::SFrame LoadFrameState(CStateManager* p_psm, const char* p_szState, platform::CSize2D p_sizeShape,
                                double p_dPageWidth, double p_dFirstWidth)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    const std::vector<platform::SFrame> aScreens = pSystem ? pSystem->Screens() : std::vector<platform::SFrame>{};
    CByteStream* pStream = p_psm->GetState(p_szState);
    // With no state, the first width is placed at left 0, bottom 0, which is the first screen's
    // bottom-left.
    if (pStream->GetSize() == 0)
        return FrameFromState(static_cast<int>(p_dFirstWidth), 0, 0, p_sizeShape, aScreens);
    // Reading starts at the stream's beginning, wherever an earlier use left the position.
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    const int nWidth = block.AsInt("Width");
    // No width, or a damaged one: the page's.
    if (nWidth <= 0)
        return FrameFromState(static_cast<int>(p_dPageWidth), 0, 0, p_sizeShape, aScreens);
    return FrameFromState(nWidth, block.AsInt("Left"), block.AsInt("Bottom"), p_sizeShape, aScreens);
}

void SaveFrameState(CStateManager* p_psm, const char* p_szState, const platform::SFrame& p_frame)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    const std::vector<platform::SFrame> aScreens = pSystem ? pSystem->Screens() : std::vector<platform::SFrame>{};
    CByteStream* pStream = p_psm->GetState(p_szState);
    // The old state is cleared, so only the three values written below remain.
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsLong("Width", p_frame.width);
        block.WriteAsLong("Left", p_frame.x);
        // This is the inverse of FrameFromState's conversion: y 1 with height 899 on a 900-high
        // screen stores Bottom 0.
        block.WriteAsLong("Bottom", ScreenBottom(aScreens) - (p_frame.y + p_frame.height));
    }
    p_psm->SaveState(p_szState);
}

void KeepWindowShape(platform::IDialogWindow* p_pWindow, platform::CSize2D p_sizeShape, bool& p_bKeeping)
{
    // The window system locks no shape: the height follows the width.
    if (p_bKeeping || !p_pWindow || !(p_sizeShape.width > 0))
        return;
    platform::SFrame frame = p_pWindow->Frame();
    const int nHeight = static_cast<int>(frame.width * p_sizeShape.height / p_sizeShape.width);
    // For example, width 400 on a 612x792 shape wants height 517, so the frame is reset only when
    // its height differs from that.
    if (nHeight != frame.height && frame.width > 0) {
        frame.height = nHeight;
        p_bKeeping = true;
        p_pWindow->SetFrame(frame);
        p_bKeeping = false;
    }
}

PrintPreviewDialog::PrintPreviewDialog() = default;

PrintPreviewDialog::~PrintPreviewDialog()
{
    // The delegate is detached so that the host no longer calls into a deleted window.
    if (m_pHost)
        m_pHost->SetDelegate(nullptr);
}

void PrintPreviewDialog::CreatePrinterViewPort(bool p_b3D, CProjectedPoint p_ptCenter, EScaling p_eScale,
                                               CMemoryTable* p_pSheets, CBaseOrografViewPort* p_pSource)
{
    m_b3D = p_b3D;
    m_gpointCenter = p_ptCenter;
    m_scl = p_eScale;
    m_pmtSheets = p_pSheets;
    m_pmvpSource = p_pSource;
}

void PrintPreviewDialog::SetCenter(CProjectedPoint p_pt)
{
    m_gpointCenter = p_pt;
    // The page is redrawn only when it reports that its centre moved.
    if (m_page.SetCenter(&p_pt) && m_pHost)
        m_pHost->InvalidateAll();
}

void PrintPreviewDialog::Refresh3D()
{
    if (!m_b3D)
        return;
    m_page.Refresh3D();
    if (m_pHost)
        m_pHost->InvalidateAll();
}

void PrintPreviewDialog::LoadDialogData()
{
    // The result is kept for OpenPreview, which refuses the window unless it is kLaidOut; on
    // failure, no size, host or frame is set.
    m_eLayout = m_page.CreateViewPortForPreview(m_b3D, m_gpointCenter, m_scl, m_pmtSheets, m_pmvpSource);
    if (m_eLayout != PrintedMapView::ELayout::kLaidOut)
        return;
    m_nssize = m_page.Bounds();
    if (Window()) {
        m_pHost = Window()->ViewHost(kPageView);
        if (m_pHost)
            m_pHost->SetDelegate(this);
    }
    LoadData();
}

const char* PrintPreviewDialog::StateName() const
{
    // A square page counts as portrait.
    return m_nssize.width <= m_nssize.height ? "MapPreviewPortrait" : "MapPreviewLandscape";
}

void PrintPreviewDialog::LoadData()
{
    if (!Window() || !(m_nssize.width > 0) || !(m_nssize.height > 0))
        return;
    // The first size is the page width capped at a third of the parent's width; for example, a
    // 612-point page under a 1200-wide parent opens 400 wide.
    const double dParent = m_pwndParent ? m_pwndParent->Frame().width / 3.0 : m_nssize.width;
    const platform::SFrame frame =
        LoadFrameState(StateManager(), StateName(), m_nssize, m_nssize.width, std::min(m_nssize.width, dParent));
    // The flag is held so that a resize caused by this frame change is not refitted by
    // KeepWindowShape.
    m_bKeepingShape = true;
    Window()->SetFrame(frame);
    m_bKeepingShape = false;
}

void PrintPreviewDialog::SaveData()
{
    if (Window() && m_nssize.width > 0)
        SaveFrameState(StateManager(), StateName(), Window()->Frame());
}

void PrintPreviewDialog::SaveDialogData(bool)
{
    // A window whose page never laid out has no frame worth saving.
    if (m_eLayout == PrintedMapView::ELayout::kLaidOut)
        SaveData();
    if (m_pHost) {
        m_pHost->SetDelegate(nullptr);
        m_pHost = nullptr;
    }
    // The listener is told before the page, so the print commands forget this window and queue it
    // for deletion.
    if (m_pClosingListener)
        m_pClosingListener->NotifyClosing(this);
    m_page.NotifyClosing();
}

void PrintPreviewDialog::Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty)
{
    // Nothing is drawn until the host is known; the page then scales to the host's size.
    if (m_pHost)
        m_page.Draw(p_context, p_rectDirty, m_pHost->Size());
}

void PrintPreviewDialog::ViewResized()
{
    KeepWindowShape(Window(), m_nssize, m_bKeepingShape);
    if (m_pHost)
        m_pHost->InvalidateAll();
}
