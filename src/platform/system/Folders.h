#pragma once
// Where the system's folders lie on Linux. The per-user data folders are the
// XDG folders: settings go in the configuration home, maps and other data in
// the data home; Documents is the user's documents folder.
// What the program keeps of its windows (frames) goes in the state home, so
// the settings folder holds only the named states.
// The layout below each folder is the caller's.

#include <string>

namespace platform {

enum class EFolder {
    Home,                // $HOME (or the password database's home)
    Preferences,         // $XDG_CONFIG_HOME, else ~/.config
    ApplicationSupport,  // $XDG_DATA_HOME, else ~/.local/share
    Documents,           // $XDG_DOCUMENTS_DIR, else user-dirs.dirs, else ~/Documents
    State,               // $XDG_STATE_HOME, else ~/.local/state
};

// The program's own folder in the state home: "<State>/Orograf", made when
// p_bCreate. Without a trailing "/".
std::string StateFolder(bool p_bCreate = true);

// The folder's absolute path without a trailing "/". With p_bCreate the folder
// and its missing parents are made (mode 0700 for new levels); the path is
// returned even when creating fails.
std::string FolderPath(EFolder p_eFolder, bool p_bCreate = true);

// The temporary folder ($TMPDIR, else /tmp), always ending in "/".
std::string TemporaryFolder();

// The running program's file.
std::string ExecutablePath();

// The read-only resources folder: $OROGRAF_RESOURCES when set, else
// "resources" beside the executable (build tree), else ../share/orograf
// (install tree). Without a trailing "/"; empty when none exists.
std::string ResourceFolder();

// Makes a folder and every missing parent; true when it exists afterwards.
bool MakeFolders(const std::string& p_strPath);

}  // namespace platform
