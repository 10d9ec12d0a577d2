/*
 * Holds a series' tiles in a load queue, a pinned list of loaded tiles in use by the view, a cache
 * of loaded tiles off screen (oldest at its front, trimmed to a memory budget) and a preload
 * queue. For a paint, QueueOrPinMapSegment moves a cached tile to the pinned list or queues a new
 * one, StartLoading starts loader threads that load and pin each queued tile, and WaitMapSegment
 * or GetAnyMapSegment wait on the loaded event for results. ManagePinnedSegments then moves tiles
 * no longer visible into the cache, and preloaders load their queue straight into the cache. Each
 * list has its own lock. Where the cache and pinned locks are both held, the cache lock is taken
 * first, and it is re-entered by members already holding it. Worker counts live under the queue
 * locks, and workers signal the events after each change.
 */
#include "mapdata/MapSegmentManager.h"

#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/ProjectedPoint.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/system/SystemInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace {

// A cache this small is never trimmed, whatever its size.
constexpr int kMinTrimmedCache = 4;
// Upper bound on the preloader threads one StartPreloadingSegments starts.
constexpr int kMaxPreloaders = 3;

// A loader beyond the first starts only when the queue is longer than the
// first figure and the machine has more processors than the second.
struct SExtraLoader {
    int nQueueAbove;
    int nProcessorsAbove;
};
// With 8 processors and 5 queued tiles: the first loader always starts. {2, 1} starts a second.
// {4, 2} starts a third if the queue, read again, still holds more than 4. {6, 3} starts none. At
// most four loaders run per paint.
constexpr SExtraLoader kExtraLoaders[] = {{2, 1}, {4, 2}, {6, 3}};

// Waits on the event until the test, made under the lock, holds. The
// workers signal after every change the test looks at, and the event keeps a
// signal that comes before the wait.
template <typename TTest>
void WaitUntil(CCriticalSection* p_pcs, CPosixEvent* p_pEvent, TTest p_test)
{
    for (;;) {
        {
            CLocker lock(p_pcs);
            // The test is made again after every wake, so a signal for some other change just
            // loops back to the wait.
            if (p_test())
                return;
        }
        p_pEvent->WaitFor(0);
    }
}

std::string KeyOf(const CMapSegment* p_pSegment)
{
    // A tile without a key is indexed under the empty string, the same key Find and Take look up
    // for a null key.
    return p_pSegment->RecordKey() ? p_pSegment->RecordKey() : "";
}

}  // namespace

// ------------------------------------------------------------------ tile lists

void CMapSegmentManager::CTileList::PushBack(CMapSegment* p_pSegment)
{
    m_lst.push_back(p_pSegment);
    // Each key's vector holds iterators in push order, newest last. A duplicate key adds another
    // iterator rather than replacing the first.
    m_mapByKey[KeyOf(p_pSegment)].push_back(std::prev(m_lst.end()));
}

CMapSegment* CMapSegmentManager::CTileList::Find(const char* p_szKey) const
{
    const auto it = m_mapByKey.find(p_szKey ? p_szKey : "");
    // The newest tile pushed under the key.
    return it == m_mapByKey.end() || it->second.empty() ? nullptr : *it->second.back();
}

CMapSegment* CMapSegmentManager::CTileList::Take(const char* p_szKey)
{
    const auto it = m_mapByKey.find(p_szKey ? p_szKey : "");
    if (it == m_mapByKey.end() || it->second.empty())
        return nullptr;
    // Like Find, it takes the newest tile of the key and unindexes it.
    const CIterator itTile = it->second.back();
    CMapSegment* pSegment = *itTile;
    Erase(itTile);
    return pSegment;
}

CMapSegment* CMapSegmentManager::CTileList::PopFront()
{
    if (m_lst.empty())
        return nullptr;
    CMapSegment* pSegment = m_lst.front();
    Erase(m_lst.begin());
    return pSegment;
}

CMapSegment* CMapSegmentManager::CTileList::PopBack()
{
    if (m_lst.empty())
        return nullptr;
    CMapSegment* pSegment = m_lst.back();
    Erase(std::prev(m_lst.end()));
    return pSegment;
}

CMapSegmentManager::CTileList::CIterator CMapSegmentManager::CTileList::Erase(CIterator p_it)
{
    // Unindexing goes first, because it reads the key through the iterator that erasing
    // invalidates.
    Unindex(p_it);
    return m_lst.erase(p_it);
}

void CMapSegmentManager::CTileList::Unindex(CIterator p_it)
{
    const auto it = m_mapByKey.find(KeyOf(*p_it));
    if (it == m_mapByKey.end())
        return;
    // Only this tile's iterator leaves the vector. A key with none left is dropped from the map so
    // dead keys do not pile up.
    std::erase(it->second, p_it);
    if (it->second.empty())
        m_mapByKey.erase(it);
}

CMapSegmentManager::CMapSegmentManager(CSourceMap* p_pSeries)
    : m_pSourceMap(p_pSeries), m_pcsPinned(new CCriticalSection), m_bPrinting(false), m_eDrawLayer(kDrawLayer2),
      m_pOptions(nullptr), m_pLoadedEvent(new CPosixEvent(true, false)),
      m_pPreloadDoneEvent(new CPosixEvent(true, false)), m_nRunningPreloaders(0), m_nBusyLoaders(0),
      m_nRunningLoaders(0), m_nLoadersStarted(0), m_nPreloadersStarted(0), m_startThread(StartDetachedThread)
{
}

CMapSegmentManager::~CMapSegmentManager()
{
    // Every worker is waited for before the events and lock they signal and take are deleted.
    ClearAll();
    delete m_pLoadedEvent;
    delete m_pPreloadDoneEvent;
    delete m_pcsPinned;
}

CMapSegment* CMapSegmentManager::MakeSegment(const char* p_szKey, CSize p_size)
{
    // Without a series a bare tile is made at address 0, 0. Otherwise the series makes it, with
    // grid and overlay as the options ask, and with no options no overlay is added.
    if (!m_pSourceMap) {
        auto* pSegment = new CMapSegment;
        pSegment->Init(0, 0, p_size, m_bPrinting, m_eDrawLayer);
        return pSegment;
    }
    const bool bAddGrid = m_pSourceMap->AddsGridTo(m_pOptions);
    const bool bAddOverlay = m_pOptions && m_pOptions->AddOverlay();
    return m_pSourceMap->MapSegment(p_szKey, p_size, m_bPrinting, bAddGrid, bAddOverlay, m_eDrawLayer);
}

// ------------------------------------------------------------------ loading for the paint

void CMapSegmentManager::QueueOrPinMapSegment(const char* p_szKey, CSize p_size)
{
    // A key already pinned needs nothing. A cached tile is moved to the pinned list. Otherwise a
    // new tile is made outside any lock and queued for the loaders.
    if (SegmentPinned(p_szKey))
        return;
    {
        // Fetch and pin in one hold of the cache lock: a preloader finishing
        // the same key in between would otherwise cache a second copy.
        CLocker lockCache(&m_csCache);
        if (CMapSegment* pSegment = FetchCachedSegment(p_szKey)) {
            CLocker lockPinned(m_pcsPinned);
            m_apPinned.PushBack(pSegment);
            return;
        }
    }
    CMapSegment* pSegment = MakeSegment(p_szKey, p_size);
    CLocker lock(&m_csLoadQueue);
    m_apLoadQueue.push_back(pSegment);
}

void CMapSegmentManager::StartLoading()
{
    // The event and the started count are reset for this paint. A printing manager loads the whole
    // queue on the calling thread before returning.
    m_pLoadedEvent->ResetEvent();
    m_nLoadersStarted = 0;
    if (m_bPrinting) {
        LoadOnCallingThread();
        return;
    }
    const int nProcessors = platform::ProcessorCount();
    StartSegmentLoadThread();
    for (const SExtraLoader& extra : kExtraLoaders) {
        // Threads already started may have taken tiles meanwhile.
        const int nQueue = LoadQueueCount();
        if (nQueue > extra.nQueueAbove && nProcessors > extra.nProcessorsAbove)
            StartSegmentLoadThread();
    }
}

void CMapSegmentManager::LoadOnCallingThread()
{
    {
        CLocker lock(&m_csLoadQueue);
        // Counted like a thread, because NextToLoad counts a loader out when it finds the queue
        // empty.
        ++m_nRunningLoaders;
    }
    LoadSegments(this);
}

bool CMapSegmentManager::StartSegmentLoadThread()
{
    {
        // Counted before it starts: a thread that finds the queue empty
        // still looks at the manager once.
        CLocker lock(&m_csLoadQueue);
        ++m_nRunningLoaders;
    }
    return StartWorker(LoadSegments, m_nLoadersStarted);
}

bool CMapSegmentManager::StartWorker(void* (*p_pBody)(void*), int& p_nStarted)
{
    // Without a starter, or when it fails, the body runs on the calling thread, so the queue is
    // still emptied. Only a thread really started is counted.
    if (m_startThread && m_startThread(p_pBody, this)) {
        ++p_nStarted;
        return true;
    }
    p_pBody(this);
    return false;
}

void* CMapSegmentManager::LoadSegments(void* p_pManager)
{
    auto* pManager = static_cast<CMapSegmentManager*>(p_pManager);
    // Once NextToLoad answers null this worker is done and must not touch the
    // manager again: the main thread may be destroying it already.
    for (CMapSegment* pSegment = pManager->NextToLoad(false); pSegment; pSegment = pManager->NextToLoad(true)) {
        Load(pSegment, pManager->m_nTilesLoaded);
        CLocker lock(pManager->m_pcsPinned);
        pManager->m_apPinned.PushBack(pSegment);
    }
    return nullptr;
}

void CMapSegmentManager::Load(CMapSegment* p_pSegment, std::atomic<int>& p_nRead)
{
    p_pSegment->Load(false, false);
    // Only tiles that are not blank count as read.
    if (!p_pSegment->Blank())
        ++p_nRead;
}

CMapSegment* CMapSegmentManager::NextToLoad(bool p_bFinishedOne)
{
    CLocker lock(&m_csLoadQueue);
    if (p_bFinishedOne) {
        --m_nBusyLoaders;
        m_pLoadedEvent->Signal();
    }
    if (m_apLoadQueue.empty()) {
        --m_nRunningLoaders;
        m_pLoadedEvent->Signal();
        return nullptr;
    }
    // The tile queued last is loaded first.
    CMapSegment* pSegment = m_apLoadQueue.back();
    m_apLoadQueue.pop_back();
    ++m_nBusyLoaders;
    return pSegment;
}

// Loaders may still be running here, on their way to the empty queue. WaitForLoaderThreadsToEnd
// waits for that.
void CMapSegmentManager::WaitForAllLoaders()
{
    WaitUntil(&m_csLoadQueue, m_pLoadedEvent, [this] { return m_nBusyLoaders == 0 && m_apLoadQueue.empty(); });
}

void CMapSegmentManager::WaitForLoaderThreadsToEnd()
{
    WaitUntil(&m_csLoadQueue, m_pLoadedEvent, [this] { return m_nRunningLoaders <= 0; });
}

// Waits while a queued or busy load might still pin the key. Once none can, it looks once more,
// since the tile may have been pinned between the first look and the check, and then gives null.
CMapSegment* CMapSegmentManager::WaitMapSegment(const char* p_szKey, CSize)
{
    for (;;) {
        if (CMapSegment* pSegment = GetPinnedSegment(p_szKey))
            return pSegment;
        bool bNothingLeft;
        {
            // A busy loader may be loading this very tile.
            CLocker lock(&m_csLoadQueue);
            bNothingLeft = m_apLoadQueue.empty() && m_nBusyLoaders == 0;
        }
        if (bNothingLeft)
            return GetPinnedSegment(p_szKey);
        m_pLoadedEvent->WaitFor(0);
    }
}

CMapSegment* CMapSegmentManager::GetAnyMapSegment()
{
    for (;;) {
        bool bMoreToCome;
        {
            CLocker lock(&m_csLoadQueue);
            // The queue is read before the pinned list. A loader pins before it counts itself
            // idle, so an empty answer after "nothing more to come" means no tile can still
            // arrive.
            bMoreToCome = !m_apLoadQueue.empty() || m_nBusyLoaders > 0;
        }
        {
            CLocker lock(m_pcsPinned);
            if (!m_apPinned.Empty())
                return m_apPinned.PopBack();
        }
        if (!bMoreToCome)
            return nullptr;
        m_pLoadedEvent->WaitFor(0);
    }
}

// ------------------------------------------------------------------ pinned tiles

CMapSegment* CMapSegmentManager::GetPinnedSegment(const char* p_szKey)
{
    CLocker lock(m_pcsPinned);
    return m_apPinned.Find(p_szKey);
}

bool CMapSegmentManager::SegmentPinned(const char* p_szKey)
{
    return GetPinnedSegment(p_szKey) != nullptr;
}

void CMapSegmentManager::ManagePinnedSegments(CAsciiStringVector* p_plistVisibleKeys)
{
    // The visible keys as a set: a view zoomed far out pins thousands.
    std::unordered_set<std::string> setVisible;
    // A null list makes every pinned tile leave for the cache.
    for (int i = 0; p_plistVisibleKeys && i < p_plistVisibleKeys->Count(); ++i)
        setVisible.insert(p_plistVisibleKeys->GetAtConst(i));
    CLocker lockCache(&m_csCache);
    CLocker lockPinned(m_pcsPinned);
    // From the last pinned to the first, each going to the cache's newest end.
    std::vector<CMapSegment*> apLeaving;
    for (auto it = m_apPinned.End(); it != m_apPinned.Begin();) {
        --it;
        if (setVisible.contains(KeyOf(*it)))
            continue;
        apLeaving.push_back(*it);
        // Erase answers the tile after the erased one, and the next --it steps back from there.
        // Example: pinned A, B, C with none visible go to the cache as C, B, A, so A is newest and
        // C is trimmed first.
        it = m_apPinned.Erase(it);
    }
    for (CMapSegment* pSegment : apLeaving)
        m_apCache.PushBack(pSegment);
}

void CMapSegmentManager::UnpinAllPinnedSegments()
{
    // Waited for first, so no worker pins or caches a tile while the lists are moved.
    WaitForAllLoaders();
    WaitForPreloader();
    CLocker lockCache(&m_csCache);
    CLocker lockPinned(m_pcsPinned);
    while (!m_apPinned.Empty())
        m_apCache.PushBack(m_apPinned.PopBack());
}

// ------------------------------------------------------------------ cache

bool CMapSegmentManager::CacheSegment(CMapSegment* p_pSegment)
{
    CLocker lock(&m_csCache);
    // A key already cached is refused; the caller keeps the tile.
    if (SegmentInCache(p_pSegment->RecordKey()))
        return false;
    m_apCache.PushBack(p_pSegment);
    return true;
}

bool CMapSegmentManager::SegmentInCache(const char* p_szKey)
{
    CLocker lock(&m_csCache);
    return m_apCache.Find(p_szKey) != nullptr;
}

CMapSegment* CMapSegmentManager::FetchCachedSegment(const char* p_szKey)
{
    CLocker lock(&m_csCache);
    // The tile leaves the cache and is stamped as just used.
    CMapSegment* pSegment = m_apCache.Take(p_szKey);
    if (pSegment)
        pSegment->SetTimeLastAccessed(GetTickCount());
    return pSegment;
}

int CMapSegmentManager::MemoryPerSegment()
{
    CLocker lock(&m_csCache);
    for (auto it = m_apCache.Begin(); it != m_apCache.End(); ++it) {
        // The oldest non-blank tile stands for all of them; 0 when the cache is empty or every
        // tile is blank.
        if (!(*it)->Blank())
            return (*it)->ApproxMemoryUsed();
    }
    return 0;
}

int CMapSegmentManager::ApproxMemoryUsed()
{
    CLocker lock(&m_csCache);
    // Multiplied in long long and clamped to INT_MAX, so a large cache cannot overflow the int
    // answer.
    const long long nTotal = static_cast<long long>(m_apCache.Size()) * MemoryPerSegment();
    return static_cast<int>(std::min<long long>(nTotal, INT_MAX));
}

uint64_t CMapSegmentManager::HeldBytes()
{
    CLocker lockCache(&m_csCache);
    CLocker lockPinned(m_pcsPinned);
    uint64_t nBytes = 0;
    // Only cached and pinned tiles count, as object size plus picture estimate (a negative
    // estimate taken as 0) plus feature bytes. Queued tiles are not counted.
    for (CTileList* pTiles : {&m_apCache, &m_apPinned})
        for (auto it = pTiles->Begin(); it != pTiles->End(); ++it)
            nBytes += sizeof(CMapSegment) + static_cast<uint64_t>(std::max((*it)->ApproxMemoryUsed(), 0)) +
                      (*it)->FeatureBytes();
    return nBytes;
}

void CMapSegmentManager::ManageCache()
{
    CLocker lock(&m_csCache);
    const long long n = static_cast<long long>(m_apCache.Size());
    if (n <= kMinTrimmedCache)
        return;
    // Every cached tile is taken to be as large as the oldest drawn one.
    const long long nPerSegment = MemoryPerSegment();
    const long long nTotal = nPerSegment * n;
    if (nTotal <= kCacheBudget || nPerSegment <= 0)
        return;
    // The oldest tiles go first, capped at the whole cache. Example with a budget of 20,000,000
    // and 10 tiles of 3,000,000 bytes: the total is 30,000,000, and (10,000,000 / 3,000,000) + 1 =
    // 4 are deleted, leaving 18,000,000.
    const long long nDelete = std::min(n, (nTotal - kCacheBudget) / nPerSegment + 1);
    for (long long i = 0; i < nDelete; ++i)
        delete m_apCache.PopFront();
}

int CMapSegmentManager::Altitude(CProjectedPoint& p_pt)
{
    // The answer is 0 without a series, for a series that is not 3D, or when no pinned or cached
    // tile has the point's key.
    if (!m_pSourceMap || !m_pSourceMap->Is3D())
        return 0;
    const CAsciiString strKey = m_pSourceMap->RecordKey(p_pt);
    if (CMapSegment* pSegment = GetPinnedSegment(strKey))
        return pSegment->Altitude(p_pt);
    CLocker lock(&m_csCache);
    CMapSegment* pSegment = FetchCachedSegment(strKey);
    if (!pSegment)
        return 0;
    // Asked for again: it becomes the newest in the cache.
    CacheSegment(pSegment);
    return pSegment->Altitude(p_pt);
}

// ------------------------------------------------------------------ preloading

void CMapSegmentManager::QueuePreloadSegment(const char* p_szKey, CSize p_size)
{
    // Only the pinned list and the cache are checked; a key queued twice is sorted out once
    // loaded.
    if (SegmentPinned(p_szKey) || SegmentInCache(p_szKey))
        return;
    CMapSegment* pSegment = MakeSegment(p_szKey, p_size);
    CLocker lock(&m_csPreload);
    m_apPreloadQueue.push_back(pSegment);
}

void CMapSegmentManager::StartPreloadingSegments()
{
    m_nPreloadersStarted = 0;
    const int nQueue = PreloadQueueCount();
    if (nQueue == 0)
        return;
    m_pPreloadDoneEvent->ResetEvent();
    // Example: 10 queued on 8 processors gives min(5, 8) = 5, capped at 3 threads. A queue of 1
    // gives 0, raised to 1. An empty queue leaves the event as it was and starts none.
    const int n = std::min(nQueue / 2, platform::ProcessorCount());
    const int nThreads = std::min(std::max(n, 1), kMaxPreloaders);
    {
        // Counted before the first starts, so a fast one cannot bring the
        // count to 0 while others are still to come; added, in case earlier
        // preloaders were not waited for.
        CLocker lock(&m_csPreload);
        m_nRunningPreloaders += nThreads;
    }
    for (int i = 0; i < nThreads; ++i)
        StartSegmentPreloadThread();
}

bool CMapSegmentManager::StartSegmentPreloadThread()
{
    return StartWorker(PreloadSegments, m_nPreloadersStarted);
}

void* CMapSegmentManager::PreloadSegments(void* p_pManager)
{
    auto* pManager = static_cast<CMapSegmentManager*>(p_pManager);
    // Once NextToPreload answers null this worker has counted itself out and
    // must not touch the manager again.
    for (CMapSegment* pSegment = pManager->NextToPreload(); pSegment; pSegment = pManager->NextToPreload()) {
        Load(pSegment, pManager->m_nTilesPreloaded);
        CLocker lock(&pManager->m_csCache);
        // A tile another worker cached or pinned meanwhile is deleted, so the cache holds one tile
        // per key.
        if (!pManager->SegmentInCache(pSegment->RecordKey()) && !pManager->SegmentPinned(pSegment->RecordKey()))
            pManager->m_apCache.PushBack(pSegment);
        else
            delete pSegment;
    }
    return nullptr;
}

CMapSegment* CMapSegmentManager::NextToPreload()
{
    CLocker lock(&m_csPreload);
    // The worker counts itself out and signals before its loop ends. Tiles come from the back,
    // newest queued first.
    if (m_apPreloadQueue.empty()) {
        --m_nRunningPreloaders;
        m_pPreloadDoneEvent->Signal();
        return nullptr;
    }
    CMapSegment* pSegment = m_apPreloadQueue.back();
    m_apPreloadQueue.pop_back();
    return pSegment;
}

void CMapSegmentManager::WaitForPreloader()
{
    WaitUntil(&m_csPreload, m_pPreloadDoneEvent, [this] { return m_nRunningPreloaders <= 0; });
}

// ------------------------------------------------------------------ emptying

void CMapSegmentManager::DeleteAll(std::vector<CMapSegment*>& p_apSegments)
{
    // Deletes from the vector's end.
    while (!p_apSegments.empty()) {
        delete p_apSegments.back();
        p_apSegments.pop_back();
    }
}

void CMapSegmentManager::DeleteAll(CTileList& p_tiles)
{
    // The newest tile is deleted first.
    while (!p_tiles.Empty())
        delete p_tiles.PopBack();
}

void CMapSegmentManager::ClearAll()
{
    // Tiles no worker has taken yet are dropped rather than loaded: a queue
    // that was never started would otherwise be waited for in vain.
    {
        // The order matters. Queued tiles are dropped, loaders are waited idle and then gone,
        // preloaders are waited out, pinned tiles join the cache, and the whole cache is deleted.
        CLocker lock(&m_csLoadQueue);
        DeleteAll(m_apLoadQueue);
    }
    {
        CLocker lock(&m_csPreload);
        DeleteAll(m_apPreloadQueue);
    }
    WaitForAllLoaders();
    WaitForLoaderThreadsToEnd();
    WaitForPreloader();
    UnpinAllPinnedSegments();
    CLocker lock(&m_csCache);
    DeleteAll(m_apCache);
}

int CMapSegmentManager::CacheCount()
{
    CLocker lock(&m_csCache);
    return static_cast<int>(m_apCache.Size());
}

int CMapSegmentManager::PinnedCount()
{
    CLocker lock(m_pcsPinned);
    return static_cast<int>(m_apPinned.Size());
}

// A snapshot under the lock. StartLoading reads it again before each extra loader, because running
// loaders keep taking tiles.
int CMapSegmentManager::LoadQueueCount()
{
    CLocker lock(&m_csLoadQueue);
    return static_cast<int>(m_apLoadQueue.size());
}

int CMapSegmentManager::PreloadQueueCount()
{
    CLocker lock(&m_csPreload);
    return static_cast<int>(m_apPreloadQueue.size());
}
