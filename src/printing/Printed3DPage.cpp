/*
 * Prints the 3D view as a picture. Make accepts only a 3D viewport that has a source map. LayOut
 * builds an off-screen bitmap viewport at the page size with the source's options, object manager
 * and user features, then renders. Render places the camera at the source's last look-at point,
 * clearance and eye direction and draws the bitmap. Refresh renders again from the current last
 * camera, and Draw paints the stored bitmap clipped to the requested rectangle.
 */
#include "printing/Printed3DPage.h"

#include "foundation/Options.h"
#include "platform/graphics/GraphicsContext.h"
#include "terrain3d/3DOrografBitmapViewPort.h"

namespace {

// Picture pixels per page point: 300 dots to the inch on paper.
constexpr double kPrinterScale = 25.0 / 6.0;
// Screen pages use 4 bitmap pixels per point, against 25/6 for printers.
constexpr double kScreenScale = 4.0;

}  // namespace

CPrinted3DPage::CPrinted3DPage(C3DOrografViewPort& p_source) : m_source(p_source) {}

CPrinted3DPage::~CPrinted3DPage() = default;

std::unique_ptr<I3DPrintPage> CPrinted3DPage::Make(CBaseOrografViewPort* p_pSource)
{
    auto* pSource = dynamic_cast<C3DOrografViewPort*>(p_pSource);
    if (!pSource || !pSource->SourceMap())
        return nullptr;
    return std::make_unique<CPrinted3DPage>(*pSource);
}

bool CPrinted3DPage::LayOut(platform::CSize2D p_sizePage, bool p_bPrinter)
{
    // LayOut returns Render's result; a failed render still keeps the new viewport.
    m_pView.reset();
    auto pView = std::make_unique<C3DOrografBitmapViewPort>(m_source.SourceMap(), false);
    pView->SetPrinterViewPort(p_bPrinter);
    pView->SetCGViewPort(platform::CRect2D(0, 0, p_sizePage.width, p_sizePage.height));
    pView->SetBitmapScale(p_bPrinter ? kPrinterScale : kScreenScale);
    COrografOptions* pOptions = m_source.Options();
    pView->SetOptions(pOptions);
    pView->SetCacheSegments(true);
    pView->SetObjectManager(m_source.ObjectManager());
    // User features appear only when options exist and allow them on printouts.
    pView->SetViewUserFeatures(pOptions && pOptions->ShowUserFeaturesOnPrintout());
    pView->SetViewHiddenFeatures(false);
    pView->SetUserFeatures(m_source.UserFeatures());
    m_pView = std::move(pView);
    return Render();
}

bool CPrinted3DPage::Render()
{
    // A 3D view that never had a scene has no camera to print from.
    if (!m_pView || !m_source.LastScene())
        return false;
    // LookAt reports this point after each render.
    m_ptLookAt = m_source.LookAtLast();
    C3DVector vDirection = m_source.DirectionToEyeLast();
    m_pView->SetInitialScene(m_ptLookAt, m_source.ClearanceLast(), &vDirection, nullptr);
    return m_pView->DrawBitmap();
}

void CPrinted3DPage::Refresh()
{
    Render();
}

void CPrinted3DPage::Draw(platform::CGraphicsContext& p_context, platform::CRect2D p_rect)
{
    if (!m_pView)
        return;
    // The picture always fills the page; a partial redraw only clips it.
    p_context.SaveGState();
    p_context.ClipToRect(p_rect);
    m_pView->Draw(&p_context, m_pView->CGViewPort());
    p_context.RestoreGState();
}
