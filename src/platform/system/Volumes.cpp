/*
 * Lists the mount points in a mountinfo-style table that lie strictly below any of the given
 * roots. Unescaped turns each backslash followed by three octal digits into one byte.
 * MountedVolumes reads the fifth field of each line, unescapes it and keeps it when a root is a
 * proper folder prefix of it.
 */
#include "platform/system/Volumes.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The table writes space, tab, newline and backslash as \ and three octal
// digits.
std::string Unescaped(std::string const& p_str)
{
    std::string str;
    for (size_t i = 0; i < p_str.size(); ++i) {
        if (p_str[i] == '\\' && i + 3 < p_str.size()) {
            const std::string strOctal = p_str.substr(i + 1, 3);
            if (strOctal.size() == 3 && strOctal.find_first_not_of("01234567") == std::string::npos) {
                str += static_cast<char>(std::stoi(strOctal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        str += p_str[i];
    }
    return str;
}

}  // namespace

// A table that cannot be opened gives an empty list, and a mount point that appears on two lines
// is listed twice.
std::vector<std::string> MountedVolumes(SVolumeSource const& p_source)
{
    std::vector<std::string> vstr;
    std::ifstream in(p_source.strMountTable);
    std::string strLine;
    while (std::getline(in, strLine)) {
        // Mount id, parent id, device, root, then the mount point.
        std::istringstream fields(strLine);
        std::string strField, strMountPoint;
        for (int i = 0; i < 5 && fields >> strField; ++i)
            if (i == 4)
                strMountPoint = Unescaped(strField);
        if (strMountPoint.empty())
            continue;
        for (std::string strRoot : p_source.vstrRoots) {
            while (strRoot.size() > 1 && strRoot.back() == '/')
                strRoot.pop_back();
            // The slash required after the root rules out a bare name prefix: with root /media,
            // /media/usb is kept, but /media and /mediax are not.
            if (strMountPoint.size() > strRoot.size() + 1 && strMountPoint.compare(0, strRoot.size(), strRoot) == 0 &&
                strMountPoint[strRoot.size()] == '/') {
                vstr.push_back(strMountPoint);
                break;
            }
        }
    }
    return vstr;
}

}  // namespace platform
