/*
 * Translates feature types, label layouts and line styles between their numbers and display names
 * through three name tables indexed by the number. Numbers outside a table give the default type
 * or layout name, but null for a line style. Reverse look-ups need an exact, case-sensitive match.
 * The Get functions fill menu lists with names from the type table.
 */
#include "features/FeatureVocabulary.h"

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"

#include <cstring>

namespace {

// The order must follow TFeatureType because a type's number is its index here; the same holds for
// the two tables below.
constexpr const char* kaszFeatureTypeNames[kFeatureTypeCount] = {
    "Unassigned", "Hut", "Camp site", "Bivvy rock", "Track", "Route",
    "Place", "River crossing", "Bridge", "Information", "Navigation route", "Geocache",
};

constexpr const char* kaszLayoutNames[kLayoutCount] = {
    "Right level", "Right up", "Right down", "Centre up",
    "Centre down", "Left level", "Left up", "Left down",
};

constexpr const char* kaszLineStyleNames[kLineStyleCount] = {
    "Normal", "Thin", "Thick", "Extra thick",
    "Normal dashed", "Thin dashed", "Thick dashed", "Extra thick dashed",
};

// The index of the exactly equal name, or -1 (also for null).
int ExactIndexOf(const char* const* p_aszNames, int p_nCount, const char* p_szName)
{
    if (!p_szName)
        return -1;
    for (int i = 0; i < p_nCount; ++i) {
        // strcmp makes "place" miss "Place", and the first equal name wins.
        if (strcmp(p_aszNames[i], p_szName) == 0)
            return i;
    }
    return -1;
}

bool InTable(int p_n, int p_nCount)
{
    return p_n >= 0 && p_n < p_nCount;
}

}  // namespace

const char* FeatureFriendlyType(TFeatureType p_type)
{
    // Type 99 fails InTable, so the name at kDefaultFeatureType, "Place", is returned.
    return kaszFeatureTypeNames[InTable(p_type, kFeatureTypeCount) ? p_type : kDefaultFeatureType];
}

TFeatureType TypeFromName(const char* p_szName)
{
    const int i = ExactIndexOf(kaszFeatureTypeNames, kFeatureTypeCount, p_szName);
    return i < 0 ? kDefaultFeatureType : static_cast<TFeatureType>(i);
}

int FeatureClass(const char* p_szName)
{
    if (!p_szName)
        return eFeatureClassPoint;
    const CAsciiString strName(p_szName);
    // Null, and any text other than these names, gives the point class.
    if (strName == kaszFeatureTypeNames[eFeatureTrack] || strName == kaszFeatureTypeNames[eFeatureRoute])
        return eFeatureClassLine;
    if (strName == kaszFeatureTypeNames[eFeatureNavigationRoute])
        return eFeatureClassNavigationRoute;
    return eFeatureClassPoint;
}

int FeatureClass(TFeatureType p_type)
{
    switch (p_type) {
    case eFeatureTrack:
    case eFeatureRoute:
        return eFeatureClassLine;
    case eFeatureNavigationRoute:
        return eFeatureClassNavigationRoute;
    default:
        return eFeatureClassPoint;
    }
}

const char* LayoutFriendlyName(ELayout p_layout)
{
    return kaszLayoutNames[InTable(p_layout, kLayoutCount) ? p_layout : eLayoutRightLevel];
}

ELayout LayoutFromFriendlyName(const char* p_szName)
{
    const int i = ExactIndexOf(kaszLayoutNames, kLayoutCount, p_szName);
    return i < 0 ? eLayoutRightLevel : static_cast<ELayout>(i);
}

const char* LineStyleFriendlyName(ELineStyle p_style)
{
    return InTable(p_style, kLineStyleCount) ? kaszLineStyleNames[p_style] : nullptr;
}

ELineStyle LineStyleFromFriendlyName(const char* p_szName)
{
    // ExactIndexOf's -1 for no match is cast straight to the style, the not-set value.
    return static_cast<ELineStyle>(ExactIndexOf(kaszLineStyleNames, kLineStyleCount, p_szName));
}

void GetDrawableTypes(CAsciiStringVector* p_plist)
{
    p_plist->Clear();
    // The list is cleared first, so repeated calls do not pile up names.
    for (TFeatureType type : {eFeatureTrack, eFeatureRoute})
        p_plist->AddString(kaszFeatureTypeNames[type]);
}

void GetNavigationTypes(CAsciiStringVector* p_plist)
{
    p_plist->Clear();
    p_plist->AddString(kaszFeatureTypeNames[eFeatureNavigationRoute]);
}

void GetPointTypes(CAsciiStringVector* p_plist)
{
    p_plist->Clear();
    // Eight point types; Unassigned, the line types and Navigation route are left out.
    for (TFeatureType type : {eFeatureHut, eFeatureCampSite, eFeatureBivvyRock, eFeaturePlace,
                              eFeatureRiverCrossing, eFeatureBridge, eFeatureInformation, eFeatureGeocache})
        p_plist->AddString(kaszFeatureTypeNames[type]);
}
