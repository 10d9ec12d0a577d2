/*
 * POSIX file-system helpers that report through simple values. Existence and identity come back as
 * bools, and failures as reason strings that are empty when the path is merely absent. A created
 * file comes back as a descriptor that is 0 on failure. ResolvedPath walks a path one component at
 * a time and expands symbolic links itself, so it also works for names that do not exist yet;
 * SameFile falls back on it when either path cannot be stat'ed. CreateFile makes missing parents
 * through CreateFolders, which recurses on the parent before making each folder.
 */
#include "foundation/FilePrimitives.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool PathExists(std::string const& p_strPath)
{
    struct stat st;
    // lstat counts a dangling link as present, so CreateFile refuses that name; stat is tried only
    // when lstat fails.
    return lstat(p_strPath.c_str(), &st) == 0 || stat(p_strPath.c_str(), &st) == 0;
}

// A descriptor that is never 0, since 0 means failure to our callers.
int NonZeroDescriptor(int p_fd)
{
    if (p_fd != 0)
        return p_fd;
    // F_DUPFD_CLOEXEC gives the lowest free descriptor of at least 1. Descriptor 0 is closed
    // either way, so a failed duplicate returns -1.
    const int fd = fcntl(p_fd, F_DUPFD_CLOEXEC, 1);
    close(p_fd);
    return fd;
}

// The links one name may pass through, as Linux counts them (ELOOP beyond).
constexpr int kMaxLinksFollowed = 40;

std::string ParentOf(std::string const& p_strPath, size_t p_iSlash)
{
    // A slash at index 0 means the parent is the root: "/a" gives "/" rather than an empty string.
    return p_iSlash == 0 ? std::string("/") : p_strPath.substr(0, p_iSlash);
}

}  // namespace

bool FileExists(char const* p_szPath)
{
    if (!p_szPath || !*p_szPath)
        return false;
    struct stat st;
    return stat(p_szPath, &st) == 0;
}

std::string FileReadFailure(char const* p_szPath)
{
    if (!p_szPath || !*p_szPath)
        return {};
    const int fd = open(p_szPath, O_RDONLY | O_CLOEXEC);
    // A missing file is not reported as a failure, so an empty result means either absent or
    // readable.
    if (fd < 0)
        return errno == ENOENT ? std::string() : platform::ErrorReason(errno);
    char c = 0;
    // Reading one byte separates names that open but cannot be read, such as a folder, from
    // readable files. errno is saved before close can change it.
    const ssize_t n = read(fd, &c, 1);
    const int nError = errno;
    close(fd);
    return n < 0 ? platform::ErrorReason(nError) : std::string();
}

std::string FolderReadFailure(char const* p_szPath)
{
    if (!p_szPath || !*p_szPath)
        return {};
    DIR* pFolder = opendir(p_szPath);
    if (!pFolder)
        return errno == ENOENT ? std::string() : platform::ErrorReason(errno);
    closedir(pFolder);
    return {};
}

std::string ResolvedPath(char const* p_szPath)
{
    if (!p_szPath || !*p_szPath)
        return {};
    std::string strStart = p_szPath;
    if (strStart[0] != '/') {
        char* szHere = getcwd(nullptr, 0);
        if (!szHere)
            return {};
        strStart = std::string(szHere) + "/" + strStart;
        free(szHere);
    }
    // The components still to walk, the next one last; the folders walked,
    // none of them a link.
    std::vector<std::string> astrToWalk;
    const auto pushComponents = [&astrToWalk](const std::string& p_str) {
        std::vector<std::string> astr;
        for (size_t i = 0; i < p_str.size();) {
            // find gives npos past the last slash, so min caps it at the size; empty pieces from
            // doubled slashes are skipped.
            const size_t iEnd = std::min(p_str.find('/', i), p_str.size());
            if (iEnd > i)
                astr.push_back(p_str.substr(i, iEnd - i));
            i = iEnd + 1;
        }
        // Pushed in reverse so that back() is the first component: "a/b" is stored as {b, a}.
        astrToWalk.insert(astrToWalk.end(), astr.rbegin(), astr.rend());
    };
    pushComponents(strStart);
    std::string strWalked;
    bool bMissing = false;
    int nLinks = 0;
    while (!astrToWalk.empty()) {
        const std::string str = std::move(astrToWalk.back());
        astrToWalk.pop_back();
        if (str == ".")
            continue;
        // The folder above what is walked: since no link stays in the walked
        // part, this is where the system's ".." leads (below a missing name,
        // where a write makes the folders it names).
        if (str == "..") {
            if (!strWalked.empty())
                strWalked.resize(strWalked.rfind('/'));
            continue;
        }
        const size_t nBefore = strWalked.size();
        strWalked += "/" + str;
        struct stat st;
        // Once one name is missing, every name below it is appended as written and not looked up.
        if (bMissing || lstat(strWalked.c_str(), &st) != 0) {
            bMissing = true;
            continue;
        }
        if (!S_ISLNK(st.st_mode))
            continue;
        // A link leads on, also to a name that is not there yet. As many
        // links as the system follows in one name, then it is a loop.
        std::string strLink(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = readlink(strWalked.c_str(), strLink.data(), strLink.size());
        if (n <= 0 || static_cast<size_t>(n) >= strLink.size() || ++nLinks > kMaxLinksFollowed)
            return {};
        strLink.resize(static_cast<size_t>(n));
        // An absolute target restarts from the root. A relative one replaces only the link's own
        // name, and its components are walked next.
        strWalked.resize(strLink[0] == '/' ? 0 : nBefore);
        pushComponents(strLink);
    }
    // An empty walked path is the root itself.
    return strWalked.empty() ? std::string("/") : strWalked;
}

bool SameFile(char const* p_szA, char const* p_szB)
{
    if (!p_szA || !p_szB || !*p_szA || !*p_szB)
        return false;
    struct stat stA, stB;
    // When both paths exist, identity is device plus inode, so hard links and different spellings
    // compare equal.
    if (stat(p_szA, &stA) == 0 && stat(p_szB, &stB) == 0)
        return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
    const std::string strA = ResolvedPath(p_szA);
    return !strA.empty() && strA == ResolvedPath(p_szB);
}

bool DeleteFile(char const* p_szPath)
{
    if (!p_szPath || !*p_szPath)
        return false;
    if (unlink(p_szPath) == 0)
        return true;
    // rmdir is tried only when unlink refused because the name is a folder, reported as EISDIR or
    // EPERM.
    return (errno == EISDIR || errno == EPERM) && rmdir(p_szPath) == 0;
}

bool CreateFolders(char const* p_szFolder)
{
    if (!p_szFolder || !*p_szFolder)
        return false;
    std::string strFolder(p_szFolder);
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    struct stat st;
    if (stat(strFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t iSlash = strFolder.rfind('/');
    if (iSlash != std::string::npos && !CreateFolders(ParentOf(strFolder, iSlash).c_str()))
        return false;
    if (mkdir(strFolder.c_str(), 0777) == 0)
        return true;
    // EEXIST still counts as success when a folder now stands there, such as one made by another
    // process between the stat and the mkdir.
    return errno == EEXIST && stat(strFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CreateFile(char const* p_szPath)
{
    if (!p_szPath || !*p_szPath)
        return 0;
    const std::string strPath(p_szPath);
    if (PathExists(strPath))
        return 0;
    const size_t iSlash = strPath.rfind('/');
    if (iSlash == std::string::npos)
        return 0;
    // Every missing level above is made a folder, whatever its name.
    if (!CreateFolders(ParentOf(strPath, iSlash).c_str()))
        return 0;
    const std::string strName = strPath.substr(iSlash + 1);
    if (strName.empty())
        return 0;
    // A last name without a dot is made a folder, and 0 is returned as for a failure.
    if (strName.find('.') == std::string::npos) {
        mkdir(strPath.c_str(), 0777);
        return 0;
    }
    // O_EXCL makes the open fail if the name appeared after the PathExists check.
    const int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    const int fdResult = NonZeroDescriptor(fd);
    // The result is 0 on every failure and otherwise an open descriptor of at least 1.
    return fdResult < 0 ? 0 : fdResult;
}

bool ReplaceFileContent(char const* p_szPath, void const* p_pData, size_t p_nSize)
{
    // A null path returns false before the platform writer is reached.
    return p_szPath && platform::WriteFileWhole(p_szPath, p_pData, p_nSize);
}
