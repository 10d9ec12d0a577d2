// The status bar under the map, the rubber-band line of the line tool, the
// feature under the mouse with its tool tip, and marking areas for redisplay.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

void OrografView::UpdateStatusBar()
{
    if (m_companions.pStatusBar)
        m_companions.pStatusBar->UpdateStatusBar();
}
void OrografView::GetRayInfo(double* p_pdDistance, double* p_pdBearing)
{
    *p_pdDistance = 0;
    *p_pdBearing = 0;
}
platform::CPoint2D OrografView::CalculateLineEnd(unsigned, platform::CPoint2D p_pt)
{
    return p_pt;
}
void OrografView::CalculateLineAngle() {}
void OrografView::DrawLine(bool p_bShow)
{
    m_bDrawingLine = p_bShow;
}
void OrografView::SetClosestFeature(int) {}
void OrografView::ShowToolTip(platform::CPoint2D) {}
void OrografView::HideToolTip() {}
void OrografView::InvalidateToolTip() {}
void OrografView::InvalidateRect(const platform::CRect2D&) {}
void OrografView::InvalidateProjectedRect(const CProjectedRect&) {}
void OrografView::UpdateAltitudeProfile(CUserFeature*) {}
