#pragma once
// CGarminGPS: the receiver the program talks to: who it is, how it was
// reached, and what it can do. The limits, quirk flags and protocol lists
// come from the program's own "/GPSProtocols.xml", looked up by product id
// or description.

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"

class CGarminGPS {

public:
    CGarminGPS();
    CGarminGPS(CGarminGPS const&) = delete;
    CGarminGPS& operator=(CGarminGPS const&) = delete;

    char const* Description() const { return m_strDescription; }
    char const* SoftwareVersion() const { return m_strSoftwareVersion; }
    long long ID() const { return m_nID; }
    char const* Connection() const { return m_strConnection; }
    char const* BulkDeviceDrive() const { return m_strBulkDeviceDrive; }
    char const* OutputFromUnitPath() const { return m_strOutputFromUnitPath; }
    char const* InputToUnitPath() const { return m_strInputToUnitPath; }
    char const* UserDataSyncPath() const { return m_strUserDataSyncPath; }
    char const* FitnessHistoryPath() const { return m_strFitnessHistoryPath; }
    char const* ActivitiesHistoryPath() const { return m_strActivitiesHistoryPath; }
    int MaxTrackPoints() const { return m_nMaxTrackPoints; }
    int MaxRoutePoints() const { return m_nMaxRoutePoints; }
    int MaxPointName() const { return m_nMaxPointName; }
    int MaxTrackName() const { return m_nMaxTrackName; }
    int MaxRouteName() const { return m_nMaxRouteName; }
    int MaxTracks() const { return m_nMaxTracks; }
    int PauseBetweenTracks() const { return m_nPauseBetweenTracks; }
    bool ExtendedCharSet() const { return m_bExtendedCharSet; }
    bool MappingGPS() const { return m_bMappingGPS; }
    bool CmtBug() const { return m_bCmtBug; }
    CAsciiStringVector const& ImportProtocols() const { return m_lstImport; }
    CAsciiStringVector const& ExportProtocols() const { return m_lstExport; }

    void SetDescription(char const* p_sz) { m_strDescription = p_sz ? p_sz : ""; }
    void SetID(long long p_nID) { m_nID = p_nID; }
    void SetConnection(char const* p_sz) { m_strConnection = p_sz ? p_sz : ""; }
    void SetSoftwareVersion(char const* p_sz) { m_strSoftwareVersion = p_sz ? p_sz : ""; }
    // The folders of a receiver mounted as a disk, each with backslashes
    // turned into slashes: relative to the drive, but the output-from-unit
    // file, which is stored with the drive before it.
    void SetOutputFromUnitPath(char const* p_sz);
    void SetInputToUnitPath(char const* p_sz);
    void SetUserDataSyncPath(char const* p_sz);
    void SetFitnessHistoryPath(char const* p_sz);
    void SetActivitiesHistoryPath(char const* p_sz);

    // A receiver mounted as a disk: stores the drive (its folder with a
    // trailing slash), reads drive + "Garmin/GarminDevice.xml" (or, for the
    // second, drive + "Orograf/Orograf.xml") and looks the receiver up in
    // the supported-receiver file. False when the device file could not be
    // read or is malformed.
    bool SetBulkDeviceDrive(char const* p_szDrive);
    bool SetOrografBulkDeviceDrive(char const* p_szDrive);
    // The first "Z" + n + ".gpx" in the input-to-unit folder under which
    // nothing exists; null when that folder leaves the volume.
    CAsciiString* GetAvailableBulkFileName();
    // Drive + the input-to-unit folder: where exports are written.
    std::string BulkExportFolder() const;
    // The entries (links left out) one level inside drive + the folder.
    void GetUserDataSyncFileNames(CAsciiStringVector* p_plist);
    void GetFitnessHistoryFileNames(CAsciiStringVector* p_plist);
    void GetActivitiesHistoryFileNames(CAsciiStringVector* p_plist);
    // GPX files of the user-data list modified at or before the date (days).
    bool HasBulkModeFeatures(double p_dDate);
    void DeleteBulkModeFeatures(double p_dDate);

    // Found in the supported-receiver file with its lists.
    bool Supported() const { return m_lstImport.Count() > 0; }
    bool ImportSupports(char const* p_szID) const { return m_lstImport.IndexOf(p_szID) >= 0; }
    bool ExportSupports(char const* p_szID) const { return m_lstExport.IndexOf(p_szID) >= 0; }

    // Looks the receiver up in the resource "/GPSProtocols.xml" (or the given
    // file) and appends its limits, flags and lists; false when the file
    // cannot be read, the receiver is not in it, or its entry lacks a list.
    bool GetProtocolsFromXML();
    bool GetProtocolsFromXML(char const* p_szPath);

    // Copies the identity, lists, limits and flags (not the connection, the
    // software version or the mass-storage paths).
    CGarminGPS& Assign(CGarminGPS& p_gps);

    static int IndexOfGPXColor(char const* p_szName);

private:
    CAsciiString m_strDescription;
    CAsciiString m_strSoftwareVersion;
    CAsciiString m_strBulkDeviceDrive;
    CAsciiString m_strOutputFromUnitPath;
    CAsciiString m_strInputToUnitPath;
    CAsciiString m_strUserDataSyncPath;
    CAsciiString m_strFitnessHistoryPath;
    CAsciiString m_strActivitiesHistoryPath;
    CAsciiString m_strConnection;
    long long m_nID;
    CAsciiStringVector m_lstImport;
    CAsciiStringVector m_lstExport;
    int m_nMaxTrackPoints;
    int m_nMaxRoutePoints;
    int m_nMaxPointName;
    int m_nMaxTrackName;
    int m_nMaxRouteName;
    int m_nMaxTracks;
    int m_nPauseBetweenTracks;
    bool m_bExtendedCharSet;
    bool m_bMappingGPS;
    bool m_bCmtBug;
};

// The name of the supported-receiver file in the resource folder.
inline constexpr char kszGPSProtocolsFile[] = "/GPSProtocols.xml";
