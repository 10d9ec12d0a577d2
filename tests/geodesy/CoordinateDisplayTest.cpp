// The texts a position is shown in, byte for byte (the degree sign is C2 B0),
// in both latitude/longitude formats and both altitude units, under the
// decimal-comma locale the tests run in.
#include "geodesy/CoordinateDisplay.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace geodesytest;
using geodesytest::At;  // the overload below hides it otherwise

// The position with its grid point in p_proj.
CWorldPoint At(double p_dLat, double p_dLon, EProjection p_proj)
{
    // Calls the two-argument helper by its qualified name, then asks the point for a grid position
    // in p_proj. The expectation fails the test when the projection cannot be set.
    CWorldPoint pt = geodesytest::At(p_dLat, p_dLon);
    EXPECT_TRUE(pt.SetProjection(p_proj));
    return pt;
}

// Casts plain ints to the option enums, so a case can pass a value outside the named ones.
// Examples are 2 as the latitude/longitude format, which gives no latitude/longitude text, or 7 as
// the altitude unit. Metres is the default unit.
COrografOptions Options(int p_nLatLonFormat, int p_nAltitudeUnits = eAltitudeMetres)
{
    COrografOptions options;
    options.SetLatLonFormat(static_cast<ELatLonFormat>(p_nLatLonFormat));
    options.SetAltitudeUnits(static_cast<EAltitudeUnits>(p_nAltitudeUnits));
    return options;
}

std::string Text(CAsciiString const& p_str)
{
    // Copies exactly GetLength() bytes through the string's character pointer, so the comparison
    // sees the whole text byte for byte.
    return std::string(p_str, p_str.GetLength());
}

TEST(CoordinateDisplay, GridCoordinates)
{
    // Without a projection the point has no grid text, so the friendly form is empty.
    EXPECT_EQ(Text(At(-41.25, 174.5).FriendlyCoords()), "");
    EXPECT_EQ(Text(At(-41.25, 174.5, eProjNZTM).FriendlyCoords()), "NZTM E1725676 N5432405");
    CWorldPoint pt;
    // Sets the point straight from a UTM4 easting and northing. The texts show them padded to
    // seven digits, as E0500000.
    ASSERT_TRUE(pt.SetFromProjectedCoordinates(500000, 7650000, 0, 0, eProjUTM4));
    EXPECT_EQ(Text(pt.FriendlyCoords()), "UTM4 E0500000 N7650000");
}

TEST(CoordinateDisplay, OneLineLatitudeLongitude)
{
    // Each case pairs a point, a latitude/longitude format and the expected text. Format 0 gives
    // degrees and minutes, 1 gives decimal degrees, and 2 gives the datum word alone.
    struct {
        CWorldPoint pt;
        int nFormat;
        char const* sz;
    } const aCases[] = {
        {At(-41.25, 174.5, eProjNZTM), 0, "NZGD2000 E174\xC2\xB0" "30.000' S41\xC2\xB0" "15.000' "},
        {At(-41.25, 174.5, eProjNZTM), 1, "NZGD2000 E174.50000\xC2\xB0 S41.25000\xC2\xB0 "},
        {At(-41.25, 174.5, eProjNZTM), 2, "NZGD2000 "},
        {At(-41.25, 174.5), 0, "WGS84 E174\xC2\xB0" "30.000' S41\xC2\xB0" "15.000' "},
        {At(-21.2075, -159.775, eProjUTM4), 1, "WGS84 W159.77500\xC2\xB0 S21.20750\xC2\xB0 "},
        // NZGD49 values (PROJ: 41.251727819° S, 174.499811268° E).
        {At(-41.25, 174.5, eProjNZMG), 0, "NZGD49 E174\xC2\xB0" "29.989' S41\xC2\xB0" "15.104' "},
        {At(-41.25, 174.5, eProjNZMG), 1, "NZGD49 E174.49981\xC2\xB0 S41.25173\xC2\xB0 "},
        // South of the datum grid the polynomial shifts them, as the map grid's
        // conversions do; they never stay NZGD2000 under the word NZGD49.
        {At(-48.5, 167.25, eProjNZMG), 0, "NZGD49 E167\xC2\xB0" "15.091' S48\xC2\xB0" "30.093' "},
    };
    for (auto const& c : aCases) {
        const COrografOptions options = Options(c.nFormat);
        // The datum word follows the point's projection. NZTM gives NZGD2000, NZMG gives NZGD49,
        // and no projection or UTM4 gives WGS84. Every form ends with a blank.
        EXPECT_EQ(Text(c.pt.EllipsoidFriendlyCoords(&options)), c.sz);
    }
}

// The one-line form of a two-field text: "39 0.000" as "39°0.000' ".
std::string OneLine(std::string const& p_strDegreesMinutes)
{
    // A decimal text has no blank and becomes "39.00000° ". A degrees-minutes text becomes
    // "39°0.000' ".
    const size_t nBlank = p_strDegreesMinutes.find(' ');
    if (nBlank == std::string::npos)
        return p_strDegreesMinutes + "\xC2\xB0 ";
    return p_strDegreesMinutes.substr(0, nBlank) + "\xC2\xB0" + p_strDegreesMinutes.substr(nBlank + 1) + "' ";
}

// Whole degrees and minutes are not exact in semicircles: 39° truncated is a
// hair below it. Every text rounds to its last digit and carries.
TEST(CoordinateDisplay, WholeDegreesAndMinutesRoundAndCarry)
{
    // Both values of a case share the same semicircle offset and the same two formats, so latitude
    // and longitude are checked under identical rounding.
    const struct {
        const char* szName;
        double dLatitude;
        int nSemiCircles;  // added to the truncated semicircles of both values
        const char* szLatDM;
        const char* szLatDecimal;
        double dLongitude;
        const char* szLonDM;
        const char* szLonDecimal;
    } aCases[] = {
        {"whole degrees", 39, 0, "39 0.000", "39.00000", 174, "174 0.000", "174.00000"},
        {"a hair below whole degrees", 39, -1, "39 0.000", "39.00000", 174, "174 0.000", "174.00000"},
        {"a hair above whole degrees", 39, 1, "39 0.000", "39.00000", 174, "174 0.000", "174.00000"},
        // 0.0006' (119 semicircles) below: the last digits drop.
        {"a thousandth of a minute below", 39, -119, "38 59.999", "38.99999", 174, "173 59.999", "173.99999"},
        {"whole minutes", 41.25, 0, "41 15.000", "41.25000", 174.5, "174 30.000", "174.50000"},
        {"a hair below whole minutes", 41.25, -1, "41 15.000", "41.25000", 174.5, "174 30.000", "174.50000"},
        {"a hair above whole minutes", 41.25, 1, "41 15.000", "41.25000", 174.5, "174 30.000", "174.50000"},
        // The minutes carry into the degrees while the decimal text does not.
        {"minutes that round up to 60", 38 + 59.9996 / 60, 0, "39 0.000", "38.99999", 179 + 59.9996 / 60,
         "180 0.000", "179.99999"},
        {"a hair off zero", 0, 1, "0 0.000", "0.00000", 0, "0 0.000", "0.00000"},
    };
    for (auto const& c : aCases) {
        for (int nSign : {1, -1}) {
            SCOPED_TRACE(std::string(c.szName) + (nSign > 0 ? ", north and east" : ", south and west"));
            CWorldPoint pt;
            // The offset is added before the sign is applied, so the south and west point is the
            // exact mirror of the north and east one. For example, -1 moves both toward zero by
            // the same amount.
            pt.Set(nSign * (Semi(c.dLatitude) + c.nSemiCircles), nSign * (Semi(c.dLongitude) + c.nSemiCircles), 0,
                   0);
            const std::string strLat(1, nSign > 0 ? 'N' : 'S');
            const std::string strLon(1, nSign > 0 ? 'E' : 'W');
            const struct {
                ELatLonFormat eFormat;
                const char* szLat;
                const char* szLon;
            } aForms[] = {
                {eLatLonDegreesMinutes, c.szLatDM, c.szLonDM},
                {eLatLonDecimalDegrees, c.szLatDecimal, c.szLonDecimal},
            };
            for (auto const& form : aForms) {
                const COrografOptions options = Options(form.eFormat);
                CAsciiString strEast, strNorth;
                // The two WGS84 fields each start with their hemisphere letter, followed by the
                // digits of the chosen format.
                pt.ConvertToDisplay(eDisplayWGS84, &strEast, &strNorth, &options);
                EXPECT_EQ(Text(strEast), strLon + form.szLon);
                EXPECT_EQ(Text(strNorth), strLat + form.szLat);
                // The one-line form must agree with the two fields: longitude first, then
                // latitude, each in its OneLine shape.
                EXPECT_EQ(Text(pt.EllipsoidFriendlyCoords(&options)),
                          "WGS84 " + strLon + OneLine(form.szLon) + strLat + OneLine(form.szLat));
            }
        }
    }
}

TEST(CoordinateDisplay, StatusBarLine)
{
    const CWorldPoint pt = At(-41.25, 174.5, eProjNZTM);
    struct {
        // Altitude 100 is shown as 328 ft, and unit value 7 behaves like feet. An altitude of -1
        // adds no altitude part. The largest int gives 7045893845, a value beyond int's range.
        int nAltitude, nUnits;
        char const* szEnd;
    } const aCases[] = {
        {120, eAltitudeMetres, "(~120m)"},
        {0, eAltitudeMetres, "(~0m)"},
        {100, eAltitudeFeet, "(~328ft)"},
        {100, 7, "(~328ft)"},
        {-1, eAltitudeFeet, ""},
        {2147483647, eAltitudeFeet, "(~7045893845ft)"},
    };
    for (auto const& c : aCases) {
        const COrografOptions options = Options(0, c.nUnits);
        // The test takes ownership of the returned string and frees it through unique_ptr.
        std::unique_ptr<CAsciiString> pstr(pt.StatusBarText(c.nAltitude, &options));
        // The line is the grid text, two blanks, the one-line ellipsoid text, and then the
        // altitude part.
        EXPECT_EQ(Text(*pstr), std::string("NZTM E1725676 N5432405  NZGD2000 E174\xC2\xB0" "30.000' S41\xC2\xB0"
                                           "15.000' ") + c.szEnd);
    }
    const COrografOptions options = Options(1);
    std::unique_ptr<CAsciiString> pstr(At(-41.25, 174.5).StatusBarText(-5, &options));
    // The point has no projection, so the grid text is empty and the line starts with the two
    // blanks. Altitude -5 adds nothing.
    EXPECT_EQ(Text(*pstr), "  WGS84 E174.50000\xC2\xB0 S41.25000\xC2\xB0 ");
}

TEST(CoordinateDisplay, TwoFieldsOfEachFormat)
{
    // Value 9 lies outside the named formats. Like eDisplayNone, it leaves both fields as they
    // were.
    struct {
        EDisplayFormat format;
        int nLatLonFormat;
        char const* szEast;
        char const* szNorth;
    } const aCases[] = {
        {eDisplayNZTM, 0, "1725676", "5432405"},
        {eDisplayNZMG, 0, "2635695", "5994115"},  // PROJ: 2635695.048, 5994115.186
        {eDisplayNZGD2000, 0, "E174 30.000", "S41 15.000"},
        {eDisplayWGS84, 1, "E174.50000", "S41.25000"},
        {eDisplayNZGD49, 0, "E174 29.989", "S41 15.104"},
        {eDisplayNZGD49, 1, "E174.49981", "S41.25173"},
        // No latitude/longitude format, or no format: nothing to show.
        {eDisplayNZGD2000, 2, "", ""},
        {eDisplayNone, 0, "east", "north"},
        {static_cast<EDisplayFormat>(9), 0, "east", "north"},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(c.format);
        const COrografOptions options = Options(c.nLatLonFormat);
        CWorldPoint pt = At(-41.25, 174.5);
        // The fields start as "east" and "north", so a case that writes nothing still shows these
        // starting texts.
        CAsciiString strEast("east"), strNorth("north");
        pt.ConvertToDisplay(c.format, &strEast, &strNorth, &options);
        EXPECT_EQ(Text(strEast), c.szEast);
        EXPECT_EQ(Text(strNorth), c.szNorth);
    }
}

TEST(CoordinateDisplay, GridFormatMovesThePointIntoItsGrid)
{
    const COrografOptions options = Options(0);
    CWorldPoint pt = At(-41.25, 174.5, eProjNZTM);
    CAsciiString strEast, strNorth;
    // Converting to a grid format gives the point that grid's projection, and the shown easting
    // matches East().
    pt.ConvertToDisplay(eDisplayNZMG, &strEast, &strNorth, &options);
    EXPECT_EQ(pt.Projection(), eProjNZMG);
    EXPECT_EQ(Text(strEast), std::string(CAsciiString(pt.East())));

    // Outside the grid the texts stay and the point keeps no grid position.
    CWorldPoint ptRarotonga = At(-21.2075, -159.775, eProjUTM4);
    CAsciiString strKeepEast("e"), strKeepNorth("n");
    // The point lies outside the NZMG grid, so the fields keep "e" and "n" and East and North stay
    // zero.
    ptRarotonga.ConvertToDisplay(eDisplayNZMG, &strKeepEast, &strKeepNorth, &options);
    EXPECT_EQ(Text(strKeepEast), "e");
    EXPECT_EQ(Text(strKeepNorth), "n");
    EXPECT_EQ(ptRarotonga.East(), 0);
    EXPECT_EQ(ptRarotonga.North(), 0);
}

TEST(CoordinateDisplay, NZGD49FieldsOutsideTheDatumGridAreEmpty)
{
    const COrografOptions options = Options(0);
    const CWorldPoint pt = At(-48.5, 167.25, eProjNZMG);
    CAsciiString strLon("x"), strLat("y");
    // South of the datum grid, NZMG fields come back empty, even though FriendlyCoords for the
    // same point shows shifted NZGD49 values. NZTM still gives the NZGD2000 degrees and minutes.
    pt.EllipsoidCoordsToString(eProjNZMG, &strLon, &strLat, &options);
    EXPECT_EQ(Text(strLon), "");
    EXPECT_EQ(Text(strLat), "");
    pt.EllipsoidCoordsToString(eProjNZTM, &strLon, &strLat, &options);
    EXPECT_EQ(Text(strLon), "E167 15.000");
    EXPECT_EQ(Text(strLat), "S48 30.000");
}

TEST(CoordinateDisplay, DisplayedGridFieldsParseBack)
{
    const COrografOptions options = Options(0);
    // Each of the four formats must give texts that StrToWorldCoord reads back in the same format.
    for (EDisplayFormat format : {eDisplayNZMG, eDisplayNZTM, eDisplayNZGD2000, eDisplayNZGD49}) {
        SCOPED_TRACE(format);
        CWorldPoint pt = At(-41.28576, 174.77666, eProjNZTM);
        CAsciiString strEast, strNorth;
        pt.ConvertToDisplay(format, &strEast, &strNorth, &options);
        CWorldPoint ptBack;
        // Parses both texts back into ptBack with their lengths, using the original point as the
        // reference argument and null as the last argument.
        ASSERT_TRUE(StrToWorldCoord(strEast, strEast.GetLength(), strNorth, strNorth.GetLength(), ptBack, format, pt,
                                    nullptr));
        // Whole metres, or thousandths of a minute (under 2 m).
        EXPECT_LT(ptBack.SemiCircleDistance(pt), 2.0);
    }
}

}  // namespace
