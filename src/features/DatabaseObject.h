#pragma once
// The persistent object framework's base: runtime classes (a class name with
// its factory) and reference-counted objects identified by their row id, with
// the stored forms every persistent class overrides.

#include "foundation/AsciiString.h"
#include "foundation/Locks.h"

#include <atomic>
#include <cstdint>

class CByteStream;
class CDatabaseObject;
class CObjectManager;
class CSQLiteRecord;

// A class name with the function that creates a default object of the class.
class CRuntimeClass {
public:
    using TCreateObject = CDatabaseObject* (*)();

    CRuntimeClass() : m_pfnCreateObject(nullptr) {}
    CRuntimeClass(char const* p_szClassName, TCreateObject p_pfnCreateObject)
        : m_strClassName(p_szClassName), m_pfnCreateObject(p_pfnCreateObject)
    {
    }

    char const* ClassName() const { return m_strClassName; }
    // A new object with a reference count of 0; null without a factory.
    CDatabaseObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

private:
    CAsciiString m_strClassName;
    TCreateObject m_pfnCreateObject;
};

// What the object manager and the store do with an object's row.
enum CMaintenanceTypetag {
    eMaintainSave = 0,    // insert or replace the row
    eMaintainDelete = 1,  // delete the row
};

// A persistent object. Collections and callers of the manager's look-ups hold
// references; an uncached object is destroyed by its last Release, a cached
// one stays until its manager's collector destroys it.
class CDatabaseObject {
public:
    CDatabaseObject();
    // Starts from the defaults, then copies id, name and manager.
    CDatabaseObject(CDatabaseObject const& p_object);
    CDatabaseObject& operator=(CDatabaseObject const&) = delete;
    virtual ~CDatabaseObject();

    virtual int StreamLength();
    virtual CRuntimeClass& RuntimeClass();
    virtual void Clear();
    virtual void LoadFromByteStream(CByteStream* p_pStream);
    virtual void SaveToByteStream(CByteStream* p_pStream);
    virtual void Assign(CDatabaseObject const& p_object);
    // Drops the references this object holds to other persistent objects.
    // For a cached object it runs under the manager's cache lock (as do the
    // destructors the collector calls), so it must not read the store.
    virtual void ReleaseInternalObjects();
    virtual void DeepSaveToByteStream(CByteStream* p_pStream);
    virtual void DeepLoadFromByteStream(CByteStream* p_pStream);
    virtual void LoadFromDatabase(CSQLiteRecord* p_pRecord);
    virtual void SaveToDatabase(CSQLiteRecord* p_pRecord);
    virtual void SetName(char const* p_szName);
    virtual char const* Name();
    virtual void SetObjectManager(CObjectManager* p_pManager);

    uint32_t Id() const { return m_nId; }
    void SetId(uint32_t p_nId) { m_nId = p_nId; }
    bool Deleted() const { return m_bDeleted; }
    void SetDeleted(bool p_b) { m_bDeleted = p_b; }
    bool InCache() const { return m_pCache.load() != nullptr; }
    CObjectManager* ObjectManager() const { return m_pObjectManager.load(); }
    int RefCount();
    double TimeBecameDestroyable();

    void AddRef();
    void Release();
    // Saves or deletes the row through the object's manager; false without
    // a manager or when the store failed.
    bool Commit(CMaintenanceTypetag p_eAction);

protected:
    CRuntimeClass m_runtimeClass;

private:
    friend class CObjectManager;

    // Under the object's lock: the count after subtracting one; at 0 or
    // below the became-destroyable time is set to p_dNow.
    int DecrementReference(double p_dNow);
    // The count and the time, read together under the object's lock.
    void ReferenceState(int& p_nCount, double& p_dTime);

    std::atomic<bool> m_bDeleted;
    uint32_t m_nId;
    double m_dTimeBecameDestroyable;
    int32_t m_nRefCount;
    CCriticalSection m_csLock;
    // The manager whose cache holds the object (the cached flag); set and
    // cleared under that manager's cache lock.
    std::atomic<CObjectManager*> m_pCache;
    CAsciiString m_strName;
    std::atomic<CObjectManager*> m_pObjectManager;
};

// Debug builds stop at a misuse of the reference counts (an unbalanced
// Release, or deleting an object that is cached or still referenced).
#ifndef NDEBUG
void DatabaseObjectMisuse(char const* p_szWhat, CDatabaseObject const* p_pObject);
#define FEATURES_CHECK(p_bCondition, p_szWhat, p_pObject) \
    do { \
        if (!(p_bCondition)) \
            DatabaseObjectMisuse(p_szWhat, p_pObject); \
    } while (false)
#else
#define FEATURES_CHECK(p_bCondition, p_szWhat, p_pObject) \
    do { \
    } while (false)
#endif
