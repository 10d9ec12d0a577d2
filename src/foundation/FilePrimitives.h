#pragma once
// Basic file operations on POSIX paths (UTF-8): existence, deletion, creating a
// file with its missing folders, and replacing a file's content as one step.

#include "platform/system/WholeFile.h"

#include <cstddef>
#include <string>

bool FileExists(char const* p_szPath);

// Why a file's bytes, or a folder's list, cannot be read, in the system's
// words as the C locale gives them ("Permission denied", "Is a directory",
// "Not a directory"); empty when they can be read or nothing is there.
std::string FileReadFailure(char const* p_szPath);
std::string FolderReadFailure(char const* p_szPath);
// The absolute path a name leads to: every symbolic link followed, also
// one that names something not there yet, "." and ".." taken as the system
// takes them, and the missing rest kept as written. A relative name starts
// at the current folder. Empty for an empty name or a loop of links.
std::string ResolvedPath(char const* p_szPath);
// Whether the two paths name one file: the same file (device and inode)
// when both exist, else the same resolved path (ResolvedPath), so that a
// link to a file not written yet names that file.
bool SameFile(char const* p_szA, char const* p_szB);
// Deletes a file or an empty folder; false when nothing was deleted.
bool DeleteFile(char const* p_szPath);
// Creates the path's missing parent folders, then the last component: a file
// open for writing when its name has a ".", else a folder. Returns the open
// file's descriptor (the caller closes it), or 0 for anything else.
int CreateFile(char const* p_szPath);

// Creates a folder and every missing folder above it; true when it exists afterwards.
bool CreateFolders(char const* p_szFolder);

// Writes the bytes whole or not at all (platform::WriteFileWhole): the old
// file stays untouched unless the whole new content is in place, and a
// replaced file keeps its mode.
bool ReplaceFileContent(char const* p_szPath, void const* p_pData, size_t p_nSize);

// Test seam: the rename that puts the new content in place.
using platform::FileRenameFunction;
using platform::SetFileRenameFunction;
