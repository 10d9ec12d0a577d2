// Making, deleting and editing features: new points and tracks, the property
// dialogs, smoothing, photos and links, and the feature display toggles.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

CUserFeature* OrografView::CreateDefaultUserFeature(CWorldPoint, int)
{
    return nullptr;
}
int OrografView::NewPointFeature(CWorldPoint, int)
{
    return 0;
}
int OrografView::MakePointFeature(const char*, const char*, CProjectedPoint*)
{
    return 0;
}
bool OrografView::OnFeatureProperties(CUserFeature*, platform::IWindow*)
{
    return false;
}
void OrografView::RegisterFeatureCommands(CommandMap&) {}
