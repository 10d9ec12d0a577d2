// The tile cache of a vector view: how many loader and preloader threads a
// queue gets, the memory budget of the cache, how tiles move between the
// queues, the pinned list and the cache, and managers destroyed while their
// workers are still finishing.

#include "mapdata/MapSegmentManager.h"

#include "foundation/ByteStream.h"
#include "foundation/StringLists.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "mapdata/TileAddressing.h"
#include "mapdata/TileDatabase.h"
#include "platform/system/SystemInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Tiles of 1000 m and 512 pixels: the address unit is 512.
constexpr int kUnit = 512;
constexpr int kOriginEast = 1000000, kOriginNorth = 5010000;

CAsciiString Key(int p_nColumn, int p_nRow = 0)
{
    return SegmentRecordKey(p_nRow * kUnit, p_nColumn * kUnit);
}

// A vector tile: no features, then a 2 x 2 altitude grid of one value.
std::string VectorTile(short p_nAltitude)
{
    CByteStream payload, block;
    payload.WriteInteger(0);
    payload.WriteShort(2);
    payload.WriteShort(2);
    for (int i = 0; i < 4; ++i)
        payload.WriteShort(p_nAltitude);
    EXPECT_TRUE(payload.Compress(&block));
    return std::string(reinterpret_cast<const char*>(block.GetData()), static_cast<size_t>(block.GetSize()));
}

// A series kept in a tile database, as every series drawn through the cache
// is: its tiles are known by their keys. Raster tiles hold a few bytes that
// are no JPEG: they load at once, without a picture, and still count 3 bytes
// a requested pixel, so the cache budget is tested without allocating it.
// Vector tiles without a record load blank.
class CSeries {
public:
    explicit CSeries(bool p_bDigital, bool p_bIs3D = false)
    {
        m_map.SetDigital(p_bDigital);
        m_map.SetIs3D(p_bIs3D);
        m_map.SetRealScale(50000);
        m_map.SetScaleFactor(1);
        CProjectedSize size;
        size.Set(1000, 1000);
        m_map.SetSourceSegmentSize(size);
        m_map.SetSourceSegmentPixelSize(CSize(kUnit, kUnit));
        m_map.SetOrigin(CProjectedPoint(kOriginEast, kOriginNorth));
        m_map.SetIsSQLite(true);
        m_map.SetSeriesDirectory("Topo.sqlite");
        m_map.SetPath(m_folder.Path().c_str());
        std::filesystem::create_directories(m_folder.Path());
        EXPECT_EQ(sqlite3_open(m_map.SourcePath(), &m_pDb), SQLITE_OK);
        sqlite3_exec(m_pDb, "PRAGMA synchronous = OFF; CREATE TABLE Maps (FileName TEXT, FileSize INTEGER, File BLOB)",
                     nullptr, nullptr, nullptr);
    }
    ~CSeries()
    {
        m_map.CloseDatabase();
        sqlite3_close(m_pDb);
    }

    CSourceMap& Map() { return m_map; }
    void WriteTile(int p_nColumn, const std::string& p_strBytes)
    {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(m_pDb, "INSERT INTO Maps VALUES (?, ?, ?)", -1, &pStatement, nullptr);
        const CAsciiString strKey = DatabaseKey(Key(p_nColumn));
        sqlite3_bind_text(pStatement, 1, strKey, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(pStatement, 2, static_cast<int>(p_strBytes.size()));
        sqlite3_bind_blob(pStatement, 3, p_strBytes.data(), static_cast<int>(p_strBytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(pStatement), SQLITE_DONE);
        sqlite3_finalize(pStatement);
    }
    // A loaded tile of the series, ready for the cache.
    CMapSegment* LoadedTile(int p_nColumn, int p_nSide)
    {
        CMapSegment* pTile = m_map.MapSegment(Key(p_nColumn), CSize(p_nSide, p_nSide), false, false, false, kDrawLayer2);
        pTile->Load(false, false);
        return pTile;
    }

private:
    testsupport::CTempFolder m_folder;
    CSourceMap m_map;
    sqlite3* m_pDb = nullptr;
};

// Records the workers a manager asks for instead of starting them, so the
// queue lengths it reads are the ones the test set up; RunAll then runs them
// on threads of their own.
class CDeferredThreads {
public:
    CMapSegmentManager::ThreadStarter Starter()
    {
        return [this](void* (*p_pBody)(void*), void* p_pArgument) {
            m_vRequests.emplace_back(p_pBody, p_pArgument);
            return true;
        };
    }
    int Count() const { return static_cast<int>(m_vRequests.size()); }
    void RunAll()
    {
        std::vector<std::thread> vThreads;
        for (const auto& request : m_vRequests)
            vThreads.emplace_back(request.first, request.second);
        for (std::thread& thread : vThreads)
            thread.join();
        m_vRequests.clear();
    }

private:
    std::vector<std::pair<void* (*)(void*), void*>> m_vRequests;
};

// A manager of the series whose workers start only as the test says: never,
// so that every queue is served on the calling thread and each step's result
// is there when the call returns; or when the deferred threads run them.
class CTestManager : public CMapSegmentManager {
public:
    explicit CTestManager(CSeries& p_series) : CMapSegmentManager(&p_series.Map())
    {
        SetThreadStarter([](void* (*)(void*), void*) { return false; });
    }
    CTestManager(CSeries& p_series, CDeferredThreads& p_threads) : CMapSegmentManager(&p_series.Map())
    {
        SetThreadStarter(p_threads.Starter());
    }
};

class CProcessorCount {
public:
    explicit CProcessorCount(int p_n) { platform::SetProcessorCountForTesting(p_n); }
    ~CProcessorCount() { platform::SetProcessorCountForTesting(0); }
};

}  // namespace

// ------------------------------------------------------------------ worker counts

TEST(MapSegmentManagerThreads, LoadersFollowQueueLengthAndProcessors)
{
    struct SCase {
        int nQueue;
        int nProcessors;
        bool bPrinting;
        int nLoaders;
    };
    for (const SCase& c : {SCase{7, 4, false, 4}, SCase{3, 4, false, 2}, SCase{7, 1, false, 1}, SCase{8, 3, false, 3},
                           SCase{5, 4, false, 3}, SCase{1, 4, false, 1}, SCase{7, 4, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.nQueue << " tiles, " << c.nProcessors << " processors");
        CProcessorCount processors(c.nProcessors);
        CSeries series(true);
        CDeferredThreads threads;
        CTestManager manager(series, threads);
        manager.SetPrinting(c.bPrinting);
        for (int i = 0; i < c.nQueue; ++i)
            manager.QueueOrPinMapSegment(Key(i), CSize(256, 256));
        manager.StartLoading();
        EXPECT_EQ(threads.Count(), c.nLoaders);
        EXPECT_EQ(manager.LoadersStarted(), c.nLoaders);
        threads.RunAll();
        manager.WaitForAllLoaders();
        EXPECT_EQ(manager.PinnedCount(), c.nQueue);
        EXPECT_EQ(manager.LoadQueueCount(), 0);
    }
}

TEST(MapSegmentManagerThreads, PreloadersAreHalfTheQueueAtMostThree)
{
    struct SCase {
        int nQueue;
        int nProcessors;
        int nPreloaders;
    };
    for (const SCase& c : {SCase{2, 8, 1}, SCase{4, 8, 2}, SCase{6, 8, 3}, SCase{11, 8, 3}, SCase{6, 2, 2},
                           SCase{1, 8, 1}, SCase{8, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.nQueue << " tiles, " << c.nProcessors << " processors");
        CProcessorCount processors(c.nProcessors);
        CSeries series(true);
        CDeferredThreads threads;
        CTestManager manager(series, threads);
        for (int i = 0; i < c.nQueue; ++i)
            manager.QueuePreloadSegment(Key(i), CSize(256, 256));
        manager.StartPreloadingSegments();
        EXPECT_EQ(threads.Count(), c.nPreloaders);
        threads.RunAll();
        manager.WaitForPreloader();
        EXPECT_EQ(manager.CacheCount(), c.nQueue);
        EXPECT_EQ(manager.PreloadQueueCount(), 0);
    }
    // An empty preload queue starts nothing.
    CSeries series(true);
    CDeferredThreads threads;
    CTestManager manager(series, threads);
    manager.StartPreloadingSegments();
    EXPECT_EQ(threads.Count(), 0);
    manager.WaitForPreloader();
}

TEST(MapSegmentManagerThreads, TwoAllowedProcessorsStartAtMostTwoLoadersAndPreloaders)
{
    // As under taskset -c 0,1 on a larger machine: the mask, not the
    // processors online, bounds the workers.
    testsupport::CScopedAffinity affinity(2);
    ASSERT_GT(affinity.Allowed(), 0);
    CSeries series(true);
    CDeferredThreads threads;
    CTestManager manager(series, threads);
    for (int i = 0; i < 12; ++i)
        manager.QueueOrPinMapSegment(Key(i), CSize(256, 256));
    manager.StartLoading();
    EXPECT_EQ(manager.LoadersStarted(), affinity.Allowed());
    threads.RunAll();
    manager.WaitForAllLoaders();
    for (int i = 12; i < 24; ++i)
        manager.QueuePreloadSegment(Key(i), CSize(256, 256));
    manager.StartPreloadingSegments();
    EXPECT_EQ(manager.PreloadersStarted(), affinity.Allowed());
    threads.RunAll();
    manager.WaitForPreloader();
    EXPECT_EQ(manager.PinnedCount(), 12);
    EXPECT_EQ(manager.CacheCount(), 12);
}

TEST(MapSegmentManagerThreads, WorkersThatCannotStartLoadOnTheCallingThread)
{
    CProcessorCount processors(4);
    CSeries series(true);
    CTestManager manager(series);
    for (int i = 0; i < 7; ++i)
        manager.QueueOrPinMapSegment(Key(i), CSize(256, 256));
    for (int i = 7; i < 13; ++i)
        manager.QueuePreloadSegment(Key(i), CSize(256, 256));
    manager.StartLoading();
    EXPECT_EQ(manager.LoadersStarted(), 0);
    EXPECT_EQ(manager.PinnedCount(), 7);
    manager.StartPreloadingSegments();
    EXPECT_EQ(manager.PreloadersStarted(), 0);
    EXPECT_EQ(manager.CacheCount(), 6);
    // Nothing is left to wait for.
    manager.WaitForAllLoaders();
    manager.WaitForPreloader();
}

// ------------------------------------------------------------------ cache budget

TEST(MapSegmentManagerCache, TrimsTheOldestTilesToTheBudget)
{
    struct SCase {
        int nTiles;
        int nSide;
        int nKept;
    };
    // 170 x 786432 = 133693440 bytes fit in 128 MiB; 171 do not, and the
    // oldest goes. 8192 x 8192 tiles are 201326592 bytes each: five are all
    // deleted, four are never trimmed.
    for (const SCase& c : {SCase{170, 512, 170}, SCase{171, 512, 170}, SCase{5, 8192, 0}, SCase{4, 8192, 4}}) {
        SCOPED_TRACE(testing::Message() << c.nTiles << " tiles of " << c.nSide);
        CSeries series(false);
        CMapSegmentManager manager(&series.Map());
        for (int i = 0; i < c.nTiles; ++i) {
            series.WriteTile(i, "not a jpeg");
            ASSERT_TRUE(manager.CacheSegment(series.LoadedTile(i, c.nSide)));
        }
        EXPECT_EQ(manager.MemoryPerSegment(), c.nSide * c.nSide * 3);
        manager.ManageCache();
        EXPECT_EQ(manager.CacheCount(), c.nKept);
        if (c.nKept > 0 && c.nKept < c.nTiles) {
            EXPECT_FALSE(manager.SegmentInCache(Key(0)));
            EXPECT_TRUE(manager.SegmentInCache(Key(1)));
            EXPECT_TRUE(manager.SegmentInCache(Key(c.nTiles - 1)));
        }
    }
}

TEST(MapSegmentManagerCache, BlankTilesCountAsTheFirstDrawnOne)
{
    CSeries series(true);
    CMapSegmentManager manager(&series.Map());
    // Tile 0 has no record: blank, and skipped when sizing the others.
    ASSERT_TRUE(manager.CacheSegment(series.LoadedTile(0, 512)));
    EXPECT_EQ(manager.MemoryPerSegment(), 0);
    EXPECT_EQ(manager.ApproxMemoryUsed(), 0);
    series.WriteTile(1, VectorTile(0));
    ASSERT_TRUE(manager.CacheSegment(series.LoadedTile(1, 1024)));
    EXPECT_EQ(manager.MemoryPerSegment(), 1024 * 1024 * 3);
    EXPECT_EQ(manager.ApproxMemoryUsed(), 2 * 1024 * 1024 * 3);
    // A second tile with a cached key is not taken.
    std::unique_ptr<CMapSegment> pSame(series.LoadedTile(1, 1024));
    EXPECT_FALSE(manager.CacheSegment(pSame.get()));
    EXPECT_EQ(manager.CacheCount(), 2);
}

// ------------------------------------------------------------------ moving tiles

// A raster series kept in a database covers what it has records for: a tile
// without one is ground, as a tile file that is not there; only a record
// that is no picture is said to be damaged.
TEST(MapSegmentDatabaseTiles, ATileWithoutARecordIsGroundAndOnlyADamagedOneIsSaid)
{
    CSeries series(false);
    series.WriteTile(1, "no JPEG");
    std::unique_ptr<CMapSegment> pMissing(series.LoadedTile(0, 256));
    EXPECT_TRUE(pMissing->Image().IsNull());
    EXPECT_EQ(series.Map().UnreadableTile(), "");
    std::unique_ptr<CMapSegment> pDamaged(series.LoadedTile(1, 256));
    const std::string strSaid = series.Map().UnreadableTile();
    EXPECT_NE(strSaid.find(static_cast<const char*>(Key(1))), std::string::npos) << strSaid;
    EXPECT_NE(strSaid.find("damaged"), std::string::npos) << strSaid;
}

TEST(MapSegmentManagerFlow, CachedAndPinnedKeysAreNeverLoadedAgain)
{
    CSeries series(true);
    series.WriteTile(0, VectorTile(0));
    CTestManager manager(series);
    CMapSegment* pCached = series.LoadedTile(0, 256);
    ASSERT_TRUE(manager.CacheSegment(pCached));

    // The cached tile moves to the pinned list as it is.
    manager.QueueOrPinMapSegment(Key(0), CSize(256, 256));
    EXPECT_EQ(manager.LoadQueueCount(), 0);
    EXPECT_EQ(manager.CacheCount(), 0);
    EXPECT_EQ(manager.GetPinnedSegment(Key(0)), pCached);
    EXPECT_GT(pCached->TimeLastAccessed(), 0);
    // Pinned already: nothing happens; neither is it preloaded.
    manager.QueueOrPinMapSegment(Key(0), CSize(256, 256));
    EXPECT_EQ(manager.LoadQueueCount(), 0);
    EXPECT_EQ(manager.PinnedCount(), 1);
    manager.QueuePreloadSegment(Key(0), CSize(256, 256));
    EXPECT_EQ(manager.PreloadQueueCount(), 0);

    // Unpinned tiles go to the cache, which is not preloaded either.
    manager.QueueOrPinMapSegment(Key(1), CSize(256, 256));
    manager.StartLoading();
    manager.WaitForAllLoaders();
    ASSERT_EQ(manager.PinnedCount(), 2);
    CAsciiStringVector listVisible(true);
    listVisible.AddString(Key(1));
    manager.ManagePinnedSegments(&listVisible);
    EXPECT_EQ(manager.GetPinnedSegment(Key(0)), nullptr);
    EXPECT_NE(manager.GetPinnedSegment(Key(1)), nullptr);
    EXPECT_TRUE(manager.SegmentInCache(Key(0)));
    manager.QueuePreloadSegment(Key(0), CSize(256, 256));
    EXPECT_EQ(manager.PreloadQueueCount(), 0);

    manager.ClearAll();
    EXPECT_EQ(manager.PinnedCount(), 0);
    EXPECT_EQ(manager.CacheCount(), 0);
    EXPECT_EQ(manager.LoadQueueCount(), 0);
}

TEST(MapSegmentManagerFlow, PreloadedTileWhoseKeyWasPinnedMeanwhileIsDeleted)
{
    CSeries series(true);
    CTestManager manager(series);
    manager.QueuePreloadSegment(Key(3), CSize(256, 256));
    manager.QueueOrPinMapSegment(Key(3), CSize(256, 256));
    manager.StartLoading();
    ASSERT_EQ(manager.PinnedCount(), 1);
    manager.StartPreloadingSegments();
    manager.WaitForPreloader();
    EXPECT_EQ(manager.CacheCount(), 0);
    EXPECT_EQ(manager.PinnedCount(), 1);
}

TEST(MapSegmentManagerFlow, LoadQueueIsServedLastInFirstOut)
{
    CSeries series(true);
    CTestManager manager(series);
    for (int i = 0; i < 4; ++i)
        manager.QueueOrPinMapSegment(Key(i), CSize(256, 256));
    manager.StartLoading();
    // Loaded (and pinned) in the order 3, 2, 1, 0: the last pinned comes first.
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<CMapSegment> pTile(manager.GetAnyMapSegment());
        ASSERT_NE(pTile, nullptr);
        EXPECT_STREQ(pTile->RecordKey(), Key(i));
    }
    EXPECT_EQ(manager.GetAnyMapSegment(), nullptr);
}

TEST(MapSegmentManagerFlow, WaitMapSegmentAnswersTheLoadedTileOrNull)
{
    CProcessorCount processors(4);
    CSeries series(true);
    for (int i = 0; i < 6; ++i)
        series.WriteTile(i, VectorTile(0));
    CMapSegmentManager manager(&series.Map());
    for (int i = 0; i < 6; ++i)
        manager.QueueOrPinMapSegment(Key(i), CSize(256, 256));
    manager.StartLoading();
    CMapSegment* pTile = manager.WaitMapSegment(Key(0), CSize(256, 256));
    ASSERT_NE(pTile, nullptr);
    EXPECT_STREQ(pTile->RecordKey(), Key(0));
    EXPECT_TRUE(pTile->Loaded());
    EXPECT_EQ(manager.WaitMapSegment(Key(9), CSize(256, 256)), nullptr);
    manager.WaitForAllLoaders();
    EXPECT_EQ(manager.PinnedCount(), 6);
}

// ------------------------------------------------------------------ altitude

TEST(MapSegmentManagerAltitude, FromPinnedOrCachedTilesOfA3DSeries)
{
    CSeries series(true, true);
    series.WriteTile(0, VectorTile(120));
    series.WriteTile(1, VectorTile(450));
    series.WriteTile(2, VectorTile(900));
    CTestManager manager(series);
    CProjectedPoint ptTile0(kOriginEast + 500, kOriginNorth - 500), ptTile1(kOriginEast + 1500, kOriginNorth - 500);
    CProjectedPoint ptTile2(kOriginEast + 2500, kOriginNorth - 500), ptTile3(kOriginEast + 3500, kOriginNorth - 500);

    ASSERT_TRUE(manager.CacheSegment(series.LoadedTile(0, 256)));
    ASSERT_TRUE(manager.CacheSegment(series.LoadedTile(1, 512)));
    manager.QueueOrPinMapSegment(Key(2), CSize(256, 256));
    manager.StartLoading();
    EXPECT_EQ(manager.MemoryPerSegment(), 256 * 256 * 3);

    EXPECT_EQ(manager.Altitude(ptTile2), 900);
    EXPECT_EQ(manager.Altitude(ptTile3), 0);  // neither pinned nor cached: not loaded for it
    EXPECT_EQ(manager.PinnedCount(), 1);
    EXPECT_EQ(manager.Altitude(ptTile0), 120);
    // Tile 0 is now the newest: the oldest is the 512-pixel tile 1.
    EXPECT_EQ(manager.MemoryPerSegment(), 512 * 512 * 3);
    EXPECT_EQ(manager.CacheCount(), 2);

    series.Map().SetIs3D(false);
    EXPECT_EQ(manager.Altitude(ptTile0), 0);
}

// ------------------------------------------------------------------ teardown with workers running

// A view that goes away while its loaders and preloaders finish: no worker
// may touch the manager once it has signalled its last tile or its end.
TEST(MapSegmentManagerThreads, DestroyedWhileWorkersFinish)
{
    CProcessorCount processors(4);
    CSeries series(true);
    for (int i = 0; i < 16; i += 2)
        series.WriteTile(i, VectorTile(static_cast<short>(i)));
    for (int nCycle = 0; nCycle < 1000; ++nCycle) {
        auto pManager = std::make_unique<CMapSegmentManager>(&series.Map());
        const int nFirst = nCycle % 8;
        // Two loaders for three tiles, then (every other cycle) two preloaders
        // for four; half the tiles have records, the others load blank.
        for (int i = 0; i < 3; ++i)
            pManager->QueueOrPinMapSegment(Key(nFirst + i), CSize(128, 128));
        pManager->StartLoading();
        if (nCycle % 2 == 0) {
            // The paint's own order: the loaders' last signals wake this thread.
            pManager->WaitForAllLoaders();
            for (int i = 3; i < 7; ++i)
                pManager->QueuePreloadSegment(Key(nFirst + i), CSize(128, 128));
            pManager->StartPreloadingSegments();
        }
        pManager.reset();
    }
}
