// Every position text the program writes reads back to the same place: the
// two fields of each display format in both latitude/longitude styles, the
// one-line latitude/longitude text and the grid text, for positions across
// the country and the islands and along each format's window and grid edges.
#include "geodesy/CoordinateDisplay.h"
#include "geodesy/DatumShift.h"
#include "geodesy/NZMapGrid.h"
#include "platform/system/NumberText.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace geodesytest;

constexpr EDisplayFormat kaFormats[] = {eDisplayNZMG,     eDisplayNZTM,     eDisplayUTM4, eDisplayCITM,
                                        eDisplayNZGD49,   eDisplayNZGD2000, eDisplayWGS84};

COrografOptions Options(ELatLonFormat p_eFormat)
{
    COrografOptions options;
    options.SetLatLonFormat(p_eFormat);
    return options;
}

std::string Text(CAsciiString const& p_str)
{
    return std::string(p_str, p_str.GetLength());
}

// Positions across the country, the Chathams, the Cook Islands and beyond,
// each format's box (on it, a hair inside and outside) and each grid's
// rectangle (a metre inside and outside).
std::vector<CWorldPoint> Positions()
{
    std::vector<CWorldPoint> v;
    for (double dLat = -50; dLat <= -32; dLat += 0.37)
        for (double dLon = 163; dLon <= 180; dLon += 0.41)
            v.push_back(At(dLat, dLon));
    for (double dLat = -46; dLat <= -41; dLat += 0.23)
        for (double dLon = -179; dLon <= -173; dLon += 0.29)
            v.push_back(At(dLat, dLon));
    for (double dLat = -24; dLat <= -16; dLat += 0.31)
        for (double dLon = -162; dLon <= -154; dLon += 0.33)
            v.push_back(At(dLat, dLon));
    struct SBox {
        double dSouth, dNorth, dWest, dEast;
    };
    for (SBox box : {SBox{-49, -33, 164, 179}, SBox{-23, -17, -161, -155}, SBox{-45, -42, -178, -174}}) {
        for (double dNudge : {-1e-4, -1e-6, 0.0, 1e-6, 1e-4}) {
            for (double f = 0; f <= 1; f += 0.125) {
                const double dLat = box.dSouth + f * (box.dNorth - box.dSouth);
                const double dLon = box.dWest + f * (box.dEast - box.dWest);
                v.push_back(At(box.dSouth + dNudge, dLon));
                v.push_back(At(box.dNorth + dNudge, dLon));
                v.push_back(At(dLat, box.dWest + dNudge));
                v.push_back(At(dLat, box.dEast + dNudge));
            }
        }
    }
    for (EProjection proj : {eProjNZMG, eProjNZTM, eProjUTM4}) {
        int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
        GetValidBounds(nLeft, nTop, nRight, nBottom, proj);
        for (int nNudge : {-1, 1}) {
            for (double f = 0; f <= 1; f += 0.0625) {
                const int nEast = nLeft + static_cast<int>(f * (nRight - nLeft));
                const int nNorth = nBottom + static_cast<int>(f * (nTop - nBottom));
                for (auto [e, n] : {std::pair{nLeft - nNudge, nNorth}, std::pair{nRight + nNudge, nNorth},
                                    std::pair{nEast, nBottom - nNudge}, std::pair{nEast, nTop + nNudge}}) {
                    CWorldPoint pt;
                    if (pt.SetFromProjectedCoordinates(e, n, 0, 0, proj))
                        v.push_back(At(pt.LatitudeAsDegrees(), pt.LongitudeAsDegrees()));
                }
            }
        }
    }
    // The places the issue names.
    v.push_back(At(-33.1, 175));
    v.push_back(At(-18, -161));
    v.push_back(At(-33.5, 174.5));
    v.push_back(At(-49, 175));
    v.push_back(At(-33.000001, 170));
    v.push_back(At(-34, 179));
    return v;
}

// Reads the texts back in the format; the distance in metres, or -1 when
// they do not read.
double ReadBack(std::string const& p_str1, std::string const& p_str2, EDisplayFormat p_format,
                CWorldPoint const& p_pt)
{
    CWorldPoint ptBack;
    if (!StrToWorldCoord(p_str1.data(), p_str1.size(), p_str2.data(), p_str2.size(), ptBack, p_format, p_pt,
                         nullptr))
        return -1;
    return MetresApart(p_pt.LatitudeAsDegrees(), p_pt.LongitudeAsDegrees(), ptBack.LatitudeAsDegrees(),
                       ptBack.LongitudeAsDegrees());
}

// Half the written step, as metres on the ground, with room for the datum
// shift's two directions: whole metres, thousandths of a minute, 1e-5°.
double Precision(EDisplayFormat p_format, ELatLonFormat p_eLatLon)
{
    if (DisplayFormatIsGrid(p_format))
        return 0.75;
    return p_eLatLon == eLatLonDegreesMinutes ? 1.35 : 0.8;
}

TEST(CoordinateRoundTrip, EveryWrittenFieldPairReadsBackWithinItsPrecision)
{
    const std::vector<CWorldPoint> vPositions = Positions();
    for (ELatLonFormat eLatLon : {eLatLonDegreesMinutes, eLatLonDecimalDegrees}) {
        const COrografOptions options = Options(eLatLon);
        for (EDisplayFormat format : kaFormats) {
            int nWritten = 0;
            for (CWorldPoint const& ptStored : vPositions) {
                CWorldPoint pt = ptStored;
                CAsciiString strEast, strNorth;
                pt.ConvertToDisplay(format, &strEast, &strNorth, &options);
                const std::string str1 = Text(strEast), str2 = Text(strNorth);
                SCOPED_TRACE(FriendlyDisplayFormat[format] + std::string(" '") + str1 + "' '" + str2 + "' from " +
                             std::to_string(ptStored.LatitudeAsDegrees()) + ", " +
                             std::to_string(ptStored.LongitudeAsDegrees()));
                // Latitude and longitude are written exactly where the
                // format's window holds the position.
                if (!DisplayFormatIsGrid(format)) {
                    EXPECT_EQ(!str1.empty(), ValidateDisplayFormat(ptStored, format));
                }
                if (str1.empty()) {
                    EXPECT_TRUE(str2.empty());
                    continue;
                }
                ++nWritten;
                const double dMetres = ReadBack(str1, str2, format, ptStored);
                EXPECT_GE(dMetres, 0) << "written, then refused";
                EXPECT_LE(dMetres, Precision(format, eLatLon));
            }
            EXPECT_GT(nWritten, 100) << FriendlyDisplayFormat[format];
        }
    }
}

// The status bar's texts: the grid position after its projection's name and
// latitude/longitude after its datum's, each pasted whole into one field.
TEST(CoordinateRoundTrip, OneLineTextsReadBackWhole)
{
    for (CWorldPoint const& ptStored : Positions()) {
        for (EProjection proj : {eProjNZMG, eProjNZTM, eProjUTM4, eProjCITM}) {
            CWorldPoint pt = ptStored;
            if (!pt.SetProjection(proj))
                continue;
            const EDisplayFormat format = StringToDisplayFormat(CWorldPoint::FriendlyProjection[proj]);
            const std::string strGrid = Text(pt.FriendlyCoords());
            SCOPED_TRACE(strGrid);
            CWorldPoint ptBack;
            if (GridInDisplayFormatWindow(pt.East(), pt.North(), format, ptBack)) {
                const double dMetres = ReadBack(strGrid, "", format, ptStored);
                EXPECT_GE(dMetres, 0);
                EXPECT_LE(dMetres, Precision(format, eLatLonDegreesMinutes));
            }
            // NZGD49 for an NZMG point, NZGD2000 (WGS84's numbers) otherwise.
            const EDisplayFormat datum = proj == eProjNZMG ? eDisplayNZGD49 : eDisplayWGS84;
            if (!ValidateDisplayFormat(ptStored, datum))
                continue;
            for (ELatLonFormat eLatLon : {eLatLonDegreesMinutes, eLatLonDecimalDegrees}) {
                const COrografOptions options = Options(eLatLon);
                const std::string strDegrees = Text(pt.EllipsoidFriendlyCoords(&options));
                SCOPED_TRACE(strDegrees);
                const double dMetres = ReadBack("", strDegrees, datum, ptStored);
                EXPECT_GE(dMetres, 0);
                EXPECT_LE(dMetres, Precision(datum, eLatLon));
            }
        }
    }
}

// A position typed on the edge of a format's window is stored inside it, so
// the format shows it again (as the point's Properties do) and it reads
// back: degrees convert to semicircles toward zero, which would leave it a
// step beyond the edge, and a grid shows whole metres, which may lie beyond.
TEST(CoordinateRoundTrip, WindowEdgesTypedStayInsideAndShowAgain)
{
    struct SBox {
        EDisplayFormat format;
        double dSouth, dNorth, dWest, dEast;
        // Every edge reads: the format's box lies inside its grid.
        bool bAllRead;
    } const aBoxes[] = {
        {eDisplayNZGD2000, -49, -33, 164, 179, true},  {eDisplayNZGD2000, -49, -33, -178, -174, true},
        {eDisplayCITM, -45, -42, -178, -174, true},     {eDisplayUTM4, -23, -17, -161, -155, false},
        {eDisplayNZTM, -49, -33, 164, 179, false},      {eDisplayNZGD49, -48.09, -34.01, 165.91, 179, false},
        {eDisplayNZMG, -48.09, -34.01, 165.91, 179, false},
    };
    auto text = [](char p_chPositive, char p_chNegative, double p_d) {
        return p_chPositive == 0 ? platform::FormatNumber("%g", p_d)
                                 : (p_d < 0 ? p_chNegative : p_chPositive) + platform::FormatNumber("%g", std::fabs(p_d));
    };
    auto DisplayFormatDegreesShifted = [](EDisplayFormat p_format) {
        return p_format == eDisplayNZGD49 || p_format == eDisplayNZMG;
    };
    const COrografOptions options = Options(eLatLonDecimalDegrees);
    int nRead = 0;
    for (SBox const& box : aBoxes) {
        for (double dLat : {box.dSouth, (box.dSouth + box.dNorth) / 2, box.dNorth}) {
            for (double dLon : {box.dWest, (box.dWest + box.dEast) / 2, box.dEast}) {
                const bool bOnEdge = dLat == box.dSouth || dLat == box.dNorth || dLon == box.dWest || dLon == box.dEast;
                if (!bOnEdge)
                    continue;
                for (bool bLetters : {true, false}) {
                    const std::string strLon = bLetters ? text('E', 'W', dLon) : text(0, 0, dLon);
                    const std::string strLat = bLetters ? text('N', 'S', dLat) : text(0, 0, dLat);
                    SCOPED_TRACE(FriendlyDisplayFormat[box.format] + std::string(" '") + strLon + "' '" + strLat + "'");
                    CWorldPoint pt;
                    if (!StrToWorldCoord(strLon.data(), strLon.size(), strLat.data(), strLat.size(), pt, box.format,
                                         At(-41, 174), nullptr)) {
                        EXPECT_FALSE(box.bAllRead) << "refused";
                        continue;
                    }
                    ++nRead;
                    // NZGD49 on 179 E, where the datum grid shifts one way
                    // only, stays as shifted (and is not written).
                    if (DisplayFormatDegreesShifted(box.format) && dLon == 179)
                        continue;
                    EXPECT_TRUE(ValidateDisplayFormat(pt, box.format));
                    // A grid format shows whole metres of its grid: where those
                    // of the typed place lie beyond the edge, the nearest metre
                    // inside is taken.
                    double dLatTyped = dLat, dLonTyped = dLon;
                    if (DisplayFormatDegreesShifted(box.format)) {
                        ASSERT_TRUE(NZGD49ToNZGD2000(dLat, dLon, dLatTyped, dLonTyped));
                    }
                    // A semicircle step is a centimetre.
                    EXPECT_LE(MetresApart(pt.LatitudeAsDegrees(), pt.LongitudeAsDegrees(), dLatTyped, dLonTyped),
                              DisplayFormatIsGrid(box.format) ? 1.5 : 0.05);
                    CAsciiString strEast, strNorth;
                    pt.ConvertToDisplay(box.format, &strEast, &strNorth, &options);
                    EXPECT_FALSE(Text(strEast).empty()) << "not shown";
                    const double dMetres = ReadBack(Text(strEast), Text(strNorth), box.format, pt);
                    EXPECT_GE(dMetres, 0) << Text(strEast) << " " << Text(strNorth);
                    EXPECT_LE(dMetres, Precision(box.format, eLatLonDecimalDegrees));
                }
            }
        }
    }
    EXPECT_GT(nRead, 60);
    // The issue's own: degrees and minutes on the edge.
    for (auto [szLon, szLat] : {std::pair{"E174 3", "S33"}, std::pair{"W174", "S44"}, std::pair{"E164", "S40"}}) {
        CWorldPoint pt;
        ASSERT_TRUE(StrToWorldCoord(szLon, std::strlen(szLon), szLat, std::strlen(szLat), pt, eDisplayNZGD2000,
                                    At(-41, 174), nullptr));
        EXPECT_TRUE(ValidateDisplayFormat(pt, eDisplayNZGD2000)) << szLon << " " << szLat;
    }
}

// NZGD49 positions beyond the datum grid (north of 34° S, west or south of
// its edges) are refused, typed as latitude/longitude or as NZMG grid
// coordinates, and never written: they are never taken unshifted.
TEST(CoordinateRoundTrip, NZGD49BeyondTheDatumGridIsRefused)
{
    const COrografOptions options = Options(eLatLonDecimalDegrees);
    struct {
        double dLat49, dLon49;
    } const aCases[] = {{-33.5, 174.5}, {-34, 179}, {-45, 164.5}, {-48.8, 170}};
    for (auto const& c : aCases) {
        SCOPED_TRACE(platform::FormatNumber("%.2f, %.2f", c.dLat49, c.dLon49));
        double dLat = 0, dLon = 0;
        ASSERT_FALSE(NZGD49ToNZGD2000(c.dLat49, c.dLon49, dLat, dLon)) << "inside the grid";
        const std::string strLon = platform::FormatNumber("%.6f", c.dLon49);
        const std::string strLat = platform::FormatNumber("%.6f", c.dLat49);
        for (EDisplayFormat format : {eDisplayNZGD49, eDisplayNZMG}) {
            EXPECT_LT(ReadBack(strLon, strLat, format, At(-41, 174)), 0) << FriendlyDisplayFormat[format];
        }
        // The same place by the polynomial, as NZMG grid coordinates and as
        // stored: not written, not read.
        NZGD49ToWGS84(c.dLat49, c.dLon49, dLat, dLon);
        CWorldPoint pt = At(dLat, dLon);
        double dEast = 0, dNorth = 0;
        if (WGS84ToNZMG(dEast, dNorth, dLon, dLat)) {
            const std::string strEast = platform::FormatNumber("%d", static_cast<int>(dEast));
            const std::string strNorth = platform::FormatNumber("%d", static_cast<int>(dNorth));
            EXPECT_LT(ReadBack(strEast, strNorth, eDisplayNZMG, pt), 0) << strEast << " " << strNorth;
        }
        for (EDisplayFormat format : {eDisplayNZGD49, eDisplayNZMG}) {
            CAsciiString strEast, strNorth;
            pt.ConvertToDisplay(format, &strEast, &strNorth, &options);
            EXPECT_EQ(Text(strEast) + Text(strNorth), "") << FriendlyDisplayFormat[format];
        }
    }
}

}  // namespace
