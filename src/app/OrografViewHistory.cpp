// Where the map has been: the back and forward stacks, Goto, and the search
// commands that jump to places.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

void OrografView::Goto(CProjectedPoint p_pt)
{
    if (m_companions.pPosition)
        m_companions.pPosition->Goto(p_pt);
}
void OrografView::GotoWorldPoint(CWorldPoint) {}
void OrografView::OnDoubleClick(const platform::SMouseEvent&) {}
void OrografView::PushPosition() {}
bool OrografView::PopPosition(CWorldPoint*, bool)
{
    return false;
}
bool OrografView::PeekPosition(CWorldPoint*)
{
    return false;
}
void OrografView::RegisterHistoryCommands(CommandMap&) {}
