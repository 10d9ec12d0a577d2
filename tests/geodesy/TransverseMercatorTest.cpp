// The Transverse Mercator grids' windows and refusals; their values against
// PROJ are in the golden table.
#include "geodesy/NZMapGrid.h"
#include "geodesy/TransverseMercator.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace geodesytest;

TEST(TransverseMercator, CentralMeridianGivesTheFalseEasting)
{
    // The test expects a point on the grid's central meridian to land exactly on the false
    // easting: 1600000 for NZTM at 173°, 3500000 for CITM at -176.5°.
    int nEast = 0, nNorth = 0;
    NZGD2000ToNZTM(173.0, -41.0, nEast, nNorth);
    EXPECT_EQ(nEast, 1600000);
    ASSERT_TRUE(NZGD2000ToCITM(-176.5, -44.0, nEast, nNorth));
    EXPECT_EQ(nEast, 3500000);
}

TEST(TransverseMercator, NZTMWindows)
{
    // The window is east 883000 to 2330000 and north 4510000 to 6280000, both ends included; one
    // metre past any edge is refused.
    struct {
        int nEast, nNorth;
        bool bValid;
    } const aCases[] = {
        {2330000, 5000000, true},  {2330001, 5000000, false}, {883000, 4510000, true},
        {882999, 5000000, false}, {1600000, 6280000, true},  {1600000, 6280001, false},
        {1600000, 4509999, false},
    };
    for (const auto& c : aCases) {
        int nLon = 7, nLat = 8;
        EXPECT_EQ(NZTMToSemiCircles(c.nEast, c.nNorth, nLon, nLat), c.bValid) << c.nEast << ", " << c.nNorth;
        // A refused inverse leaves its output arguments untouched.
        if (!c.bValid) {
            EXPECT_EQ(nLon, 7);
            EXPECT_EQ(nLat, 8);
        }
    }
    int nEast = 5, nNorth = 6;
    // NZGD2000ToNZTM outside the grid writes 0, 0 over the outputs, unlike SemiCirclesToNZTM
    // below, which leaves them alone.
    NZGD2000ToNZTM(180.0, -41.0, nEast, nNorth);
    EXPECT_EQ(nEast, 0);
    EXPECT_EQ(nNorth, 0);
    nEast = 5, nNorth = 6;
    EXPECT_FALSE(SemiCirclesToNZTM(nEast, nNorth, Semi(163.9), Semi(-45.0)));
    EXPECT_EQ(nEast, 5);
}

TEST(TransverseMercator, SemiCircleWindowEdgesFallWhereTruncationPutsThem)
{
    struct {
        EProjection proj;
        int nLat, nLon;
        bool bValid;
    } const aCases[] = {
        {eProjCITM, -536870912, Semi(-176.0), true},   // -45° exactly
        {eProjCITM, -501079517, Semi(-176.0), false},  // -41.99999993°
        {eProjCITM, Semi(-43.0), Semi(-178.0), true},
        {eProjCITM, Semi(-43.0), Semi(-173.9), false},
        {eProjUTM4, Semi(-20.0), Semi(-161.0), true},  // -160.99999996°
        {eProjUTM4, Semi(-20.0), Semi(-155.0), false}, // -154.99999998°
        {eProjUTM4, Semi(-23.0), Semi(-159.0), true},
        {eProjUTM4, Semi(-16.9), Semi(-159.0), false},
    };
    for (const auto& c : aCases) {
        int nEast = 1, nNorth = 2;
        // Each case calls the forward conversion for its own grid.
        const bool b = c.proj == eProjCITM ? SemiCirclesToCITM(c.nLat, c.nLon, nEast, nNorth)
                                           : SemiCirclesToUTM4(c.nLat, c.nLon, nEast, nNorth);
        EXPECT_EQ(b, c.bValid) << int(c.proj) << ": " << c.nLat << ", " << c.nLon;
        // A refused forward conversion must leave east and north at their seed values.
        if (!b) {
            EXPECT_EQ(nEast, 1);
            EXPECT_EQ(nNorth, 2);
        }
    }
}

TEST(TransverseMercator, UTM4InverseWindow)
{
    struct {
        int nEast, nNorth;
        bool bValid;
    } const aCases[] = {{0, 7000000, true}, {1000000, 8000000, true}, {-1, 7500000, false},
                        {1000001, 7500000, false}, {500000, 6999999, false}};
    for (const auto& c : aCases) {
        int nLat = 3, nLon = 4;
        EXPECT_EQ(UTM4ToSemiCircles(c.nEast, c.nNorth, nLat, nLon), c.bValid) << c.nEast << ", " << c.nNorth;
        if (!c.bValid) {
            EXPECT_EQ(nLat, 3);
        }
    }
}

TEST(TransverseMercator, LongitudesPastTheMeridianWrap)
{
    // The NZTM window's south-east corner lies past 180°.
    double dLon = 0, dLat = 0;
    ASSERT_TRUE(NZTMToNZDG2000(2330000, 4510000, dLon, dLat));
    ASSERT_GT(dLon, 180.0);
    int nLon = 0, nLat = 0;
    ASSERT_TRUE(NZTMToSemiCircles(2330000, 4510000, nLon, nLat));
    // The longitude past 180° is wrapped by subtracting 360 and scaled by 2^31 / 180 ≈ 11930464.71
    // units per degree, truncating toward zero, so the result is negative.
    EXPECT_EQ(nLon, static_cast<int>((dLon - 360.0) * 11930464.711111112));
    EXPECT_LT(nLon, 0);
}

TEST(TransverseMercator, CITMInverseRefusesOnlyWhatIsNoPosition)
{
    // Coordinates far from the islands, such as east 100, are still converted; only (0, 0) and the
    // extreme int pair are refused.
    struct {
        int nEast, nNorth;
        bool bValid;
    } const aCases[] = {
        {3500000, 5100000, true}, {100, 5100000, true}, {3500000, 10000000, true},
        {0, 0, false},            {-2147483647 - 1, 2147483647, false},
    };
    for (const auto& c : aCases) {
        int nLat = 3, nLon = 4;
        EXPECT_EQ(CITMToSemiCircles(c.nEast, c.nNorth, nLat, nLon), c.bValid) << c.nEast << ", " << c.nNorth;
        // The degree form must accept and refuse the same cases as the semicircle form.
        double dLon = 5, dLat = 6;
        EXPECT_EQ(CITMToNZGD2000(c.nEast, c.nNorth, dLon, dLat), c.bValid);
        if (!c.bValid) {
            EXPECT_EQ(nLat, 3);
            EXPECT_EQ(nLon, 4);
            EXPECT_EQ(dLon, 5.0);
            EXPECT_EQ(dLat, 6.0);
        }
    }
}

TEST(TransverseMercator, GridToGridOutsideGivesZero)
{
    // A source point outside its own window gives 0, 0 in the target grid, overwriting the seed of
    // 9.
    int nEast = 9, nNorth = 9;
    NZMGToNZTM(1799999, 6000000, nEast, nNorth);
    EXPECT_EQ(nEast, 0);
    EXPECT_EQ(nNorth, 0);
    nEast = nNorth = 9;
    NZTMToNZMG(2330001, 5000000, nEast, nNorth);
    EXPECT_EQ(nEast, 0);
    EXPECT_EQ(nNorth, 0);
}

}  // namespace
