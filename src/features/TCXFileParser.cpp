/*
 * Reads TCX XML as a stream of element events, keeping a stack with one entry per open element.
 * StartElement gives each element a role that follows from its parent's role, so only the chain
 * Activities, Activity, Lap, Track, Trackpoint and its Time, Position and altitude children is
 * tracked; everything else is pushed as ignored. Each Track gets an XML object with an empty point
 * collection. CharData fills the pending point of the open Trackpoint, and EndElement adds that
 * point to its track's path once both coordinates are present. ReadMemory then turns each object
 * into a named user feature, records import notes and adds it to the caller's collection.
 */
#include "features/TCXFileParser.h"

#include "features/DatabaseObjectCollection.h"
#include "features/ExchangeFile.h"
#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/DateTime.h"
#include "foundation/FileMapper.h"
#include "foundation/Options.h"
#include "foundation/XmlObjectDocument.h"
#include "geodesy/PathXml.h"
#include "platform/system/NumberText.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Marks a coordinate that was not read or was out of range. It is larger than any accepted
// latitude (at most 90) or longitude (at most 180), so EndElement's >= test finds it.
constexpr double kNoCoordinate = 9999.0;
// Property indexes of a path point as EndElement sets them: kPointA takes the altitude, kPointT
// the time, kPointLA the latitude and kPointLO the longitude.
constexpr int kPointA = 2, kPointT = 3, kPointLA = 4, kPointLO = 5;
// Pattern for the local time of a track's first point, which ReadMemory uses as the feature's
// name.
constexpr char kszTrackNamePattern[] = "dd/MM/yy HH:mm:ss";


}  // namespace

CTCXFileParser::CTCXFileParser(CXmlObjectDocument* p_pDocument) : m_pDocument(p_pDocument) {}

CTCXFileParser::~CTCXFileParser() = default;

bool CTCXFileParser::Parse(char const* p_szData, int p_nLength)
{
    // An element's text interrupted by a comment, a CDATA section or a
    // processing instruction is read whole.
    m_parser.SetNotify(this);
    // Events arrive through the notify object set just above. Parse returns true only when the
    // parser counted no errors.
    m_parser.ParseMemoryJoined(p_szData, p_nLength);
    return m_parser.GetErrorCount() == 0;
}

void CTCXFileParser::StartElement(char const* p_szName)
{
    // The first element becomes the document item, whatever its name. It also creates the
    // document's single feature collection, which every Track below adds to, so m_pFeatures is set
    // before any later element is seen.
    if (!m_bStarted) {
        m_stack.push_back({nullptr, eDocument});
        m_pDocument->SetDocumentName("Orograf");
        m_pFeatures = NewUserFeatureXmlCollection("UserFeatures");
        m_pDocument->AddCollection(m_pFeatures);
        m_bStarted = true;
        return;
    }
    // The stack is empty only after the root element has ended. Any element that follows is pushed
    // as ignored, so that its EndElement pops a matching entry.
    if (m_stack.empty()) {
        m_stack.push_back({nullptr, eIgnored});
        return;
    }
    // A new element's role follows only from its parent's role. The parent's item is inherited, so
    // every element inside a Track carries that Track's object.
    const SItem top = m_stack.back();
    auto is = [p_szName](char const* p_sz) { return std::strcmp(p_szName, p_sz) == 0; };
    int nRole = eIgnored;
    CXmlObject* pItem = top.pItem;
    switch (top.nRole) {
    case eDocument:
        nRole = is("Activities") ? eActivities : eIgnored;
        // Courses are never read; this flag only lets ReadMemory note that the file held some.
        m_bCourses = m_bCourses || is("Courses");
        break;
    case eActivities:
        nRole = is("Activity") ? eActivity : eIgnored;
        // Set once any Activity is seen, even one that yields no usable track.
        m_bActivity = m_bActivity || nRole == eActivity;
        break;
    case eActivity: nRole = is("Lap") ? eLap : eIgnored; break;
    case eLap:
        if (is("Track")) {
            nRole = eTrack;
            // Each Track under a Lap becomes its own object, so a lap with several Track elements
            // yields several features.
            pItem = m_pFeatures->CreateXmlObject();
            pItem->SetProperty("Grid", "WGS84");
            pItem->SetProperty("Type", "Route");
            pItem->SetProperty("FontColor", static_cast<int>(kColorNotSet));
            pItem->SetProperty("TrackColor", static_cast<int>(kColorNotSet));
            auto* pPath = new CXmlObjectCollection;
            pPath->SetObjectName("Point");
            pPath->AddPropertyNames(PointPropertyNames);
            pItem->SetProperty("Path", pPath);
        }
        break;
    case eTrack:
        if (is("Trackpoint")) {
            nRole = eTrackPoint;
            // Resets the pending point with both coordinates at the sentinel. A Trackpoint with no
            // Position, or with only one coordinate, is then caught in EndElement.
            m_point = {kNoCoordinate, kNoCoordinate, 0, false, 0};
        }
        break;
    case eTrackPoint:
        nRole = is("Time") ? eTime : is("Position") ? ePosition : is("AltitudeMeters") ? eAltitude : eIgnored;
        break;
    case ePosition:
        nRole = is("LatitudeDegrees") ? eLatitude : is("LongitudeDegrees") ? eLongitude : eIgnored;
        break;
    default: break;
    }
    // Ignored elements carry a null item. Their children inherit that null, so nothing below an
    // ignored element can reach a track.
    m_stack.push_back({nRole == eIgnored ? nullptr : pItem, nRole});
}

void CTCXFileParser::CharData(char const* p_szText)
{
    // Text before the root or after it has ended belongs to no tracked element.
    if (!m_bStarted || m_stack.empty())
        return;
    // TCX writes its numbers as doubles: an exponent may be written, but
    // never hexadecimal, infinities or NaN.
    auto Number = [p_szText](double& p_d) {
        return platform::ParseDecimalText(p_szText, p_d, platform::EDecimalForm::kExponent);
    };
    double d = 0;
    switch (m_stack.back().nRole) {
    case eAltitude:
        // bAltitude is true only when the text is a number that DoubleToInt accepts; the altitude
        // is kept as an int.
        m_point.bAltitude = Number(d) && DoubleToInt(d, m_point.nAltitude);
        break;
    case eTime:
        // A time that does not parse becomes 0, which EndElement treats as no time.
        if (!ParseExchangeTime(p_szText, m_point.dTime))
            m_point.dTime = 0;
        break;
    case eLatitude:
        // An unreadable or out-of-range value becomes the sentinel. For example, "91.5" or "abc"
        // both mark the latitude as missing, so the point is skipped rather than placed wrongly.
        m_point.dLatitude = Number(d) && std::fabs(d) <= 90 ? d : kNoCoordinate;
        break;
    case eLongitude:
        m_point.dLongitude = Number(d) && std::fabs(d) <= 180 ? d : kNoCoordinate;
        break;
    default: break;
    }
}

void CTCXFileParser::EndElement(char const*)
{
    if (!m_bStarted || m_stack.empty())
        return;
    const SItem top = m_stack.back();
    m_stack.pop_back();
    // Only the end of a Trackpoint does anything more; every other end just pops its stack entry.
    if (top.nRole != eTrackPoint || !top.pItem)
        return;
    // A track point without a position is left out of the path, and
    // counted for the review.
    if (m_point.dLatitude >= kNoCoordinate || m_point.dLongitude >= kNoCoordinate) {
        // Keyed by the Track's object, so ReadMemory can add this count to the notes when it keeps
        // the feature made from that object.
        ++m_mapSkippedTrackPoints[top.pItem];
        return;
    }
    CXmlObjectCollection* pPath = top.pItem->AsXmlObjectCollection("Path");
    if (!pPath)
        return;
    CXmlObject* pPoint = pPath->CreateXmlObject();
    // %.17g writes enough significant digits for the double to read back as the same value.
    pPoint->SetProperty(kPointLA, platform::FormatNumber("%.17g", m_point.dLatitude).c_str());
    pPoint->SetProperty(kPointLO, platform::FormatNumber("%.17g", m_point.dLongitude).c_str());
    // An altitude of exactly 0, like a time of 0, is left unset, so such values read back as
    // absent.
    if (m_point.bAltitude && m_point.nAltitude != 0)
        pPoint->SetProperty(kPointA, platform::FormatNumber("%d", m_point.nAltitude).c_str());
    if (m_point.dTime != 0)
        pPoint->SetProperty(kPointT, platform::FormatNumber("%.17g", m_point.dTime).c_str());
}

CAsciiString CTCXFileParser::ReadMemory(char const* p_szData, int p_nLength, COrografOptions const* p_pOptions,
                                        CDatabaseObjectCollection* p_pCollection, bool p_bSkipDuplicates)
{
    // The parser reads a length of 0 as "up to the first NUL byte".
    if (p_nLength <= 0)
        p_szData = "";
    CXmlObjectDocument document;
    CTCXFileParser parser(&document);
    // A non-empty text means the parse failed. Returning here leaves the collection and its notes
    // untouched.
    const CAsciiString strError = CatchParserError([&] { parser.Parse(p_szData, p_nLength); });
    if (!strError.IsEmpty())
        return strError;
    // The notes collect findings across imports: these flags are only ever set here, never
    // cleared, so reading several files into one collection keeps any earlier finding.
    SImportNotes& notes = p_pCollection->ImportNotes();
    notes.bNoActivities = notes.bNoActivities || !parser.m_bActivity;
    notes.bCoursesNotRead = notes.bCoursesNotRead || parser.m_bCourses;
    COrografOptions defaults;
    COrografOptions const* pOptions = p_pOptions ? p_pOptions : &defaults;
    // The parser adds exactly one collection, in the first StartElement, but every collection in
    // the document is walked.
    for (int i = 0; i < document.Count(); ++i) {
        CXmlObjectCollection* pObjects = document.Collection(i);
        for (int j = 0; j < pObjects->Count(); ++j) {
            auto* pFeature = new CUserFeature();
            pFeature->LoadFromXmlObject(pObjects->Item(j));
            // Looked up by the XML object, the same key that EndElement used.
            auto itSkipped = parser.m_mapSkippedTrackPoints.find(pObjects->Item(j));
            // A track none of whose points has a position is left out, and
            // counted for the review.
            if (pFeature->Path()->Count() == 0) {
                ++notes.nSkippedNoPosition;
                delete pFeature;
                continue;
            }
            const CWorldPoint ptFirst = pFeature->Path()->Item(0);
            pFeature->SetRoot(ptFirst);
            std::unique_ptr<CAsciiString> pstrName(COleDateTime(ptFirst.Time()).FormatLocal(kszTrackNamePattern));
            pFeature->SetName(*pstrName);
            std::unique_ptr<CAsciiString> pstrShort(CUserFeature::MakeShortName(
                *pstrName, pOptions->MaxPointName(), pOptions->GPSExtendedCharSet()));
            pFeature->SetShortName(*pstrShort);
            // Checked only after the name and short name are set. A dropped duplicate adds nothing
            // to nSkippedTrackPoints.
            if (p_bSkipDuplicates && FeatureExists(p_pCollection, pFeature)) {
                delete pFeature;
                continue;
            }
            if (itSkipped != parser.m_mapSkippedTrackPoints.end())
                notes.nSkippedTrackPoints += itSkipped->second;
            // Handed to the collection; this function keeps no pointer to it.
            p_pCollection->Add(pFeature);
        }
    }
    return CAsciiString();
}

CAsciiString CTCXFileParser::ReadFile(char const* p_szPath, COrografOptions const* p_pOptions,
                                      CDatabaseObjectCollection* p_pCollection, bool p_bSkipDuplicates)
{
    // The mapping lives until this function returns, which covers the whole of ReadMemory.
    std::unique_ptr<CFileMapper> pFile = ReadExchangeFile(p_szPath);
    if (!pFile)
        return kszCouldNotOpen;
    return ReadMemory(reinterpret_cast<char const*>(pFile->Memory()), pFile->Length(), p_pOptions, p_pCollection,
                      p_bSkipDuplicates);
}
