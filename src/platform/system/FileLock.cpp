#include "platform/system/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A holder letting go removes the file between our open and our lock; then
// the path names another file, or none, and we start again. Each round
// means another holder came and went meanwhile: a few are plenty.
constexpr int kTakeRounds = 8;

}  // namespace

CFileLock::~CFileLock()
{
    Release();
}

CFileLock::ETake CFileLock::Take(const std::string& p_strPath, mode_t p_nMode)
{
    Release();
    m_nError = 0;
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
        struct stat stOpen = {}, stPath = {};
        if (fstat(fd, &stOpen) == 0 && lstat(p_strPath.c_str(), &stPath) == 0 && stOpen.st_dev == stPath.st_dev &&
            stOpen.st_ino == stPath.st_ino) {
            m_strPath = p_strPath;
            m_nFd = fd;
            return ETake::Held;
        }
        close(fd);
    }
    m_nError = EAGAIN;
    return ETake::Failed;
}

void CFileLock::Release()
{
    if (m_nFd < 0)
        return;
    // Removed while still locked: whoever opens the old file now finds it
    // gone once they hold its lock, and starts again.
    (void)unlink(m_strPath.c_str());
    close(m_nFd);
    m_nFd = -1;
    m_strPath.clear();
}

}  // namespace platform
