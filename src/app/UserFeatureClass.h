#pragma once
// The class of the stored user features, as the object manager creates them.

class CRuntimeClass;

CRuntimeClass const& UserFeatureClass();
