// Compacting the store is killed part way: child processes compact a copy
// of a store with many free pages and kill themselves after N steps of
// SQLite's virtual machine, or after K writes to the database file itself
// (the new pages going back over the old ones), for a spread of N and K. A
// journal kept in memory is set on each connection first. Every time the
// file opened afterwards holds every row byte for byte and passes SQLite's
// integrity check.
#include "FeatureStoreTestSupport.h"

#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "TestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace featuretest;

namespace {

// ---------------------------------------------------------------- a VFS that kills the process

// Wraps the default VFS, counting the writes to main database files; the
// process kills itself when the count left reaches 0 (-1: never).
sqlite3_vfs* g_pDefaultVfs = nullptr;
int g_nWritesLeft = -1;
int g_nMainWrites = 0;

struct SKillFile {
    sqlite3_file base;
    bool bMain;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

SKillFile* Kill(sqlite3_file* p_pFile)
{
    return reinterpret_cast<SKillFile*>(p_pFile);
}

int KillClose(sqlite3_file* f)
{
    return Kill(f)->Real()->pMethods->xClose(Kill(f)->Real());
}
int KillRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return Kill(f)->Real()->pMethods->xRead(Kill(f)->Real(), p, n, o);
}
int KillWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    if (Kill(f)->bMain) {
        ++g_nMainWrites;
        if (g_nWritesLeft >= 0 && g_nWritesLeft-- == 0)
            raise(SIGKILL);
    }
    return Kill(f)->Real()->pMethods->xWrite(Kill(f)->Real(), p, n, o);
}
int KillTruncate(sqlite3_file* f, sqlite3_int64 n)
{
    return Kill(f)->Real()->pMethods->xTruncate(Kill(f)->Real(), n);
}
int KillSync(sqlite3_file* f, int n)
{
    return Kill(f)->Real()->pMethods->xSync(Kill(f)->Real(), n);
}
int KillFileSize(sqlite3_file* f, sqlite3_int64* p)
{
    return Kill(f)->Real()->pMethods->xFileSize(Kill(f)->Real(), p);
}
int KillLock(sqlite3_file* f, int n)
{
    return Kill(f)->Real()->pMethods->xLock(Kill(f)->Real(), n);
}
int KillUnlock(sqlite3_file* f, int n)
{
    return Kill(f)->Real()->pMethods->xUnlock(Kill(f)->Real(), n);
}
int KillCheckReservedLock(sqlite3_file* f, int* p)
{
    return Kill(f)->Real()->pMethods->xCheckReservedLock(Kill(f)->Real(), p);
}
int KillFileControl(sqlite3_file* f, int n, void* p)
{
    return Kill(f)->Real()->pMethods->xFileControl(Kill(f)->Real(), n, p);
}
int KillSectorSize(sqlite3_file* f)
{
    return Kill(f)->Real()->pMethods->xSectorSize(Kill(f)->Real());
}
int KillDeviceCharacteristics(sqlite3_file* f)
{
    return Kill(f)->Real()->pMethods->xDeviceCharacteristics(Kill(f)->Real());
}

// Version 1: no shared memory, no memory mapping; a rollback journal only.
const sqlite3_io_methods kKillMethods = {
    1,           KillClose,    KillRead,       KillWrite,    KillTruncate,         KillSync,
    KillFileSize, KillLock,    KillUnlock,     KillCheckReservedLock, KillFileControl, KillSectorSize,
    KillDeviceCharacteristics,
    nullptr,     nullptr,      nullptr,        nullptr,      nullptr,              nullptr,
};

int KillOpen(sqlite3_vfs*, const char* p_szName, sqlite3_file* p_pFile, int p_nFlags, int* p_pnOutFlags)
{
    SKillFile* pFile = Kill(p_pFile);
    pFile->base.pMethods = nullptr;
    pFile->bMain = (p_nFlags & SQLITE_OPEN_MAIN_DB) != 0;
    const int nResult = g_pDefaultVfs->xOpen(g_pDefaultVfs, p_szName, pFile->Real(), p_nFlags, p_pnOutFlags);
    if (pFile->Real()->pMethods)
        pFile->base.pMethods = &kKillMethods;
    return nResult;
}

// Installs the killing VFS as the default one, once.
void InstallKillingVfs()
{
    static sqlite3_vfs vfs;
    if (g_pDefaultVfs)
        return;
    g_pDefaultVfs = sqlite3_vfs_find(nullptr);
    vfs = *g_pDefaultVfs;
    vfs.iVersion = 1;
    vfs.szOsFile = static_cast<int>(sizeof(SKillFile)) + g_pDefaultVfs->szOsFile;
    vfs.zName = "kill";
    vfs.pAppData = nullptr;
    vfs.xOpen = KillOpen;
    sqlite3_vfs_register(&vfs, 1);
}

// ---------------------------------------------------------------- the store

int g_nSteps = 0;
int g_nKillAtStep = -1;

int CountSteps(void*)
{
    if (++g_nSteps == g_nKillAtStep)
        raise(SIGKILL);
    return 0;
}

class Compaction : public ::testing::Test {
protected:
    Compaction()
    {
        InstallKillingVfs();
        // Rows of every size, half of them deleted again: many free pages.
        COrografObjectManager manager(CTestFeature::Class());
        EXPECT_TRUE(manager.InitDatabase(m_original.Path().c_str()));
        sqlite3* p = manager.Store()->Database()->Handle();
        sqlite3_exec(p,
                     "BEGIN; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1500) "
                     "INSERT INTO UserFeatures(Id, Name, Description, Attributes, Path) SELECT x, 'F' || x, "
                     "'row ' || x, randomblob(50 + x % 700), randomblob(x % 3000) FROM c; "
                     "DELETE FROM UserFeatures WHERE Id % 3 <> 0; COMMIT;",
                     nullptr, nullptr, nullptr);
    }
    std::string Original() const { return m_original.Path() + "/UserFeatures.sqlite"; }
    std::string Copy() const { return m_copy.Path() + "/UserFeatures.sqlite"; }
    void FreshCopy()
    {
        std::filesystem::remove(Copy() + "-journal");
        std::filesystem::copy_file(Original(), Copy(), std::filesystem::copy_options::overwrite_existing);
    }
    // Compacts the copy in a child that kills itself after p_nStep steps or
    // p_nWrite writes to the file (-1: never); true when it was killed.
    bool CompactInChild(int p_nStep, int p_nWrite)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            COrografObjectManager manager(CTestFeature::Class());
            if (!manager.InitDatabase(m_copy.Path().c_str()))
                _exit(3);
            sqlite3* p = manager.Store()->Database()->Handle();
            sqlite3_exec(p, "PRAGMA journal_mode=MEMORY", nullptr, nullptr, nullptr);
            g_nSteps = 0;
            g_nKillAtStep = p_nStep;
            sqlite3_progress_handler(p, 1, &CountSteps, nullptr);
            g_nWritesLeft = p_nWrite;
            std::string strReason;
            _exit(manager.CompactDatabase(&strReason) ? 0 : 4);
        }
        int nStatus = 0;
        EXPECT_EQ(waitpid(pid, &nStatus, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(nStatus) || (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0)) << nStatus;
        return WIFSIGNALED(nStatus);
    }
    void ExpectCopyIntact()
    {
        EXPECT_EQ(Sqlite3(Copy(), "PRAGMA integrity_check"), "ok\n");
        EXPECT_EQ(Sqlite3(Copy(), ".dump UserFeatures"), m_strDump);
    }

    testsupport::CTempFolder m_original;
    testsupport::CTempFolder m_copy;
    std::string m_strDump;
};

}  // namespace

TEST_F(Compaction, KilledAtAnyStepOrWriteTheStoreKeepsEveryRow)
{
    m_strDump = Sqlite3(Original(), ".dump UserFeatures");
    ASSERT_GT(m_strDump.size(), 100000u);
    const auto nOriginalSize = std::filesystem::file_size(Original());

    // The whole run: its steps and its writes, counted in this process.
    FreshCopy();
    {
        COrografObjectManager manager(CTestFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(m_copy.Path().c_str()));
        sqlite3_progress_handler(manager.Store()->Database()->Handle(), 1, &CountSteps, nullptr);
        g_nSteps = 0;
        g_nMainWrites = 0;
        std::string strReason;
        ASSERT_TRUE(manager.CompactDatabase(&strReason)) << strReason;
    }
    const int nSteps = g_nSteps;
    const int nWrites = g_nMainWrites;
    ASSERT_GT(nSteps, 100);
    ExpectCopyIntact();
    EXPECT_LT(std::filesystem::file_size(Copy()), nOriginalSize / 2);
    // The new pages go back over the old ones.
    ASSERT_GT(nWrites, static_cast<int>(std::filesystem::file_size(Copy()) / 4096) - 2);

    for (int nStep : {1, 7, nSteps / 50, nSteps / 10, nSteps / 3, nSteps / 2, nSteps * 4 / 5, nSteps - 2}) {
        SCOPED_TRACE("killed at step " + std::to_string(nStep) + " of " + std::to_string(nSteps));
        FreshCopy();
        EXPECT_TRUE(CompactInChild(nStep, -1));
        ExpectCopyIntact();
    }
    for (int nWrite : {0, 1, nWrites / 4, nWrites / 2, nWrites * 3 / 4, nWrites - 1}) {
        SCOPED_TRACE("killed at write " + std::to_string(nWrite) + " of " + std::to_string(nWrites));
        FreshCopy();
        EXPECT_TRUE(CompactInChild(-1, nWrite));
        ExpectCopyIntact();
    }
}
