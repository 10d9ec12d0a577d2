#pragma once
// The store: persistent classes mapped to SQLite tables, objects read,
// written and deleted as rows. One re-entrant store lock covers each use of
// a table's shared record set, from filling it to reading it back; rows are
// built before the lock is taken and read after the record left the set, so
// an object's own save or load may call back into the store.

#include "features/DatabaseObject.h"
#include "foundation/AsciiStringPointerVector.h"
#include "foundation/Locks.h"

#include <cstdint>
#include <string>
#include <vector>

class CDatabaseObjectCollection;
class CSQLiteDatabase;
class CSQLiteRecordSet;
class CULongArray;

// A persistent class and the table that holds its objects.
class CObjectDescriptor {
public:
    CObjectDescriptor(CRuntimeClass const& p_runtimeClass, char const* p_szTable)
        : m_runtimeClass(p_runtimeClass), m_strTable(p_szTable)
    {
    }
    CRuntimeClass const& RuntimeClass() const { return m_runtimeClass; }
    char const* RecordSetName() const { return m_strTable; }
    void Unlock() {}

private:
    CRuntimeClass m_runtimeClass;
    CAsciiString m_strTable;
};

class CSQLiteDatabaseManager {
public:
    // Never throws: an unopenable path leaves the store unconnected.
    explicit CSQLiteDatabaseManager(char const* p_szPath, bool p_bReadOnly = false);
    CSQLiteDatabaseManager(CSQLiteDatabaseManager const&) = delete;
    CSQLiteDatabaseManager& operator=(CSQLiteDatabaseManager const&) = delete;
    virtual ~CSQLiteDatabaseManager();
    virtual bool OpenTables();

    bool IsConnected() const;
    void CloseDown();
    CSQLiteDatabase* Database() const { return m_pDatabase; }
    CCriticalSection* StoreLock() { return &m_csStore; }

    void RegisterObjectClass(char const* p_szTable, CRuntimeClass const& p_runtimeClass);
    // The table of the class (compared ignoring case), or null.
    char const* RecordSetName(char const* p_szClassName) const;
    CSQLiteRecordSet* RecordSet(char const* p_szClassName) const;
    CSQLiteRecordSet* RecordSet(CDatabaseObject* p_pObject) const;
    bool OpenTable(char const* p_szTable, char const* p_szKeyColumn, char const* p_szThird, char const** p_pszNames,
                   int* p_pnTypes, int p_nCount);

    // A new object with one reference for the caller; null when there is no
    // such row or it could not be read.
    CDatabaseObject* DatabaseObjectFactory(CRuntimeClass const& p_runtimeClass, uint32_t p_nId);
    // As the factory, telling a missing row (true, null) from a failed read (false).
    bool ReadObject(CRuntimeClass const& p_runtimeClass, uint32_t p_nId, CDatabaseObject** p_ppObject);
    void LoadCollection(CDatabaseObjectCollection* p_pCollection, CULongArray* p_parrIds);
    void LoadCollection(CDatabaseObjectCollection* p_pCollection, int p_iFrom, int p_iTo);
    bool GetAllDatabaseObjectIDs(CDatabaseObjectCollection* p_pCollection);
    // False when a statement failed (or the class has no table).
    bool MaintainDatabaseObject(CDatabaseObject* p_pObject, CMaintenanceTypetag p_eAction);
    // Saves in batches of 50 elements, counting elements that give no row;
    // a collection is never deleted in one call (false for any other action).
    bool MaintainDatabaseObjectCollection(CDatabaseObjectCollection* p_pCollection, CMaintenanceTypetag p_eAction);
    // False, with SQLite's reason, when the store could not be compacted.
    bool CompactDatabase(std::string* p_pstrReason = nullptr);
    void GetAllObjects(CDatabaseObjectCollection*) {}
    void RepairDatabase() {}
    // One transaction over many writes, so that they land whole or not at
    // all. Nested calls join the outermost one; a rollback at any depth
    // undoes the whole transaction, and its commit then reports false.
    // False (with nothing to commit or roll back) when the write lock could
    // not be had or the enclosing transaction has failed already.
    bool BeginTransaction();
    // A store opened read-only (its file cannot be written): every write fails.
    bool IsReadOnly() const;
    // False when the writes did not land (rolled back, or COMMIT failed and
    // was rolled back).
    bool CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const { return m_nTransactionDepth > 0; }
    // Deletes the rows of those ids in as few statements as the ids allow.
    bool DeleteDatabaseObjects(CRuntimeClass const& p_runtimeClass, std::vector<uint32_t> const& p_anIds);

    static constexpr int kBatchSize = 50;

protected:
    CSQLiteDatabase* m_pDatabase;
    CAsciiStringPointerVector m_vDescriptors;
    CCriticalSection m_csStore;
    int m_nTransactionDepth = 0;
    bool m_bTransactionFailed = false;
};
