// Typed coordinates: the shapes users and files write positions in, the order
// rules that decide which value is the latitude, abbreviated grid references,
// map sheet codes, NMEA fields, and bad input that must fail cleanly.
#include "geodesy/CoordinateText.h"

#include "foundation/MemoryTable.h"
#include "geodesy/DatumShift.h"

#include "DegreesMinutesPairs.h"
#include "TypedPositions.h"
#include "GeodesyTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace geodesytest;

CWorldPoint GridPoint(int p_nEast, int p_nNorth, EProjection p_proj)
{
    CWorldPoint pt;
    EXPECT_TRUE(pt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, p_proj));
    return pt;
}

// Wellington, where the coordinate search would have its view centre.
CWorldPoint WellingtonNZTM()
{
    return GridPoint(1748776, 5427998, eProjNZTM);
}

bool Parse(std::string const& p_str1, std::string const& p_str2, EDisplayFormat p_format, CWorldPoint& p_pt,
           CWorldPoint const& p_ptReference = WellingtonNZTM(), CMemoryTable* p_pSheets = nullptr)
{
    return StrToWorldCoord(p_str1.data(), p_str1.size(), p_str2.data(), p_str2.size(), p_pt, p_format, p_ptReference,
                           p_pSheets);
}

struct SLatLonCase {
    EDisplayFormat format;
    std::string str1, str2;
    double dLat, dLon;
};

TEST(StrToWorldCoord, LatitudeLongitudeShapes)
{
    SLatLonCase const aCases[] = {
        // The minus sign marks the second value as the latitude.
        {eDisplayWGS84, "174.5", "-41.2", -41.2, 174.5},
        // A minus in front counts as a latitude mark too: the first order puts
        // 174.5 in the latitude, which fails, and the swapped order is taken.
        {eDisplayNZGD2000, "-41.2", "174.5", -41.2, 174.5},
        // WGS84 has no window, but a latitude beyond 90° is no position.
        {eDisplayWGS84, "-41.2", "174.5", -41.2, 174.5},
        {eDisplayWGS84, "45", "120", 45, 120},
        // Without hemisphere words the east/longitude field comes first.
        {eDisplayNone, "10", "20", 20, 10},
        {eDisplayNZGD2000, "E174 30", "S41 15", -41.25, 174.5},
        {eDisplayNZGD2000, "e174 30", "s41 15", -41.25, 174.5},
        {eDisplayNZGD2000, "SOUTH 41.25", "EAST 174.5", -41.25, 174.5},
        // Sixty minutes are still accepted.
        {eDisplayNZGD2000, "174 30", "-41 60", -42, 174.5},
        // Five numbers: degrees, minutes and seconds, then degrees and minutes.
        {eDisplayNZGD2000, "174 30 36", "-41 15", -41.25, 174 + 30.0 / 60 + 36.0 / 3600},
        {eDisplayNZGD2000, "174 30 36", "-41 15 18", -(41 + 15.0 / 60 + 18.0 / 3600), 174 + 30.0 / 60 + 36.0 / 3600},
        // The full stop is part of a number, never a separator.
        {eDisplayNZGD2000, "174.30", "-41.15", -41.15, 174.3},
        // Each byte of the mark E2 88 9E separates on its own ...
        {eDisplayNZGD2000, "174\xE2\x88\x9E" "30", "S41\x9E" "15\x88", -41.25, 174.5},
        // ... as do the bytes of the degree sign the display texts print
        // (C2 B0) and of any other character beyond ASCII.
        {eDisplayNZGD2000, "174\xC2\xB0" "30", "-41\xC2\xB0" "15", -41.25, 174.5},
        {eDisplayNZGD2000, "174\xB0" "30", "S41\xBA" "15\xE2\x80\xB2", -41.25, 174.5},
        {eDisplayNZGD2000, "-176.5597", "-43.9535", -43.9535, -176.5597},
        {eDisplayUTM4, "W159 46.5", "S21 12.45", -(21 + 12.45 / 60), -(159 + 46.5 / 60)},
        {eDisplayCITM, "W176 33.582", "S43 57.21", -(43 + 57.21 / 60), -(176 + 33.582 / 60)},
        // The text ends at a NUL byte.
        {eDisplayWGS84, std::string("174.5\0" "99", 8), "-41.2", -41.2, 174.5},
        // 180° is the meridian of -2^31 semicircles.
        {eDisplayWGS84, "180", "-41", -41, 180},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str1 + "' '" + c.str2 + "'");
        CWorldPoint pt = GridPoint(1748776, 5427998, eProjNZTM);
        pt.SetAltitude(55);
        ASSERT_TRUE(Parse(c.str1, c.str2, c.format, pt));
        EXPECT_EQ(pt.Latitude(), Semi(c.dLat));
        EXPECT_EQ(pt.Longitude(), c.dLon == 180 ? INT_MIN : Semi(c.dLon));
        EXPECT_EQ(pt.Projection(), eProjNone);
        EXPECT_EQ(pt.Altitude(), 0);
    }
}

TEST(StrToWorldCoord, NZGD49DegreesAreShiftedToNZGD2000)
{
    double dLat = 0, dLon = 0;
    ASSERT_TRUE(NZGD49ToNZGD2000(-(41 + 17.1 / 60), 174 + 46.56 / 60, dLat, dLon));
    int nLat = 0, nLon = 0;
    ASSERT_TRUE(DegreesToSemiCircles(dLat, dLon, nLat, nLon));
    for (EDisplayFormat format : {eDisplayNZGD49, eDisplayNZMG}) {
        CWorldPoint pt;
        ASSERT_TRUE(Parse("E174 46.56", "S41 17.1", format, pt));
        EXPECT_EQ(pt.Latitude(), nLat);
        EXPECT_EQ(pt.Longitude(), nLon);
    }
}

struct SGridCase {
    EDisplayFormat format;
    std::string str1, str2;
    CWorldPoint ptReference;
    EProjection proj;
    int nEast, nNorth;
};

TEST(StrToWorldCoord, GridCoordinatesAndAbbreviatedReferences)
{
    const CWorldPoint ptNZMGReference = GridPoint(2667000, 6478000, eProjNZMG);
    SGridCase const aCases[] = {
        {eDisplayNZTM, "1725676", "5432405", WellingtonNZTM(), eProjNZTM, 1725676, 5432405},
        // The order is found by the grid window.
        {eDisplayNZTM, "5432405", "1725676", WellingtonNZTM(), eProjNZTM, 1725676, 5432405},
        {eDisplayNZGD2000, "1725676", "5432405", WellingtonNZTM(), eProjNZTM, 1725676, 5432405},
        {eDisplayUTM4, "E0500000", "N7650000", WellingtonNZTM(), eProjUTM4, 500000, 7650000},
        // Six figures: hundreds of metres, completed to the nearest 100 km
        // square of the reference (east 45300 m away against 54700).
        {eDisplayNZMG, "123456", "", ptNZMGReference, eProjNZMG, 2712300, 6445600},
        {eDisplayNZMG, "123", "456", ptNZMGReference, eProjNZMG, 2712300, 6445600},
        // The reference is taken into the format's grid first.
        {eDisplayNZMG, "123456", "", GridPoint(1757000, 5920000, eProjNZTM), eProjNZMG, 2712300, 6445600},
        // Eight figures: tens of metres.
        {eDisplayNZTM, "1234 5678", "", WellingtonNZTM(), eProjNZTM, 1712340, 5456780},
        {eDisplayNZTM, "12345678", "", WellingtonNZTM(), eProjNZTM, 1712340, 5456780},
        // E and N, as the program writes grid positions, keep figures a
        // reference or a grid coordinate, in one field or two, either order.
        {eDisplayNZTM, "E1234 N5678", "", WellingtonNZTM(), eProjNZTM, 1712340, 5456780},
        {eDisplayNZTM, "E1234", "N5678", WellingtonNZTM(), eProjNZTM, 1712340, 5456780},
        {eDisplayNZTM, "N5678", "E1234", WellingtonNZTM(), eProjNZTM, 1712340, 5456780},
        {eDisplayNZTM, "E123 N456", "", WellingtonNZTM(), eProjNZTM, 1712300, 5445600},
        {eDisplayNZTM, "", "E123 N456", WellingtonNZTM(), eProjNZTM, 1712300, 5445600},
        {eDisplayNZMG, "E123 N456", "", ptNZMGReference, eProjNZMG, 2712300, 6445600},
        {eDisplayNZMG, "E1234", "N5678", ptNZMGReference, eProjNZMG, 2712340, 6456780},
        {eDisplayNZTM, "NZTM E1692000 N5648000", "", WellingtonNZTM(), eProjNZTM, 1692000, 5648000},
        {eDisplayNZTM, "N5648000", "E1692000", WellingtonNZTM(), eProjNZTM, 1692000, 5648000},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str1 + "' '" + c.str2 + "'");
        CWorldPoint pt;
        ASSERT_TRUE(Parse(c.str1, c.str2, c.format, pt, c.ptReference));
        EXPECT_EQ(pt.Projection(), c.proj);
        EXPECT_EQ(pt.East(), c.nEast);
        EXPECT_EQ(pt.North(), c.nNorth);
    }
}

// Degrees and whole minutes are never an abbreviated grid reference, however
// many characters the two values take together ("174"+"2" and "39"+"16" are
// four each, as the figures of an eight-figure reference would be).
TEST(StrToWorldCoord, DegreesAndWholeMinutesAreNoGridReference)
{
    std::vector<testsupport::SDegreesMinutesPair> vPairs(std::begin(testsupport::kaDegreesMinutesPairs),
                                                         std::end(testsupport::kaDegreesMinutesPairs));
    // Two-figure minutes on the longitude, one on the latitude, and the
    // fields typed the other way round or in small letters.
    vPairs.push_back({"E174 16", "S39 2", -(39 + 2.0 / 60), 174 + 16.0 / 60});
    vPairs.push_back({"S39 16", "E174 2", -(39 + 16.0 / 60), 174 + 2.0 / 60});
    vPairs.push_back({"e174 2", "s39 16", -(39 + 16.0 / 60), 174 + 2.0 / 60});
    // Every format whose window holds Taranaki reads them as degrees.
    for (EDisplayFormat format :
         {eDisplayNone, eDisplayNZMG, eDisplayNZTM, eDisplayNZGD49, eDisplayNZGD2000, eDisplayWGS84}) {
        for (auto const& c : vPairs) {
            SCOPED_TRACE(FriendlyDisplayFormat[format] + std::string(" '") + c.szLon + "' '" + c.szLat + "'");
            double dLat = c.dLat, dLon = c.dLon;
            if (format == eDisplayNZMG || format == eDisplayNZGD49) {
                ASSERT_TRUE(NZGD49ToNZGD2000(c.dLat, c.dLon, dLat, dLon));
            }
            CWorldPoint pt;
            ASSERT_TRUE(Parse(c.szLon, c.szLat, format, pt));
            EXPECT_EQ(pt.Projection(), eProjNone);
            EXPECT_NEAR(Degrees(pt.Latitude()), dLat, 1e-6);
            EXPECT_NEAR(Degrees(pt.Longitude()), dLon, 1e-6);
        }
    }

    // The other hemispheres, where no window stands in the way.
    SLatLonCase const aElsewhere[] = {
        {eDisplayWGS84, "W174 2", "N39 16", 39 + 16.0 / 60, -(174 + 2.0 / 60)},
        {eDisplayNone, "W174 2", "N39 16", 39 + 16.0 / 60, -(174 + 2.0 / 60)},
        {eDisplayWGS84, "-174 2", "+39 16", 39 + 16.0 / 60, -(174 + 2.0 / 60)},
        // Decimal degrees of four characters each are no reference either.
        {eDisplayWGS84, "12.5", "45.5", 45.5, 12.5},
    };
    for (auto const& c : aElsewhere) {
        SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str1 + "' '" + c.str2 + "'");
        CWorldPoint pt;
        ASSERT_TRUE(Parse(c.str1, c.str2, c.format, pt));
        EXPECT_NEAR(Degrees(pt.Latitude()), c.dLat, 1e-6);
        EXPECT_NEAR(Degrees(pt.Longitude()), c.dLon, 1e-6);
    }
}

// Positions as people type them, each field read on its own: every case in
// every format whose window holds Taranaki and with the fields either way
// round; NZGD49 and NZMG take the degrees in NZGD49.
TEST(StrToWorldCoord, EachFieldIsOneValueInEitherOrder)
{
    for (EDisplayFormat format : {eDisplayNZTM, eDisplayNZGD2000, eDisplayWGS84, eDisplayNZGD49, eDisplayNZMG}) {
        for (auto const& c : testsupport::kaTypedPositions) {
            double dLat = c.dLat, dLon = c.dLon;
            if (format == eDisplayNZGD49 || format == eDisplayNZMG) {
                ASSERT_TRUE(NZGD49ToNZGD2000(c.dLat, c.dLon, dLat, dLon));
            }
            for (bool bSwapped : {false, true}) {
                std::string const str1 = bSwapped ? c.szLat : c.szLon;
                std::string const str2 = bSwapped ? c.szLon : c.szLat;
                SCOPED_TRACE(FriendlyDisplayFormat[format] + std::string(" '") + str1 + "' '" + str2 + "'");
                CWorldPoint pt;
                ASSERT_TRUE(Parse(str1, str2, format, pt));
                EXPECT_NEAR(Degrees(pt.Latitude()), dLat, 1e-6);
                EXPECT_NEAR(Degrees(pt.Longitude()), dLon, 1e-6);
            }
        }
    }
}

// One field holding a whole position, as pasted or as the program writes it
// on one line; the other field is empty (either one).
TEST(StrToWorldCoord, OneFieldHoldsAWholePosition)
{
    struct {
        EDisplayFormat format;
        std::string str;
        double dLat, dLon;
    } const aCases[] = {
        {eDisplayWGS84, "-39.275, 174.0375", -39.275, 174.0375},
        {eDisplayNZGD2000, "174.0375 -39.275", -39.275, 174.0375},
        {eDisplayNZGD2000, "S39 16.5 E174 2.25", -(39 + 16.5 / 60), 174.0375},
        {eDisplayNZGD2000, "39 16.5 S 174 2.25 E", -(39 + 16.5 / 60), 174.0375},
        {eDisplayNZGD2000, "39.275S 174.0375E", -39.275, 174.0375},
        {eDisplayNZGD2000, "-39 16 30, 174 2 15", -(39 + 16.5 / 60), 174.0375},
        {eDisplayNZTM, "NZGD2000 E174\xC2\xB0" "30.000' S41\xC2\xB0" "15.000' ", -41.25, 174.5},
        {eDisplayWGS84, "W159.77500\xC2\xB0 S21.20750\xC2\xB0", -21.2075, -159.775},
        {eDisplayWGS84, "N47 22.600 E8 32.500", 47 + 22.6 / 60, 8 + 32.5 / 60},
    };
    for (auto const& c : aCases) {
        for (bool bSecond : {false, true}) {
            SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str + "'" + (bSecond ? " second" : ""));
            CWorldPoint pt;
            ASSERT_TRUE(bSecond ? Parse("", c.str, c.format, pt) : Parse(c.str, " ", c.format, pt));
            EXPECT_NEAR(Degrees(pt.Latitude()), c.dLat, 1e-6);
            EXPECT_NEAR(Degrees(pt.Longitude()), c.dLon, 1e-6);
        }
    }
}

TEST(StrToWorldCoord, RefusalsLeaveThePointAlone)
{
    struct {
        EDisplayFormat format;
        std::string str1, str2;
    } const aCases[] = {
        // A whole position in one field with a number in the other.
        {eDisplayNZGD2000, "174.5 -41.2", "7"},
        // Two hemispheres of one kind, or two marks on one value.
        {eDisplayNZGD2000, "S41 30", "S39 16"},
        {eDisplayNZGD2000, "E174 30", "W174 45"},
        {eDisplayNZGD2000, "174 30 E", "S-41"},
        // A sign between the numbers of one value.
        {eDisplayNZGD2000, "174 -30", "S41"},
        // Words that name no sheet beside a whole position.
        {eDisplayNZGD2000, "abc", "S39 16.5 E174 2.25"},
        // Three numbers in one field divide no way.
        {eDisplayWGS84, "39 16 174", ""},
        {eDisplayNZGD2000, "174 30", "-41 61"},
        {eDisplayNZGD2000, "174 61", "-41 30"},
        {eDisplayNZGD2000, "174 30 61", "-41 30"},
        {eDisplayNZGD2000, "12345", ""},
        {eDisplayNZGD2000, "", ""},
        {eDisplayNZGD2000, "S E", "-+"},
        // Inside the NZTM window the parser knows, outside the projection's.
        {eDisplayNZTM, "2400000", "5500000"},
        // No grid for None, and no degrees outside a format's window.
        {eDisplayNone, "1725676", "5432405"},
        {eDisplayNZGD2000, "150", "-41"},
        {eDisplayWGS84, "100.5", "120.5"},
        {eDisplayNZGD2000, "999", "41"},
        {eDisplayNZTM, std::string(400, '9'), "5432405"},
        {eDisplayCITM, "99999999999", "5131343"},
        {eDisplayNZGD2000, std::string("\0" "174.5", 6), "-41.2"},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str1 + "' '" + c.str2 + "'");
        CWorldPoint pt = WellingtonNZTM();
        pt.SetAltitude(55);
        pt.SetTime(45000.5);
        EXPECT_FALSE(Parse(c.str1, c.str2, c.format, pt));
        EXPECT_EQ(pt.East(), 1748776);
        EXPECT_EQ(pt.North(), 5427998);
        EXPECT_EQ(pt.Projection(), eProjNZTM);
    }
}

// Typos a lenient reader would read as another place, each beside the same
// text well formed: a number has one decimal point and is read whole, a word
// glued to digits is a hemisphere's or refused, only the last part of an
// angle has decimals, a typographic dash is the minus it stands for.
TEST(StrToWorldCoord, MalformedTextsAreRefusedAndTheirNeighboursReadExactly)
{
    constexpr double kdRefused = 999;
    const double dLat3016 = -(41 + 5.9 / 60);
    SLatLonCase const aCases[] = {
        // Decimal points.
        {eDisplayNZGD2000, "174.5", "-41..5", kdRefused, 0},
        {eDisplayNZGD2000, "174.5", "-41.5", -41.5, 174.5},
        {eDisplayNZGD2000, "174.5", ".", kdRefused, 0},
        {eDisplayNZGD2000, "170.59.34", "-41.5", kdRefused, 0},
        {eDisplayNZGD2000, "170 59 34", "-41.5", -41.5, 170 + 59.0 / 60 + 34.0 / 3600},
        {eDisplayNZGD2000, "E174", "41.5.9 S", kdRefused, 0},
        {eDisplayNZGD2000, "E174", "41 5.9 S", dLat3016, 174},
        {eDisplayNZGD2000, "E167  ..25.66'", "S45 30", kdRefused, 0},
        {eDisplayNZGD2000, "E167  25.66'", "S45 30", -45.5, 167 + 25.66 / 60},
        // A full stop ending the text ends a sentence; two are a typo.
        {eDisplayNZGD2000, "174.5", "-41.5.", -41.5, 174.5},
        {eDisplayNZGD2000, "E174.", "S41.", -41, 174},
        {eDisplayNZGD2000, "174.5", "-41.5..", kdRefused, 0},
        {eDisplayNZGD2000, "174.5", "41.5 S.", -41.5, 174.5},
        // Words glued to digits.
        {eDisplayWGS84, "East 174.22", "South42 49.0", -(42 + 49.0 / 60), 174.22},
        {eDisplayWGS84, "East174.22", "42SOUTH 49.0", kdRefused, 0},
        {eDisplayWGS84, "East174.22", "42 49.0SOUTH", -(42 + 49.0 / 60), 174.22},
        {eDisplayWGS84, "12.0299 S East60\xC2\xB0 14.92\xE2\x80\xB2", "", -12.0299, 60 + 14.92 / 60},
        {eDisplayNZGD2000, "E174 X2", "S39 16", kdRefused, 0},
        {eDisplayNZGD2000, "E174 2X", "S39 16", kdRefused, 0},
        {eDisplayNZGD2000, "E174 2", "S39 16", -(39 + 16.0 / 60), 174 + 2.0 / 60},
        {eDisplayNZGD2000, "174 45 E", "39 30 SS", kdRefused, 0},
        {eDisplayNZGD2000, "174 45 E", "39 30 SOUHT", kdRefused, 0},
        {eDisplayNZGD2000, "174 45 E", "39 30 S", -39.5, 174.75},
        {eDisplayNZGD2000, "E174 2.25", "S39.5S", kdRefused, 0},
        // Hexadecimal and exponents are no numbers here.
        {eDisplayWGS84, "0x10", "-41", kdRefused, 0},
        {eDisplayWGS84, "174.5", "-4E1", kdRefused, 0},
        {eDisplayWGS84, "174.5", "-40", -40, 174.5},
        // Only the last part of an angle has decimals.
        {eDisplayNZGD2000, "E174", "S39.1 10", kdRefused, 0},
        {eDisplayNZGD2000, "E174", "S39 10", -(39 + 10.0 / 60), 174},
        {eDisplayNZGD2000, "E174", "S39 16.5 30", kdRefused, 0},
        {eDisplayNZGD2000, "E174", "S39 16 30.5", -(39 + (16 + 30.5 / 60) / 60), 174},
        {eDisplayNZGD2000, "S39.5 16 E174 2", "", kdRefused, 0},
        // Typographic dashes are minus signs: U+2212, U+2013, and the en dash of
        // Windows-1252.
        {eDisplayWGS84, "174.7762", "\xE2\x88\x92" "41.2865", -41.2865, 174.7762},
        {eDisplayWGS84, "174.7762", "\xE2\x80\x93" "41.2865", -41.2865, 174.7762},
        {eDisplayWGS84, "174.7762", "\x96" "41.2865", -41.2865, 174.7762},
        {eDisplayWGS84, "\xE2\x88\x92" "41.2865 174.7762", "", -41.2865, 174.7762},
        {eDisplayWGS84, "174.7762", "-41.2865", -41.2865, 174.7762},
        // Labels pasted with the values are passed over.
        {eDisplayWGS84, "Lon: 174.7762", "Lat: -41.2865", -41.2865, 174.7762},
        {eDisplayWGS84, "Lat: -41.2865, Long: 174.7762", "", -41.2865, 174.7762},
        {eDisplayWGS84, "Lon: 174.7762", "Lat: -41..2865", kdRefused, 0},
        // The words and letters the program writes still read.
        {eDisplayNZTM, "NZGD2000 E174\xC2\xB0" "2.250' S39\xC2\xB0" "16.500'", "", -(39 + 16.5 / 60), 174.0375},
        {eDisplayWGS84, "WGS84 E174.03750\xC2\xB0 S39.27500\xC2\xB0", "", -39.275, 174.0375},
        {eDisplayNZGD2000, "WGS84 E174.03750\xC2\xB0 S39.27500\xC2\xB0", "", -39.275, 174.0375},
        // A name that says the texts are another datum's or grid's.
        {eDisplayNZGD49, "WGS84 E174.03750\xC2\xB0 S39.27500\xC2\xB0", "", kdRefused, 0},
        {eDisplayNZGD2000, "NZGD49 E174.03750\xC2\xB0 S39.27500\xC2\xB0", "", kdRefused, 0},
        {eDisplayNZTM, "UTM4 E1748776 N5427998", "", kdRefused, 0},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str1 + "' '" + c.str2 + "'");
        CWorldPoint pt = WellingtonNZTM();
        const bool bRead = Parse(c.str1, c.str2, c.format, pt);
        if (c.dLat == kdRefused) {
            EXPECT_FALSE(bRead) << Degrees(pt.Latitude()) << ", " << Degrees(pt.Longitude());
            EXPECT_EQ(pt.East(), 1748776);
            continue;
        }
        ASSERT_TRUE(bRead);
        EXPECT_EQ(pt.Latitude(), Semi(c.dLat));
        EXPECT_EQ(pt.Longitude(), Semi(c.dLon));
    }

    // A grid coordinate is one number too.
    CWorldPoint pt;
    EXPECT_FALSE(Parse("1748776..5", "5427998", eDisplayNZTM, pt));
    EXPECT_FALSE(Parse("1748776.5.1", "5427998", eDisplayNZTM, pt));
    ASSERT_TRUE(Parse("1748776.5", "5427998", eDisplayNZTM, pt));
    EXPECT_EQ(pt.East(), 1748776);
    EXPECT_EQ(pt.North(), 5427998);
}

// What a text reads as: refused, a latitude and longitude, or a grid
// position (east and north, with PROJ's latitude and longitude of it).
struct SReading {
    EDisplayFormat format;
    std::string str1, str2;
    double dLat = kdRefused, dLon = 0;
    int nEast = 0, nNorth = 0;
    static constexpr double kdRefused = 999;
};

// NZTM 1748736 5427916 in Wellington, and where cs2cs (EPSG:2193 to
// EPSG:4167) puts it.
constexpr double kdLatNZTM = -41.286504229, kdLonNZTM = 174.776205452;

SReading Grid(EDisplayFormat p_format, std::string const& p_str1, std::string const& p_str2)
{
    return {p_format, p_str1, p_str2, kdLatNZTM, kdLonNZTM, 1748736, 5427916};
}

SReading Refused(EDisplayFormat p_format, std::string const& p_str1, std::string const& p_str2)
{
    return {p_format, p_str1, p_str2};
}

void ExpectReadings(std::vector<SReading> const& p_vCases, CWorldPoint const& p_ptReference = WellingtonNZTM(),
                    CMemoryTable* p_pSheets = nullptr)
{
    for (SReading const& c : p_vCases) {
        SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str1 + "' '" + c.str2 + "'");
        CWorldPoint pt = WellingtonNZTM();
        const bool bRead = Parse(c.str1, c.str2, c.format, pt, p_ptReference, p_pSheets);
        if (c.dLat == SReading::kdRefused) {
            EXPECT_FALSE(bRead) << Degrees(pt.Latitude()) << ", " << Degrees(pt.Longitude());
            EXPECT_EQ(pt.East(), 1748776);
            continue;
        }
        ASSERT_TRUE(bRead);
        if (c.nEast != 0) {
            EXPECT_EQ(pt.Projection(), eProjNZTM);
            EXPECT_EQ(pt.East(), c.nEast);
            EXPECT_EQ(pt.North(), c.nNorth);
            EXPECT_NEAR(pt.LatitudeAsDegrees(), c.dLat, 1e-7);
            EXPECT_NEAR(pt.LongitudeAsDegrees(), c.dLon, 1e-7);
            continue;
        }
        EXPECT_EQ(pt.Latitude(), Semi(c.dLat));
        EXPECT_EQ(pt.Longitude(), Semi(c.dLon));
    }
}

const std::string kstrDegree = "\xC2\xB0", kstrPrime = "\xE2\x80\xB2", kstrDoublePrime = "\xE2\x80\xB3";
const std::string kstrEnDash = "\xE2\x80\x93";

// The units and labels people write beside a position, as New Zealand grid
// positions are printed and positions are pasted, are passed over or say
// what they name (mE, Easting and Lat the axis, deg the part); any other
// word is still refused.
TEST(StrToWorldCoord, UnitsAndLabelsWrittenWithAPositionRead)
{
    const double dLat = -(41 + 17.0 / 60 + 11.4 / 3600), dLon = 174 + 46.0 / 60 + 34.3 / 3600;
    ExpectReadings({
        Grid(eDisplayNZTM, "1748736", "5427916"),
        Grid(eDisplayNZTM, "1748736mE 5427916mN", ""),
        Grid(eDisplayNZTM, "", "1748736mE 5427916mN"),
        Grid(eDisplayNZGD2000, "1748736mE 5427916mN", ""),
        Grid(eDisplayNZTM, "1748736mE", "5427916mN"),
        Grid(eDisplayNZTM, "5427916mN", "1748736mE"),
        Grid(eDisplayNZTM, "1748736 mE", "5427916 mN"),
        Grid(eDisplayNZTM, "1748736m", "5427916m"),
        Grid(eDisplayNZTM, "1748736 m", "5427916 m"),
        Grid(eDisplayNZTM, "Easting 1748736", "Northing 5427916"),
        Grid(eDisplayNZTM, "Northing 5427916", "Easting 1748736"),
        Grid(eDisplayNZTM, "Easting: 1748736, Northing: 5427916", ""),
        Grid(eDisplayNZTM, "E1748736 N5427916", ""),
        Grid(eDisplayNZTM, "NZTM2000 E1748736 N5427916", ""),
        Grid(eDisplayNZTM, "NZTM E1748736 N5427916", ""),
        Refused(eDisplayNZTM, "1748736mE", "5427916mE"),
        Refused(eDisplayNZTM, "Easting 1748736", "Easting 5427916"),
        Refused(eDisplayNZTM, "1748736 mS", "5427916 mN"),
        Refused(eDisplayNZTM, "1748736 ft", "5427916 ft"),
        // Metres make a grid coordinate, never degrees.
        Refused(eDisplayNZGD2000, "174.7762m", "41.2865m"),
        {eDisplayWGS84, "41 17 11.4 S", "174 46 34.3 E", dLat, dLon},
        {eDisplayWGS84, "41 deg 17' 11.4\" S", "174 deg 46' 34.3\" E", dLat, dLon},
        {eDisplayWGS84, "41 degrees 17 minutes 11.4 seconds S", "174 degrees 46 min 34.3 sec E", dLat, dLon},
        {eDisplayWGS84, "-41.2865, 174.7762", "", -41.2865, 174.7762},
        {eDisplayWGS84, "GPS: -41.2865, 174.7762", "", -41.2865, 174.7762},
        {eDisplayNZGD2000, "Location: -41.2865, 174.7762", "", -41.2865, 174.7762},
        {eDisplayNZGD2000, "Coordinates: -41.2865, 174.7762", "", -41.2865, 174.7762},
        {eDisplayNZGD2000, "Position -41.2865 174.7762", "", -41.2865, 174.7762},
        {eDisplayWGS84, "WGS 84: -41.2865, 174.7762", "", -41.2865, 174.7762},
        {eDisplayNZGD2000, "NZGD-2000 -41.2865, 174.7762", "", -41.2865, 174.7762},
        Refused(eDisplayWGS84, "GPX: -41.2865, 174.7762", ""),
        Grid(eDisplayNZTM, "X: 1748736 Y: 5427916", ""),
        Grid(eDisplayNZTM, "X=1748736", "Y=5427916"),
        Refused(eDisplayNZTM, "X 1748736", "Y 5427916"),
        Refused(eDisplayWGS84, "174.7762", "41.2865 X"),
        Refused(eDisplayNZGD2000, "174 45 E", "39 30 SOUHT"),
        // A label names the axis, where no window tells.
        {eDisplayWGS84, "Lat: 10", "Lon: 20", 10, 20},
        {eDisplayWGS84, "Lon: 20", "Lat: 10", 10, 20},
        {eDisplayWGS84, "Lat/Lon: 10, 20", "", 10, 20},
        {eDisplayWGS84, "Lon, Lat: 20, 10", "", 10, 20},
        Refused(eDisplayWGS84, "Lat: 10", "Lat: 20"),
        Refused(eDisplayWGS84, "Lat: E10", "20"),
    });

    // A grid reference after its label and sheet.
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromBinFile(testsupport::Fixture("coords/Sheets.dat").c_str(), nullptr));
    const SReading sheet{eDisplayNZTM, "", "", -41.195755943, 174.770935040, 1748500, 5438000};
    auto withSheet = [&sheet](std::string const& p_str) {
        SReading c = sheet;
        c.str1 = p_str;
        return c;
    };
    ExpectReadings({withSheet("BQ31 485380"), withSheet("Grid ref BQ31 485380"), withSheet("GR BQ31 485 380"),
                    withSheet("Grid reference: BQ31 485380")},
                   GridPoint(1748000, 5922000, eProjNZTM), &sheets);
}

// A dash with blanks on both sides between two values typed into one field
// divides them as a comma does; a dash is a minus only where one can stand.
// An em dash before a number is a minus, as the en dash is.
TEST(StrToWorldCoord, ADashBetweenTwoValuesDividesThem)
{
    std::vector<SReading> vCases;
    for (EDisplayFormat format : {eDisplayNZGD2000, eDisplayWGS84}) {
        for (std::string strDash : {kstrEnDash, std::string("-"), std::string("\xE2\x80\x90"),
                                    std::string("\xE2\x80\x91"), std::string("\xE2\x80\x94")}) {
            vCases.push_back({format, "-41.2865 " + strDash + " 174.7762", "", -41.2865, 174.7762});
            vCases.push_back({format, "", "-36.8485 " + strDash + " 174.7633", -36.8485, 174.7633});
            vCases.push_back({format, "Lat: -41.2865 " + strDash + " Lon: 174.7762", "", -41.2865, 174.7762});
            vCases.push_back({format, "S41 17.190 " + strDash + " E174 46.572", "", -(41 + 17.19 / 60),
                              174 + 46.572 / 60});
            vCases.push_back(Refused(format, "-41.2865" + strDash + " 174.7762", ""));
            vCases.push_back(Refused(format, "-41.2865 " + strDash + strDash + " 174.7762", ""));
        }
        vCases.push_back({format, "-41.2865, 174.7762", "", -41.2865, 174.7762});
        vCases.push_back({format, "S41 17.190, E174 46.572", "", -(41 + 17.19 / 60), 174 + 46.572 / 60});
    }
    // A minus after the dash is the second value's.
    vCases.push_back({eDisplayWGS84, "-41.2865 " + kstrEnDash + " -174.7762", "", -41.2865, -174.7762});
    vCases.push_back({eDisplayWGS84, "-41.2865, " + kstrEnDash + "174.7762", "", -41.2865, -174.7762});
    // An em dash, in UTF-8 or Windows-1252, before a number.
    vCases.push_back({eDisplayWGS84, "174.7762", "-41.2865", -41.2865, 174.7762});
    vCases.push_back({eDisplayWGS84, "174.7762", "\xE2\x80\x94" "41.2865", -41.2865, 174.7762});
    vCases.push_back({eDisplayWGS84, "174.7762", "\x97" "41.2865", -41.2865, 174.7762});
    vCases.push_back({eDisplayWGS84, "174.7762", "\xE2\x80\x95" "41.2865", -41.2865, 174.7762});
    // Dashes between the parts of an angle divide nothing.
    vCases.push_back(Refused(eDisplayNZGD2000, "41-17-11.4 S", "174-46-34.3 E"));
    ExpectReadings(vCases);
}

// A mark says which part of an angle a number is: a number marked ″ is
// seconds, one marked ′ minutes, one marked ° degrees and never half of a
// grid reference. Seconds without minutes, a part after the degrees that
// starts with a decimal point, a mark inside a number, and a mark that marks
// no number are refused.
TEST(StrToWorldCoord, AMarkSaysWhichPartANumberIs)
{
    const std::string strNbsp = "\xC2\xA0";
    ExpectReadings({
        {eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDegree + "0'52.3" + kstrDoublePrime + "S",
         -(45 + 52.3 / 3600), 170},
        {eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDegree + "0'52.3''S", -(45 + 52.3 / 3600), 170},
        {eDisplayNZGD2000, "170 deg E", "45 deg 0 min 52.3 sec S", -(45 + 52.3 / 3600), 170},
        {eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDegree + "52.3'S", -(45 + 52.3 / 60), 170},
        // Seconds without the minutes: 52.3″, or minutes marked as seconds?
        Refused(eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDegree + "52.3" + kstrDoublePrime + "S"),
        Refused(eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDegree + "52.3''S"),
        Refused(eDisplayNZGD2000, "170 deg E", "45 deg 52.3 sec S"),
        Refused(eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDegree + "'52.3" + kstrDoublePrime + "S"),
        Refused(eDisplayNZGD2000, "170" + kstrDegree + "E", "45" + kstrDoublePrime + "52.3'S"),
        Refused(eDisplayNZGD2000, "170" + kstrDegree + "E", "45'" + kstrDegree + "S"),
        Refused(eDisplayNZGD2000, "170" + kstrDegree + "E", kstrDegree + "45 S"),
        // A part that starts with a decimal point, or a mark inside a number.
        {eDisplayNZGD2000, "174.7633", "-41.2865", -41.2865, 174.7633},
        Refused(eDisplayNZGD2000, "174" + kstrPrime + ".7633", "-41.2865"),
        Refused(eDisplayNZGD2000, "174" + kstrDoublePrime + ".7633", "-41.2865"),
        Refused(eDisplayNZGD2000, "174\xE2\x80\x99" "7633", "-41.2865"),
        Refused(eDisplayNZGD2000, "174\xC2\xBA" "7633", "-41.2865"),
        Refused(eDisplayNZGD2000, "174" + strNbsp + ".7633", "-41.2865"),
        Refused(eDisplayNZGD2000, "174\t.7633", "-41.2865"),
        Refused(eDisplayNZGD2000, "174:.7633", "-41.2865"),
        Refused(eDisplayNZGD2000, "174 .7633", "-41.2865"),
        {eDisplayNZGD2000, "E174", "S45.62958", -45.62958, 174},
        Refused(eDisplayNZGD2000, "E174", "S45" + kstrPrime + ".62958"),
        {eDisplayNZGD2000, "E174", "S45 37.775" + kstrPrime, -(45 + 37.775 / 60), 174},
        Refused(eDisplayNZGD2000, "E174", "S45 37" + kstrPrime + ".775"),
        // The marks divide a whole position typed without letters.
        {eDisplayNZGD2000, "-41" + kstrDegree + "17" + kstrPrime + " 174" + kstrDegree + "46" + kstrPrime + "34.3" +
                               kstrDoublePrime,
         "", -(41 + 17.0 / 60), 174 + 46.0 / 60 + 34.3 / 3600},
        {eDisplayNZGD2000, "-41 17, 174 46 34.3", "", -(41 + 17.0 / 60), 174 + 46.0 / 60 + 34.3 / 3600},
    });

    // Degrees, never a grid reference: "169" and "053" are one.
    CWorldPoint pt;
    ASSERT_TRUE(Parse("169", "053", eDisplayNZGD2000, pt));
    EXPECT_EQ(pt.East(), 1716900);
    EXPECT_EQ(pt.North(), 5405300);
    for (auto [szEast, szNorth] : {std::pair{"169\xC2\xB0", "053"}, std::pair{"169", "053\xC2\xB0"},
                                   std::pair{"169 deg", "053"}}) {
        pt = WellingtonNZTM();
        EXPECT_FALSE(Parse(szEast, szNorth, eDisplayNZGD2000, pt)) << szEast << " " << szNorth;
    }
}

// A whole position in one field divides at its comma or semicolon, with
// hemisphere letters too.
TEST(StrToWorldCoord, ACommaDividesAWholePositionWithLetters)
{
    struct {
        EDisplayFormat format;
        std::string str;
        double dLat, dLon;
    } const aCases[] = {
        {eDisplayNZGD2000, "E172 50.1', 45 48.416\xE2\x80\xB2 S", -(45 + 48.416 / 60), 172 + 50.1 / 60},
        {eDisplayWGS84, "E127.42, 56.870278", 56.870278, 127.42},
        {eDisplayNZGD2000, "East 166.46277; 39.60399S", -39.60399, 166.46277},
        {eDisplayNZGD2000, "S45 48.416 E172 50.1", -(45 + 48.416 / 60), 172 + 50.1 / 60},
    };
    for (auto const& c : aCases) {
        for (bool bSecond : {false, true}) {
            SCOPED_TRACE(FriendlyDisplayFormat[c.format] + std::string(" '") + c.str + "'");
            CWorldPoint pt;
            ASSERT_TRUE(bSecond ? Parse("", c.str, c.format, pt) : Parse(c.str, "", c.format, pt));
            EXPECT_NEAR(Degrees(pt.Latitude()), c.dLat, 1e-7);
            EXPECT_NEAR(Degrees(pt.Longitude()), c.dLon, 1e-7);
        }
    }
    // Two commas, or a comma inside one value, divide no way.
    CWorldPoint pt;
    EXPECT_FALSE(Parse("E172, 50.1, 45 48.416 S", "", eDisplayNZGD2000, pt));
}

// The status bar's whole line reads when its halves name one place to their
// precision, and is refused when a typo parts them.
TEST(StrToWorldCoord, TheStatusBarLineReadsWhenItsHalvesAgree)
{
    const std::string strLine = "NZTM E1689491 N5652193  NZGD2000 E174\xC2\xB0" "2.250' S39\xC2\xB0" "16.500'";
    for (EDisplayFormat format : {eDisplayNZTM, eDisplayNZGD2000, eDisplayWGS84}) {
        SCOPED_TRACE(FriendlyDisplayFormat[format]);
        CWorldPoint pt;
        ASSERT_TRUE(Parse(strLine, "", format, pt));
        EXPECT_LE(MetresApart(pt.LatitudeAsDegrees(), pt.LongitudeAsDegrees(), -(39 + 16.5 / 60), 174.0375), 2.0);
        ASSERT_TRUE(Parse("", strLine + " ", format, pt));
    }
    CWorldPoint pt = WellingtonNZTM();
    // Ten metres apart, one half in the other hemisphere, a third half.
    EXPECT_FALSE(Parse("NZTM E1689481 N5652193  NZGD2000 E174\xC2\xB0" "2.250' S39\xC2\xB0" "16.500'", "",
                       eDisplayNZTM, pt));
    EXPECT_FALSE(Parse("NZTM E1689491 N5652193  NZGD2000 E174\xC2\xB0" "2.250' N39\xC2\xB0" "16.500'", "",
                       eDisplayWGS84, pt));
    EXPECT_FALSE(Parse(strLine + " WGS84 E174 2.25 S39 16.5", "", eDisplayNZTM, pt));
    EXPECT_EQ(pt.East(), 1748776);
}

TEST(StrToWorldCoord, SheetCodeMovesTheReferenceToTheSheetCentre)
{
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromBinFile(testsupport::Fixture("coords/Sheets.dat").c_str(), nullptr));
    const CWorldPoint ptAuckland = GridPoint(1748000, 5922000, eProjNZTM);

    CWorldPoint pt;
    ASSERT_TRUE(Parse("bq31 485380", "", eDisplayNZTM, pt, ptAuckland, &sheets));
    EXPECT_EQ(pt.East(), 1748500);
    EXPECT_EQ(pt.North(), 5438000);

    // Without the table, or in a latitude/longitude format, the code is a word
    // and the figures complete from the view's centre.
    ASSERT_TRUE(Parse("BQ31 485380", "", eDisplayNZTM, pt, ptAuckland, nullptr));
    EXPECT_EQ(pt.North(), 5938000);
    ASSERT_TRUE(Parse("BQ31 485380", "", eDisplayNZGD2000, pt, ptAuckland, &sheets));
    EXPECT_EQ(pt.North(), 5938000);
    // An unknown code leaves the reference where it was.
    ASSERT_TRUE(Parse("ZZ99 485380", "", eDisplayNZTM, pt, ptAuckland, &sheets));
    EXPECT_EQ(pt.North(), 5938000);

    // The code in its own field reads as in one with the figures.
    struct {
        std::string str1, str2;
        CMemoryTable* pSheets;
        int nNorth;
    } const aFields[] = {
        {"BQ31", "485380", &sheets, 5438000}, {"485380", "bq31", &sheets, 5438000},
        {"BQ31", "485380", nullptr, 5938000}, {"ZZ99", "485380", &sheets, 5938000},
        {"BQ31", "485 380", &sheets, 5438000},
    };
    for (auto const& c : aFields) {
        SCOPED_TRACE(c.str1 + " | " + c.str2);
        CWorldPoint ptField;
        ASSERT_TRUE(Parse(c.str1, c.str2, eDisplayNZTM, ptField, ptAuckland, c.pSheets));
        EXPECT_EQ(ptField.East(), 1748500);
        EXPECT_EQ(ptField.North(), c.nNorth);
    }
    // After a code the figures are a grid reference, never degrees; a word
    // that is no code stays refused.
    EXPECT_FALSE(Parse("BQ31", "S39 16 E174 2", eDisplayNZTM, pt, ptAuckland, &sheets));
    EXPECT_FALSE(Parse("S39 X16", "E174 2", eDisplayNZGD2000, pt, ptAuckland, &sheets));
    EXPECT_FALSE(Parse("ABC", "485380", eDisplayNZTM, pt, ptAuckland, &sheets));
}

TEST(SheetCenter, FirstMatchingRowIgnoringCase)
{
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromBinFile(testsupport::Fixture("coords/Sheets.dat").c_str(), nullptr));
    EXPECT_EQ(SheetCenter("bq31", &sheets), CProjectedPoint(1748000, 5438000));
    EXPECT_EQ(SheetCenter("BP32", &sheets), CProjectedPoint(1804000, 5484000));
    EXPECT_TRUE(SheetCenter("BQ3", &sheets).IsNull());
    EXPECT_TRUE(SheetCenter("BQ31", nullptr).IsNull());

    CMemoryTable empty("Sheets");
    EXPECT_TRUE(SheetCenter("BQ31", &empty).IsNull());
}

TEST(DisplayFormat, NamesAndWindows)
{
    EXPECT_EQ(StringToDisplayFormat("nzgd2000"), eDisplayNZGD2000);
    EXPECT_EQ(StringToDisplayFormat("UTM4"), eDisplayUTM4);
    EXPECT_EQ(StringToDisplayFormat("OSGB"), eDisplayNone);
    EXPECT_EQ(StringToDisplayFormat(nullptr), eDisplayNone);

    // The windows are closed, so "S33.00000" as written reads back; a grid
    // format's window ends at its grid's rectangle too.
    EXPECT_TRUE(ValidateDisplayFormat(At(-33.000001, 170), eDisplayNZGD2000));
    EXPECT_FALSE(ValidateDisplayFormat(At(-32.9999, 170), eDisplayNZGD2000));
    EXPECT_TRUE(ValidateDisplayFormat(At(-34.5, 174), eDisplayNZMG));
    EXPECT_FALSE(ValidateDisplayFormat(At(-33.0001, 170), eDisplayNZMG));
    EXPECT_FALSE(ValidateDisplayFormat(At(-33.1, 175), eDisplayNZTM));
    EXPECT_FALSE(ValidateDisplayFormat(At(-43.9, -176.5), eDisplayNZTM));
    EXPECT_TRUE(ValidateDisplayFormat(At(-43.9, -176.5), eDisplayNZGD2000));
    EXPECT_TRUE(ValidateDisplayFormat(At(-43.9, -176.5), eDisplayCITM));
    EXPECT_FALSE(ValidateDisplayFormat(At(-41.3, 174.8), eDisplayCITM));
    EXPECT_TRUE(ValidateDisplayFormat(At(-21.2, -159.8), eDisplayUTM4));
    EXPECT_TRUE(ValidateDisplayFormat(At(51.5, 0), eDisplayWGS84));
    EXPECT_TRUE(ValidateDisplayFormat(At(51.5, 0), static_cast<EDisplayFormat>(12)));
}

TEST(StringToDegrees, ValuesAndRefusals)
{
    struct {
        char const* sz;
        double d;
    } const aCases[] = {
        {"41", 41},
        {"41.5", 41.5},
        {"S41 15", -41.25},
        {"n41 30", 41.5},
        {"+41 30", 41.5},
        {"W174 30 36", -(174 + (30 + 36.0 / 60) / 60)},
        {"41 15   ", 41.25},
        {"41 60", 999},
        {"41 15 60", 999},
        {"41 x", 999},
        {"41 15 3 4", 999},
        {"S", 999},
        {"-", 999},
        {"", 999},
        {" 41", 999},
        {"1e5", 999},
        {"41\xC2\xB0", 999},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(StringToDegrees(c.sz), c.d) << "'" << c.sz << "'";
}

TEST(StringToSemiCircles, DefinedForEveryText)
{
    EXPECT_EQ(StringToSemiCircles("S41 15"), Semi(-41.25));
    EXPECT_EQ(StringToSemiCircles("-180"), INT_MIN);
    EXPECT_EQ(StringToSemiCircles("180"), INT_MIN);
    // 999 is the refusal of StringToDegrees, and no angle.
    EXPECT_EQ(StringToSemiCircles("999"), 0);
    EXPECT_EQ(StringToSemiCircles("181"), 0);
    EXPECT_EQ(StringToSemiCircles("41 61"), 0);
}

TEST(NMEAToSemiCircles, FieldsOfDegreesAndDecimalMinutes)
{
    const int nLat = NMEAToSemiCircles("S", "4124.8963");
    EXPECT_EQ(nLat, Semi(-(41 + 24.8963 / 60)));
    EXPECT_NEAR(Degrees(nLat), -41.414938, 5e-7);
    EXPECT_EQ(NMEAToSemiCircles("W", "17446.5000"), Semi(-(174 + 46.5 / 60)));
    EXPECT_EQ(NMEAToSemiCircles("N", "4124"), Semi(41 + 24.0 / 60));
    EXPECT_EQ(NMEAToSemiCircles("E", "00030.0"), Semi(0.5));
    // Fewer than two digits before the decimal point.
    EXPECT_EQ(NMEAToSemiCircles("S", "5.1"), 0);
    EXPECT_EQ(NMEAToSemiCircles("", "5.1"), 0);
    EXPECT_EQ(NMEAToSemiCircles("S", ""), 0);
    EXPECT_EQ(NMEAToSemiCircles(nullptr, nullptr), 0);
    EXPECT_EQ(NMEAToSemiCircles("S", "99960.0"), 0);
}

}  // namespace
