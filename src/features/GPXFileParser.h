#pragma once
// The GPX reader: a receiver of the XML parser's notices that keeps a stack of
// open elements and writes what it recognises (waypoints, routes with their
// route points, tracks, Garmin's extensions and the program's own ones)
// straight into an object document shaped like XMLF, which the feature's XML
// object form then turns into features.

#include "foundation/XmlParser.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class CDatabaseObjectCollection;
class CUserFeature;
class CXmlObject;
class CXmlObjectCollection;
class CXmlObjectDocument;

class CGPXFileParser : public CIgnoringParserNotify {
public:
    explicit CGPXFileParser(CXmlObjectDocument* p_pDocument);
    ~CGPXFileParser() override;
    CGPXFileParser(CGPXFileParser const&) = delete;
    CGPXFileParser& operator=(CGPXFileParser const&) = delete;

    // Set before parsing: desc then carries the description, not the name.
    void SetCmtBug(bool p_b) { m_bCmtBug = p_b; }
    // Malformed XML throws the parser's error text (a new CAsciiString*).
    bool Parse(char const* p_szData, int p_nLength);
    // Whether the file was not UTF-8 and its texts were read as Windows-1252.
    bool ReadAsWindows1252() const { return m_parser.ReadAsWindows1252(); }
    // Waypoints and route points whose element gave no valid position.
    bool Unplaced(CXmlObject* p_pObject) const { return m_setUnplaced.count(p_pObject) != 0; }

    // Reads the file and appends its features (no ids, unprojected) to the
    // collection; with p_bSkipDuplicates a feature already in the collection
    // is dropped. Returns the error text (empty on success); on error
    // nothing is added.
    static CAsciiString ReadFile(char const* p_szPath, bool p_bCmtBug, CDatabaseObjectCollection* p_pCollection,
                                 bool p_bSkipDuplicates);
    // The same over text in memory.
    static CAsciiString ReadMemory(char const* p_szData, int p_nLength, bool p_bCmtBug,
                                   CDatabaseObjectCollection* p_pCollection, bool p_bSkipDuplicates);

    void Attribute(char const* p_szName, char const* p_szValue, bool p_bSpecified) override;
    void CDATASection(char const* p_szText) override { CharData(p_szText); }
    void CharData(char const* p_szText) override;
    void EndElement(char const* p_szName) override;
    void StartElement(char const* p_szName) override;

    enum ERole : int {
        eIgnored = 1,
        eDocument = 2,
        ePoint = 3,
        eTrack = 4,
        eRoute = 5,
        eLongName = 6,
        eShortName = 7,
        ePointElevation = 8,
        eDescription = 10,
        eTrackSegment = 11,
        eTrackPoint = 12,
        eTrackPointElevation = 13,
        eTrackPointTime = 14,
        eExtensions = 15,
        eFeatureProperty = 16,
        eRootExtension = 17,
        eUrl = 18,
        eSymbol = 19,
        eWaypointExtension = 20,
        eTrackExtension = 21,
        eDisplayColour = 22,
        eProximity = 23,
        eRouteExtension = 24,
    };

private:
    // An open element: the object its content goes to, its role, and the
    // point object its position placed (or, for the children of a point
    // element, the one the parent placed).
    struct SItem {
        CXmlObject* pItem;
        int nRole;
        CXmlObject* pPoint;
        // For a track point and its children: the path point it placed, or -1.
        int iPathPoint;
    };
    // A track's path point, kept beside the document: a track may hold a
    // hundred thousand of them, too many for an object each.
    struct SPathPoint {
        double dLatitude;
        double dLongitude;
        int nAltitude;
        double dTime;
    };

    void Push(CXmlObject* p_pItem, int p_nRole, CXmlObject* p_pPoint = nullptr, int p_iPathPoint = -1)
    {
        m_stack.push_back({p_pItem, p_nRole, p_pPoint, p_iPathPoint});
    }
    CXmlObject* NewFeatureObject(char const* p_szType, bool p_bTrack);
    // The track's path points (the last track's without a search).
    std::vector<SPathPoint>& PathOf(CXmlObject* p_pTrack);
    // Appends the track's path points to the feature read from it; returns
    // how many of its track points gave no usable position.
    int AddPath(CXmlObject* p_pTrack, CUserFeature* p_pFeature) const;
    void PlacePair();
    void PushChild(char const* p_szName);

    CXmlObjectDocument* m_pDocument;
    CXmlObjectCollection* m_pFeatures = nullptr;
    CXmlParser m_parser;
    std::vector<SItem> m_stack;
    bool m_bStarted = false;
    double m_dPendingLatitude;
    double m_dPendingLongitude;
    CAsciiString m_strExtensionName;
    bool m_bCmtBug = false;
    std::unordered_set<CXmlObject*> m_setUnplaced;
    std::unordered_map<CXmlObject*, std::vector<SPathPoint>> m_mapPaths;
    // Per track: its track points that placed no path point.
    std::unordered_map<CXmlObject*, int> m_mapSkippedTrackPoints;
    CXmlObject* m_pCurrentTrack = nullptr;
    std::vector<SPathPoint>* m_paCurrentPath = nullptr;
};
