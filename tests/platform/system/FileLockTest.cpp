#include "platform/system/FileLock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::CFileLock;
using testsupport::CTempFolder;
using ETake = CFileLock::ETake;

namespace {

bool Exists(const std::string& p_str)
{
    struct stat st;
    return lstat(p_str.c_str(), &st) == 0;
}

}  // namespace

// The lock is the file's, not its name's: every way to name the file meets it.
TEST(FileLock, EverySpellingOfTheFileMeetsTheSameLock)
{
    CTempFolder tmp;
    ASSERT_EQ(mkdir(tmp.File("store").c_str(), 0755), 0);
    ASSERT_EQ(symlink(tmp.File("store").c_str(), tmp.File("link").c_str()), 0);
    const std::string strPath = tmp.File("store/x.lock");
    CFileLock held;
    ASSERT_EQ(held.Take(strPath), ETake::Held);
    EXPECT_TRUE(held.Held());
    for (const std::string& strOther : {strPath, tmp.Path() + "//store/./x.lock", tmp.File("link/x.lock"),
                                        tmp.File("store/../link/x.lock")}) {
        SCOPED_TRACE(strOther);
        CFileLock other;
        EXPECT_EQ(other.Take(strOther), ETake::HeldElsewhere);
        EXPECT_FALSE(other.Held());
    }
    // Let go, the file goes with it, and the next one takes the lock.
    held.Release();
    EXPECT_FALSE(Exists(strPath));
    CFileLock next;
    EXPECT_EQ(next.Take(tmp.File("link/x.lock")), ETake::Held);
    EXPECT_TRUE(Exists(strPath));
}

// A holder in another process keeps the lock until it ends; killed, it leaves
// its file behind, which is no obstacle to the next holder.
TEST(FileLock, AKilledHoldersFileIsTakenOver)
{
    CTempFolder tmp;
    const std::string strPath = tmp.File("x.lock");
    int anUp[2];
    ASSERT_EQ(pipe(anUp), 0);
    const pid_t nPid = fork();
    ASSERT_GE(nPid, 0);
    if (nPid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        CFileLock lock;
        const char ch = lock.Take(strPath) == ETake::Held ? 'y' : 'n';
        if (write(anUp[1], &ch, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(anUp[1]);
    char ch = 0;
    ASSERT_EQ(read(anUp[0], &ch, 1), 1);
    close(anUp[0]);
    EXPECT_EQ(ch, 'y');
    CFileLock lock;
    EXPECT_EQ(lock.Take(strPath), ETake::HeldElsewhere);
    kill(nPid, SIGKILL);
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    ASSERT_TRUE(Exists(strPath)) << "a killed holder cannot remove its file";
    EXPECT_EQ(lock.Take(strPath), ETake::Held);
}

// Made for whoever may read what it guards, whatever the umask; a place
// where no file can be made fails with the reason.
TEST(FileLock, TheFileHasTheModeAskedForAndAFailureItsReason)
{
    CTempFolder tmp;
    testsupport::CScopedUmask umask(077);
    CFileLock lock;
    ASSERT_EQ(lock.Take(tmp.File("x.lock"), 0644), ETake::Held);
    struct stat st = {};
    ASSERT_EQ(stat(tmp.File("x.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    CFileLock missing;
    EXPECT_EQ(missing.Take(tmp.File("no such folder/x.lock")), ETake::Failed);
    EXPECT_EQ(missing.Error(), ENOENT);
    // A link in the file's place is not followed.
    ASSERT_EQ(symlink(tmp.File("elsewhere").c_str(), tmp.File("y.lock").c_str()), 0);
    CFileLock link;
    EXPECT_EQ(link.Take(tmp.File("y.lock")), ETake::Failed);
    EXPECT_FALSE(Exists(tmp.File("elsewhere")));
}
