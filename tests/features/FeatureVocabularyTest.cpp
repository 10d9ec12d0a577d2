// Type, class, layout and line-style names of a user feature, and what a
// stored number outside their tables gives.

#include "features/FeatureVocabulary.h"

#include "foundation/StringLists.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Copies the list into a vector so gtest can compare the whole content in one check and print both
// sides when they differ.
std::vector<std::string> Names(CAsciiStringVector const& p_list)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_list.Count(); ++i)
        v.emplace_back(p_list.GetAtConst(i));
    return v;
}

}  // namespace

// One row per type in enum order: the loop checks that each row's type equals its index, so a
// reordered or inserted enum value fails here. Only Track and Route are class 1 and only
// Navigation route is class 2; every other type is 0.
TEST(FeatureVocabulary, EveryTypeHasItsNameAndClassAndReadsBackFromTheName)
{
    struct Case {
        TFeatureType type;
        const char* szName;
        int nClass;
    };
    const Case cases[] = {
        {eFeatureUnassigned, "Unassigned", 0}, {eFeatureHut, "Hut", 0},
        {eFeatureCampSite, "Camp site", 0},    {eFeatureBivvyRock, "Bivvy rock", 0},
        {eFeatureTrack, "Track", 1},           {eFeatureRoute, "Route", 1},
        {eFeaturePlace, "Place", 0},           {eFeatureRiverCrossing, "River crossing", 0},
        {eFeatureBridge, "Bridge", 0},         {eFeatureInformation, "Information", 0},
        {eFeatureNavigationRoute, "Navigation route", 2}, {eFeatureGeocache, "Geocache", 0},
    };
    // Fails to compile when a type is added without a row, so the loop covers the whole table.
    static_assert(std::size(cases) == kFeatureTypeCount);
    for (int i = 0; i < kFeatureTypeCount; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.type, i);
        EXPECT_STREQ(FeatureFriendlyType(c.type), c.szName) << i;
        EXPECT_EQ(TypeFromName(c.szName), c.type) << c.szName;
        EXPECT_EQ(FeatureClass(c.type), c.nClass) << i;
        EXPECT_EQ(FeatureClass(c.szName), c.nClass) << c.szName;
    }
}

TEST(FeatureVocabulary, NameLookupsOfTypes)
{
    // TypeFromName is exact; FeatureClass of a name ignores case.
    struct Case {
        const char* szName;
        TFeatureType type;
        int nClass;
    };
    // Every name misses the table in some way (case, a trailing space, a plural, empty or null),
    // so TypeFromName falls back to eFeaturePlace for all of them. FeatureClass still finds 1 and
    // 2 where only the case differs, but gives 0 for the rest.
    const Case cases[] = {
        {"hut", eFeaturePlace, 0},
        {"track", eFeaturePlace, 1},
        {"ROUTE", eFeaturePlace, 1},
        {"navigation Route", eFeaturePlace, 2},
        {"Hut ", eFeaturePlace, 0},
        {"Tracks", eFeaturePlace, 0},
        {"", eFeaturePlace, 0},
        {nullptr, eFeaturePlace, 0},
    };
    for (const Case& c : cases) {
        const char* szShown = c.szName ? c.szName : "(null)";
        EXPECT_EQ(TypeFromName(c.szName), c.type) << szShown;
        EXPECT_EQ(FeatureClass(c.szName), c.nClass) << szShown;
    }
}

TEST(FeatureVocabulary, StoredNumbersOutsideTheTablesGiveTheDefaultsNameOrNone)
{
    // 12 is kFeatureTypeCount, the first number past the table, as the static_assert above fixes.
    // The extremes catch an index check that overflows or lets negatives through. An unknown type
    // reads as Place, class 0.
    for (int n : {-1, 12, 99, INT_MIN, INT_MAX}) {
        const TFeatureType type = static_cast<TFeatureType>(n);
        EXPECT_STREQ(FeatureFriendlyType(type), "Place") << n;
        EXPECT_EQ(FeatureClass(type), 0) << n;
    }
    for (int n : {-1, 8, 1000, INT_MIN, INT_MAX})
        EXPECT_STREQ(LayoutFriendlyName(static_cast<ELayout>(n)), "Right level") << n;
    // Unlike types and layouts, an unknown line style has no name at all, so callers get nullptr
    // and must check for it.
    for (int n : {-1, -2, 8, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(LineStyleFriendlyName(static_cast<ELineStyle>(n)), nullptr) << n;
}

TEST(FeatureVocabulary, LayoutAndLineStyleNamesReadBackExactly)
{
    const char* const aszLayouts[] = {"Right level", "Right up", "Right down", "Centre up",
                                      "Centre down", "Left level", "Left up", "Left down"};
    for (int i = 0; i < kLayoutCount; ++i) {
        EXPECT_STREQ(LayoutFriendlyName(static_cast<ELayout>(i)), aszLayouts[i]);
        EXPECT_EQ(LayoutFromFriendlyName(aszLayouts[i]), i);
    }
    const char* const aszStyles[] = {"Normal",        "Thin",        "Thick",        "Extra thick",
                                     "Normal dashed", "Thin dashed", "Thick dashed", "Extra thick dashed"};
    for (int i = 0; i < kLineStyleCount; ++i) {
        EXPECT_STREQ(LineStyleFriendlyName(static_cast<ELineStyle>(i)), aszStyles[i]);
        EXPECT_EQ(LineStyleFromFriendlyName(aszStyles[i]), i);
    }
    // Name lookups are exact: a different case, the spelling Center, a trailing space, empty or
    // null all give the default value rather than a near match.
    for (const char* sz : {"right level", "Center up", "", "Right level ", static_cast<const char*>(nullptr)})
        EXPECT_EQ(LayoutFromFriendlyName(sz), eLayoutRightLevel) << (sz ? sz : "(null)");
    for (const char* sz : {"normal", "Extra Thick", "", "Dashed", static_cast<const char*>(nullptr)})
        EXPECT_EQ(LineStyleFromFriendlyName(sz), eLineStyleNotSet) << (sz ? sz : "(null)");
}

TEST(FeatureVocabulary, TypeListsReplaceTheListsContent)
{
    // The stale entry shows that each getter empties the list before filling it, rather than
    // appending.
    CAsciiStringVector list;
    list.AddString("stale");
    GetDrawableTypes(&list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Track", "Route"}));
    GetNavigationTypes(&list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Navigation route"}));
    // Point types come in enum order, leaving out Unassigned, Track, Route and Navigation route.
    GetPointTypes(&list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Hut", "Camp site", "Bivvy rock", "Place", "River crossing",
                                                     "Bridge", "Information", "Geocache"}));
}
