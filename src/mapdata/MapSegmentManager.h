#pragma once
// CMapSegmentManager: the tiles of one vector series for one map view: those
// being drawn (pinned), loaded ones kept for later (the cache, oldest use
// first, held to a memory budget), and the queues that loader threads empty
// for the current paint and preloader threads empty into the cache.

#include "foundation/Locks.h"
#include "mapdata/Symbology.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class CAsciiStringVector;
class CMapSegment;
class COrografOptions;
class CProjectedPoint;
class CSourceMap;

class CMapSegmentManager {
public:
    // Starts a detached thread running the body with the argument; false when
    // no thread could be started.
    using ThreadStarter = std::function<bool(void* (*)(void*), void*)>;

    // The estimated tile memory the cache may keep.
    static constexpr long long kCacheBudget = 134217728;

    explicit CMapSegmentManager(CSourceMap* p_pSeries);
    // Waits for the worker threads and deletes every tile.
    ~CMapSegmentManager();
    CMapSegmentManager(const CMapSegmentManager&) = delete;
    CMapSegmentManager& operator=(const CMapSegmentManager&) = delete;

    void SetPrinting(bool p_b) { m_bPrinting = p_b; }
    void SetDrawLayer(EDrawLayer p_eLayer) { m_eDrawLayer = p_eLayer; }
    // Set before the first tile is queued: tiles take their grid and overlay
    // wishes from it.
    void SetOrografOptions(COrografOptions* p_pOptions) { m_pOptions = p_pOptions; }
    // Tests replace how worker threads are started.
    void SetThreadStarter(ThreadStarter p_starter) { m_startThread = std::move(p_starter); }

    // One paint: queue or pin every visible key, start loading, wait for the
    // loaders, draw the pinned tiles, unpin what left the view, trim the
    // cache, then preload the ring around the view.
    void QueueOrPinMapSegment(const char* p_szKey, CSize p_size);
    void StartLoading();
    // Loads queued tiles on this thread beside the loaders until the queue is
    // empty; WaitForAllLoaders then waits only for the tiles still loading.
    void LoadOnCallingThread();
    void WaitForAllLoaders();
    CMapSegment* GetPinnedSegment(const char* p_szKey);
    bool SegmentPinned(const char* p_szKey);
    void ManagePinnedSegments(CAsciiStringVector* p_plistVisibleKeys);
    void ManageCache();

    // Adds the tile at the newest end unless a cached tile has its key; false
    // then, and the tile stays the caller's.
    bool CacheSegment(CMapSegment* p_pSegment);
    bool SegmentInCache(const char* p_szKey);
    // Takes the tile out of the cache; the caller owns it.
    CMapSegment* FetchCachedSegment(const char* p_szKey);
    int MemoryPerSegment();
    int ApproxMemoryUsed();
    // What the pinned and cached tiles hold: pictures, features and the
    // tiles themselves. Walks every tile.
    uint64_t HeldBytes();

    void QueuePreloadSegment(const char* p_szKey, CSize p_size);
    void StartPreloadingSegments();
    void WaitForPreloader();

    void UnpinAllPinnedSegments();
    // Leaves nothing queued, pinned or cached, and no worker busy.
    void ClearAll();

    // From a pinned or cached tile of a series with altitudes; 0 otherwise.
    int Altitude(CProjectedPoint& p_pt);
    // The pinned tile once loaded, or null when nothing is left to load.
    CMapSegment* WaitMapSegment(const char* p_szKey, CSize p_size);
    // Takes any pinned tile, waiting for the loaders; null when none is left.
    CMapSegment* GetAnyMapSegment();

    // One worker each; a thread that cannot be started runs its loop on the
    // calling thread instead. True when a thread was started.
    bool StartSegmentLoadThread();
    bool StartSegmentPreloadThread();
    static void* LoadSegments(void* p_pManager);
    static void* PreloadSegments(void* p_pManager);

    // What the last StartLoading and StartPreloadingSegments started.
    int LoadersStarted() const { return m_nLoadersStarted; }
    int PreloadersStarted() const { return m_nPreloadersStarted; }
    int CacheCount();
    int PinnedCount();
    int LoadQueueCount();
    int PreloadQueueCount();
    // Tiles read with something in them since the manager was made, by the
    // loaders of the paints and by the preloaders.
    int TilesLoaded() const { return m_nTilesLoaded.load(); }
    int TilesPreloaded() const { return m_nTilesPreloaded.load(); }

private:
    // Tiles in their order, found by key: zoomed far out a view holds tens
    // of thousands of tiles (most of them blank), and a paint looks up each
    // key it draws, unpins and preloads. A key held twice is found at its
    // newest place, as a search from the end would.
    class CTileList {
    public:
        using CIterator = std::list<CMapSegment*>::iterator;
        void PushBack(CMapSegment* p_pSegment);
        CMapSegment* Find(const char* p_szKey) const;
        // Removes and returns the newest with the key; null when none.
        CMapSegment* Take(const char* p_szKey);
        CMapSegment* PopFront();
        CMapSegment* PopBack();
        CIterator Erase(CIterator p_it);
        CIterator Begin() { return m_lst.begin(); }
        CIterator End() { return m_lst.end(); }
        bool Empty() const { return m_lst.empty(); }
        size_t Size() const { return m_lst.size(); }

    private:
        void Unindex(CIterator p_it);
        std::list<CMapSegment*> m_lst;
        std::unordered_map<std::string, std::vector<CIterator>> m_mapByKey;
    };

    CMapSegment* MakeSegment(const char* p_szKey, CSize p_size);
    // On a worker, without any manager lock; counted in the count given.
    static void Load(CMapSegment* p_pSegment, std::atomic<int>& p_nRead);
    // Runs the worker loop on a thread of its own, else on this one.
    bool StartWorker(void* (*p_pBody)(void*), int& p_nStarted);
    // Both take the tile at the back of their queue. When it is empty they
    // count the worker out and signal, in the same hold of the queue lock,
    // so that an ending worker touches nothing of the manager afterwards: the
    // main thread may destroy it as soon as it sees the count.
    CMapSegment* NextToLoad(bool p_bFinishedOne);
    void WaitForLoaderThreadsToEnd();
    CMapSegment* NextToPreload();
    static void DeleteAll(std::vector<CMapSegment*>& p_apSegments);
    static void DeleteAll(CTileList& p_tiles);

    CSourceMap* m_pSourceMap;
    CCriticalSection m_csCache;
    CCriticalSection m_csLoadQueue;
    CCriticalSection m_csPreload;
    CCriticalSection* m_pcsPinned;
    bool m_bPrinting;
    EDrawLayer m_eDrawLayer;
    COrografOptions* m_pOptions;
    CTileList m_apCache;
    CTileList m_apPinned;
    std::vector<CMapSegment*> m_apLoadQueue;
    std::vector<CMapSegment*> m_apPreloadQueue;
    CPosixEvent* m_pLoadedEvent;
    CPosixEvent* m_pPreloadDoneEvent;
    int m_nRunningPreloaders;
    int m_nBusyLoaders;
    // Loader loops started and not yet ended, threads not yet running
    // included: the manager may not go while one of them could still look.
    int m_nRunningLoaders;
    int m_nLoadersStarted;
    int m_nPreloadersStarted;
    ThreadStarter m_startThread;
    std::atomic<int> m_nTilesLoaded{0};
    std::atomic<int> m_nTilesPreloaded{0};
};
