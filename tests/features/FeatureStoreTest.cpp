// The user-feature store on real SQLite files, checked with the sqlite3 tool:
// schema, counter and rows both ways, the open cases, failed statements
// reported, batches, and loads and saves through the object manager.
#include "FeatureStoreTestSupport.h"

#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "foundation/FilePrimitives.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace featuretest;

namespace {

// What the sqlite3 tool's .schema prints for a store the manager created: feature rows in
// UserFeatures and the id counter in UniqueId. Every test that opens a store compares against it,
// so a column change must be made here too.
const char* const kSchema =
    "CREATE TABLE UserFeatures (Id INTEGER PRIMARY KEY,Name CHAR,Description CHAR,Attributes BLOB,Path BLOB);\n"
    "CREATE TABLE UniqueId (Id INTEGER PRIMARY KEY,NextId INTEGER);\n";

// Takes exactly one id from the manager's counter, so a fresh store hands out 1, 2, 3 in call
// order. On a store opened for reading, GetNextId returns 0 and the feature gets id 0. The caller
// owns the object until a save caches it.
CTestFeature* NewFeature(COrografObjectManager& p_manager, char const* p_szName)
{
    auto* p = new CTestFeature(static_cast<uint32_t>(p_manager.GetNextId(1)), p_szName);
    p->m_strDescription = std::string("about ") + p_szName;
    // The length 3 keeps the zero byte, which would otherwise end the literal after one byte. For
    // "Hut" the column holds 01 00 02 followed by the name's bytes, as the hex check below
    // expects.
    p->m_strAttributes = std::string("\x01\x00\x02", 3) + p_szName;
    p->m_strPath = "path";
    return p;
}

std::string Store(testsupport::CTempFolder const& p_folder)
{
    return p_folder.File("UserFeatures.sqlite");
}

// A raw connection of the test's own, for locks and row counts.
class CRawConnection {
public:
    // sqlite3_open creates the file if it is missing, and its result is not checked. Tests open it
    // only on a store the manager has already made.
    explicit CRawConnection(std::string const& p_strPath) { sqlite3_open(p_strPath.c_str(), &m_p); }
    ~CRawConnection() { sqlite3_close(m_p); }
    // Returns the SQLite result code, so a test can assert that BEGIN EXCLUSIVE actually took the
    // lock.
    int Execute(char const* p_szSql) { return sqlite3_exec(m_p, p_szSql, nullptr, nullptr, nullptr); }
    // Counts only rows committed by other connections. That is how the batch test sees when a
    // batch was committed. Gives -1 when the count cannot be read.
    int Rows()
    {
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(m_p, "SELECT COUNT(*) FROM UserFeatures", -1, &pStatement, nullptr);
        const int n = sqlite3_step(pStatement) == SQLITE_ROW ? sqlite3_column_int(pStatement, 0) : -1;
        sqlite3_finalize(pStatement);
        return n;
    }

private:
    sqlite3* m_p = nullptr;
};

// A manager on a store in a fresh folder.
class FeatureStoreOpen : public testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs, so every fixture test starts on an
    // open store.
    void SetUp() override { ASSERT_TRUE(manager.InitDatabase(folder.Path().c_str())); }

    testsupport::CTempFolder folder;
    // Declared after folder, so it is built once the folder exists and destroyed before the folder
    // is.
    COrografObjectManager manager{CTestFeature::Class()};
};

}  // namespace

TEST(FeatureStore, TheShellReadsWhatTheStoreWroteAndTheStoreReadsWhatTheShellWrote)
{
    testsupport::CTempFolder folder;
    {
        COrografObjectManager manager(CTestFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(folder.Path().c_str()));
        // The first id of a fresh store is 1. Asking for 5 returns 2 and reserves 2 through 6, so
        // the three features below get 7, 8 and 9, and the stored counter ends at 10.
        EXPECT_EQ(manager.GetNextId(1), 1);
        EXPECT_EQ(manager.GetNextId(5), 2);
        for (char const* sz : {"Hut", "Camp", "Bridge"}) {
            CTestFeature* p = NewFeature(manager, sz);
            ASSERT_TRUE(manager.MaintainDatabaseObject(p, eMaintainSave));
            // A successful save puts the object into the manager's cache.
            EXPECT_TRUE(p->InCache());
        }
        // Id 0 is never a feature, and the counter's own row is not handed out as one either.
        EXPECT_EQ(manager.DatabaseObjectFactory(manager.UserFeatureClass(), 0), nullptr);
        EXPECT_EQ(manager.DatabaseObjectFactory(CTestFeature::Class(), CUniqueId::kCounterId), nullptr);
    }
    const std::string strPath = Store(folder);
    EXPECT_EQ(Sqlite3(strPath, ".schema"), kSchema);
    EXPECT_EQ(Sqlite3(strPath, "SELECT Id, NextId FROM UniqueId"), "999999998|10\n");
    EXPECT_EQ(Sqlite3(strPath, "SELECT Id, Name, Description, hex(Attributes), Path FROM UserFeatures ORDER BY Id"),
              "7|Hut|about Hut|010002487574|path\n"
              "8|Camp|about Camp|01000243616D70|path\n"
              "9|Bridge|about Bridge|010002427269646765|path\n");
    // The Path column is NULL here, which must load as an empty string, as checked below.
    Sqlite3(strPath, "INSERT INTO UserFeatures VALUES (40, 'Shell', 'typed in', X'00FF00', NULL)");
    EXPECT_EQ(Sqlite3(strPath, "PRAGMA integrity_check"), "ok\n");

    COrografObjectManager manager(CTestFeature::Class());
    // The trailing slash names the same folder and therefore the same store file.
    ASSERT_TRUE(manager.InitDatabase((folder.Path() + "/").c_str()));
    CDatabaseObject* pShell = manager.DatabaseObjectFactory(manager.UserFeatureClass(), 40);
    ASSERT_NE(pShell, nullptr);
    EXPECT_STREQ(pShell->Name(), "Shell");
    EXPECT_EQ(AsTest(pShell)->m_strDescription, "typed in");
    EXPECT_EQ(AsTest(pShell)->m_strAttributes, std::string("\0\xFF\0", 3));
    EXPECT_EQ(AsTest(pShell)->m_strPath, "");
    // The counter said 10, but a row has id 40: no stored id is handed out again.
    EXPECT_EQ(manager.GetNextId(1), 41);

    // A delete both marks the object and removes its row. After it, the factory finds nothing for
    // id 40, even though the test still holds the instance.
    ASSERT_TRUE(manager.MaintainDatabaseObject(pShell, eMaintainDelete));
    EXPECT_TRUE(pShell->Deleted());
    EXPECT_EQ(manager.DatabaseObjectFactory(manager.UserFeatureClass(), 40), nullptr);
    pShell->Release();
    EXPECT_EQ(Sqlite3(strPath, "SELECT COUNT(*) FROM UserFeatures WHERE Id = 40"), "0\n");
}

TEST(FeatureStore, OpenCases)
{
    testsupport::CTempFolder root;
    // Leaves a valid store with one row, so the protected cases have something to read while
    // writes are refused.
    auto validStore = [](std::string const& p_strFolder) {
        COrografObjectManager manager(CTestFeature::Class());
        manager.InitDatabase(p_strFolder.c_str());
        manager.MaintainDatabaseObject(NewFeature(manager, "kept"), eMaintainSave);
    };
    // Each case gives a folder, how to prepare it, whether InitDatabase should succeed, and the
    // first id afterwards. A store that fails to open serves from memory and starts at 1. A
    // read-only store hands out 0. With the counter table dropped, the next id follows the highest
    // row: 77 gives 78.
    struct SCase {
        char const* m_szName;
        std::string m_strFolder;  // relative to the root; "/" kept
        std::function<void(std::string const&)> m_prepare;  // on the folder
        bool m_bOpens;
        int m_nNextId;  // GetNextId(1) afterwards; in memory when it does not open
    };
    const SCase aCases[] = {
        {"new folder", "a/b/new", nullptr, true, 1},
        {"folder ending in /", "slash/", nullptr, true, 1},
        {"folder name with a full stop", "My.Maps", nullptr, true, 1},
        {"garbage file", "garbage",
         [](std::string const& f) {
             CreateFolders(f.c_str());
             testsupport::WriteWholeFile(f + "/UserFeatures.sqlite", std::string(3000, 'x'));
         },
         false, 1},
        // Opened for reading: its rows show, no id is handed out, nothing is written.
        {"write-protected file", "protected",
         [&](std::string const& f) {
             validStore(f);
             chmod((f + "/UserFeatures.sqlite").c_str(), 0444);
         },
         true, 0},
        // SQLite writes its journal beside the file: a file that may be
        // written in a folder that may not is as write-protected.
        {"write-protected folder", "protectedfolder",
         [&](std::string const& f) {
             validStore(f);
             chmod(f.c_str(), 0555);
         },
         true, 0},
        {"0-byte file", "empty",
         [](std::string const& f) {
             CreateFolders(f.c_str());
             testsupport::WriteWholeFile(f + "/UserFeatures.sqlite", "");
         },
         true, 1},
        {"rows but no counter", "nocounter",
         [&](std::string const& f) {
             validStore(f);
             Sqlite3(f + "/UserFeatures.sqlite", "INSERT INTO UserFeatures (Id, Name) VALUES (77, 'x'); DROP TABLE UniqueId");
         },
         true, 78},
        {"foreign table of that name", "foreign",
         [](std::string const& f) {
             CreateFolders(f.c_str());
             Sqlite3(f + "/UserFeatures.sqlite", "CREATE TABLE UserFeatures (Key TEXT)");
         },
         false, 1},
    };
    // Prints one line per case to stdout: the file's size and an MD5 prefix before and after, for
    // reading the run.
    printf("%-30s %-8s %-28s %-28s\n", "case", "result", "file before", "file after");
    for (SCase const& testCase : aCases) {
        SCOPED_TRACE(testCase.m_szName);
        // Folder names keep their trailing slash, so the file path adds one only when it is
        // missing. "slash/" gives ".../slash/UserFeatures.sqlite" rather than a doubled slash.
        const std::string strFolder = root.Path() + "/" + testCase.m_strFolder;
        std::string strFile = strFolder;
        if (strFile.back() != '/')
            strFile += "/";
        strFile += "UserFeatures.sqlite";
        if (testCase.m_prepare)
            testCase.m_prepare(strFolder);
        // File modes do not bind root; the immutable attribute does, where
        // the file system has it.
        const bool bProtect = strstr(testCase.m_szName, "write-protected") != nullptr;
        const bool bFolder = bProtect && strstr(testCase.m_szName, "folder") != nullptr;
        const QString strProtected = QString::fromStdString(bFolder ? strFolder : strFile);
        // As root, when chattr fails the case cannot be checked and is skipped. The folder mode is
        // restored first, since the folder case made it 0555.
        if (bProtect && geteuid() == 0 && QProcess::execute("chattr", {"+i", strProtected}) != 0) {
            printf("%-30s skipped: file modes do not bind root\n", testCase.m_szName);
            chmod(strFolder.c_str(), 0755);
            continue;
        }
        // Returns "none", or the size in bytes followed by the first 12 hex digits of the
        // content's MD5.
        auto describe = [&]() -> std::string {
            if (!FileExists(strFile.c_str()))
                return "none";
            const std::string strBytes = testsupport::ReadWholeFile(strFile);
            return std::to_string(strBytes.size()) + " B "
                   + QCryptographicHash::hash(QByteArray::fromStdString(strBytes), QCryptographicHash::Md5)
                         .toHex()
                         .left(12)
                         .toStdString();
        };
        const std::string strBefore = describe();
        // Kept to prove byte for byte that a refused or failed open leaves the file untouched.
        const std::string strBytesBefore = FileExists(strFile.c_str()) ? testsupport::ReadWholeFile(strFile) : "";
        bool bOpened;
        {
            COrografObjectManager manager(CTestFeature::Class());
            bOpened = manager.InitDatabase(strFolder.c_str());
            EXPECT_EQ(bOpened, testCase.m_bOpens);
            // The path is kept as given, even when the open failed and the store runs in memory.
            EXPECT_STREQ(manager.DatabasePath(), strFolder.c_str());
            // Open or in memory, the store serves; read-only, it refuses writes.
            EXPECT_EQ(manager.GetNextId(1), testCase.m_nNextId);
            CTestFeature* p = NewFeature(manager, "new");
            // The save is refused only in the protected cases. In-memory stores and opened stores
            // both accept it.
            EXPECT_EQ(manager.MaintainDatabaseObject(p, eMaintainSave), !bProtect);
            if (bProtect) {
                delete p;  // refused, it was never cached
                EXPECT_TRUE(manager.Store()->IsReadOnly());
                EXPECT_EQ(manager.ReadOnlyCause(), bFolder ? COrografObjectManager::EReadOnly::Folder
                                                           : COrografObjectManager::EReadOnly::File);
                // Although read-only, the store still lists its one stored row.
                CDatabaseObjectCollection all(manager.UserFeatureClass(), &manager);
                EXPECT_TRUE(manager.GetAllDatabaseObjectIDs(&all));
                EXPECT_EQ(all.Count(), 1);
            }
            EXPECT_TRUE(manager.InitDatabase("/elsewhere"));  // the first store stays
            EXPECT_STREQ(manager.DatabasePath(), strFolder.c_str());
        }
        // The protection is undone before the file is read back and the temporary folder goes
        // away.
        if (bProtect && geteuid() == 0)
            QProcess::execute("chattr", {"-i", strProtected});
        if (bFolder)
            chmod(strFolder.c_str(), 0755);
        printf("%-30s %-8s %-28s %-28s\n", testCase.m_szName, bOpened ? "true" : "false", strBefore.c_str(),
               describe().c_str());
        if (bProtect)
            EXPECT_EQ(testsupport::ReadWholeFile(strFile), strBytesBefore) << "the file was changed";
        // An opened store has the full schema and passes the integrity check; this includes a
        // 0-byte file, which is given the schema. A store that did not open (garbage, foreign
        // table) keeps its bytes as they were.
        if (bOpened) {
            EXPECT_EQ(Sqlite3(strFile, ".schema"), kSchema);
            EXPECT_EQ(Sqlite3(strFile, "PRAGMA integrity_check"), "ok\n");
        } else {
            EXPECT_EQ(testsupport::ReadWholeFile(strFile), strBytesBefore) << "the file was changed";
        }
    }
}

TEST(FeatureStore, ReopeningAStoreWritesNothingUntilSomethingChanges)
{
    // Every start opens the store: a write there would wait for the disk.
    testsupport::CTempFolder root;
    // Comparing the whole file before and after shows that an open followed by a load wrote
    // nothing, not even the counter.
    const std::string strFile = root.File("UserFeatures.sqlite");
    uint32_t nId = 0;
    {
        COrografObjectManager manager(CTestFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(root.Path().c_str()));
        CTestFeature* p = NewFeature(manager, "kept");
        ASSERT_TRUE(manager.MaintainDatabaseObject(p, eMaintainSave));
        nId = p->Id();
    }
    const std::string strBefore = testsupport::ReadWholeFile(strFile);
    {
        COrografObjectManager manager(CTestFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(root.Path().c_str()));
        CDatabaseObject* p = manager.DatabaseObjectFactory(manager.UserFeatureClass(), nId);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->Name(), "kept");
        p->Release();
    }
    EXPECT_EQ(testsupport::ReadWholeFile(strFile), strBefore);
    // The next id still follows the stored ones.
    COrografObjectManager manager(CTestFeature::Class());
    ASSERT_TRUE(manager.InitDatabase(root.Path().c_str()));
    // The first store handed out id 1, so the reopened counter gives 2.
    EXPECT_EQ(manager.GetNextId(1), static_cast<int>(nId) + 1);
}

TEST_F(FeatureStoreOpen, FailedStatementsAreReportedAndChangeNothing)
{
    CTestFeature* pStored = NewFeature(manager, "stored");
    ASSERT_TRUE(manager.MaintainDatabaseObject(pStored, eMaintainSave));
    // The test takes its own reference so pStored stays usable across the refused and the accepted
    // delete. It is released at the end.
    pStored->AddRef();

    CRawConnection other(Store(folder));
    // The other connection's exclusive transaction blocks every write from the manager until
    // COMMIT.
    ASSERT_EQ(other.Execute("BEGIN EXCLUSIVE"), SQLITE_OK);
    auto* pNew = NewFeature(manager, "refused");  // the counter write is refused too
    // A refused save leaves the object uncached, and a refused delete leaves it unmarked, so both
    // can simply be retried.
    EXPECT_FALSE(manager.MaintainDatabaseObject(pNew, eMaintainSave));
    EXPECT_FALSE(pNew->InCache());
    EXPECT_FALSE(manager.MaintainDatabaseObject(pStored, eMaintainDelete));
    EXPECT_FALSE(pStored->Deleted());
    ASSERT_EQ(other.Execute("COMMIT"), SQLITE_OK);

    EXPECT_TRUE(manager.MaintainDatabaseObject(pNew, eMaintainSave));
    EXPECT_TRUE(pNew->InCache());
    EXPECT_TRUE(manager.MaintainDatabaseObject(pStored, eMaintainDelete));
    EXPECT_TRUE(pStored->Deleted());
    // One row remains: "refused" was saved on retry and "stored" was deleted.
    EXPECT_EQ(other.Rows(), 1);
    pStored->Release();
}

TEST_F(FeatureStoreOpen, CollectionsSaveInBatchesOfFiftyElements)
{
    CRawConnection other(Store(folder));
    std::unique_ptr<CDatabaseObjectCollection> pCollection(manager.NewUserFeatureCollection());
    std::vector<int> vRowsWhenBuilt;
    // Reserves 120 ids, nFirst through nFirst+119, one for each element.
    const int nFirst = manager.GetNextId(120);
    for (int i = 0; i < 120; ++i) {
        if (i == 10) {
            // Element 10 is a definition for id 5000, which has no row and no object. It still
            // takes a place in the first batch of 50 elements, so only 119 rows are built.
            pCollection->AddDefinition(5000);  // no such row: gives no record, but counts
            continue;
        }
        auto* p = new CTestFeature(static_cast<uint32_t>(nFirst + i), "batch");
        // Records how many rows the other connection sees as each row is built, which reveals when
        // each batch was committed.
        p->m_onSave = [&](CTestFeature*) { vRowsWhenBuilt.push_back(other.Rows()); };
        pCollection->Add(p);
    }
    // Deleting unsaved objects fails before any row is built, so no callback runs.
    EXPECT_FALSE(manager.MaintainDatabaseObjectCollection(pCollection.get(), eMaintainDelete));
    EXPECT_TRUE(vRowsWhenBuilt.empty());
    ASSERT_TRUE(manager.MaintainDatabaseObjectCollection(pCollection.get(), eMaintainSave));
    ASSERT_EQ(vRowsWhenBuilt.size(), 119u);
    // Elements 0 to 49 include the empty element 10, so the first commit holds 49 rows. The row
    // for element 50 (entry 49) is built after it and sees 49. Elements 50 to 99 are all objects,
    // so entry 99, built for element 100, sees 49 + 50 = 99.
    EXPECT_EQ(vRowsWhenBuilt[48], 0);  // element 49
    EXPECT_EQ(vRowsWhenBuilt[49], 49);  // element 50: the first batch held 49 rows of 50 elements
    EXPECT_EQ(vRowsWhenBuilt[98], 49);
    EXPECT_EQ(vRowsWhenBuilt[99], 99);
    EXPECT_EQ(other.Rows(), 119);
    EXPECT_TRUE(pCollection->Item(0)->InCache());
    EXPECT_TRUE(pCollection->Item(119)->InCache());
    EXPECT_EQ(pCollection->Item(10), nullptr);
    std::unique_ptr<CDatabaseObjectCollection> pEmpty(manager.NewUserFeatureCollection());
    // An empty collection saves successfully with nothing to do.
    EXPECT_TRUE(manager.MaintainDatabaseObjectCollection(pEmpty.get(), eMaintainSave));
}

TEST_F(FeatureStoreOpen, AnObjectMayLoadThroughTheManagerWhileItsRowIsBuilt)
{
    // As a route loads its points while it saves: the load reuses the
    // table's record set while the route's row is being built.
    CTestFeature* pPoint = NewFeature(manager, "point");
    ASSERT_TRUE(manager.MaintainDatabaseObject(pPoint, eMaintainSave));
    // The id is read now, because the garbage collection below drops the point from the cache.
    const uint32_t nPoint = pPoint->Id();
    EXPECT_EQ(manager.CollectGarbage(0), 1);  // the next load reads the row

    CTestFeature* pRoute = NewFeature(manager, "route");
    // The load runs while the route's row is being built and must find the point's row.
    pRoute->m_onSave = [&](CTestFeature*) {
        std::unique_ptr<CDatabaseObjectCollection> pPoints(manager.NewUserFeatureCollection());
        pPoints->AddDefinition(nPoint);
        pPoints->Load(0, -1);
        ASSERT_NE(pPoints->Item(0), nullptr);
    };
    ASSERT_TRUE(manager.MaintainDatabaseObject(pRoute, eMaintainSave));
    // Cleared so the collection save below builds the route's row again without the nested load.
    // That second save must update the route's row, not add another.
    pRoute->m_onSave = nullptr;
    ASSERT_TRUE(manager.MaintainDatabaseObjectCollection(std::make_unique<CDatabaseObjectCollection>(pRoute).get(),
                                                         eMaintainSave));
    EXPECT_EQ(Sqlite3(Store(folder), "SELECT Id, Name FROM UserFeatures ORDER BY Id"),
              std::to_string(nPoint) + "|point\n" + std::to_string(pRoute->Id()) + "|route\n");
}

TEST_F(FeatureStoreOpen, LoadsThroughTheManagerGiveOneInstancePerRow)
{
    std::vector<uint32_t> vIds;
    for (char const* sz : {"c", "a", "d", "b"}) {
        CTestFeature* p = NewFeature(manager, sz);
        ASSERT_TRUE(manager.MaintainDatabaseObject(p, eMaintainSave));
        vIds.push_back(p->Id());
    }
    // The only one of the four kept alive, so CollectGarbage(0) drops the other three.
    CDatabaseObject* pHeld = manager.DatabaseObjectFactory(manager.UserFeatureClass(), vIds[0]);
    EXPECT_EQ(manager.CollectGarbage(0), 3);

    // A range load takes the cached instance and reads only the others.
    CULongArray arrIds;
    for (uint32_t n : vIds)
        arrIds.Add(n);
    // Id 999 has no row, so element 4 ends up with no object.
    arrIds.Add(999);
    std::unique_ptr<CDatabaseObjectCollection> pCollection(manager.NewUserFeatureCollection());
    manager.LoadCollection(pCollection.get(), &arrIds);
    ASSERT_EQ(pCollection->Count(), 5);
    EXPECT_EQ(pCollection->Item(0), pHeld);
    EXPECT_EQ(pCollection->Element(4)->DatabaseObject(), nullptr);
    CDatabaseObject* pD = manager.DatabaseObjectFactory(manager.UserFeatureClass(), vIds[2]);
    EXPECT_EQ(pD, pCollection->Item(2));
    // Two references: the collection's and the one the factory call just returned.
    EXPECT_EQ(pD->RefCount(), 2);
    pD->Release();

    // A deleted row: not handed out, not loadable; Sort drops its element.
    ASSERT_TRUE(manager.MaintainDatabaseObject(pCollection->Item(1), eMaintainDelete));
    pCollection->ReleaseObject(1);
    EXPECT_EQ(pCollection->Item(1), nullptr);
    EXPECT_EQ(pCollection->Element(1)->DatabaseObject(), nullptr);
    // Sorting keeps only elements with an object. The deleted "a" and the absent 999 fall out, and
    // b, c, d remain by name.
    pCollection->Sort([](CDatabaseObject* a, CDatabaseObject* b) { return strcmp(a->Name(), b->Name()) < 0; });
    EXPECT_EQ(std::string(pCollection->Ids()),
              std::to_string(vIds[3]) + "," + std::to_string(vIds[0]) + "," + std::to_string(vIds[2]));

    // A copy is the caller's own; the name comes from the cache or the row.
    CDatabaseObject* pCopy = manager.DatabaseObjectCopy(CTestFeature::Class(), vIds[3]);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_FALSE(pCopy->InCache());
    EXPECT_EQ(pCopy->RefCount(), 0);
    delete pCopy;
    EXPECT_EQ(std::string(manager.DatabaseObjectName(CTestFeature::Class(), vIds[3])), "b");

    // Saving another instance of a cached id makes it what look-ups return.
    auto* pReplacement = new CTestFeature(vIds[0], "replacement");
    ASSERT_TRUE(manager.MaintainDatabaseObject(pReplacement, eMaintainSave));
    CDatabaseObject* pFound = manager.DatabaseObjectFactory(manager.UserFeatureClass(), vIds[0]);
    EXPECT_EQ(pFound, pReplacement);
    EXPECT_FALSE(pHeld->InCache());
    pFound->Release();
    pHeld->Release();

    std::unique_ptr<CDatabaseObjectCollection> pAll(manager.NewUserFeatureCollection());
    EXPECT_TRUE(manager.GetAllDatabaseObjectIDs(pAll.get()));
    // Three rows remain, because "a" was deleted.
    EXPECT_EQ(pAll->Count(), 3);
    EXPECT_TRUE(manager.CompactDatabase());
}

TEST(FeatureStore, AStoreOpenedForReadingShowsItsRowsAndWritesNothing)
{
    testsupport::CTempFolder root;
    const std::string strFile = root.File("UserFeatures.sqlite");
    {
        COrografObjectManager manager(CTestFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(root.Path().c_str()));
        ASSERT_TRUE(manager.MaintainDatabaseObject(NewFeature(manager, "kept"), eMaintainSave));
    }
    const std::string strBefore = testsupport::ReadWholeFile(strFile);
    {
        COrografObjectManager manager(CTestFeature::Class());
        // The second argument opens the store for reading. Rows load, while ids, saves and deletes
        // are refused, and the file stays byte-identical.
        ASSERT_TRUE(manager.InitDatabase(root.Path().c_str(), true));
        EXPECT_FALSE(manager.InMemory());
        EXPECT_TRUE(manager.Store()->IsReadOnly());
        // Id 1, the first one the fresh store handed out above.
        CDatabaseObject* pKept = manager.DatabaseObjectFactory(manager.UserFeatureClass(), 1);
        ASSERT_NE(pKept, nullptr);
        EXPECT_STREQ(pKept->Name(), "kept");
        EXPECT_EQ(manager.GetNextId(1), 0);
        CTestFeature* pNew = NewFeature(manager, "new");
        EXPECT_FALSE(manager.MaintainDatabaseObject(pNew, eMaintainSave));
        delete pNew;  // refused, it was never cached
        EXPECT_FALSE(manager.MaintainDatabaseObject(pKept, eMaintainDelete));
        EXPECT_FALSE(pKept->Deleted());
        pKept->Release();
    }
    EXPECT_EQ(testsupport::ReadWholeFile(strFile), strBefore);
    // A folder without a store has nothing to read.
    COrografObjectManager manager(CTestFeature::Class());
    // With no store file to read, the open fails and the manager falls back to memory.
    EXPECT_FALSE(manager.InitDatabase(root.File("none").c_str(), true));
    EXPECT_TRUE(manager.InMemory());
}
