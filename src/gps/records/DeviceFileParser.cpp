/*
 * One event-driven base reads both device files: each start tag pushes a kind, chosen by the
 * subclass's KindOf from the parent's kind and the tag name, and each end tag pops it and hands
 * the element's trimmed text to TakeText. The root gets eRoot whatever its name; an unknown tag
 * gets eOther (-1), and everything inside it stays eOther. Subclasses hold one entry's fields
 * until its closing element commits them to the receiver description.
 */
#include "gps/records/DeviceFileParser.h"

#include "gps/records/BulkPaths.h"
#include "gps/records/GarminGPS.h"

#include <cstdlib>
#include <cstring>

namespace {

struct SRule {
    int nParent;
    char const* szName;
    int nKind;
};

// The first rule with this parent and exactly this name wins; -1 (eOther) when none does.
template <size_t N>
int Lookup(SRule const (&p_rules)[N], int p_nParent, char const* p_szName)
{
    for (SRule const& rule : p_rules)
        if (rule.nParent == p_nParent && strcmp(rule.szName, p_szName) == 0)
            return rule.nKind;
    return -1;
}

// Slashes as backslashes: the setters turn them back, so both are taken.
CAsciiString Backslashed(CAsciiString p_str)
{
    p_str.Replace('/', "\\");
    return p_str;
}

}  // namespace

// The previous parse's state is dropped so the parser can be reused; the receiver description
// itself is not reset.
bool CDeviceFileParserBase::Parse(char const* p_pData, int p_nLength)
{
    Reset();
    m_vnStack.clear();
    m_strText = "";
    m_bDocumentStarted = false;
    m_parser.SetNotify(this);
    try {
        // An empty buffer (a file that vanished) is no document.
        if (!p_pData || p_nLength <= 0)
            return false;
        return m_parser.ParseMemory(p_pData, p_nLength) && m_parser.GetErrorCount() == 0;
    } catch (const CXmlParseError&) {
        return false;
    }
}

void CDeviceFileParserBase::StartElement(char const* p_szName)
{
    // Text is collected from the last start or end tag, so an element keeps only the text after
    // its last child.
    m_strText = "";
    if (!m_bDocumentStarted) {
        m_bDocumentStarted = true;
        m_vnStack.push_back(eRoot);
        return;
    }
    const int nParent = CurrentType();
    m_vnStack.push_back(nParent == eOther ? eOther : KindOf(nParent, p_szName));
}

void CDeviceFileParserBase::EndElement(char const*)
{
    if (!m_bDocumentStarted || m_vnStack.empty())
        return;
    const int nKind = m_vnStack.back();
    m_vnStack.pop_back();
    CAsciiString strText = m_strText;
    strText.Trim();
    m_strText = "";
    if (nKind != eOther)
        TakeText(nKind, strText);
}

// ---- The maker's file ----

int CGarminDeviceFileParser::KindOf(int p_nParent, char const* p_szName)
{
    // Each DataType opens with its flag cleared, so its Name must come before its File elements: a
    // File met while the flag is clear becomes eOther and nothing inside it is read.
    static constexpr SRule kRules[] = {
        {eRoot, "MassStorageMode", eMassStorageMode}, {eRoot, "Id", eID}, {eRoot, "Model", eModel},
        {eModel, "SoftwareVersion", eSoftwareVersion}, {eModel, "Description", eDescription},
        {eMassStorageMode, "DataType", eDataType}, {eDataType, "Name", eDataTypeName}, {eDataType, "File", eFile},
        {eFile, "Location", eLocation}, {eFile, "TransferDirection", eTransferDirection},
        {eLocation, "Path", ePath}, {eLocation, "BaseName", eBaseName}};
    const int nKind = Lookup(kRules, p_nParent, p_szName);
    if (nKind == eDataType)
        m_bWantedDataType = false;
    if (nKind == eFile && !m_bWantedDataType)
        return eOther;
    return nKind;
}

void CGarminDeviceFileParser::TakeText(int p_nKind, CAsciiString const& p_strText)
{
    switch (p_nKind) {
    // strtoll gives 0 for text that is not a number, and an id of 0 is never matched in the
    // supported-receiver file.
    case eID: m_pGPS->SetID(std::strtoll(p_strText, nullptr, 10)); return;
    case eDescription: m_pGPS->SetDescription(p_strText); return;
    case eSoftwareVersion: m_pGPS->SetSoftwareVersion(p_strText); return;
    case eDataTypeName:
        // The flag is set only when the name is one of these four, ignoring case; the name is then
        // kept to pick the File's setter.
        for (char const* sz : {"GPSData", "UserDataSync", "FitnessHistory", "FIT_TYPE_4"})
            if (p_strText.CompareNoCase(sz) == 0) {
                m_bWantedDataType = true;
                m_strDataTypeName = p_strText;
            }
        return;
    // The check runs on the text as read; a refusal sticks until the File's TransferDirection
    // ends.
    case ePath:
        m_strPath = Backslashed(p_strText);
        m_bPathRefused = m_bPathRefused || !bulkpaths::IsSafeRelative(p_strText);
        return;
    case eBaseName:
        m_strBaseName = p_strText;
        m_bPathRefused = m_bPathRefused || !bulkpaths::IsSafeRelative(p_strText) ||
                         p_strText.FindOneOf("/\\") >= 0;
        return;
    // TransferDirection closes the File: its folder, or for GPSData folder + BaseName + ".gpx",
    // goes to the setter chosen by direction and data type, and path, name and refusal are cleared
    // whether or not anything was taken. Example: Path Garmin/GPX and BaseName Current give
    // Garmin\GPX/Current.gpx, stored as drive + Garmin/GPX/Current.gpx.
    case eTransferDirection: {
        const CAsciiString strFolder = m_strPath + "/";
        if (!m_bPathRefused) {
            if (p_strText.CompareNoCase("InputToUnit") == 0) {
                m_pGPS->SetInputToUnitPath(strFolder);
            } else if (p_strText.CompareNoCase("OutputFromUnit") == 0) {
                if (m_strDataTypeName.CompareNoCase("GPSData") == 0)
                    m_pGPS->SetOutputFromUnitPath(strFolder + m_strBaseName + ".gpx");
                else if (m_strDataTypeName.CompareNoCase("FitnessHistory") == 0)
                    m_pGPS->SetFitnessHistoryPath(strFolder);
                else if (m_strDataTypeName.CompareNoCase("FIT_TYPE_4") == 0)
                    m_pGPS->SetActivitiesHistoryPath(strFolder);
            } else if (p_strText.CompareNoCase("InputOutput") == 0) {
                m_pGPS->SetUserDataSyncPath(strFolder);
            }
        }
        m_strPath = "";
        m_strBaseName = "";
        m_bPathRefused = false;
        return;
    }
    default: return;
    }
}

void CGarminDeviceFileParser::Reset()
{
    m_bWantedDataType = false;
    m_strDataTypeName = "";
    m_strPath = "";
    m_strBaseName = "";
    m_bPathRefused = false;
}

// ---- The program's own file ----

int COrografDeviceFileParser::KindOf(int p_nParent, char const* p_szName)
{
    static constexpr SRule kRules[] = {
        {eRoot, "Description", eDescription}, {eRoot, "Version", eVersion}, {eRoot, "UserData", eUserData},
        {eUserData, "InputToDevice", eInputToDevice}, {eUserData, "OutputFromDevice", eOutputFromDevice},
        {eInputToDevice, "Path", eInputPath}, {eInputToDevice, "Type", eInputType},
        {eOutputFromDevice, "Path", eOutputPath}, {eOutputFromDevice, "FileName", eFileName}};
    return Lookup(kRules, p_nParent, p_szName);
}

void COrografDeviceFileParser::TakeText(int p_nKind, CAsciiString const& p_strText)
{
    switch (p_nKind) {
    case eDescription: m_pGPS->SetDescription(p_strText); return;
    case eVersion: m_pGPS->SetSoftwareVersion(p_strText); return;
    case eInputPath:
        m_strInputPath = Backslashed(p_strText);
        m_bRefused = m_bRefused || !bulkpaths::IsSafeRelative(p_strText);
        return;
    case eOutputPath:
        m_strOutputPath = Backslashed(p_strText);
        m_bRefused = m_bRefused || !bulkpaths::IsSafeRelative(p_strText);
        return;
    case eFileName:
        m_strFileName = p_strText;
        m_bRefused = m_bRefused || !bulkpaths::IsSafeRelative(p_strText) || p_strText.FindOneOf("/\\") >= 0;
        return;
    // The end of InputToDevice or OutputFromDevice commits what its children set unless one was
    // refused, then clears the refusal.
    case eInputToDevice:
        if (!m_bRefused)
            m_pGPS->SetInputToUnitPath(m_strInputPath + "/");
        m_bRefused = false;
        return;
    case eOutputFromDevice:
        if (!m_bRefused)
            m_pGPS->SetOutputFromUnitPath(m_strOutputPath + "/" + m_strFileName);
        m_bRefused = false;
        return;
    default: return;
    }
}

void COrografDeviceFileParser::Reset()
{
    m_strFileName = "";
    m_strOutputPath = "";
    m_strInputPath = "";
    m_bRefused = false;
}
