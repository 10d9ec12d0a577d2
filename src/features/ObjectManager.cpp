/*
 * Implements the cache's id-sorted block list and the manager that hands cached objects out,
 * replaces them, and destroys or detaches them by reference count. CDatabaseObjectList keeps
 * pointers sorted by id in blocks of at most kBlockSize: BlockFor picks a block by first ids and
 * FindInBlock searches inside it. CObjectManager guards the list with m_csCache, and each cached
 * object points back through m_pCache. ReleaseCachedObject, EvictAt, CollectGarbage and
 * StopGarbageCollector all choose between deleting an unreferenced object and detaching a held
 * one. The store-facing virtual methods do nothing here and return null or false.
 */
#include "features/ObjectManager.h"

#include "features/DatabaseObjectCollection.h"
#include "foundation/StringX.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>

// ---------------------------------------------------------------- CDatabaseObjectList

namespace {

// Halves the range until at most six entries remain, then scans them; ids
// compare unsigned, indexes are signed (hi is -1 in an empty block).
bool FindInBlock(std::vector<CDatabaseObject*> const& p_vBlock, uint32_t p_nId, int& p_index)
{
    // An empty block gives hi == -1, so the loop and the scan are skipped and p_index becomes 0.
    int lo = 0;
    int hi = static_cast<int>(p_vBlock.size()) - 1;
    // Setting lo or hi to mid rather than mid ± 1 keeps both ends inside the candidates. For a
    // block of 10 whose entry 4 is below the id: lo 0, hi 9, mid 4, lo becomes 4, the gap is 5,
    // and entries 4 to 9 are scanned.
    while (hi - lo > 5) {
        const int mid = (lo + hi) / 2;
        const uint32_t nMid = p_vBlock[static_cast<size_t>(mid)]->Id();
        if (nMid < p_nId) {
            lo = mid;
        } else if (nMid == p_nId) {
            p_index = mid;
            return true;
        } else {
            hi = mid;
        }
    }
    // The first entry above the id is where it would be inserted.
    for (int i = lo; i <= hi; ++i) {
        const uint32_t n = p_vBlock[static_cast<size_t>(i)]->Id();
        if (n > p_nId) {
            p_index = i;
            return false;
        }
        if (n == p_nId) {
            p_index = i;
            return true;
        }
    }
    // Every entry is below the id, so it belongs at the block's end. Find adds the sizes of the
    // blocks before.
    p_index = static_cast<int>(p_vBlock.size());
    return false;
}

}  // namespace

void CDatabaseObjectList::Locate(int p_i, int& p_iBlock, int& p_iOffset) const
{
    int nBefore = 0;
    for (size_t b = 0; b < m_vBlocks.size(); ++b) {
        const int nSize = static_cast<int>(m_vBlocks[b].size());
        // A boundary index goes to the start of the next block, and only the list's size maps to
        // the end of the last block. With blocks of 3 and 4, index 3 gives block 1 offset 0 and
        // index 7 gives block 1 offset 4.
        if (p_i < nBefore + nSize || (p_i == nBefore + nSize && b + 1 == m_vBlocks.size())) {
            p_iBlock = static_cast<int>(b);
            p_iOffset = p_i - nBefore;
            return;
        }
        nBefore += nSize;
    }
    // An index out of range gives block -1, which at() in GetAt, SetAt and RemoveAt turns into
    // std::out_of_range.
    p_iBlock = -1;
    p_iOffset = 0;
}

CDatabaseObject* CDatabaseObjectList::GetAt(int p_i) const
{
    int iBlock, iOffset;
    Locate(p_i, iBlock, iOffset);
    return m_vBlocks.at(static_cast<size_t>(iBlock)).at(static_cast<size_t>(iOffset));
}

void CDatabaseObjectList::SetAt(int p_i, CDatabaseObject* p_pObject)
{
    int iBlock, iOffset;
    Locate(p_i, iBlock, iOffset);
    m_vBlocks.at(static_cast<size_t>(iBlock)).at(static_cast<size_t>(iOffset)) = p_pObject;
}

void CDatabaseObjectList::InsertAt(int p_i, CDatabaseObject* p_pObject)
{
    // The one empty block lets Locate map index 0 to its end.
    if (m_vBlocks.empty())
        m_vBlocks.emplace_back();
    int iBlock, iOffset;
    Locate(p_i, iBlock, iOffset);
    std::vector<CDatabaseObject*>& vBlock = m_vBlocks.at(static_cast<size_t>(iBlock));
    vBlock.insert(vBlock.begin() + iOffset, p_pObject);
    ++m_nSize;
    // A block of 513 entries splits into a lower block of 256 and a new block of 257 right after
    // it. This keeps every block at most kBlockSize.
    if (static_cast<int>(vBlock.size()) > kBlockSize) {
        std::vector<CDatabaseObject*> vUpper(vBlock.begin() + kBlockSize / 2, vBlock.end());
        vBlock.resize(kBlockSize / 2);
        m_vBlocks.insert(m_vBlocks.begin() + iBlock + 1, std::move(vUpper));
    }
}

void CDatabaseObjectList::RemoveAt(int p_i)
{
    int iBlock, iOffset;
    Locate(p_i, iBlock, iOffset);
    std::vector<CDatabaseObject*>& vBlock = m_vBlocks.at(static_cast<size_t>(iBlock));
    vBlock.erase(vBlock.begin() + iOffset);
    --m_nSize;
    // An emptied block goes because BlockFor reads front() of every block.
    if (vBlock.empty())
        m_vBlocks.erase(m_vBlocks.begin() + iBlock);
}

void CDatabaseObjectList::RemoveAll()
{
    m_vBlocks.clear();
    m_nSize = 0;
}

void CDatabaseObjectList::RemoveNulls()
{
    // m_nSize is recounted from the blocks left after the nulls are removed.
    m_nSize = 0;
    for (auto& vBlock : m_vBlocks) {
        vBlock.erase(std::remove(vBlock.begin(), vBlock.end(), nullptr), vBlock.end());
        m_nSize += static_cast<int>(vBlock.size());
    }
    // Blocks left empty are dropped for BlockFor, as in RemoveAt.
    m_vBlocks.erase(std::remove_if(m_vBlocks.begin(), m_vBlocks.end(), [](auto const& v) { return v.empty(); }),
                    m_vBlocks.end());
}

void CDatabaseObjectList::ForEach(std::function<void(CDatabaseObject*&)> const& p_function)
{
    for (auto& vBlock : m_vBlocks)
        for (CDatabaseObject*& pObject : vBlock)
            p_function(pObject);
}

std::vector<CDatabaseObject*> CDatabaseObjectList::Snapshot() const
{
    std::vector<CDatabaseObject*> v;
    v.reserve(static_cast<size_t>(m_nSize));
    for (auto const& vBlock : m_vBlocks)
        v.insert(v.end(), vBlock.begin(), vBlock.end());
    return v;
}

size_t CDatabaseObjectList::BlockFor(uint32_t p_nId) const
{
    // The last block starting at or below the id (the first when none does).
    auto it = std::upper_bound(m_vBlocks.begin(), m_vBlocks.end(), p_nId,
                               [](uint32_t n, std::vector<CDatabaseObject*> const& v) { return n < v.front()->Id(); });
    // upper_bound finds the first block starting above the id, and the one before it is taken.
    // With blocks starting at 10, 500 and 900, id 600 gives block 1. Id 5 gives block 0, where the
    // insertion index is 0.
    return it == m_vBlocks.begin() ? 0 : static_cast<size_t>(it - m_vBlocks.begin()) - 1;
}

CDatabaseObject* CDatabaseObjectList::Lookup(uint32_t p_nId) const
{
    if (m_vBlocks.empty())
        return nullptr;
    std::vector<CDatabaseObject*> const& vBlock = m_vBlocks[BlockFor(p_nId)];
    int i = 0;
    return FindInBlock(vBlock, p_nId, i) ? vBlock[static_cast<size_t>(i)] : nullptr;
}

bool CDatabaseObjectList::Find(uint32_t p_nId, int& p_index) const
{
    if (m_vBlocks.empty()) {
        p_index = 0;
        return false;
    }
    const size_t iBlock = BlockFor(p_nId);
    // The local index becomes a list index by adding the sizes of the earlier blocks. A local
    // index equal to the block's size names the same slot as the next block's start.
    int nBefore = 0;
    for (size_t b = 0; b < iBlock; ++b)
        nBefore += static_cast<int>(m_vBlocks[b].size());
    int iLocal = 0;
    const bool bFound = FindInBlock(m_vBlocks[iBlock], p_nId, iLocal);
    p_index = nBefore + iLocal;
    return bFound;
}

// ---------------------------------------------------------------- CObjectManager

CObjectManager::CObjectManager() = default;

CObjectManager::~CObjectManager()
{
    // Unreferenced cached objects are destroyed; held ones and served collections lose this
    // manager.
    StopGarbageCollector();
}

// The store-facing virtual methods load nothing and report nothing.
void CObjectManager::LoadCollection(CDatabaseObjectCollection*, CULongArray*)
{
}

void CObjectManager::LoadCollection(CDatabaseObjectCollection*, int, int)
{
}

void CObjectManager::GetAllObjects(CDatabaseObjectCollection*)
{
}

CDatabaseObject* CObjectManager::DatabaseObjectFactory(CRuntimeClass const&, uint32_t)
{
    return nullptr;
}

void CObjectManager::Request(CStringX, CDatabaseObjectCollection*)
{
}

bool CObjectManager::MaintainDatabaseObject(CDatabaseObject*, CMaintenanceTypetag)
{
    return false;
}

void CObjectManager::SetClock(TClock p_clock)
{
    CLocker lock(&m_csCache);
    m_clock = std::move(p_clock);
}

double CObjectManager::Now() const
{
    // With no clock set, time comes from GetTickCount.
    return m_clock ? m_clock() : GetTickCount();
}

int CObjectManager::CacheSize()
{
    CLocker lock(&m_csCache);
    return m_cache.GetSize();
}

bool CObjectManager::FindObjectInCache(uint32_t p_nId, int& p_index)
{
    CLocker lock(&m_csCache);
    return m_cache.Find(p_nId, p_index);
}

CDatabaseObject* CObjectManager::ObjectInCache(uint32_t p_nId)
{
    CLocker lock(&m_csCache);
    CDatabaseObject* pObject = m_cache.Lookup(p_nId);
    // A deleted object counts as absent.
    if (!pObject || pObject->Deleted())
        return nullptr;
    // The reference is taken under the cache lock, so the collector cannot destroy the object
    // between the look-up and the AddRef.
    pObject->AddRef();
    return pObject;
}

bool CObjectManager::IsCachedInstance(CDatabaseObject* p_pObject)
{
    // An instance leaving the cache (replaced, evicted or detached) loses
    // its cache before anything else can take its place.
    return p_pObject && p_pObject->m_pCache.load() == this && !p_pObject->Deleted();
}

void CObjectManager::SetCached(CDatabaseObject* p_pObject)
{
    CLocker lock(&m_csCache);
    // Lock order is the cache lock, then the object's own lock.
    CLocker lockObject(&p_pObject->m_csLock);
    p_pObject->m_pCache = this;
    // An unreferenced object starts its destroyable age now, so the collector measures from
    // caching.
    if (p_pObject->m_nRefCount == 0)
        p_pObject->m_dTimeBecameDestroyable = Now();
}

void CObjectManager::Detach(CDatabaseObject* p_pObject)
{
    {
        CLocker lockObject(&p_pObject->m_csLock);
        // m_pCache is cleared first, so IsCachedInstance is false from then on and
        // ReleaseCachedObject takes its detached branch.
        p_pObject->m_pCache = nullptr;
    }
    if (p_pObject->ObjectManager() == this)
        p_pObject->SetObjectManager(nullptr);
}

void CObjectManager::EvictAt(int p_i)
{
    CDatabaseObject* pObject = m_cache[p_i];
    m_cache.RemoveAt(p_i);
    int nCount;
    double dTime;
    pObject->ReferenceState(nCount, dTime);
    // m_pCache is cleared before delete, as in CollectGarbage. A held object is detached, and its
    // last Release deletes it.
    if (nCount <= 0) {
        pObject->m_pCache = nullptr;
        delete pObject;
    } else {
        Detach(pObject);
    }
}

void CObjectManager::AddObjectToCache(CDatabaseObject* p_pObject)
{
    if (!p_pObject)
        return;
    CLocker lock(&m_csCache);
    CObjectManager* pCache = p_pObject->m_pCache.load();
    FEATURES_CHECK(!pCache || pCache == this, "cached by two managers", p_pObject);
    // An object cached by another manager is left where it is.
    if (pCache && pCache != this)
        return;
    int i = 0;
    if (m_cache.Find(p_pObject->Id(), i)) {
        if (m_cache[i] == p_pObject)
            return;
        // Evicting at i frees the slot the new instance then takes at the same index.
        EvictAt(i);
    }
    m_cache.InsertAt(i, p_pObject);
    SetCached(p_pObject);
    if (p_pObject->ObjectManager() != this)
        p_pObject->SetObjectManager(this);
}

CDatabaseObject* CObjectManager::AdoptOrCache(CDatabaseObject* p_pObject)
{
    CLocker lock(&m_csCache);
    // A cached instance that is deleted is not reused. AddObjectToCache evicts it, taking the
    // cache lock again on this thread.
    if (CDatabaseObject* pCached = m_cache.Lookup(p_pObject->Id())) {
        if (pCached == p_pObject)
            return p_pObject;
        if (!pCached->Deleted()) {
            // The caller's reference on the given object is traded for one on the cached instance.
            pCached->AddRef();
            p_pObject->Release();
            return pCached;
        }
    }
    AddObjectToCache(p_pObject);
    return p_pObject;
}

void CObjectManager::CacheSavedObject(CDatabaseObject* p_pObject)
{
    CLocker lock(&m_csCache);
    // Clearing the deleted mark lets ObjectInCache hand the object out again.
    p_pObject->SetDeleted(false);
    AddObjectToCache(p_pObject);
}

void CObjectManager::MarkDeleted(CDatabaseObject* p_pObject)
{
    CLocker lock(&m_csCache);
    p_pObject->SetDeleted(true);
    // The cached instance may be a different object with the same id, and it is marked too.
    if (CDatabaseObject* pCached = m_cache.Lookup(p_pObject->Id()))
        pCached->SetDeleted(true);
}

void CObjectManager::AddCollectionToCache(CDatabaseObjectCollection* p_pCollection)
{
    // Loading on demand may read the store, which never happens under the
    // cache lock: every element is loaded first.
    for (int i = 0; i < p_pCollection->Count(); ++i)
        p_pCollection->Item(i);
    CLocker lock(&m_csCache);
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        CDatabaseObject* pObject = p_pCollection->Element(i)->DatabaseObject();
        if (!pObject)
            continue;
        // The temporary reference covers the Release that AdoptOrCache may do on pObject.
        // Whichever instance comes back carries one reference, which the final Release drops.
        pObject->AddRef();
        CDatabaseObject* pCached = AdoptOrCache(pObject);
        if (pCached != pObject)
            p_pCollection->SetItem(i, pCached);
        pCached->Release();
    }
}

void CObjectManager::Delete(CDatabaseObject* p_pObject)
{
    delete p_pObject;
}

void CObjectManager::ReleaseCachedObject(CDatabaseObject* p_pObject)
{
    bool bDestroy = false;
    {
        CLocker lock(&m_csCache);
        // A cached object stays in the list at count 0 with its time stamped; the collector
        // destroys it later.
        if (p_pObject->m_pCache.load() == this) {
            // Only a look-up under this lock could reference it again, so the
            // count is still 0 while its internal objects are dropped.
            if (p_pObject->DecrementReference(Now()) <= 0)
                p_pObject->ReleaseInternalObjects();
        } else {
            // A detached object's time is irrelevant; it is destroyed once the lock is released.
            bDestroy = p_pObject->DecrementReference(0) <= 0;  // detached while held
        }
    }
    if (bDestroy)
        delete p_pObject;
}

int CObjectManager::CollectGarbage(double p_dAge)
{
    CLocker lock(&m_csCache);
    const double dNow = Now();
    int nDestroyed = 0;
    m_cache.ForEach([&](CDatabaseObject*& p_pObject) {
        if (!p_pObject)
            return;
        int nCount;
        double dTime;
        p_pObject->ReferenceState(nCount, dTime);
        // A deleted row's object is never handed out again: nothing is
        // kept by waiting for its age.
        if (nCount >= 1 || (!p_pObject->Deleted() && Elapsed(dTime, dNow) < p_dAge))
            return;
        // Out of the list before it goes: its destructor may release other
        // cached objects, which then merely drop their internal objects.
        CDatabaseObject* pObject = p_pObject;
        // The entry is nulled in place. RemoveNulls closes the gaps afterwards, and only if
        // something was destroyed.
        p_pObject = nullptr;
        pObject->m_pCache = nullptr;
        Delete(pObject);
        ++nDestroyed;
    });
    if (nDestroyed > 0)
        m_cache.RemoveNulls();
    return nDestroyed;
}

CDatabaseObject* CObjectManager::DatabaseObjectCopy(CRuntimeClass const& p_runtimeClass, uint32_t p_nId)
{
    CDatabaseObject* pFound = DatabaseObjectFactory(p_runtimeClass, p_nId);
    if (!pFound)
        return nullptr;
    // The found object's reference is released even when CreateObject gives null.
    CDatabaseObject* pCopy = p_runtimeClass.CreateObject();
    if (pCopy)
        pCopy->Assign(*pFound);
    pFound->Release();
    return pCopy;
}

CAsciiString CObjectManager::DatabaseObjectName(CRuntimeClass const& p_runtimeClass, uint32_t p_nId)
{
    CDatabaseObject* pFound = DatabaseObjectFactory(p_runtimeClass, p_nId);
    if (!pFound)
        return CAsciiString();
    // The name is copied before the reference is released.
    CAsciiString str(pFound->Name());
    pFound->Release();
    return str;
}

void CObjectManager::GetAllDatabaseObjectIds(CDatabaseObjectCollection* p_pCollection)
{
    std::vector<uint32_t> vIds;
    {
        CLocker lock(&m_csCache);
        // Ids are gathered under the lock from a snapshot, skipping deleted rows. The collection
        // is filled after the lock is released.
        for (CDatabaseObject* pObject : m_cache.Snapshot())
            if (!pObject->Deleted())
                vIds.push_back(pObject->Id());
    }
    for (uint32_t nId : vIds)
        p_pCollection->AddDefinition(nId);
}

void CObjectManager::RegisterCollection(CDatabaseObjectCollection* p_pCollection)
{
    CLocker lock(&m_csCache);
    m_setCollections.insert(p_pCollection);
}

void CObjectManager::UnregisterCollection(CDatabaseObjectCollection* p_pCollection)
{
    CLocker lock(&m_csCache);
    m_setCollections.erase(p_pCollection);
}

void CObjectManager::StopGarbageCollector()
{
    CLocker lock(&m_csCache);
    std::set<CDatabaseObjectCollection*> setCollections;
    // The swap empties m_setCollections, and the loop walks the local copy.
    setCollections.swap(m_setCollections);
    for (CDatabaseObjectCollection* pCollection : setCollections) {
        // A collection and each of its objects served by this manager lose the manager pointer.
        pCollection->m_pObjectManager = nullptr;
        for (CDatabaseObjectCollectionElement* pElement : pCollection->m_vpElements) {
            CDatabaseObject* pObject = pElement->DatabaseObject();
            if (pObject && pObject->ObjectManager() == this)
                pObject->SetObjectManager(nullptr);
        }
    }
    // In cache order: destroying one object may release later ones, which
    // are still cached then and merely drop their internal objects.
    std::vector<CDatabaseObject*> vObjects = m_cache.Snapshot();
    // The list empties first, but later objects keep m_pCache until their turn. That is what
    // ReleaseCachedObject checks.
    m_cache.RemoveAll();
    for (CDatabaseObject* pObject : vObjects) {
        int nCount;
        double dTime;
        pObject->ReferenceState(nCount, dTime);
        // Same choice as EvictAt: delete when unreferenced, otherwise detach so the last Release
        // frees the object.
        if (nCount <= 0) {
            pObject->m_pCache = nullptr;
            Delete(pObject);
        } else {
            Detach(pObject);
        }
    }
}
