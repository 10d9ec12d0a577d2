#include "app/UserFeatureClass.h"

#ifdef OROGRAF_HAS_USER_FEATURE
#include "features/UserFeature.h"

CRuntimeClass const& UserFeatureClass()
{
    return CUserFeature::Class();
}

#else
#include "features/DatabaseObject.h"

namespace {

// Until the feature model is here a stored row is read as a bare persistent
// object of the user-feature class (its id).
class CStoredFeature : public CDatabaseObject {
public:
    CStoredFeature() { m_runtimeClass = UserFeatureClass(); }
    static CDatabaseObject* Create() { return new CStoredFeature; }
};

}  // namespace

CRuntimeClass const& UserFeatureClass()
{
    static const CRuntimeClass s_class("CUserFeature", &CStoredFeature::Create);
    return s_class;
}

#endif
