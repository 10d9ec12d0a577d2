#pragma once
// What the map-image tests compare: a folder tree as relative paths with
// each file's size and hash (links as their target, folders with a slash),
// and a path's permission bits.

#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>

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

}  // namespace mapimagestest
