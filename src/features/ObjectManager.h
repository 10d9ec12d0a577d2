#pragma once
// The object cache between the program and the store: persistent objects by
// id, one object per row while anybody uses it, and a collector that destroys
// objects nobody has referenced for a given age (those of deleted rows at once).
//
// Locks, always taken in this order: the store's (in a subclass that has a
// store), the cache lock, an object's own lock. Nothing reads the store while
// holding the cache lock.

#include "features/DatabaseObject.h"
#include "foundation/Locks.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class CDatabaseObjectCollection;
class CStringX;
class CULongArray;

// The cached objects sorted by id, kept in blocks of a few hundred so that an
// insertion moves a block, not the whole list.
class CDatabaseObjectList {
public:
    int GetSize() const { return m_nSize; }
    CDatabaseObject* GetAt(int p_i) const;
    CDatabaseObject* operator[](int p_i) const { return GetAt(p_i); }
    void SetAt(int p_i, CDatabaseObject* p_pObject);
    // p_i from 0 to GetSize(); the caller keeps the ids in order.
    void InsertAt(int p_i, CDatabaseObject* p_pObject);
    void RemoveAt(int p_i);
    void RemoveAll();
    // Closes the gaps left by null entries.
    void RemoveNulls();
    // Every entry in order, which the function may set to null.
    void ForEach(std::function<void(CDatabaseObject*&)> const& p_function);
    std::vector<CDatabaseObject*> Snapshot() const;
    // The sorted search: see CObjectManager::FindObjectInCache.
    bool Find(uint32_t p_nId, int& p_index) const;
    // The entry with the id, or null; unlike Find and GetAt, it never counts
    // the entries of the blocks before.
    CDatabaseObject* Lookup(uint32_t p_nId) const;

private:
    static constexpr int kBlockSize = 512;
    // The block holding index p_i and the index within it; p_i == size of
    // the list gives the end of the last block.
    void Locate(int p_i, int& p_iBlock, int& p_iOffset) const;
    // The block where the id is or would go; the list is not empty.
    size_t BlockFor(uint32_t p_nId) const;

    std::vector<std::vector<CDatabaseObject*>> m_vBlocks;
    int m_nSize = 0;
};

class CObjectManager {
public:
    // Seconds, as GetTickCount gives them; tests put a fake clock in.
    using TClock = std::function<double()>;

    CObjectManager();
    CObjectManager(CObjectManager const&) = delete;
    CObjectManager& operator=(CObjectManager const&) = delete;
    // Stops the collector (see StopGarbageCollector).
    virtual ~CObjectManager();

    virtual void LoadCollection(CDatabaseObjectCollection* p_pCollection, CULongArray* p_parrIds);
    virtual void LoadCollection(CDatabaseObjectCollection* p_pCollection, int p_iFrom, int p_iTo);
    virtual void GetAllObjects(CDatabaseObjectCollection* p_pCollection);
    // The object with one reference for the caller, or null.
    virtual CDatabaseObject* DatabaseObjectFactory(CRuntimeClass const& p_runtimeClass, uint32_t p_nId);
    virtual void Request(CStringX p_strRequest, CDatabaseObjectCollection* p_pCollection);
    // False when nothing was saved or deleted.
    virtual bool MaintainDatabaseObject(CDatabaseObject* p_pObject, CMaintenanceTypetag p_eAction);

    // Sorted search of the cache: true with the index of the object bearing
    // the id, or false with the index at which such an object belongs.
    bool FindObjectInCache(uint32_t p_nId, int& p_index);
    // The cached, not deleted object with one reference for the caller, or null.
    CDatabaseObject* ObjectInCache(uint32_t p_nId);
    // Whether the object is what ObjectInCache gives for its id.
    bool IsCachedInstance(CDatabaseObject* p_pObject);
    // Caches the object (without a reference) and makes this its manager. An
    // instance cached before under the same id leaves the cache: it is
    // destroyed when nobody holds it, else detached (its last Release frees it).
    void AddObjectToCache(CDatabaseObject* p_pObject);
    // Caches the collection's objects; where an instance of an id is cached
    // already, the element takes that one instead.
    void AddCollectionToCache(CDatabaseObjectCollection* p_pCollection);
    void SetCached(CDatabaseObject* p_pObject);
    void Delete(CDatabaseObject* p_pObject);
    // Destroys the cached objects unreferenced for p_dAge seconds or more,
    // and those of deleted rows unreferenced now; returns how many.
    int CollectGarbage(double p_dAge);
    // A new uncached, unreferenced copy that the caller owns, or null.
    CDatabaseObject* DatabaseObjectCopy(CRuntimeClass const& p_runtimeClass, uint32_t p_nId);
    CAsciiString DatabaseObjectName(CRuntimeClass const& p_runtimeClass, uint32_t p_nId);
    void GetAllDatabaseObjectIds(CDatabaseObjectCollection* p_pCollection);
    // Empties the cache: unreferenced objects are destroyed; the others, and
    // the collections served by this manager, are left without a manager,
    // so that their last Release frees them.
    void StopGarbageCollector();

    void SetClock(TClock p_clock);
    double Now() const;
    int CacheSize();

protected:
    // Under the cache lock: when a live instance of the object's id is
    // cached, that one gets a reference and the given one is released;
    // otherwise the given one is cached. Returns the instance to use.
    CDatabaseObject* AdoptOrCache(CDatabaseObject* p_pObject);
    // A saved object: not deleted, and the cached instance of its id.
    void CacheSavedObject(CDatabaseObject* p_pObject);
    // A deleted row: the object and any cached instance of its id are deleted.
    void MarkDeleted(CDatabaseObject* p_pObject);

    CCriticalSection m_csCache;

private:
    friend class CDatabaseObject;
    friend class CDatabaseObjectCollection;

    void ReleaseCachedObject(CDatabaseObject* p_pObject);
    void RegisterCollection(CDatabaseObjectCollection* p_pCollection);
    void UnregisterCollection(CDatabaseObjectCollection* p_pCollection);
    // Under the cache lock: takes the entry out of the cache; destroys the
    // object when unreferenced, else detaches it from this manager.
    void EvictAt(int p_i);
    void Detach(CDatabaseObject* p_pObject);

    CDatabaseObjectList m_cache;
    std::set<CDatabaseObjectCollection*> m_setCollections;
    TClock m_clock;
};
