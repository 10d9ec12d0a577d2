/*
 * Fills and queries the receiver description. GetProtocolsFromXML finds the receiver's entry in
 * the supported-receiver file by id or description and takes its limits, flags and protocol lists.
 * For a receiver mounted as a disk, the drive is stored, a device file is parsed whose folders
 * arrive through the path setters, and then the lookup runs; the folder queries join drive and
 * folder and pass them to bulkpaths, which keeps them under the volume's real root.
 */
#include "gps/records/GarminGPS.h"

#include "foundation/FileMapper.h"
#include "foundation/FilePrimitives.h"
#include "foundation/SystemUtilities.h"
#include "gps/records/BulkPaths.h"
#include "gps/records/DeviceFileParser.h"
#include "foundation/XmlObjectDocument.h"
#include "gps/records/GpsSymbols.h"

#include <memory>
#include <string>

#include <sys/stat.h>

// Limits are zero and the lists empty until a lookup finds the receiver, so Supported is false
// until then.
CGarminGPS::CGarminGPS()
    : m_nID(0), m_nMaxTrackPoints(0), m_nMaxRoutePoints(0), m_nMaxPointName(0), m_nMaxTrackName(0),
      m_nMaxRouteName(0), m_nMaxTracks(0), m_nPauseBetweenTracks(0), m_bExtendedCharSet(false),
      m_bMappingGPS(false), m_bCmtBug(false)
{
}

bool CGarminGPS::GetProtocolsFromXML()
{
    // The resource path is returned on the heap and owned here.
    std::unique_ptr<CAsciiString> pstrPath(GetResourcePath());
    CAsciiString strPath(*pstrPath);
    strPath += kszGPSProtocolsFile;
    return GetProtocolsFromXML(strPath);
}

namespace {

void AppendIDs(CXmlObjectCollection* p_pCollection, CAsciiStringVector& p_list)
{
    for (int i = 0; i < p_pCollection->Count(); ++i)
        p_list.AddString(p_pCollection->Item(i)->AsString("ID"));
}

}  // namespace

bool CGarminGPS::GetProtocolsFromXML(char const* p_szPath)
{
    CXmlObjectDocument document;
    document.SetDocumentName("GPSProtocols");
    try {
        if (!document.LoadFromFile(p_szPath))
            return false;
    } catch (const CXmlParseError&) {
        return false;
    }
    CXmlObjectCollection* pModels = document.Collection("GarminProtocols");
    if (pModels == nullptr)
        return false;
    // Only the first matching entry decides; an id of 0 or an empty description never matches.
    // Limits and flags are set before the lists are checked, so a false return can still leave
    // them set, and the lists are appended to, so a second lookup adds the IDs again.
    for (int i = 0; i < pModels->Count(); ++i) {
        CXmlObject* pModel = pModels->Item(i);
        const bool bMatch = (m_nID != 0 && m_nID == pModel->AsLongLong("ID")) ||
                            (!m_strDescription.IsEmpty() &&
                             pModel->AsString("Description").CompareNoCase(m_strDescription) == 0);
        if (!bMatch)
            continue;
        m_nMaxTrackPoints = pModel->AsInteger("MaxTrackPoints");
        m_nMaxRoutePoints = pModel->AsInteger("MaxRoutePoints");
        m_nMaxTracks = pModel->AsInteger("MaxTracks");
        m_nMaxTrackName = pModel->AsInteger("MaxTrackName");
        m_nMaxPointName = pModel->AsInteger("MaxPointName");
        m_nMaxRouteName = pModel->AsInteger("MaxRouteName");
        m_nPauseBetweenTracks = pModel->AsInteger("PauseBetweenTracks");
        m_bExtendedCharSet = pModel->AsBoolean("ExtendedCharSet");
        m_bMappingGPS = pModel->AsBoolean("MappingGPS");
        m_bCmtBug = pModel->AsBoolean("CmtBug");
        CXmlObjectCollection* pImport = pModel->AsXmlObjectCollection("ImportProtocols");
        if (pImport == nullptr)
            return false;
        AppendIDs(pImport, m_lstImport);
        CXmlObjectCollection* pExport = pModel->AsXmlObjectCollection("ExportProtocols");
        if (pExport == nullptr)
            return false;
        AppendIDs(pExport, m_lstExport);
        return true;
    }
    return false;
}

CGarminGPS& CGarminGPS::Assign(CGarminGPS& p_gps)
{
    m_strDescription = p_gps.m_strDescription;
    m_nID = p_gps.m_nID;
    m_lstImport.Assign(&p_gps.m_lstImport);
    m_lstExport.Assign(&p_gps.m_lstExport);
    m_nMaxTrackPoints = p_gps.m_nMaxTrackPoints;
    m_nMaxRoutePoints = p_gps.m_nMaxRoutePoints;
    m_nMaxPointName = p_gps.m_nMaxPointName;
    m_nMaxTrackName = p_gps.m_nMaxTrackName;
    m_nMaxRouteName = p_gps.m_nMaxRouteName;
    m_nMaxTracks = p_gps.m_nMaxTracks;
    m_nPauseBetweenTracks = p_gps.m_nPauseBetweenTracks;
    m_bExtendedCharSet = p_gps.m_bExtendedCharSet;
    m_bMappingGPS = p_gps.m_bMappingGPS;
    m_bCmtBug = p_gps.m_bCmtBug;
    return *this;
}

int CGarminGPS::IndexOfGPXColor(char const* p_szName)
{
    return ::IndexOfGPXColor(p_szName);
}

// ---- A receiver mounted as a disk ----

namespace {

CAsciiString Slashed(char const* p_sz)
{
    CAsciiString str(p_sz ? p_sz : "");
    str.Replace('\\', "/");
    return str;
}

template <class TParser>
bool ReadDeviceFile(CGarminGPS* p_pGPS, char const* p_szFile)
{
    CFileMapper file(p_szFile);
    TParser parser(p_pGPS);
    // The lookup runs whatever the parse gave, so an id or description read before a fault still
    // finds the receiver; only the parse result is returned.
    const bool bRead = parser.Parse(reinterpret_cast<char const*>(file.Memory()), file.Length());
    p_pGPS->GetProtocolsFromXML();
    return bRead;
}

// Null parts count as empty; folders are stored relative with a trailing slash, so plain
// concatenation gives drive + folder.
std::string Joined(char const* p_szDrive, char const* p_szFolder)
{
    return std::string(p_szDrive ? p_szDrive : "") + (p_szFolder ? p_szFolder : "");
}

}  // namespace

void CGarminGPS::SetOutputFromUnitPath(char const* p_sz)
{
    // Unlike the other setters this stores drive + path, using the drive as set at the time of the
    // call.
    m_strOutputFromUnitPath = m_strBulkDeviceDrive + Slashed(p_sz);
}

void CGarminGPS::SetInputToUnitPath(char const* p_sz)
{
    m_strInputToUnitPath = Slashed(p_sz);
}

void CGarminGPS::SetUserDataSyncPath(char const* p_sz)
{
    m_strUserDataSyncPath = Slashed(p_sz);
}

void CGarminGPS::SetFitnessHistoryPath(char const* p_sz)
{
    m_strFitnessHistoryPath = Slashed(p_sz);
}

void CGarminGPS::SetActivitiesHistoryPath(char const* p_sz)
{
    m_strActivitiesHistoryPath = Slashed(p_sz);
}

bool CGarminGPS::SetBulkDeviceDrive(char const* p_szDrive)
{
    // The drive is stored before parsing so SetOutputFromUnitPath can prefix it; the device file
    // name is joined directly, so the drive must end with a slash.
    m_strBulkDeviceDrive = p_szDrive ? p_szDrive : "";
    return ReadDeviceFile<CGarminDeviceFileParser>(this, m_strBulkDeviceDrive + "Garmin/GarminDevice.xml");
}

bool CGarminGPS::SetOrografBulkDeviceDrive(char const* p_szDrive)
{
    m_strBulkDeviceDrive = p_szDrive ? p_szDrive : "";
    return ReadDeviceFile<COrografDeviceFileParser>(this, m_strBulkDeviceDrive + "Orograf/Orograf.xml");
}

std::string CGarminGPS::BulkExportFolder() const
{
    return Joined(m_strBulkDeviceDrive, m_strInputToUnitPath);
}

CAsciiString* CGarminGPS::GetAvailableBulkFileName()
{
    // An unresolvable drive gives an empty root, which StaysInside rejects. Otherwise Z1.gpx,
    // Z2.gpx and so on are tried and the first name lstat fails on is returned; the caller owns
    // the string.
    const std::string strRoot = bulkpaths::RealRoot(m_strBulkDeviceDrive);
    const std::string strFolder = BulkExportFolder();
    if (!bulkpaths::StaysInside(strRoot, strFolder))
        return nullptr;
    for (long long n = 1;; ++n) {
        const std::string strName = strFolder + "Z" + std::to_string(n) + ".gpx";
        struct stat st;
        // A dangling link counts as taken.
        if (lstat(strName.c_str(), &st) != 0)
            return new CAsciiString(strName.c_str());
    }
}

void CGarminGPS::GetUserDataSyncFileNames(CAsciiStringVector* p_plist)
{
    const std::string strRoot = bulkpaths::RealRoot(m_strBulkDeviceDrive);
    // Both folders go into one list, user-data sync first; an empty path is skipped rather than
    // listing the drive itself.
    if (!m_strUserDataSyncPath.IsEmpty())
        bulkpaths::ListFolder(strRoot, Joined(m_strBulkDeviceDrive, m_strUserDataSyncPath), p_plist);
    if (!m_strInputToUnitPath.IsEmpty())
        bulkpaths::ListFolder(strRoot, Joined(m_strBulkDeviceDrive, m_strInputToUnitPath), p_plist);
}

void CGarminGPS::GetFitnessHistoryFileNames(CAsciiStringVector* p_plist)
{
    // Here an empty folder path lists the drive's top level.
    bulkpaths::ListFolder(bulkpaths::RealRoot(m_strBulkDeviceDrive),
                          Joined(m_strBulkDeviceDrive, m_strFitnessHistoryPath), p_plist);
}

void CGarminGPS::GetActivitiesHistoryFileNames(CAsciiStringVector* p_plist)
{
    bulkpaths::ListFolder(bulkpaths::RealRoot(m_strBulkDeviceDrive),
                          Joined(m_strBulkDeviceDrive, m_strActivitiesHistoryPath), p_plist);
}

namespace {

// The GPX files of the list modified at or before the date.
template <class F>
void ForEachOldGpx(CAsciiStringVector const& p_list, double p_dDate, F p_fn)
{
    for (int i = 0; i < p_list.Count(); ++i) {
        char const* szPath = p_list.GetAtConst(i);
        struct stat st;
        // Only ".gpx" names that lstat shows as regular files are checked, so links are skipped; a
        // false return from the callback stops the loop.
        if (!bulkpaths::HasExtension(szPath, "gpx") || lstat(szPath, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (static_cast<double>(GetFileModifiedDate(szPath)) <= p_dDate && !p_fn(szPath))
            return;
    }
}

}  // namespace

bool CGarminGPS::HasBulkModeFeatures(double p_dDate)
{
    CAsciiStringVector list;
    GetUserDataSyncFileNames(&list);
    bool bFound = false;
    // Stops at the first old file found.
    ForEachOldGpx(list, p_dDate, [&bFound](char const*) {
        bFound = true;
        return false;
    });
    return bFound;
}

void CGarminGPS::DeleteBulkModeFeatures(double p_dDate)
{
    CAsciiStringVector list;
    GetUserDataSyncFileNames(&list);
    // Always returns true, so every old file is deleted.
    ForEachOldGpx(list, p_dDate, [](char const* p_szPath) {
        DeleteFile(p_szPath);
        return true;
    });
}
