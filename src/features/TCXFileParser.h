#pragma once
// The TCX reader: one line feature per Track of an activity's laps, with the
// positions, altitudes and times of its track points; everything else in the
// file is ignored. Like the GPX reader it writes into an object document
// shaped like XMLF.

#include "foundation/XmlParser.h"

#include <unordered_map>
#include <vector>

class CDatabaseObjectCollection;
class COrografOptions;
class CXmlObject;
class CXmlObjectCollection;
class CXmlObjectDocument;

class CTCXFileParser : public CIgnoringParserNotify {
public:
    explicit CTCXFileParser(CXmlObjectDocument* p_pDocument);
    ~CTCXFileParser() override;
    CTCXFileParser(CTCXFileParser const&) = delete;
    CTCXFileParser& operator=(CTCXFileParser const&) = delete;

    // Malformed XML throws the parser's error text (a new CAsciiString*).
    bool Parse(char const* p_szData, int p_nLength);

    // Reads the file and appends one feature per track with points, named
    // after the local time of its first point; with p_bSkipDuplicates a
    // feature already in the collection is dropped. Returns the error text
    // (empty on success); on error nothing is added.
    static CAsciiString ReadFile(char const* p_szPath, COrografOptions const* p_pOptions,
                                 CDatabaseObjectCollection* p_pCollection, bool p_bSkipDuplicates);
    static CAsciiString ReadMemory(char const* p_szData, int p_nLength, COrografOptions const* p_pOptions,
                                   CDatabaseObjectCollection* p_pCollection, bool p_bSkipDuplicates);

    void CDATASection(char const* p_szText) override { CharData(p_szText); }
    void CharData(char const* p_szText) override;
    void EndElement(char const* p_szName) override;
    void StartElement(char const* p_szName) override;

    enum ERole : int {
        eIgnored = 1,
        eDocument = 2,
        eActivities = 3,
        eActivity = 4,
        eLap = 5,
        eTrack = 6,
        eTrackPoint = 7,
        eAltitude = 8,
        eTime = 9,
        ePosition = 10,
        eLatitude = 11,
        eLongitude = 12,
    };

private:
    struct SItem {
        CXmlObject* pItem;
        int nRole;
    };
    // A track point is kept until its element ends: only one with a
    // position becomes a path point.
    struct SPendingPoint {
        double dLatitude;
        double dLongitude;
        int nAltitude;
        bool bAltitude;
        double dTime;
    };

    CXmlObjectDocument* m_pDocument;
    CXmlObjectCollection* m_pFeatures = nullptr;
    CXmlParser m_parser;
    std::vector<SItem> m_stack;
    bool m_bStarted = false;
    SPendingPoint m_point{};
    // What the file holds besides the tracks read: the review says when it
    // holds no activity, and that courses are not read.
    bool m_bActivity = false;
    bool m_bCourses = false;
    // Per track: its track points left out for want of a position.
    std::unordered_map<CXmlObject*, int> m_mapSkippedTrackPoints;
};
