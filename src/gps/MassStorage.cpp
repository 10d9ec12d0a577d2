/*
 * Finds a receiver mounted as a disk and builds the import's file lists from it. FindBulkModeGPS
 * works out each volume's real root and looks for a device description that is a regular file
 * inside that root. The matching CGarminGPS reader fills the caller's description only after it
 * has succeeded on a throwaway one. Each list function joins a folder from the description to the
 * drive and passes it to AppendFiles, which walks it against the drive's real root and keeps the
 * names with the wanted extension.
 */
#include "gps/MassStorage.h"

#include "gps/records/BulkPaths.h"
#include "gps/records/GarminGPS.h"

#include <sys/stat.h>

namespace {

// A device file that is a regular file inside its volume.
bool DeviceFileAt(std::string const& p_strRoot, std::string const& p_strPath)
{
    // lstat reports a symbolic link as a link instead of following it, so S_ISREG turns links away
    // before the path is checked against the root.
    struct stat st;
    return lstat(p_strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && bulkpaths::StaysInside(p_strRoot, p_strPath);
}

void AppendFiles(CAsciiStringVector* p_plist, CGarminGPS* p_pGPS, std::string const& p_strFolder,
                 char const* p_szExtension)
{
    bulkpaths::WalkFolder(bulkpaths::RealRoot(p_pGPS->BulkDeviceDrive()), p_strFolder,
                          [&](std::string const& p_strFile) {
                              if (bulkpaths::HasExtension(p_strFile, p_szExtension))
                                  p_plist->AddString(p_strFile.c_str());
                          });
}

}  // namespace

bool FindBulkModeGPS(CGarminGPS* p_pGPS, platform::SVolumeSource const& p_volumes)
{
    const std::vector<std::string> vstrVolumes = platform::MountedVolumes(p_volumes);
    for (auto it = vstrVolumes.rbegin(); it != vstrVolumes.rend(); ++it) {
        const std::string strDrive = *it + "/";
        const std::string strRoot = bulkpaths::RealRoot(strDrive.c_str());
        // A volume whose root comes back empty is passed over.
        if (strRoot.empty())
            continue;
        // A pointer to the reader member, so that the trial and the caller's description are
        // filled by the same reader.
        bool (CGarminGPS::*pfnRead)(char const*) = nullptr;
        if (DeviceFileAt(strRoot, strDrive + "Garmin/GarminDevice.xml"))
            pfnRead = &CGarminGPS::SetBulkDeviceDrive;
        else if (DeviceFileAt(strRoot, strDrive + "Orograf/Orograf.xml"))
            pfnRead = &CGarminGPS::SetOrografBulkDeviceDrive;
        else
            continue;
        // Tried on a scratch description first, so that a malformed file
        // leaves nothing of itself in the caller's.
        CGarminGPS trial;
        if (!(trial.*pfnRead)(strDrive.c_str()))
            continue;
        (p_pGPS->*pfnRead)(strDrive.c_str());
        return true;
    }
    return false;
}

void GetOutputFromUnitFileNames(CAsciiStringVector* p_plist, CGarminGPS* p_pGPS)
{
    const std::string strFile = p_pGPS->OutputFromUnitPath();
    // The folder is the text up to and including the last slash. For example, "GPX/Current.gpx"
    // gives "GPX/". A path without a slash adds nothing to the list.
    const size_t iSlash = strFile.find_last_of('/');
    if (iSlash != std::string::npos)
        AppendFiles(p_plist, p_pGPS, strFile.substr(0, iSlash + 1), "gpx");
}

void GetUserDataSyncFileNames(CAsciiStringVector* p_plist, CGarminGPS* p_pGPS)
{
    const std::string strDrive = p_pGPS->BulkDeviceDrive();
    // Both folders go into the same list, the user-data files first.
    AppendFiles(p_plist, p_pGPS, strDrive + p_pGPS->UserDataSyncPath(), "gpx");
    AppendFiles(p_plist, p_pGPS, strDrive + p_pGPS->InputToUnitPath(), "gpx");
}

void GetFitnessHistoryFileNames(CAsciiStringVector* p_plist, CGarminGPS* p_pGPS)
{
    AppendFiles(p_plist, p_pGPS, std::string(p_pGPS->BulkDeviceDrive()) + p_pGPS->FitnessHistoryPath(), "tcx");
}
