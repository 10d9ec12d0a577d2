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

namespace {

// A cache this small is never trimmed, whatever its size.
constexpr int kMinTrimmedCache = 4;
constexpr int kMaxPreloaders = 3;

// A loader beyond the first starts only when the queue is longer than the
// first figure and the machine has more processors than the second.
struct SExtraLoader {
    int nQueueAbove;
    int nProcessorsAbove;
};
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
            if (p_test())
                return;
        }
        p_pEvent->WaitFor(0);
    }
}

bool HasKey(const CMapSegment* p_pSegment, const char* p_szKey)
{
    return strcmp(p_pSegment->RecordKey(), p_szKey ? p_szKey : "") == 0;
}

}  // namespace

CMapSegmentManager::CMapSegmentManager(CSourceMap* p_pSeries)
    : m_pSourceMap(p_pSeries), m_pcsPinned(new CCriticalSection), m_bPrinting(false), m_eDrawLayer(kDrawLayer2),
      m_pOptions(nullptr), m_pLoadedEvent(new CPosixEvent(true, false)),
      m_pPreloadDoneEvent(new CPosixEvent(true, false)), m_nRunningPreloaders(0), m_nBusyLoaders(0),
      m_nRunningLoaders(0), m_nLoadersStarted(0), m_nPreloadersStarted(0), m_startThread(StartDetachedThread)
{
}

CMapSegmentManager::~CMapSegmentManager()
{
    ClearAll();
    delete m_pLoadedEvent;
    delete m_pPreloadDoneEvent;
    delete m_pcsPinned;
}

CMapSegment* CMapSegmentManager::MakeSegment(const char* p_szKey, CSize p_size)
{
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
    if (SegmentPinned(p_szKey))
        return;
    {
        // Fetch and pin in one hold of the cache lock: a preloader finishing
        // the same key in between would otherwise cache a second copy.
        CLocker lockCache(&m_csCache);
        if (CMapSegment* pSegment = FetchCachedSegment(p_szKey)) {
            CLocker lockPinned(m_pcsPinned);
            m_apPinned.push_back(pSegment);
            return;
        }
    }
    CMapSegment* pSegment = MakeSegment(p_szKey, p_size);
    CLocker lock(&m_csLoadQueue);
    m_apLoadQueue.push_back(pSegment);
}

void CMapSegmentManager::StartLoading()
{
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
        pSegment->Load(false, false);
        CLocker lock(pManager->m_pcsPinned);
        pManager->m_apPinned.push_back(pSegment);
    }
    return nullptr;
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
    CMapSegment* pSegment = m_apLoadQueue.back();
    m_apLoadQueue.pop_back();
    ++m_nBusyLoaders;
    return pSegment;
}

void CMapSegmentManager::WaitForAllLoaders()
{
    WaitUntil(&m_csLoadQueue, m_pLoadedEvent, [this] { return m_nBusyLoaders == 0 && m_apLoadQueue.empty(); });
}

void CMapSegmentManager::WaitForLoaderThreadsToEnd()
{
    WaitUntil(&m_csLoadQueue, m_pLoadedEvent, [this] { return m_nRunningLoaders <= 0; });
}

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
            bMoreToCome = !m_apLoadQueue.empty() || m_nBusyLoaders > 0;
        }
        {
            CLocker lock(m_pcsPinned);
            if (!m_apPinned.empty()) {
                CMapSegment* pSegment = m_apPinned.back();
                m_apPinned.pop_back();
                return pSegment;
            }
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
    for (auto it = m_apPinned.rbegin(); it != m_apPinned.rend(); ++it) {
        if (HasKey(*it, p_szKey))
            return *it;
    }
    return nullptr;
}

bool CMapSegmentManager::SegmentPinned(const char* p_szKey)
{
    return GetPinnedSegment(p_szKey) != nullptr;
}

void CMapSegmentManager::ManagePinnedSegments(CAsciiStringVector* p_plistVisibleKeys)
{
    CLocker lockCache(&m_csCache);
    CLocker lockPinned(m_pcsPinned);
    for (size_t i = m_apPinned.size(); i-- > 0;) {
        CMapSegment* pSegment = m_apPinned[i];
        if (p_plistVisibleKeys && p_plistVisibleKeys->IndexOf(pSegment->RecordKey()) >= 0)
            continue;
        m_apPinned.erase(m_apPinned.begin() + static_cast<std::ptrdiff_t>(i));
        m_apCache.push_back(pSegment);
    }
}

void CMapSegmentManager::UnpinAllPinnedSegments()
{
    WaitForAllLoaders();
    WaitForPreloader();
    CLocker lockCache(&m_csCache);
    CLocker lockPinned(m_pcsPinned);
    while (!m_apPinned.empty()) {
        m_apCache.push_back(m_apPinned.back());
        m_apPinned.pop_back();
    }
}

// ------------------------------------------------------------------ cache

bool CMapSegmentManager::CacheSegment(CMapSegment* p_pSegment)
{
    CLocker lock(&m_csCache);
    if (SegmentInCache(p_pSegment->RecordKey()))
        return false;
    m_apCache.push_back(p_pSegment);
    return true;
}

bool CMapSegmentManager::SegmentInCache(const char* p_szKey)
{
    CLocker lock(&m_csCache);
    return std::any_of(m_apCache.begin(), m_apCache.end(),
                       [&](const CMapSegment* p_pSegment) { return HasKey(p_pSegment, p_szKey); });
}

CMapSegment* CMapSegmentManager::FetchCachedSegment(const char* p_szKey)
{
    CLocker lock(&m_csCache);
    for (size_t i = m_apCache.size(); i-- > 0;) {
        CMapSegment* pSegment = m_apCache[i];
        if (HasKey(pSegment, p_szKey)) {
            m_apCache.erase(m_apCache.begin() + static_cast<std::ptrdiff_t>(i));
            pSegment->SetTimeLastAccessed(GetTickCount());
            return pSegment;
        }
    }
    return nullptr;
}

int CMapSegmentManager::MemoryPerSegment()
{
    CLocker lock(&m_csCache);
    for (CMapSegment* pSegment : m_apCache) {
        if (!pSegment->Blank())
            return pSegment->ApproxMemoryUsed();
    }
    return 0;
}

int CMapSegmentManager::ApproxMemoryUsed()
{
    CLocker lock(&m_csCache);
    const long long nTotal = static_cast<long long>(m_apCache.size()) * MemoryPerSegment();
    return static_cast<int>(std::min<long long>(nTotal, INT_MAX));
}

void CMapSegmentManager::ManageCache()
{
    CLocker lock(&m_csCache);
    const long long n = static_cast<long long>(m_apCache.size());
    if (n <= kMinTrimmedCache)
        return;
    // Every cached tile is taken to be as large as the oldest drawn one.
    const long long nPerSegment = MemoryPerSegment();
    const long long nTotal = nPerSegment * n;
    if (nTotal <= kCacheBudget || nPerSegment <= 0)
        return;
    const long long nDelete = std::min(n, (nTotal - kCacheBudget) / nPerSegment + 1);
    for (long long i = 0; i < nDelete; ++i)
        delete m_apCache[static_cast<size_t>(i)];
    m_apCache.erase(m_apCache.begin(), m_apCache.begin() + static_cast<std::ptrdiff_t>(nDelete));
}

int CMapSegmentManager::Altitude(CProjectedPoint& p_pt)
{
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
        pSegment->Load(false, false);
        CLocker lock(&pManager->m_csCache);
        if (!pManager->SegmentInCache(pSegment->RecordKey()) && !pManager->SegmentPinned(pSegment->RecordKey()))
            pManager->m_apCache.push_back(pSegment);
        else
            delete pSegment;
    }
    return nullptr;
}

CMapSegment* CMapSegmentManager::NextToPreload()
{
    CLocker lock(&m_csPreload);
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
    while (!p_apSegments.empty()) {
        delete p_apSegments.back();
        p_apSegments.pop_back();
    }
}

void CMapSegmentManager::ClearAll()
{
    // Tiles no worker has taken yet are dropped rather than loaded: a queue
    // that was never started would otherwise be waited for in vain.
    {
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
    return static_cast<int>(m_apCache.size());
}

int CMapSegmentManager::PinnedCount()
{
    CLocker lock(m_pcsPinned);
    return static_cast<int>(m_apPinned.size());
}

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
