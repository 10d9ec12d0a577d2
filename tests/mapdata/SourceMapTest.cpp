// Map series: loading a Series row, rooting, the installed test and the list;
// tile addressing, keys, tile and overlay file names, and finding some tile.

#include "mapdata/SourceMap.h"

#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "mapdata/TileAddressing.h"

#include "SeriesRow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testsupport::CSeriesRow;
using testsupport::CTempFolder;
using testsupport::WriteWholeFile;

// The addressing example: origin (0, 10000), tiles of 1000 m and 400 pixels.
CSeriesRow ExampleRow(double p_dScaleFactor = 1)
{
    // 400 pixels at 2.5 m each give 1000 m tiles from origin (0, 10000). The backslash in the
    // series path becomes a slash when the series is rooted, giving NZ/Topo50.
    CSeriesRow row;
    row.Text("sSeriesName", "Topo50")
        .Double("fPixelsPerSegment", 400)
        .Double("fResolution", 2.5)
        .Double("fScaleFactor", p_dScaleFactor)
        .Double("fEastOrigin", 0)
        .Double("fNorthOrigin", 10000)
        .Text("sSeriesPath", "NZ\\Topo50")
        .Text("sProjection", "NZTM");
    return row;
}

// Writes p_nSize bytes of 'x', creating the parent folders first; FindFirstMapFile compares sizes.
// An ASSERT failure here ends only this helper, not the calling test.
void Touch(const std::string& p_strPath, size_t p_nSize)
{
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path());
    ASSERT_TRUE(WriteWholeFile(p_strPath, std::string(p_nSize, 'x')));
}

}  // namespace

// ------------------------------------------------------------------ the series

TEST(SourceMap, LoadsEveryColumnOfARow)
{
    CSeriesRow row;
    row.Text("sSeriesName", "Topo50")
        .Double("fPixelsPerSegment", 400.7)  // whole numbers are cut toward zero
        .Bool("bDigital", true)
        .Int("iDigitalFormat", 2)
        .Double("fResolution", 2.5)
        .Double("fScale", 50000)
        .Double("fScaleFactor", 1.5)
        .Int("iGridSpacing", 1000)
        .Bool("bSeriesHasGrid", true)
        .Text("sSeriesID", "T50")
        .Text("sLegend", "Legend50")
        .Text("sProjection", "nztm")
        .Text("sProjection2", "NZMG")
        .Text("sDatum1", "NZGD2000")
        .Text("sDatum2", "NZGD49")
        .Double("fEastOrigin", 1000000.9)
        .Double("fNorthOrigin", 6200000)
        .Bool("bEncrypted", true)
        .Text("sCopyright", "Crown Copyright")
        .Text("sSeriesPath", "Topo50")
        .Text("sSeriesDisplayName", "NZ Topo 1:50k")
        .Bool("bHidden", true)
        .Bool("b3D", true)
        .Text("sOverlayPath", "Overlay50")
        .Text("sClass", "NZ")
        .Int("iMinScale", 33)
        .Int("iMaxScale", 400);
    CSourceMap map;
    row.Load(map);
    EXPECT_STREQ(map.SeriesName(), "Topo50");
    EXPECT_EQ(map.SourceSegmentPixelSize(), CSize(400, 400));
    // Tile metres are 400 pixels × 2.5 = 1000.
    EXPECT_EQ(map.SourceSegmentSize().X(), 1000);
    EXPECT_EQ(map.SourceSegmentSize().Y(), 1000);
    EXPECT_TRUE(map.Digital());
    EXPECT_EQ(map.DigitalFormat(), 2);
    EXPECT_EQ(map.RealScale(), 50000);
    EXPECT_DOUBLE_EQ(map.ScaleFactor(), 1.5);
    // iGridSpacing sets both directions of the grid.
    EXPECT_EQ(map.GridSize().X(), 1000);
    EXPECT_EQ(map.GridSize().Y(), 1000);
    EXPECT_TRUE(map.HasGrid());
    EXPECT_STREQ(map.SeriesId(), "T50");
    EXPECT_STREQ(map.Legend(), "Legend50");
    // Lower-case "nztm" still gives eProjNZTM.
    EXPECT_EQ(map.Projection(), eProjNZTM);
    EXPECT_STREQ(map.Projection2(), "NZMG");
    EXPECT_STREQ(map.Datum1(), "NZGD2000");
    EXPECT_STREQ(map.Datum2(), "NZGD49");
    // The test expects east origin 1000000.9 to read back as 1000000.
    EXPECT_EQ(map.Origin(), CProjectedPoint(1000000, 6200000));
    EXPECT_TRUE(map.Encrypted());
    EXPECT_STREQ(map.Copyright(), "Crown Copyright");
    EXPECT_STREQ(map.SeriesDirectory(), "Topo50");
    EXPECT_STREQ(map.SeriesDisplayName(), "NZ Topo 1:50k");
    EXPECT_TRUE(map.Hidden());
    EXPECT_TRUE(map.Is3D());
    EXPECT_STREQ(map.OverlayDirectory(), "Overlay50");
    EXPECT_STREQ(map.Class(), "NZ");
    // The series path "Topo50" has no .sqlite ending, so this is a folder series even though the
    // row sets everything else.
    EXPECT_FALSE(map.IsSQLite());
    // The percentages 33 and 400 become steps through the same mapping as ScaleToEScale.
    EXPECT_EQ(map.MinScale(), eScaling33);
    EXPECT_EQ(map.MaxScale(), eScaling400);
}

TEST(SourceMap, ARowMissingColumnsGivesDefaults)
{
    CSeriesRow row;
    row.Text("sSeriesName", "Bare");
    CSourceMap map;
    row.Load(map);
    EXPECT_STREQ(map.SeriesName(), "Bare");
    // With no zoom columns, both limits are 100 %, not the 33 % to 400 % of a map that loaded no
    // row; 100 % is also the step ScaleToEScale gives for values that are no step.
    EXPECT_EQ(map.MinScale(), eScaling100);
    EXPECT_EQ(map.MaxScale(), eScaling100);
    EXPECT_EQ(map.SourceSegmentSize().X(), 0);
    EXPECT_EQ(map.Projection(), eProjNone);
    EXPECT_STREQ(map.SourcePath(), "");
    // Addressing a series without tile sizes stays defined.
    EXPECT_STREQ(map.RecordKey(CProjectedPoint(2500, 7300)), "000000 000000");
    const CProjectedRect rect = map.SegmentRect(CProjectedPoint(2500, 7300));
    EXPECT_EQ(rect.Left(), 0);
    EXPECT_EQ(map.ExtendToSegmentBoundaries(rect).Right(), rect.Right());
    EXPECT_TRUE(map.ValidPointInMap().IsNull());
}

TEST(SourceMap, TileMetresRoundHalfUp)
{
    // Metres are pixels × resolution, rounded half up: 400 × 2.4999 = 999.96 gives 1000, and 400 ×
    // 2.49874 = 999.496 gives 999. 400 × 1e12 does not fit an int and is expected to stop at
    // INT32_MAX.
    for (const auto& [dResolution, nMetres] : std::vector<std::pair<double, int>>{
             {2.5, 1000}, {2.4999, 1000}, {2.49874, 999}, {0.0, 0}, {1e12, INT32_MAX}}) {
        SCOPED_TRACE(dResolution);
        CSeriesRow row;
        row.Double("fPixelsPerSegment", 400).Double("fResolution", dResolution);
        CSourceMap map;
        row.Load(map);
        EXPECT_EQ(map.SourceSegmentSize().X(), nMetres);
    }
}

TEST(SourceMap, DatabaseSeriesAndZoomRange)
{
    struct SCase {
        const char* szPath;
        bool bSQLite;
    };
    // A .sqlite ending in any case marks a database series, even with nothing before the dot; a
    // trailing slash or a missing dot does not.
    for (const SCase c : {SCase{"NZ.sqlite", true}, SCase{"Maps/nz.SQLite", true}, SCase{".sqlite", true},
                          SCase{"NZ.sqlite/", false}, SCase{"sqlite", false}, SCase{"NZsqlite", false}}) {
        SCOPED_TRACE(c.szPath);
        CSeriesRow row;
        row.Text("sSeriesPath", c.szPath).Int("iMinScale", 50).Int("iMaxScale", 1000);
        CSourceMap map;
        row.Load(map);
        EXPECT_EQ(map.IsSQLite(), c.bSQLite);
        // The table's range is read last: the 15 % of a database series does
        // not survive, and 1000 % is no step.
        EXPECT_EQ(map.MinScale(), eScaling50);
        EXPECT_EQ(map.MaxScale(), eScaling100);
    }
    // A map that loaded no row allows 33 % to 400 %, and marking it as a database series lowers
    // its minimum to 15 %.
    CSourceMap map;
    EXPECT_EQ(map.MinScale(), eScaling33);
    EXPECT_EQ(map.MaxScale(), eScaling400);
    map.SetIsSQLite(true);
    EXPECT_EQ(map.MinScale(), eScaling15);
}

TEST(SourceMap, ZoomPercentagesToSteps)
{
    // Step = array index - 5, so 2 % is step -5, 100 % is step 3 and 1200 % is step 10.
    const int anPercent[] = {2, 5, 10, 15, 20, 33, 50, 75, 100, 150, 200, 300, 400, 600, 800, 1200};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ScaleToEScale(anPercent[i]), i - 5) << anPercent[i];
    // Anything that is not exactly a listed percentage, such as 34, 0, negatives or 1000, gives
    // step 3, which is 100 %.
    for (int n : {0, -5, 1, 34, 1000, 99999})
        EXPECT_EQ(ScaleToEScale(n), 3) << n;
}

TEST(SourceMap, ProjectionTexts)
{
    // Matching ignores case, as "nzmg" and "Utm4" show, but a longer name such as NZTM2000, or an
    // empty text, gives eProjNone.
    for (const auto& [szText, eProjection] : std::vector<std::pair<const char*, EProjection>>{
             {"NZTM", eProjNZTM}, {"nzmg", eProjNZMG}, {"Utm4", eProjUTM4}, {"CITM", eProjCITM},
             {"NZTM2000", eProjNone}, {"", eProjNone}}) {
        CSeriesRow row;
        row.Text("sProjection", szText);
        CSourceMap map;
        row.Load(map);
        EXPECT_EQ(map.Projection(), eProjection) << szText;
    }
}

TEST(SourceMap, RootingTurnsBackslashesInTheSeriesPathOnly)
{
    CSourceMap map;
    map.SetSeriesDirectory("NZ\\Maps50");
    map.SetOverlayDirectory("NZ\\Over50");
    // With an empty primary root there is no source path.
    map.SetPath("");
    map.SetSecondaryPath(nullptr);
    EXPECT_STREQ(map.SourcePath(), "");
    map.SetPath("/Maps");
    map.SetSecondaryPath("/Other/");
    EXPECT_STREQ(map.SourcePath(), "/Maps/NZ/Maps50");
    EXPECT_STREQ(map.OverlayPath(), "/Maps/NZ\\Over50");
    // A secondary root ending in a slash is joined with another slash, giving "//".
    EXPECT_STREQ(map.SecondarySourcePath(), "/Other//NZ/Maps50");
    EXPECT_STREQ(map.SecondaryOverlayPath(), "/Other//NZ\\Over50");
    // The test expects the source path rooted earlier to stay after an empty SetPath.
    map.SetPath("");
    EXPECT_STREQ(map.SourcePath(), "/Maps/NZ/Maps50");

    // A series with no overlay folder has an empty overlay path even when it has a root.
    CSourceMap bare;
    bare.SetSeriesDirectory("Topo");
    bare.SetPath("/Maps");
    EXPECT_STREQ(bare.OverlayPath(), "");
}

TEST(SourceMap, InstalledUnderEitherRoot)
{
    CTempFolder primary, secondary;
    CSourceMaps maps;
    // Each series gets the secondary root and then the primary root.
    auto add = [&](const char* szName, const char* szFolder) {
        CSourceMap* pMap = new CSourceMap();
        pMap->SetSeriesName(szName);
        pMap->SetSeriesDirectory(szFolder);
        pMap->SetSecondaryPath(secondary.Path().c_str());
        pMap->SetPath(primary.Path().c_str());
        maps.Add(pMap);
        return pMap;
    };
    // Two series share the name Topo50, and only the second has a tile; it lies under the
    // secondary root.
    CSourceMap* pAbsent = add("Topo50", "Absent");
    CSourceMap* pSecond = add("Topo50", "Second");
    CSourceMap* pFirst = add("Topo250", "First.sqlite");
    // Under the primary root, Second holds only an empty row folder.
    std::filesystem::create_directories(primary.File("Second/000000"));
    std::filesystem::create_directories(secondary.File("Second/000000"));
    Touch(secondary.File("Second/000000/000400.jpg"), 10);
    // For a database series, the presence of its file under a root is enough.
    Touch(primary.File("First.sqlite"), 10);

    EXPECT_FALSE(pAbsent->MapInstalled());
    EXPECT_TRUE(pSecond->MapInstalled());
    EXPECT_TRUE(pFirst->MapInstalled());
    // The name look-up ignores case and skips the Topo50 listed first because it is not installed.
    EXPECT_EQ(maps.InstalledSourceMap("topo50"), pSecond);
    EXPECT_EQ(maps.InstalledSourceMap("TOPO250"), pFirst);
    // "Topo25" is a prefix of Topo250 but does not match it.
    EXPECT_EQ(maps.InstalledSourceMap("Topo25"), nullptr);
    EXPECT_EQ(maps.GetSize(), 3);
    EXPECT_EQ(maps.GetAt(1), pSecond);
    // Index 3 is one past the end; both it and -1 throw std::out_of_range.
    EXPECT_THROW(maps.GetAt(3), std::out_of_range);
    EXPECT_THROW(maps.GetAt(-1), std::out_of_range);
    maps.Clear();
    EXPECT_EQ(maps.GetSize(), 0);
}

// A series folder is installed while it holds a tile the map can load,
// named as the map names its tiles; a folder that a deletion could not
// finish may hold no such tile.
TEST(SourceMap, AFolderIsInstalledWhileItHoldsATileTheMapLoads)
{
    namespace fs = std::filesystem;
    struct SCase {
        const char* szWhat;
        bool bDigital;
        std::vector<const char*> aszFiles;  // below the series folder; "/" at the end for a folder
        bool bInstalled;
    } const aCases[] = {
        {"an empty folder", false, {}, false},
        {"empty rows", false, {"000000/", "000400/"}, false},
        {"another sub-folder's file", false, {"notes/readme.txt"}, false},
        {"a tile of another kind of series", false, {"000400/000800.dig"}, false},
        {"a tile named in capitals", false, {"000400/000800.JPG"}, false},
        {"a row that is no row", false, {"rows/000800.jpg"}, false},
        {"a folder named as a tile", false, {"000400/000800.jpg/"}, false},
        {"one tile beside other things", false, {"notes/readme.txt", "000000/", "000400/000800.jpg"}, true},
        {"a vector tile", true, {"00-400/000800.dig"}, true},
    };
    // Each case gets its own root with a Series folder. Entries ending in "/" become folders, and
    // the others become 10-byte files.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        CTempFolder root;
        fs::create_directories(root.File("Series"));
        for (const char* sz : c.aszFiles) {
            const std::string str = root.File(std::string("Series/") + sz);
            if (str.back() == '/') {
                fs::create_directories(str);
            } else {
                fs::create_directories(fs::path(str).parent_path());
                Touch(str, 10);
            }
        }
        CSourceMap map;
        map.SetSeriesDirectory("Series");
        map.SetDigital(c.bDigital);
        map.SetPath(root.Path().c_str());
        // A tile is only counted when its row folder and file name are offsets and its extension,
        // in lower case, is the one the series uses (.dig for a vector series). This is stricter
        // than FindFirstMapFile, which accepts b.JPG.
        EXPECT_EQ(map.MapInstalled(), c.bInstalled);
    }
}

// ------------------------------------------------------------------ addressing

TEST(TileAddressing, PointsToAddressesKeysAndRectangles)
{
    struct SCase {
        double dScaleFactor;
        int nEast, nNorth;
        const char* szKey;
        int nLeft, nTop;
    };
    // At factor 2 the key offsets double, but the rectangle does not change. The point (999, 9001)
    // still falls in the tile at the origin.
    const SCase acases[] = {
        {1, 2500, 7300, "000800 000800", 2000, 8000},
        {2, 2500, 7300, "001600 001600", 2000, 8000},
        {1, 0, 10000, "000000 000000", 0, 10000},
        {1, 999, 9001, "000000 000000", 0, 10000},
        // Cut toward zero: less than a tile west or north still gives 0 ...
        {1, -500, 7300, "000800 000000", 0, 8000},
        {1, 2500, 10500, "000000 000800", 2000, 10000},
        // ... further out the offsets turn negative, zeros before the minus.
        {1, -1500, 7300, "000800 00-400", -1000, 8000},
        {1, 2500, 10000 - 3086500, "1234400 000800", 2000, 10000 - 3086000},
    };
    for (const SCase& c : acases) {
        SCOPED_TRACE(c.szKey);
        CSourceMap map;
        ExampleRow(c.dScaleFactor).Load(map);
        const CProjectedPoint pt(c.nEast, c.nNorth);
        EXPECT_STREQ(map.RecordKey(pt), c.szKey);
        const CProjectedRect rect = map.SegmentRect(pt);
        EXPECT_EQ(rect.Left(), c.nLeft);
        EXPECT_EQ(rect.Top(), c.nTop);
        EXPECT_EQ(rect.Right(), c.nLeft + 1000);
        EXPECT_EQ(rect.Bottom(), c.nTop - 1000);
        // The rectangle has no projection even though the row sets NZTM.
        EXPECT_EQ(rect.Projection(), eProjNone);
        // The address leads back to the same rectangle.
        int nRow, nColumn;
        // SegmentAddress gives the row first, while SegmentRect takes the column first.
        map.SegmentAddress(pt, nRow, nColumn);
        const CProjectedRect back = map.SegmentRect(nColumn, nRow);
        EXPECT_EQ(back.Left(), c.nLeft);
        EXPECT_EQ(back.Top(), c.nTop);
    }
}

TEST(TileAddressing, PaddedOffsetsReadBackOnlyInTheirOwnForm)
{
    // Each value, including both int limits, must come back exactly; the output starts at 17 so
    // that an untouched value would show.
    for (int n : {0, 800, -400, 999999, 1234567, -1234567, INT32_MAX, INT32_MIN}) {
        const CAsciiString str = PaddedOffset(n);
        int nBack = 17;
        EXPECT_TRUE(ParsePaddedOffset(str, str.GetLength(), nBack)) << str;
        EXPECT_EQ(nBack, n);
    }
    // The padding is six characters, with the minus after the zeros; a wider number keeps all its
    // digits.
    EXPECT_STREQ(PaddedOffset(-400), "00-400");
    EXPECT_STREQ(PaddedOffset(1234567), "1234567");
    // Adding a char before a CAsciiString prepends it.
    EXPECT_STREQ('0' + CAsciiString("12"), "012");
    // Each string differs from what PaddedOffset writes for its value: padding too short or too
    // long, a plus sign, a blank, a minus on zero, a letter, the minus before the zeros, or a
    // value beyond int. A rejected string leaves the output at 17.
    for (const char* sz : {"", "00080", "0000800", "+00800", "00 800", "0-0000", "00080a", "-00800", "99999999999"}) {
        int n = 17;
        EXPECT_FALSE(ParsePaddedOffset(sz, static_cast<int>(strlen(sz)), n)) << sz;
        EXPECT_EQ(n, 17);
    }
}

TEST(TileAddressing, WideningToTileEdges)
{
    CSourceMap map;
    ExampleRow().Load(map);
    struct SCase {
        int nLeft, nTop, nRight, nBottom;
        int nNewLeft, nNewTop, nNewRight, nNewBottom;
    };
    const SCase acases[] = {
        // On tile edges: one tile more east and south.
        {2000, 8000, 3000, 7000, 2000, 8000, 4000, 6000},
        // Within a tenth of a tile before an edge moves past it.
        {2950, 7050, 2950, 7050, 3000, 7000, 4000, 6000},
        {2500, 7500, 2800, 7200, 2000, 8000, 3000, 7000},
    };
    // In the last case the rectangle lies inside one tile and widens only to that tile: 2500 to
    // 2800 becomes 2000 to 3000 east, and 7500 to 7200 becomes 8000 to 7000 north.
    for (const SCase& c : acases) {
        CProjectedRect rect;
        rect.Set(c.nLeft, c.nTop, c.nRight, c.nBottom, eProjNZTM);
        const CProjectedRect wide = map.ExtendToSegmentBoundaries(rect);
        EXPECT_EQ(wide.Left(), c.nNewLeft);
        EXPECT_EQ(wide.Top(), c.nNewTop);
        EXPECT_EQ(wide.Right(), c.nNewRight);
        EXPECT_EQ(wide.Bottom(), c.nNewBottom);
        // The input's projection is kept.
        EXPECT_EQ(wide.Projection(), eProjNZTM);
    }
}

TEST(TileAddressing, TileFileNamesAndExtensions)
{
    struct SCase {
        bool bDigital, bEncrypted;
        const char* szExtension;
    };
    // A raster tile is .jpg, or .jenc when encrypted; a digital series uses .dig whether encrypted
    // or not.
    for (const SCase c : {SCase{false, false, ".jpg"}, SCase{false, true, ".jenc"}, SCase{true, true, ".dig"}}) {
        CSourceMap map;
        ExampleRow().Load(map);
        map.SetDigital(c.bDigital);
        map.SetEncrypted(c.bEncrypted);
        map.SetPath("/Maps");
        EXPECT_STREQ(map.PrimarySegmentFileName(CProjectedPoint(2500, 7300)),
                     (std::string("/Maps/NZ/Topo50/000800/000800") + c.szExtension).c_str());
    }
    CSourceMap map;
    ExampleRow().Load(map);
    map.SetPath("/Maps");
    // The free function takes the row, then the column: row 1234400 is the folder and column -400
    // is the file name.
    EXPECT_STREQ(PrimarySegmentFileName(&map, 1234400, -400), "/Maps/NZ/Topo50/1234400/00-400.jpg");
    EXPECT_STREQ(SegmentRecordKey(0, -400), "000000 00-400");
}

// A root that is not set names no tile: the relative name alone would be a
// folder at the top of the file system, where the map would look for every
// missing tile and writers would put theirs.
TEST(TileAddressing, AMissingRootNamesNoTile)
{
    CTempFolder primary;
    const CProjectedPoint pt(2500, 7300);
    struct SCase {
        const char* szWhat;
        bool bPrimary;
    };
    for (const SCase c : {SCase{"no roots at all", false}, SCase{"no secondary root", true}}) {
        SCOPED_TRACE(c.szWhat);
        CSourceMap map;
        ExampleRow().Text("sOverlayPath", "Overlay").Load(map);
        if (c.bPrimary)
            map.SetPath(primary.Path().c_str());
        const std::string strPrimary = c.bPrimary ? primary.Path() + "/NZ/Topo50/000800/000800.jpg" : "";
        const std::string strOverlay = c.bPrimary ? primary.Path() + "/Overlay/000800/000800.dig" : "";
        // The look-up names stay empty with only a primary root and no file. The write names in
        // the Primary functions are empty only when there is no primary root.
        EXPECT_STREQ(SegmentFileName(&map, 800, 800), "");
        EXPECT_STREQ(OverlayFileName(&map, 800, 800), "");
        EXPECT_STREQ(map.SegmentFileName(pt), "");
        EXPECT_FALSE(map.PointInMap(pt));
        // Where a tile of the series is written.
        EXPECT_STREQ(PrimarySegmentFileName(&map, 800, 800), strPrimary.c_str());
        EXPECT_STREQ(map.PrimarySegmentFileName(pt), strPrimary.c_str());
        EXPECT_STREQ(PrimaryOverlayFileName(&map, 800, 800), strOverlay.c_str());
        // With no roots, no file can be placed, so the case ends here.
        if (!c.bPrimary)
            continue;
        Touch(strPrimary, 5);
        Touch(strOverlay, 5);
        EXPECT_STREQ(SegmentFileName(&map, 800, 800), strPrimary.c_str());
        EXPECT_STREQ(OverlayFileName(&map, 800, 800), strOverlay.c_str());
        EXPECT_TRUE(map.PointInMap(pt));
    }
}

TEST(TileAddressing, PrimaryThenSecondaryRoot)
{
    CTempFolder primary, secondary;
    CSourceMap map;
    ExampleRow().Text("sOverlayPath", "Over\\lay").Load(map);
    map.SetPath(primary.Path().c_str());
    map.SetSecondaryPath(secondary.Path().c_str());
    const CProjectedPoint pt(2500, 7300);
    const std::string strPrimary = primary.Path() + "/NZ/Topo50/000800/000800.jpg";
    const std::string strSecondary = secondary.Path() + "/NZ/Topo50/000800/000800.jpg";

    // The map's own look-up by point gives nothing while neither root has the file, but the free
    // SegmentFileName falls back to the secondary name.
    EXPECT_STREQ(map.SegmentFileName(pt), "");
    EXPECT_FALSE(map.PointInMap(pt));
    EXPECT_STREQ(SegmentFileName(&map, 800, 800), strSecondary.c_str());  // even when missing

    Touch(strSecondary, 5);
    EXPECT_STREQ(map.SegmentFileName(pt), strSecondary.c_str());
    EXPECT_STREQ(map.PrimarySegmentFileName(pt), strPrimary.c_str());
    EXPECT_TRUE(map.PointInMap(pt));
    // (3500, 7300) is in the next tile east, column 1200, which has no file.
    EXPECT_FALSE(map.PointInMap(CProjectedPoint(3500, 7300)));

    // Once the tile exists under both roots, the primary root's file is chosen.
    Touch(strPrimary, 5);
    EXPECT_STREQ(map.SegmentFileName(pt), strPrimary.c_str());
    EXPECT_STREQ(SegmentFileName(&map, 800, 800), strPrimary.c_str());

    // Overlays: always .dig, the overlay folder's backslash kept.
    EXPECT_STREQ(OverlayFileName(&map, 800, 800), (secondary.Path() + "/Over\\lay/000800/000800.dig").c_str());
    Touch(primary.Path() + "/Over\\lay/000800/000800.dig", 5);
    EXPECT_STREQ(OverlayFileName(&map, 800, 800), (primary.Path() + "/Over\\lay/000800/000800.dig").c_str());
}

TEST(TileAddressing, FirstMapFileIsTheLargestAmongTheFirstEntries)
{
    CTempFolder folder;
    const std::string strRoot = folder.Path();
    // A folder with no tiles, a missing folder and a null path all give an empty result.
    EXPECT_STREQ(CSourceMap::FindFirstMapFile(strRoot.c_str()), "");
    EXPECT_STREQ(CSourceMap::FindFirstMapFile((strRoot + "/missing").c_str()), "");
    EXPECT_STREQ(CSourceMap::FindFirstMapFile(nullptr), "");

    Touch(strRoot + "/000800/a.jpg", 10);
    Touch(strRoot + "/000800/b.JPG", 20);
    Touch(strRoot + "/000800/c.txt", 500);   // not a tile
    Touch(strRoot + "/000800/d.jpeg", 500);  // not a tile either
    // The result is the row folder and the file name without extension of the largest tile.
    // Extensions are checked without regard to case, but .jpeg and .txt do not count, however
    // large.
    EXPECT_STREQ(CSourceMap::FindFirstMapFile(strRoot.c_str()), "000800/b");

    Touch(strRoot + "/000400/x.Jenc", 20);  // a tie: the first listed stays
    EXPECT_STREQ(CSourceMap::FindFirstMapFile(strRoot.c_str()), "000400/x");
    Touch(strRoot + "/001200/000400.dig", 30);
    EXPECT_STREQ(CSourceMap::FindFirstMapFile(strRoot.c_str()), "001200/000400");

    // Only the first 31 files of a row folder count ...
    for (int i = 0; i < 31; ++i)
        Touch(strRoot + "/002000/" + std::string(PaddedOffset(i * 400)) + ".jpg", 1);
    // zzzzzz.jpg is the largest file, but its name comes after the 31 offset names in folder
    // 002000, so the test expects it to go unseen.
    Touch(strRoot + "/002000/zzzzzz.jpg", 1000);
    EXPECT_STREQ(CSourceMap::FindFirstMapFile(strRoot.c_str()), "001200/000400");
    // ... and only the first 16 entries of the series folder.
    for (int i = 0; i < 13; ++i)
        Touch(strRoot + "/" + std::string(PaddedOffset(3000 + i)) + "/001.jpg", 1);
    // The four row folders already written plus thirteen more make seventeen entries, so 999999
    // comes after the sixteenth and is not read.
    Touch(strRoot + "/999999/big.jpg", 1000);
    EXPECT_STREQ(CSourceMap::FindFirstMapFile(strRoot.c_str()), "001200/000400");
}

TEST(TileAddressing, AFolderSeriesFindsSomeTile)
{
    CTempFolder primary, secondary;
    CSourceMap map;
    ExampleRow().Load(map);
    map.SetPath(primary.Path().c_str());
    map.SetSecondaryPath(secondary.Path().c_str());
    // No tile under either root gives a null point.
    EXPECT_TRUE(map.ValidPointInMap().IsNull());

    Touch(secondary.Path() + "/NZ/Topo50/000800/00-400.jpg", 10);
    // File 000800/00-400.jpg is row 800 (two tiles down) and column -400 (one tile west), which is
    // the tile from -1000 to 0 east and 8000 down to 7000 north. The point returned is its centre.
    EXPECT_EQ(map.ValidPointInMap(), CProjectedPoint(-500, 7500));

    // A file whose name is no tile offset gives no point.
    Touch(primary.Path() + "/NZ/Topo50/000800/north.jpg", 10);
    // The test expects a null point even though the secondary root still holds a valid tile.
    EXPECT_TRUE(map.ValidPointInMap().IsNull());
}
