// Reading tiles from a tile database: CSourceMap::GetMapData (the wrapper's
// record set, one statement per tile, under the series lock) against one raw
// prepared statement reused for every tile, on the same database, with and
// without an index on FileName.
#include "foundation/ByteStream.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "mapdata/TileDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each of the two databases holds 2000 tiles of 24576 bytes, 49152000 bytes in all.
constexpr int kTiles = 2000;
constexpr int kTileBytes = 24 * 1024;

std::string Folder()
{
    const char* szTemp = getenv("TMPDIR");
    return std::string(szTemp && *szTemp ? szTemp : "/tmp") + "/bench_tile_database_" + std::to_string(getpid());
}

std::string KeyOf(int i)
{
    // The keys form a grid of 40 rows by 50 columns at 400 steps. Tile 123 gives (800, 9200).
    return std::string(SegmentRecordKey(400 * (i / 50), 400 * (i % 50)));
}

// The database with or without the index, made once per run.
const std::string& Database(bool p_bIndexed)
{
    // An empty path means that database has not been built yet in this run.
    static std::string s_astrPath[2];
    std::string& strPath = s_astrPath[p_bIndexed ? 1 : 0];
    if (!strPath.empty())
        return strPath;
    const std::string strFolder = Folder();
    mkdir(strFolder.c_str(), 0700);
    strPath = strFolder + (p_bIndexed ? "/Indexed.sqlite" : "/Plain.sqlite");
    // Any file left under the same name is removed first, so the table is always created fresh.
    unlink(strPath.c_str());
    sqlite3* pDatabase = nullptr;
    sqlite3_open(strPath.c_str(), &pDatabase);
    sqlite3_exec(pDatabase, "CREATE TABLE Maps (FileName CHAR, FileSize INTEGER, File BLOB); BEGIN", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* pInsert = nullptr;
    sqlite3_prepare_v2(pDatabase, "INSERT INTO Maps VALUES (?, ?, ?)", -1, &pInsert, nullptr);
    std::vector<unsigned char> vTile(kTileBytes);
    for (int i = 0; i < kTiles; ++i) {
        // Each byte is a fixed function of tile and offset, so tiles differ from one another but
        // are the same on every run.
        for (int j = 0; j < kTileBytes; ++j)
            vTile[static_cast<size_t>(j)] = static_cast<unsigned char>((i * 131 + j) * 2654435761u >> 24);
        const std::string strKey(DatabaseKey(KeyOf(i).c_str()));
        sqlite3_bind_text(pInsert, 1, strKey.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(pInsert, 2, kTileBytes);
        sqlite3_bind_blob(pInsert, 3, vTile.data(), kTileBytes, SQLITE_TRANSIENT);
        sqlite3_step(pInsert);
        sqlite3_reset(pInsert);
    }
    sqlite3_finalize(pInsert);
    sqlite3_exec(pDatabase, "COMMIT", nullptr, nullptr, nullptr);
    // The index is created only after all 2000 rows are committed.
    if (p_bIndexed)
        sqlite3_exec(pDatabase, "CREATE INDEX MapsFileName ON Maps (FileName)", nullptr, nullptr, nullptr);
    sqlite3_close(pDatabase);
    return strPath;
}

// Tiles in a fixed scattered order, the same for both readers.
int TileAt(int64_t n)
{
    // Since 7919 shares no factor with 2000, n from 0 to 1999 visits every tile exactly once. For
    // example n = 1 gives 1919 and n = 2 gives 1838.
    return static_cast<int>((n * 7919) % kTiles);
}

void BM_TileRead_PreparedStatement_Reference(benchmark::State& state)
{
    sqlite3* pDatabase = nullptr;
    // The database is opened read-only and in full-mutex mode, and the statement is prepared once
    // outside the loop.
    sqlite3_open_v2(Database(state.range(0) != 0).c_str(), &pDatabase, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                    nullptr);
    sqlite3_stmt* pSelect = nullptr;
    sqlite3_prepare_v2(pDatabase, "SELECT File FROM Maps WHERE FileName = ?", -1, &pSelect, nullptr);
    std::vector<std::string> vKeys;
    for (int i = 0; i < kTiles; ++i)
        vKeys.emplace_back(DatabaseKey(KeyOf(i).c_str()));
    int64_t n = 0;
    for (auto _ : state) {
        sqlite3_bind_text(pSelect, 1, vKeys[static_cast<size_t>(TileAt(n++))].c_str(), -1, SQLITE_STATIC);
        CByteStream stream;
        if (sqlite3_step(pSelect) == SQLITE_ROW) {
            const void* p = sqlite3_column_blob(pSelect, 0);
            stream.Write(p, sqlite3_column_bytes(pSelect, 0));
        }
        sqlite3_reset(pSelect);
        // A missing row leaves the stream empty, which fails the size check and stops the
        // benchmark with an error.
        if (stream.GetSize() != kTileBytes)
            state.SkipWithError("tile missing");
        benchmark::DoNotOptimize(stream.GetData());
    }
    sqlite3_finalize(pSelect);
    sqlite3_close(pDatabase);
    state.SetBytesProcessed(state.iterations() * kTileBytes);
}
BENCHMARK(BM_TileRead_PreparedStatement_Reference)->ArgName("indexed")->Arg(0)->Arg(1);

void BM_TileRead_GetMapData(benchmark::State& state)
{
    const std::string& strPath = Database(state.range(0) != 0);
    CSourceMap map;
    // The database file name serves as the series directory and its folder as the path. Together
    // they point the map at the same file the raw reader opens.
    map.SetSeriesDirectory(strPath.substr(strPath.rfind('/') + 1).c_str());
    map.SetIsSQLite(true);
    map.SetPath(strPath.substr(0, strPath.rfind('/')).c_str());
    map.OpenDatabase();
    std::vector<std::string> vKeys;
    for (int i = 0; i < kTiles; ++i)
        vKeys.push_back(KeyOf(i));
    int64_t n = 0;
    for (auto _ : state) {
        CByteStream stream;
        map.GetMapData(vKeys[static_cast<size_t>(TileAt(n++))].c_str(), &stream);
        if (stream.GetSize() != kTileBytes)
            state.SkipWithError("tile missing");
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kTileBytes);
}
BENCHMARK(BM_TileRead_GetMapData)->ArgName("indexed")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
