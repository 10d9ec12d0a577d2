#pragma once
// Queries over a memory table: CSelectCriteria says which records pass (text,
// equality and proximity tests); CQuery is an ordered list of record numbers,
// usually the records that pass one criterion, with sorting and look-up. The
// table pools recent results so that an incremental search narrows its last
// answer instead of scanning the whole table.

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"

#include <cstdint>
#include <string>
#include <vector>

class CByteStream;
class CMemoryTable;

// Comparison modes of a criterion; any other value passes nothing.
enum ECompare {
    ecContains = 0,        // every word occurs somewhere in the text
    ecEqual = 1,           // integer, text (ignoring case) or bool equality
    ecEqualNoCase = 2,     // text only, ignoring case
    ecWithinDistance = 3,  // the record's box centre lies within the distance
    ecNotEqual = 4,
    ecWordStartsWith = 5,  // every word begins a word of the text
    ecAddress = 6,         // words before the comma begin words of the street part, the rest of the place part
    ecEqualCase = 7,       // text only, exactly
};

// The squared straight-line distance in square metres between two positions
// given as latitude and longitude in semicircles (2^31 is 180 degrees),
// through a sphere of radius 6378135 m.
double SemiCircleChordDistanceSqrd(int p_nLatitude1, int p_nLongitude1, int p_nLatitude2, int p_nLongitude2);

// The proximity test measures through this function, so that the position
// library above this one can supply its own measure. Null restores the
// default (SemiCircleChordDistanceSqrd); the previous one is returned.
using SemiCircleDistanceSqrdFunction = double (*)(int p_nLatitude1, int p_nLongitude1, int p_nLatitude2,
                                                  int p_nLongitude2);
SemiCircleDistanceSqrdFunction SetProximityMeasure(SemiCircleDistanceSqrdFunction p_pfn);

class CSelectCriteria {
public:
    // A text criterion; modes 0, 5 and 6 cut the text into words.
    CSelectCriteria(char const* p_szField, char const* p_szText, ECompare p_eMode);
    CSelectCriteria(char const* p_szField, int p_nValue, ECompare p_eMode);
    CSelectCriteria(char const* p_szField, bool p_bValue, ECompare p_eMode);
    // A proximity criterion on the table's longitude and latitude fields (the
    // two corners of a record's box), around a position in semicircles.
    CSelectCriteria(int p_iLongitudeField1, int p_iLatitudeField1, int p_iLongitudeField2, int p_iLatitudeField2,
                    int p_nLatitude, int p_nLongitude, double p_dDistance);
    // The same around any position type with Latitude() and Longitude() in
    // semicircles (the world point of the position library).
    template <typename TPoint>
        requires requires(TPoint p) {
            p.Latitude();
            p.Longitude();
        }
    CSelectCriteria(int p_iLongitudeField1, int p_iLatitudeField1, int p_iLongitudeField2, int p_iLatitudeField2,
                    TPoint p_point, double p_dDistance)
        : CSelectCriteria(p_iLongitudeField1, p_iLatitudeField1, p_iLongitudeField2, p_iLatitudeField2,
                          static_cast<int>(p_point.Latitude()), static_cast<int>(p_point.Longitude()), p_dDistance)
    {
    }
    // The record of what a clone was selected by: field name, value text,
    // integer value, value kind and mode.
    explicit CSelectCriteria(CSelectCriteria* p_pOther);
    virtual ~CSelectCriteria();
    CSelectCriteria(CSelectCriteria const&) = delete;
    CSelectCriteria& operator=(CSelectCriteria const&) = delete;

    int Count() const { return m_listWords.Count(); }
    char const* Word(int p_i) const { return m_listWords.GetAtConst(p_i); }
    int PostCommaCount() const { return m_listPostCommaWords.Count(); }
    char const* PostCommaWord(int p_i) const { return m_listPostCommaWords.GetAtConst(p_i); }

    char const* FieldName() const { return m_strFieldName; }
    int FieldIndex() const { return m_iField; }
    void SetFieldIndex(int p_iField) { m_iField = p_iField; }
    char const* ValueText() const { return m_strValue; }
    int IntValue() const { return m_nValue; }
    bool BoolValue() const { return m_bValue; }
    int Mode() const { return m_eMode; }
    // 1 text, 3 integer, 5 bool (the field type codes).
    int ValueKind() const { return m_nValueKind; }

private:
    friend class CMemoryTable;
    friend class CQuery;

    CAsciiStringVector m_listWords;
    CAsciiStringVector m_listPostCommaWords;
    // The same words with ASCII letters folded to lower case, for matching.
    std::vector<std::string> m_vstrFoldedWords;
    std::vector<std::string> m_vstrFoldedPostCommaWords;
    int m_iField;
    CAsciiString m_strFieldName;
    CAsciiString m_strValue;
    int m_nValue;
    bool m_bValue;
    int m_aiBoxFields[4];  // first longitude, first latitude, second longitude, second latitude
    int m_nLatitude;
    int m_nLongitude;
    double m_dDistance;
    // Latitudes (semicircles) farther than this from the centre's lie beyond
    // the distance whatever their longitude; -1: no such bound.
    int64_t m_nLatitudeBand;
    int m_eMode;
    int m_nValueKind;
};

class CQuery {
public:
    explicit CQuery(CMemoryTable* p_pTable);
    virtual ~CQuery();
    CQuery(CQuery const&) = delete;
    CQuery& operator=(CQuery const&) = delete;

    // New queries the caller owns. Select keeps this query's order and takes the criterion.
    CQuery* Select(CSelectCriteria* p_pCriteria);
    CQuery* Clone();

    int Count() const { return static_cast<int>(m_vnRecords.size()); }
    // The record number at a position; -1 outside the list.
    int RecordIndex(int p_iPosition) const;
    void AddRecord(int p_iRecord);
    void RemoveAt(int p_iPosition);
    // Removes the positions (ascending, distinct) in one pass.
    void RemovePositions(std::vector<int> const& p_aiPositions);
    void Include(CQuery* p_pOther);
    void Exclude(CQuery* p_pOther);

    // Direction 1 ascending, -1 descending, by a text or integer field (other
    // types leave the order). Not stable.
    void Sort(int p_iField, int p_nDirection);
    void Sort(char const* p_szField, int p_nDirection);
    bool Sorted() const { return m_bSorted; }
    // In a list sorted ascending by the field: the first position whose text
    // equals the text ignoring case, or -1.
    int LocateFirst(int p_iField, char const* p_szText);
    int LocateFirst(char const* p_szField, char const* p_szText);
    int FieldIndexOf(char const* p_szName) const;

    // The table's cell access on the record at a position.
    CAsciiString AsString(int p_iPosition, int p_iField) const;
    CAsciiString AsString(int p_iPosition, char const* p_szField) const;
    int AsInt(int p_iPosition, int p_iField) const;
    int AsInt(int p_iPosition, char const* p_szField) const;
    bool AsBool(int p_iPosition, int p_iField) const;
    bool AsBool(int p_iPosition, char const* p_szField) const;
    double AsDouble(int p_iPosition, int p_iField) const;
    double AsDouble(int p_iPosition, char const* p_szField) const;
    char const* AsConstString(int p_iPosition, int p_iField) const;
    char const* AsConstString(int p_iPosition, char const* p_szField) const;
    CByteStream* AsByteStream(int p_iPosition, int p_iField) const;
    CByteStream* AsByteStream(int p_iPosition, char const* p_szField) const;

    double LastAccessTime() const { return m_dLastAccessTime; }
    void SetLastAccessTime(double p_d) { m_dLastAccessTime = p_d; }
    bool LockedInCache() const { return m_bLockedInCache; }
    void SetLockedInCache(bool p_b) { m_bLockedInCache = p_b; }
    bool DontUseForSearch() const { return m_bDontUseForSearch; }
    void SetDontUseForSearch(bool p_b) { m_bDontUseForSearch = p_b; }
    CSelectCriteria* Criteria() const { return m_pCriteria; }
    CMemoryTable* Table() const { return m_pTable; }

    // Called by the table when a record was added or changed, or deleted.
    void RecordChanged(int p_iRecord);
    void RecordDeleted(int p_iRecord);
    // The same for many records at once; p_aiRecords ascending and distinct.
    void RecordsDeleted(std::vector<int> const& p_aiRecords);
    // As RecordChanged for each record in turn, with one walk of the query.
    void RecordsChanged(std::vector<int> const& p_aiRecords);

private:
    // Whether this pooled query holds every record the new criterion can pass.
    bool IsSupersetOf(CSelectCriteria* p_pCriteria) const;
    friend class CMemoryTable;

    bool m_bLockedInCache;
    bool m_bDontUseForSearch;
    bool m_bSorted;
    double m_dLastAccessTime;
    CSelectCriteria* m_pCriteria;
    CMemoryTable* m_pTable;
    // Record numbers, each at most once.
    std::vector<int> m_vnRecords;
};
