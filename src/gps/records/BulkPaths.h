#pragma once
// Paths on a receiver mounted as a disk. What its device file names is
// outside input: every folder and file is resolved and kept under the
// volume's real root, and walks never follow a link.

#include "foundation/StringLists.h"

#include <functional>
#include <string>

namespace bulkpaths {

// The drive's real path, empty when it cannot be resolved.
std::string RealRoot(char const* p_szDrive);
// A text of the device file that may be joined to the drive: not absolute
// (no leading separator or "X:"), no ".." component with either separator.
bool IsSafeRelative(char const* p_sz);
// The path, existing or not, lies under the root: its deepest existing
// ancestor resolves there and what follows has no "..".
bool StaysInside(std::string const& p_strRoot, std::string const& p_strPath);
// One level: folder + name of every entry that is not a link.
void ListFolder(std::string const& p_strRoot, std::string const& p_strFolder, CAsciiStringVector* p_plist);
// Every file below the folder (folder + relative path), links neither
// followed nor listed.
void WalkFolder(std::string const& p_strRoot, std::string const& p_strFolder,
                std::function<void(std::string const&)> const& p_fnFile);
// The path ends with the extension (without the dot), ignoring case.
bool HasExtension(std::string const& p_strPath, char const* p_szExtension);

}  // namespace bulkpaths
