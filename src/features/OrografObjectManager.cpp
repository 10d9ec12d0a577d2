/*
 * Opens the user-feature store in a folder and stands between callers and it. Reads look first at
 * what the open transaction saved or deleted, then at the cache, and only then at the store.
 * Writes go to the store under its lock and reach the cache at once, or only at the outermost
 * commit while a transaction is under way. Open works out whether the store may be written from
 * file and folder access and, for a session, from the lock file; when the file cannot serve it
 * falls back to an in-memory store.
 */
#include "features/OrografObjectManager.h"

#include "features/DatabaseObjectCollection.h"
#include "features/OrografDatabaseManager.h"
#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "foundation/SQLiteDatabase.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

COrografObjectManager::COrografObjectManager(CRuntimeClass const& p_userFeatureClass)
    : m_pStore(nullptr), m_userFeatureClass(p_userFeatureClass)
{
}

// The store goes first, so InTransaction is false and EndDeferred releases every deferred entry
// without passing it to the cache.
COrografObjectManager::~COrografObjectManager()
{
    delete m_pStore;
    m_pStore = nullptr;
    EndDeferred(false);
    StopGarbageCollector();
}

bool COrografObjectManager::InitDatabase(char const* p_szFolder, bool p_bReadOnly)
{
    return Open(p_szFolder, p_bReadOnly ? EOpen::ReadOnly : EOpen::Writable);
}

bool COrografObjectManager::InitDatabaseForSession(char const* p_szFolder)
{
    return Open(p_szFolder, EOpen::Session);
}

CAsciiString COrografObjectManager::FolderFile(char const* p_szName) const
{
    // An empty folder gives "/" followed by the name.
    CAsciiString strPath(m_strDatabasePath);
    if (strPath.IsEmpty() || strPath[strPath.GetLength() - 1] != '/')
        strPath += "/";
    strPath += p_szName;
    return strPath;
}

bool COrografObjectManager::Open(char const* p_szFolder, EOpen p_eOpen)
{
    // Any store already set, including the in-memory fallback, makes a later call return true
    // without reopening.
    if (m_pStore)
        return true;
    // State from an earlier failed open is reset before this attempt.
    m_bBusy = false;
    m_eReadOnly = EReadOnly::No;
    m_bUnguarded = false;
    m_strLockProblem.clear();
    m_strDatabasePath = p_szFolder ? p_szFolder : "";
    // Created as a folder whatever its name: a folder name with a full stop
    // would otherwise become an empty file, and the store could never open.
    CreateFolders(m_strDatabasePath);
    const CAsciiString strPath = FolderFile(kDatabaseFileName);
    // The lock stands beside the file the store's name leads to: two folders
    // that reach one store, one through a link at its file, meet one lock.
    // SQLite follows those links too, and keeps its journal in that folder.
    const std::string strStoreFile = ResolvedPath(strPath);
    // Example: a store file resolving to "/data/x/UserFeatures.sqlite" gives the folder "/data/x/"
    // and the lock "/data/x/UserFeatures.sqlite.lock"; a resolved path without a slash keeps the
    // lock in the given folder.
    const size_t iSlash = strStoreFile.rfind('/');
    const CAsciiString strStoreFolder =
        iSlash == std::string::npos ? m_strDatabasePath : CAsciiString(strStoreFile.substr(0, iSlash + 1).c_str());
    m_strLockPath = iSlash == std::string::npos ? FolderFile(kLockFileName) : strStoreFolder + kLockFileName;
    bool bReadOnly = p_eOpen == EOpen::ReadOnly;
    // Only an existing file is checked: a missing one is created in the folder made above.
    if (!bReadOnly && access(strPath, F_OK) == 0) {
        if (access(strPath, W_OK) != 0) {
            // SQLite would open it read-only by itself.
            bReadOnly = true;
            m_eReadOnly = EReadOnly::File;
        } else if (access(strStoreFolder, W_OK | X_OK) != 0) {
            // A file that may be written in a folder that may not: SQLite
            // would open it for writing, and every write would then fail on
            // its journal.
            bReadOnly = true;
            m_eReadOnly = EReadOnly::Folder;
        }
    }
    // Only a copy that writes the store holds its lock: a copy that may only
    // read it (another user on a shared folder) must not shut out the one
    // that may write it. The lock file opens for whoever may read the store.
    if (!bReadOnly && p_eOpen == EOpen::Session) {
        struct stat st = {};
        // The lock file gets the store's read and write bits, so whoever may read the store may
        // open the lock; 0644 when the store file does not exist yet.
        const mode_t nMode = stat(strPath, &st) == 0 ? (st.st_mode & 0666) : 0644;
        switch (m_lock.Take(static_cast<char const*>(LockFilePath()), nMode)) {
        case platform::CFileLock::ETake::Held: break;
        case platform::CFileLock::ETake::HeldElsewhere:
            bReadOnly = true;
            m_eReadOnly = EReadOnly::OtherCopy;
            break;
        // Writable with no lock at all: Unguarded() reports it.
        case platform::CFileLock::ETake::NoLocks: m_bUnguarded = true; break;
        case platform::CFileLock::ETake::Failed:
            bReadOnly = true;
            m_eReadOnly = EReadOnly::Lock;
            // The reason is kept before the lock object could be reused.
            m_strLockProblem = m_lock.Reason();
            break;
        }
    }
    try {
        m_pStore = new COrografDatabaseManager(strPath, m_userFeatureClass, bReadOnly);
        if (m_pStore->IsConnected()) {
            // SQLite opened it read-only on its own. File is recorded unless a cause is already
            // known or the caller asked for read-only, and the lock is given up because this copy
            // will not write.
            if (m_pStore->IsReadOnly()) {
                if (m_eReadOnly == EReadOnly::No && p_eOpen != EOpen::ReadOnly)
                    m_eReadOnly = EReadOnly::File;
                m_lock.Release();
                m_bUnguarded = false;
            }
            return true;
        }
        // Busy is taken only from a store that failed to connect.
        m_bBusy = m_pStore->WasBusy();
    } catch (std::exception const&) {
    }
    // Reached when the connection failed or the constructor threw. The in-memory store replaces
    // it, and every lock and read-only state is dropped, because nothing written there reaches the
    // file.
    delete m_pStore;
    m_pStore = new COrografDatabaseManager(":memory:", m_userFeatureClass);
    m_eReadOnly = EReadOnly::No;
    m_bUnguarded = false;
    m_strLockProblem.clear();
    m_lock.Release();
    return false;
}

bool COrografObjectManager::LockFreeNow()
{
    // Only the two causes that come from the lock are worth probing; others always give false.
    if (m_eReadOnly != EReadOnly::OtherCopy && m_eReadOnly != EReadOnly::Lock)
        return false;
    platform::CFileLock probe;
    return probe.Take(static_cast<char const*>(LockFilePath())) == platform::CFileLock::ETake::Held;
}

bool COrografObjectManager::InMemory() const
{
    // ":memory:" is the path the fallback in Open uses.
    return m_pStore && m_pStore->Database() && std::strcmp(m_pStore->Database()->DatabasePath(), ":memory:") == 0;
}

int COrografObjectManager::StoredFeatureCount() const
{
    if (!m_pStore || !m_pStore->Database())
        return 0;
    // A negative count, which is a failed count, is reported as 0.
    return std::max(m_pStore->Database()->RecordCount(UserFeatureTableName, ""), 0);
}

CDatabaseObject* COrografObjectManager::DatabaseObjectFactory(CRuntimeClass const& p_runtimeClass, uint32_t p_nId)
{
    // Lookup order matters: a save or delete pending in the transaction overrides the cache, and a
    // pending delete must not be revived from the cache or the store.
    if (p_nId == 0 || !m_pStore)
        return nullptr;
    bool bDeleted = false;
    if (CDatabaseObject* pDeferred = DeferredObject(p_nId, bDeleted))
        return pDeferred;
    if (bDeleted)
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
    // An object of another class drops the reference the factory gave, so null is returned without
    // leaking it.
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
    // -1 or an index past the end means the last element; a negative start is raised to 0 in both
    // loops.
    if (p_iTo == -1 || p_iTo >= p_pCollection->Count())
        p_iTo = p_pCollection->Count() - 1;
    CULongArray arrMissing;
    for (int i = std::max(p_iFrom, 0); i <= p_iTo; ++i) {
        CDatabaseObjectCollectionElement* pElement = p_pCollection->Element(i);
        if (pElement->DatabaseObject())
            continue;
        bool bDeleted = false;
        if (CDatabaseObject* pDeferred = DeferredObject(pElement->Id(), bDeleted)) {
            pElement->SetDatabaseObject(pDeferred);
            // The extra reference the lookup added is released once the element has the object.
            pDeferred->Release();
        } else if (bDeleted) {
            continue;
        } else if (CDatabaseObject* pCached = ObjectInCache(pElement->Id())) {
            pElement->SetDatabaseObject(pCached);
            pCached->Release();
        } else if (pElement->Id() != 0) {
            // Id 0 is never fetched; deleted ids stay empty.
            arrMissing.Add(pElement->Id());
        }
    }
    if (arrMissing.GetSize() == 0 || !m_pStore)
        return;
    // All missing ids go to the store in one call, under its lock, into a collection with no
    // manager. They are cached before being handed to the elements, which are matched by id; ids
    // with no row stay empty.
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
    // The collection's contents are replaced by definitions of the ids, then every element is
    // loaded.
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
    // A failed statement leaves the cache untouched.
    if (!m_pStore->MaintainDatabaseObject(p_pObject, p_eAction))
        return false;
    if (m_pStore->InTransaction())
        Defer(p_pObject, p_eAction == eMaintainDelete);
    else if (p_eAction == eMaintainDelete)
        MarkDeleted(p_pObject);
    else
        CacheSavedObject(p_pObject);
    return true;
}

bool COrografObjectManager::MaintainDatabaseObjectCollection(CDatabaseObjectCollection* p_pCollection,
                                                             CMaintenanceTypetag p_eAction)
{
    // An empty collection succeeds even without a store.
    if (p_pCollection->Count() == 0)
        return true;
    if (!m_pStore)
        return false;
    CLocker lock(m_pStore->StoreLock());
    if (!m_pStore->MaintainDatabaseObjectCollection(p_pCollection, p_eAction))
        return false;
    const bool bDefer = m_pStore->InTransaction();
    // Null items are skipped; every saved object is deferred as a save, never a delete.
    for (int i = 0; i < p_pCollection->Count(); ++i)
        if (CDatabaseObject* pObject = p_pCollection->Item(i)) {
            if (bDefer)
                Defer(pObject, false);
            else
                CacheSavedObject(pObject);
        }
    return true;
}

void COrografObjectManager::MarkFeatureDeleted(CDatabaseObject* p_pObject)
{
    // Pairs with DeleteStoredFeatures: the memory side of a delete, held back like any other until
    // the commit.
    if (m_pStore && m_pStore->InTransaction())
        Defer(p_pObject, true);
    else
        MarkDeleted(p_pObject);
}

void COrografObjectManager::Defer(CDatabaseObject* p_pObject, bool p_bDeleted)
{
    // The reference is released by EndDeferred.
    p_pObject->AddRef();
    CLocker lock(&m_csCache);
    m_vDeferred.emplace_back(p_pObject, p_bDeleted);
}

CDatabaseObject* COrografObjectManager::DeferredObject(uint32_t p_nId, bool& p_bDeleted)
{
    CLocker lock(&m_csCache);
    // Searched newest first, so the last action on an id wins: saved and then deleted reads as
    // deleted.
    for (auto it = m_vDeferred.rbegin(); it != m_vDeferred.rend(); ++it)
        if (it->first->Id() == p_nId) {
            p_bDeleted = it->second;
            if (p_bDeleted)
                return nullptr;
            it->first->AddRef();
            return it->first;
        }
    return nullptr;
}

void COrografObjectManager::EndDeferred(bool p_bCommitted)
{
    // An inner commit or rollback leaves the store in its transaction, so the list waits for the
    // outermost one.
    if (m_pStore && m_pStore->InTransaction())
        return;
    std::vector<std::pair<CDatabaseObject*, bool>> vDeferred;
    {
        CLocker lock(&m_csCache);
        // Swapped out under the cache lock, so the cache updates below run without holding it.
        vDeferred.swap(m_vDeferred);
    }
    for (auto& [pObject, bDeleted] : vDeferred) {
        if (p_bCommitted) {
            if (bDeleted)
                MarkDeleted(pObject);
            else
                CacheSavedObject(pObject);
        }
        pObject->Release();
    }
}

bool COrografObjectManager::BeginTransaction()
{
    return m_pStore && m_pStore->BeginTransaction();
}

bool COrografObjectManager::CommitTransaction()
{
    if (!m_pStore)
        return false;
    // The commit result decides whether the cache learns of the deferred saves and deletes; after
    // a failed commit the store has rolled back, and so the entries are dropped.
    const bool bOk = m_pStore->CommitTransaction();
    EndDeferred(bOk);
    return bOk;
}

void COrografObjectManager::RollbackTransaction()
{
    if (!m_pStore)
        return;
    m_pStore->RollbackTransaction();
    EndDeferred(false);
}

bool COrografObjectManager::InTransaction() const
{
    return m_pStore && m_pStore->InTransaction();
}

bool COrografObjectManager::DeleteStoredFeatures(std::vector<uint32_t> const& p_anIds)
{
    // Rows only: cached objects stay until MarkFeatureDeleted.
    return m_pStore && m_pStore->DeleteDatabaseObjects(m_userFeatureClass, p_anIds);
}

bool COrografObjectManager::GetAllDatabaseObjectIDs(CDatabaseObjectCollection* p_pCollection)
{
    const bool bOk = m_pStore && m_pStore->GetAllDatabaseObjectIDs(p_pCollection);
    // The manager is set even when reading the ids failed.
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
