/*
 * Wraps SQLite. CSQLiteDatabase owns one connection opened in serialized mode, most of its methods
 * take a recursive mutex, and it keeps named CSQLiteRecordSet objects created by OpenRecordSet. A
 * record set describes a table by its column names and types and builds its SQL from them. It
 * reads rows into CSQLiteRecord and CSQLiteField objects it owns, writes them back with INSERT OR
 * REPLACE, and then deletes the ids queued in m_arrDeleteIds. The prepared statements for the
 * single-id select and the write are kept per record set and tied to the connection they were
 * prepared on; Close finalizes them before closing that connection. After a failed call, the
 * failure is kept as an SSQLiteFailure, and a busy handler retries a locked file with growing
 * sleeps up to kBusyTimeoutMs.
 */
#include "foundation/SQLiteDatabase.h"

#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "platform/system/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

constexpr int kRow = SQLITE_ROW;

// Maps a column type to its SQL type word. An unknown type gives null, so CreateStatement writes
// that column without a type.
char const* TypeWord(int p_nType)
{
    switch (p_nType) {
    case eSQLiteInteger: return "INTEGER";
    case eSQLiteFloat: return "FLOAT";
    case eSQLiteText: return "CHAR";
    case eSQLiteBlob: return "BLOB";
    default: return nullptr;
    }
}

// A prepared statement finalized when it goes out of scope.
class CStatement {
public:
    // With a null database the statement stays null and Ready returns false.
    CStatement(sqlite3* p_pDatabase, char const* p_szSql) : m_pStatement(nullptr)
    {
        // The tail pointer is null, so only the first statement in the text is prepared.
        if (p_pDatabase
            && sqlite3_prepare_v2(p_pDatabase, p_szSql, static_cast<int>(strlen(p_szSql)), &m_pStatement, nullptr)
                   != SQLITE_OK) {
            // A failed prepare may leave a partial handle; it is finalized and nulled so that
            // Get() and the destructor see null.
            sqlite3_finalize(m_pStatement);
            m_pStatement = nullptr;
        }
    }
    ~CStatement() { sqlite3_finalize(m_pStatement); }
    // Copying is deleted so that exactly one object finalizes the handle.
    CStatement(CStatement const&) = delete;
    CStatement& operator=(CStatement const&) = delete;

    // False when it did not prepare, or when its parameters and the values differ.
    bool Ready(CSQLiteValues const* p_pValues)
    {
        if (!m_pStatement)
            return false;
        // Values given must match the parameter count, which Bind checks. Without values, the SQL
        // must have no '?' at all.
        if (p_pValues)
            return p_pValues->Bind(m_pStatement);
        return sqlite3_bind_parameter_count(m_pStatement) == 0;
    }
    sqlite3_stmt* Get() const { return m_pStatement; }

private:
    sqlite3_stmt* m_pStatement;
};

}  // namespace

// ---------------------------------------------------------------- SSQLiteFailure

SSQLiteFailure SSQLiteFailure::Of(sqlite3* p_pDatabase)
{
    // A null database leaves the default codes.
    SSQLiteFailure failure;
    if (p_pDatabase) {
        // The extended code keeps the detail, and its low byte is the primary code that Busy and
        // Reason test. For example, SQLITE_BUSY_SNAPSHOT (517) & 0xff is 5, SQLITE_BUSY.
        failure.nCode = sqlite3_extended_errcode(p_pDatabase);
        failure.nSystemError = sqlite3_system_errno(p_pDatabase);
    }
    return failure;
}

bool SSQLiteFailure::Busy() const
{
    const int nPrimary = nCode & 0xff;
    return nPrimary == SQLITE_BUSY || nPrimary == SQLITE_LOCKED;
}

std::string SSQLiteFailure::Reason() const
{
    switch (nCode & 0xff) {
    // SQLite reports a write that found the disk full so, without the
    // system's number.
    case SQLITE_FULL: return platform::ErrorReason(ENOSPC);
    // The system's number is that of this failure only for these.
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return nSystemError != 0 ? platform::ErrorReason(nSystemError) : sqlite3_errstr(nCode);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
    case SQLITE_READONLY: return sqlite3_errstr(nCode);
    // An empty reason tells the caller that SQLite has no specific cause to report for this code.
    default: return {};
    }
}

// ---------------------------------------------------------------- CAsciiStringIntVector

CAsciiStringIntVector::~CAsciiStringIntVector()
{
    Clear();
}

void CAsciiStringIntVector::Add(char const* p_szName, int p_nValue)
{
    // Each name is copied into a heap string owned by the vector and freed by Clear.
    m_vEntries.emplace_back(new CAsciiString(p_szName), p_nValue);
}

CAsciiString* CAsciiStringIntVector::AsciiString(int p_i) const
{
    // at() throws std::out_of_range for a bad index, including a negative one, which the cast
    // turns into a huge value.
    return m_vEntries.at(static_cast<size_t>(p_i)).first;
}

int CAsciiStringIntVector::Int(int p_i) const
{
    return m_vEntries.at(static_cast<size_t>(p_i)).second;
}

void CAsciiStringIntVector::Clear()
{
    for (auto& entry : m_vEntries)
        delete entry.first;
    m_vEntries.clear();
}

// ---------------------------------------------------------------- CSQLiteField

CSQLiteField::~CSQLiteField()
{
    // The field owns both its string and its byte stream.
    delete m_pstrValue;
    delete m_pStream;
}

void CSQLiteField::SetAsString(char const* p_sz)
{
    // An existing string is reused, and on that path a null text becomes "".
    if (m_pstrValue)
        *m_pstrValue = p_sz ? p_sz : "";
    else
        m_pstrValue = new CAsciiString(p_sz);
}

char const* CSQLiteField::AsAsciiString() const
{
    // Gives "" when no text was ever set.
    return m_pstrValue ? static_cast<char const*>(*m_pstrValue) : "";
}

// The field takes ownership of the stream. The old one is deleted unless it is the same pointer,
// so setting a stream twice does not free it.
void CSQLiteField::SetAsByteStream(CByteStream* p_pStream)
{
    if (p_pStream != m_pStream)
        delete m_pStream;
    m_pStream = p_pStream;
}

// ---------------------------------------------------------------- CSQLiteRecord

CSQLiteRecord::CSQLiteRecord(int p_nCount)
{
    // A record has a fixed field count, and all its fields are allocated up front.
    for (int i = 0; i < p_nCount; ++i)
        m_vpFields.push_back(new CSQLiteField());
}

CSQLiteRecord::~CSQLiteRecord()
{
    for (CSQLiteField* pField : m_vpFields)
        delete pField;
}

CSQLiteField* CSQLiteRecord::Field(int p_i) const
{
    return m_vpFields.at(static_cast<size_t>(p_i));
}

// ---------------------------------------------------------------- CSQLiteValues

CSQLiteValues& CSQLiteValues::AddInt(long long p_n)
{
    // Each value is tagged with its SQLite type, and the unused members are left zero or empty.
    // Returning *this lets calls be chained.
    m_vValues.push_back({SQLITE_INTEGER, p_n, 0, {}});
    return *this;
}

CSQLiteValues& CSQLiteValues::AddDouble(double p_d)
{
    m_vValues.push_back({SQLITE_FLOAT, 0, p_d, {}});
    return *this;
}

CSQLiteValues& CSQLiteValues::AddText(char const* p_sz)
{
    // A null text is bound as an empty string, not as SQL NULL.
    m_vValues.push_back({SQLITE_TEXT, 0, 0, p_sz ? p_sz : ""});
    return *this;
}

// A null pointer or a count of zero or less gives an empty blob.
CSQLiteValues& CSQLiteValues::AddBlob(void const* p_p, int p_nCount)
{
    std::string str;
    if (p_p && p_nCount > 0)
        str.assign(static_cast<char const*>(p_p), static_cast<size_t>(p_nCount));
    m_vValues.push_back({SQLITE_BLOB, 0, 0, std::move(str)});
    return *this;
}

// The counts must match exactly. Value i goes to parameter i + 1, since SQLite numbers parameters
// from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the values may be destroyed after
// binding.
bool CSQLiteValues::Bind(sqlite3_stmt* p_pStatement) const
{
    if (sqlite3_bind_parameter_count(p_pStatement) != Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        SValue const& value = m_vValues[static_cast<size_t>(i)];
        int nResult = SQLITE_OK;
        switch (value.m_nType) {
        case SQLITE_INTEGER: nResult = sqlite3_bind_int64(p_pStatement, i + 1, value.m_nValue); break;
        case SQLITE_FLOAT: nResult = sqlite3_bind_double(p_pStatement, i + 1, value.m_dValue); break;
        case SQLITE_TEXT:
            nResult = sqlite3_bind_text(p_pStatement, i + 1, value.m_strBytes.data(),
                                        static_cast<int>(value.m_strBytes.size()), SQLITE_TRANSIENT);
            break;
        // Any type other than integer, float or text is bound as a blob.
        default:
            nResult = sqlite3_bind_blob(p_pStatement, i + 1, value.m_strBytes.data(),
                                        static_cast<int>(value.m_strBytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // Binding stops at the first failure; the parameters already bound stay bound.
        if (nResult != SQLITE_OK)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- CSQLiteRecordSet

CSQLiteRecordSet::CSQLiteRecordSet(char const* p_szTable, CAsciiStringIntVector* p_pColumns)
    : m_pColumns(p_pColumns ? p_pColumns : new CAsciiStringIntVector()), m_strName(p_szTable)
{
}

// The kept statements are finalized first. The column vector given to the constructor is owned and
// deleted here, so the caller must hand over a heap object and not delete it.
CSQLiteRecordSet::~CSQLiteRecordSet()
{
    FinalizeStatements();
    Clear();
    delete m_pColumns;
}

CSQLiteRecord* CSQLiteRecordSet::Record(int p_i) const
{
    return m_vpRecords.at(static_cast<size_t>(p_i));
}

CSQLiteRecord* CSQLiteRecordSet::NewRecord()
{
    // The new record gets one field per column and is owned by the set.
    m_vpRecords.push_back(new CSQLiteRecord(FieldCount()));
    return m_vpRecords.back();
}

// On a mismatch the record is deleted before the throw, so ownership passes to the set in either
// case.
void CSQLiteRecordSet::AdoptRecord(CSQLiteRecord* p_pRecord)
{
    if (p_pRecord->Count() != FieldCount()) {
        delete p_pRecord;
        throw std::invalid_argument("record and table differ in their columns");
    }
    m_vpRecords.push_back(p_pRecord);
}

// Record's at() checks the index before the erase; the record then belongs to the caller.
CSQLiteRecord* CSQLiteRecordSet::TakeRecord(int p_i)
{
    CSQLiteRecord* pRecord = Record(p_i);
    m_vpRecords.erase(m_vpRecords.begin() + p_i);
    return pRecord;
}

void CSQLiteRecordSet::Clear()
{
    for (CSQLiteRecord* pRecord : m_vpRecords)
        delete pRecord;
    m_vpRecords.clear();
    // Ids queued for deletion are forgotten as well.
    m_arrDeleteIds.RemoveAll();
}

// For example, columns Id (integer) and Name (text) give "CREATE TABLE T (Id INTEGER PRIMARY
// KEY,Name CHAR)". Only a first column of integer type becomes the primary key, which SQLite then
// uses as the row id.
CAsciiString CSQLiteRecordSet::CreateStatement() const
{
    CAsciiString str("CREATE TABLE ");
    str += m_strName;
    str += " (";
    for (int i = 0; i < FieldCount(); ++i) {
        if (i > 0)
            str += ",";
        str += FieldName(i);
        if (char const* szWord = TypeWord(FieldType(i))) {
            str += " ";
            str += szWord;
            if (i == 0 && FieldType(i) == eSQLiteInteger)
                str += " PRIMARY KEY";
        }
    }
    str += ")";
    return str;
}

bool CSQLiteRecordSet::CreateRecordSet(sqlite3* p_pDatabase)
{
    // Always "IF NOT EXISTS": a first run that stopped after the open created
    // an empty file, and a store without its tables must not stay so. SQLite
    // keeps the text without those words in the schema.
    CAsciiString str = CreateStatement();
    str.Insert(static_cast<int>(strlen("CREATE TABLE ")), "IF NOT EXISTS ");
    return Execute(p_pDatabase, str) == SQLITE_OK;
}

// The names follow field order, so column j of a SELECT fills field j.
CAsciiString CSQLiteRecordSet::ColumnNames() const
{
    CAsciiString str;
    for (int i = 0; i < FieldCount(); ++i) {
        if (i > 0)
            str += ", ";
        str += FieldName(i);
    }
    return str;
}

// The where text is inserted verbatim; values reach it only through '?' parameters bound from
// CSQLiteValues.
CAsciiString CSQLiteRecordSet::WhereClause(char const* p_szWhere) const
{
    CAsciiString str(" FROM ");
    str += m_strName;
    if (p_szWhere && *p_szWhere) {
        str += " WHERE ";
        str += p_szWhere;
    }
    return str;
}

bool CSQLiteRecordSet::Select(sqlite3* p_pDatabase, char const* p_szWhere, CSQLiteValues const* p_pValues)
{
    // Clearing first drops the old records and queued deletes even when the query then fails.
    Clear();
    CAsciiString strSql("SELECT ");
    strSql += ColumnNames();
    strSql += WhereClause(p_szWhere);
    CStatement statement(p_pDatabase, strSql);
    return statement.Ready(p_pValues) && ReadRows(statement.Get());
}

bool CSQLiteRecordSet::SelectId(sqlite3* p_pDatabase, long long p_nId)
{
    Clear();
    sqlite3_stmt* p = m_pSelectId;
    // The kept statement is reused only on the same connection; otherwise KeptStatement finalizes
    // both kept statements and prepares this one again.
    if (!p || m_pKeptDatabase != p_pDatabase) {
        CAsciiString strSql("SELECT ");
        strSql += ColumnNames();
        strSql += WhereClause("Id = ?");
        p = KeptStatement(p_pDatabase, m_pSelectId, strSql);
    }
    if (!p || sqlite3_bind_int64(p, 1, p_nId) != SQLITE_OK)
        return false;
    const bool bOk = ReadRows(p);
    // Reset at once: a kept statement left stepped would hold its read
    // transaction open against every writer.
    sqlite3_reset(p);
    return bOk;
}

// Appends one record per row. Integer columns are read as 32-bit ints.
bool CSQLiteRecordSet::ReadRows(sqlite3_stmt* p_pStatement)
{
    int nResult;
    while ((nResult = sqlite3_step(p_pStatement)) == kRow) {
        CSQLiteRecord* pRecord = NewRecord();
        for (int j = 0; j < FieldCount(); ++j) {
            CSQLiteField* pField = pRecord->Field(j);
            switch (FieldType(j)) {
            case eSQLiteInteger: pField->SetAsInt(sqlite3_column_int(p_pStatement, j)); break;
            case eSQLiteFloat: pField->SetAsDouble(sqlite3_column_double(p_pStatement, j)); break;
            case eSQLiteText:
                pField->SetAsString(reinterpret_cast<char const*>(sqlite3_column_text(p_pStatement, j)));
                break;
            case eSQLiteBlob: {
                // The pointer first, then its size (SQLite's documented order).
                void const* pBlob = sqlite3_column_blob(p_pStatement, j);
                const int n = sqlite3_column_bytes(p_pStatement, j);
                // The stream is sized to the blob and rewound, so readers start at its first byte.
                CByteStream* pStream = new CByteStream(n);
                if (pBlob && n > 0)
                    pStream->Write(pBlob, n);
                pStream->SetPosition(0);
                pField->SetAsByteStream(pStream);
                break;
            }
            default: break;
            }
        }
    }
    // Any result other than SQLITE_DONE, such as an error or a busy lock, clears every record read
    // so far, so a partial result is never left.
    if (nResult != SQLITE_DONE) {
        Clear();
        return false;
    }
    return true;
}

// Ids are appended to p_parrIds, which is not cleared, and the set's records are not touched.
bool CSQLiteRecordSet::SelectIds(sqlite3* p_pDatabase, char const* p_szWhere, CIntegerArray* p_parrIds,
                                 CSQLiteValues const* p_pValues)
{
    CAsciiString strSql("SELECT Id");
    strSql += WhereClause(p_szWhere);
    CStatement statement(p_pDatabase, strSql);
    if (!statement.Ready(p_pValues))
        return false;
    int nResult;
    while ((nResult = sqlite3_step(statement.Get())) == kRow)
        p_parrIds->Add(sqlite3_column_int(statement.Get(), 0));
    return nResult == SQLITE_DONE;
}

bool CSQLiteRecordSet::MaximumId(sqlite3* p_pDatabase, long long* p_pnMaximum)
{
    CAsciiString strSql("SELECT MAX(Id)");
    strSql += WhereClause(nullptr);
    CStatement statement(p_pDatabase, strSql);
    // MAX over an empty table yields one NULL row, which sqlite3_column_int64 reads as 0.
    if (!statement.Ready(nullptr) || sqlite3_step(statement.Get()) != kRow)
        return false;
    *p_pnMaximum = sqlite3_column_int64(statement.Get(), 0);
    return true;
}

// Gives -1 on failure, otherwise the row count.
int CSQLiteRecordSet::RecordCount(sqlite3* p_pDatabase, char const* p_szWhere, CSQLiteValues const* p_pValues)
{
    CAsciiString strSql("SELECT COUNT(*)");
    strSql += WhereClause(p_szWhere);
    CStatement statement(p_pDatabase, strSql);
    if (!statement.Ready(p_pValues))
        return -1;
    const int nResult = sqlite3_step(statement.Get());
    if (nResult == kRow)
        return sqlite3_column_int(statement.Get(), 0);
    return nResult == SQLITE_DONE ? 0 : -1;
}

// p_pStatement refers to m_pWrite or m_pSelectId. On a different connection, FinalizeStatements
// nulls both before this one is prepared anew. m_pKeptDatabase is set only after a successful
// prepare.
sqlite3_stmt* CSQLiteRecordSet::KeptStatement(sqlite3* p_pDatabase, sqlite3_stmt*& p_pStatement,
                                             CAsciiString const& p_strSql)
{
    if (m_pKeptDatabase != p_pDatabase)
        FinalizeStatements();
    if (p_pStatement)
        return p_pStatement;
    if (!p_pDatabase)
        return nullptr;
    if (sqlite3_prepare_v3(p_pDatabase, p_strSql, p_strSql.GetLength(), SQLITE_PREPARE_PERSISTENT, &p_pStatement,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(p_pStatement);
        p_pStatement = nullptr;
        return nullptr;
    }
    m_pKeptDatabase = p_pDatabase;
    return p_pStatement;
}

void CSQLiteRecordSet::FinalizeStatements()
{
    sqlite3_finalize(m_pWrite);
    sqlite3_finalize(m_pSelectId);
    m_pWrite = nullptr;
    m_pSelectId = nullptr;
    m_pKeptDatabase = nullptr;
}

// Each record has its fields bound by position and is then stepped. A failed step is recorded but
// the loop goes on, so the other records are still written, and only the first failure is kept in
// m_failure.
bool CSQLiteRecordSet::Update(sqlite3* p_pDatabase)
{
    bool bOk = true;
    if (Count() > 0) {
        sqlite3_stmt* p = m_pWrite;
        if (!p || m_pKeptDatabase != p_pDatabase) {
            CAsciiString strSql("INSERT OR REPLACE INTO ");
            strSql += m_strName;
            strSql += "(";
            strSql += ColumnNames();
            strSql += ") VALUES (";
            for (int i = 0; i < FieldCount(); ++i)
                strSql += i + 1 < FieldCount() ? "?," : "?)";
            p = KeptStatement(p_pDatabase, m_pWrite, strSql);
        }
        if (!p) {
            m_failure = SSQLiteFailure::Of(p_pDatabase);
            return false;
        }
        for (CSQLiteRecord* pRecord : m_vpRecords) {
            int iParameter = 1;
            for (int j = 0; j < FieldCount(); ++j) {
                CSQLiteField* pField = pRecord->Field(j);
                switch (FieldType(j)) {
                // Integers are bound as 32-bit ints.
                case eSQLiteInteger: sqlite3_bind_int(p, iParameter++, pField->AsInt()); break;
                case eSQLiteFloat: sqlite3_bind_double(p, iParameter++, pField->AsDouble()); break;
                case eSQLiteText: {
                    char const* sz = pField->AsAsciiString();
                    sqlite3_bind_text(p, iParameter++, sz, static_cast<int>(strlen(sz)), SQLITE_STATIC);
                    break;
                }
                case eSQLiteBlob: {
                    CByteStream* pStream = pField->AsByteStream();
                    if (pStream && pStream->GetSize() > 0)
                        sqlite3_bind_blob(p, iParameter++, pStream->GetData(), pStream->GetSize(), SQLITE_STATIC);
                    else
                        sqlite3_bind_zeroblob(p, iParameter++, 0);
                    break;
                }
                default: break;
                }
            }
            if (sqlite3_step(p) != SQLITE_DONE) {
                if (bOk)
                    m_failure = SSQLiteFailure::Of(p_pDatabase);
                bOk = false;
            }
            // The reset lets the next record step the statement again and ends its hold on the
            // transaction.
            sqlite3_reset(p);
        }
        // The texts and blobs are bound where the records hold them, not
        // copied: no binding may outlive the records, which the caller clears.
        sqlite3_clear_bindings(p);
    }
    // The ids are integers written straight into the SQL; for example, ids 3 and 7 give "DELETE
    // FROM T WHERE Id IN (3,7)". The queue is not emptied here; Clear empties it.
    if (m_arrDeleteIds.GetSize() > 0) {
        CAsciiString strSql("DELETE FROM ");
        strSql += m_strName;
        strSql += " WHERE Id IN (";
        for (int i = 0; i < m_arrDeleteIds.GetSize(); ++i) {
            if (i > 0)
                strSql += ",";
            strSql += CAsciiString(m_arrDeleteIds.GetAt(i));
        }
        strSql += ")";
        if (Execute(p_pDatabase, strSql) != SQLITE_OK) {
            if (bOk)
                m_failure = SSQLiteFailure::Of(p_pDatabase);
            bOk = false;
        }
    }
    return bOk;
}

// A null connection gives SQLITE_MISUSE without calling SQLite. sqlite3_exec runs every statement
// in the text.
int CSQLiteRecordSet::Execute(sqlite3* p_pDatabase, char const* p_szSql)
{
    if (!p_pDatabase)
        return SQLITE_MISUSE;
    return sqlite3_exec(p_pDatabase, p_szSql, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- CSQLiteDatabase

CSQLiteDatabase::CSQLiteDatabase(char const* p_szPath, bool p_bReadOnly)
    : m_pDatabase(nullptr), m_bFileWasNew(false), m_strPath(p_szPath)
{
    // The existence check must come before the open, which would create the file. ":memory:"
    // always counts as new.
    m_bFileWasNew = strcmp(m_strPath, ":memory:") == 0 || !FileExists(m_strPath);
    // Serialized mode: the tile loaders and the 3D threads share connections.
    const int nFlags = (p_bReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                       SQLITE_OPEN_FULLMUTEX;
    // sqlite3_open_v2 can return a handle even when it fails; closing it frees that handle before
    // the pointer is nulled.
    if (sqlite3_open_v2(m_strPath, &m_pDatabase, nFlags, nullptr) != SQLITE_OK) {
        sqlite3_close(m_pDatabase);
        m_pDatabase = nullptr;
        return;
    }
    // A file another connection holds locked is waited for a while, not
    // taken for a file that cannot be read or written.
    sqlite3_busy_handler(m_pDatabase, &CSQLiteDatabase::BusyWait, this);
}

// p_nCount is the number of earlier calls for the same lock. Returning 1 retries; returning 0
// makes SQLite give up with a busy result. For example, count 3 sleeps 10 ms after 1+2+5 = 8 ms.
// The table sums to 328, so count 14 sleeps 100 ms after 328 + 2×100 = 528 ms. The last sleep is
// trimmed so the total stays within kBusyTimeoutMs.
int CSQLiteDatabase::BusyWait(void* p_pDatabase, int p_nCount)
{
    // SQLite's own timeout steps: short sleeps first, then 100 ms each.
    static constexpr int kaDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int nSteps = static_cast<int>(sizeof kaDelays / sizeof kaDelays[0]);
    auto* pThis = static_cast<CSQLiteDatabase*>(p_pDatabase);
    // The listener is called only on the first wait for a lock.
    if (p_nCount == 0 && pThis->m_waitListener)
        pThis->m_waitListener();
    int nDelay, nPrior;
    if (p_nCount < nSteps) {
        nDelay = kaDelays[p_nCount];
        nPrior = 0;
        for (int i = 0; i < p_nCount; ++i)
            nPrior += kaDelays[i];
    } else {
        nDelay = kaDelays[nSteps - 1];
        nPrior = 0;
        for (int d : kaDelays)
            nPrior += d;
        nPrior += nDelay * (p_nCount - nSteps);
    }
    if (nPrior + nDelay > kBusyTimeoutMs) {
        nDelay = kBusyTimeoutMs - nPrior;
        if (nDelay <= 0)
            return 0;
    }
    sqlite3_sleep(nDelay);
    return 1;
}

void CSQLiteDatabase::SetWaitListener(std::function<void()> p_listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_waitListener = std::move(p_listener);
}

CSQLiteDatabase::~CSQLiteDatabase()
{
    // Deleting the record sets finalizes their statements before the connection is closed.
    ClearRecordSets();
    Close();
}

bool CSQLiteDatabase::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // SQLite closes no connection that still has statements.
    for (int i = 0; i < m_vRecordSets.Count(); ++i)
        static_cast<CSQLiteRecordSet*>(m_vRecordSets.Pointer(i))->FinalizeStatements();
    if (m_pDatabase)
        sqlite3_close(m_pDatabase);
    m_pDatabase = nullptr;
    // The result is always true.
    return true;
}

// Passes the result through so that each call site can return it directly. The caller already
// holds m_mutex.
template <typename T>
T CSQLiteDatabase::Noted(T p_result, bool p_bFailed)
{
    if (p_bFailed && m_pDatabase)
        m_lastFailure = SSQLiteFailure::Of(m_pDatabase);
    return p_result;
}

SSQLiteFailure CSQLiteDatabase::LastFailure() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastFailure;
}

void CSQLiteDatabase::ForgetFailure()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastFailure = SSQLiteFailure();
}

// The pointer argument is not used.
int CSQLiteDatabase::Execute(char const* p_szSql, unsigned*)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int nResult = CSQLiteRecordSet::Execute(m_pDatabase, p_szSql);
    // After a full disk or an I/O error SQLite has rolled back by itself,
    // and the rollback that follows fails for want of a transaction: that
    // is not why anything failed.
    const bool bRollback = p_szSql && strncasecmp(p_szSql, "ROLLBACK", 8) == 0;
    return Noted(nResult, nResult != SQLITE_OK && !bRollback);
}

// p_pszNames and p_pnTypes are parallel arrays of p_nCount entries. The table is created if it is
// missing. On failure the set, and with it the column vector, is deleted.
bool CSQLiteDatabase::OpenRecordSet(char const* p_szTable, char const** p_pszNames, int* p_pnTypes, int p_nCount)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsConnected())
        return false;
    CAsciiStringIntVector* pColumns = new CAsciiStringIntVector();
    for (int i = 0; i < p_nCount; ++i)
        pColumns->Add(p_pszNames[i], p_pnTypes[i]);
    CSQLiteRecordSet* pSet = new CSQLiteRecordSet(p_szTable, pColumns);
    if (!pSet->CreateRecordSet(m_pDatabase)) {
        delete pSet;
        return false;
    }
    m_vRecordSets.Add(p_szTable, pSet);
    return true;
}

// The set belongs to the database. The pointer stays valid until ClearRecordSets or destruction.
CSQLiteRecordSet* CSQLiteDatabase::RecordSet(char const* p_szTable) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int i = m_vRecordSets.IndexOf(p_szTable);
    return i < 0 ? nullptr : static_cast<CSQLiteRecordSet*>(m_vRecordSets.Pointer(i));
}

bool CSQLiteDatabase::UpdateRecordSet(CSQLiteRecordSet* p_pSet)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!p_pSet)
        return false;
    if (p_pSet->Update(m_pDatabase))
        return true;
    // The set's own failure is copied because it holds the first failed statement, while the
    // connection's latest error may come from a later one.
    m_lastFailure = p_pSet->LastFailure();
    return false;
}

bool CSQLiteDatabase::LoadRecordSet(CSQLiteRecordSet* p_pSet, char const* p_szWhere, CSQLiteValues const* p_pValues)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!p_pSet)
        return false;
    const bool bOk = p_pSet->Select(m_pDatabase, p_szWhere, p_pValues);
    return Noted(bOk, !bOk);
}

bool CSQLiteDatabase::LoadRecord(CSQLiteRecordSet* p_pSet, long long p_nId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!p_pSet)
        return false;
    const bool bOk = p_pSet->SelectId(m_pDatabase, p_nId);
    return Noted(bOk, !bOk);
}

bool CSQLiteDatabase::SelectRecordIds(char const* p_szTable, char const* p_szWhere, CIntegerArray* p_parrIds,
                                      CSQLiteValues const* p_pValues)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The mutex is recursive, so RecordSet can lock it again here.
    CSQLiteRecordSet* pSet = RecordSet(p_szTable);
    if (!pSet || !p_parrIds)
        return false;
    const bool bOk = pSet->SelectIds(m_pDatabase, p_szWhere, p_parrIds, p_pValues);
    return Noted(bOk, !bOk);
}

bool CSQLiteDatabase::LastFailureWasBusy() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_pDatabase)
        return false;
    // This reads the connection's latest code, not m_lastFailure, so any later successful call
    // changes the answer.
    const int nCode = sqlite3_errcode(m_pDatabase);
    return nCode == SQLITE_BUSY || nCode == SQLITE_LOCKED;
}

bool CSQLiteDatabase::IsReadOnly() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // 1 means the main schema is read-only, whether through the open flags or the file itself.
    return m_pDatabase && sqlite3_db_readonly(m_pDatabase, "main") == 1;
}

bool CSQLiteDatabase::MaximumId(char const* p_szTable, long long* p_pnMaximum)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CSQLiteRecordSet* pSet = RecordSet(p_szTable);
    if (!pSet || !p_pnMaximum)
        return false;
    const bool bOk = pSet->MaximumId(m_pDatabase, p_pnMaximum);
    return Noted(bOk, !bOk);
}

int CSQLiteDatabase::RecordCount(char const* p_szTable, char const* p_szWhere, CSQLiteValues const* p_pValues)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CSQLiteRecordSet* pSet = RecordSet(p_szTable);
    if (!pSet)
        return -1;
    const int n = pSet->RecordCount(m_pDatabase, p_szWhere, p_pValues);
    return Noted(n, n < 0);
}

bool CSQLiteDatabase::CompactDatabase(std::string* p_pstrReason)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto Fail = [&](char const* p_szReason) {
        if (p_pstrReason)
            *p_pstrReason = p_szReason ? p_szReason : "";
        return false;
    };
    if (!m_pDatabase)
        return Fail("the database is not open");
    auto Pragma = [&](char const* p_szSql) {
        std::string str;
        CStatement statement(m_pDatabase, p_szSql);
        if (statement.Get() && sqlite3_step(statement.Get()) == SQLITE_ROW)
            if (auto const* sz = reinterpret_cast<char const*>(sqlite3_column_text(statement.Get(), 0)))
                str = sz;
        return str;
    };
    // Without a journal on disk a crash during VACUUM would leave the file
    // half rewritten.
    const std::string strJournal = Pragma("PRAGMA journal_mode");
    // A mode of "off" or "memory" is switched to DELETE and is not switched back afterwards; other
    // modes, such as "wal", are kept.
    if ((strJournal == "off" || strJournal == "memory") && Pragma("PRAGMA journal_mode=DELETE") != "delete")
        return Fail(sqlite3_errmsg(m_pDatabase));
    const std::string strSynchronous = Pragma("PRAGMA synchronous");
    if (sqlite3_exec(m_pDatabase, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail(sqlite3_errmsg(m_pDatabase));
    const bool bOk = sqlite3_exec(m_pDatabase, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::string strReason = bOk ? "" : sqlite3_errmsg(m_pDatabase);
    // Only a plain number, such as "2", is put back into the SQL, and a failure to restore it is
    // ignored.
    if (!strSynchronous.empty() && strSynchronous.find_first_not_of("0123456789") == std::string::npos)
        sqlite3_exec(m_pDatabase, ("PRAGMA synchronous=" + strSynchronous).c_str(), nullptr, nullptr, nullptr);
    // Fail stores the reason and returns false.
    return bOk || Fail(strReason.c_str());
}

// Every pointer obtained from RecordSet is invalid afterwards.
void CSQLiteDatabase::ClearRecordSets()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int i = 0; i < m_vRecordSets.Count(); ++i)
        delete static_cast<CSQLiteRecordSet*>(m_vRecordSets.Pointer(i));
    m_vRecordSets.Clear();
}
