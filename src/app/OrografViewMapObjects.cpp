// The map's own objects at a place: their information and tracks made of them.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

CUserFeature* OrografView::CreateNewTrackFeature(CWorldPoint)
{
    return nullptr;
}
