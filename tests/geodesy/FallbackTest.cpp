// With a short grid.dat (run with OROGRAF_RESOURCES at a folder holding 100
// floats) the grid refuses every look-up without reading past its values, and
// the NZMG chains fall back to the polynomial.
#include "geodesy/DatumShift.h"
#include "geodesy/NZMapGrid.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(DatumFallback, FirstUseFromManyThreads)
{
    // The grid loads on first use, whichever thread comes first.
    std::vector<double> adEast(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < adEast.size(); ++i)
        threads.emplace_back([&adEast, i] {
            double dNorth;
            for (int n = 0; n < 200; ++n)
                WGS84ToNZMG(adEast[i], dNorth, 174.8, -41.3);
        });
    for (std::thread& t : threads)
        t.join();
    for (double d : adEast)
        EXPECT_EQ(d, adEast[0]);
}

TEST(DatumFallback, ShortGridRefusesEverywhere)
{
    for (double dLat = -48.0; dLat < -34.0; dLat += 0.7)
        for (double dLon = 166.0; dLon < 180.0; dLon += 0.7) {
            double dLatShift = 0, dLonShift = 0;
            ASSERT_FALSE(GridCalcOffset(dLat, dLon, dLatShift, dLonShift)) << dLat << ", " << dLon;
        }
    double dLat = 0, dLon = 0;
    EXPECT_FALSE(NZGD49ToNZGD2000(-41.3, 174.8, dLat, dLon));
    EXPECT_EQ(dLat, -41.3);
    EXPECT_EQ(dLon, 174.8);
}

TEST(DatumFallback, NZMGChainsUseThePolynomial)
{
    double dLat49, dLon49, dEast, dNorth, dEastExpected, dNorthExpected;
    WGS84ToNZGD49(-41.3, 174.8, dLat49, dLon49);
    ASSERT_TRUE(NZGD49ToNZMG(dEastExpected, dNorthExpected, dLon49, dLat49));
    ASSERT_TRUE(WGS84ToNZMG(dEast, dNorth, 174.8, -41.3));
    EXPECT_EQ(dEast, dEastExpected);
    EXPECT_EQ(dNorth, dNorthExpected);

    double dLon, dLat, dLatExpected, dLonExpected;
    NZMGToNZGD49(2659000, 5989000, dLon49, dLat49);
    NZGD49ToWGS84(dLat49, dLon49, dLatExpected, dLonExpected);
    NZMGToWGS84(2659000, 5989000, dLon, dLat);
    EXPECT_EQ(dLat, dLatExpected);
    EXPECT_EQ(dLon, dLonExpected);

    int nEast = 0, nNorth = 0;
    EXPECT_TRUE(SemiCirclesToNZMG(nEast, nNorth, static_cast<int>(174.8 * 11930464.711111112),
                                  static_cast<int>(-41.3 * 11930464.711111112)));
    EXPECT_EQ(nEast, int(dEastExpected + 0.5));
}

}  // namespace
