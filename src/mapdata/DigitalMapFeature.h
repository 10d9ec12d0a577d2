#pragma once
// A vector map feature as a vector tile stores it: class code, id, typed
// attributes, a text block and paths in metres of the series' grid. Records
// come in three formats; the series says which one its tiles use.

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "mapdata/DigitalMapPath.h"

#include <memory>
#include <vector>

class CByteStream;

// Attribute types with a meaning of their own.
constexpr int kAttributeName = 1123;

// A typed attribute: a number, a text, or (format 0) both.
class CDigitalMapAttribute {
public:
    CDigitalMapAttribute() : m_nType(0), m_fValue(0) {}
    CDigitalMapAttribute(CDigitalMapAttribute const&) = delete;
    CDigitalMapAttribute& operator=(CDigitalMapAttribute const&) = delete;

    // A format-0 attribute: int16 type, float32 value, text kept when not empty.
    void LoadFromStream(CByteStream* p_pStream);
    void SetType(short p_nType) { m_nType = p_nType; }
    void SetFloatValue(float p_fValue) { m_fValue = p_fValue; }
    // Keeps a copy; null keeps what there is.
    void SetStringValue(char const* p_sz);
    int Type() const { return m_nType; }
    float FloatValue() const { return m_fValue; }
    // Null when the attribute has no text.
    char const* StringValue() const { return m_szText.get(); }

private:
    short m_nType;
    float m_fValue;
    std::unique_ptr<char[]> m_szText;
};

class CDigitalMapFeature {
public:
    CDigitalMapFeature();
    virtual ~CDigitalMapFeature();
    CDigitalMapFeature(CDigitalMapFeature const&) = delete;
    CDigitalMapFeature& operator=(CDigitalMapFeature const&) = delete;

    // Reads one record of format 0, 1 or 2 (any other number reads only the
    // paths) and moves past it. A record cut short reads as far as its bytes
    // go: nothing is made from bytes beyond the end of the stream. False when
    // memory ran out: the feature is then empty and the stream at its end,
    // and the rest of the tile cannot be trusted.
    bool LoadFromStream(CByteStream* p_pStream, int p_nFormat);

    // The first attribute of the type, in stored order, decides: 0 or null
    // when there is none, null also when that one has no text.
    float NumericAttribute(int p_nType) const;
    char const* StringAttribute(int p_nType) const;
    char const* Name() const { return StringAttribute(kAttributeName); }
    // Inside the outer ring and the bounds, and in none of the holes; only
    // polygons can be hit.
    bool HitTest(CProjectedPoint& p_pt);
    // Features whose names the tile keeps among its label texts.
    bool IsSQLiteTextFeature() const;
    // The memory the feature holds: itself, its paths, attributes and texts.
    size_t MemoryHeld() const;
    // The text block with its lines ended by CR LF (format 1); empty otherwise.
    char const* PopupInfo() const { return m_strText; }

    int Id() const { return m_nId; }
    int Class() const { return m_nClass; }
    int SecondCode() const { return m_nSecondCode; }
    bool Polygon() const { return m_bPolygon; }
    bool Selectable() const { return m_bSelectable; }
    int PathCount() const { return m_nPathCount; }
    CDigitalMapPath* Path(int p_i) const { return m_apPaths.at(static_cast<size_t>(p_i)); }
    int AttributeCount() const { return m_nAttributeCount; }
    CDigitalMapAttribute* Attribute(int p_i) const { return m_apAttributes.at(static_cast<size_t>(p_i)); }
    // The smallest rectangle holding every point; all zero without points.
    CProjectedRect& Bounds() { return m_rectBounds; }
    // The lines of the feature's label, as its text drawing lays them out.
    CAsciiStringVector& TextLines() { return m_TextLines; }

    // The next feature of the same class in its tile; not owned.
    CDigitalMapFeature* Next() const { return m_pNext; }
    void SetNext(CDigitalMapFeature* p_pNext) { m_pNext = p_pNext; }

private:
    void Clear();
    CDigitalMapAttribute* AddAttribute();
    void ReadPaths(CByteStream* p_pStream);

    int m_nId;
    unsigned short m_nClass;
    short m_nSecondCode;
    CDigitalMapFeature* m_pNext;
    int m_nPathCount;
    int m_nAttributeCount;
    bool m_bPolygon;
    bool m_bSelectable;
    CAsciiString m_strText;
    std::vector<CDigitalMapAttribute*> m_apAttributes;
    std::vector<CDigitalMapPath*> m_apPaths;
    CAsciiStringVector m_TextLines;
    CProjectedRect m_rectBounds;
};

// Features handed over together, such as the results of a search by id; the
// array deletes them.
class CDigitalMapFeatureArray {
public:
    CDigitalMapFeatureArray() = default;
    ~CDigitalMapFeatureArray() { RemoveAll(); }
    CDigitalMapFeatureArray(CDigitalMapFeatureArray const&) = delete;
    CDigitalMapFeatureArray& operator=(CDigitalMapFeatureArray const&) = delete;

    void Add(CDigitalMapFeature* p_pFeature) { m_apFeatures.push_back(p_pFeature); }
    int GetSize() const { return static_cast<int>(m_apFeatures.size()); }
    // Throws std::out_of_range outside the array.
    CDigitalMapFeature* GetAt(int p_i) const { return m_apFeatures.at(static_cast<size_t>(p_i)); }
    // Deletes every feature.
    void RemoveAll();

private:
    std::vector<CDigitalMapFeature*> m_apFeatures;
};
