#pragma once
// Writing a file whole or not at all, as every file the program writes for
// its user is written: the content goes into a new file beside the target,
// reaches the disk, and only then is renamed over the target, so a failure
// or a crash never leaves half a file under the real name. The result has
// the mode of a file newly made under the process's umask or, when it
// replaces a file, that file's mode (and group, where the user may keep it).

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// p_fnWrite fills the new file, given its path (the file exists, is empty
// and has its final mode for group and others already); it answers false
// when it could not. Missing folders above the target are made. A link is
// followed to the file it names; a target that is anything else but a file
// (a folder, a device, a link to nothing) is not replaced. A path without a
// "/" or ending in one is refused; any other relative path is taken from
// the current folder. When the answer is false the target is as it was and
// the new file is gone; folders made on the way stay.
bool WriteFileWhole(const std::string& p_strPath, const std::function<bool(const std::string&)>& p_fnWrite);
bool WriteFileWhole(const std::string& p_strPath, const void* p_pData, size_t p_nSize);

// The system's error number (errno) of the last WriteFileWhole of this
// thread that failed, 0 after one that succeeded or when the failure had no
// system error (the writer refused). errno itself also holds it after a
// failed WriteFileWhole.
int LastWriteError();
// The system's reason for an error number, in English like the program's
// messages ("No space left on device"), whatever the user's language.
std::string ErrorReason(int p_nError);

// Test seam: the rename that puts the new file in place (a full disk, a
// folder that went). Returns the previous function; null restores rename.
using FileRenameFunction = int (*)(char const* p_szFrom, char const* p_szTo);
FileRenameFunction SetFileRenameFunction(FileRenameFunction p_pfn);

}  // namespace platform
