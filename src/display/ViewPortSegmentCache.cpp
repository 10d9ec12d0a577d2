// The tiles a view has asked its series for, kept so that scrolling and
// repainting do not load a tile twice, within a memory budget.

#include "display/BaseOrografViewPort.h"

#include "foundation/Options.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"

#include <algorithm>
#include <atomic>

CMapSegment* CBaseOrografViewPort::MapSegment(CProjectedPoint p_pt, CSize p_size)
{
    CLocker lock(&m_csSegmentCache);
    if (m_bCacheSegments) {
        // A tile of the same place made for another size is passed over.
        for (auto it = m_apSegmentCache.rbegin(); it != m_apSegmentCache.rend(); ++it) {
            CMapSegment* pSegment = *it;
            if (pSegment->ContainsPoint(p_pt) && pSegment->RequestedSize() == p_size) {
                pSegment->SetTimeLastAccessed(NextAccessStamp());
                pSegment->SetPinned(true);
                return pSegment;
            }
        }
    }
    CMapSegment* pSegment = m_pSourceMap->MapSegment(p_pt, p_size, m_bPrinterViewPort,
                                                     m_pSourceMap->AddsGridTo(m_pOptions),
                                                     m_pOptions && m_pOptions->AddOverlay(), m_eDrawLayer);
    if (m_bCacheSegments) {
        pSegment->SetPinned(true);
        m_apSegmentCache.push_back(pSegment);
        pSegment->SetTimeLastAccessed(NextAccessStamp());
        ManageCache();
    }
    return pSegment;
}

CMapSegment* CBaseOrografViewPort::MapSegment(CProjectedPoint& p_pt)
{
    CLocker lock(&m_csSegmentCache);
    CMapSegment* pSegment = CachedMapSegment(p_pt);
    if (pSegment)
        pSegment->SetTimeLastAccessed(NextAccessStamp());
    return pSegment;
}

CMapSegment* CBaseOrografViewPort::CachedMapSegment(CProjectedPoint& p_pt)
{
    CLocker lock(&m_csSegmentCache);
    for (auto it = m_apSegmentCache.rbegin(); it != m_apSegmentCache.rend(); ++it) {
        if ((*it)->ContainsPoint(p_pt))
            return *it;
    }
    return nullptr;
}

void CBaseOrografViewPort::ManageCache()
{
    CLocker lock(&m_csSegmentCache);
    const uint64_t nBudget = CacheBudget();
    bool bSorted = false;
    while (m_apSegmentCache.size() > 2 && ApproxMemoryUsed() > nBudget) {
        // Taking a tile out keeps the others in order: one sort serves
        // every eviction of this call.
        if (!bSorted) {
            std::sort(m_apSegmentCache.begin(), m_apSegmentCache.end(), CompareLastUsed);
            bSorted = true;
        }
        const auto it = std::find_if(m_apSegmentCache.begin(), m_apSegmentCache.end(),
                                     [](CMapSegment* p_pSegment) { return !p_pSegment->Pinned(); });
        if (it == m_apSegmentCache.end())
            return;
        delete *it;
        m_apSegmentCache.erase(it);
    }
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
    // The tile's own figure counts 3 bytes a requested pixel; a raster tile
    // keeps its picture at the size it is drawn at (a texture's at source
    // size), 4 bytes a pixel.
    uint64_t nPicture = static_cast<uint64_t>(std::max<qsizetype>(p_pSegment->Image().Qt().sizeInBytes(), 0));
    if (platform::CBitmapContext* pBitmap = p_pSegment->BitmapContext())
        nPicture += static_cast<uint64_t>(pBitmap->BytesPerRow()) * static_cast<uint64_t>(pBitmap->Height());
    const uint64_t nEstimate = static_cast<uint64_t>(std::max(p_pSegment->ApproxMemoryUsed(), 0));
    return std::max({nEstimate, nPicture, kSegmentWeightFloor});
}

uint64_t CBaseOrografViewPort::CacheBudget() const
{
    if (m_nCacheBudget != 0)
        return m_nCacheBudget;
    return m_pSourceMap && m_pSourceMap->Digital() ? kVectorCacheBudget : kRasterCacheBudget;
}

void CBaseOrografViewPort::ClearCache()
{
    while (!m_apSegmentCache.empty()) {
        delete m_apSegmentCache.back();
        m_apSegmentCache.pop_back();
    }
}

void CBaseOrografViewPort::TransferCache(CBaseOrografViewPort* p_pOther)
{
    p_pOther->ClearCache();
    while (!m_apSegmentCache.empty()) {
        p_pOther->m_apSegmentCache.push_back(m_apSegmentCache.back());
        m_apSegmentCache.pop_back();
    }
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
