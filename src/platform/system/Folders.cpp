/*
 * Resolves the per-user folders on Linux from XDG environment variables, falling back to paths
 * under the home folder, which comes from HOME or else the password database. XDG values count
 * only when absolute, and every result loses its trailing slashes, so callers can append "/name".
 * Documents also looks in user-dirs.dirs in the configuration home. MakeFolders builds a path
 * parent-first by recursion; FolderPath and StateFolder call it when asked to create. Resources
 * are found from an environment variable or beside the executable named by /proc/self/exe.
 */
#include "platform/system/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string EnvAbsolute(const char* p_szName)
{
    const char* sz = getenv(p_szName);
    // The XDG rules ignore relative values.
    if (sz && sz[0] == '/')
        return sz;
    return {};
}

std::string StripTrailingSlashes(std::string p_str)
{
    // A lone "/" is kept so the root stays a path: "///" becomes "/", "/home/a//" becomes
    // "/home/a".
    while (p_str.size() > 1 && p_str.back() == '/')
        p_str.pop_back();
    return p_str;
}

std::string Home()
{
    std::string str = EnvAbsolute("HOME");
    if (str.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            str = pw->pw_dir;
    }
    // Without any home the root keeps every derived path absolute.
    if (str.empty())
        str = "/";
    return StripTrailingSlashes(str);
}

std::string ConfigHome()
{
    std::string str = EnvAbsolute("XDG_CONFIG_HOME");
    return str.empty() ? Home() + "/.config" : StripTrailingSlashes(str);
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs; "$HOME/" is the only
// substitution the format allows.
std::string DocumentsFromUserDirs()
{
    std::ifstream in(ConfigHome() + "/user-dirs.dirs");
    std::string strLine;
    const std::string strKey = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, strLine)) {
        if (strLine.compare(0, strKey.size(), strKey) != 0)
            continue;
        // The last quote must lie inside the value: for the line XDG_DOCUMENTS_DIR=" alone, rfind
        // finds the opening quote at strKey.size() - 1 and the line is rejected.
        const size_t nEnd = strLine.rfind('"');
        if (nEnd == std::string::npos || nEnd < strKey.size())
            return {};
        std::string strValue = strLine.substr(strKey.size(), nEnd - strKey.size());
        // "$HOME/Docs" becomes Home() + "/Docs".
        if (strValue.compare(0, 5, "$HOME") == 0)
            strValue = Home() + strValue.substr(5);
        // A relative value, or one that is the home itself ("$HOME/"), yields empty, so FolderPath
        // falls back to ~/Documents.
        if (strValue.empty() || strValue[0] != '/' || StripTrailingSlashes(strValue) == Home())
            return {};
        return StripTrailingSlashes(strValue);
    }
    return {};
}

}  // namespace

bool MakeFolders(const std::string& p_strPath)
{
    if (p_strPath.empty())
        return false;
    struct stat st;
    // An existing path ends the recursion, and it succeeds only for a folder, so a file anywhere
    // in the chain fails the whole call.
    if (stat(p_strPath.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t nSlash = p_strPath.find_last_of('/');
    // The nSlash > 0 test stops at the root: "/a/b" recurses on "/a", whose only slash is at 0, so
    // the recursion ends there.
    if (nSlash != std::string::npos && nSlash > 0)
        if (!MakeFolders(p_strPath.substr(0, nSlash)))
            return false;
    // EEXIST covers another process making it meanwhile; the second stat confirms that what exists
    // is a folder.
    if (mkdir(p_strPath.c_str(), 0700) == 0 || errno == EEXIST)
        return stat(p_strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

std::string FolderPath(EFolder p_eFolder, bool p_bCreate)
{
    std::string str;
    switch (p_eFolder) {
    case EFolder::Home:
        str = Home();
        break;
    case EFolder::Preferences:
        str = ConfigHome();
        break;
    case EFolder::ApplicationSupport:
        str = EnvAbsolute("XDG_DATA_HOME");
        str = str.empty() ? Home() + "/.local/share" : StripTrailingSlashes(str);
        break;
    case EFolder::State:
        str = EnvAbsolute("XDG_STATE_HOME");
        str = str.empty() ? Home() + "/.local/state" : StripTrailingSlashes(str);
        break;
    case EFolder::Documents:
        str = EnvAbsolute("XDG_DOCUMENTS_DIR");
        if (str.empty())
            str = DocumentsFromUserDirs();
        str = str.empty() ? Home() + "/Documents" : StripTrailingSlashes(str);
        break;
    }
    if (p_bCreate)
        MakeFolders(str);
    return str;
}

std::string StateFolder(bool p_bCreate)
{
    const std::string str = FolderPath(EFolder::State, false) + "/Orograf";
    if (p_bCreate)
        MakeFolders(str);
    return str;
}

std::string TemporaryFolder()
{
    std::string str = EnvAbsolute("TMPDIR");
    if (str.empty())
        str = "/tmp";
    str = StripTrailingSlashes(str);
    // After stripping, only "/" itself still ends in a slash: "/tmp/" becomes "/tmp", then
    // "/tmp/".
    if (str.back() != '/')
        str += '/';
    return str;
}

std::string ExecutablePath()
{
    char sz[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", sz, PATH_MAX);
    // readlink does not NUL-terminate, so the string is built from the returned length.
    if (n <= 0)
        return {};
    return std::string(sz, static_cast<size_t>(n));
}

std::string ResourceFolder()
{
    struct stat st;
    auto isFolder = [&st](const std::string& p_str) {
        return !p_str.empty() && stat(p_str.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    // A non-empty OROGRAF_RESOURCES is returned without checking that it exists or is absolute.
    if (const char* sz = getenv("OROGRAF_RESOURCES"); sz && *sz)
        return StripTrailingSlashes(sz);
    const std::string strExe = ExecutablePath();
    const size_t nSlash = strExe.find_last_of('/');
    if (nSlash == std::string::npos)
        return {};
    const std::string strDir = strExe.substr(0, nSlash);
    // The build-tree layout is tried before the install tree, and the returned path keeps ".."
    // unresolved.
    if (isFolder(strDir + "/resources"))
        return strDir + "/resources";
    if (isFolder(strDir + "/../share/orograf"))
        return strDir + "/../share/orograf";
    return {};
}

}  // namespace platform
