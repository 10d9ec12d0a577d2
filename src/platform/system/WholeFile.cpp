#include "platform/system/WholeFile.h"

#include "platform/system/NumberText.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<FileRenameFunction> g_pfnRename{nullptr};
thread_local int t_nLastWriteError = 0;

// A failure's answer: the error noted for LastWriteError, and left in errno.
bool Failed(int p_nError)
{
    t_nLastWriteError = p_nError;
    errno = p_nError;
    return false;
}

bool WriteAll(int p_fd, unsigned char const* p_p, size_t p_n)
{
    while (p_n > 0) {
        const ssize_t n = write(p_fd, p_p, p_n);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p_p += n;
        p_n -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncPath(const std::string& p_strPath, int p_nFlags)
{
    const int fd = open(p_strPath.c_str(), p_nFlags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bSynced = fsync(fd) == 0;
    return close(fd) == 0 && bSynced;
}

// What the write replaces: the path itself, or the file a link names.
// False when the path holds anything that is not to be replaced.
bool FindTarget(std::string& p_strPath, struct stat& p_st, bool& p_bExists)
{
    p_bExists = false;
    if (lstat(p_strPath.c_str(), &p_st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(p_st.st_mode)) {
        char* szReal = realpath(p_strPath.c_str(), nullptr);
        if (!szReal)
            return false;
        p_strPath = szReal;
        free(szReal);
        if (stat(p_strPath.c_str(), &p_st) != 0)
            return false;
    }
    p_bExists = true;
    return S_ISREG(p_st.st_mode);
}

// The process's umask, read without changing it (umask() would, for every
// thread at once); 022 when /proc does not say.
mode_t ProcessUmask()
{
    FILE* pFile = std::fopen("/proc/self/status", "re");
    if (!pFile)
        return 022;
    char sz[256];
    unsigned nMask = 022;
    while (std::fgets(sz, sizeof sz, pFile))
        if (std::sscanf(sz, "Umask: %o", &nMask) == 1)
            break;
    std::fclose(pFile);
    return static_cast<mode_t>(nMask & 0777);
}

// A new, empty, private file beside the target under a hidden name of its
// own, so that the rename stays on one file system and no half-written file
// ever shows under the real name.
std::string NewFileBeside(const std::string& p_strFolder, const std::string& p_strName)
{
    std::random_device device;
    std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device() ^ static_cast<uint64_t>(getpid()));
    for (int iTry = 0; iTry < 100; ++iTry) {
        const std::string strTemp = p_strFolder + (p_strFolder == "/" ? "." : "/.") + p_strName +
                                    FormatNumber(".%016llx.tmp", static_cast<unsigned long long>(random()));
        const int fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (close(fd) != 0) {
            unlink(strTemp.c_str());
            return {};
        }
        return strTemp;
    }
    return {};
}

// Gives the new file the final group and mode: the replaced file's (p_pOld),
// else p_nMode. Before the writer (p_bWriting), the owner may read and write
// it whatever the final mode says, and the set-id bits wait.
bool TakeModeAndGroup(const std::string& p_strTemp, const struct stat* p_pOld, mode_t p_nMode, bool p_bWriting)
{
    if (p_pOld) {
        // The group first (changing it may clear the set-id bits); one the
        // user is not in stays the user's own.
        struct stat st {};
        if (stat(p_strTemp.c_str(), &st) == 0 && st.st_gid != p_pOld->st_gid) {
            [[maybe_unused]] const int nIgnored = chown(p_strTemp.c_str(), static_cast<uid_t>(-1), p_pOld->st_gid);
        }
    }
    const mode_t nMode = p_pOld ? p_pOld->st_mode & 07777 : p_nMode;
    return chmod(p_strTemp.c_str(), p_bWriting ? (nMode & 0077) | 0600 : nMode) == 0;
}

}  // namespace

int LastWriteError()
{
    return t_nLastWriteError;
}

std::string ErrorReason(int p_nError)
{
    const char* sz = strerrordesc_np(p_nError);
    return sz ? sz : "error " + std::to_string(p_nError);
}

FileRenameFunction SetFileRenameFunction(FileRenameFunction p_pfn)
{
    return g_pfnRename.exchange(p_pfn);
}

bool WriteFileWhole(const std::string& p_strPath, const std::function<bool(const std::string&)>& p_fnWrite)
{
    const size_t iSlash = p_strPath.rfind('/');
    if (iSlash == std::string::npos || iSlash + 1 == p_strPath.size())
        return Failed(EINVAL);
    std::error_code ec;
    std::filesystem::create_directories(p_strPath.substr(0, iSlash == 0 ? 1 : iSlash), ec);
    std::string strTarget = p_strPath;
    struct stat stOld {};
    bool bReplaces = false;
    errno = 0;
    if (!FindTarget(strTarget, stOld, bReplaces))
        // A folder or device in the way has no error of its own.
        return Failed(errno != 0 ? errno : S_ISDIR(stOld.st_mode) ? EISDIR : EEXIST);
    const size_t iTargetSlash = strTarget.rfind('/');
    const std::string strFolder = iTargetSlash == 0 ? "/" : strTarget.substr(0, iTargetSlash);

    // The final mode before the first byte, so that a private file is never
    // readable by others while it is written; again after the writer, since
    // some writers make their file afresh under the same name.
    const struct stat* pOld = bReplaces ? &stOld : nullptr;
    const mode_t nNewMode = 0666 & ~ProcessUmask();
    const std::string strTemp = NewFileBeside(strFolder, strTarget.substr(iTargetSlash + 1));
    if (strTemp.empty())
        return Failed(errno != 0 ? errno : EEXIST);
    // The first step that fails gives the error.
    errno = 0;
    bool bOk = TakeModeAndGroup(strTemp, pOld, nNewMode, true) && p_fnWrite(strTemp);
    bOk = bOk && TakeModeAndGroup(strTemp, pOld, nNewMode, false);
    bOk = bOk && SyncPath(strTemp, O_RDONLY);
    int nError = bOk ? 0 : errno;
    // What came in the target's place while the file was written is kept.
    struct stat stNow {};
    if (bOk && lstat(strTarget.c_str(), &stNow) == 0 && !S_ISREG(stNow.st_mode)) {
        bOk = false;
        nError = S_ISDIR(stNow.st_mode) ? EISDIR : EEXIST;
    }
    if (bOk) {
        const FileRenameFunction pfn = g_pfnRename.load();
        errno = 0;
        bOk = (pfn ? pfn : &std::rename)(strTemp.c_str(), strTarget.c_str()) == 0;
        nError = bOk ? 0 : errno;
    }
    if (!bOk) {
        unlink(strTemp.c_str());
        return Failed(nError);
    }
    SyncPath(strFolder, O_RDONLY | O_DIRECTORY);
    t_nLastWriteError = 0;
    return true;
}

bool WriteFileWhole(const std::string& p_strPath, const void* p_pData, size_t p_nSize)
{
    return WriteFileWhole(p_strPath, [&](const std::string& p_strTemp) {
        const int fd = open(p_strTemp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool bWritten = WriteAll(fd, static_cast<unsigned char const*>(p_pData), p_nSize);
        return close(fd) == 0 && bWritten;
    });
}

}  // namespace platform
