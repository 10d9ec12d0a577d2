#pragma once
// What the map-image tests compare: a folder tree as relative paths with
// each file's size and hash (links as their target, folders with a slash),
// and a path's permission bits; and folders closed to removals.

#include "TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mapimagestest {

// Short files as they are, others by size and hash.
inline std::string Digest(const std::string& p_str)
{
    if (p_str.size() <= 16)
        return p_str;
    return std::to_string(p_str.size()) + ":" + std::to_string(std::hash<std::string>{}(p_str));
}

inline std::map<std::string, std::string> Tree(const std::string& p_strRoot)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> map;
    if (!fs::exists(fs::symlink_status(p_strRoot)))
        return map;
    if (fs::is_regular_file(fs::symlink_status(p_strRoot))) {
        map[""] = Digest(testsupport::ReadWholeFile(p_strRoot));
        return map;
    }
    for (const auto& entry : fs::recursive_directory_iterator(p_strRoot)) {
        const std::string strRelative = entry.path().lexically_relative(p_strRoot).string();
        if (entry.is_symlink())
            map[strRelative] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            map[strRelative] = Digest(testsupport::ReadWholeFile(entry.path().string()));
        else
            map[strRelative + "/"] = "";
    }
    return map;
}

inline int Mode(const std::string& p_strPath)
{
    struct stat st {};
    return lstat(p_strPath.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Sets or clears a folder's immutable attribute (only root may); false when
// the file system has none.
inline bool SetImmutable(const std::string& p_strPath, bool p_bOn)
{
    const int fd = open(p_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int nFlags = 0;
    bool bOk = ioctl(fd, FS_IOC_GETFLAGS, &nFlags) == 0;
    nFlags = p_bOn ? nFlags | FS_IMMUTABLE_FL : nFlags & ~FS_IMMUTABLE_FL;
    bOk = bOk && ioctl(fd, FS_IOC_SETFLAGS, &nFlags) == 0;
    close(fd);
    return bOk;
}

// A folder (and every folder below it, unless told otherwise) closed to
// removals while it lives, as one another account owns is: for an ordinary
// user without write permission, for root (whom modes do not stop)
// immutable. Errno() is the reason a removal then fails with.
class CUndeletableTree {
public:
    explicit CUndeletableTree(const std::string& p_strRoot, bool p_bFoldersBelow = true)
    {
        namespace fs = std::filesystem;
        m_astrFolders.push_back(p_strRoot);
        if (p_bFoldersBelow)
            for (const auto& entry : fs::recursive_directory_iterator(p_strRoot))
                if (entry.is_directory() && !entry.is_symlink())
                    m_astrFolders.push_back(entry.path().string());
        m_bClosed = true;
        for (const std::string& str : m_astrFolders)
            if (Root())
                m_bClosed = SetImmutable(str, true) && m_bClosed;
            else
                fs::permissions(str, fs::perms::owner_write, fs::perm_options::remove);
    }
    ~CUndeletableTree()
    {
        for (const std::string& str : m_astrFolders)
            if (Root())
                SetImmutable(str, false);
            else
                std::filesystem::permissions(str, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add);
    }
    CUndeletableTree(const CUndeletableTree&) = delete;
    CUndeletableTree& operator=(const CUndeletableTree&) = delete;

    bool Closed() const { return m_bClosed; }
    static int Errno() { return Root() ? EPERM : EACCES; }

private:
    static bool Root() { return geteuid() == 0; }

    std::vector<std::string> m_astrFolders;
    bool m_bClosed = false;
};

}  // namespace mapimagestest
