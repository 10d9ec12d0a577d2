/*
 * Adapts the database object collection to the viewport's feature interface: Feature casts an
 * element to a user feature, and Refresh passes every current element's id back to Hold.
 */
#include "features/UserFeatureCollection.h"

#include "features/UserFeature.h"

IViewportFeature* CUserFeatureCollection::Feature(int p_i)
{
    return dynamic_cast<CUserFeature*>(Item(p_i));
}

std::vector<int> CUserFeatureCollection::Refresh()
{
    std::vector<uint32_t> anIds(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        anIds[static_cast<size_t>(i)] = ItemId(i);
    return Hold(anIds);
}
