// Tile databases: reads checked against the sqlite3 command, duplicate and
// missing rows, primary and secondary files, damaged databases left as they
// were, hostile keys, long keys, and folder and database series agreeing.

#include "mapdata/TileDatabase.h"

#include "foundation/ByteStream.h"
#include "mapdata/JPEGFile.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"

#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CTempFolder;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// A tile database as the series tools make it, written through SQLite itself.
void MakeDatabase(const std::string& p_strPath, const std::vector<std::pair<std::string, std::string>>& p_vRows,
                  const char* p_szTable = "Maps")
{
    // Creates a table with columns FileName, FileSize and File in a new or existing file. The
    // table name can be changed so that a test can make a database without "Maps".
    sqlite3* pDatabase = nullptr;
    ASSERT_EQ(sqlite3_open(p_strPath.c_str(), &pDatabase), SQLITE_OK);
    const std::string strCreate = std::string("CREATE TABLE ") + p_szTable
                                  + " (FileName CHAR, FileSize INTEGER, File BLOB)";
    ASSERT_EQ(sqlite3_exec(pDatabase, strCreate.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string strInsert = std::string("INSERT INTO ") + p_szTable + " VALUES (?, ?, ?)";
    sqlite3_stmt* pStatement = nullptr;
    // One prepared insert is reused for every row.
    ASSERT_EQ(sqlite3_prepare_v2(pDatabase, strInsert.c_str(), -1, &pStatement, nullptr), SQLITE_OK);
    for (const auto& [strKey, strFile] : p_vRows) {
        // SQLITE_TRANSIENT makes SQLite copy the key and the blob, so the loop's strings need not
        // outlive the step.
        sqlite3_bind_text(pStatement, 1, strKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(pStatement, 2, static_cast<int>(strFile.size()));
        // An empty tile still has a non-null data pointer, so it is stored as a zero-length blob
        // rather than NULL.
        sqlite3_bind_blob(pStatement, 3, strFile.data(), static_cast<int>(strFile.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(pStatement), SQLITE_DONE);
        // Reset lets the same statement be stepped again with the next row's bindings.
        sqlite3_reset(pStatement);
    }
    sqlite3_finalize(pStatement);
    sqlite3_close(pDatabase);
}

// The sqlite3 command's answer (argv, no shell); false when it is missing.
bool SqliteCommand(const std::string& p_strDatabase, const std::string& p_strSql, std::string& p_strOut)
{
    const QString strProgram = QStandardPaths::findExecutable("sqlite3");
    // Without an sqlite3 executable on the PATH this returns false, and callers skip or ignore the
    // check.
    if (strProgram.isEmpty())
        return false;
    QProcess process;
    // Passing the SQL as one argument means no shell reinterprets the quotes, and -readonly keeps
    // the command from changing the file.
    process.start(strProgram, {"-readonly", QString::fromStdString(p_strDatabase), QString::fromStdString(p_strSql)});
    // A run longer than 30 seconds or a non-zero exit also counts as no answer.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return false;
    // Trimming removes the trailing newline the command prints.
    p_strOut = process.readAllStandardOutput().trimmed().toStdString();
    return true;
}

// Uppercase hex, two digits per byte, to match what SQLite's hex() returns.
std::string Hex(const unsigned char* p, int n)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string str;
    for (int i = 0; i < n; ++i) {
        str += kDigits[p[i] >> 4];
        str += kDigits[p[i] & 15];
    }
    return str;
}

std::string Content(CByteStream& p_stream)
{
    // The whole buffer, whatever the stream's position.
    return std::string(reinterpret_cast<const char*>(p_stream.GetData()), static_cast<size_t>(p_stream.GetSize()));
}

// The addressing example (origin (0, 10000), 1000 m and 400 pixels a tile) as
// a database series rooted at the folder.
void SetUpDatabaseSeries(CSourceMap& p_map, const std::string& p_strRoot, const char* p_szSecondaryRoot = nullptr,
                         const char* p_szFile = "Tiles.sqlite")
{
    // The database file name is passed where a folder series would name its directory.
    p_map.SetSeriesDirectory(p_szFile);
    p_map.SetIsSQLite(true);
    p_map.SetSourceSegmentPixelSize(CSize(400, 400));
    p_map.SetScaleFactor(1);
    CProjectedSize size;
    size.Set(1000, 1000);
    p_map.SetSourceSegmentSize(size);
    p_map.SetOrigin(CProjectedPoint(0, 10000));
    if (p_szSecondaryRoot)
        p_map.SetSecondaryPath(p_szSecondaryRoot);
    p_map.SetPath(p_strRoot.c_str());
}

}  // namespace

TEST(TileDatabase, SQLiteIsBuiltForThreads)
{
    EXPECT_TRUE(TileDatabasesThreadSafe());
}

TEST(TileDatabase, ReadsAgreeWithTheSqliteCommand)
{
    CTempFolder folder;
    const std::vector<std::pair<std::string, std::string>> vRows = {
        {"000800001200", testsupport::RandomBytes(3000, 1)}, {"000800001600", testsupport::RandomBytes(1, 2)},
        {"1234400000800", testsupport::RandomBytes(70000, 3)}, {"000000000000", ""}};
    const std::string strDatabase = folder.File("Tiles.sqlite");
    MakeDatabase(strDatabase, vRows);
    CSourceMap map;
    SetUpDatabaseSeries(map, folder.Path());
    // The database is opened only on demand, so no path is known before OpenDatabase.
    EXPECT_EQ(map.SQLiteDatabasePath(), nullptr);
    map.OpenDatabase();
    ASSERT_NE(map.SQLiteDatabasePath(), nullptr);
    EXPECT_EQ(std::string(map.SQLiteDatabasePath()), strDatabase);

    // Lookup keys have a space between the offsets, and DatabaseKey turns them into the stored
    // form without it. The last key has no row.
    for (const char* szKey : {"000800 001200", "000800 001600", "1234400 000800", "000000 000000", "000800 002000"}) {
        SCOPED_TRACE(szKey);
        const CAsciiString strStored = DatabaseKey(szKey);
        std::string strCount, strHex;
        if (!SqliteCommand(strDatabase, std::string("SELECT COUNT(*) FROM Maps WHERE FileName = '") + strStored.operator const char*() + "'", strCount))
            GTEST_SKIP() << "the sqlite3 command is not available";
        ASSERT_TRUE(SqliteCommand(strDatabase, std::string("SELECT hex(File) FROM Maps WHERE FileName = '") + strStored.operator const char*() + "'", strHex));
        EXPECT_EQ(map.DatabaseRecordExists(szKey), strCount != "0");
        CByteStream stream;
        // These 4 bytes show whether GetMapData wrote anything: a missing tile must leave them.
        stream.WriteInteger(42);  // stays when there is no tile
        map.GetMapData(szKey, &stream);
        // A found row, even the zero-length one, replaces the old content with exactly its blob
        // and rewinds the stream to 0.
        if (strCount == "1") {
            EXPECT_EQ(Hex(stream.GetData(), stream.GetSize()), strHex);
            EXPECT_EQ(stream.Position(), 0);
        } else {
            EXPECT_EQ(stream.GetSize(), 4);
        }
    }
}

TEST(TileDatabase, DuplicateRowsNameNoTile)
{
    CTempFolder folder;
    MakeDatabase(folder.File("Tiles.sqlite"), {{"000800001200", "one"}, {"000800001200", "two"}});
    CSourceMap map;
    SetUpDatabaseSeries(map, folder.Path());
    // Two rows with one key still count as existing, yet reading them leaves the stream untouched:
    // a duplicate names no tile.
    EXPECT_TRUE(map.DatabaseRecordExists("000800 001200"));
    CByteStream stream;
    stream.Write("old", 3);
    map.GetMapData("000800 001200", &stream);
    EXPECT_EQ(Content(stream), "old");
}

TEST(TileDatabase, PrimaryThenSecondaryFile)
{
    CTempFolder primary, secondary;
    MakeDatabase(secondary.File("Tiles.sqlite"), {{"000800001200", "secondary"}});
    {
        CSourceMap map;
        SetUpDatabaseSeries(map, primary.Path(), secondary.Path().c_str());
        EXPECT_EQ(map.SQLiteDatabasePath(), nullptr);
        // Only the secondary folder has a database. PointInMap opens it on demand, and the path
        // then names the secondary file.
        EXPECT_TRUE(map.PointInMap(CProjectedPoint(3100, 7300)));
        EXPECT_EQ(std::string(map.SQLiteDatabasePath()), secondary.File("Tiles.sqlite"));
        map.CloseDatabase();
        EXPECT_EQ(map.SQLiteDatabasePath(), nullptr);
        // Once closed, reads find nothing until something opens it again.
        CByteStream stream;
        map.GetMapData("000800 001200", &stream);
        EXPECT_EQ(stream.GetSize(), 0);
    }
    // Once the primary folder has its own file, it is read in place of the secondary one.
    MakeDatabase(primary.File("Tiles.sqlite"), {{"000800001200", "primary"}});
    CSourceMap map;
    SetUpDatabaseSeries(map, primary.Path(), secondary.Path().c_str());
    map.OpenDatabase();
    CByteStream stream;
    map.GetMapData("000800 001200", &stream);
    EXPECT_EQ(Content(stream), "primary");
    EXPECT_FALSE(std::filesystem::exists(primary.File("Missing.sqlite")));
}

// Reading never changes an installed file: no table is created in a database
// that lacks "Maps", and a file that is no database stays as it was.
TEST(TileDatabase, DamagedDatabasesAreReadAsEmptyAndLeftAlone)
{
    CTempFolder folder;
    // Three damaged cases: a database whose table is named "Tiles", a two-byte file that is no
    // database, and a "Maps" table with no rows.
    MakeDatabase(folder.File("Other.sqlite"), {{"000800001200", "tile"}}, "Tiles");
    ASSERT_TRUE(WriteWholeFile(folder.File("Junk.sqlite"), "\xFF\xD8"));
    MakeDatabase(folder.File("Empty.sqlite"), {});
    for (const char* szFile : {"Other.sqlite", "Junk.sqlite", "Empty.sqlite"}) {
        SCOPED_TRACE(szFile);
        const std::string strPath = folder.File(szFile);
        const std::string strBefore = ReadWholeFile(strPath);
        {
            // The map lives in its own scope, so it is destroyed, and any database it opened is
            // closed, before the file bytes are compared.
            CSourceMap map;
            SetUpDatabaseSeries(map, folder.Path(), nullptr, szFile);
            EXPECT_FALSE(map.DatabaseRecordExists("000800 001200"));
            EXPECT_STREQ(map.FindFirstRecordKey(map.SourcePath()), "");
            CByteStream stream;
            stream.Write("old", 3);
            map.GetMapData("000800 001200", &stream);
            EXPECT_EQ(Content(stream), "old");
            EXPECT_TRUE(map.ValidPointInMap().IsNull());
            EXPECT_FALSE(map.PointInMap(CProjectedPoint(3100, 7300)));
        }
        EXPECT_EQ(ReadWholeFile(strPath), strBefore);
        std::string strTables;
        // Only checked when the sqlite3 command exists: the "Tiles" table is still the only one.
        if (std::string(szFile) == "Other.sqlite" && SqliteCommand(strPath, "SELECT name FROM sqlite_master", strTables)) {
            EXPECT_EQ(strTables, "Tiles");
        }
    }
}

TEST(TileDatabase, KeysAreValuesNeverStatementText)
{
    CTempFolder folder;
    MakeDatabase(folder.File("Tiles.sqlite"), {{"000800001200", "tile"}});
    CSourceMap map;
    SetUpDatabaseSeries(map, folder.Path());
    // Quotes, statement text, a LIKE wildcard and an empty key must all match nothing and leave
    // the stream empty.
    for (const char* szKey : {"000800' OR '1'='1", "x'; DROP TABLE Maps; --", "000800%", ""}) {
        EXPECT_FALSE(map.DatabaseRecordExists(szKey)) << szKey;
        CByteStream stream;
        map.GetMapData(szKey, &stream);
        EXPECT_EQ(stream.GetSize(), 0) << szKey;
    }
    EXPECT_FALSE(map.DatabaseRecordExists(nullptr));
    // The real key still exists afterwards, so none of the keys above dropped or changed the
    // table.
    EXPECT_TRUE(map.DatabaseRecordExists("000800 001200"));
}

// Long keys (offsets of a million or more, negative offsets) are split where
// the stored offsets really end.
TEST(TileDatabase, SomeTileOfADatabaseSeries)
{
    struct SCase {
        int nRow, nColumn;
    };
    // The rows and columns include negative values and values of a million or more, so the stored
    // key's offsets have varying lengths.
    for (const SCase c : {SCase{800, 1200}, SCase{1234400, 800}, SCase{0, -400}, SCase{-800, -1200000},
                          SCase{1200000, 4000000}, SCase{120000, 4000000}}) {
        SCOPED_TRACE(std::string(SegmentRecordKey(c.nRow, c.nColumn)));
        CTempFolder folder;
        // Each database holds a single row under that tile's key, so ValidPointInMap can only find
        // that tile.
        MakeDatabase(folder.File("Tiles.sqlite"), {{std::string(DatabaseKey(SegmentRecordKey(c.nRow, c.nColumn))), "t"}});
        CSourceMap map;
        SetUpDatabaseSeries(map, folder.Path());
        const CProjectedPoint pt = map.ValidPointInMap();
        // SegmentRect takes the column first, then the row.
        const CProjectedPoint expected = map.SegmentRect(c.nColumn, c.nRow).Center();
        EXPECT_EQ(pt.East(), expected.East());
        EXPECT_EQ(pt.North(), expected.North());
        // Addressing cuts toward zero, so the centre of a tile west or north of
        // the origin is addressed one tile nearer to it: stored names rely on it.
        if (c.nRow >= 0 && c.nColumn >= 0) {
            EXPECT_TRUE(map.PointInMap(pt));
        }
    }
    // A key of no offsets at all gives no point.
    CTempFolder folder;
    // A key with no digits cannot be split into offsets.
    MakeDatabase(folder.File("Tiles.sqlite"), {{"north-tile", "t"}});
    CSourceMap map;
    SetUpDatabaseSeries(map, folder.Path());
    EXPECT_TRUE(map.ValidPointInMap().IsNull());
}

TEST(TileDatabase, FolderAndDatabaseSeriesGiveTheSameTiles)
{
    CTempFolder folder;
    std::vector<std::pair<std::string, std::string>> vRows;
    CSourceMap files;
    files.SetSeriesDirectory("Tiles");
    // The folder series is encrypted, and its files are written under the names
    // PrimarySegmentFileName gives.
    files.SetEncrypted(true);
    files.SetPath(folder.Path().c_str());
    for (int i = 0; i < 5; ++i) {
        const int nRow = 800, nColumn = 400 * i;
        // Tile sizes are 1000, 3500, 6000, 8500 and 11000 bytes at columns 0 to 1600 of row 800.
        const std::string strTile = testsupport::RandomBytes(1000 + 2500 * static_cast<size_t>(i), 10 + i);
        const std::string strPath = std::string(PrimarySegmentFileName(&files, nRow, nColumn));
        std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
        ASSERT_TRUE(WriteWholeFile(strPath, strTile));
        // The database stores the very same bytes under the key for the same tile.
        vRows.emplace_back(std::string(DatabaseKey(SegmentRecordKey(nRow, nColumn))), strTile);
    }
    MakeDatabase(folder.File("Tiles.sqlite"), vRows);
    CSourceMap database;
    SetUpDatabaseSeries(database, folder.Path());
    database.OpenDatabase();
    for (int i = 0; i < 5; ++i) {
        CJPEGFile fromFile(true), fromRecord(true);
        ASSERT_TRUE(fromFile.Open(SegmentFileName(&files, 800, 400 * i), true));
        CByteStream stream;
        database.GetMapData(SegmentRecordKey(800, 400 * i), &stream);
        ASSERT_TRUE(fromRecord.Open(&stream, true));
        // Only once the sizes are equal is it safe for memcmp to compare FileSize bytes of both.
        ASSERT_EQ(fromFile.FileSize(), fromRecord.FileSize());
        EXPECT_EQ(fromFile.JpegSize(), fromRecord.JpegSize());
        EXPECT_EQ(memcmp(fromFile.Data(), fromRecord.Data(), fromFile.FileSize()), 0);
    }
}

TEST(TileDatabase, LoaderThreadsShareOneSeries)
{
    CTempFolder folder;
    std::vector<std::pair<std::string, std::string>> vRows;
    for (int i = 0; i < 8; ++i)
        vRows.emplace_back(std::string(DatabaseKey(SegmentRecordKey(0, 400 * i))),
                           testsupport::RandomBytes(5000 + 100 * i, i));
    MakeDatabase(folder.File("Tiles.sqlite"), vRows);
    CSourceMap map;
    SetUpDatabaseSeries(map, folder.Path());
    map.OpenDatabase();
    // Each thread counts its own wrong reads in its own slot, so the threads never write the same
    // counter.
    std::vector<int> vnWrong(4, 0);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; ++t)
        vThreads.emplace_back([&, t] {
            for (int n = 0; n < 50; ++n) {
                // Offsetting by t starts each thread at a different tile, and 50 reads cycle
                // through all 8.
                const int i = (n + t) % 8;
                CByteStream stream;
                map.GetMapData(SegmentRecordKey(0, 400 * i), &stream);
                if (Content(stream) != vRows[static_cast<size_t>(i)].second)
                    ++vnWrong[static_cast<size_t>(t)];
            }
        });
    for (auto& thread : vThreads)
        thread.join();
    // All four threads must read every tile exactly as stored while sharing one opened map.
    EXPECT_EQ(vnWrong, std::vector<int>(4, 0));
}
