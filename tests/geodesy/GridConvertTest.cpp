// The datum-grid converter: the LINZ NTv2 grid into the application's layout,
// and its refusal of any other file.
#include "NTv2Grid.h"

#include "SyntheticGrid.h"
#include "TestSupport.h"
#include "geodesy/DatumShift.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Where Debian's proj-data package installs the LINZ grid. The test that reads it skips when the
// file is absent, so the suite still passes on machines without PROJ data.
constexpr char kDebianGrid[] = "/usr/share/proj/nzgd2kgrid0005.gsb";

// Copies the string byte for byte into the byte vector that `gridconvert::ConvertNTv2` takes.
std::vector<unsigned char> Bytes(const std::string& p_str)
{
    return std::vector<unsigned char>(p_str.begin(), p_str.end());
}

// Overwrites the 8-byte value of header record p_nRecord.
template <typename T> std::string WithField(std::string p_str, int p_nRecord, T p_value)
{
    // NTv2 header records are 16 bytes: an 8-byte name, then an 8-byte value, so the value of
    // record n starts at n*16+8. Zeroing the buffer first pads a 4-byte `int32_t` value with zeros
    // to fill all 8 bytes.
    char ab[8] = {};
    std::memcpy(ab, &p_value, sizeof p_value);
    p_str.replace(p_nRecord * 16 + 8, 8, ab, 8);
    return p_str;
}

TEST(GridConvert, SyntheticGridConvertsNodeForNode)
{
    std::vector<float> asGrid;
    std::string strError;
    // On failure, `strError` is streamed into the assertion message, so a broken synthetic file
    // shows the converter's reason.
    ASSERT_TRUE(gridconvert::ConvertNTv2(Bytes(synthetic::NTv2File()), asGrid, strError)) << strError;
    EXPECT_EQ(asGrid, synthetic::GridFloats());

    // And the converted grid interpolates the linear shifts exactly.
    CDatumGrid grid;
    // The synthetic shifts are linear in latitude and longitude, so interpolation between nodes
    // must reproduce them to 1e-9 at an off-node point.
    grid.Assign(asGrid);
    double dLatShift = 0, dLonShift = 0;
    ASSERT_TRUE(grid.CalcOffset(-40.123, 171.987, dLatShift, dLonShift));
    EXPECT_NEAR(dLatShift, synthetic::LatShiftAt(-40.123, 171.987), 1e-9);
    EXPECT_NEAR(dLonShift, synthetic::LonShiftAt(-40.123, 171.987), 1e-9);
}

// Each case spoils one thing: a field's value, a record's name, or the file's length. The
// converter must refuse it, and its message must contain "field NAME:" for the expected field. A
// 300-byte cut is reported as NUM_OREC; dropping the last 40 bytes, which leaves less grid data
// than the count promises, is reported as GS_COUNT.
TEST(GridConvert, RefusesOtherFilesNamingTheField)
{
    const std::string str = synthetic::NTv2File();
    std::string strRenamed = str;
    // Record 15 holds S_LAT. Renaming it checks the field names as well as their values.
    strRenamed.replace(15 * 16, 8, "S_LATX  ");
    struct {
        std::string strFile;
        const char* szField;
    } const aCases[] = {
        {str.substr(0, 300), "NUM_OREC"},
        {WithField(str, 0, int32_t(12)), "NUM_OREC"},
        {WithField(str, 2, int32_t(2)), "NUM_FILE"},
        {WithField(str, 3, *reinterpret_cast<const uint64_t*>("MINUTES ")), "GS_TYPE"},
        {WithField(str, 5, *reinterpret_cast<const uint64_t*>("WGS84   ")), "SYSTEM_F"},
        {strRenamed, "S_LAT"},
        {WithField(str, 15, -176400.0), "S_LAT"},
        {WithField(str, 16, -118800.0), "N_LAT"},
        {WithField(str, 17, 648000.0), "E_LONG"},
        {WithField(str, 18, -594000.0), "W_LONG"},
        {WithField(str, 19, 180.0), "LAT_INC"},
        {WithField(str, 20, 720.0), "LONG_INC"},
        {WithField(str, 21, int32_t(19880)), "GS_COUNT"},
        {str.substr(0, str.size() - 40), "GS_COUNT"},
    };
    for (const auto& c : aCases) {
        std::vector<float> asGrid;
        std::string strError;
        EXPECT_FALSE(gridconvert::ConvertNTv2(Bytes(c.strFile), asGrid, strError)) << c.szField;
        // Checks the message for "field " + NAME + ":", not just the name alone.
        EXPECT_NE(strError.find(std::string("field ") + c.szField + ":"), std::string::npos) << strError;
    }
}

TEST(GridConvert, DebianGridMatchesTheInstalledGridAndProj)
{
    const std::string strGsb = testsupport::ReadWholeFile(kDebianGrid);
    if (strGsb.empty())
        GTEST_SKIP() << kDebianGrid << " is not installed (Debian package proj-data)";
    std::vector<float> asGrid;
    std::string strError;
    ASSERT_TRUE(gridconvert::ConvertNTv2(Bytes(strGsb), asGrid, strError)) << strError;
    // The real grid must convert to exactly `CDatumGrid::kFloatCount` floats. Its serialised bytes
    // must then equal the grid file the application loads from `DatumGridPath()`.
    ASSERT_EQ(asGrid.size(), size_t(CDatumGrid::kFloatCount));
    const std::vector<unsigned char> ab = gridconvert::GridBytes(asGrid);
    EXPECT_EQ(testsupport::ReadWholeFile(DatumGridPath()), std::string(ab.begin(), ab.end()));

    // Node 8530 (row 60, column 70: -42°, 173°) is PROJ's shift there:
    // cct -d 9 "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad
    //   +step +proj=hgridshift +grids=nzgd2kgrid0005.gsb +step +proj=unitconvert
    //   +xy_in=rad +xy_out=deg" <<< "173 -42 0 0"  gives  173.000159305 -41.998283022
    const int k = 141 * 60 + 70;
    // Rows are 141 nodes wide, so k = 141*60+70 = 8530. The latitude shift,
    // (−41.998283022+42)*3600 ≈ 6.181 arc-seconds, is expected at index 2k. The longitude shift,
    // negated, (173−173.000159305)*3600 ≈ −0.5735, is expected at index 2k−1.
    EXPECT_NEAR(asGrid[2 * k], (-41.998283022 + 42.0) * 3600.0, 1e-4);
    EXPECT_NEAR(asGrid[2 * k - 1], (173.0 - 173.000159305) * 3600.0, 1e-4);
}

TEST(GridConvert, ToolExitsNonZeroWithTheMessage)
{
    testsupport::CTempFolder folder;
    // Record 19 is LAT_INC. Writing 60.0 there makes a file the converter refuses naming LAT_INC;
    // `good.gsb` is the untouched synthetic file.
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("bad.gsb"), WithField(synthetic::NTv2File(), 19, 60.0)));
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("good.gsb"), synthetic::NTv2File()));

    QProcess process;
    // `GRIDCONVERT_EXE` is the converter run as its own process with input and output paths. This
    // checks the exit code, the stderr text and the output file, not just the library call.
    process.start(GRIDCONVERT_EXE, {QString::fromStdString(folder.File("bad.gsb")),
                                    QString::fromStdString(folder.File("bad.dat"))});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("LAT_INC"));
    // A refused conversion must leave `bad.dat` reading back empty.
    EXPECT_TRUE(testsupport::ReadWholeFile(folder.File("bad.dat")).empty());

    // The same `QProcess` object is started again; it can be reused because the first run has
    // already finished.
    process.start(GRIDCONVERT_EXE, {QString::fromStdString(folder.File("good.gsb")),
                                    QString::fromStdString(folder.File("good.dat"))});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::vector<unsigned char> ab = gridconvert::GridBytes(synthetic::GridFloats());
    // The file the tool writes must equal `GridBytes` of the synthetic floats, byte for byte.
    EXPECT_EQ(testsupport::ReadWholeFile(folder.File("good.dat")), std::string(ab.begin(), ab.end()));
}

}  // namespace
