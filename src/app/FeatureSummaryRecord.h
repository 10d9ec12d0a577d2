#pragma once
// One stored feature's record of the summary table ("User features"), in
// the table-file record encoding, kept apart from the view's code: the
// feature model and the options name some of the same vocabulary.

class CByteStream;
class CDatabaseObject;

// Appends the feature's 18 values after bringing it to the projection; a
// row the feature model does not know (or no feature model yet) writes
// nothing and answers false.
bool WriteFeatureSummaryRecord(CByteStream* p_pStream, CDatabaseObject* p_pFeature, int p_nProjection);
// The feature's short name; empty for anything but a user feature.
const char* FeatureShortName(CDatabaseObject* p_pFeature);
