// Building navigation routes on the map, point by point.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

void OrografView::OnStopBuildingNavRoute() {}
void OrografView::UpdateNavRouteMeasureDialog() {}
void OrografView::RegisterRouteCommands(CommandMap&) {}
