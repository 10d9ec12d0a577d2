// The tiles a view has asked its series for, kept so that scrolling and
// repainting do not load a tile twice, within a memory budget.
//
// Tiles are found through their address in the series (a hash table), and
// evicted in use order (a list: a use moves a tile to its end). The weight
// of the whole cache is kept as it goes, each tile counted at what it was
// last weighed: a tile counted before it was loaded is weighed again when it
// is next used or a paint is done with it, and every tile by ManageCache. A
// zoomed-out window holds thousands of tiles of a few pixels each: weighed
// at what they hold, they fit the budget together, and a drag reads only the
// tiles it uncovers.

#include "display/BaseOrografViewPort.h"

#include "foundation/Options.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

// One pixel off either way is the same picture, rounded otherwise.
bool SameSizeRounded(CSize p_a, CSize p_b)
{
    return std::abs(p_a.cx - p_b.cx) <= 1 && std::abs(p_a.cy - p_b.cy) <= 1;
}

uint64_t NameBytes(const char* p_sz)
{
    return p_sz ? std::strlen(p_sz) + 1 : 0;
}

}  // namespace

// ------------------------------------------------------------------ look-ups

CMapSegment* CBaseOrografViewPort::MapSegment(CProjectedPoint p_pt, CSize p_size)
{
    CLocker lock(&m_csSegmentCache);
    if (m_bCacheSegments) {
        EnsureIndex();
        const auto itBucket = m_mapByAddress.find(SeriesAddress(p_pt));
        if (itBucket != m_mapByAddress.end()) {
            // The newest of that size first, else the newest a pixel off.
            const std::vector<CUseOrder::iterator>& aTiles = itBucket->second;
            auto itFound = std::find_if(aTiles.rbegin(), aTiles.rend(), [&](CUseOrder::iterator p_it) {
                return p_it->pSegment->RequestedSize() == p_size;
            });
            if (itFound == aTiles.rend())
                itFound = std::find_if(aTiles.rbegin(), aTiles.rend(), [&](CUseOrder::iterator p_it) {
                    return SameSizeRounded(p_it->pSegment->RequestedSize(), p_size);
                });
            if (itFound != aTiles.rend()) {
                const CUseOrder::iterator it = *itFound;
                Touch(it);
                it->pSegment->SetPinned(true);
                return it->pSegment;
            }
        }
    }
    CMapSegment* pSegment = m_pSourceMap->MapSegment(p_pt, p_size, m_bPrinterViewPort,
                                                     m_pSourceMap->AddsGridTo(m_pOptions),
                                                     m_pOptions && m_pOptions->AddOverlay(), m_eDrawLayer);
    if (m_bCacheSegments) {
        pSegment->SetPinned(true);
        pSegment->SetTimeLastAccessed(NextAccessStamp());
        m_apSegmentCache.push_back(pSegment);
        AddToIndex(pSegment);
        if (m_nEvictionHolds == 0)
            EvictToBudget();
    }
    return pSegment;
}

CMapSegment* CBaseOrografViewPort::MapSegment(CProjectedPoint& p_pt)
{
    CLocker lock(&m_csSegmentCache);
    CMapSegment* pSegment = CachedMapSegment(p_pt);
    if (pSegment)
        Touch(IndexEntry(pSegment));
    return pSegment;
}

CMapSegment* CBaseOrografViewPort::CachedMapSegment(CProjectedPoint& p_pt)
{
    CLocker lock(&m_csSegmentCache);
    if (!m_pSourceMap || m_apSegmentCache.empty())
        return nullptr;
    EnsureIndex();
    const auto itBucket = m_mapByAddress.find(GroundAddress(p_pt));
    if (itBucket == m_mapByAddress.end())
        return nullptr;
    const std::vector<CUseOrder::iterator>& aTiles = itBucket->second;
    for (auto it = aTiles.rbegin(); it != aTiles.rend(); ++it)
        if ((*it)->pSegment->ContainsPoint(p_pt))
            return (*it)->pSegment;
    return nullptr;
}

void CBaseOrografViewPort::ReleaseSegment(CMapSegment* p_pSegment)
{
    CLocker lock(&m_csSegmentCache);
    p_pSegment->SetPinned(false);
    // A tile taken from the cache loaded weighs what it was counted at.
    if (m_nProvisional == 0)
        return;
    EnsureIndex();
    const CUseOrder::iterator it = IndexEntry(p_pSegment);
    if (it != m_lstUseOrder.end() && !it->bFinal)
        Reweigh(it);
}

// ------------------------------------------------------------------ the budget

void CBaseOrografViewPort::ManageCache()
{
    CLocker lock(&m_csSegmentCache);
    EnsureIndex();
    // Tiles loaded since they were counted, and use stamps set from outside.
    for (auto it = m_lstUseOrder.begin(); it != m_lstUseOrder.end(); ++it)
        Reweigh(it);
    m_lstUseOrder.sort(
        [](const SCachedTile& p_a, const SCachedTile& p_b) { return CompareLastUsed(p_a.pSegment, p_b.pSegment); });
    EvictToBudget();
}

void CBaseOrografViewPort::HoldEviction()
{
    CLocker lock(&m_csSegmentCache);
    ++m_nEvictionHolds;
}

void CBaseOrografViewPort::ReleaseEviction()
{
    CLocker lock(&m_csSegmentCache);
    if (m_nEvictionHolds > 0 && --m_nEvictionHolds == 0 && m_bCacheSegments) {
        EnsureIndex();
        EvictToBudget();
    }
}

void CBaseOrografViewPort::EvictToBudget()
{
    const uint64_t nBudget = CacheBudget();
    std::unordered_set<CMapSegment*> setEvicted;
    auto it = m_lstUseOrder.begin();
    while (m_lstUseOrder.size() > 2 && m_nCacheWeight > nBudget) {
        // Pinned tiles (those of the paint under way) are passed over.
        while (it != m_lstUseOrder.end() && it->pSegment->Pinned())
            ++it;
        if (it == m_lstUseOrder.end())
            break;
        CMapSegment* pSegment = it->pSegment;
        Forget(it++);
        setEvicted.insert(pSegment);
    }
    if (setEvicted.empty())
        return;
    // One pass over the owned tiles for the whole eviction.
    std::erase_if(m_apSegmentCache, [&](CMapSegment* p_pSegment) { return setEvicted.contains(p_pSegment); });
    for (CMapSegment* pSegment : setEvicted)
        delete pSegment;
}

uint64_t CBaseOrografViewPort::ApproxMemoryUsed()
{
    CLocker lock(&m_csSegmentCache);
    uint64_t nTotal = 0;
    for (CMapSegment* pSegment : m_apSegmentCache)
        nTotal += SegmentWeight(pSegment);
    return nTotal;
}

uint64_t CBaseOrografViewPort::SegmentWeight(CMapSegment* p_pSegment)
{
    // A screen tile keeps its picture at the size it is drawn at (4 bytes a
    // pixel), a texture tile its bitmap at source size. A tile not yet loaded
    // counts the picture it is about to hold, so that the tiles a paint adds
    // make room before they are decoded.
    uint64_t nPicture = static_cast<uint64_t>(std::max<qsizetype>(p_pSegment->Image().Qt().sizeInBytes(), 0));
    if (platform::CBitmapContext* pBitmap = p_pSegment->BitmapContext())
        nPicture += static_cast<uint64_t>(pBitmap->BytesPerRow()) * static_cast<uint64_t>(pBitmap->Height());
    if (!p_pSegment->Loaded() && !p_pSegment->Blank()) {
        const CSize size = p_pSegment->RequestedSize();
        nPicture = std::max<uint64_t>(nPicture, static_cast<uint64_t>(std::max(size.cx, 0)) *
                                                    static_cast<uint64_t>(std::max(size.cy, 0)) * 4);
    }
    const uint64_t nEstimate = static_cast<uint64_t>(std::max(p_pSegment->ApproxMemoryUsed(), 0));
    const uint64_t nObject = sizeof(CMapSegment) + NameBytes(p_pSegment->FilePath()) +
                             NameBytes(p_pSegment->OverlayPath()) + NameBytes(p_pSegment->RecordKey());
    // A drawn vector tile keeps the features it has not let go.
    return nObject + kCacheEntryBytes + std::max(nEstimate, nPicture) + p_pSegment->AltitudeGridBytes() +
           p_pSegment->FeatureBytes();
}

uint64_t CBaseOrografViewPort::CacheBudget() const
{
    if (m_nCacheBudget != 0)
        return m_nCacheBudget;
    return m_pSourceMap && m_pSourceMap->Digital() ? kVectorCacheBudget : kRasterCacheBudget;
}

// ------------------------------------------------------------------ the whole cache

void CBaseOrografViewPort::ClearCache()
{
    ClearIndex();
    while (!m_apSegmentCache.empty()) {
        delete m_apSegmentCache.back();
        m_apSegmentCache.pop_back();
    }
}

void CBaseOrografViewPort::TransferCache(CBaseOrografViewPort* p_pOther)
{
    p_pOther->ClearCache();
    ClearIndex();
    while (!m_apSegmentCache.empty()) {
        p_pOther->m_apSegmentCache.push_back(m_apSegmentCache.back());
        m_apSegmentCache.pop_back();
    }
    // The other view indexes them in their new order when it next looks.
}

bool CBaseOrografViewPort::CompareLastUsed(CMapSegment* p_pA, CMapSegment* p_pB)
{
    return p_pA->TimeLastAccessed() < p_pB->TimeLastAccessed();
}

bool CBaseOrografViewPort::CompareByLoadedTime(CMapSegment* p_pA, CMapSegment* p_pB)
{
    return p_pB->TimeLoaded() < p_pA->TimeLoaded();
}

double CBaseOrografViewPort::NextAccessStamp()
{
    static std::atomic<uint64_t> s_nStamp{0};
    return static_cast<double>(++s_nStamp);
}

// ------------------------------------------------------------------ the index

size_t CBaseOrografViewPort::SAddressHash::operator()(const SAddress& p_address) const
{
    const uint64_t n = (static_cast<uint64_t>(static_cast<uint32_t>(p_address.nRow)) << 32) |
                       static_cast<uint32_t>(p_address.nColumn);
    return std::hash<uint64_t>()(n * 0x9E3779B97F4A7C15ull);
}

CBaseOrografViewPort::SAddress CBaseOrografViewPort::AddressOf(CMapSegment* p_pSegment)
{
    return {p_pSegment->Row(), p_pSegment->Column()};
}

CBaseOrografViewPort::SAddress CBaseOrografViewPort::SeriesAddress(const CProjectedPoint& p_pt) const
{
    SAddress address{};
    m_pSourceMap->SegmentAddress(p_pt, address.nRow, address.nColumn);
    return address;
}

CBaseOrografViewPort::SAddress CBaseOrografViewPort::GroundAddress(const CProjectedPoint& p_pt) const
{
    // The series rounds its addresses toward its origin: west or north of
    // it a point is addressed one tile nearer the origin than its ground.
    SAddress address = SeriesAddress(p_pt);
    const int g = m_pSourceMap->AddressUnit();
    if (g <= 0)
        return address;  // one tile, at the origin
    const CProjectedRect rect = m_pSourceMap->SegmentRect(address.nColumn, address.nRow);
    if (p_pt.East() < rect.Left())
        address.nColumn -= g;
    if (p_pt.North() > rect.Top())
        address.nRow -= g;
    return address;
}

void CBaseOrografViewPort::EnsureIndex()
{
    if (m_lstUseOrder.size() == m_apSegmentCache.size())
        return;
    ClearIndex();
    for (CMapSegment* pSegment : m_apSegmentCache)
        AddToIndex(pSegment);
    m_lstUseOrder.sort(
        [](const SCachedTile& p_a, const SCachedTile& p_b) { return CompareLastUsed(p_a.pSegment, p_b.pSegment); });
}

void CBaseOrografViewPort::AddToIndex(CMapSegment* p_pSegment)
{
    m_lstUseOrder.push_back({p_pSegment, 0, true});
    const CUseOrder::iterator it = std::prev(m_lstUseOrder.end());
    Reweigh(it);
    m_mapByAddress[AddressOf(p_pSegment)].push_back(it);
}

void CBaseOrografViewPort::Forget(CUseOrder::iterator p_it)
{
    const SAddress address = AddressOf(p_it->pSegment);
    std::vector<CUseOrder::iterator>& aTiles = m_mapByAddress[address];
    std::erase(aTiles, p_it);
    if (aTiles.empty())
        m_mapByAddress.erase(address);
    m_nCacheWeight -= p_it->nWeight;
    m_nProvisional -= p_it->bFinal ? 0 : 1;
    m_lstUseOrder.erase(p_it);
}

CBaseOrografViewPort::CUseOrder::iterator CBaseOrografViewPort::IndexEntry(CMapSegment* p_pSegment)
{
    const auto itBucket = m_mapByAddress.find(AddressOf(p_pSegment));
    if (itBucket != m_mapByAddress.end())
        for (CUseOrder::iterator it : itBucket->second)
            if (it->pSegment == p_pSegment)
                return it;
    return m_lstUseOrder.end();
}

void CBaseOrografViewPort::Touch(CUseOrder::iterator p_it)
{
    if (p_it == m_lstUseOrder.end())
        return;
    p_it->pSegment->SetTimeLastAccessed(NextAccessStamp());
    m_lstUseOrder.splice(m_lstUseOrder.end(), m_lstUseOrder, p_it);
    if (!p_it->bFinal)
        Reweigh(p_it);
}

void CBaseOrografViewPort::Reweigh(CUseOrder::iterator p_it)
{
    CMapSegment* pSegment = p_it->pSegment;
    const uint64_t nWeight = SegmentWeight(pSegment);
    m_nCacheWeight = m_nCacheWeight - p_it->nWeight + nWeight;
    p_it->nWeight = nWeight;
    const bool bFinal = pSegment->Loaded() || pSegment->Blank();
    if (bFinal && !p_it->bFinal)
        --m_nProvisional;
    else if (!bFinal && p_it->bFinal)
        ++m_nProvisional;
    p_it->bFinal = bFinal;
}

void CBaseOrografViewPort::ClearIndex()
{
    m_lstUseOrder.clear();
    m_mapByAddress.clear();
    m_nCacheWeight = 0;
    m_nProvisional = 0;
}
