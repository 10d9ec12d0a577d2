#pragma once
// A thin layer over SQLite for the feature store and the tile databases: a
// connection with the tables declared on it, each described by a record set
// (table name and typed columns) that carries the rows just read or about to
// be written. The layer builds every statement from the table description;
// callers add only WHERE conditions, whose outside values travel as bound
// parameters ("?" in the condition, the values in a CSQLiteValues).

#include "foundation/AsciiString.h"
#include "foundation/AsciiStringPointerVector.h"
#include "foundation/StringLists.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class CByteStream;

// Why a statement failed: SQLite's extended result code and the system's
// error number of the file operation behind it (0 when none).
struct SSQLiteFailure {
    int nCode = 0;
    int nSystemError = 0;

    // The connection's last failure, read right after it.
    static SSQLiteFailure Of(sqlite3* p_pDatabase);
    // Another connection held the file locked throughout the busy wait.
    bool Busy() const;
    // The reason in the words of the program's messages ("No space left on
    // device", "Input/output error"); empty when SQLite's code tells a user
    // nothing (a refusal of our own, a misuse) or is that of a busy file.
    std::string Reason() const;
};

// Column type codes.
enum ESQLiteColumnType {
    eSQLiteInteger = 1,  // "INTEGER", int32
    eSQLiteFloat = 2,    // "FLOAT", double
    eSQLiteText = 3,     // "CHAR", text
    eSQLiteBlob = 4,     // "BLOB", byte stream
};

// The columns of a table in order: owned names with their type codes.
class CAsciiStringIntVector {
public:
    CAsciiStringIntVector() = default;
    virtual ~CAsciiStringIntVector();
    CAsciiStringIntVector(CAsciiStringIntVector const&) = delete;
    CAsciiStringIntVector& operator=(CAsciiStringIntVector const&) = delete;

    void Add(char const* p_szName, int p_nValue);
    int Count() const { return static_cast<int>(m_vEntries.size()); }
    // Both throw std::out_of_range outside the list.
    CAsciiString* AsciiString(int p_i) const;
    int Int(int p_i) const;
    void Clear();

private:
    std::vector<std::pair<CAsciiString*, int>> m_vEntries;
};

// One column value of a record. Unset texts read as "", unset blobs as null.
class CSQLiteField {
public:
    CSQLiteField() = default;
    ~CSQLiteField();
    CSQLiteField(CSQLiteField const&) = delete;
    CSQLiteField& operator=(CSQLiteField const&) = delete;

    void SetAsInt(int p_n) { m_nValue = p_n; }
    int AsInt() const { return m_nValue; }
    void SetAsDouble(double p_d) { m_dValue = p_d; }
    double AsDouble() const { return m_dValue; }
    // Copies the text; null gives an empty text.
    void SetAsString(char const* p_sz);
    char const* AsAsciiString() const;
    // The field owns the stream from now on.
    void SetAsByteStream(CByteStream* p_pStream);
    CByteStream* AsByteStream() const { return m_pStream; }

private:
    int m_nValue = 0;
    double m_dValue = 0;
    CAsciiString* m_pstrValue = nullptr;
    CByteStream* m_pStream = nullptr;
};

// One row: a field per column, in the declared order.
class CSQLiteRecord {
public:
    explicit CSQLiteRecord(int p_nCount);
    ~CSQLiteRecord();
    CSQLiteRecord(CSQLiteRecord const&) = delete;
    CSQLiteRecord& operator=(CSQLiteRecord const&) = delete;

    int Count() const { return static_cast<int>(m_vpFields.size()); }
    // Throws std::out_of_range outside the record.
    CSQLiteField* Field(int p_i) const;

private:
    std::vector<CSQLiteField*> m_vpFields;
};

// Values bound, in order, to the "?" parameters of a condition.
class CSQLiteValues {
public:
    CSQLiteValues& AddInt(long long p_n);
    CSQLiteValues& AddDouble(double p_d);
    CSQLiteValues& AddText(char const* p_sz);
    CSQLiteValues& AddBlob(void const* p_p, int p_nCount);
    int Count() const { return static_cast<int>(m_vValues.size()); }
    // False when the statement's parameters and the values differ in number.
    bool Bind(sqlite3_stmt* p_pStatement) const;

private:
    struct SValue {
        int m_nType;
        long long m_nValue;
        double m_dValue;
        std::string m_strBytes;
    };
    std::vector<SValue> m_vValues;
};

// One table: its name and columns, the rows of the last select or the rows to
// write, and the row ids queued for deletion. Operations that run statements
// return false (or -1 for counts) when SQLite fails to prepare or step one.
class CSQLiteRecordSet {
public:
    // Takes ownership of the column list.
    CSQLiteRecordSet(char const* p_szTable, CAsciiStringIntVector* p_pColumns);
    virtual ~CSQLiteRecordSet();
    CSQLiteRecordSet(CSQLiteRecordSet const&) = delete;
    CSQLiteRecordSet& operator=(CSQLiteRecordSet const&) = delete;

    int Count() const { return static_cast<int>(m_vpRecords.size()); }
    // Throws std::out_of_range outside 0 .. Count() - 1.
    CSQLiteRecord* Record(int p_i) const;
    // Appends a record with one field per column.
    CSQLiteRecord* NewRecord();
    // Appends a record built elsewhere (one field per column); the set owns it.
    void AdoptRecord(CSQLiteRecord* p_pRecord);
    // Takes record p_i out of the set; the caller owns it.
    CSQLiteRecord* TakeRecord(int p_i);
    void DeleteRecord(int p_nId) { m_arrDeleteIds.Add(p_nId); }
    // Deletes the records and empties the deletion queue.
    void Clear();
    int FieldCount() const { return m_pColumns->Count(); }
    char const* FieldName(int p_i) const { return *m_pColumns->AsciiString(p_i); }
    int FieldType(int p_i) const { return m_pColumns->Int(p_i); }
    char const* RecordSetName() const { return m_strName; }

    // The CREATE TABLE text of this table, as stored in the schema.
    CAsciiString CreateStatement() const;
    // Creates the table unless it exists.
    bool CreateRecordSet(sqlite3* p_pDatabase);
    bool Select(sqlite3* p_pDatabase, char const* p_szWhere, CSQLiteValues const* p_pValues = nullptr);
    // The row with the id (none when there is no such row), as Select fills it.
    bool SelectId(sqlite3* p_pDatabase, long long p_nId);
    bool SelectIds(sqlite3* p_pDatabase, char const* p_szWhere, CIntegerArray* p_parrIds,
                   CSQLiteValues const* p_pValues = nullptr);
    bool MaximumId(sqlite3* p_pDatabase, long long* p_pnMaximum);
    int RecordCount(sqlite3* p_pDatabase, char const* p_szWhere, CSQLiteValues const* p_pValues = nullptr);
    // Writes the records (INSERT OR REPLACE), then deletes the queued ids; the
    // records and the queue stay for the caller to clear. A record the
    // database refuses is not written; the others are.
    bool Update(sqlite3* p_pDatabase);
    // The first failure of the last Update that failed.
    SSQLiteFailure const& LastFailure() const { return m_failure; }
    static int Execute(sqlite3* p_pDatabase, char const* p_szSql);
    // Lets go of the statements kept; before their connection closes.
    void FinalizeStatements();

private:
    // "c1, c2, ...", as the select and write statements name the columns.
    CAsciiString ColumnNames() const;
    CAsciiString WhereClause(char const* p_szWhere) const;
    // The statement of the connection in p_pStatement (the write, the select
    // by id), prepared from the text at its first use and kept: a save or a
    // load of thousands of rows one at a time would compile it once a row.
    // SQLite compiles a kept statement again by itself whenever its
    // compilation may no longer hold (a schema or authorizer change). Null
    // when it does not compile.
    sqlite3_stmt* KeptStatement(sqlite3* p_pDatabase, sqlite3_stmt*& p_pStatement, CAsciiString const& p_strSql);
    // Appends a record for each row the statement gives; false (no records)
    // when a step fails.
    bool ReadRows(sqlite3_stmt* p_pStatement);

    std::vector<CSQLiteRecord*> m_vpRecords;
    CAsciiStringIntVector* m_pColumns;
    CAsciiString m_strName;
    CIntegerArray m_arrDeleteIds;
    sqlite3* m_pKeptDatabase = nullptr;
    sqlite3_stmt* m_pWrite = nullptr;
    sqlite3_stmt* m_pSelectId = nullptr;
    SSQLiteFailure m_failure;
};

// One connection in SQLite's serialized threading mode, with the record sets
// declared on it. Each statement and the record set it fills run under the
// connection's lock, so loader threads may share it.
class CSQLiteDatabase {
public:
    // How long a statement waits for a lock another connection holds.
    static constexpr int kBusyTimeoutMs = 3000;

    // Opens (creating when missing) the database, or with p_bReadOnly opens
    // an existing one for reading only; an unopenable path leaves the object
    // unconnected. Never throws.
    explicit CSQLiteDatabase(char const* p_szPath, bool p_bReadOnly = false);
    virtual ~CSQLiteDatabase();
    CSQLiteDatabase(CSQLiteDatabase const&) = delete;
    CSQLiteDatabase& operator=(CSQLiteDatabase const&) = delete;

    bool IsConnected() const { return m_pDatabase != nullptr; }
    // SQLite opens a file it may not write read-only, without an error.
    bool IsReadOnly() const;
    char const* DatabasePath() const { return m_strPath; }
    // Whether the file did not exist before the open (":memory:" is always new).
    bool FileWasNew() const { return m_bFileWasNew; }
    bool Close();
    int Execute(char const* p_szSql, unsigned* p_pUnused = nullptr);
    // Called, on the thread of the statement, when a statement starts to
    // wait for a lock another connection holds (then waits as
    // kBusyTimeoutMs says). Null: none.
    void SetWaitListener(std::function<void()> p_listener);
    // Whether the last statement that failed did so because another
    // connection held the file locked (after the busy wait).
    bool LastFailureWasBusy() const;
    // The last statement of the connection that failed, kept until another
    // fails or ForgetFailure: a rollback after it does not hide it.
    SSQLiteFailure LastFailure() const;
    void ForgetFailure();

    // Declares a table with its columns and creates it unless it exists;
    // false when not connected or when creating failed (nothing registered).
    bool OpenRecordSet(char const* p_szTable, char const** p_pszNames, int* p_pnTypes, int p_nCount);
    CSQLiteRecordSet* RecordSet(char const* p_szTable) const;
    bool UpdateRecordSet(CSQLiteRecordSet* p_pSet);
    // Replaces the set's records by the rows meeting the condition (all rows
    // when it is empty); "?" in the condition takes the values in order.
    bool LoadRecordSet(CSQLiteRecordSet* p_pSet, char const* p_szWhere, CSQLiteValues const* p_pValues = nullptr);
    // Replaces the set's records by the row with the id, if there is one.
    bool LoadRecord(CSQLiteRecordSet* p_pSet, long long p_nId);
    bool SelectRecordIds(char const* p_szTable, char const* p_szWhere, CIntegerArray* p_parrIds,
                         CSQLiteValues const* p_pValues = nullptr);
    // The greatest Id of the table (0 when it is empty); false when the table
    // is not declared or the statement fails.
    bool MaximumId(char const* p_szTable, long long* p_pnMaximum);
    // -1 when the table is not declared or the statement fails.
    int RecordCount(char const* p_szTable, char const* p_szWhere, CSQLiteValues const* p_pValues = nullptr);
    // Rewrites the file without its free pages (VACUUM) through a rollback
    // journal with full syncs, so that an interruption at any moment leaves
    // the old rows or the new file, never a mix. False when it failed (the
    // file is then as it was), with SQLite's reason in p_pstrReason.
    bool CompactDatabase(std::string* p_pstrReason = nullptr);
    void ClearRecordSets();
    // The connection itself, for hooks such as an authorizer or a progress
    // handler; null when not connected.
    sqlite3* Handle() const { return m_pDatabase; }

private:
    sqlite3* m_pDatabase;
    bool m_bFileWasNew;
    CAsciiStringPointerVector m_vRecordSets;
    CAsciiString m_strPath;
    mutable std::recursive_mutex m_mutex;
    std::function<void()> m_waitListener;
    SSQLiteFailure m_lastFailure;
    // Keeps the connection's failure of the moment as the last one; the
    // result passes through.
    template <typename T>
    T Noted(T p_result, bool p_bFailed);
    static int BusyWait(void* p_pDatabase, int p_nCount);
};
