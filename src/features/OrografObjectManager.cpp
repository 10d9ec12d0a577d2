#include "features/OrografObjectManager.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografDatabaseManager.h"
#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"

#include <algorithm>
#include <exception>
#include <vector>

COrografObjectManager::COrografObjectManager(CRuntimeClass const& p_userFeatureClass)
    : m_pStore(nullptr), m_userFeatureClass(p_userFeatureClass)
{
}

COrografObjectManager::~COrografObjectManager()
{
    delete m_pStore;
    m_pStore = nullptr;
    StopGarbageCollector();
}

bool COrografObjectManager::InitDatabase(char const* p_szFolder)
{
    if (m_pStore)
        return true;
    m_strDatabasePath = p_szFolder ? p_szFolder : "";
    // Created as a folder whatever its name: a folder name with a full stop
    // would otherwise become an empty file, and the store could never open.
    CreateFolders(m_strDatabasePath);
    CAsciiString strPath(m_strDatabasePath);
    if (strPath.IsEmpty() || strPath[strPath.GetLength() - 1] != '/')
        strPath += "/";
    strPath += kDatabaseFileName;
    try {
        m_pStore = new COrografDatabaseManager(strPath, m_userFeatureClass);
        if (m_pStore->IsConnected())
            return true;
    } catch (std::exception const&) {
    }
    delete m_pStore;
    m_pStore = new COrografDatabaseManager(":memory:", m_userFeatureClass);
    return false;
}

CDatabaseObject* COrografObjectManager::DatabaseObjectFactory(CRuntimeClass const& p_runtimeClass, uint32_t p_nId)
{
    if (p_nId == 0 || !m_pStore)
        return nullptr;
    if (CDatabaseObject* pCached = ObjectInCache(p_nId))
        return pCached;
    // The row is read outside the cache lock, but under the store lock until
    // the object is cached: a delete cannot pass in between, and a thread
    // that cached the same row meanwhile has its instance adopted.
    CLocker lock(m_pStore->StoreLock());
    CDatabaseObject* pObject = m_pStore->DatabaseObjectFactory(p_runtimeClass, p_nId);
    return pObject ? AdoptOrCache(pObject) : nullptr;
}

CUserFeature* COrografObjectManager::UserFeatureFactory(uint32_t p_nId)
{
    CDatabaseObject* pObject = DatabaseObjectFactory(m_userFeatureClass, p_nId);
    auto* pFeature = dynamic_cast<CUserFeature*>(pObject);
    if (pObject && !pFeature)
        pObject->Release();
    return pFeature;
}

CDatabaseObjectCollection* COrografObjectManager::NewUserFeatureCollection()
{
    return new CDatabaseObjectCollection(m_userFeatureClass, this);
}

IViewportFeatureCollection* COrografObjectManager::NewViewportFeatureCollection()
{
    return new CUserFeatureCollection(m_userFeatureClass, this);
}

void COrografObjectManager::LoadCollection(CDatabaseObjectCollection* p_pCollection, int p_iFrom, int p_iTo)
{
    if (p_iTo == -1 || p_iTo >= p_pCollection->Count())
        p_iTo = p_pCollection->Count() - 1;
    CULongArray arrMissing;
    for (int i = std::max(p_iFrom, 0); i <= p_iTo; ++i) {
        CDatabaseObjectCollectionElement* pElement = p_pCollection->Element(i);
        if (pElement->DatabaseObject())
            continue;
        if (CDatabaseObject* pCached = ObjectInCache(pElement->Id())) {
            pElement->SetDatabaseObject(pCached);
            pCached->Release();
        } else if (pElement->Id() != 0) {
            arrMissing.Add(pElement->Id());
        }
    }
    if (arrMissing.GetSize() == 0 || !m_pStore)
        return;
    CLocker lock(m_pStore->StoreLock());
    CDatabaseObjectCollection temporary(p_pCollection->RuntimeClass(), nullptr);
    m_pStore->LoadCollection(&temporary, &arrMissing);
    AddCollectionToCache(&temporary);
    for (int i = std::max(p_iFrom, 0); i <= p_iTo; ++i) {
        CDatabaseObjectCollectionElement* pElement = p_pCollection->Element(i);
        if (pElement->DatabaseObject())
            continue;
        const int j = temporary.IndexOf(pElement->Id());
        if (j < 0)
            continue;
        CDatabaseObject* pObject = temporary.Element(j)->DatabaseObject();
        pElement->SetDatabaseObject(pObject);
        if (pObject->ObjectManager() != this)
            pObject->SetObjectManager(this);
    }
}

void COrografObjectManager::LoadCollection(CDatabaseObjectCollection* p_pCollection, CULongArray* p_parrIds)
{
    p_pCollection->Clear();
    p_pCollection->AddDefinitions(p_parrIds);
    p_pCollection->SetObjectManager(this);
    LoadCollection(p_pCollection, 0, -1);
}

void COrografObjectManager::GetAllObjects(CDatabaseObjectCollection* p_pCollection)
{
    if (m_pStore)
        m_pStore->GetAllObjects(p_pCollection);
}

bool COrografObjectManager::MaintainDatabaseObject(CDatabaseObject* p_pObject, CMaintenanceTypetag p_eAction)
{
    if (!m_pStore || !p_pObject)
        return false;
    CLocker lock(m_pStore->StoreLock());
    if (!m_pStore->MaintainDatabaseObject(p_pObject, p_eAction))
        return false;
    if (p_eAction == eMaintainDelete)
        MarkDeleted(p_pObject);
    else
        CacheSavedObject(p_pObject);
    return true;
}

bool COrografObjectManager::MaintainDatabaseObjectCollection(CDatabaseObjectCollection* p_pCollection,
                                                             CMaintenanceTypetag p_eAction)
{
    if (p_pCollection->Count() == 0)
        return true;
    if (!m_pStore)
        return false;
    CLocker lock(m_pStore->StoreLock());
    if (!m_pStore->MaintainDatabaseObjectCollection(p_pCollection, p_eAction))
        return false;
    for (int i = 0; i < p_pCollection->Count(); ++i)
        if (CDatabaseObject* pObject = p_pCollection->Item(i))
            CacheSavedObject(pObject);
    return true;
}

bool COrografObjectManager::BeginTransaction()
{
    return m_pStore && m_pStore->BeginTransaction();
}

bool COrografObjectManager::CommitTransaction()
{
    return m_pStore && m_pStore->CommitTransaction();
}

void COrografObjectManager::RollbackTransaction()
{
    if (m_pStore)
        m_pStore->RollbackTransaction();
}

bool COrografObjectManager::DeleteStoredFeatures(std::vector<uint32_t> const& p_anIds)
{
    return m_pStore && m_pStore->DeleteDatabaseObjects(m_userFeatureClass, p_anIds);
}

bool COrografObjectManager::GetAllDatabaseObjectIDs(CDatabaseObjectCollection* p_pCollection)
{
    const bool bOk = m_pStore && m_pStore->GetAllDatabaseObjectIDs(p_pCollection);
    p_pCollection->SetObjectManager(this);
    return bOk;
}

int COrografObjectManager::GetNextId(int p_n)
{
    return m_pStore ? m_pStore->GetNextId(p_n) : 0;
}

bool COrografObjectManager::CompactDatabase(std::string* p_pstrReason)
{
    if (!m_pStore) {
        if (p_pstrReason)
            *p_pstrReason = "the database is not open";
        return false;
    }
    return m_pStore->CompactDatabase(p_pstrReason);
}
