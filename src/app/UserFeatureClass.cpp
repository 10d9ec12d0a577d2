/*
 * Gives callers the runtime class of CUserFeature without including its header.
 */
#include "app/UserFeatureClass.h"

#include "features/UserFeature.h"

CRuntimeClass const& UserFeatureClass()
{
    return CUserFeature::Class();
}
