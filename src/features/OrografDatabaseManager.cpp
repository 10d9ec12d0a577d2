#include "features/OrografDatabaseManager.h"

#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include <algorithm>
#include <climits>

char const* const UserFeatureTableName = "UserFeatures";
char const* UserFeatureFields[5] = {"Id", "Name", "Description", "Attributes", "Path"};
int UserFeatureFieldTypes[5] = {eSQLiteInteger, eSQLiteText, eSQLiteText, eSQLiteBlob, eSQLiteBlob};
char const* const UniqueIdTableName = "UniqueId";
char const* UniqueIdFields[2] = {"Id", "NextId"};
int UniqueIdFieldTypes[2] = {eSQLiteInteger, eSQLiteInteger};

// ---------------------------------------------------------------- CUniqueId

CUniqueId::CUniqueId() : m_nNextId(0)
{
    m_runtimeClass = Class();
}

CUniqueId::~CUniqueId() = default;

CDatabaseObject* CUniqueId::CUniqueIdCreateObject()
{
    return new CUniqueId();
}

CRuntimeClass const& CUniqueId::Class()
{
    static const CRuntimeClass s_class("CUniqueId", &CUniqueId::CUniqueIdCreateObject);
    return s_class;
}

void CUniqueId::LoadFromByteStream(CByteStream* p_pStream)
{
    SetId(static_cast<uint32_t>(p_pStream->ReadInteger()));
    m_nNextId = p_pStream->ReadInteger();
}

void CUniqueId::SaveToByteStream(CByteStream* p_pStream)
{
    p_pStream->WriteInteger(static_cast<int>(Id()));
    p_pStream->WriteInteger(m_nNextId);
}

void CUniqueId::Assign(CDatabaseObject const& p_object)
{
    CDatabaseObject::Assign(p_object);
    if (auto* pCounter = dynamic_cast<CUniqueId const*>(&p_object))
        m_nNextId = pCounter->m_nNextId;
}

void CUniqueId::LoadFromDatabase(CSQLiteRecord* p_pRecord)
{
    SetId(static_cast<uint32_t>(p_pRecord->Field(0)->AsInt()));
    m_nNextId = p_pRecord->Field(1)->AsInt();
}

void CUniqueId::SaveToDatabase(CSQLiteRecord* p_pRecord)
{
    p_pRecord->Field(0)->SetAsInt(static_cast<int>(Id()));
    p_pRecord->Field(1)->SetAsInt(m_nNextId);
}

// ---------------------------------------------------------------- COrografDatabaseManager

COrografDatabaseManager::COrografDatabaseManager(char const* p_szPath, CRuntimeClass const& p_userFeatureClass,
                                                 bool p_bReadOnly)
    : CSQLiteDatabaseManager(p_szPath, p_bReadOnly), m_userFeatureClass(p_userFeatureClass), m_pCounter(nullptr)
{
    // Declaring the tables and writing the counter is one transaction, so a
    // file that fails half-way is left as it was. A read-only file is only
    // read: its tables must be there already.
    if (!IsConnected())
        return;
    if (m_pDatabase->Execute("BEGIN") != 0) {
        m_bBusy = m_pDatabase->LastFailureWasBusy();
        CloseDown();
        return;
    }
    // On a read-only file, declaring a table that is there writes nothing;
    // one that is missing cannot be made, and the file is refused.
    if (OpenTables() && Init() && m_pDatabase->Execute("COMMIT") == 0)
        return;
    m_bBusy = m_pDatabase->LastFailureWasBusy();
    m_pDatabase->Execute("ROLLBACK");
    delete m_pCounter;
    m_pCounter = nullptr;
    CloseDown();
}

COrografDatabaseManager::~COrografDatabaseManager()
{
    delete m_pCounter;
}

bool COrografDatabaseManager::OpenTables()
{
    return OpenTable(UserFeatureTableName, "Id", nullptr, UserFeatureFields, UserFeatureFieldTypes, 5)
           && OpenTable(UniqueIdTableName, "Id", nullptr, UniqueIdFields, UniqueIdFieldTypes, 2);
}

bool COrografDatabaseManager::Init()
{
    CLocker lock(&m_csStore);
    RegisterObjectClass(UniqueIdTableName, CUniqueId::Class());
    RegisterObjectClass(UserFeatureTableName, m_userFeatureClass);

    CDatabaseObject* pStored = nullptr;
    if (!ReadObject(CUniqueId::Class(), CUniqueId::kCounterId, &pStored))
        return false;
    auto* pCounter = new CUniqueId();
    pCounter->SetId(CUniqueId::kCounterId);
    pCounter->SetNextId(1);
    const bool bHadCounter = pStored != nullptr;
    if (pStored) {
        pCounter->Assign(*pStored);
        pStored->Release();
    }
    delete m_pCounter;
    m_pCounter = pCounter;

    // A lost or stale counter must not hand out ids that rows already have.
    long long nMaximum = 0;
    if (!m_pDatabase->MaximumId(UserFeatureTableName, &nMaximum))
        return false;
    const int nStoredNext = m_pCounter->NextId();
    const long long nNext = std::max<long long>({nStoredNext, nMaximum + 1, 1});
    m_pCounter->SetNextId(static_cast<int>(std::min<long long>(nNext, INT_MAX)));
    // Written when it was missing or stale, not at every open: a write
    // waits for the disk (fsync) while the program starts. A read-only
    // store hands out no id, so its counter may stay as it is.
    if ((bHadCounter && m_pCounter->NextId() == nStoredNext) || m_pDatabase->IsReadOnly())
        return true;
    return MaintainDatabaseObject(m_pCounter, eMaintainSave);
}

int COrografDatabaseManager::GetNextId(int p_n)
{
    CLocker lock(&m_csStore);
    if (!m_pCounter)
        return 0;
    // The counter is read and bumped in one write transaction (joining the
    // caller's, which then also holds the row saved under the id): another
    // copy of the program on the same file waits for it, and whatever it
    // reads afterwards is above every id handed out here.
    if (!BeginTransaction())
        return 0;
    CDatabaseObject* pStored = nullptr;
    long long nMaximum = 0;
    if (!ReadObject(CUniqueId::Class(), CUniqueId::kCounterId, &pStored)
        || !m_pDatabase->MaximumId(UserFeatureTableName, &nMaximum)) {
        if (pStored)
            pStored->Release();
        RollbackTransaction();
        return 0;
    }
    int nStoredNext = 1;
    if (auto* pCounter = dynamic_cast<CUniqueId*>(pStored))
        nStoredNext = pCounter->NextId();
    if (pStored)
        pStored->Release();
    const long long nFirst = std::max<long long>({nStoredNext, nMaximum + 1, 1});
    const long long nNext = nFirst + std::max(p_n, 0);
    if (nNext > INT_MAX) {
        RollbackTransaction();
        return 0;
    }
    m_pCounter->SetNextId(static_cast<int>(nNext));
    if (!MaintainDatabaseObject(m_pCounter, eMaintainSave)) {
        RollbackTransaction();
        return 0;
    }
    if (!CommitTransaction())
        return 0;
    return static_cast<int>(nFirst);
}
