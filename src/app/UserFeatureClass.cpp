#include "app/UserFeatureClass.h"

#include "features/DatabaseObject.h"

namespace {

// Until the feature model is here a stored row is read as a bare persistent
// object (id and name).
CDatabaseObject* CreateStoredFeature()
{
    return new CDatabaseObject;
}

}  // namespace

CRuntimeClass const& UserFeatureClass()
{
    static const CRuntimeClass s_class("CUserFeature", &CreateStoredFeature);
    return s_class;
}
