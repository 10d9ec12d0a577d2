// The map under the mouse and the keys: presses, drags, releases, the wheel,
// the arrow keys and Escape in each of the view's modes, and panning.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

void OrografView::MouseDown(const platform::SMouseEvent&) {}
void OrografView::MouseDragged(const platform::SMouseEvent&) {}
void OrografView::MouseUp(const platform::SMouseEvent&) {}
void OrografView::MouseMoved(const platform::SMouseEvent&) {}
void OrografView::MouseEntered(const platform::SMouseEvent&) {}
void OrografView::MouseExited(const platform::SMouseEvent&) {}
void OrografView::ScrollWheel(const platform::SWheelEvent&) {}
void OrografView::FlagsChanged(unsigned p_nModifiers)
{
    m_bCommandKeyIsDown = (p_nModifiers & platform::kModCommand) != 0;
}
bool OrografView::KeyDown(const platform::SKeyEvent&)
{
    return false;
}
void OrografView::CancelOperation() {}
void OrografView::MoveMap(int, int) {}
void OrografView::StartMovingMap() {}
void OrografView::FinishMovingMap() {}
