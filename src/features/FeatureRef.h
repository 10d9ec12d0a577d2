#pragma once
// One reference on a user feature, held by a scope or a container and given
// up with its holder.

#include "features/UserFeature.h"

#include <memory>

struct SFeatureRelease {
    void operator()(CUserFeature* p_p) const
    {
        if (p_p)
            p_p->Release();
    }
};
using TFeatureRef = std::unique_ptr<CUserFeature, SFeatureRelease>;

// Takes a reference of our own on a feature someone else holds.
inline TFeatureRef HoldFeature(CUserFeature* p_pFeature)
{
    if (p_pFeature)
        p_pFeature->AddRef();
    return TFeatureRef(p_pFeature);
}
