// Splitting, joining and converting lines, and compacting the store.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

bool OrografView::Split(CUserFeature*, CProjectedPoint)
{
    return false;
}
void OrografView::OnStopJoining() {}
bool OrografView::JoinUserFeatures(CUserFeature*, CUserFeature*)
{
    return false;
}
void OrografView::CreateNavigationRouteFromTrack(CUserFeature*) {}
void OrografView::OnCompactDatabase() {}
void OrografView::RegisterSplitJoinCommands(CommandMap&) {}
