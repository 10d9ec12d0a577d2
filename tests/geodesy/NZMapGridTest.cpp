// The New Zealand Map Grid: the windows' edges, rounding, the round trip over
// the whole window, and the refusals the shift chain must pass on.
#include "geodesy/DatumShift.h"
#include "geodesy/NZMapGrid.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace geodesytest;

// The projection origin, −41° 173°, must map exactly to the false easting and northing and back,
// with no floating-point residue in either direction.
TEST(NZMapGrid, OriginIsExactBothWays)
{
    double dEast = 0, dNorth = 0, dLon = 0, dLat = 0;
    ASSERT_TRUE(NZGD49ToNZMG(dEast, dNorth, 173.0, -41.0));
    EXPECT_EQ(dEast, 2510000.0);
    EXPECT_EQ(dNorth, 6023150.0);
    NZMGToNZGD49(2510000.0, 6023150.0, dLon, dLat);
    EXPECT_EQ(dLon, 173.0);
    EXPECT_EQ(dLat, -41.0);
}

// The degree window runs from −49 to −33 in latitude and from 164 to 179 in longitude, inclusive
// at all four edges. NaN is refused; a thousandth of a degree past any edge is refused.
TEST(NZMapGrid, ValidNZCoordsEdgesAreInclusive)
{
    struct {
        double dLat, dLon;
        bool bValid;
    } const aCases[] = {
        {-33.0, 179.0, true}, {-49.0, 164.0, true},   {-32.999, 170.0, false},
        {-40.0, 179.001, false}, {-49.001, 170.0, false}, {-40.0, 163.999, false},
        {NAN, 170.0, false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(ValidNZCoords(c.dLat, c.dLon), c.bValid) << c.dLat << ", " << c.dLon;
}

// Each projection's window is inclusive, and one metre past an edge is refused. `eProjNone` and
// `eProjCITM` accept even (−5, 99999999). Values outside the enumeration, 5 and −1, are refused.
TEST(NZMapGrid, ProjectedWindows)
{
    struct {
        int nEast, nNorth;
        EProjection proj;
        bool bValid;
    } const aCases[] = {
        {1800000, 5080000, eProjNZMG, true},    {3100000, 6840000, eProjNZMG, true},
        {1799999, 5080000, eProjNZMG, false},   {1800000, 6840001, eProjNZMG, false},
        {2524000, 4510000, eProjNZTM, true},    {2524001, 5000000, eProjNZTM, false},
        {883000, 6280000, eProjNZTM, true},     {882999, 5000000, eProjNZTM, false},
        {0, 7000000, eProjUTM4, true},          {1000000, 8000000, eProjUTM4, true},
        {-1, 7500000, eProjUTM4, false},        {500000, 8000001, eProjUTM4, false},
        {-5, 99999999, eProjNone, true},        {-5, 99999999, eProjCITM, true},
        {2510000, 6023150, EProjection(5), false}, {2510000, 6023150, EProjection(-1), false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(ValidProjectedCoords(c.nEast, c.nNorth, c.proj), c.bValid)
            << c.nEast << ", " << c.nNorth << " in " << int(c.proj);
}

// Bounds come back as left, top, right, bottom. For `eProjCITM` and `eProjNone` the outputs are
// left untouched, so the preset −7 survives.
TEST(NZMapGrid, ValidBounds)
{
    struct {
        EProjection proj;
        int anBounds[4];
    } const aCases[] = {
        {eProjNZMG, {1800000, 6840000, 3100000, 5080000}},
        {eProjNZTM, {883000, 6280000, 2330000, 4510000}},
        {eProjUTM4, {0, 8000000, 1000000, 7000000}},
        {eProjCITM, {-7, -7, -7, -7}},
        {eProjNone, {-7, -7, -7, -7}},
    };
    for (const auto& c : aCases) {
        int l = -7, t = -7, r = -7, b = -7;
        GetValidBounds(l, t, r, b, c.proj);
        EXPECT_EQ(l, c.anBounds[0]);
        EXPECT_EQ(t, c.anBounds[1]);
        EXPECT_EQ(r, c.anBounds[2]);
        EXPECT_EQ(b, c.anBounds[3]);
    }
}

// The easting is truncated to a whole metre before the window test, so 3100000.9 passes as
// 3100000. A position outside the window, or NaN, sets both outputs to 0.
TEST(NZMapGrid, InverseWindowTruncatesBeforeTesting)
{
    double dLon = -1, dLat = -1;
    NZMGToNZGD49(3100000.9, 6000000.0, dLon, dLat);
    EXPECT_GT(dLon, 178.0);
    EXPECT_LT(dLat, -40.0);
    NZMGToNZGD49(3100001.0, 6000000.0, dLon, dLat);
    EXPECT_EQ(dLon, 0.0);
    EXPECT_EQ(dLat, 0.0);
    dLon = dLat = -1;
    // 1799999.5 truncates to 1799999, one metre west of the window, so it is refused and the
    // outputs become 0.
    NZMGToWGS84(1799999.5, 6000000.0, dLon, dLat);
    EXPECT_EQ(dLon, 0.0);
    EXPECT_EQ(dLat, 0.0);
    NZMGToNZGD49(NAN, 6000000.0, dLon, dLat);
    EXPECT_EQ(dLon, 0.0);
}

// A refusal must leave the caller's outputs unchanged.
TEST(NZMapGrid, SemiCirclesWindowEdges)
{
    int nLon = 11, nLat = 22;
    EXPECT_TRUE(NZMGToSemiCircles(1800000, 5080000, nLon, nLat));
    nLon = 11, nLat = 22;
    EXPECT_FALSE(NZMGToSemiCircles(1799999, 5080000, nLon, nLat));
    EXPECT_EQ(nLon, 11);
    EXPECT_EQ(nLat, 22);

    // The window is tested on degrees converted back from semicircles.
    struct {
        int nLon, nLat;
        bool bValid;
    } const aCases[] = {
        {1956596212, Semi(-45.0), false},    // 163.99999995°
        {Semi(179.0), Semi(-40.0), true},     // 178.99999998°
        {Semi(170.0), Semi(-33.0), false},    // -32.99999996°
        {Semi(170.0), Semi(-34.0), true},
    };
    for (const auto& c : aCases) {
        int nEast = 33, nNorth = 44;
        EXPECT_EQ(SemiCirclesToNZMG(nEast, nNorth, c.nLon, c.nLat), c.bValid) << c.nLon << ", " << c.nLat;
        if (!c.bValid) {
            EXPECT_EQ(nEast, 33);
            EXPECT_EQ(nNorth, 44);
        }
    }
}

// These positions pass `ValidNZCoords`, but the datum shift moves them past the southern or
// western edge. Both the double and semicircle chains must return false and leave their outputs
// alone.
TEST(NZMapGrid, ShiftedPositionLeavingTheWindowIsRefused)
{
    // Inside the window as NZGD2000, outside it once shifted to NZGD49: the
    // chain must report the refusal and leave its outputs alone.
    struct {
        double dLat, dLon;
    } const aCases[] = {{-48.99999993, 170.0}, {-45.0, 164.00001}};
    for (const auto& c : aCases) {
        ASSERT_TRUE(ValidNZCoords(c.dLat, c.dLon));
        double dEast = -1, dNorth = -1;
        EXPECT_FALSE(WGS84ToNZMG(dEast, dNorth, c.dLon, c.dLat)) << c.dLat << ", " << c.dLon;
        EXPECT_EQ(dEast, -1.0);
        EXPECT_EQ(dNorth, -1.0);
        int nEast = -1, nNorth = -1;
        EXPECT_FALSE(SemiCirclesToNZMG(nEast, nNorth, Semi(c.dLon), Semi(c.dLat)));
        EXPECT_EQ(nEast, -1);
        EXPECT_EQ(nNorth, -1);
    }
}

TEST(NZMapGrid, EasternCornerWrapsIntoTheWesternHemisphere)
{
    // The NZMG window's south-east corner lies past 180°.
    double dLon = 0, dLat = 0;
    // The south-east corner converts to a longitude above 180°. Semicircles cannot hold that, so
    // the expected value subtracts 360 and comes out negative.
    NZMGToWGS84(3100000, 5080000, dLon, dLat);
    ASSERT_GT(dLon, 180.0);
    int nLon = 0, nLat = 0;
    ASSERT_TRUE(NZMGToSemiCircles(3100000, 5080000, nLon, nLat));
    EXPECT_EQ(nLon, static_cast<int>((dLon - 360.0) * 11930464.711111112));
    EXPECT_EQ(nLat, static_cast<int>(dLat * 11930464.711111112));
    EXPECT_LT(nLon, 0);
}

TEST(NZMapGrid, RoundingIsHalfUp)
{
    // Exactly .5 rounds up. NaN gives 0, and values too large for an int clamp to `INT_MAX` or
    // `INT_MIN`.
    EXPECT_EQ(RoundGridCoordinate(2510000.5), 2510001);
    EXPECT_EQ(RoundGridCoordinate(2510000.4999), 2510000);
    EXPECT_EQ(RoundGridCoordinate(NAN), 0);
    EXPECT_EQ(RoundGridCoordinate(1e300), 2147483647);
    EXPECT_EQ(RoundGridCoordinate(-1e300), -2147483647 - 1);
}

// The whole degree window is walked in 0.25° steps. Points whose truncated projection falls
// outside the NZMG grid window are skipped. Distances use 111320 m per degree, scaled by
// cos(latitude) in longitude.
TEST(NZMapGrid, RoundTripWithinMillimetresOverTheWindow)
{
    double dWorst = 0;
    for (double dLat = -49.0; dLat <= -33.0; dLat += 0.25)
        for (double dLon = 164.0; dLon <= 179.0; dLon += 0.25) {
            double dEast, dNorth, dLon2, dLat2;
            ASSERT_TRUE(NZGD49ToNZMG(dEast, dNorth, dLon, dLat));
            if (!ValidProjectedCoords(int(dEast), int(dNorth), eProjNZMG))
                continue;
            NZMGToNZGD49(dEast, dNorth, dLon2, dLat2);
            const double dMetres =
                std::hypot((dLat2 - dLat) * 111320.0, (dLon2 - dLon) * 111320.0 * std::cos(dLat * M_PI / 180.0));
            dWorst = std::max(dWorst, dMetres);
        }
    // The worst round trip must stay under 5 mm.
    EXPECT_LT(dWorst, 0.005);
}

TEST(NZMapGrid, ProjectableButNotReadBack)
{
    double dEast = 0, dNorth = 0;
    // The window corner −33°, 164° projects to easting 1664506, west of the grid window's 1800000.
    // Reading it back to semicircles is therefore refused.
    ASSERT_TRUE(NZGD49ToNZMG(dEast, dNorth, 164.0, -33.0));
    EXPECT_EQ(RoundGridCoordinate(dEast), 1664506);
    int nLon = 0, nLat = 0;
    EXPECT_FALSE(NZMGToSemiCircles(RoundGridCoordinate(dEast), RoundGridCoordinate(dNorth), nLon, nLat));
}

TEST(NZMapGrid, DegreesToSemiCircles)
{
    struct {
        double dLat, dLon;
        bool bOk;
        int nLat, nLon;
    } const aCases[] = {
        {1.5 / 11930464.711111112, -1.5 / 11930464.711111112, true, 1, -1},
        {-90.0, 180.0, true, -1073741824, -2147483647 - 1},
        {90.0, -180.0, true, 1073741824, -2147483647 - 1},
        {0.0, 540.0, true, 0, -2147483647 - 1},
        {0.0, 181.0, true, 0, static_cast<int>(-179.0 * 11930464.711111112)},
        {0.0, -181.0, true, 0, static_cast<int>(179.0 * 11930464.711111112)},
        {0.0, 1e23, true, 0, 0},
        {90.000001, 0.0, false, 0, 0},
        {NAN, 0.0, false, 0, 0},
        {0.0, INFINITY, false, 0, 0},
    };
    for (const auto& c : aCases) {
        int nLat = 5, nLon = 6;
        ASSERT_EQ(DegreesToSemiCircles(c.dLat, c.dLon, nLat, nLon), c.bOk) << c.dLat << ", " << c.dLon;
        if (c.bOk) {
            EXPECT_EQ(nLat, c.nLat);
            // 1e23 is accepted, but its longitude is not compared; only its latitude is checked.
            if (c.dLon != 1e23) {
                EXPECT_EQ(nLon, c.nLon) << c.dLon;
            }
        } else {
            // On refusal, the preset 5 and 6 must survive.
            EXPECT_EQ(nLat, 5);
            EXPECT_EQ(nLon, 6);
        }
    }
}

}  // namespace
