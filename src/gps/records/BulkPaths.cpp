/*
 * Resolves and checks paths on a mounted receiver so that listing, walking and new files stay
 * below the volume's real root. IsSafeRelative screens text from the device file, StaysInside
 * checks a path that may not exist yet, and ListFolder and WalkFolder resolve their folder before
 * reading entries with lstat, so a link is never followed. Paths are joined as plain strings, so
 * callers pass folders that end in a slash.
 */
#include "gps/records/BulkPaths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace bulkpaths {

namespace {

// Deeper folders are not walked.
constexpr int kMaxDepth = 32;

// realpath with a null buffer allocates its result, which is freed here; a path that cannot be
// resolved gives the empty string, which Under rejects.
std::string RealPath(std::string const& p_strPath)
{
    char* psz = realpath(p_strPath.c_str(), nullptr);
    if (!psz)
        return std::string();
    std::string str(psz);
    free(psz);
    return str;
}

// The character after the root prefix must be a slash, so root /mnt/gps holds /mnt/gps/a but not
// /mnt/gpsx. Root "/" holds every non-empty path.
bool Under(std::string const& p_strRoot, std::string const& p_strReal)
{
    if (p_strRoot.empty() || p_strReal.empty())
        return false;
    if (p_strRoot == "/")
        return true;
    return p_strReal == p_strRoot ||
           (p_strReal.size() > p_strRoot.size() && p_strReal.compare(0, p_strRoot.size(), p_strRoot) == 0 &&
            p_strReal[p_strRoot.size()] == '/');
}

// Looks for a component that is exactly "..", split on either separator: "a/../b" and "a\..\b"
// match, "a..b" does not.
bool HasDotDot(std::string const& p_str)
{
    size_t iStart = 0;
    for (;;) {
        const size_t iEnd = p_str.find_first_of("/\\", iStart);
        if (p_str.compare(iStart, iEnd == std::string::npos ? std::string::npos : iEnd - iStart, "..") == 0)
            return true;
        if (iEnd == std::string::npos)
            return false;
        iStart = iEnd + 1;
    }
}

// p_strRelative is empty or ends with a slash. lstat makes a link neither a folder nor a regular
// file, so it is skipped; entries whose lstat fails are skipped too, and depth past kMaxDepth
// stops quietly.
void Walk(std::string const& p_strRoot, std::string const& p_strFolder, std::string const& p_strRelative, int p_nDepth,
          std::function<void(std::string const&)> const& p_fnFile)
{
    if (p_nDepth > kMaxDepth)
        return;
    DIR* pDir = opendir((p_strFolder + p_strRelative).c_str());
    if (!pDir)
        return;
    while (dirent* pEntry = readdir(pDir)) {
        if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0)
            continue;
        const std::string strRelative = p_strRelative + pEntry->d_name;
        struct stat st;
        if (lstat((p_strFolder + strRelative).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            Walk(p_strRoot, p_strFolder, strRelative + "/", p_nDepth + 1, p_fnFile);
        else if (S_ISREG(st.st_mode))
            p_fnFile(p_strFolder + strRelative);
    }
    closedir(pDir);
}

}  // namespace

std::string RealRoot(char const* p_szDrive)
{
    return p_szDrive && *p_szDrive ? RealPath(p_szDrive) : std::string();
}

bool IsSafeRelative(char const* p_sz)
{
    if (!p_sz)
        return true;
    // A second character ':' marks a drive letter, as in "C:x".
    if (p_sz[0] == '/' || p_sz[0] == '\\' || (p_sz[0] != 0 && p_sz[1] == ':'))
        return false;
    return !HasDotDot(p_sz);
}

// Moves trailing components into strRest until an existing path is found. Example: root /mnt/gps,
// path /mnt/gps/Garmin/New/ with New missing: existing /mnt/gps/Garmin, rest /New, true.
bool StaysInside(std::string const& p_strRoot, std::string const& p_strPath)
{
    if (p_strRoot.empty())
        return false;
    std::string strExisting = p_strPath;
    while (!strExisting.empty() && strExisting.back() == '/')
        strExisting.pop_back();
    std::string strRest;
    for (;;) {
        struct stat st;
        if (!strExisting.empty() && lstat(strExisting.c_str(), &st) == 0)
            break;
        const size_t iSlash = strExisting.find_last_of('/');
        // Running out of components, or reaching one just under "/", fails.
        if (iSlash == std::string::npos || iSlash == 0)
            return false;
        strRest = strExisting.substr(iSlash) + strRest;
        strExisting.erase(iSlash);
    }
    return !HasDotDot(strRest) && Under(p_strRoot, RealPath(strExisting));
}

void ListFolder(std::string const& p_strRoot, std::string const& p_strFolder, CAsciiStringVector* p_plist)
{
    if (!Under(p_strRoot, RealPath(p_strFolder)))
        return;
    DIR* pDir = opendir(p_strFolder.c_str());
    if (!pDir)
        return;
    while (dirent* pEntry = readdir(pDir)) {
        if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0)
            continue;
        const std::string strPath = p_strFolder + pEntry->d_name;
        struct stat st;
        if (lstat(strPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
            p_plist->AddString(strPath.c_str());
    }
    closedir(pDir);
}

void WalkFolder(std::string const& p_strRoot, std::string const& p_strFolder,
                std::function<void(std::string const&)> const& p_fnFile)
{
    if (Under(p_strRoot, RealPath(p_strFolder)))
        Walk(p_strRoot, p_strFolder, "", 0, p_fnFile);
}

// A dot and at least one character must precede the extension: "x.GPX" matches "gpx", "agpx" does
// not.
bool HasExtension(std::string const& p_strPath, char const* p_szExtension)
{
    const size_t n = strlen(p_szExtension);
    return p_strPath.size() > n && p_strPath[p_strPath.size() - n - 1] == '.' &&
           strcasecmp(p_strPath.c_str() + p_strPath.size() - n, p_szExtension) == 0;
}

}  // namespace bulkpaths
