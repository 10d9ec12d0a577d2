/*
 * Reference counting and stored forms for a persistent object that is identified by its row id.
 * The byte-stream and database forms here carry only the id; the deep forms and
 * ReleaseInternalObjects are hooks that do no more than the plain forms. AddRef and
 * DecrementReference change the count under the object's own lock. Release picks between the
 * cached path, which goes through the manager, and deleting the object itself once the count
 * reaches 0.
 */
#include "features/DatabaseObject.h"

#include "features/ObjectManager.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
void DatabaseObjectMisuse(char const* p_szWhat, CDatabaseObject const* p_pObject)
{
    fprintf(stderr, "persistent object %u: %s\n", p_pObject->Id(), p_szWhat);
    abort();
}
#endif

CDatabaseObject::CDatabaseObject()
    : m_bDeleted(false), m_nId(0), m_dTimeBecameDestroyable(0), m_nRefCount(0), m_pCache(nullptr),
      m_pObjectManager(nullptr)
{
}

// Delegating to the default constructor means a copy starts with count 0, no cache and no
// became-destroyable time; only what Assign copies is shared.
CDatabaseObject::CDatabaseObject(CDatabaseObject const& p_object) : CDatabaseObject()
{
    CDatabaseObject::Assign(p_object);
}

CDatabaseObject::~CDatabaseObject()
{
    FEATURES_CHECK(m_pCache.load() == nullptr, "deleted while its manager caches it", this);
    FEATURES_CHECK(m_nRefCount <= 0, "deleted while referenced", this);
    CDatabaseObject::ReleaseInternalObjects();
}

// Four bytes, the single integer that SaveToByteStream writes.
int CDatabaseObject::StreamLength()
{
    return 4;
}

CRuntimeClass& CDatabaseObject::RuntimeClass()
{
    return m_runtimeClass;
}

void CDatabaseObject::Clear()
{
    m_nId = 0;
}

void CDatabaseObject::LoadFromByteStream(CByteStream* p_pStream)
{
    m_nId = static_cast<uint32_t>(p_pStream->ReadInteger());
}

void CDatabaseObject::SaveToByteStream(CByteStream* p_pStream)
{
    p_pStream->WriteInteger(static_cast<int>(m_nId));
}

void CDatabaseObject::Assign(CDatabaseObject const& p_object)
{
    m_nId = p_object.m_nId;
    m_strName = p_object.m_strName;
    // The reference count, cached flag and deleted flag are not copied, so the copy is never
    // treated as the cached instance.
    m_pObjectManager = p_object.m_pObjectManager.load();
}

void CDatabaseObject::ReleaseInternalObjects()
{
}

void CDatabaseObject::DeepSaveToByteStream(CByteStream* p_pStream)
{
    SaveToByteStream(p_pStream);
}

void CDatabaseObject::DeepLoadFromByteStream(CByteStream* p_pStream)
{
    LoadFromByteStream(p_pStream);
}

void CDatabaseObject::LoadFromDatabase(CSQLiteRecord* p_pRecord)
{
    // Field 0 holds the row id, the same field SaveToDatabase writes.
    m_nId = static_cast<uint32_t>(p_pRecord->Field(0)->AsInt());
}

void CDatabaseObject::SaveToDatabase(CSQLiteRecord* p_pRecord)
{
    p_pRecord->Field(0)->SetAsInt(static_cast<int>(m_nId));
}

void CDatabaseObject::SetName(char const* p_szName)
{
    m_strName = p_szName;
}

char const* CDatabaseObject::Name()
{
    return m_strName;
}

void CDatabaseObject::SetObjectManager(CObjectManager* p_pManager)
{
    m_pObjectManager = p_pManager;
}

int CDatabaseObject::RefCount()
{
    CLocker lock(&m_csLock);
    return m_nRefCount;
}

double CDatabaseObject::TimeBecameDestroyable()
{
    CLocker lock(&m_csLock);
    return m_dTimeBecameDestroyable;
}

void CDatabaseObject::ReferenceState(int& p_nCount, double& p_dTime)
{
    CLocker lock(&m_csLock);
    p_nCount = m_nRefCount;
    p_dTime = m_dTimeBecameDestroyable;
}

void CDatabaseObject::AddRef()
{
    CLocker lock(&m_csLock);
    ++m_nRefCount;
    // A time of 0 marks the object as referenced again, which undoes any earlier
    // DecrementReference that reached 0.
    m_dTimeBecameDestroyable = 0;
}

int CDatabaseObject::DecrementReference(double p_dNow)
{
    CLocker lock(&m_csLock);
    FEATURES_CHECK(m_nRefCount > 0, "released more often than referenced", this);
    const int n = --m_nRefCount;
    if (n <= 0)
        m_dTimeBecameDestroyable = p_dNow;
    return n;
}

void CDatabaseObject::Release()
{
    // A cached object is released under its manager's cache lock, so that no
    // look-up can hand it out between its count reaching 0 and its internal
    // objects being dropped, and the collector cannot free it meanwhile. The
    // cached flag changes under the object's lock: an object cached after
    // the first look is released the cached way.
    for (;;) {
        if (CObjectManager* pCache = m_pCache.load()) {
            pCache->ReleaseCachedObject(this);
            return;
        }
        int nCount;
        {
            CLocker lock(&m_csLock);
            // The manager cached the object after the first look, so the loop goes round again to
            // take the cached path.
            if (m_pCache.load())
                continue;
            FEATURES_CHECK(m_nRefCount > 0, "released more often than referenced", this);
            nCount = --m_nRefCount;
        }
        // The delete happens after the locker's scope has closed, because deleting while it was
        // held would destroy the critical section it still has to unlock.
        if (nCount <= 0)
            delete this;
        return;
    }
}

bool CDatabaseObject::Commit(CMaintenanceTypetag p_eAction)
{
    CObjectManager* pManager = ObjectManager();
    // Without a manager this returns false and the store is never touched.
    return pManager && pManager->MaintainDatabaseObject(this, p_eAction);
}
