#include "platform/system/FileLock.h"

#include "platform/system/WholeFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// A holder letting go removes the file between our open and our lock; then
// the path names another file, or none, and we start again. Each round
// means another holder came and went meanwhile, or something in the file's
// place was removed: a few are plenty.
constexpr int kTakeRounds = 8;
// How long a take waits for another one removing what stood in the file's
// place in the same folder: that takes a moment, unless its process was
// stopped right then.
constexpr int kFolderWaitMs = 2000;
constexpr int kFolderWaitStepMs = 10;

// The locks this process holds, by file: flock() locks an open file, and a
// second open of the same file here would find our own lock in its way.
struct SHeld {
    int nFd = -1;
    std::string strPath;  // as the first holder named it: removed by the last
    int nHolders = 0;
};
using TFileKey = std::pair<dev_t, ino_t>;

std::mutex& HeldMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::map<TFileKey, SHeld>& HeldFiles()
{
    static std::map<TFileKey, SHeld> s_map;
    return s_map;
}

// A file system that takes no locks (some network and user-space ones).
bool NoLocksThere(int p_nError)
{
    return p_nError == ENOLCK || p_nError == EOPNOTSUPP || p_nError == ENOSYS;
}

std::string WhatItIs(mode_t p_nMode)
{
    if (S_ISLNK(p_nMode))
        return "it is a symbolic link";
    if (S_ISFIFO(p_nMode))
        return "it is a named pipe";
    if (S_ISDIR(p_nMode))
        return "it is a folder";
    if (S_ISSOCK(p_nMode))
        return "it is a socket";
    return "it is not a regular file";
}

// Whether a process of this machine that we can see holds a lock on the
// file, as the kernel lists the locks in /proc/locks: a file we may not open
// cannot be tried with flock(). Matched by inode number alone: the device
// listed there is the file system's, which stat gives otherwise on some
// (btrfs subvolumes, overlays); another file system's inode of the same
// number with a lock reads as held, the safe side. A lock that is not listed
// may still be held: by a process of another PID namespace, which the list
// leaves out, or on another machine, over a network file system.
bool SeenLocked(ino_t p_nInode)
{
    FILE* pFile = std::fopen("/proc/locks", "re");
    if (!pFile)
        return false;
    bool bLocked = false;
    char szLine[512];
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953863 0 EOF"; a waiter's line
    // has "->" after the number.
    while (!bLocked && std::fgets(szLine, sizeof szLine, pFile)) {
        char* pSave = nullptr;
        for (char* p = strtok_r(szLine, " \t\n", &pSave); p; p = strtok_r(nullptr, " \t\n", &pSave)) {
            const char* pFirst = std::strchr(p, ':');
            const char* pLast = std::strrchr(p, ':');
            if (!pFirst || pFirst == pLast)
                continue;
            unsigned long long nInode = 0;
            const char* pEnd = p + std::strlen(p);
            const auto result = std::from_chars(pLast + 1, pEnd, nInode);
            bLocked = result.ec == std::errc() && result.ptr == pEnd && nInode == static_cast<unsigned long long>(p_nInode);
            break;
        }
    }
    std::fclose(pFile);
    return bLocked;
}

// The folder of the lock file locked, for the moment of looking at what
// stands in the file's place and removing it: two takes that both found it
// there remove it once, never the file the first made after it.
class CFolderHold {
public:
    explicit CFolderHold(const std::string& p_strFile)
    {
        const size_t iSlash = p_strFile.rfind('/');
        const std::string strFolder =
            iSlash == std::string::npos ? std::string(".") : iSlash == 0 ? std::string("/") : p_strFile.substr(0, iSlash);
        m_nFd = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_nFd < 0)
            return;
        for (int nWaited = 0;; nWaited += kFolderWaitStepMs) {
            if (flock(m_nFd, LOCK_EX | LOCK_NB) == 0) {
                m_bHeld = true;
                return;
            }
            if (errno != EWOULDBLOCK || nWaited >= kFolderWaitMs)
                return;
            usleep(kFolderWaitStepMs * 1000);
        }
    }
    ~CFolderHold()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    CFolderHold(const CFolderHold&) = delete;
    CFolderHold& operator=(const CFolderHold&) = delete;
    bool Held() const { return m_bHeld; }

private:
    int m_nFd = -1;
    bool m_bHeld = false;
};

enum class EStale {
    Gone,  // removed, or changed meanwhile: look again
    Kept,  // it stays: the folder does not let us remove it
};

// What stands in the lock file's place and is no file (p_st from lstat): a
// link, a named pipe. Nothing but a regular file is ever locked, so none of
// those is a holder's: it is removed when the folder lets us.
EStale RemoveStale(const std::string& p_strPath, const struct stat& p_st)
{
    CFolderHold folder(p_strPath);
    if (!folder.Held())
        return EStale::Kept;
    struct stat st = {};
    if (lstat(p_strPath.c_str(), &st) != 0 || st.st_dev != p_st.st_dev || st.st_ino != p_st.st_ino)
        return EStale::Gone;
    if (unlink(p_strPath.c_str()) != 0)
        return errno == ENOENT ? EStale::Gone : EStale::Kept;
    return EStale::Gone;
}

}  // namespace

CFileLock::~CFileLock()
{
    Release();
}

CFileLock::ETake CFileLock::Fail(int p_nError, const std::string& p_strReason)
{
    m_nError = p_nError;
    m_strReason = p_strReason.empty() ? ErrorReason(p_nError) : p_strReason;
    return ETake::Failed;
}

CFileLock::ETake CFileLock::Take(const std::string& p_strPath, mode_t p_nMode)
{
    Release();
    m_nError = 0;
    m_strReason.clear();
    std::lock_guard<std::mutex> lock(HeldMutex());
    // Held here already: no holder removes the file while it is held, so
    // the path still names the file we locked.
    struct stat stPath = {};
    if (lstat(p_strPath.c_str(), &stPath) == 0) {
        auto it = HeldFiles().find({stPath.st_dev, stPath.st_ino});
        if (it != HeldFiles().end()) {
            ++it->second.nHolders;
            m_key = it->first;
            m_bHeld = true;
            return ETake::Held;
        }
    }
    for (int i = 0; i < kTakeRounds; ++i) {
        // Never opened: a named pipe would block the open, a device do what
        // opening it does.
        if (lstat(p_strPath.c_str(), &stPath) == 0 && !S_ISREG(stPath.st_mode)) {
            if (RemoveStale(p_strPath, stPath) == EStale::Gone)
                continue;
            return Fail(0, WhatItIs(stPath.st_mode));
        }
        // flock() needs no write access: a file another user made, which we
        // may only read, locks as well. Without blocking, should a pipe have
        // taken the file's place since we looked.
        constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        bool bMade = true;
        int fd = open(p_strPath.c_str(), kFlags | O_CREAT | O_EXCL, p_nMode);
        if (fd >= 0) {
            (void)fchmod(fd, p_nMode & 0666);
        } else if (errno == EEXIST) {
            bMade = false;
            fd = open(p_strPath.c_str(), kFlags);
            if (fd < 0) {
                const int nError = errno;
                // Removed by a holder letting go, or no longer a file (a
                // link, a socket): looked at again.
                if (nError == ENOENT || nError == ELOOP || nError == ENXIO)
                    continue;
                // Another user's file that we may not open: held where the
                // kernel shows a lock on it. Else it may be stale or held
                // where we cannot see, and it stays: the take fails, saying
                // why, rather than let a second copy write.
                if ((nError == EACCES || nError == EPERM) && lstat(p_strPath.c_str(), &stPath) == 0 &&
                    S_ISREG(stPath.st_mode) && SeenLocked(stPath.st_ino))
                    return ETake::HeldElsewhere;
                return Fail(nError);
            }
        }
        if (fd < 0)
            return Fail(errno);
        struct stat stOpen = {};
        if (fstat(fd, &stOpen) != 0 || !S_ISREG(stOpen.st_mode)) {
            close(fd);
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int nError = errno;
            // Where nobody can hold a lock, the file we made would only
            // stand in the way of the next copy.
            if (bMade && NoLocksThere(nError) && lstat(p_strPath.c_str(), &stPath) == 0 &&
                stPath.st_dev == stOpen.st_dev && stPath.st_ino == stOpen.st_ino)
                (void)unlink(p_strPath.c_str());
            close(fd);
            if (nError == EWOULDBLOCK)
                return ETake::HeldElsewhere;
            if (NoLocksThere(nError)) {
                m_nError = nError;
                m_strReason = ErrorReason(nError);
                return ETake::NoLocks;
            }
            return Fail(nError);
        }
        // Locked: still the file the path names? A holder that let go since
        // our open removed it, and a newcomer may hold a new one.
        if (lstat(p_strPath.c_str(), &stPath) == 0 && stOpen.st_dev == stPath.st_dev &&
            stOpen.st_ino == stPath.st_ino) {
            m_key = {stOpen.st_dev, stOpen.st_ino};
            HeldFiles()[m_key] = SHeld{fd, p_strPath, 1};
            m_bHeld = true;
            return ETake::Held;
        }
        close(fd);
    }
    return Fail(EAGAIN);
}

void CFileLock::Release()
{
    if (!m_bHeld)
        return;
    m_bHeld = false;
    std::lock_guard<std::mutex> lock(HeldMutex());
    auto it = HeldFiles().find(m_key);
    if (it == HeldFiles().end() || --it->second.nHolders > 0)
        return;
    // Removed while still locked: whoever opens the old file now finds it
    // gone once they hold its lock, and starts again.
    (void)unlink(it->second.strPath.c_str());
    close(it->second.nFd);
    HeldFiles().erase(it);
}

}  // namespace platform
