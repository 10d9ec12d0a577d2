#include "mapdata/TileDatabase.h"

#include "foundation/ByteStream.h"
#include "foundation/FilePrimitives.h"
#include "foundation/SQLiteDatabase.h"
#include "mapdata/SourceMap.h"

#include <sqlite3.h>

namespace {

// Whether the file is an SQLite database that has the tile table, asked on a
// read-only connection of its own: declaring the table on the series'
// connection would otherwise create it in a database that lacks it, and the
// series' files must never be changed by reading them.
bool HasTileTable(const char* p_szPath)
{
    sqlite3* pDatabase = nullptr;
    bool bFound = false;
    if (sqlite3_open_v2(p_szPath, &pDatabase, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStatement = nullptr;
        static const char kszSql[] =
            "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE";
        if (sqlite3_prepare_v2(pDatabase, kszSql, -1, &pStatement, nullptr) == SQLITE_OK
            && sqlite3_bind_text(pStatement, 1, kszTileTable, -1, SQLITE_STATIC) == SQLITE_OK
            && sqlite3_step(pStatement) == SQLITE_ROW)
            bFound = sqlite3_column_int(pStatement, 0) > 0;
        sqlite3_finalize(pStatement);
    }
    sqlite3_close(pDatabase);
    return bFound;
}

// The key as a bound value, so no key text ever becomes part of a statement.
CSQLiteValues KeyValue(const CAsciiString& p_strKey)
{
    CSQLiteValues values;
    values.AddText(p_strKey);
    return values;
}

constexpr const char* kszKeyCondition = "FileName = ?";
constexpr const char* kszFirstRowCondition = "1=1 LIMIT 1";

}  // namespace

bool TileDatabasesThreadSafe()
{
    static const bool s_bThreadSafe = sqlite3_threadsafe() != 0;
    return s_bThreadSafe;
}

CAsciiString DatabaseKey(const char* p_szKey)
{
    CAsciiString str;
    for (const char* p = p_szKey; p && *p; ++p)
        if (*p != ' ')
            str += *p;
    return str;
}

// ------------------------------------------------------------------ CSourceMap

void CSourceMap::OpenDatabase()
{
    CLocker lock(&m_csSeries);
    if (m_pDatabase || !TileDatabasesThreadSafe())
        return;
    for (const CAsciiString* pstrPath : {&m_strSourcePath, &m_strSecondarySourcePath}) {
        if (pstrPath->IsEmpty() || !FileExists(*pstrPath))
            continue;
        CSQLiteDatabase* pDatabase = new CSQLiteDatabase(*pstrPath);
        if (pDatabase->IsConnected()) {
            m_pDatabase = pDatabase;
            break;
        }
        delete pDatabase;
    }
    if (!m_pDatabase || !HasTileTable(m_pDatabase->DatabasePath()))
        return;
    const char* aszNames[] = {kszTileKeyColumn, kszTileSizeColumn, kszTileContentColumn};
    int anTypes[] = {eSQLiteText, eSQLiteInteger, eSQLiteBlob};
    m_pDatabase->OpenRecordSet(kszTileTable, aszNames, anTypes, 3);
}

void CSourceMap::CloseDatabase()
{
    CLocker lock(&m_csSeries);
    if (!m_pDatabase)
        return;
    m_pDatabase->Close();
    delete m_pDatabase;
    m_pDatabase = nullptr;
}

bool CSourceMap::DatabaseRecordExists(const char* p_szKey)
{
    OpenDatabase();
    if (!m_pDatabase || !p_szKey)
        return false;
    const CSQLiteValues values = KeyValue(DatabaseKey(p_szKey));
    return m_pDatabase->RecordCount(kszTileTable, kszKeyCondition, &values) > 0;
}

CAsciiString CSourceMap::FindFirstRecordKey(const char* /*p_szPath*/)
{
    OpenDatabase();
    CAsciiString strKey;
    CLocker lock(&m_csSeries);
    if (!m_pDatabase)
        return strKey;
    CSQLiteRecordSet* pSet = m_pDatabase->RecordSet(kszTileTable);
    if (!pSet)
        return strKey;
    m_pDatabase->LoadRecordSet(pSet, kszFirstRowCondition);
    if (pSet->Count() > 0)
        strKey = pSet->Record(0)->Field(0)->AsAsciiString();
    pSet->Clear();
    return strKey;
}

void CSourceMap::GetMapData(const char* p_szKey, CByteStream* p_pStream)
{
    if (!p_szKey || !p_pStream)
        return;
    const CSQLiteValues values = KeyValue(DatabaseKey(p_szKey));
    CLocker lock(&m_csSeries);
    if (!m_pDatabase)
        return;
    CSQLiteRecordSet* pSet = m_pDatabase->RecordSet(kszTileTable);
    if (!pSet)
        return;
    m_pDatabase->LoadRecordSet(pSet, kszKeyCondition, &values);
    // A key on more than one row names no tile.
    if (pSet->Count() == 1) {
        CByteStream* pContent = pSet->Record(0)->Field(2)->AsByteStream();
        if (pContent)
            p_pStream->Assign(pContent);
    }
    // The blob is the caller's now; the set need not keep a second copy.
    pSet->Clear();
}

const char* CSourceMap::SQLiteDatabasePath() const
{
    return m_pDatabase ? m_pDatabase->DatabasePath() : nullptr;
}
