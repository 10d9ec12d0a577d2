#include "features/UserFeatureCollection.h"

#include "features/UserFeature.h"

IViewportFeature* CUserFeatureCollection::Feature(int p_i)
{
    return dynamic_cast<CUserFeature*>(Item(p_i));
}
