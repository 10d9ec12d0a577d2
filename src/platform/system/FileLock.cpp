#include "platform/system/FileLock.h"

#include <cerrno>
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
// means another holder came and went meanwhile: a few are plenty.
constexpr int kTakeRounds = 8;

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

}  // namespace

CFileLock::~CFileLock()
{
    Release();
}

CFileLock::ETake CFileLock::Take(const std::string& p_strPath, mode_t p_nMode)
{
    Release();
    m_nError = 0;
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
        // flock() needs no write access: a file another user made, which we
        // may only read, locks as well.
        int fd = open(p_strPath.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, p_nMode);
        if (fd >= 0) {
            (void)fchmod(fd, p_nMode & 0666);
        } else if (errno == EEXIST) {
            fd = open(p_strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT)
                continue;  // removed by a holder letting go
        }
        if (fd < 0) {
            m_nError = errno;
            return ETake::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int nError = errno;
            close(fd);
            if (nError == EWOULDBLOCK)
                return ETake::HeldElsewhere;
            m_nError = nError;
            return ETake::Failed;
        }
        // Locked: still the file the path names? A holder that let go since
        // our open removed it, and a newcomer may hold a new one.
        struct stat stOpen = {};
        if (fstat(fd, &stOpen) == 0 && lstat(p_strPath.c_str(), &stPath) == 0 && stOpen.st_dev == stPath.st_dev &&
            stOpen.st_ino == stPath.st_ino) {
            m_key = {stOpen.st_dev, stOpen.st_ino};
            HeldFiles()[m_key] = SHeld{fd, p_strPath, 1};
            m_bHeld = true;
            return ETake::Held;
        }
        close(fd);
    }
    m_nError = EAGAIN;
    return ETake::Failed;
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
