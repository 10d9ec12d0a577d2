// Series look-ups: new tile objects for a point or a key, the map feature
// under a point, a river gathered from the tiles it crosses (in a folder
// series and in a database series), and the map-sheet texts.

#include "mapdata/SourceMap.h"

#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/StringLists.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/LineList.h"
#include "mapdata/MapSegment.h"
#include "mapdata/TileAddressing.h"
#include "mapdata/TileDatabase.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// The generated series: tiles of 1000 m and 400 pixels from (1000000, 5010000).
constexpr int kEast0 = 1000000, kNorth0 = 5010000, kTileMetres = 1000, kTilePixels = 400;

// The parts of a feature record that the tests vary; WriteRecord writes every other field as a
// constant.
struct SRecord {
    int nId;
    // Written as a short; the river records use 18 and the lake 332.
    unsigned short nClass;
    // True for the lake; the completion test expects such a feature back as a ring closed by
    // repeating its first point.
    bool bPolygon;
    Points points;
};

// One feature record in the format the look-ups read (1).
void WriteRecord(CByteStream& p_s, const SRecord& p_record)
{
    // The field order must match what CDigitalMapFeature::LoadFromStream reads, because the
    // river's template feature in the features test is loaded from a record written here.
    p_s.WriteInteger(p_record.nId);
    p_s.WriteShort(static_cast<short>(p_record.nClass));
    p_s.WriteBool(p_record.bPolygon);
    p_s.WriteBool(true);  // selectable
    p_s.WriteChar(0);
    p_s.WriteChar(0);
    p_s.WriteRawMBSString("");
    p_s.WriteShort(1);
    // The point count comes before the coordinates, and each point follows as two integers, east
    // then north.
    p_s.WriteShort(static_cast<short>(p_record.points.size()));
    p_s.WriteChar(2);
    for (const auto& pt : p_record.points) {
        p_s.WriteInteger(pt.first);
        p_s.WriteInteger(pt.second);
    }
}

// Writes the record count and then each record, compresses the whole payload, and returns the
// compressed bytes as a string, so that one blob can serve as a .dig file or as a database row.
std::string VectorTile(const std::vector<SRecord>& p_records)
{
    CByteStream payload, block;
    payload.WriteInteger(static_cast<int>(p_records.size()));
    for (const SRecord& record : p_records)
        WriteRecord(payload, record);
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void; if compression fails, the test is marked failed and whatever block holds is
    // still returned.
    EXPECT_TRUE(payload.Compress(&block));
    return std::string(reinterpret_cast<const char*>(block.GetData()), static_cast<size_t>(block.GetSize()));
}

// A vector series whose tiles are written by address, into folders or into
// one tile database.
class CGeneratedSeries {
public:
    // The addressing settings match kEast0, kNorth0, kTileMetres and kTilePixels, so tile (i, j)
    // covers east kEast0 + 1000 i to + 1000 and north kNorth0 - 1000 j down to - 1000; for
    // example, (0, 0) spans 1000000 to 1001000 east and 5010000 down to 5009000 north.
    explicit CGeneratedSeries(bool p_bDatabase) : m_bDatabase(p_bDatabase)
    {
        m_map.SetDigital(true);
        m_map.SetSeriesId("NZTopo50");
        m_map.SetSeriesDisplayName("NZ Topo50");
        m_map.SetCopyright("Crown Copyright Reserved");
        m_map.SetRealScale(50000);
        m_map.SetScaleFactor(1);
        CProjectedSize size;
        size.Set(kTileMetres, kTileMetres);
        m_map.SetSourceSegmentSize(size);
        m_map.SetSourceSegmentPixelSize(CSize(kTilePixels, kTilePixels));
        m_map.SetOrigin(CProjectedPoint(kEast0, kNorth0));
        m_map.SetIsSQLite(p_bDatabase);
        // A database series names one file rather than a folder of row folders.
        m_map.SetSeriesDirectory(p_bDatabase ? "Topo.sqlite" : "Topo");
        // The series is rooted in a fresh temporary folder, so each CGeneratedSeries starts with
        // no tiles.
        m_map.SetPath(m_folder.Path().c_str());
    }

    CSourceMap& Map() { return m_map; }

    // The tile in column i, row j of the grid.
    void WriteTile(int p_i, int p_j, const std::vector<SRecord>& p_records)
    {
        // Rows and columns are pixel offsets, not tile indices: tile (2, 1) has row 400 and column
        // 800.
        const int nRow = p_j * kTilePixels, nColumn = p_i * kTilePixels;
        const std::string strTile = VectorTile(p_records);
        if (!m_bDatabase) {
            // The row folder and file name come from the same naming the map uses, so tile (3, 1)
            // becomes row folder 000400 and file 001200.dig under the series folder.
            const std::string strPath = std::string(m_map.SourcePath()) + std::string(SegmentRelativeName(nRow, nColumn, ".dig"));
            // The row folder has to exist before the tile file can be written into it.
            std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
            ASSERT_TRUE(testsupport::WriteWholeFile(strPath, strTile));
            return;
        }
        // Closes any connection the map holds to the tile file before a second connection opens it
        // to write.
        m_map.CloseDatabase();
        sqlite3* pDb = nullptr;
        ASSERT_EQ(sqlite3_open(m_map.SourcePath(), &pDb), SQLITE_OK);
        // The table is created by the first tile written; the return value is not checked, and
        // each call then adds one row with the key, the blob's size and the compressed bytes.
        sqlite3_exec(pDb, "CREATE TABLE IF NOT EXISTS Maps (FileName TEXT, FileSize INTEGER, File BLOB)", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(pDb, "INSERT INTO Maps VALUES (?, ?, ?)", -1, &pStatement, nullptr);
        // Database rows are found by the record key of the tile's row and column, passed through
        // DatabaseKey, not by a file path.
        const CAsciiString strKey = DatabaseKey(SegmentRecordKey(nRow, nColumn));
        // SQLITE_TRANSIENT makes SQLite copy the text and, below, the bytes when they are bound.
        sqlite3_bind_text(pStatement, 1, strKey, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(pStatement, 2, static_cast<int>(strTile.size()));
        sqlite3_bind_blob(pStatement, 3, strTile.data(), static_cast<int>(strTile.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(pStatement), SQLITE_DONE);
        sqlite3_finalize(pStatement);
        sqlite3_close(pDb);
    }

private:
    bool m_bDatabase;
    // Declared before m_map, so it is constructed first, before the constructor roots the map in
    // its path, and destroyed after the map.
    testsupport::CTempFolder m_folder;
    CSourceMap m_map;
};

// The river runs east across five tiles of two rows: (0,0) (1,0) (2,0)
// (2,1) (3,1). Every tile it crosses stores the whole line, as the
// generator writes a feature into each tile it touches.
const Points kRiver = {{1000200, 5009500}, {1001500, 5009300}, {1002500, 5008800}, {1003700, 5008200}};
constexpr int kRiverId = 41;
// Tile indices (column, row). The second vertex lies in (1, 0); the line from it to the third
// crosses east 1002000 at north 5009050, still row 0, and then north 5009000 at east 1002100,
// entering (2, 1).
const std::vector<std::pair<int, int>> kRiverTiles = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}};
// A square from east 1001200 to 1001800 and north 5009200 to 5009800, lying wholly inside tile (1,
// 0).
const Points kLake = {{1001200, 5009200}, {1001800, 5009200}, {1001800, 5009800}, {1001200, 5009800}};
constexpr int kLakeId = 77;

void WriteRiverAndLake(CGeneratedSeries& p_series)
{
    // Each river tile holds the same line twice, once under kRiverId and once under kRiverId + 1.
    // Because the completion test expects a single line, pieces belonging to the other id must not
    // be joined in. Only tile (1, 0) holds the lake.
    for (const auto& tile : kRiverTiles) {
        std::vector<SRecord> records = {{kRiverId, 18, false, kRiver}, {kRiverId + 1, 18, false, kRiver}};
        if (tile == std::make_pair(1, 0))
            records.push_back({kLakeId, 332, true, kLake});
        p_series.WriteTile(tile.first, tile.second, records);
    }
}

// Copies a line's vertices into east/north pairs so that whole lines can be compared with one
// EXPECT_EQ.
Points LinePoints(const CDigitalMapLine* p_pLine)
{
    Points points;
    for (int i = 0; i < p_pLine->Count(); ++i)
        points.emplace_back(p_pLine->East(i), p_pLine->North(i));
    return points;
}

// Builds a Sheets table in the table file layout.
class CSheets {
public:
    // Writes the header: a column count of nine, then each column's type and name. Row appends
    // values in the same order: four doubles for the sheet rectangle, then five texts.
    CSheets() : m_table("Sheets")
    {
        m_stream.WriteInteger(9);
        for (const char* sz : {"fX0", "fY0", "fX1", "fY1"}) {
            m_stream.WriteShort(eftDouble);
            m_stream.WriteRawMBSString(sz);
        }
        for (const char* sz : {"sSeries", "sSheet", "sSheetName", "sEdn", "sYear"}) {
            m_stream.WriteShort(eftText);
            m_stream.WriteRawMBSString(sz);
        }
    }
    // Only the series, the sheet and the name vary. Edition "1.02" and year "2009" are fixed,
    // which is why they end every expected description.
    CSheets& Row(double p_dX0, double p_dY0, double p_dX1, double p_dY1, const char* p_szSeries, const char* p_szSheet,
                 const char* p_szName)
    {
        for (double d : {p_dX0, p_dY0, p_dX1, p_dY1})
            m_stream.WriteDouble(d);
        for (const char* sz : {p_szSeries, p_szSheet, p_szName, "1.02", "2009"})
            m_stream.WriteRawMBSString(sz);
        return *this;
    }
    // Rewinds the stream and parses it from the header, so it should be called after the last Row.
    // The returned table belongs to this CSheets object.
    CMemoryTable* Table()
    {
        m_stream.SetPosition(0);
        m_table.LoadFromStreamReader(&m_stream, nullptr);
        return &m_table;
    }

private:
    CByteStream m_stream;
    CMemoryTable m_table;
};

}  // namespace

// ------------------------------------------------------------------ new tile objects

TEST(SourceMapSegment, KeyAndPointGiveTheSameUnloadedTile)
{
    CSourceMap map;
    map.SetSeriesDirectory("Topo");
    map.SetScaleFactor(1);
    CProjectedSize size;
    size.Set(1000, 1000);
    map.SetSourceSegmentSize(size);
    map.SetSourceSegmentPixelSize(CSize(400, 400));
    map.SetOrigin(CProjectedPoint(0, 10000));
    map.SetPath("/nonexistent");
    map.SetSecondaryPath("/elsewhere");

    // Both requests name the same tile. Key "000800 000800" is 800 pixels, or two tiles, down and
    // east. For the point, 2500 m east is tile 2, giving left 2000, and 10000 - 7300 = 2700 m
    // south is tile 2, giving top 8000.
    std::unique_ptr<CMapSegment> pByKey(map.MapSegment("000800 000800", CSize(300, 200), true, false, false, kDrawLayer3));
    std::unique_ptr<CMapSegment> pByPoint(map.MapSegment(CProjectedPoint(2500, 7300), CSize(300, 200), true, false, false, kDrawLayer3));
    for (CMapSegment* pTile : {pByKey.get(), pByPoint.get()}) {
        EXPECT_EQ(pTile->Left(), 2000);
        EXPECT_EQ(pTile->Top(), 8000);
        EXPECT_EQ(pTile->Right(), 3000);
        EXPECT_EQ(pTile->Bottom(), 7000);
        // No file under either root: the secondary name.
        EXPECT_STREQ(pTile->FilePath(), "/elsewhere/Topo/000800/000800.jpg");
        EXPECT_TRUE(pTile->RequestedSize() == CSize(300, 200));
        EXPECT_EQ(pTile->DrawLayerOfTile(), kDrawLayer3);
        EXPECT_TRUE(pTile->Blank());
        EXPECT_FALSE(pTile->Loaded());
    }

    // Blanks around the numbers and negative offsets (zeros before the sign).
    struct SCase {
        const char* szKey;
        double dLeft, dTop;
        const char* szFile;
    };
    // Column 1200 is three tiles east, so left 3000, and row 400 is one tile down, so top 9000.
    // Column -400 gives left -1000. Row 1234400 is 3086 tiles down, so top 10000 - 3086000.
    for (const SCase& c : {SCase{"000400  001200 ", 3000, 9000, "/elsewhere/Topo/000400/001200.jpg"},
                           SCase{"000000 00-400", -1000, 10000, "/elsewhere/Topo/000000/00-400.jpg"},
                           SCase{"1234400 000000", 0, 10000 - 3086000, "/elsewhere/Topo/1234400/000000.jpg"}}) {
        SCOPED_TRACE(c.szKey);
        std::unique_ptr<CMapSegment> pTile(map.MapSegment(c.szKey, CSize(400, 400), false, false, false, kDrawLayer2));
        EXPECT_EQ(pTile->Left(), c.dLeft);
        EXPECT_EQ(pTile->Top(), c.dTop);
        EXPECT_STREQ(pTile->FilePath(), c.szFile);
    }

    // Scale factor 2 doubles the offsets but not the rectangle.
    map.SetScaleFactor(2);
    // At factor 2, offset 001600 stands for 800 pixels, so the rectangle matches the unscaled key
    // 000800: left 2000, bottom 8000 - 1000.
    std::unique_ptr<CMapSegment> pScaled(map.MapSegment("001600 001600", CSize(400, 400), false, false, false, kDrawLayer2));
    EXPECT_EQ(pScaled->Left(), 2000);
    EXPECT_EQ(pScaled->Bottom(), 7000);
}

// ------------------------------------------------------------------ map features

TEST(SourceMapFeatures, HitTestAndTheWholeRiverInFolderAndDatabaseSeries)
{
    // The same checks run against a folder series and a database series, each in its own temporary
    // folder.
    for (bool bDatabase : {false, true}) {
        SCOPED_TRACE(bDatabase ? "database series" : "folder series");
        CGeneratedSeries series(bDatabase);
        WriteRiverAndLake(series);
        CSourceMap& map = series.Map();

        // ptInLake is inside the square. ptOnLand is in tile (1, 0) but west and south of it.
        // ptNoTile is 6500 m east of the origin, in column 6, where no tile was written.
        CProjectedPoint ptInLake(1001500, 5009500), ptOnLand(1001100, 5009100), ptNoTile(1006500, 5009500);
        // The caller owns the returned feature, which is null where nothing is hit.
        std::unique_ptr<CDigitalMapFeature> pLake(map.MapObjectHitTest(ptInLake));
        ASSERT_NE(pLake, nullptr);
        EXPECT_EQ(pLake->Id(), kLakeId);
        EXPECT_EQ(map.MapObjectHitTest(ptOnLand), nullptr);
        EXPECT_EQ(map.MapObjectHitTest(ptNoTile), nullptr);

        // Pieces from five tiles, each clipped to its tile, joined into one
        // line that keeps every vertex of the river in order.
        CDigitalMapFeature river;
        {
            // A record with only the river's id and class and no points: the geometry has to come
            // from the tiles.
            CByteStream record;
            WriteRecord(record, {kRiverId, 18, false, {}});
            record.SetPosition(0);
            ASSERT_TRUE(river.LoadFromStream(&record, 1));
        }
        // The river's second vertex, in tile (1, 0).
        CProjectedPoint ptOnRiver(1001500, 5009300);
        std::unique_ptr<CDigitalMapLineList> pLines(map.CompleteMapFeaturePath(ptOnRiver, &river));
        ASSERT_EQ(pLines->Count(), 1);
        Points points = LinePoints(pLines->Line(0));
        // The test does not fix the line's direction, so a reversed result is turned round before
        // comparing.
        if (points.front() != kRiver.front())
            points.assign(points.rbegin(), points.rend());
        // The river's vertices and, once each, its four crossings of tile
        // edges. The tile at the origin is read once, although sample points
        // west and north of the origin fall in it as well.
        const Points expected = {{1000200, 5009500}, {1001000, 5009377}, {1001500, 5009300}, {1002000, 5009050},
                                 {1002100, 5009000}, {1002500, 5008800}, {1003000, 5008550}, {1003700, 5008200}};
        // At the first crossing, the first segment drops 200 m over 1300 m, so 800 m east of its
        // start the north is 5009500 - 123.1 = 5009376.9, expected as 5009377. The line from
        // 1001500 reaches north 5009000 600 m further east, at 1002100.
        EXPECT_EQ(points, expected);

        // A polygon in one tile comes back as its closed ring.
        std::unique_ptr<CDigitalMapLineList> pRing(map.CompleteMapFeaturePath(ptInLake, pLake.get()));
        ASSERT_EQ(pRing->Count(), 1);
        const Points ring = LinePoints(pRing->Line(0));
        ASSERT_EQ(ring.size(), kLake.size() + 1);
        EXPECT_EQ(ring.front(), ring.back());
    }
}

// ------------------------------------------------------------------ sheet texts

TEST(SourceMapDescription, FirstMatchingSheetOrNothingOrNoMap)
{
    CGeneratedSeries series(false);
    WriteRiverAndLake(series);
    CSourceMap& map = series.Map();
    CSheets sheets;
    // The rows, in order: one names another series, one has an empty series, one has no sheet, one
    // in capitals is the first match and wins, one with the same rectangle is never chosen, and
    // one covers tile (1, 0).
    sheets.Row(1000000, 5009000, 1001000, 5010000, "Topo250", "Q27", "Not this series")
        .Row(1000000, 5009000, 1001000, 5010000, "", "Q28", "No series")
        .Row(1000000, 5009000, 1001000, 5010000, "topo50", "", "No sheet")
        .Row(1000000, 5009000, 1001000, 5010000, "TOPO50", "BQ31", "Wellington")
        .Row(1000000, 5009000, 1001000, 5010000, "Topo50", "BQ32", "Second match")
        .Row(1001000, 5009000, 1002000, 5010000, "Topo50", "BQ33", "East sheet");
    CMemoryTable* pSheets = sheets.Table();

    struct SCase {
        int nEast, nNorth;
        const char* szText;
    };
    // A match gives the sheet, its name, the series display name, the edition and the year,
    // separated by spaces. (1000000, 5009001) on the west edge and (1000999, 5009999) just inside
    // the corner both fall in the first sheet. A point with no tile gives a fixed text instead.
    for (const SCase& c : {SCase{1000000, 5009001, "BQ31 Wellington NZ Topo50 1.02 2009"},
                           SCase{1000999, 5009999, "BQ31 Wellington NZ Topo50 1.02 2009"},
                           SCase{1001000, 5009500, "BQ33 East sheet NZ Topo50 1.02 2009"},  // east edge belongs east
                           SCase{1002500, 5009500, ""},                                    // in the map, no sheet
                           SCase{1006500, 5009500, "Map not available"}}) {
        SCOPED_TRACE(testing::Message() << c.nEast << " " << c.nNorth);
        // The caller owns the returned string.
        std::unique_ptr<CAsciiString> pstr(map.MapDescription(CProjectedPoint(c.nEast, c.nNorth), pSheets));
        EXPECT_STREQ(*pstr, c.szText);
    }

    std::unique_ptr<CAsciiString> pstrPrinted(
        map.PrintedMapDescription(CProjectedPoint(1000500, 5009500), pSheets, eScaling100));
    EXPECT_STREQ(*pstrPrinted,
                 "BQ31 Wellington NZ Topo50 1.02 2009 Scale 1:50000\n[Crown Copyright Reserved]\nPrinted by Tarnwick");
    std::unique_ptr<CAsciiString> pstrNoSheet(
        map.PrintedMapDescription(CProjectedPoint(1002500, 5009500), pSheets, eScaling200));
    // With no sheet, the description is empty, so the line starts with the space before "Scale".
    EXPECT_STREQ(*pstrNoSheet, " Scale 1:25000\n[Crown Copyright Reserved]\nPrinted by Tarnwick");
    std::unique_ptr<CAsciiString> pstrNoMap(
        map.PrintedMapDescription(CProjectedPoint(1006500, 5009500), pSheets, eScaling33));
    EXPECT_STREQ(*pstrNoMap, "Map not available Scale 1:150000\n[Crown Copyright Reserved]\nPrinted by Tarnwick");
}
