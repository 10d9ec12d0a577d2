/*
 * Writes one stored feature as a row of the summary table, 18 values in a fixed order, and gives a
 * feature's short name. Both answer false or empty when the object is not a CUserFeature or when
 * OROGRAF_HAS_USER_FEATURE is not defined.
 */
#include "app/FeatureSummaryRecord.h"

#include "foundation/ByteStream.h"

#ifdef OROGRAF_HAS_USER_FEATURE
#include "features/UserFeature.h"
#else
#include "features/DatabaseObject.h"
#endif

bool WriteFeatureSummaryRecord(CByteStream* p_pStream, CDatabaseObject* p_pFeature, int p_nProjection)
{
#ifdef OROGRAF_HAS_USER_FEATURE
    auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeature);
    if (!pFeature)
        return false;
    // A projection of 0 keeps the feature's own. Any other value is set before Root and the path
    // bounds are read.
    if (p_nProjection != 0)
        pFeature->SetProjection(static_cast<EProjection>(p_nProjection));
    // What the feature covers on the ground, in semicircles: its path, or
    // its position.
    const CWorldPoint wptRoot = pFeature->Root();
    // A point, or a track or route with an empty path, gets a box of one point: top and bottom are
    // its latitude, left and right its longitude.
    long nTop = wptRoot.Latitude(), nLeft = wptRoot.Longitude();
    long nBottom = nTop, nRight = nLeft;
    if (pFeature->IsTrackOrNavRoute() && pFeature->Path()->Count() > 0)
        pFeature->Path()->CalcBounds(nTop, nLeft, nBottom, nRight);
    p_pStream->WriteInteger(static_cast<int>(pFeature->Id()));
    p_pStream->WriteRawMBSString(FeatureFriendlyType(pFeature->Type()));
    p_pStream->WriteRawMBSString(pFeature->Name());
    p_pStream->WriteRawMBSString(pFeature->ShortName());
    p_pStream->WriteRawMBSString(pFeature->Group1());
    p_pStream->WriteRawMBSString(pFeature->Group2());
    p_pStream->WriteInteger(wptRoot.Longitude());
    p_pStream->WriteInteger(wptRoot.Latitude());
    p_pStream->WriteInteger(pFeature->ReportPrintOrder());
    // The bounds go out as left, top, right, bottom, each narrowed from long to int.
    p_pStream->WriteInteger(static_cast<int>(nLeft));
    p_pStream->WriteInteger(static_cast<int>(nTop));
    p_pStream->WriteInteger(static_cast<int>(nRight));
    p_pStream->WriteInteger(static_cast<int>(nBottom));
    p_pStream->WriteBool(pFeature->HideOnScreen());
    p_pStream->WriteInteger(pFeature->GPSProximity());
    p_pStream->WriteInteger(pFeature->Symbol());
    p_pStream->WriteInteger(static_cast<int>(pFeature->GPSColor()));
    p_pStream->WriteBool(pFeature->PresentPoint());
    return true;
#else
    (void)p_pStream;
    (void)p_pFeature;
    (void)p_nProjection;
    return false;
#endif
}

const char* FeatureShortName(CDatabaseObject* p_pFeature)
{
#ifdef OROGRAF_HAS_USER_FEATURE
    if (auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeature))
        return pFeature->ShortName();
#else
    (void)p_pFeature;
#endif
    // The literal lives for the whole program, so callers may keep the pointer.
    return "";
}
