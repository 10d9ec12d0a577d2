// The altitude grid reader and its interpolation, on small grid files written
// here, on the demo installation's grid against the terrain it was made from,
// and on damaged headers.
#include "terrain3d/AltitudeGrid.h"

#include "DemoMaps.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct SRow {
    int nStart, nEnd, nStep;
    std::vector<short> anSamples;
};

// A grid file as written; p_nTruncate cuts that many bytes off its end.
std::string WriteGrid(const testsupport::CTempFolder& p_folder, int p_nStart, int p_nEnd, int p_nStep,
                      const std::vector<SRow>& p_rows, int p_nTruncate = 0)
{
    CByteStream s;
    s.WriteInteger(p_nStart);
    s.WriteInteger(p_nEnd);
    s.WriteInteger(p_nStep);
    for (const SRow& r : p_rows) {
        s.WriteInteger(r.nStart);
        s.WriteInteger(r.nEnd);
        s.WriteInteger(r.nStep);
        for (short n : r.anSamples)
            s.WriteShort(n);
    }
    const std::string strPath = p_folder.File("grid.dat");
    std::string strBytes(reinterpret_cast<const char*>(s.GetData()), static_cast<size_t>(s.Length()));
    strBytes.resize(strBytes.size() - static_cast<size_t>(p_nTruncate));
    EXPECT_TRUE(testsupport::WriteWholeFile(strPath, strBytes));
    return strPath;
}

// Three rows 10 apart from latitude 0, three samples 10 apart from longitude 0.
const std::vector<SRow> kRows = {
    {0, 20, 10, {0, 100, 200}},
    {0, 20, 10, {100, 200, 300}},
    {0, 20, 10, {1000, 1000, 1000}},
};

}  // namespace

TEST(CAltitudeGridTest, InterpolatesBilinearlyAndAnswersZeroOutside)
{
    testsupport::CTempFolder folder;
    CAltitudeGrid grid;
    grid.Load(WriteGrid(folder, 0, 20, 10, kRows).c_str());
    ASSERT_EQ(grid.Size(), 3);
    struct {
        int nLon, nLat;
        short nExpected;
    } const cases[] = {
        {5, 0, 50},     // along row 0
        {0, 5, 50},     // between rows 0 and 1
        {15, 15, 625},  // 250 on row 1, 1000 on row 2
        {10, 10, 200},  // on a sample
        {7, 20, 0},     // the north end itself
        {7, -1, 0},     // south of the first row
        {21, 5, 0},     // east of every row
        {-1, 5, 0},     // west of every row
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.Altitude(c.nLon, c.nLat), c.nExpected) << c.nLon << "," << c.nLat;
}

TEST(CAltitudeGridTest, RunsTowardsZeroPastTheLastRowAndSample)
{
    testsupport::CTempFolder folder;
    // North end 25 and east ends 25: neither a multiple of the step.
    CAltitudeGrid grid;
    grid.Load(WriteGrid(folder, 0, 25, 10,
                        {{0, 25, 10, {100, 100, 100}}, {0, 25, 10, {100, 100, 100}}, {0, 25, 10, {100, 100, 100}}})
                  .c_str());
    EXPECT_EQ(grid.Altitude(0, 22), 80);   // 100 mixed with 0 beyond the last row
    EXPECT_EQ(grid.Altitude(25, 0), 50);   // 100 mixed with 0 beyond the last sample
    EXPECT_EQ(grid.Altitude(25, 25), 0);   // the north end
    EXPECT_EQ(grid.Row(0).Altitude(26), 0);
}

TEST(CAltitudeGridTest, AveragesTheSamplesInTheBox)
{
    testsupport::CTempFolder folder;
    CAltitudeGrid grid;
    grid.Load(WriteGrid(folder, 0, 20, 10, kRows).c_str());
    // Below twice the steps: the one sample at or south-west of the point.
    EXPECT_EQ(grid.AvgAltitude(19, 19, 19), 200);
    // 3 x 3 samples around (10, 10): (300 + 600 + 3000) / 9.
    EXPECT_EQ(grid.AvgAltitude(10, 10, 20), 433);
    // The box is cut at the grid's edges: rows 0 and 1, samples 0 and 1.
    EXPECT_EQ(grid.AvgAltitude(0, 0, 20), 100);
    EXPECT_EQ(grid.AvgAltitude(1000, 1000, 20), 0);
    EXPECT_EQ(CAltitudeGrid().AvgAltitude(0, 0, 100), 0);
}

TEST(CAltitudeGridTest, RowWithoutStepIsZeroAndCountsForNothing)
{
    testsupport::CTempFolder folder;
    // The middle row has step 0: only its 12 bytes are in the file.
    CAltitudeGrid grid;
    grid.Load(WriteGrid(folder, 0, 20, 10, {{0, 20, 10, {90, 90, 90}}, {0, 20, 0, {}}, {0, 20, 10, {30, 30, 30}}})
                  .c_str());
    // A negative step alike.
    CAltitudeGrid negative;
    negative.Load(WriteGrid(folder, 0, 20, 10, {{0, 20, -10, {}}, {0, 20, 10, {30, 30, 30}}}).c_str());
    EXPECT_EQ(negative.Row(0).Size(), 0);
    EXPECT_EQ(negative.Row(0).Altitude(15), 0);
    EXPECT_EQ(negative.Altitude(15, 5), 15);
    EXPECT_EQ(grid.Row(1).Size(), 0);
    EXPECT_EQ(grid.Row(1).Altitude(10), 0);
    EXPECT_EQ(grid.Altitude(10, 19), 27);  // from 0 on row 1 towards 30 on row 2
    EXPECT_EQ(grid.Altitude(10, 5), 45);   // from 90 on row 0 towards 0 on row 1
    EXPECT_EQ(grid.Row(2).AltitudeByIndex(0), 30);  // read after the short row
    EXPECT_EQ(grid.AvgAltitude(10, 10, 20), 60);    // (3 x 90 + 3 x 30) / 6
}

TEST(CAltitudeGridTest, DamagedFilesGiveZerosWithoutHugeAllocations)
{
    testsupport::CTempFolder folder;
    CAltitudeGrid grid;
    grid.Load(folder.File("missing.dat").c_str());
    EXPECT_EQ(grid.Size(), 0);
    EXPECT_EQ(grid.Altitude(0, 0), 0);

    // A north step below 1: no row count, an empty grid.
    for (int nStep : {0, -5}) {
        grid.Load(WriteGrid(folder, 0, 20, nStep, kRows).c_str());
        EXPECT_EQ(grid.Size(), 0) << nStep;
        EXPECT_EQ(grid.AvgAltitude(5, 5, 100), 0);
    }

    // The last samples cut off: they read as 0.
    grid.Load(WriteGrid(folder, 0, 20, 10, kRows, 3).c_str());
    ASSERT_EQ(grid.Size(), 3);
    EXPECT_EQ(grid.Row(2).AltitudeByIndex(0), 1000);
    EXPECT_EQ(grid.Row(2).AltitudeByIndex(2), 0);
    EXPECT_EQ(grid.Altitude(20, 19), 30);  // 300 on row 1 towards the missing 0

    // Counts that overflow 32 bits, promising billions of rows and samples:
    // no more is kept than the file holds.
    grid.Load(WriteGrid(folder, INT_MIN, INT_MAX, 1, {{INT_MIN, INT_MAX, 1, {7, 8, 9}}}).c_str());
    EXPECT_LE(grid.Size(), 2);
    EXPECT_EQ(grid.Row(0).Size(), 3);
    EXPECT_EQ(grid.Altitude(INT_MIN + 1, INT_MIN), 8);
    EXPECT_EQ(grid.AvgAltitude(INT_MIN, INT_MIN, 4), 8);
    grid.Load(WriteGrid(folder, 0, 2000000000, 1, {{0, 5, 1, {1, 2}}}).c_str());
    EXPECT_LE(grid.Size(), 2);
    EXPECT_EQ(grid.Row(0).Size(), 2);
    EXPECT_EQ(grid.Altitude(1, 0), 2);
    EXPECT_EQ(grid.Altitude(1, 1), 0);
}

TEST(CAltitudeGridTest, DemoGridHoldsTheDemoTerrainAtItsSamples)
{
    const char* szResources = std::getenv("OROGRAF_RESOURCES");
    ASSERT_TRUE(szResources);
    CAltitudeGrid grid;
    grid.Load((std::string(szResources) + "/3DNZAltitudeGrid.dat").c_str());
    ASSERT_GT(grid.Size(), 10);

    CMemoryTable places("Places");
    ASSERT_TRUE(places.LoadFromBinFile((std::string(szResources) + "/Places.dat").c_str(), nullptr));
    std::vector<demo::SDemoPlace> vPlaces;
    std::string strError;
    ASSERT_TRUE(demo::DemoPlacesFromTable(places, vPlaces, strError)) << strError;
    const demo::CDemoTerrain terrain(demo::kDefaultSeed, vPlaces);

    int nLand = 0;
    for (int r = 0; r < grid.Size(); r += 3) {
        const CAltitudeRow& row = grid.Row(r);
        const int nLat = grid.NorthStart() + r * grid.NorthStep();
        if (nLat >= grid.NorthEnd())
            continue;
        for (int k = 0; k < row.Size(); k += 3) {
            const int nLon = row.EastStart() + k * row.EastStep();
            CWorldPoint pt;
            pt.Set(nLat, nLon, 0, 0);
            ASSERT_TRUE(pt.SetProjection(eProjNZTM));
            const double dHeight = std::clamp(terrain.Height(pt.East(), pt.North()), 0.0, 32767.0);
            EXPECT_NEAR(grid.Altitude(nLon, nLat), dHeight, 1.0) << r << "," << k;
            nLand += dHeight > 100;
        }
    }
    EXPECT_GT(nLand, 20);
}
