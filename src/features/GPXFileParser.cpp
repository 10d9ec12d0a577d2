/*
 * Reads GPX text into features in two passes. Parse drives m_parser, which calls StartElement,
 * Attribute, CharData and EndElement. These keep a stack of SItem, one per open element, whose
 * role decides what the element's attributes, text and children write. Waypoints, routes with
 * their route points, and tracks become objects of a "UserFeatures" collection in the document. A
 * track's points go to m_mapPaths beside the document. Elements without a position are recorded in
 * m_setUnplaced and m_mapSkippedTrackPoints. ReadMemory then converts each object to a
 * CUserFeature, adds track paths through AddPath, leaves out unplaced ones and counts them in the
 * collection's import notes.
 */
#include "features/GPXFileParser.h"

#include "features/DatabaseObjectCollection.h"
#include "features/ExchangeFile.h"
#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocument.h"
#include "geodesy/PathXml.h"
#include "gps/records/GpsSymbols.h"
#include "platform/system/NumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The sentinel lies beyond any latitude or longitude that Coordinate accepts (at most 180 in
// magnitude), so Present's test below 9998 separates it from every real value.
constexpr double kNoCoordinate = 9999.0;
// Indexes of PointPropertyNames.
constexpr int kPointA = 2, kPointT = 3, kPointLA = 4, kPointLO = 5;

bool Present(double p_d)
{
    return p_d < 9998.0;
}

// Objects of this collection take the PointPropertyNames layout, so the kPoint indexes address
// their properties; NewPoint writes latitude and longitude into kPointLA and kPointLO.
CXmlObjectCollection* NewPointCollection()
{
    auto* pCollection = new CXmlObjectCollection;
    pCollection->SetObjectName("Point");
    pCollection->AddPropertyNames(PointPropertyNames);
    return pCollection;
}

std::string DoubleText(double p_d)
{
    // Seventeen significant digits let the text read back as the same double, so no precision is
    // lost between parsing and the later conversion.
    return platform::FormatNumber("%.17g", p_d);
}

CXmlObject* NewPoint(CXmlObjectCollection* p_pCollection, double p_dLatitude, double p_dLongitude)
{
    CXmlObject* pPoint = p_pCollection->CreateXmlObject();
    pPoint->SetProperty(kPointLA, DoubleText(p_dLatitude).c_str());
    pPoint->SetProperty(kPointLO, DoubleText(p_dLongitude).c_str());
    return pPoint;
}

// A coordinate attribute: a decimal number, as GPX writes its coordinates
// (a sign, digits, a fraction; no exponent), the whole value, within the
// range of its axis, else none ("-41,5" and "-0x29" are no coordinates).
double Coordinate(char const* p_szValue, double p_dLimit)
{
    double d = 0;
    // For example "46.25" with limit 90 gives 46.25, while "91" gives the sentinel because its
    // magnitude exceeds the limit.
    if (!platform::ParseDecimalText(p_szValue, d, platform::EDecimalForm::kPlain) || std::fabs(d) > p_dLimit)
        return kNoCoordinate;
    return d;
}

// The leading integer of an element's text; false when there is none or it
// does not fit an int.
bool LeadingInt(char const* p_szText, int& p_n)
{
    char* pEnd = nullptr;
    // errno is cleared first, so an ERANGE seen below comes from this parse.
    errno = 0;
    const long n = platform::ParseLong(p_szText, &pEnd, 10);
    // pEnd equal to the start means no digits were read; the INT bounds reject values a long can
    // hold but an int cannot.
    if (pEnd == p_szText || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return false;
    p_n = static_cast<int>(n);
    return true;
}

}  // namespace

CGPXFileParser::CGPXFileParser(CXmlObjectDocument* p_pDocument)
    : m_pDocument(p_pDocument), m_dPendingLatitude(kNoCoordinate), m_dPendingLongitude(kNoCoordinate)
{
}

CGPXFileParser::~CGPXFileParser() = default;

bool CGPXFileParser::Parse(char const* p_szData, int p_nLength)
{
    // An element's text interrupted by a comment, a CDATA section or a
    // processing instruction is read whole.
    m_parser.SetNotify(this);
    m_parser.ParseMemoryJoined(p_szData, p_nLength);
    // Errors the parser counts give false; malformed XML throws instead, as the header says.
    return m_parser.GetErrorCount() == 0;
}

CXmlObject* CGPXFileParser::NewFeatureObject(char const* p_szType, bool p_bTrack)
{
    CXmlObject* pObject = m_pFeatures->CreateXmlObject();
    pObject->SetProperty("FontColor", static_cast<int>(kColorNotSet));
    pObject->SetProperty("TrackColor", static_cast<int>(kColorNotSet));
    pObject->SetProperty("Grid", "WGS84");
    pObject->SetProperty("Type", p_szType);
    // Only tracks get a Path collection; every object gets an empty Root, which the first placed
    // position fills.
    if (p_bTrack)
        pObject->SetProperty("Path", NewPointCollection());
    pObject->SetProperty("Root", NewPointCollection());
    return pObject;
}

void CGPXFileParser::StartElement(char const* p_szName)
{
    // The first element, whatever its name, becomes the document item; the features collection is
    // created here, so the document stays empty when the text has no element.
    if (!m_bStarted) {
        Push(nullptr, eDocument);
        m_pDocument->SetDocumentName("Orograf");
        m_pFeatures = NewUserFeatureXmlCollection("UserFeatures");
        m_pDocument->AddCollection(m_pFeatures);
        m_bStarted = true;
        return;
    }
    PushChild(p_szName);
}

void CGPXFileParser::PushChild(char const* p_szName)
{
    // An element that opens after the root has closed is pushed as ignored, so its EndElement
    // still pops its own item.
    if (m_stack.empty()) {
        Push(nullptr, eIgnored);
        return;
    }
    // A copy, not a reference, because Push may reallocate m_stack.
    const SItem top = m_stack.back();
    CXmlObject* pItem = top.pItem;
    auto is = [p_szName](char const* p_sz) { return std::strcmp(p_szName, p_sz) == 0; };
    // With the cmt bug set, desc fills the description as cmt does; otherwise desc gives the long
    // name.
    const int nDescRole = m_bCmtBug ? eDescription : eLongName;
    switch (top.nRole) {
    case eDocument:
        if (is("wpt")) {
            // Pending coordinates are reset for each positioned element, so a lat or lon left from
            // an earlier element never pairs with this one.
            m_dPendingLatitude = m_dPendingLongitude = kNoCoordinate;
            Push(NewFeatureObject("Place", false), ePoint);
            return;
        }
        if (is("trk")) {
            Push(NewFeatureObject("Route", true), eTrack);
            return;
        }
        if (is("rte")) {
            CXmlObject* pRoute = NewFeatureObject("Navigation route", false);
            pRoute->SetProperty("NavigationPoints", NewUserFeatureXmlCollection(nullptr));
            Push(pRoute, eRoute);
            return;
        }
        break;
    case ePoint:
        // Elevation goes to the point object the wpt's own lat and lon placed; without one, pPoint
        // is null and CharData drops the value.
        if (is("ele")) return Push(pItem, ePointElevation, top.pPoint);
        if (is("name")) return Push(pItem, eShortName);
        if (is("cmt")) return Push(pItem, eDescription);
        if (is("desc")) return Push(pItem, nDescRole);
        if (is("sym")) return Push(pItem, eSymbol);
        if (is("url")) return Push(pItem, eUrl);
        if (is("extensions")) return Push(pItem, eExtensions, top.pPoint);
        break;
    case eTrack:
        if (is("trkseg")) return Push(pItem, eTrackSegment);
        if (is("name")) return Push(pItem, eShortName);
        if (is("cmt")) return Push(pItem, eDescription);
        if (is("desc")) return Push(pItem, nDescRole);
        if (is("url")) return Push(pItem, eUrl);
        if (is("extensions")) return Push(pItem, eExtensions);
        break;
    case eRoute:
        if (is("rtept")) {
            // Without a NavigationPoints collection the rtept is ignored, children included.
            CXmlObjectCollection* pPoints = pItem->AsXmlObjectCollection("NavigationPoints");
            if (!pPoints)
                break;
            CXmlObject* pPoint = pPoints->CreateXmlObject();
            pPoint->SetProperty("Grid", "WGS84");
            pPoint->SetProperty("Type", "Place");
            pPoint->SetProperty("Root", NewPointCollection());
            m_dPendingLatitude = m_dPendingLongitude = kNoCoordinate;
            // A route point is pushed as a point, so its attributes, children and unplaced check
            // work as a waypoint's do.
            return Push(pPoint, ePoint);
        }
        if (is("name")) return Push(pItem, eShortName);
        if (is("cmt")) return Push(pItem, eDescription);
        if (is("desc")) return Push(pItem, nDescRole);
        if (is("sym")) return Push(pItem, eSymbol);
        if (is("url")) return Push(pItem, eUrl);
        if (is("extensions")) return Push(pItem, eExtensions);
        break;
    case eTrackSegment:
        if (is("trkpt")) {
            m_dPendingLatitude = m_dPendingLongitude = kNoCoordinate;
            // The track point keeps the track's object and iPathPoint -1 until PlacePair appends
            // its path point.
            return Push(pItem, eTrackPoint);
        }
        break;
    case eTrackPoint:
        // Children carry the index of their track point's path point, so ele and time write into
        // that entry.
        if (is("ele")) return Push(pItem, eTrackPointElevation, nullptr, top.iPathPoint);
        if (is("time")) return Push(pItem, eTrackPointTime, nullptr, top.iPathPoint);
        break;
    case eExtensions:
        if (is("root")) {
            m_dPendingLatitude = m_dPendingLongitude = kNoCoordinate;
            return Push(pItem, eRootExtension);
        }
        if (is("gpxx:WaypointExtension")) return Push(pItem, eWaypointExtension);
        if (is("gpxx:TrackExtension") || is("gpxtrx:TrackExtension")) return Push(pItem, eTrackExtension);
        if (is("gpxx:RouteExtension")) return Push(pItem, eRouteExtension);
        // Any other extension child stores its text under the property of the same element name,
        // if the collection has one; deeper children fall to the default case and are ignored.
        m_strExtensionName = p_szName;
        return Push(pItem, eFeatureProperty);
    case eRootExtension:
        if (is("ele")) return Push(pItem, ePointElevation, top.pPoint);
        break;
    case eWaypointExtension:
        if (is("gpxx:Proximity")) return Push(pItem, eProximity);
        break;
    case eTrackExtension:
    case eRouteExtension:
        if (is("gpxx:DisplayColor") || is("gpxtrx:DisplayColor")) return Push(pItem, eDisplayColour);
        break;
    default:
        break;
    }
    Push(nullptr, eIgnored);
}

void CGPXFileParser::Attribute(char const* p_szName, char const* p_szValue, bool)
{
    if (!m_bStarted || m_stack.empty())
        return;
    const int nRole = m_stack.back().nRole;
    // Only these roles take a position; lat and lon may come in either order, and an invalid value
    // leaves its coordinate pending-absent so nothing is placed.
    if (nRole != ePoint && nRole != eTrackPoint && nRole != eRootExtension)
        return;
    if (std::strcmp(p_szName, "lat") == 0) {
        const double d = Coordinate(p_szValue, 90);
        if (Present(d))
            m_dPendingLatitude = d;
    } else if (std::strcmp(p_szName, "lon") == 0) {
        const double d = Coordinate(p_szValue, 180);
        if (Present(d))
            m_dPendingLongitude = d;
    } else {
        return;
    }
    // For example, lat="46.5" followed by lon="7.2" makes both present after the second attribute
    // and places the pair.
    if (Present(m_dPendingLatitude) && Present(m_dPendingLongitude))
        PlacePair();
}

void CGPXFileParser::PlacePair()
{
    SItem& top = m_stack.back();
    const double dLatitude = m_dPendingLatitude, dLongitude = m_dPendingLongitude;
    // Cleared before any return, so a pair is used at most once.
    m_dPendingLatitude = m_dPendingLongitude = kNoCoordinate;
    if (!top.pItem)
        return;
    if (top.nRole == eTrackPoint) {
        std::vector<SPathPoint>& aPath = PathOf(top.pItem);
        // The first path point of a track also becomes the track's root, if the root is still
        // empty.
        if (aPath.empty()) {
            CXmlObjectCollection* pRoot = top.pItem->AsXmlObjectCollection("Root");
            if (pRoot && pRoot->Count() == 0)
                NewPoint(pRoot, dLatitude, dLongitude);
        }
        // Altitude and time stay 0 unless ele or time children set them.
        aPath.push_back({dLatitude, dLongitude, 0, 0});
        top.iPathPoint = static_cast<int>(aPath.size()) - 1;
        return;
    }
    CXmlObjectCollection* pRoot = top.pItem->AsXmlObjectCollection("Root");
    // Only the first pair fills the root; pPoint then lets the element's ele child write the
    // altitude to it.
    if (pRoot && pRoot->Count() == 0)
        top.pPoint = NewPoint(pRoot, dLatitude, dLongitude);
}

void CGPXFileParser::CharData(char const* p_szText)
{
    if (!m_bStarted || m_stack.empty())
        return;
    const SItem& top = m_stack.back();
    CXmlObject* pItem = top.pItem;
    if (!pItem)
        return;
    // Text goes to the top element's object by role. A repeated element overwrites the earlier
    // value, so a second name replaces the first ShortName.
    switch (top.nRole) {
    case eLongName: pItem->SetProperty("Name", p_szText); break;
    case eShortName: pItem->SetProperty("ShortName", p_szText); break;
    case eDescription: pItem->SetProperty("Description", p_szText); break;
    case eUrl: pItem->SetProperty("url", p_szText); break;
    case ePointElevation: {
        int n = 0;
        // The leading integer only: text such as "1234.7" stores 1234, and text with no leading
        // integer stores nothing.
        if (top.pPoint && LeadingInt(p_szText, n))
            top.pPoint->SetProperty(kPointA, platform::FormatNumber("%d", n).c_str());
        break;
    }
    case eTrackPointElevation: {
        int n = 0;
        if (top.iPathPoint >= 0 && LeadingInt(p_szText, n))
            PathOf(pItem)[static_cast<size_t>(top.iPathPoint)].nAltitude = n;
        break;
    }
    case eTrackPointTime: {
        double dDays = 0;
        // The point keeps time 0 when the text does not parse.
        if (top.iPathPoint >= 0 && ParseExchangeTime(p_szText, dDays))
            PathOf(pItem)[static_cast<size_t>(top.iPathPoint)].dTime = dDays;
        break;
    }
    case eSymbol: {
        const int nSymbol = SymbolFromDescription(p_szText);
        // A known symbol description is stored as its number; any other text is kept as written.
        if (nSymbol >= 0)
            pItem->SetProperty("Symbol", nSymbol);
        else
            pItem->SetProperty("Symbol", p_szText);
        break;
    }
    case eDisplayColour: {
        const int nColour = IndexOfGPXColor(p_szText);
        // An unknown colour name leaves GPSColor unset.
        if (nColour >= 0)
            pItem->SetProperty("GPSColor", nColour);
        break;
    }
    case eProximity: {
        // A distance in Garmin's extension is a double: an exponent may be
        // written.
        double d = 0;
        int n = 0;
        // Half is added before the int conversion; the property is set only when both the parse
        // and the conversion succeed.
        if (platform::ParseDecimalText(p_szText, d, platform::EDecimalForm::kExponent) && DoubleToInt(d + 0.5, n))
            pItem->SetProperty("GPSProximity", n);
        break;
    }
    case eFeatureProperty: {
        // The element name remembered in PushChild picks the property; a name the collection lacks
        // is dropped.
        const int i = pItem->Collection()->IndexOf(m_strExtensionName);
        if (i >= 0)
            pItem->SetProperty(i, p_szText);
        break;
    }
    default:
        break;
    }
}

void CGPXFileParser::EndElement(char const*)
{
    if (!m_bStarted || m_stack.empty())
        return;
    // Copied because the item is popped below.
    const SItem top = m_stack.back();
    if (top.nRole == eRoute && top.pItem) {
        // A route without its own root starts at its first placed route point.
        CXmlObjectCollection* pRoot = top.pItem->AsXmlObjectCollection("Root");
        CXmlObjectCollection* pPoints = top.pItem->AsXmlObjectCollection("NavigationPoints");
        if (pRoot && pRoot->Count() == 0 && pPoints) {
            // The root comes from the first route point that has one; its altitude, time, latitude
            // and longitude are copied into a new root point.
            for (int i = 0; i < pPoints->Count(); ++i) {
                CXmlObjectCollection* pPointRoot = pPoints->Item(i)->AsXmlObjectCollection("Root");
                if (!pPointRoot || pPointRoot->Count() == 0)
                    continue;
                CXmlObject* pFirst = pPointRoot->Item(0);
                CXmlObject* pNew = pRoot->CreateXmlObject();
                for (int j : {kPointA, kPointT, kPointLA, kPointLO})
                    pNew->SetProperty(j, pFirst->AsConstString(j));
                break;
            }
        }
    } else if (top.nRole == ePoint && top.pItem) {
        CXmlObjectCollection* pRoot = top.pItem->AsXmlObjectCollection("Root");
        // A waypoint or route point without a root is left out by ReadMemory and counted as
        // skipped.
        if (!pRoot || pRoot->Count() == 0)
            m_setUnplaced.insert(top.pItem);
    } else if (top.nRole == eTrackPoint && top.pItem && top.iPathPoint < 0) {
        // A track point whose lat and lon never formed a valid pair counts as skipped for its
        // track.
        ++m_mapSkippedTrackPoints[top.pItem];
    }
    // Every StartElement pushed exactly one item, so popping here, even for ignored items, keeps
    // the stack in step with the open elements.
    m_stack.pop_back();
}

CAsciiString CGPXFileParser::ReadMemory(char const* p_szData, int p_nLength, bool p_bCmtBug,
                                        CDatabaseObjectCollection* p_pCollection, bool p_bSkipDuplicates)
{
    // The parser reads a length of 0 as "up to the first NUL byte".
    if (p_nLength <= 0)
        p_szData = "";
    CXmlObjectDocument document;
    CGPXFileParser parser(&document);
    parser.SetCmtBug(p_bCmtBug);
    // A thrown parser error comes back as text. The document is local, so on error nothing reaches
    // the collection.
    const CAsciiString strError = CatchParserError([&] { parser.Parse(p_szData, p_nLength); });
    if (!strError.IsEmpty())
        return strError;
    // Waypoints, route points, tracks and routes without a usable position
    // are left out and counted for the review.
    SImportNotes& notes = p_pCollection->ImportNotes();
    for (int i = 0; i < document.Count(); ++i) {
        CXmlObjectCollection* pObjects = document.Collection(i);
        for (int j = 0; j < pObjects->Count(); ++j) {
            CXmlObject* pObject = pObjects->Item(j);
            if (parser.Unplaced(pObject)) {
                ++notes.nSkippedNoPosition;
                continue;
            }
            // The flag is set when a feature read as Windows-1252 carries text beyond ASCII.
            if (parser.ReadAsWindows1252() && FeatureObjectHasTextBeyondAscii(pObject))
                notes.bTextConverted = true;
            auto* pFeature = new CUserFeature();
            pFeature->LoadFromXmlObject(pObject);
            bool bPlaced = true;
            int nSkippedPoints = 0;
            if (pFeature->IsNavigationRoute()) {
                CXmlObjectCollection* pXmlPoints = pObject->AsXmlObjectCollection("NavigationPoints");
                CDatabaseObjectCollection* pPoints = pFeature->NavigationPoints();
                // Unplaced route points are removed by index, so the XML points and the feature's
                // points must match one to one. The loop runs backwards so each removal leaves
                // lower indexes valid.
                if (pXmlPoints && pXmlPoints->Count() == pPoints->Count()) {
                    for (int k = pPoints->Count() - 1; k >= 0; --k)
                        if (parser.Unplaced(pXmlPoints->Item(k))) {
                            pPoints->RemoveAt(k);
                            ++notes.nSkippedNoPosition;
                        }
                    pFeature->Path();
                }
                // A route left with no route point is skipped as a whole.
                bPlaced = pPoints->Count() > 0;
            } else if (pFeature->CanDraw()) {
                nSkippedPoints = parser.AddPath(pObject, pFeature);
                bPlaced = pFeature->Path()->Count() > 0;
            }
            if (!bPlaced) {
                ++notes.nSkippedNoPosition;
                delete pFeature;
                continue;
            }
            // A feature with an empty name takes its short name as its name.
            if (*pFeature->Name() == 0)
                pFeature->SetName(pFeature->ShortName());
            // Duplicates are dropped before their skipped track points are added to the notes, so
            // only imported tracks contribute to that count.
            if (p_bSkipDuplicates && FeatureExists(p_pCollection, pFeature)) {
                delete pFeature;
                continue;
            }
            notes.nSkippedTrackPoints += nSkippedPoints;
            p_pCollection->Add(pFeature);
        }
    }
    return CAsciiString();
}

std::vector<CGPXFileParser::SPathPoint>& CGPXFileParser::PathOf(CXmlObject* p_pTrack)
{
    // Consecutive track points hit the same track, so the vector found last time is reused. The
    // pointer stays valid across later inserts, because unordered_map keeps element references
    // stable on rehash.
    if (p_pTrack != m_pCurrentTrack) {
        m_pCurrentTrack = p_pTrack;
        // operator[] creates an empty path the first time a track is seen.
        m_paCurrentPath = &m_mapPaths[p_pTrack];
    }
    return *m_paCurrentPath;
}

int CGPXFileParser::AddPath(CXmlObject* p_pTrack, CUserFeature* p_pFeature) const
{
    auto itSkipped = m_mapSkippedTrackPoints.find(p_pTrack);
    // The returned count starts with the track points that placed no pair, then grows by each pair
    // DegreesFromFile rejects. For example, one missing lat plus one rejected pair gives 2.
    int nSkipped = itSkipped == m_mapSkippedTrackPoints.end() ? 0 : itSkipped->second;
    auto it = m_mapPaths.find(p_pTrack);
    if (it == m_mapPaths.end())
        return nSkipped;
    for (SPathPoint const& point : it->second) {
        int nLatitude = 0, nLongitude = 0;
        if (!DegreesFromFile(point.dLatitude, point.dLongitude, nLatitude, nLongitude)) {
            ++nSkipped;
            continue;
        }
        CWorldPoint pt;
        pt.Set(nLatitude, nLongitude, point.nAltitude, point.dTime);
        p_pFeature->AddPathPoint(pt);
    }
    return nSkipped;
}

CAsciiString CGPXFileParser::ReadFile(char const* p_szPath, bool p_bCmtBug, CDatabaseObjectCollection* p_pCollection,
                                      bool p_bSkipDuplicates)
{
    std::unique_ptr<CFileMapper> pFile = ReadExchangeFile(p_szPath);
    // A file that cannot be opened gives the open error, and the collection is untouched.
    if (!pFile)
        return kszCouldNotOpen;
    return ReadMemory(reinterpret_cast<char const*>(pFile->Memory()), pFile->Length(), p_bCmtBug, p_pCollection,
                      p_bSkipDuplicates);
}
