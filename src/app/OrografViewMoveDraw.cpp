// Moving a feature, the drawing mode with its tools, and measuring a distance.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

void OrografView::StartDrawing() {}
void OrografView::StopDrawing()
{
    m_bDrawing = false;
}
void OrografView::SetCursor(const char*, double, double) {}
bool OrografView::MoveUserFeature(CUserFeature*, CWorldPoint*)
{
    return false;
}
void OrografView::OnMoveFeature() {}
void OrografView::OnDraw() {}
void OrografView::OnStopDrawing() {}
void OrografView::OnMeasureDistance() {}
void OrografView::RegisterModeCommands(CommandMap&) {}
