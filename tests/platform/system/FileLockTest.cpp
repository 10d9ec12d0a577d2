#include "platform/system/FileLock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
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

// The lock is the file's, not its name's: every way to name the file meets
// another process's lock. Killed, that process leaves its file behind, which
// is no obstacle to the next holder.
TEST(FileLock, EverySpellingMeetsAnotherProcesssLockAndAKilledHoldersFileIsTakenOver)
{
    CTempFolder tmp;
    ASSERT_EQ(mkdir(tmp.File("store").c_str(), 0755), 0);
    ASSERT_EQ(symlink(tmp.File("store").c_str(), tmp.File("link").c_str()), 0);
    const std::string strPath = tmp.File("store/x.lock");
    testsupport::CLockHoldingProcess holder(strPath);
    ASSERT_TRUE(holder.Holds());
    for (const std::string& strOther : {strPath, tmp.Path() + "//store/./x.lock", tmp.File("link/x.lock"),
                                        tmp.File("store/../link/x.lock")}) {
        SCOPED_TRACE(strOther);
        CFileLock other;
        EXPECT_EQ(other.Take(strOther), ETake::HeldElsewhere);
        EXPECT_FALSE(other.Held());
    }
    holder.Kill();
    ASSERT_TRUE(Exists(strPath)) << "a killed holder cannot remove its file";
    CFileLock next;
    EXPECT_EQ(next.Take(tmp.File("link/x.lock")), ETake::Held);
    EXPECT_TRUE(next.Held());
    // Now this process holds it, and another meets it.
    testsupport::CLockHoldingProcess late(strPath);
    EXPECT_FALSE(late.Holds());
}

// Within one process the lock is shared: the last taker that lets go
// removes the file, and the next process takes it.
TEST(FileLock, TakersInOneProcessShareTheLockAndTheLastRemovesTheFile)
{
    CTempFolder tmp;
    const std::string strPath = tmp.File("x.lock");
    CFileLock first, second;
    ASSERT_EQ(first.Take(strPath), ETake::Held);
    EXPECT_EQ(second.Take(tmp.Path() + "/./x.lock"), ETake::Held);
    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(Exists(strPath));
    EXPECT_FALSE(testsupport::CLockHoldingProcess(strPath).Holds());
    second.Release();
    EXPECT_FALSE(Exists(strPath));
    EXPECT_TRUE(testsupport::CLockHoldingProcess(strPath).Holds());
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
