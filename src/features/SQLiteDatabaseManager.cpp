/*
 * A generic SQLite object store. Each class is registered with a table, and objects are looked up
 * by class name. Each table's record set serves as a scratch buffer: cleared, filled with the
 * records to write or delete, flushed through UpdateRecordSet and cleared again, all under
 * m_csStore. Reads load one record per id and build the object outside that lock. Transactions
 * nest by a depth count over one BEGIN IMMEDIATE; a rollback at any depth dooms the whole
 * transaction, so the outermost commit rolls back.
 */
#include "features/SQLiteDatabaseManager.h"

#include "features/DatabaseObjectCollection.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include <algorithm>
#include <memory>
#include <vector>

CSQLiteDatabaseManager::CSQLiteDatabaseManager(char const* p_szPath, bool p_bReadOnly) : m_pDatabase(nullptr)
{
    try {
        // A constructor that throws leaves m_pDatabase null, and IsConnected is then false.
        m_pDatabase = new CSQLiteDatabase(p_szPath, p_bReadOnly);
    } catch (...) {
        m_pDatabase = nullptr;
    }
}

CSQLiteDatabaseManager::~CSQLiteDatabaseManager()
{
    // The descriptors belong to this manager; the database is closed under the store lock.
    for (int i = 0; i < m_vDescriptors.Count(); ++i)
        delete static_cast<CObjectDescriptor*>(m_vDescriptors.Pointer(i));
    m_vDescriptors.Clear();
    CloseDown();
}

bool CSQLiteDatabaseManager::OpenTables()
{
    // No tables here; subclasses declare theirs.
    return true;
}

bool CSQLiteDatabaseManager::IsConnected() const
{
    return m_pDatabase && m_pDatabase->IsConnected();
}

void CSQLiteDatabaseManager::CloseDown()
{
    CLocker lock(&m_csStore);
    delete m_pDatabase;
    m_pDatabase = nullptr;
}

void CSQLiteDatabaseManager::RegisterObjectClass(char const* p_szTable, CRuntimeClass const& p_runtimeClass)
{
    m_vDescriptors.Add(p_runtimeClass.ClassName(), new CObjectDescriptor(p_runtimeClass, p_szTable));
}

char const* CSQLiteDatabaseManager::RecordSetName(char const* p_szClassName) const
{
    // A null or unregistered class name gives no table.
    const int i = p_szClassName ? m_vDescriptors.IndexOf(p_szClassName) : -1;
    return i < 0 ? nullptr : static_cast<CObjectDescriptor*>(m_vDescriptors.Pointer(i))->RecordSetName();
}

CSQLiteRecordSet* CSQLiteDatabaseManager::RecordSet(char const* p_szClassName) const
{
    char const* szTable = RecordSetName(p_szClassName);
    return szTable && m_pDatabase ? m_pDatabase->RecordSet(szTable) : nullptr;
}

CSQLiteRecordSet* CSQLiteDatabaseManager::RecordSet(CDatabaseObject* p_pObject) const
{
    return RecordSet(p_pObject->RuntimeClass().ClassName());
}

bool CSQLiteDatabaseManager::OpenTable(char const* p_szTable, char const*, char const*, char const** p_pszNames,
                                       int* p_pnTypes, int p_nCount)
{
    CLocker lock(&m_csStore);
    return m_pDatabase && m_pDatabase->OpenRecordSet(p_szTable, p_pszNames, p_pnTypes, p_nCount);
}

bool CSQLiteDatabaseManager::ReadObject(CRuntimeClass const& p_runtimeClass, uint32_t p_nId,
                                        CDatabaseObject** p_ppObject)
{
    *p_ppObject = nullptr;
    CSQLiteRecordSet* pSet = RecordSet(p_runtimeClass.ClassName());
    if (!pSet)
        return true;
    std::unique_ptr<CSQLiteRecord> pRecord;
    {
        CLocker lock(&m_csStore);
        if (!m_pDatabase->LoadRecord(pSet, p_nId))
            return false;
        if (pSet->Count() == 0)
            return true;
        // The record is taken out and the set cleared inside the lock, so the shared set is free
        // again before the object is built.
        pRecord.reset(pSet->TakeRecord(0));
        pSet->Clear();
    }
    CDatabaseObject* pObject = p_runtimeClass.CreateObject();
    if (pObject) {
        // The reference belongs to the caller.
        pObject->AddRef();
        pObject->LoadFromDatabase(pRecord.get());
    }
    *p_ppObject = pObject;
    return true;
}

CDatabaseObject* CSQLiteDatabaseManager::DatabaseObjectFactory(CRuntimeClass const& p_runtimeClass, uint32_t p_nId)
{
    CDatabaseObject* pObject = nullptr;
    // Failure and a missing row both give null.
    ReadObject(p_runtimeClass, p_nId, &pObject);
    return pObject;
}

void CSQLiteDatabaseManager::LoadCollection(CDatabaseObjectCollection* p_pCollection, CULongArray* p_parrIds)
{
    for (int i = 0; i < p_parrIds->GetSize(); ++i) {
        const unsigned long nId = p_parrIds->GetAt(i);
        // Ids that do not fit 32 bits are skipped.
        if (nId > UINT32_MAX)
            continue;
        CDatabaseObject* pObject = DatabaseObjectFactory(p_pCollection->RuntimeClass(), static_cast<uint32_t>(nId));
        if (pObject) {
            p_pCollection->Add(pObject);
            // The factory's reference is given up after Add.
            pObject->Release();
        }
    }
}

void CSQLiteDatabaseManager::LoadCollection(CDatabaseObjectCollection* p_pCollection, int p_iFrom, int p_iTo)
{
    // -1 or an index past the end means the last element.
    if (p_iTo == -1 || p_iTo >= p_pCollection->Count())
        p_iTo = p_pCollection->Count() - 1;
    for (int i = p_iFrom; i <= p_iTo; ++i) {
        CDatabaseObjectCollectionElement* pElement = p_pCollection->Element(i);
        if (pElement->DatabaseObject())
            continue;
        CDatabaseObject* pObject = DatabaseObjectFactory(p_pCollection->RuntimeClass(), pElement->Id());
        if (pObject) {
            pElement->SetDatabaseObject(pObject);
            pObject->Release();
        }
    }
}

bool CSQLiteDatabaseManager::GetAllDatabaseObjectIDs(CDatabaseObjectCollection* p_pCollection)
{
    char const* szTable = RecordSetName(p_pCollection->RuntimeClass().ClassName());
    if (!szTable || !m_pDatabase)
        return false;
    CIntegerArray arrIds;
    {
        CLocker lock(&m_csStore);
        if (!m_pDatabase->SelectRecordIds(szTable, "", &arrIds))
            return false;
    }
    for (int i = 0; i < arrIds.GetSize(); ++i)
        p_pCollection->AddDefinition(static_cast<uint32_t>(arrIds.GetAt(i)));
    return true;
}

bool CSQLiteDatabaseManager::MaintainDatabaseObject(CDatabaseObject* p_pObject, CMaintenanceTypetag p_eAction)
{
    CSQLiteRecordSet* pSet = RecordSet(p_pObject);
    if (!pSet || (p_eAction != eMaintainSave && p_eAction != eMaintainDelete))
        return false;
    std::unique_ptr<CSQLiteRecord> pRecord;
    if (p_eAction == eMaintainSave) {
        // Records are built outside the lock; only the write holds it.
        pRecord = std::make_unique<CSQLiteRecord>(pSet->FieldCount());
        p_pObject->SaveToDatabase(pRecord.get());
    }
    CLocker lock(&m_csStore);
    pSet->Clear();
    if (pRecord)
        pSet->AdoptRecord(pRecord.release());
    else
        pSet->DeleteRecord(static_cast<int>(p_pObject->Id()));
    const bool bOk = m_pDatabase->UpdateRecordSet(pSet);
    pSet->Clear();
    return bOk;
}

bool CSQLiteDatabaseManager::MaintainDatabaseObjectCollection(CDatabaseObjectCollection* p_pCollection,
                                                              CMaintenanceTypetag p_eAction)
{
    CSQLiteRecordSet* pSet = RecordSet(p_pCollection->RuntimeClass().ClassName());
    // Collections are only ever saved.
    if (!pSet || p_eAction != eMaintainSave)
        return false;
    bool bOk = true;
    std::vector<std::unique_ptr<CSQLiteRecord>> vBatch;
    auto write = [&]() {
        CLocker lock(&m_csStore);
        pSet->Clear();
        for (auto& pRecord : vBatch)
            pSet->AdoptRecord(pRecord.release());
        vBatch.clear();
        if (pSet->Count() > 0 && !m_pDatabase->UpdateRecordSet(pSet))
            bOk = false;
        pSet->Clear();
    };
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        if (CDatabaseObject* pObject = p_pCollection->Item(i)) {
            vBatch.push_back(std::make_unique<CSQLiteRecord>(pSet->FieldCount()));
            pObject->SaveToDatabase(vBatch.back().get());
        }
        // A batch is flushed after every kBatchSize items, counting null items too. A failed batch
        // does not stop later ones, but the result stays false.
        if ((i + 1) % kBatchSize == 0)
            write();
    }
    // Writes the remainder; an empty set is not sent.
    write();
    return bOk;
}

bool CSQLiteDatabaseManager::BeginTransaction()
{
    CLocker lock(&m_csStore);
    if (m_nTransactionDepth > 0) {
        // A transaction that failed already takes no more writes.
        if (m_bTransactionFailed)
            return false;
        // A nested begin only counts; the transaction that is already open takes its writes.
        ++m_nTransactionDepth;
        return true;
    }
    // IMMEDIATE takes the write lock now (waiting as any statement does), so
    // that a busy store fails before anything is written.
    if (!m_pDatabase)
        return false;
    // What the store says of a failure is then about this transaction.
    m_pDatabase->ForgetFailure();
    if (m_pDatabase->Execute("BEGIN IMMEDIATE") != 0)
        return false;
    m_nTransactionDepth = 1;
    m_bTransactionFailed = false;
    return true;
}

bool CSQLiteDatabaseManager::IsReadOnly() const
{
    return m_pDatabase && m_pDatabase->IsReadOnly();
}

bool CSQLiteDatabaseManager::CommitTransaction()
{
    CLocker lock(&m_csStore);
    if (m_nTransactionDepth == 0)
        return false;
    // An inner commit only counts down. Example: Begin, Begin, inner Rollback (depth 1, failed),
    // then Commit takes depth to 0, finds it failed, rolls back and returns false.
    if (--m_nTransactionDepth > 0)
        return !m_bTransactionFailed;
    if (!m_bTransactionFailed && m_pDatabase->Execute("COMMIT") == 0)
        return true;
    m_pDatabase->Execute("ROLLBACK");
    // The flag is cleared for the next transaction.
    m_bTransactionFailed = false;
    return false;
}

void CSQLiteDatabaseManager::RollbackTransaction()
{
    CLocker lock(&m_csStore);
    if (m_nTransactionDepth == 0)
        return;
    if (--m_nTransactionDepth > 0) {
        // An inner rollback cannot undo its part alone, so it fails the whole transaction.
        m_bTransactionFailed = true;
        return;
    }
    m_pDatabase->Execute("ROLLBACK");
    m_bTransactionFailed = false;
}

bool CSQLiteDatabaseManager::DeleteDatabaseObjects(CRuntimeClass const& p_runtimeClass,
                                                   std::vector<uint32_t> const& p_anIds)
{
    CSQLiteRecordSet* pSet = RecordSet(p_runtimeClass.ClassName());
    if (!pSet)
        return false;
    constexpr size_t kIdsPerStatement = 500;
    bool bOk = true;
    CLocker lock(&m_csStore);
    // At most 500 ids per update; 1200 ids go as 500, 500 and 200, stopping at the first failed
    // chunk.
    for (size_t i = 0; i < p_anIds.size() && bOk; i += kIdsPerStatement) {
        pSet->Clear();
        for (size_t j = i; j < std::min(p_anIds.size(), i + kIdsPerStatement); ++j)
            pSet->DeleteRecord(static_cast<int>(p_anIds[j]));
        bOk = m_pDatabase->UpdateRecordSet(pSet);
    }
    pSet->Clear();
    return bOk;
}

bool CSQLiteDatabaseManager::CompactDatabase(std::string* p_pstrReason)
{
    CLocker lock(&m_csStore);
    if (!m_pDatabase) {
        if (p_pstrReason)
            *p_pstrReason = "the database is not open";
        return false;
    }
    return m_pDatabase->CompactDatabase(p_pstrReason);
}
