/*
 * Serialises a collection of user features into a GPX 1.1 document held in a byte stream, then
 * saves that stream to a file. WriteToStream writes the gpx element with its namespace bindings
 * and makes three passes over the collection, one per feature class, asking each matching feature
 * to save itself. SaveToGPX picks the wpt, rte or trk shape, SaveAttributesToGPX writes the shared
 * child elements and the extensions block, and SavePointToGPX completes an already opened point
 * tag with coordinates, elevation and time.
 */
#include "features/GPXFileWriter.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/DateTime.h"
#include "foundation/SystemUtilities.h"
#include "gps/records/GpsSymbols.h"
#include "platform/system/NumberText.h"

#include <cstring>
#include <memory>

namespace {

// Coordinate units per half turn: a stored value of 2^31 is 180 degrees, so 1073741824 units print
// as 90.00000.
constexpr double kTwoTo31 = 2147483648.0;

void Chars(CByteStream* p_pStream, char const* p_sz)
{
    p_pStream->WriteChars(p_sz);
}

void Number(CByteStream* p_pStream, int p_n)
{
    Chars(p_pStream, platform::FormatNumber("%d", p_n).c_str());
}

// <name>text</name> and a line end.
void TextElement(CByteStream* p_pStream, char const* p_szName, char const* p_szText)
{
    Chars(p_pStream, "<");
    Chars(p_pStream, p_szName);
    Chars(p_pStream, ">");
    // The text is escaped and cleaned by WriteText, but the element name is written as given, so
    // it must already be a valid XML name.
    CGPXFileWriter::WriteText(p_pStream, p_szText);
    Chars(p_pStream, "</");
    Chars(p_pStream, p_szName);
    Chars(p_pStream, ">\r\n");
}

// One of the program's own extension elements.
void OwnElement(CByteStream* p_pStream, char const* p_szName, char const* p_szText)
{
    Chars(p_pStream, "<");
    Chars(p_pStream, p_szName);
    // The element binds the default namespace itself, so it lands in the program's namespace
    // wherever it is nested.
    Chars(p_pStream, " xmlns=\"");
    Chars(p_pStream, CGPXFileWriter::kszOwnNamespace);
    Chars(p_pStream, "\">");
    CGPXFileWriter::WriteText(p_pStream, p_szText);
    Chars(p_pStream, "</");
    Chars(p_pStream, p_szName);
    Chars(p_pStream, ">\r\n");
}

void OwnNumber(CByteStream* p_pStream, char const* p_szName, int p_n)
{
    OwnElement(p_pStream, p_szName, platform::FormatNumber("%d", p_n).c_str());
}

// Only the colour's GPX name is written; the gpxx prefix must be bound by an enclosing element.
void DisplayColor(CByteStream* p_pStream, TGPSColor p_color)
{
    Chars(p_pStream, "<gpxx:DisplayColor>");
    Chars(p_pStream, GPSColorGPXName(p_color));
    Chars(p_pStream, "</gpxx:DisplayColor>\r\n");
}

// Line-class features take both the trk output shape and the track extension block.
bool IsLineType(TFeatureType p_nType)
{
    return FeatureClass(p_nType) == eFeatureClassLine;
}

}  // namespace

// XmlText builds the escaped text in a temporary string, which is written with its exact length,
// so no terminator reaches the stream.
void CGPXFileWriter::WriteText(CByteStream* p_pStream, char const* p_szText)
{
    const std::string str = XmlText(p_szText);
    p_pStream->Write(str.data(), static_cast<int>(str.size()));
}

// Writes only the rest of an opening tag: the caller has already written the tag name, such as
// "<wpt", and writes the closing tag; this adds the lat and lon attributes, closes the tag with
// ">" and may add ele and time children.
void CUserFeature::SavePointToGPX(CByteStream* p_pStream, CWorldPoint p_pt)
{
    // Five decimals of degrees: the stored integers are scaled by 180 / 2^31, so a latitude of
    // -536870912 units prints as -45.00000.
    Chars(p_pStream, platform::FormatNumber(" lat=\"%.5f\" lon=\"%.5f\">\r\n", p_pt.Latitude() * 180.0 / kTwoTo31,
                                            p_pt.Longitude() * 180.0 / kTwoTo31)
                         .c_str());
    // An altitude of exactly 0 is treated as absent and writes no ele element.
    if (p_pt.Altitude() != 0) {
        Chars(p_pStream, "<ele>");
        Number(p_pStream, p_pt.Altitude());
        Chars(p_pStream, "</ele>\r\n");
    }
    // A time of 0 is treated as absent; the formatted text is freed by the unique_ptr, and an
    // empty result writes nothing.
    if (p_pt.Time() != 0) {
        std::unique_ptr<CAsciiString> pstrTime(COleDateTime(p_pt.Time()).FormatUTC());
        if (!pstrTime->IsEmpty()) {
            Chars(p_pStream, "<time>");
            Chars(p_pStream, *pstrTime);
            Chars(p_pStream, "</time>\r\n");
        }
    }
}

void CUserFeature::SaveAttributesToGPX(CByteStream* p_pStream, bool p_bCmtBug)
{
    TextElement(p_pStream, "name", ShortName());
    // p_bCmtBug swaps two elements: when false the description goes into cmt and the full name
    // into desc, when true the description goes into desc and the name into cmt. The short name
    // always fills name.
    const char* szDescription = p_bCmtBug ? "desc" : "cmt";
    const char* szName = p_bCmtBug ? "cmt" : "desc";
    // An empty description writes no element, whereas the name element below is written even when
    // empty.
    if (!m_strDescription.IsEmpty())
        TextElement(p_pStream, szDescription, m_strDescription);
    TextElement(p_pStream, szName, Name());
    const bool bLine = IsLineType(m_nType);
    // Only point features get sym: the symbol's description when DescriptionFromSymbol knows it,
    // else the symbol number as decimal text.
    if (IsPointFeature()) {
        const char* szSymbol = DescriptionFromSymbol(m_nSymbol);
        TextElement(p_pStream, "sym", szSymbol ? szSymbol : platform::FormatNumber("%d", m_nSymbol).c_str());
    }
    Chars(p_pStream, "<extensions>\r\n");
    // Exactly one gpxx block is written: the track extension for line-class features, the route
    // extension for navigation routes, the waypoint extension for every other feature.
    if (bLine) {
        // No namespace of its own: the prefix bound on the gpx element.
        Chars(p_pStream, "<gpxx:TrackExtension>\r\n");
        DisplayColor(p_pStream, m_nGPSColor);
        Chars(p_pStream, "</gpxx:TrackExtension>");
    } else if (IsNavigationRoute()) {
        // Here and in the waypoint branch gpxx is rebound on the element itself to the GPX
        // extensions namespace, while the track branch uses the binding from the gpx element.
        Chars(p_pStream, "<gpxx:RouteExtension xmlns:gpxx=\"");
        Chars(p_pStream, CGPXFileWriter::kszGpxExtensionsNamespace);
        Chars(p_pStream, "\">\r\n<gpxx:IsAutoNamed>false</gpxx:IsAutoNamed>\r\n");
        DisplayColor(p_pStream, m_nGPSColor);
        Chars(p_pStream, "</gpxx:RouteExtension>");
    } else {
        Chars(p_pStream, "<gpxx:WaypointExtension xmlns:gpxx=\"");
        Chars(p_pStream, CGPXFileWriter::kszGpxExtensionsNamespace);
        Chars(p_pStream, "\">\r\n");
        // A proximity of 0 writes no element.
        if (m_nGPSProximity != 0) {
            Chars(p_pStream, "<gpxx:Proximity>");
            Number(p_pStream, m_nGPSProximity);
            Chars(p_pStream, "</gpxx:Proximity>\r\n");
        }
        Chars(p_pStream, "<gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode></gpxx:WaypointExtension>");
    }
    // Tracks and navigation routes also carry their root point, written as a root element in the
    // program's namespace with the same attributes and children as a waypoint.
    if (IsTrackOrNavRoute()) {
        Chars(p_pStream, "<root xmlns=\"");
        Chars(p_pStream, CGPXFileWriter::kszOwnNamespace);
        Chars(p_pStream, "\"");
        SavePointToGPX(p_pStream, m_wpointRoot);
        Chars(p_pStream, "</root>\r\n");
    }
    // The program's own fields follow; type, TrackColor and FontSize are always written, the
    // others only when non-empty, non-zero or set, with flags written as the text T.
    OwnElement(p_pStream, "type", FeatureFriendlyType(m_nType));
    if (!m_strGroup1.IsEmpty())
        OwnElement(p_pStream, "Group1", m_strGroup1);
    if (!m_strGroup2.IsEmpty())
        OwnElement(p_pStream, "Group2", m_strGroup2);
    if (m_bDontShowNameOnMap)
        OwnElement(p_pStream, "DontShowNameOnMap", "T");
    if (m_bHideOnPrintout)
        OwnElement(p_pStream, "HideOnPrintout", "T");
    if (m_bHideOnScreen)
        OwnElement(p_pStream, "HideOnScreen", "T");
    if (m_nFontColor != 0)
        OwnNumber(p_pStream, "FontColor", static_cast<int>(m_nFontColor));
    OwnNumber(p_pStream, "TrackColor", static_cast<int>(m_nTrackColor));
    OwnNumber(p_pStream, "FontSize", m_nFontSize);
    if (m_nReportPrintOrder != 0)
        OwnNumber(p_pStream, "ReportPrintOrder", m_nReportPrintOrder);
    // All photo paths are joined into one comma-separated text.
    if (m_listPhotoPaths.GetSize() > 0)
        OwnElement(p_pStream, "PhotoPaths", m_listPhotoPaths.AsCommaText());
    if (m_nLayout != 0)
        OwnNumber(p_pStream, "Layout", m_nLayout);
    if (m_nLineStyle != 0)
        OwnNumber(p_pStream, "LineStyle", m_nLineStyle);
    if (m_nAlpha != 0)
        OwnNumber(p_pStream, "Alpha", m_nAlpha);
    if (!m_strUrl.IsEmpty())
        OwnElement(p_pStream, "url", m_strUrl);
    if (!m_strPopupFile.IsEmpty())
        OwnElement(p_pStream, "PopupFile", m_strPopupFile);
    if (m_nFlyPitchAngle != 0)
        OwnNumber(p_pStream, "FlyPitchAngle", m_nFlyPitchAngle);
    if (m_nFlySpeed != 0)
        OwnNumber(p_pStream, "FlySpeed", m_nFlySpeed);
    if (m_nFlyClearance != 0)
        OwnNumber(p_pStream, "FlyClearance", m_nFlyClearance);
    if (m_bPresentPoint)
        OwnElement(p_pStream, "PresentPoint", "T");
    Chars(p_pStream, "</extensions>\r\n");
}

// Navigation routes are tested first, so a navigation route is written as rte even if its type is
// of the line class.
void CUserFeature::SaveToGPX(CByteStream* p_pStream, bool p_bCmtBug)
{
    if (IsNavigationRoute()) {
        Chars(p_pStream, "<rte>\r\n");
        SaveAttributesToGPX(p_pStream, p_bCmtBug);
        // Each route point becomes an rtept with its own root position and its full attribute
        // block; items that are not user features, or are the route itself, are skipped.
        CDatabaseObjectCollection* pPoints = NavigationPoints();
        for (int i = 0; i < pPoints->Count(); ++i) {
            auto* pPoint = dynamic_cast<CUserFeature*>(pPoints->Item(i));
            if (!pPoint || pPoint == this)
                continue;
            Chars(p_pStream, "<rtept");
            SavePointToGPX(p_pStream, pPoint->Root());
            pPoint->SaveAttributesToGPX(p_pStream, p_bCmtBug);
            Chars(p_pStream, "</rtept>\r\n");
        }
        Chars(p_pStream, "</rte>\r\n");
    } else if (IsLineType(m_nType)) {
        Chars(p_pStream, "<trk>\r\n");
        SaveAttributesToGPX(p_pStream, p_bCmtBug);
        Chars(p_pStream, "<trkseg>\r\n");
        // All path points go into a single trkseg; an empty path yields an empty trkseg.
        for (int i = 0; i < m_path.Count(); ++i) {
            Chars(p_pStream, "<trkpt");
            SavePointToGPX(p_pStream, m_path.Item(i));
            Chars(p_pStream, "</trkpt>\r\n");
        }
        Chars(p_pStream, "</trkseg>\r\n</trk>\r\n");
    } else {
        // Waypoints write their position before their attributes, because lat and lon sit on the
        // opening tag.
        Chars(p_pStream, "<wpt");
        SavePointToGPX(p_pStream, m_wpointRoot);
        SaveAttributesToGPX(p_pStream, p_bCmtBug);
        Chars(p_pStream, "</wpt>\r\n");
    }
}

bool CGPXFileWriter::WriteToStream(CDatabaseObjectCollection* p_pFeatures, CByteStream* p_pStream, bool p_bCmtBug,
                                   IExchangeProgress* p_pProgress)
{
    // The collection is loaded before Count and Item are used below.
    p_pFeatures->Load(0, -1);
    Chars(p_pStream, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    Chars(p_pStream, "<gpx xmlns=\"");
    Chars(p_pStream, kszGpxNamespace);
    Chars(p_pStream, "\" xmlns:gpxx=\"");
    Chars(p_pStream, kszWaypointExtensionNamespace);
    Chars(p_pStream, "\" xmlns:gpxtrx=\"");
    Chars(p_pStream, kszGpxExtensionsNamespace);
    Chars(p_pStream, "\" xmlns:gpxtpx=\"");
    Chars(p_pStream, kszTrackPointExtensionNamespace);
    // The creator attribute reuses the program's own namespace string; schemaLocation pairs the
    // GPX namespace with gpx.xsd under the same path.
    Chars(p_pStream, "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"1.1\" creator=\"");
    Chars(p_pStream, kszOwnNamespace);
    Chars(p_pStream, "\" xsi:schemaLocation=\"");
    Chars(p_pStream, kszGpxNamespace);
    Chars(p_pStream, " ");
    Chars(p_pStream, kszGpxNamespace);
    Chars(p_pStream, "/gpx.xsd\">\r\n");

    struct SPass {
        EFeatureClass eClass;
        const char* szCaption;
        double dStart;
        double dShare;
    };
    // Each pass owns a start and share of the percentage range: points 0 to 25, navigation routes
    // 25 to 50, line features 50 to 100.
    static constexpr SPass kaPasses[] = {
        {eFeatureClassPoint, "Exporting points", 0, 25},
        {eFeatureClassNavigationRoute, "Exporting nav routes", 25, 25},
        {eFeatureClassLine, "Exporting tracks", 50, 50},
    };
    const int nCount = p_pFeatures->Count();
    // Every pass walks the whole collection, so features are grouped by class and keep collection
    // order within a group.
    for (const SPass& pass : kaPasses) {
        for (int i = 0; i < nCount; ++i) {
            auto* pFeature = dynamic_cast<CUserFeature*>(p_pFeatures->Item(i));
            if (pFeature && FeatureClass(pFeature->Type()) == pass.eClass)
                pFeature->SaveToGPX(p_pStream, p_bCmtBug);
            // Progress is reported at every index divisible by kProgressStep, index 0 included,
            // whether or not that item matched the pass; cancellation is checked only then.
            if (p_pProgress && i % kProgressStep == 0) {
                p_pProgress->Progress(pass.szCaption, StagePercent(pass.dStart, pass.dShare, i, nCount));
                // On cancel the stream is left without its closing gpx tag.
                if (p_pProgress->Canceled())
                    return false;
            }
        }
    }
    Chars(p_pStream, "</gpx>");
    return true;
}

// The document is built in memory first, so a cancelled export never touches the file, and a save
// failure is reported apart from cancellation.
EExportResult CGPXFileWriter::Write(CDatabaseObjectCollection* p_pFeatures, char const* p_szPath, bool p_bCmtBug,
                                    IExchangeProgress* p_pProgress)
{
    CByteStream stream;
    if (!WriteToStream(p_pFeatures, &stream, p_bCmtBug, p_pProgress))
        return eExportCanceled;
    return stream.SaveToFile(p_szPath) ? eExportWritten : eExportFailed;
}
