// The user feature's XML object form: the content of XMLF files and what the
// GPX and TCX readers build before they become features.

#include "features/DatabaseObjectCollection.h"
#include "features/ExchangeFile.h"
#include "features/UserFeature.h"
#include "foundation/XmlObjectDocument.h"

namespace {

// Line features keep their geometry in m_path, so both the save and the load use this test to
// decide whether the "Path" collection is written or read.
bool IsLineType(TFeatureType p_nType)
{
    return FeatureClass(p_nType) == eFeatureClassLine;
}

}  // namespace

// Writes each field as a named property of the object. Path and root are always written in WGS84,
// and "Grid" records that, so LoadFromXmlObject reads the coordinates back without conversion.
void CUserFeature::SaveToXmlObject(CXmlObject* p_pObject)
{
    p_pObject->SetProperty("Name", Name());
    p_pObject->SetProperty("Description", Description());
    p_pObject->SetProperty("Group1", Group1());
    p_pObject->SetProperty("Group2", Group2());
    // The line test comes first, so a line type never writes "NavigationPoints". A feature that is
    // neither a line nor a navigation route writes only its "Root".
    if (IsLineType(m_nType))
        p_pObject->SetProperty("Path", m_path.AsXmlObjectCollection("WGS84"));
    else if (IsNavigationRoute())
        p_pObject->SetProperty("NavigationPoints", NavigationPointsAsXmlObjectCollection());
    p_pObject->SetProperty("Root", m_wpointRoot.AsXmlObjectCollection("WGS84"));
    p_pObject->SetProperty("ShortName", ShortName());
    p_pObject->SetProperty("DontShowNameOnMap", m_bDontShowNameOnMap);
    p_pObject->SetProperty("HideOnPrintout", m_bHideOnPrintout);
    p_pObject->SetProperty("HideOnScreen", m_bHideOnScreen);
    p_pObject->SetProperty("FontColor", static_cast<int>(m_nFontColor));
    p_pObject->SetProperty("TrackColor", static_cast<int>(m_nTrackColor));
    p_pObject->SetProperty("FontSize", static_cast<int>(m_nFontSize));
    p_pObject->SetProperty("ReportPrintOrder", static_cast<int>(m_nReportPrintOrder));
    p_pObject->SetProperty("Symbol", static_cast<int>(m_nSymbol));
    p_pObject->SetProperty("Type", FeatureFriendlyType(m_nType));
    p_pObject->SetProperty("GPSColor", static_cast<int>(m_nGPSColor));
    p_pObject->SetProperty("GPSProximity", static_cast<int>(m_nGPSProximity));
    p_pObject->SetProperty("Grid", "WGS84");
    // The property is written only when there are photo paths, so a feature without photos has no
    // "PhotoPaths" entry in the object.
    if (m_listPhotoPaths.GetSize() > 0)
        p_pObject->SetProperty("PhotoPaths", m_listPhotoPaths.AsCommaText());
    p_pObject->SetProperty("Layout", static_cast<int>(m_nLayout));
    p_pObject->SetProperty("LineStyle", static_cast<int>(m_nLineStyle));
    p_pObject->SetProperty("url", Url());
    p_pObject->SetProperty("PopupFile", PopupFile());
    p_pObject->SetProperty("Alpha", static_cast<int>(m_nAlpha));
    p_pObject->SetProperty("FlyPitchAngle", static_cast<int>(m_nFlyPitchAngle));
    p_pObject->SetProperty("FlySpeed", static_cast<int>(m_nFlySpeed));
    p_pObject->SetProperty("FlyClearance", static_cast<int>(m_nFlyClearance));
    p_pObject->SetProperty("PresentPoint", m_bPresentPoint);
}

// Each route point is saved with SaveToXmlObject into a nested object. Items that are not
// CUserFeature are skipped, so the collection can hold fewer objects than NavigationPoints() has.
CXmlObjectCollection* CUserFeature::NavigationPointsAsXmlObjectCollection()
{
    CXmlObjectCollection* pCollection = NewUserFeatureXmlCollection(nullptr);
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    for (int i = 0; i < pPoints->Count(); ++i)
        if (auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i)))
            pPoint->SaveToXmlObject(pCollection->CreateXmlObject());
    return pCollection;
}

// Mirrors SaveToXmlObject. The order of steps matters: the type must be set before the geometry
// block, because IsLineType and IsNavigationRoute decide which collection is read.
void CUserFeature::LoadFromXmlObject(CXmlObject* p_pObject)
{
    SetName(p_pObject->AsString("Name"));
    m_strDescription = p_pObject->AsString("Description");
    m_strGroup1 = p_pObject->AsString("Group1");
    m_strGroup2 = p_pObject->AsString("Group2");
    m_strShortName = p_pObject->AsString("ShortName");
    m_bDontShowNameOnMap = p_pObject->AsBoolean("DontShowNameOnMap");
    m_bHideOnPrintout = p_pObject->AsBoolean("HideOnPrintout");
    m_bHideOnScreen = p_pObject->AsBoolean("HideOnScreen");
    // Only the colours fall back to 0 when the property is absent. The other integer properties
    // take whatever AsInteger returns.
    m_nFontColor = p_pObject->HasProperty("FontColor") ? static_cast<uint32_t>(p_pObject->AsInteger("FontColor")) : 0;
    m_nTrackColor =
        p_pObject->HasProperty("TrackColor") ? static_cast<uint32_t>(p_pObject->AsInteger("TrackColor")) : 0;
    m_nFontSize = p_pObject->AsInteger("FontSize");
    m_nReportPrintOrder = p_pObject->AsInteger("ReportPrintOrder");
    SetType(TypeFromName(p_pObject->AsString("Type")));
    m_nSymbol = p_pObject->AsInteger("Symbol");
    m_nGPSColor = static_cast<TGPSColor>(p_pObject->AsInteger("GPSColor"));
    m_nGPSProximity = p_pObject->AsInteger("GPSProximity");
    m_listPhotoPaths.SetAsCommaText(p_pObject->AsString("PhotoPaths"));
    // "WGS84" in any letter case means no conversion is needed (eProjNone). Any other grid value
    // makes the path and root be read as NZMG.
    const EProjection projGrid = p_pObject->AsString("Grid").CompareNoCase("WGS84") == 0 ? eProjNone : eProjNZMG;
    if (IsLineType(m_nType))
        m_path.LoadFromXmlObjectCollection(p_pObject->AsXmlObjectCollection("Path"), projGrid);
    else if (IsNavigationRoute())
        LoadNavigationPointsFromXmlObjectCollection(p_pObject->AsXmlObjectCollection("NavigationPoints"));
    m_wpointRoot.LoadFromXmlObjectCollection(p_pObject->AsXmlObjectCollection("Root"), projGrid);
    m_nLayout = static_cast<ELayout>(p_pObject->AsInteger("Layout"));
    m_nLineStyle = static_cast<ELineStyle>(p_pObject->AsInteger("LineStyle"));
    m_strUrl = p_pObject->AsString("url");
    m_strPopupFile = p_pObject->AsString("PopupFile");
    m_nAlpha = p_pObject->AsInteger("Alpha");
    m_nFlyPitchAngle = p_pObject->AsInteger("FlyPitchAngle");
    m_nFlySpeed = p_pObject->AsInteger("FlySpeed");
    m_nFlyClearance = p_pObject->AsInteger("FlyClearance");
    m_bPresentPoint = p_pObject->AsBoolean("PresentPoint");
    // The bounds are marked stale because root and path were just replaced. SetProjection is then
    // called with the feature's current projection.
    m_bBoundsValid = false;
    SetProjection(m_proj);
}

// Rebuilds the route from the objects. Each object becomes a new CUserFeature that is added to
// NavigationPoints(), and its root is appended to m_path, so the path lists the points' roots in
// the same order.
void CUserFeature::LoadNavigationPointsFromXmlObjectCollection(CXmlObjectCollection* p_pCollection)
{
    CDatabaseObjectCollection* pPoints = NavigationPoints();
    pPoints->Clear();
    m_path.Clear();
    // Both lists are already cleared, so a missing collection leaves an empty route rather than
    // the old points.
    if (!p_pCollection)
        return;
    for (int i = 0; i < p_pCollection->Count(); ++i) {
        auto* pPoint = new CUserFeature();
        pPoint->LoadFromXmlObject(p_pCollection->Item(i));
        pPoints->Add(pPoint);
        m_path.Add(pPoint->Root());
    }
}
