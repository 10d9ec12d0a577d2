#pragma once
// The labels the label manager has placed: CScreenText (a text, its style and
// the quadrilateral on the ground it fills, with a grown copy for collision
// tests), the per-tile CScreenTextList, the CScreenTextMap of lists by tile
// key (letter case ignored) and CIntegerHashList, a small set of ids.

#include "foundation/AsciiString.h"
#include "foundation/StringLists.h"
#include "mapdata/DigitalMapPath.h"
#include "platform/text/TextEncoding.h"

#include <map>
#include <vector>

namespace platform {
class ITextMeasurer;
}

class CScreenText {
public:
    static constexpr int kMaxReductions = 10;
    static constexpr double kReduction = 0.95;

    // Map label (map lettering): alpha given; the key is empty for a tile's
    // own labels.
    // Widths come from the measurer (the installed fonts when null).
    CScreenText(const char* p_szText, const char* p_szFontName, CDigitalMapPath* p_pPath, int p_nColour, int p_nAlpha,
                bool p_bBold, bool p_bItalic, int p_nHaloWidth, const char* p_szOriginatingKey,
                const platform::ITextMeasurer* p_pMeasurer = nullptr);
    CScreenText(const char* p_szText, const char* p_szFontName, CDigitalMapPath* p_pPath, int p_nColour, bool p_bBold,
                bool p_bItalic, int p_nHaloWidth, const char* p_szOriginatingKey,
                const platform::ITextMeasurer* p_pMeasurer = nullptr);
    // User-feature label: alpha 255 - transparency; its text is UTF-8.
    CScreenText(const char* p_szText, const char* p_szFontName, CDigitalMapPath* p_pPath, int p_nColour, bool p_bBold,
                bool p_bItalic, int p_nHaloWidth, int p_nUserFeatureId, int p_nTransparency,
                const platform::ITextMeasurer* p_pMeasurer = nullptr);
    CScreenText(const CScreenText&) = delete;
    CScreenText& operator=(const CScreenText&) = delete;

    // Derives direction, length, height, the grown quadrilateral, the lines
    // and the font height that lets each line fit. A quadrilateral that is
    // not four corners, less than a metre long or high, or whose grown
    // corners leave the int range makes the label invalid (no geometry).
    void Init();
    bool Valid() const { return m_bValid; }
    // The line's width in the label's font at that size, truncated. The line
    // is read in the label's encoding, as it is drawn.
    int GetTextWidth(const char* p_szLine, double p_dSize) const;
    platform::ETextEncoding Encoding() const { return m_eEncoding; }

    const char* Name() const { return m_strName; }
    void SetName(const char* p_sz) { m_strName = p_sz; }
    const char* OriginatingKey() const { return m_strOriginatingKey; }
    int TextColor() const { return m_nTextColor; }
    void SetTextColor(int p_n) { m_nTextColor = p_n; }
    bool Bold() const { return m_bBold; }
    bool Italic() const { return m_bItalic; }
    const char* FontName() const { return m_strFontName; }
    double FontHeight() const { return m_dFontHeight; }
    CDigitalMapPath* Path() { return &m_path; }
    CDigitalMapPath* ExpandedPath() { return &m_pathExpanded; }
    CAsciiStringVector* Lines() { return &m_lines; }
    double TextWidth() const { return m_dTextWidth; }
    double Length() const { return m_dLength; }
    double Height() const { return m_dHeight; }
    double DirectionEast() const { return m_dDirectionEast; }
    double DirectionNorth() const { return m_dDirectionNorth; }
    int HaloWidth() const { return m_nHaloWidth; }
    int Alpha() const { return m_nAlpha; }
    int ObjectId() const { return m_nObjectId; }
    void SetObjectId(int p_n) { m_nObjectId = p_n; }
    int UserFeatureId() const { return m_nUserFeatureId; }
    void SetUserFeatureId(int p_n) { m_nUserFeatureId = p_n; }

private:
    CScreenText(platform::ETextEncoding p_eEncoding, const char* p_szText, const char* p_szFontName,
                CDigitalMapPath* p_pPath, int p_nColour, int p_nAlpha, bool p_bBold, bool p_bItalic, int p_nHaloWidth,
                const char* p_szOriginatingKey, const platform::ITextMeasurer* p_pMeasurer);

    platform::ETextEncoding m_eEncoding;
    CAsciiString m_strName;
    CAsciiString m_strOriginatingKey;
    int m_nTextColor;
    CDigitalMapPath m_path;
    CDigitalMapPath m_pathExpanded;
    CAsciiString m_strFontName;
    bool m_bBold;
    bool m_bItalic;
    int m_nUserFeatureId;
    double m_dDirectionEast;
    double m_dDirectionNorth;
    double m_dLength;
    double m_dTextWidth;
    double m_dHeight;
    int m_nHaloWidth;
    int m_nAlpha;
    int m_nObjectId;
    CAsciiStringVector m_lines;
    double m_dFontHeight;
    bool m_bValid;
    const platform::ITextMeasurer* m_pMeasurer;
};

// A set of unsigned values in 73 buckets by value mod 73; duplicates kept.
class CIntegerHashList {
public:
    static constexpr unsigned kBuckets = 73;
    static constexpr size_t kBucketReserve = 16;

    CIntegerHashList() = default;
    virtual ~CIntegerHashList();
    CIntegerHashList(const CIntegerHashList&) = delete;
    CIntegerHashList& operator=(const CIntegerHashList&) = delete;

    static unsigned SuperFastHash(unsigned p_n) { return p_n % kBuckets; }
    void Add(unsigned p_n);
    // Drops one occurrence; false when there is none.
    bool Remove(unsigned p_n);
    bool Exists(unsigned p_n) const;
    void Clear();
    // Null until the bucket's first Add.
    const std::vector<unsigned>* Bucket(unsigned p_i) const { return m_apBuckets[p_i]; }

private:
    std::vector<unsigned>* m_apBuckets[kBuckets] = {};
};

// The labels of one tile; owns them.
class CScreenTextList {
public:
    CScreenTextList() = default;
    ~CScreenTextList();
    CScreenTextList(const CScreenTextList&) = delete;
    CScreenTextList& operator=(const CScreenTextList&) = delete;

    // Counts the label as secondary (it has an originating key), else as a
    // user-feature label (it has a user feature id), else as own.
    void Add(CScreenText* p_pText);
    bool ObjectIdExists(int p_nId) const { return m_ids.Exists(static_cast<unsigned>(p_nId)); }
    int Count() const { return m_nOriginal + m_nSecondary + m_nUserFeature; }
    int OriginalCount() const { return m_nOriginal; }
    int SecondaryCount() const { return m_nSecondary; }
    int UserFeatureCount() const { return m_nUserFeature; }
    // The slot may be null between DestroyItem and Resize.
    CScreenText* Item(int p_i) const { return m_apItems[static_cast<size_t>(p_i)]; }
    int Size() const { return static_cast<int>(m_apItems.size()); }
    void SetItem(int p_i, CScreenText* p_pText) { m_apItems[static_cast<size_t>(p_i)] = p_pText; }
    void Resize(int p_n) { m_apItems.resize(static_cast<size_t>(p_n), nullptr); }
    // Uncounts the label, forgets its id and deletes it; its slot stays for
    // the caller.
    void DestroyItem(CScreenText* p_pText);
    const CIntegerHashList& Ids() const { return m_ids; }
    void Clear();

private:
    std::vector<CScreenText*> m_apItems;
    int m_nOriginal = 0;
    int m_nSecondary = 0;
    int m_nUserFeature = 0;
    CIntegerHashList m_ids;
};

struct CAsciiStringLessNoCase {
    bool operator()(const CAsciiString& p_a, const CAsciiString& p_b) const { return p_a.CompareNoCase(&p_b) < 0; }
};

// Tile key to label list, keys compared without case; owns the lists.
class CScreenTextMap {
public:
    using Map = std::map<CAsciiString, CScreenTextList*, CAsciiStringLessNoCase>;
    using iterator = Map::iterator;

    CScreenTextMap() = default;
    // Frees the nodes only: the owner clears first.
    ~CScreenTextMap() = default;
    CScreenTextMap(const CScreenTextMap&) = delete;
    CScreenTextMap& operator=(const CScreenTextMap&) = delete;

    // A list under an existing key replaces (and deletes) the old one.
    void Add(const char* p_szKey, CScreenTextList* p_pList);
    CScreenTextList* GetList(const char* p_szKey);
    bool Exists(const char* p_szKey) const;
    bool IsEmpty() const { return m_map.empty(); }
    int Count() const { return static_cast<int>(m_map.size()); }
    void Clear();
    iterator Begin() { return m_map.begin(); }
    iterator End() { return m_map.end(); }
    static CScreenTextList* Item(iterator p_it) { return p_it->second; }

private:
    Map m_map;
};
