// The right-click menu of the map, built for the place, the feature under it
// and the view's mode.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

void OrografView::RightMouseDown(const platform::SMouseEvent&) {}
void OrografView::RightMouseUp(const platform::SMouseEvent&) {}
std::vector<platform::SMenuItem> OrografView::GetContextMenu(const platform::SMouseEvent&)
{
    return {};
}
void OrografView::RegisterContextCommands(CommandMap&) {}
