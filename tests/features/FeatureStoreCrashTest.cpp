// A process saving features is killed at random moments: each time the file
// is sound, every row reads whole, the rows of earlier rounds are intact and
// the counter stands above every stored id.
#include "FeatureStoreTestSupport.h"

#include "features/OrografObjectManager.h"
#include "TestSupport.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace featuretest;

namespace {

// Everything of a row follows from its id, so a torn row shows.
std::string Pattern(uint32_t p_nId, int p_nLength, int p_nSalt)
{
    std::string str(static_cast<size_t>(p_nLength), '\0');
    for (int k = 0; k < p_nLength; ++k)
        str[static_cast<size_t>(k)] = static_cast<char>((p_nId * 7 + static_cast<uint32_t>(k) * p_nSalt) & 0xFF);
    return str;
}

CTestFeature* Feature(uint32_t p_nId)
{
    auto* p = new CTestFeature(p_nId, ("F" + std::to_string(p_nId)).c_str());
    p->m_strDescription = "row " + std::to_string(p_nId);
    p->m_strAttributes = Pattern(p_nId, 200 + static_cast<int>(p_nId % 100), 3);
    p->m_strPath = Pattern(p_nId, 100, 5);
    return p;
}

// Saves until killed, counting each save in p_pnSaved (memory shared with
// the parent): the parent kills it after as many saves as it chose, so the
// kill always lands among saves, on a fast machine as on a loaded one.
[[noreturn]] void SaveUntilKilled(std::string const& p_strFolder, std::atomic<int>* p_pnSaved)
{
    // Gone with the test should the test stop before its kill.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    COrografObjectManager manager(CTestFeature::Class());
    if (!manager.InitDatabase(p_strFolder.c_str()))
        _exit(3);
    for (int i = 0;; ++i) {
        const uint32_t nId = static_cast<uint32_t>(manager.GetNextId(1));
        if (!manager.MaintainDatabaseObject(Feature(nId), eMaintainSave))
            _exit(4);
        // Rewrites of older rows are in flight too.
        if (nId > 10 && i % 4 == 0)
            manager.MaintainDatabaseObject(Feature(nId - 10), eMaintainSave);
        if (i % 64 == 0)
            manager.CollectGarbage(0);
        p_pnSaved->fetch_add(1);
    }
}

struct SFileState {
    std::map<uint32_t, std::string> m_mapRows;  // id -> name
    long long m_nNextId = 0;
    bool m_bHasTables = true;
    std::string m_strProblem;
};

SFileState Read(std::string const& p_strPath)
{
    SFileState state;
    sqlite3* pDatabase = nullptr;
    sqlite3_open(p_strPath.c_str(), &pDatabase);
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(pDatabase, "SELECT Id, Name, Description, Attributes, Path FROM UserFeatures", -1, &p,
                           nullptr) != SQLITE_OK) {
        // Killed before its tables were made: the store sets them up in one
        // transaction, so there are none at all.
        state.m_bHasTables = false;
        sqlite3_close(pDatabase);
        return state;
    }
    int nResult;
    while ((nResult = sqlite3_step(p)) == SQLITE_ROW) {
        const auto nId = static_cast<uint32_t>(sqlite3_column_int(p, 0));
        std::unique_ptr<CTestFeature> pExpected(Feature(nId));
        auto text = [&](int i) { return std::string(reinterpret_cast<char const*>(sqlite3_column_text(p, i))); };
        auto blob = [&](int i) {
            char const* pBytes = static_cast<char const*>(sqlite3_column_blob(p, i));
            return std::string(pBytes ? pBytes : "", static_cast<size_t>(sqlite3_column_bytes(p, i)));
        };
        if (text(1) != pExpected->Name() || text(2) != pExpected->m_strDescription
            || blob(3) != pExpected->m_strAttributes || blob(4) != pExpected->m_strPath)
            state.m_strProblem += "row " + std::to_string(nId) + " torn; ";
        state.m_mapRows[nId] = text(1);
    }
    if (nResult != SQLITE_DONE)
        state.m_strProblem += sqlite3_errmsg(pDatabase);
    sqlite3_finalize(p);
    sqlite3_prepare_v2(pDatabase, "SELECT NextId FROM UniqueId WHERE Id = 999999998", -1, &p, nullptr);
    if (sqlite3_step(p) == SQLITE_ROW)
        state.m_nNextId = sqlite3_column_int64(p, 0);
    sqlite3_finalize(p);
    sqlite3_close(pDatabase);
    return state;
}

}  // namespace

TEST(FeatureStoreCrash, KilledWhileSavingLosesNothingStored)
{
    // A killed process loses nothing the kernel already holds: the file may
    // live in memory, so thousands of saves fit in a short test.
    CMemoryFolder folder;
    const std::string strPath = folder.File(COrografObjectManager::kDatabaseFileName);
    std::mt19937 random(std::random_device{}());
    // The children's save counter, in memory the fork shares.
    void* pShared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pShared, MAP_FAILED);
    const std::unique_ptr<void, void (*)(void*)> unmap(pShared, [](void* p) { munmap(p, sizeof(std::atomic<int>)); });
    auto* pnSaved = new (pShared) std::atomic<int>(0);
    SFileState before;
    for (int nRound = 0; nRound < 8; ++nRound) {
        // 0 kills while the store is being opened, perhaps before its tables exist.
        const int nSaves = std::uniform_int_distribution<int>(0, 3000)(random);
        SCOPED_TRACE("round " + std::to_string(nRound) + ", killed after " + std::to_string(nSaves) + " saves");
        pnSaved->store(0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            SaveUntilKilled(folder.Path(), pnSaved);
        int nStatus = 0;
        bool bEnded = false;
        const bool bReached = testsupport::WaitUntil(
            [&] {
                bEnded = bEnded || waitpid(pid, &nStatus, WNOHANG) == pid;
                return bEnded || pnSaved->load() >= nSaves;
            },
            120);
        kill(pid, SIGKILL);
        if (!bEnded) {
            ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        }
        ASSERT_FALSE(bEnded) << "the saving child ended by itself with status " << nStatus;
        ASSERT_TRUE(bReached) << pnSaved->load() << " saves in two minutes";
        ASSERT_TRUE(WIFSIGNALED(nStatus));

        // The shell rolls back what the killed process left half done.
        ASSERT_EQ(Sqlite3(strPath, "PRAGMA integrity_check"), "ok\n");
        SFileState after = Read(strPath);
        if (!after.m_bHasTables) {
            EXPECT_TRUE(before.m_mapRows.empty()) << "tables gone";
            EXPECT_EQ(nSaves, 0) << "saves gone with the tables";
            continue;
        }
        EXPECT_EQ(after.m_strProblem, "");
        for (auto const& [nId, strName] : before.m_mapRows)
            ASSERT_EQ(after.m_mapRows.count(nId), 1u) << "row " << nId << " lost";
        const uint32_t nMaximum = after.m_mapRows.empty() ? 0 : after.m_mapRows.rbegin()->first;
        EXPECT_GT(after.m_nNextId, nMaximum);
        // Each save the child finished added a row of a new id.
        EXPECT_GE(after.m_mapRows.size(), before.m_mapRows.size() + static_cast<size_t>(nSaves));
        before = std::move(after);
    }
    printf("%zu rows stored\n", before.m_mapRows.size());
    EXPECT_GT(before.m_mapRows.size(), 0u);
}
