// Two processes on one store file, as two copies of the program on the same
// user: each takes ids from the stored counter and saves rows under them.
// Every row either was told it saved is in the file under its own name.
// Opened for a session of the program, the store has one writer: a second
// copy reads only, and what it loaded never goes back over the first's
// changes.
#include "FeatureStoreTestSupport.h"

#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace featuretest;

namespace {

// One copy: a child that takes an id on 't' and saves its next row on 's',
// answering each with a number (the id, or 1 for a save that landed).
struct SCopy {
    pid_t nPid = -1;
    int nToChild = -1;
    int nFromChild = -1;

    long long Ask(char p_ch)
    {
        long long n = -1;
        if (write(nToChild, &p_ch, 1) != 1 || read(nFromChild, &n, sizeof n) != static_cast<ssize_t>(sizeof n))
            return -1;
        return n;
    }
    void End()
    {
        // The other copy holds this pipe's ends too: an end of file would
        // never come.
        const char ch = 'q';
        if (write(nToChild, &ch, 1) != 1)
            kill(nPid, SIGKILL);
        close(nToChild);
        int nStatus = 0;
        waitpid(nPid, &nStatus, 0);
        close(nFromChild);
    }
};

std::string RowName(char p_chCopy, int p_k)
{
    return std::string(1, p_chCopy) + " point " + std::to_string(p_k);
}

SCopy StartCopy(const std::string& p_strFolder, char p_chCopy)
{
    int anDown[2], anUp[2];
    if (pipe(anDown) != 0 || pipe(anUp) != 0)
        return {};
    const pid_t nPid = fork();
    if (nPid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(anDown[1]);
        close(anUp[0]);
        COrografObjectManager manager(CTestFeature::Class());
        const bool bOpen = manager.InitDatabase(p_strFolder.c_str());
        uint32_t nId = 0;
        int k = 0;
        char ch;
        while (read(anDown[0], &ch, 1) == 1 && ch != 'q') {
            long long nAnswer = 0;
            if (!bOpen) {
                nAnswer = -2;
            } else if (ch == 't') {
                nId = static_cast<uint32_t>(manager.GetNextId(1));
                nAnswer = nId;
            } else {
                auto* pFeature = new CTestFeature(nId, RowName(p_chCopy, k++).c_str());
                pFeature->AddRef();
                nAnswer = manager.MaintainDatabaseObject(pFeature, eMaintainSave) ? 1 : 0;
                pFeature->Release();
            }
            if (write(anUp[1], &nAnswer, sizeof nAnswer) != static_cast<ssize_t>(sizeof nAnswer))
                break;
        }
        _exit(0);
    }
    close(anDown[0]);
    close(anUp[1]);
    return {nPid, anDown[1], anUp[0]};
}

std::map<long long, std::string> StoredRows(const std::string& p_strPath)
{
    std::map<long long, std::string> mapRows;
    sqlite3* pDatabase = nullptr;
    sqlite3_open_v2(p_strPath.c_str(), &pDatabase, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(pDatabase, "SELECT Id, Name FROM UserFeatures", -1, &p, nullptr);
    while (p && sqlite3_step(p) == SQLITE_ROW)
        mapRows[sqlite3_column_int64(p, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(p, 1));
    sqlite3_finalize(p);
    sqlite3_close(pDatabase);
    return mapRows;
}

// A store made in the folder, as a copy that has quit leaves it: with a row
// of that name when one is given.
bool MakeStore(const testsupport::CTempFolder& p_folder, const char* p_szRow = nullptr)
{
    COrografObjectManager made(CTestFeature::Class());
    if (!made.InitDatabase(p_folder.Path().c_str()))
        return false;
    return !p_szRow ||
           made.MaintainDatabaseObject(new CTestFeature(static_cast<uint32_t>(made.GetNextId(1)), p_szRow),
                                       eMaintainSave);
}

TEST(FeatureStoreShared, TwoProcessesTakingTurnsLoseNoRow)
{
    testsupport::CTempFolder folder;
    {
        // The store exists before either copy opens it.
        COrografObjectManager manager(CTestFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(folder.Path().c_str()));
    }
    SCopy a = StartCopy(folder.Path(), 'A');
    SCopy b = StartCopy(folder.Path(), 'B');
    ASSERT_GT(a.nPid, 0);
    ASSERT_GT(b.nPid, 0);
    // Each takes its id before the other saves: a counter kept in memory
    // hands both the same one.
    std::map<long long, std::string> mapSaid;
    for (int k = 0; k < 6; ++k) {
        const long long nA = a.Ask('t');
        const long long nB = b.Ask('t');
        ASSERT_GT(nA, 0);
        ASSERT_GT(nB, 0);
        EXPECT_NE(nA, nB);
        if (a.Ask('s') == 1)
            mapSaid[nA] = RowName('A', k);
        if (b.Ask('s') == 1)
            mapSaid[nB] = RowName('B', k);
    }
    a.End();
    b.End();
    EXPECT_EQ(mapSaid.size(), 12u);
    const std::map<long long, std::string> mapStored = StoredRows(folder.File("UserFeatures.sqlite"));
    for (const auto& [nId, strName] : mapSaid) {
        auto it = mapStored.find(nId);
        ASSERT_NE(it, mapStored.end()) << strName << " (" << nId << ") is not in the file";
        EXPECT_EQ(it->second, strName) << "row " << nId;
    }
}

}  // namespace

TEST(FeatureStoreShared, ASecondSessionReadsOnlyAndNeverWritesBackWhatItLoaded)
{
    testsupport::CTempFolder folder;
    const std::string strStore = folder.File("UserFeatures.sqlite");
    const std::string strLock = folder.File("UserFeatures.sqlite.lock");
    // The first copy: its session's lock in another process, its writes
    // through a store of its own here.
    COrografObjectManager first(CTestFeature::Class());
    ASSERT_TRUE(first.InitDatabase(folder.Path().c_str()));
    for (const char* sz : {"A1", "A2"}) {
        auto* p = new CTestFeature(static_cast<uint32_t>(first.GetNextId(1)), sz);
        ASSERT_TRUE(first.MaintainDatabaseObject(p, eMaintainSave));
    }
    testsupport::CLockHoldingProcess firstSession(strLock);
    ASSERT_TRUE(firstSession.Holds());
    // The folder spelled another way is the same store.
    {
        COrografObjectManager second(CTestFeature::Class());
        ASSERT_TRUE(second.InitDatabaseForSession((folder.Path() + "//./").c_str()));
        EXPECT_EQ(second.ReadOnlyCause(), COrografObjectManager::EReadOnly::OtherCopy);
        EXPECT_TRUE(second.Store()->IsReadOnly());
        CDatabaseObject* pStaleA1 = second.DatabaseObjectFactory(second.UserFeatureClass(), 1);
        CDatabaseObject* pStaleA2 = second.DatabaseObjectFactory(second.UserFeatureClass(), 2);
        ASSERT_NE(pStaleA1, nullptr);
        ASSERT_NE(pStaleA2, nullptr);

        // The first deletes A1 and renames A2; the second, which still shows
        // both as they were, renames A1 and A2: refused, both times.
        CDatabaseObject* pA1 = first.DatabaseObjectFactory(first.UserFeatureClass(), 1);
        CDatabaseObject* pA2 = first.DatabaseObjectFactory(first.UserFeatureClass(), 2);
        ASSERT_TRUE(first.MaintainDatabaseObject(pA1, eMaintainDelete));
        pA2->SetName("A2 renamed by the first");
        ASSERT_TRUE(first.MaintainDatabaseObject(pA2, eMaintainSave));
        pA1->Release();
        pA2->Release();
        pStaleA1->SetName("A1 renamed by the second");
        pStaleA2->SetName("A2 renamed by the second");
        EXPECT_FALSE(second.MaintainDatabaseObject(pStaleA1, eMaintainSave));
        EXPECT_FALSE(second.MaintainDatabaseObject(pStaleA2, eMaintainSave));
        EXPECT_EQ(second.GetNextId(1), 0);
        pStaleA1->Release();
        pStaleA2->Release();
        EXPECT_EQ(Sqlite3(strStore, "SELECT Id, Name FROM UserFeatures"), "2|A2 renamed by the first\n");
    }
    // Another folder whose store file is a link to this one: the same store,
    // under the same lock.
    {
        testsupport::CTempFolder other;
        ASSERT_EQ(symlink(strStore.c_str(), other.File("UserFeatures.sqlite").c_str()), 0);
        COrografObjectManager linked(CTestFeature::Class());
        ASSERT_TRUE(linked.InitDatabaseForSession(other.Path().c_str()));
        EXPECT_EQ(linked.ReadOnlyCause(), COrografObjectManager::EReadOnly::OtherCopy);
        EXPECT_TRUE(linked.Store()->IsReadOnly());
        EXPECT_STREQ(linked.LockFilePath(), strLock.c_str());
        EXPECT_EQ(access(other.File("UserFeatures.sqlite.lock").c_str(), F_OK), -1);
    }

    // The first copy killed: its lock file stays, and the next session
    // takes it over, writes, and removes it when it closes.
    firstSession.Kill();
    ASSERT_EQ(access(strLock.c_str(), F_OK), 0);
    {
        COrografObjectManager next(CTestFeature::Class());
        ASSERT_TRUE(next.InitDatabaseForSession(folder.Path().c_str()));
        EXPECT_EQ(next.ReadOnlyCause(), COrografObjectManager::EReadOnly::No);
        EXPECT_EQ(next.GetNextId(1), 3);
        EXPECT_FALSE(testsupport::CLockHoldingProcess(strLock).Holds());
    }
    EXPECT_EQ(access(strLock.c_str(), F_OK), -1);
}

// Only a copy that writes the store holds its lock: a copy that may only
// read it (another user's file) leaves the lock to the one that may write.
TEST(FeatureStoreShared, ACopyThatMayOnlyReadTheStoreLeavesItsLockFree)
{
    testsupport::CTempFolder folder;
    const std::string strStore = folder.File("UserFeatures.sqlite");
    const std::string strLock = folder.File("UserFeatures.sqlite.lock");
    ASSERT_TRUE(MakeStore(folder));
    ASSERT_EQ(chmod(strStore.c_str(), 0444), 0);
    // Modes do not bind root; the immutable attribute does, where the file
    // system has it.
    if (geteuid() == 0 && QProcess::execute("chattr", {"+i", QString::fromStdString(strStore)}) != 0) {
        chmod(strStore.c_str(), 0644);
        GTEST_SKIP() << "file modes do not bind root, and this file system has no immutable attribute";
    }
    {
        COrografObjectManager reader(CTestFeature::Class());
        ASSERT_TRUE(reader.InitDatabaseForSession(folder.Path().c_str()));
        EXPECT_EQ(reader.ReadOnlyCause(), COrografObjectManager::EReadOnly::File);
        EXPECT_EQ(access(strLock.c_str(), F_OK), -1);
        EXPECT_TRUE(testsupport::CLockHoldingProcess(strLock).Holds());
    }
    if (geteuid() == 0)
        QProcess::execute("chattr", {"-i", QString::fromStdString(strStore)});
    chmod(strStore.c_str(), 0644);
}

// A lock file that cannot be locked guards nothing: the store opens
// read-only and says which file and why, until the file is gone. What no
// copy can hold and may be removed (a link) is replaced, and this copy
// writes, while the next one reads.
TEST(FeatureStoreShared, ALockFileThatCannotBeLockedMakesTheStoreReadOnlyAndOneThatMayBeReplacedIsTaken)
{
    testsupport::CTempFolder folder;
    const std::string strStore = folder.File("UserFeatures.sqlite");
    const std::string strLock = folder.File("UserFeatures.sqlite.lock");
    ASSERT_TRUE(MakeStore(folder, "A1"));
    const std::string strRows = Sqlite3(strStore, "SELECT Id, Name FROM UserFeatures");
    ASSERT_EQ(mkdir(strLock.c_str(), 0755), 0);
    testsupport::WriteWholeFile(strLock + "/kept", "");
    {
        COrografObjectManager blocked(CTestFeature::Class());
        ASSERT_TRUE(blocked.InitDatabaseForSession(folder.Path().c_str()));
        EXPECT_EQ(blocked.ReadOnlyCause(), COrografObjectManager::EReadOnly::Lock);
        EXPECT_EQ(blocked.LockProblem(), "it is a folder");
        EXPECT_STREQ(blocked.LockFilePath(), strLock.c_str());
        EXPECT_TRUE(blocked.Store()->IsReadOnly());
        EXPECT_FALSE(blocked.Unguarded());
        CDatabaseObject* pA1 = blocked.DatabaseObjectFactory(blocked.UserFeatureClass(), 1);
        ASSERT_NE(pA1, nullptr);
        pA1->SetName("A1 renamed");
        EXPECT_FALSE(blocked.MaintainDatabaseObject(pA1, eMaintainSave));
        pA1->Release();
        EXPECT_FALSE(blocked.LockFreeNow());
        ASSERT_EQ(unlink((strLock + "/kept").c_str()), 0);
        ASSERT_EQ(rmdir(strLock.c_str()), 0);
        // Gone: free, and tried without keeping it.
        EXPECT_TRUE(blocked.LockFreeNow());
        EXPECT_EQ(access(strLock.c_str(), F_OK), -1);
    }
    EXPECT_EQ(Sqlite3(strStore, "SELECT Id, Name FROM UserFeatures"), strRows);

    ASSERT_EQ(symlink(folder.File("elsewhere").c_str(), strLock.c_str()), 0);
    COrografObjectManager first(CTestFeature::Class());
    ASSERT_TRUE(first.InitDatabaseForSession(folder.Path().c_str()));
    EXPECT_EQ(first.ReadOnlyCause(), COrografObjectManager::EReadOnly::No);
    EXPECT_FALSE(first.Store()->IsReadOnly());
    EXPECT_EQ(access(folder.File("elsewhere").c_str(), F_OK), -1);
    testsupport::CLockHoldingProcess second(strLock);
    EXPECT_FALSE(second.Holds());
}

// The copy that held the store has quit: a copy that opened it read-only
// finds its lock free now.
TEST(FeatureStoreShared, TheLockOfACopyThatQuitIsFreeAgain)
{
    testsupport::CTempFolder folder;
    const std::string strLock = folder.File("UserFeatures.sqlite.lock");
    ASSERT_TRUE(MakeStore(folder));
    testsupport::CLockHoldingProcess holder(strLock);
    ASSERT_TRUE(holder.Holds());
    COrografObjectManager reader(CTestFeature::Class());
    ASSERT_TRUE(reader.InitDatabaseForSession(folder.Path().c_str()));
    ASSERT_EQ(reader.ReadOnlyCause(), COrografObjectManager::EReadOnly::OtherCopy);
    EXPECT_FALSE(reader.LockFreeNow());
    holder.Kill();
    EXPECT_TRUE(reader.LockFreeNow());
    // Only tried: the next copy takes it.
    EXPECT_TRUE(testsupport::CLockHoldingProcess(strLock).Holds());
}
