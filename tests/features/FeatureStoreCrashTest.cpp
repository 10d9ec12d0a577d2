// A process saving features is killed at random moments: each time the file
// is sound, every row reads whole, the rows of earlier rounds are intact and
// the counter stands above every stored id.
#include "FeatureStoreTestSupport.h"

#include "features/OrografObjectManager.h"
#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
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

[[noreturn]] void SaveUntilKilled(std::string const& p_strFolder)
{
    COrografObjectManager manager(CTestFeature::Class());
    if (!manager.InitDatabase(p_strFolder.c_str()))
        _exit(3);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t nId = static_cast<uint32_t>(manager.GetNextId(1));
        if (!manager.MaintainDatabaseObject(Feature(nId), eMaintainSave))
            _exit(4);
        // Rewrites of older rows are in flight too.
        if (nId > 10 && i % 4 == 0)
            manager.MaintainDatabaseObject(Feature(nId - 10), eMaintainSave);
        if (i % 64 == 0)
            manager.CollectGarbage(0);
    }
    _exit(0);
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
    SFileState before;
    int nKilled = 0;
    for (int nRound = 0; nRound < 8; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            SaveUntilKilled(folder.Path());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1200)(random)));
        kill(pid, SIGKILL);
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        if (WIFSIGNALED(nStatus))
            ++nKilled;
        else
            ASSERT_EQ(WEXITSTATUS(nStatus), 0);

        // The shell rolls back what the killed process left half done.
        ASSERT_EQ(Sqlite3(strPath, "PRAGMA integrity_check"), "ok\n");
        SFileState after = Read(strPath);
        if (!after.m_bHasTables) {
            EXPECT_TRUE(before.m_mapRows.empty()) << "tables gone";
            continue;
        }
        EXPECT_EQ(after.m_strProblem, "");
        for (auto const& [nId, strName] : before.m_mapRows)
            ASSERT_EQ(after.m_mapRows.count(nId), 1u) << "row " << nId << " lost";
        const uint32_t nMaximum = after.m_mapRows.empty() ? 0 : after.m_mapRows.rbegin()->first;
        EXPECT_GT(after.m_nNextId, nMaximum);
        EXPECT_GE(after.m_mapRows.size(), before.m_mapRows.size());
        before = std::move(after);
    }
    printf("%d of 8 rounds killed; %zu rows stored\n", nKilled, before.m_mapRows.size());
    EXPECT_GT(nKilled, 0);
    EXPECT_GT(before.m_mapRows.size(), 0u);
}
