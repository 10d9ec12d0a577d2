// GPS symbol codes and colour indices with their names.

#include "gps/records/GpsSymbols.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

TEST(GpsSymbols, TheTableHoldsEachCodeAndEachNameOnceInItsStoredOrder)
{
    std::set<int> setCodes;
    for (int i = 0; i < kGPSSymbolCount; ++i) {
        const SGPSSymbol& row = agsSymbols[i];
        EXPECT_EQ(row.nOrdinal, i);
        EXPECT_TRUE(setCodes.insert(row.nCode).second) << "code " << row.nCode << " twice";
        // Every row is found by its code and by its name in any case, so no
        // two names differ only in case.
        EXPECT_EQ(SymbolIndexOf(row.nCode), i) << row.szName;
        EXPECT_EQ(SymbolIndexOf(row.szName), i) << row.szName;
        EXPECT_STREQ(DescriptionFromSymbol(row.nCode), row.szName);
        EXPECT_EQ(SymbolFromDescription(row.szName), row.nCode) << row.szName;
    }

    // Rows the lists depend on: the ends, longer names ahead of the names
    // they begin with, numbered names in numeric order.
    struct Anchor {
        int iRow;
        const char* szName;
        int nCode;
    };
    const Anchor anchors[] = {
        {0, "Airport", 16384},        {2, "Anchor Prohibited", 184}, {3, "Anchor", 0},
        {21, "Car Rental", 8206},     {23, "Car", 170},              {59, "Custom 1", 7680},
        {68, "Custom 10", 7689},      {82, "Custom 24", 7703},       {106, "Geocache Found", 8256},
        {107, "Geocache", 8255},      {154, "Number 0, Blue", 8341}, {183, "Number 9, Red", 8330},
        {243, "Wrecker", 8253},       {244, "Zoo", 8219},
    };
    for (const Anchor& a : anchors) {
        EXPECT_STREQ(agsSymbols[a.iRow].szName, a.szName) << a.iRow;
        EXPECT_EQ(agsSymbols[a.iRow].nCode, a.nCode) << a.szName;
    }
}

TEST(GpsSymbols, LookupsByNameIgnoreCaseAndTakeBareNumbers)
{
    struct Case {
        const char* szText;
        int nCode;
        int iRow;
    };
    const Case cases[] = {
        {"Waypoint", 18, 241},
        {"WAYPOINT", 18, 241},
        {"custom 1", 7680, 59},
        {"pin, red", 8289, 195},
        {"42", 42, -1},          // a bare number is taken as a code, in the table or not
        {"0", 0, -1},
        {"Waypoints", -1, -1},
        {"Way point", -1, -1},
        {" 18", -1, -1},
        {"-5", -1, -1},
        {"4.5", -1, -1},
        {"", -1, -1},            // the empty text names no symbol, not code 0
        {nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        const char* szShown = c.szText ? c.szText : "(null)";
        EXPECT_EQ(SymbolFromDescription(c.szText), c.nCode) << szShown;
        EXPECT_EQ(SymbolIndexOf(c.szText), c.iRow) << szShown;
    }
}

TEST(GpsSymbols, LookupsByCode)
{
    EXPECT_STREQ(DescriptionFromSymbol(8289), "Pin, Red");
    EXPECT_STREQ(DescriptionFromSymbol(8292), "Block, Red");
    for (int n : {9999, -1, 7704, INT_MIN, INT_MAX}) {
        EXPECT_EQ(DescriptionFromSymbol(n), nullptr) << n;
        EXPECT_EQ(SymbolIndexOf(n), -1) << n;
    }
    EXPECT_EQ(SymbolIndexOf(16384), 0);
    EXPECT_EQ(SymbolIndexOf(0), 3);
}

TEST(GpsSymbols, ColourNamesAndTheirExactLookup)
{
    struct Case {
        const char* szFriendly;
        const char* szGPX;
    };
    const Case cases[kGPSColorCount] = {
        {"Black", "Black"},           {"Dark red", "DarkRed"},       {"Dark green", "DarkGreen"},
        {"Dark yellow", "DarkYellow"}, {"Dark blue", "DarkBlue"},    {"Dark magenta", "DarkMagenta"},
        {"Dark cyan", "DarkCyan"},    {"Light grey", "LightGrey"},   {"Dark grey", "DarkGrey"},
        {"Red", "Red"},               {"Green", "Green"},            {"Yellow", "Yellow"},
        {"Blue", "Blue"},             {"Magenta", "Magenta"},        {"Cyan", "Cyan"},
        {"White", "White"},           {"Transparent", "Transparent"},
    };
    for (int i = 0; i < kGPSColorCount; ++i) {
        const TGPSColor color = static_cast<TGPSColor>(i);
        EXPECT_STREQ(GPSColorFriendlyName(color), cases[i].szFriendly);
        EXPECT_STREQ(GPSColorGPXName(color), cases[i].szGPX);
        EXPECT_EQ(IndexOfGPXColor(cases[i].szFriendly), i);
        EXPECT_EQ(IndexOfGPXColor(cases[i].szGPX), i);
    }
    for (const char* sz : {"darkred", "DARKRED", "dark red", "LightGray", "DarkGray", "Light gray", "Grey", "",
                           static_cast<const char*>(nullptr)})
        EXPECT_EQ(IndexOfGPXColor(sz), -1) << (sz ? sz : "(null)");

    // A stored colour outside the table names the default colour.
    for (int n : {-1, 17, 255, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(GPSColorFriendlyName(static_cast<TGPSColor>(n)), "Black") << n;
        EXPECT_STREQ(GPSColorGPXName(static_cast<TGPSColor>(n)), "Black") << n;
    }
}
