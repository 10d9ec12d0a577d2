#include "gps/records/GarminGPS.h"

#include "foundation/SystemUtilities.h"
#include "foundation/XmlObjectDocument.h"
#include "gps/records/GpsSymbols.h"

#include <memory>

CGarminGPS::CGarminGPS()
    : m_nID(0), m_nMaxTrackPoints(0), m_nMaxRoutePoints(0), m_nMaxPointName(0), m_nMaxTrackName(0),
      m_nMaxRouteName(0), m_nMaxTracks(0), m_nPauseBetweenTracks(0), m_bExtendedCharSet(false),
      m_bMappingGPS(false), m_bCmtBug(false)
{
}

bool CGarminGPS::GetProtocolsFromXML()
{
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
    } catch (CAsciiString* pstrError) {
        delete pstrError;
        return false;
    }
    CXmlObjectCollection* pModels = document.Collection("GarminProtocols");
    if (pModels == nullptr)
        return false;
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
