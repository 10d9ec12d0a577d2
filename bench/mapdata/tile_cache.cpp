// The vector tile cache, in one run: a cache hit (pin a cached tile and give
// it back) against a miss that loads the tile on a loader thread; and a
// 32-tile queue loaded by 1, 2 and 4 loader threads against the same tiles
// loaded one after another on the calling thread, for a series kept in tile
// folders and one kept in a tile database.
#include "foundation/ByteStream.h"
#include "foundation/StringLists.h"
#include "mapdata/MapSegment.h"
#include "mapdata/MapSegmentManager.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "mapdata/TileDatabase.h"
#include "platform/system/SystemInfo.h"

#include "BenchSupport.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The tiles form a grid of 8 columns by 4 rows, 32 tiles in all. Each tile is 512 units and 1000 m
// square.
constexpr int kColumns = 8, kRows = 4, kTiles = kColumns * kRows;
constexpr int kUnit = 512, kTileMetres = 1000;
constexpr int kEast0 = 1000000, kNorth0 = 5010000;
constexpr int kFeaturesPerTile = 150, kPointsPerPath = 12;
const CSize kSize(kUnit, kUnit);

using bench::CRandom;

// Tile i lies in row i / 8 and column i % 8, each scaled by 512. Tile 9 gives (512, 512) and tile
// 10 gives (512, 1024).
std::string KeyOf(int i)
{
    return std::string(SegmentRecordKey((i / kColumns) * kUnit, (i % kColumns) * kUnit));
}

// A tile of areas and lines (records of format 0, as the series reads them),
// compressed.
std::string TileBytes(int i, CRandom& p_random)
{
    // Rows run south from the origin. Tile 9 has its left edge at 1001000 and its top at 5009000.
    const int nLeft = kEast0 + (i % kColumns) * kTileMetres, nTop = kNorth0 - (i / kColumns) * kTileMetres;
    static const unsigned short kanClasses[] = {332, 2012, 2011, 341};
    CByteStream payload, block;
    // The field order written here must match the reader of format-0 records: a feature count,
    // then for each feature five shorts, a char and the points as integer pairs.
    payload.WriteInteger(kFeaturesPerTile);
    for (int f = 0; f < kFeaturesPerTile; ++f) {
        payload.WriteShort(static_cast<short>(kanClasses[f % 4]));
        payload.WriteShort(0);
        payload.WriteShort(0);
        payload.WriteShort(1);
        payload.WriteShort(kPointsPerPath);
        payload.WriteChar(2);
        // Each path starts inside its tile and then wanders up to 120 m per step on each axis.
        // Over 11 steps a path can end up to 1320 m away, so it may leave its tile.
        int nEast = p_random.Between(nLeft, nLeft + kTileMetres), nNorth = p_random.Between(nTop - kTileMetres, nTop);
        for (int p = 0; p < kPointsPerPath; ++p) {
            payload.WriteInteger(nEast);
            payload.WriteInteger(nNorth);
            nEast += p_random.Between(-120, 120);
            nNorth += p_random.Between(-120, 120);
        }
    }
    payload.Compress(&block);
    return std::string(reinterpret_cast<const char*>(block.GetData()), static_cast<size_t>(block.GetSize()));
}

// The same 32 tiles as a folder series and as a database series, made once.
class CBenchSeries {
public:
    CBenchSeries()
    {
        const char* szTemp = getenv("TMPDIR");
        // The folder name carries the process id, so two runs at once never share files.
        m_strFolder = std::string(szTemp && *szTemp ? szTemp : "/tmp") + "/bench_tile_cache_" + std::to_string(getpid());
        std::filesystem::create_directories(m_strFolder);
        // Map 0 is the folder series and map 1 is the database series. Both get the same scale,
        // tile size and origin, so the same key addresses the same tile in each.
        for (int d = 0; d < 2; ++d) {
            CSourceMap& map = m_aMaps[d];
            map.SetDigital(true);
            map.SetRealScale(50000);
            map.SetScaleFactor(1);
            CProjectedSize size;
            size.Set(kTileMetres, kTileMetres);
            map.SetSourceSegmentSize(size);
            map.SetSourceSegmentPixelSize(kSize);
            map.SetOrigin(CProjectedPoint(kEast0, kNorth0));
            map.SetIsSQLite(d == 1);
            map.SetSeriesDirectory(d == 1 ? "Topo.sqlite" : "Topo");
            map.SetPath(m_strFolder.c_str());
        }
        sqlite3* pDb = nullptr;
        sqlite3_open(m_aMaps[1].SourcePath(), &pDb);
        sqlite3_exec(pDb, "CREATE TABLE Maps (FileName TEXT, FileSize INTEGER, File BLOB); BEGIN", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* pInsert = nullptr;
        sqlite3_prepare_v2(pDb, "INSERT INTO Maps VALUES (?, ?, ?)", -1, &pInsert, nullptr);
        CRandom random;
        for (int i = 0; i < kTiles; ++i) {
            const std::string strTile = TileBytes(i, random);
            // The same compressed bytes are written as a .dig file in the folder series and as a
            // blob row in the database. Both series therefore hold identical tiles.
            const std::string strPath = std::string(m_aMaps[0].SourcePath())
                                        + std::string(SegmentRelativeName((i / kColumns) * kUnit, (i % kColumns) * kUnit, ".dig"));
            std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
            std::ofstream(strPath, std::ios::binary) << strTile;
            const std::string strKey(DatabaseKey(KeyOf(i).c_str()));
            sqlite3_bind_text(pInsert, 1, strKey.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(pInsert, 2, static_cast<int>(strTile.size()));
            sqlite3_bind_blob(pInsert, 3, strTile.data(), static_cast<int>(strTile.size()), SQLITE_TRANSIENT);
            sqlite3_step(pInsert);
            sqlite3_reset(pInsert);
        }
        sqlite3_finalize(pInsert);
        // The index on FileName is built after all rows are in, in the same exec as the commit.
        sqlite3_exec(pDb, "COMMIT; CREATE INDEX MapsFileName ON Maps (FileName)", nullptr, nullptr, nullptr);
        sqlite3_close(pDb);
    }
    ~CBenchSeries()
    {
        // The series database is closed before its folder is deleted.
        m_aMaps[1].CloseDatabase();
        std::filesystem::remove_all(m_strFolder);
    }
    CSourceMap& Map(bool p_bDatabase) { return m_aMaps[p_bDatabase ? 1 : 0]; }

private:
    std::string m_strFolder;
    CSourceMap m_aMaps[2];
};

CBenchSeries& Series()
{
    // The series is built on its first use by any benchmark and removed when the program exits.
    static CBenchSeries s_series;
    return s_series;
}

// ------------------------------------------------------------------ hit against miss

// The manager finds tiles by their database keys, so both run on the
// database series.
void BM_CacheHit(benchmark::State& state)
{
    CSourceMap& map = Series().Map(true);
    CMapSegmentManager manager(&map);
    const std::string strKey = KeyOf(9);
    // The tile is loaded on the calling thread and put in the manager's cache before timing
    // starts, so every iteration is a hit.
    CMapSegment* pTile = map.MapSegment(strKey.c_str(), kSize, false, false, false, kDrawLayer2);
    pTile->Load(false, false);
    manager.CacheSegment(pTile);
    CAsciiStringVector listVisible(true);
    for (auto _ : state) {
        manager.QueueOrPinMapSegment(strKey.c_str(), kSize);
        benchmark::DoNotOptimize(manager.GetPinnedSegment(strKey.c_str()));
        manager.ManagePinnedSegments(&listVisible);
    }
}
BENCHMARK(BM_CacheHit);

void BM_CacheMissAndLoad_Reference(benchmark::State& state)
{
    CSourceMap& map = Series().Map(true);
    CMapSegmentManager manager(&map);
    const std::string strKey = KeyOf(9);
    CAsciiStringVector listVisible(true);
    for (auto _ : state) {
        manager.QueueOrPinMapSegment(strKey.c_str(), kSize);
        manager.StartLoading();
        manager.WaitForAllLoaders();
        benchmark::DoNotOptimize(manager.GetPinnedSegment(strKey.c_str()));
        manager.ManagePinnedSegments(&listVisible);
        // Taking the tile out of the cache and deleting it makes the next iteration miss again.
        delete manager.FetchCachedSegment(strKey.c_str());
    }
}
// The load runs on a loader thread, so wall time is measured rather than the calling thread's CPU
// time.
BENCHMARK(BM_CacheMissAndLoad_Reference)->UseRealTime();

// ------------------------------------------------------------------ loader threads

// Arguments: database series (0 or 1), loader threads. With 32 tiles queued
// the manager starts as many loaders as it is told there are processors, up
// to four.
void BM_LoadQueue(benchmark::State& state)
{
    CSourceMap& map = Series().Map(state.range(0) != 0);
    const int nLoaders = static_cast<int>(state.range(1));
    // The processor count is set before the manager is made and before any StartLoading. It is
    // reset to 0 after the loop so later benchmarks see the real count.
    platform::SetProcessorCountForTesting(nLoaders);
    CMapSegmentManager manager(&map);
    for (auto _ : state) {
        for (int i = 0; i < kTiles; ++i)
            manager.QueueOrPinMapSegment(KeyOf(i).c_str(), kSize);
        manager.StartLoading();
        manager.WaitForAllLoaders();
        // The check and ClearAll run with timing paused, so each timed pass covers only queueing
        // and loading the 32 tiles.
        state.PauseTiming();
        // Requiring all 32 tiles pinned and exactly the requested number of loaders confirms that
        // the run measured what its arguments name.
        if (manager.PinnedCount() != kTiles || manager.LoadersStarted() != nLoaders)
            state.SkipWithError("unexpected loader count or pinned tiles");
        manager.ClearAll();
        state.ResumeTiming();
    }
    platform::SetProcessorCountForTesting(0);
    state.SetItemsProcessed(state.iterations() * kTiles);
}
// The product gives six runs: folder or database, each with 1, 2 or 4 loaders.
BENCHMARK(BM_LoadQueue)->ArgsProduct({{0, 1}, {1, 2, 4}})->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoadQueue_Serial_Reference(benchmark::State& state)
{
    CSourceMap& map = Series().Map(state.range(0) != 0);
    std::vector<std::unique_ptr<CMapSegment>> vpTiles;
    for (auto _ : state) {
        for (int i = 0; i < kTiles; ++i) {
            vpTiles.emplace_back(map.MapSegment(KeyOf(i).c_str(), kSize, false, false, false, kDrawLayer2));
            vpTiles.back()->Load(false, false);
        }
        state.PauseTiming();
        // Clearing deletes the tiles outside timing. The vector keeps its capacity, so later
        // passes do not reallocate it.
        vpTiles.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTiles);
}
// Argument 0 reads the folder series and argument 1 reads the database series.
BENCHMARK(BM_LoadQueue_Serial_Reference)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Tiles draw with the platform's fonts and images.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The Qt application takes argc and argv before the benchmark library parses them. Anything
    // left over that neither recognises makes the program exit with status 1.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
