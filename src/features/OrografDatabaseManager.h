#pragma once
// The user-feature store: the file "UserFeatures.sqlite" with its two tables,
// and the id counter from which every new feature gets its id.

#include "features/SQLiteDatabaseManager.h"

extern char const* const UserFeatureTableName;
extern char const* UserFeatureFields[5];
extern int UserFeatureFieldTypes[5];
extern char const* const UniqueIdTableName;
extern char const* UniqueIdFields[2];
extern int UniqueIdFieldTypes[2];

// The store's id counter: one row of "UniqueId".
class CUniqueId : public CDatabaseObject {
public:
    static constexpr uint32_t kCounterId = 999999998;

    CUniqueId();
    ~CUniqueId() override;
    static CDatabaseObject* CUniqueIdCreateObject();
    static CRuntimeClass const& Class();

    void LoadFromByteStream(CByteStream* p_pStream) override;
    void SaveToByteStream(CByteStream* p_pStream) override;
    void Assign(CDatabaseObject const& p_object) override;
    void LoadFromDatabase(CSQLiteRecord* p_pRecord) override;
    void SaveToDatabase(CSQLiteRecord* p_pRecord) override;

    int NextId() const { return m_nNextId; }
    void SetNextId(int p_n) { m_nNextId = p_n; }

private:
    int m_nNextId;
};

// Opened on a path, the store declares its tables and reads (or writes) the
// counter. A file that cannot serve as the store (not a database, tables or
// counter that cannot be declared, read or written, a file another program
// holds locked) leaves it unconnected, and nothing has been written to the
// file. A file that may be read but not written (or p_bReadOnly) is opened
// read-only when its tables are there: every write then fails.
class COrografDatabaseManager : public CSQLiteDatabaseManager {
public:
    // The user-feature class is the one stored in "UserFeatures".
    COrografDatabaseManager(char const* p_szPath, CRuntimeClass const& p_userFeatureClass, bool p_bReadOnly = false);
    // The open failed because another connection held the file locked
    // throughout the busy wait.
    bool WasBusy() const { return m_bBusy; }
    ~COrografDatabaseManager() override;

    bool OpenTables() override;
    // Registers the two classes and loads the counter, creating it when it is
    // missing; NextId is raised above every stored feature id. False when the
    // counter cannot be read or written.
    bool Init();
    // Returns the stored NextId (raised above every stored feature id), adds
    // n to it and writes it back, in one write transaction or in the
    // caller's: two managers on one file never get the same id. 0 when the
    // store has no counter or the counter could not be read or written (the
    // caller's transaction has then failed).
    int GetNextId(int p_n);
    CUniqueId* Counter() const { return m_pCounter; }

private:
    CRuntimeClass m_userFeatureClass;
    CUniqueId* m_pCounter;
    bool m_bBusy = false;
};
