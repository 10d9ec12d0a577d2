#pragma once
// The collection of user features a map view holds: an ordinary collection
// of the feature class that the view reaches through its small interface.

#include "display/ViewportFeatures.h"
#include "features/DatabaseObjectCollection.h"

class CUserFeatureCollection : public CDatabaseObjectCollection, public IViewportFeatureCollection {
public:
    CUserFeatureCollection(CRuntimeClass const& p_runtimeClass, CObjectManager* p_pManager)
        : CDatabaseObjectCollection(p_runtimeClass, p_pManager)
    {
    }

    int Count() const override { return CDatabaseObjectCollection::Count(); }
    // Null for an element that cannot be loaded or is not a user feature.
    IViewportFeature* Feature(int p_i) override;
    void Clear() override { CDatabaseObjectCollection::Clear(); }
    void AddDefinition(uint32_t p_nId) override { CDatabaseObjectCollection::AddDefinition(p_nId); }
    int IndexOf(uint32_t p_nId) const override { return CDatabaseObjectCollection::IndexOf(p_nId); }
    void LoadAll() override { Load(0, -1); }
    std::vector<int> Hold(std::vector<uint32_t> const& p_anIds) override
    {
        return CDatabaseObjectCollection::Hold(p_anIds);
    }
    std::vector<int> Refresh() override;
    uint32_t IdAt(int p_i) override { return ItemId(p_i); }
};
