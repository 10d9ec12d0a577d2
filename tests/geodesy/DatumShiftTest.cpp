// Bilinear look-up in the datum grid (on a synthetic grid with linear shifts,
// where interpolation is exact), its edges, a short grid, and the polynomial.
#include "geodesy/DatumShift.h"

#include "SyntheticGrid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fixture that gives each test a fresh grid filled with the complete synthetic float set. The
// synthetic shifts are linear, so bilinear interpolation can be compared against the exact
// formulas in synthetic.
class DatumGrid : public testing::Test {
protected:
    // Runs before every test in this fixture, so the truncated and empty grids assigned in
    // ShortGridRefusesWhatItLacks do not carry over into the other tests.
    void SetUp() override { m_grid.Assign(synthetic::GridFloats()); }
    CDatumGrid m_grid;
};

TEST_F(DatumGrid, LinearShiftsInterpolateExactly)
{
    // Every later expectation assumes a complete grid, so the test stops here if the synthetic
    // data has the wrong length.
    ASSERT_EQ(m_grid.Count(), size_t(CDatumGrid::kFloatCount));
    double dLatShift = 0, dLonShift = 0;
    // South-west corner node, then midway between four nodes.
    ASSERT_TRUE(m_grid.CalcOffset(-48.0, 166.0, dLatShift, dLonShift));
    // Exact equality is expected at a node because interpolating there should add nothing to the
    // stored value.
    EXPECT_EQ(dLatShift, synthetic::LatShift(0, 0));
    EXPECT_EQ(dLonShift, synthetic::LonShift(0, 0));
    ASSERT_TRUE(m_grid.CalcOffset(-41.25, 173.35, dLatShift, dLonShift));
    // Fractional node indices follow from the 0.1° spacing. Latitude (-41.25 + 48) / 0.1 = 67.5
    // and longitude (173.35 - 166) / 0.1 = 73.5, which puts the point at the centre of a cell.
    EXPECT_NEAR(dLatShift, synthetic::LatShift(67.5, 73.5), 1e-9);
    EXPECT_NEAR(dLonShift, synthetic::LonShift(67.5, 73.5), 1e-9);
    // The odd steps of 0.71 and 0.53 place sample points at many different fractions within cells.
    // The loop bounds stay inside the range that the Edges cases show is served.
    for (double dLat = -47.93; dLat < -34.0; dLat += 0.71)
        for (double dLon = 166.02; dLon < 179.9; dLon += 0.53) {
            ASSERT_TRUE(m_grid.CalcOffset(dLat, dLon, dLatShift, dLonShift)) << dLat << ", " << dLon;
            EXPECT_NEAR(dLatShift, synthetic::LatShiftAt(dLat, dLon), 1e-9);
            EXPECT_NEAR(dLonShift, synthetic::LonShiftAt(dLat, dLon), 1e-9);
        }
}

TEST_F(DatumGrid, Edges)
{
    struct {
        double dLat, dLon;
        bool bServed;
    } const aCases[] = {
        {-48.05, 170.0, true},    // row 0, extrapolated with fy = -0.5
        {-48.15, 170.0, false},   // row -1
        {-34.0, 170.0, false},    // row 140
        {-34.01, 170.0, true},    // row 139, fy = 0.9
        {-40.0, 165.95, true},    // column 0, extrapolated
        {-40.0, 165.85, false},
        {-40.0, 179.95, true},    // column 139 and the node column at 180°
        {-40.0, 180.0, false},
        {-47.95, 179.95, false},  // cell (0, 139): its east column starts before the first float
        {-47.85, 179.95, true},   // cell (1, 139)
        {NAN, 170.0, false},
        {-40.0, NAN, false},
    };
    for (const auto& c : aCases) {
        // A sentinel value of 99 shows whether a refused lookup changed its outputs. The else
        // branch requires both values to stay at 99.
        double dLatShift = 99, dLonShift = 99;
        ASSERT_EQ(m_grid.CalcOffset(c.dLat, c.dLon, dLatShift, dLonShift), c.bServed) << c.dLat << ", " << c.dLon;
        if (c.bServed) {
            EXPECT_NEAR(dLatShift, synthetic::LatShiftAt(c.dLat, c.dLon), 1e-9) << c.dLat << ", " << c.dLon;
            EXPECT_NEAR(dLonShift, synthetic::LonShiftAt(c.dLat, c.dLon), 1e-9) << c.dLat << ", " << c.dLon;
        } else {
            EXPECT_EQ(dLatShift, 99.0);
            EXPECT_EQ(dLonShift, 99.0);
        }
    }
}

TEST_F(DatumGrid, ShortGridRefusesWhatItLacks)
{
    std::vector<float> as = synthetic::GridFloats();
    as.pop_back();  // the last node's latitude shift
    m_grid.Assign(as);
    double dLatShift = 0, dLonShift = 0;
    EXPECT_FALSE(m_grid.CalcOffset(-34.05, 166.05, dLatShift, dLonShift));  // cell (139, 0)
    EXPECT_TRUE(m_grid.CalcOffset(-34.05, 166.15, dLatShift, dLonShift));   // cell (139, 1)
    EXPECT_TRUE(m_grid.CalcOffset(-34.15, 166.05, dLatShift, dLonShift));   // cell (138, 0)
    // With no floats at all, every lookup must fail, including one in the middle of the grid.
    m_grid.Assign({});
    EXPECT_FALSE(m_grid.CalcOffset(-41.0, 173.0, dLatShift, dLonShift));
}

TEST(DatumGridFile, LoadsLittleEndianFloats)
{
    testsupport::CTempFolder folder;
    CDatumGrid grid;
    // A failed load must leave the grid empty.
    EXPECT_FALSE(grid.Load(folder.File("missing.dat")));
    EXPECT_EQ(grid.Count(), 0u);
    // 1.0f, -2.5f, then three stray bytes that make no float.
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("grid.dat"),
                                            std::string("\x00\x00\x80\x3f\x00\x00\x20\xc0\x01\x02\x03", 11)));
    ASSERT_TRUE(grid.Load(folder.File("grid.dat")));
    EXPECT_EQ(grid.Count(), 2u);
    double dLatShift = 0, dLonShift = 0;
    // Two floats are far fewer than kFloatCount, so even a lookup at a central point is refused.
    EXPECT_FALSE(grid.CalcOffset(-41.0, 173.0, dLatShift, dLonShift));
}

TEST(DatumShift, OutsideTheGridCopiesTheInputs)
{
    struct {
        double dLat, dLon;
    } const aCases[] = {{-33.5, 170.0}, {-30.0, 170.0}, {-41.0, 179.5}};
    for (const auto& c : aCases) {
        double dLat = 0, dLon = 0;
        // When the point is outside the grid, both directions return false and copy the input
        // coordinates unchanged to the outputs.
        EXPECT_FALSE(NZGD49ToNZGD2000(c.dLat, c.dLon, dLat, dLon)) << c.dLat << ", " << c.dLon;
        EXPECT_EQ(dLat, c.dLat);
        EXPECT_EQ(dLon, c.dLon);
        EXPECT_FALSE(NZGD2000ToNZGD49(c.dLat, c.dLon, dLat, dLon));
        EXPECT_EQ(dLat, c.dLat);
        EXPECT_EQ(dLon, c.dLon);
    }
}

TEST(DatumShift, InstalledGridIsComplete)
{
    CDatumGrid grid;
    // This test depends on the grid file being installed at DatumGridPath, and the path is printed
    // if loading fails.
    ASSERT_TRUE(grid.Load(DatumGridPath())) << DatumGridPath();
    EXPECT_EQ(grid.Count(), size_t(CDatumGrid::kFloatCount));
}

TEST(DatumShift, PolynomialAtTheOrigin)
{
    double dLatShift = 0, dLonShift = 0;
    PolynomialShift(-41.0, 173.0, dLatShift, dLonShift);
    // At (-41, 173) the polynomial returns exactly these two values, in arc-seconds. The
    // conversions below divide them by 3600 to get degrees, and the NZGD49-to-WGS84 and
    // WGS84-to-NZGD49 directions add and subtract them respectively.
    EXPECT_EQ(dLatShift, 6.18012);
    EXPECT_EQ(dLonShift, 0.55131);
    double dLat = 0, dLon = 0;
    NZGD49ToWGS84(-41.0, 173.0, dLat, dLon);
    EXPECT_EQ(dLat, -41.0 + 6.18012 / 3600.0);
    EXPECT_EQ(dLon, 173.0 + 0.55131 / 3600.0);
    WGS84ToNZGD49(-41.0, 173.0, dLat, dLon);
    EXPECT_EQ(dLat, -41.0 - 6.18012 / 3600.0);
    EXPECT_EQ(dLon, 173.0 - 0.55131 / 3600.0);
}

TEST(DatumShift, PolynomialAgreesWithTheGridOnLand)
{
    // The fall-back shifts the same way as the grid, to a few metres, in the
    // cities (it drifts further offshore).
    struct {
        double dLat, dLon;
    } const aCases[] = {{-36.85, 174.76}, {-41.3, 174.8}, {-43.5, 172.6}, {-45.9, 170.5}, {-46.4, 168.35}};
    for (const auto& c : aCases) {
        double dLatG, dLonG, dLatP, dLonP;
        ASSERT_TRUE(NZGD49ToNZGD2000(c.dLat, c.dLon, dLatG, dLonG));
        NZGD49ToWGS84(c.dLat, c.dLon, dLatP, dLonP);
        // Degree differences are converted to metres with 111320 m per degree, and the longitude
        // term is scaled by cos(latitude). At -41.3°, cos ≈ 0.751, so 1e-5° of longitude is about
        // 0.84 m, against the 5 m limit.
        EXPECT_LT(std::hypot((dLatG - dLatP) * 111320, (dLonG - dLonP) * 111320 * std::cos(c.dLat * M_PI / 180)), 5.0)
            << c.dLat << ", " << c.dLon;
    }
}

}  // namespace
