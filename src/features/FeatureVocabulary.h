#pragma once
// The words of a user feature: its types and their classes, label layouts and
// line styles, with their display names and the defaults a new feature has.
// Every number here is stored as an int32 in the feature database, and a row
// may hold any number at all: the name look-ups below never index past their
// tables, so whatever a row holds is kept and written back unchanged.

#include "foundation/FeatureStyle.h"

#include <cstdint>

class CAsciiStringVector;

enum TFeatureType : int32_t {
    eFeatureUnassigned = 0,
    eFeatureHut = 1,
    eFeatureCampSite = 2,
    eFeatureBivvyRock = 3,
    eFeatureTrack = 4,
    eFeatureRoute = 5,
    eFeaturePlace = 6,
    eFeatureRiverCrossing = 7,
    eFeatureBridge = 8,
    eFeatureInformation = 9,
    eFeatureNavigationRoute = 10,
    eFeatureGeocache = 11,
};
inline constexpr int kFeatureTypeCount = 12;

// What a type is drawn and stored as.
enum EFeatureClass : int32_t {
    eFeatureClassPoint = 0,
    eFeatureClassLine = 1,
    eFeatureClassNavigationRoute = 2,
};

// Where a label stands relative to its symbol.
enum ELayout : int32_t {
    eLayoutRightLevel = 0,
    eLayoutRightUp = 1,
    eLayoutRightDown = 2,
    eLayoutCentreUp = 3,
    eLayoutCentreDown = 4,
    eLayoutLeftLevel = 5,
    eLayoutLeftUp = 6,
    eLayoutLeftDown = 7,
};
inline constexpr int kLayoutCount = 8;


// A new feature's values where they are not 0, false or empty.
inline constexpr TFeatureType kDefaultFeatureType = eFeaturePlace;
inline constexpr int kDefaultFontSize = 120;
// FontColor and TrackColor (0xTTBBGGRR) not set: all bits, stored as the text -1.
inline constexpr uint32_t kColorNotSet = 0xFFFFFFFFu;
inline constexpr ELineStyle kDefaultLineStyle = eLineStyleNotSet;
// SetName keeps at most this many characters; a name read from the store stays whole.
inline constexpr int kMaxFeatureNameLength = 100;
// Default names are this letter followed by a number in decimal ("Z17").
inline constexpr char kszDefaultNamePrefix[] = "Z";

// The display name of a type: "Unassigned" .. "Geocache"; any number outside
// the table gives the default's name, "Place".
const char* FeatureFriendlyType(TFeatureType p_type);
// The type whose name equals the text exactly (case matters); "Place" for
// any other text and for null.
TFeatureType TypeFromName(const char* p_szName);

// 1 for "Track" or "Route", 2 for "Navigation route" (ignoring case), else 0.
int FeatureClass(const char* p_szName);
// 1 for types 4 and 5, 2 for type 10, 0 for every other number.
int FeatureClass(TFeatureType p_type);

// "Right level" .. "Left down"; any number outside the table gives the
// default's name, "Right level".
const char* LayoutFriendlyName(ELayout p_layout);
// The layout whose name equals the text exactly; 0 for any other text and null.
ELayout LayoutFromFriendlyName(const char* p_szName);

// "Normal" .. "Extra thick dashed"; null for -1 (not set) and for any other
// number outside the table, so a caller shows no style rather than a wrong one.
const char* LineStyleFriendlyName(ELineStyle p_style);
// The style whose name equals the text exactly; -1 for any other text and null.
ELineStyle LineStyleFromFriendlyName(const char* p_szName);

// Each clears the list and adds the type names offered for that class, in
// menu order ("Unassigned" is never offered).
void GetDrawableTypes(CAsciiStringVector* p_plist);
void GetNavigationTypes(CAsciiStringVector* p_plist);
void GetPointTypes(CAsciiStringVector* p_plist);
