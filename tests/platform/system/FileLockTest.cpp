#include "platform/system/FileLock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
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
    EXPECT_EQ(missing.Reason(), "No such file or directory");
}

// What stands in the file's place and is no file (a link, a named pipe) is
// nobody's lock: it is replaced by the file, never followed or opened, and a
// pipe never blocks the take. A file we may not open may be held where we
// cannot see: it stays, and the take fails saying why. What cannot be
// removed fails, saying what it is; a file another process holds locked is
// held elsewhere, opened or not.
TEST(FileLock, WhatStandsInTheFilesPlaceIsReplacedUnlessItIsHeldOrMayBe)
{
    CTempFolder tmp;
    const std::string strPath = tmp.File("x.lock");
    // A take that blocks is let go after a while by a writer on the pipe,
    // so that the test fails rather than hangs.
    struct SWatchdog {
        std::atomic<bool> bDone{false}, bUnblocked{false};
        std::thread thread;
        ~SWatchdog()
        {
            bDone = true;
            thread.join();
        }
    } watchdog;
    watchdog.thread = std::thread([&] {
        for (int i = 0; i < 500 && !watchdog.bDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!watchdog.bDone) {
            const int fd = open(strPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                watchdog.bUnblocked = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    struct SCase {
        const char* szName;
        std::function<bool()> fnMake;
    };
    const SCase aCases[] = {
        {"link", [&] { return symlink(tmp.File("elsewhere").c_str(), strPath.c_str()) == 0; }},
        {"named pipe", [&] { return mkfifo(strPath.c_str(), 0644) == 0; }},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        unlink(strPath.c_str());
        ASSERT_TRUE(c.fnMake());
        {
            CFileLock lock;
            EXPECT_EQ(lock.Take(strPath), ETake::Held) << lock.Reason();
            struct stat st = {};
            ASSERT_EQ(lstat(strPath.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_FALSE(testsupport::CLockHoldingProcess(strPath).Holds());
        }
        EXPECT_FALSE(Exists(strPath));
    }
    EXPECT_FALSE(Exists(tmp.File("elsewhere")));
    EXPECT_FALSE(watchdog.bUnblocked) << "a take blocked on the named pipe";

    // A file we may not open, which no process here holds: it stays. (Root
    // opens every file.)
    if (geteuid() != 0) {
        unlink(strPath.c_str());
        testsupport::WriteWholeFile(strPath, "");
        ASSERT_EQ(chmod(strPath.c_str(), 0), 0);
        CFileLock lock;
        EXPECT_EQ(lock.Take(strPath), ETake::Failed);
        EXPECT_EQ(lock.Reason(), "Permission denied");
        EXPECT_TRUE(Exists(strPath));
    }
    // Held by another process, then closed to us: still held.
    unlink(strPath.c_str());
    {
        testsupport::CLockHoldingProcess holder(strPath);
        ASSERT_TRUE(holder.Holds());
        ASSERT_EQ(chmod(strPath.c_str(), 0), 0);
        CFileLock lock;
        EXPECT_EQ(lock.Take(strPath), ETake::HeldElsewhere);
        EXPECT_TRUE(Exists(strPath));
    }
    ASSERT_EQ(unlink(strPath.c_str()), 0);
    // A folder with something in it stays, and says what it is.
    ASSERT_EQ(mkdir(strPath.c_str(), 0755), 0);
    testsupport::WriteWholeFile(strPath + "/kept", "");
    CFileLock lock;
    EXPECT_EQ(lock.Take(strPath), ETake::Failed);
    EXPECT_EQ(lock.Reason(), "it is a folder");
    EXPECT_TRUE(Exists(strPath + "/kept"));
}
