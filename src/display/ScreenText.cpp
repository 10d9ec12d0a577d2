/*
 * Builds the label records that get placed on the map and the containers that hold them. A
 * CScreenText copies the first four corners of its path, then Init derives direction, size, a
 * grown quadrilateral and a font height that fits each tab-separated line, measuring widths
 * through a CCoreTextLabel in the label's encoding. CScreenTextList owns its labels, counts them
 * by kind and keeps their non-zero object ids in a CIntegerHashList. CScreenTextMap owns lists
 * under case-blind keys, and replacing a key's list deletes the old one.
 */
#include "display/ScreenText.h"

#include "display/CoreTextLabel.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Converting a double outside the int range to int is undefined, so each grown corner is tested
// before its cast.
bool WithinInt(double p_d)
{
    return p_d >= INT_MIN && p_d <= INT_MAX;
}

}  // namespace

// ------------------------------------------------------------------ CScreenText

CScreenText::CScreenText(const char* p_szText, const char* p_szFontName, CDigitalMapPath* p_pPath, int p_nColour,
                         int p_nAlpha, bool p_bBold, bool p_bItalic, int p_nHaloWidth, const char* p_szOriginatingKey,
                         const platform::ITextMeasurer* p_pMeasurer)
    : CScreenText(platform::ETextEncoding::kMapLettering, p_szText, p_szFontName, p_pPath, p_nColour, p_nAlpha, p_bBold,
                  p_bItalic, p_nHaloWidth, p_szOriginatingKey, p_pMeasurer)
{
}

CScreenText::CScreenText(platform::ETextEncoding p_eEncoding, const char* p_szText, const char* p_szFontName,
                         CDigitalMapPath* p_pPath, int p_nColour, int p_nAlpha, bool p_bBold, bool p_bItalic,
                         int p_nHaloWidth, const char* p_szOriginatingKey, const platform::ITextMeasurer* p_pMeasurer)
    : m_eEncoding(p_eEncoding), m_strName(p_szText ? p_szText : ""),
      m_strOriginatingKey(p_szOriginatingKey ? p_szOriginatingKey : ""),
      m_nTextColor(p_nColour), m_path(4), m_pathExpanded(4), m_strFontName(p_szFontName ? p_szFontName : ""),
      m_bBold(p_bBold), m_bItalic(p_bItalic), m_nUserFeatureId(0), m_dDirectionEast(0), m_dDirectionNorth(0),
      m_dLength(0), m_dTextWidth(0), m_dHeight(0), m_nHaloWidth(p_nHaloWidth), m_nAlpha(p_nAlpha), m_nObjectId(0),
      m_dFontHeight(0), m_bValid(false), m_pMeasurer(p_pMeasurer)
{
    // Only the first four points are copied; a path with more keeps just those four.
    m_bValid = p_pPath && p_pPath->Count() >= 4;
    if (m_bValid) {
        for (int i = 0; i < 4; ++i)
            m_path.SetPoint(i, p_pPath->East(i), p_pPath->North(i));
    }
    // Runs even when the label is already invalid; Init then returns at once and leaves the
    // geometry at zero.
    Init();
}

CScreenText::CScreenText(const char* p_szText, const char* p_szFontName, CDigitalMapPath* p_pPath, int p_nColour,
                         bool p_bBold, bool p_bItalic, int p_nHaloWidth, const char* p_szOriginatingKey,
                         const platform::ITextMeasurer* p_pMeasurer)
    : CScreenText(p_szText, p_szFontName, p_pPath, p_nColour, 255, p_bBold, p_bItalic, p_nHaloWidth,
                  p_szOriginatingKey, p_pMeasurer)
{
}

CScreenText::CScreenText(const char* p_szText, const char* p_szFontName, CDigitalMapPath* p_pPath, int p_nColour,
                         bool p_bBold, bool p_bItalic, int p_nHaloWidth, int p_nUserFeatureId, int p_nTransparency,
                         const platform::ITextMeasurer* p_pMeasurer)
    : CScreenText(platform::ETextEncoding::kUtf8, p_szText, p_szFontName, p_pPath, p_nColour, 255 - p_nTransparency,
                  p_bBold, p_bItalic, p_nHaloWidth, nullptr, p_pMeasurer)
{
    // Set after the delegated constructor has run Init, which does not read it. Alpha works out
    // as, for example, 255 - 55 = 200.
    m_nUserFeatureId = p_nUserFeatureId;
}

void CScreenText::Init()
{
    if (m_path.Count() < 4)
        m_bValid = false;
    if (!m_bValid)
        return;
    CDigitalMapPoint* p = m_path.Points();
    m_dLength = p[0].Distance(&p[1]);
    m_dHeight = p[0].Distance(&p[3]);
    // Tile bytes can hold any quadrilateral: a degenerate one would divide
    // by zero below and place nothing legible anyway.
    if (!(m_dLength >= 1) || !(m_dHeight >= 1)) {
        m_bValid = false;
        return;
    }
    m_dDirectionNorth = (static_cast<double>(p[1].North()) - p[0].North()) / m_dLength;
    m_dDirectionEast = (static_cast<double>(p[1].East()) - p[0].East()) / m_dLength;

    // The grown copy pushes each corner an eighth of the height along the length and across it.
    // For a height of 16 that is 2 units each way, with corners 0 and 3 pushed back, 1 and 2
    // forward, 0 and 1 toward v and 2 and 3 away from it.
    const double e = m_dHeight / 8;
    const double ux = m_dDirectionEast, uy = m_dDirectionNorth;
    const double vx = -m_dDirectionNorth, vy = m_dDirectionEast;
    const double adSign[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    double adCorner[4][2];
    for (int i = 0; i < 4; ++i) {
        adCorner[i][0] = p[i].East() + adSign[i][0] * e * ux + adSign[i][1] * e * vx;
        adCorner[i][1] = p[i].North() + adSign[i][0] * e * uy + adSign[i][1] * e * vy;
        if (!WithinInt(adCorner[i][0]) || !WithinInt(adCorner[i][1])) {
            m_bValid = false;
            return;
        }
    }
    for (int i = 0; i < 4; ++i)
        m_pathExpanded.SetPoint(i, static_cast<int>(adCorner[i][0]), static_cast<int>(adCorner[i][1]));
    m_pathExpanded.CalculateBounds();

    m_lines.SetAsTabDelimitedText(m_strName);
    const int nLines = std::max(1, m_lines.Count());
    // All lines share one font height. A shrink needed for one line carries over to every later
    // line, and each line is measured at the height left by the lines before it.
    m_dFontHeight = m_dHeight / nLines;
    m_dTextWidth = 0;
    for (int i = 0; i < m_lines.Count(); ++i) {
        const char* szLine = m_lines.GetAtConst(i);
        // At most kMaxReductions shrinks of 0.95 are made; ten of them bring 10 down to about
        // 5.99. The kept width may still exceed the length.
        int nLeft = kMaxReductions;
        int nWidth = GetTextWidth(szLine, m_dFontHeight);
        while (nWidth > m_dLength) {
            m_dFontHeight *= kReduction;
            if (--nLeft <= 0)
                break;  // the width before this last reduction stays
            nWidth = GetTextWidth(szLine, m_dFontHeight);
        }
        m_dTextWidth = std::max(m_dTextWidth, static_cast<double>(nWidth));
    }
}

int CScreenText::GetTextWidth(const char* p_szLine, double p_dSize) const
{
    const CCoreTextLabel label(platform::DecodeText(p_szLine ? p_szLine : "", m_eEncoding), m_strFontName, 0, m_bBold,
                               m_bItalic, p_dSize, m_pMeasurer);
    const double dWidth = label.GetTextBounds().size.width;
    // An infinite, NaN or oversized width becomes INT_MAX. Init's loop then treats the line as too
    // wide and keeps shrinking it.
    return std::isfinite(dWidth) && dWidth < INT_MAX ? static_cast<int>(dWidth) : INT_MAX;
}

// ------------------------------------------------------------------ CIntegerHashList

CIntegerHashList::~CIntegerHashList()
{
    Clear();
}

void CIntegerHashList::Add(unsigned p_n)
{
    // Buckets are made on first use and reserve 16 entries. Add keeps duplicates, so each Add
    // needs its own Remove.
    std::vector<unsigned>*& pBucket = m_apBuckets[SuperFastHash(p_n)];
    if (!pBucket) {
        pBucket = new std::vector<unsigned>;
        pBucket->reserve(kBucketReserve);
    }
    pBucket->push_back(p_n);
}

bool CIntegerHashList::Remove(unsigned p_n)
{
    std::vector<unsigned>* pBucket = m_apBuckets[SuperFastHash(p_n)];
    if (!pBucket)
        return false;
    const auto it = std::find(pBucket->begin(), pBucket->end(), p_n);
    if (it == pBucket->end())
        return false;
    pBucket->erase(it);
    return true;
}

bool CIntegerHashList::Exists(unsigned p_n) const
{
    const std::vector<unsigned>* pBucket = m_apBuckets[SuperFastHash(p_n)];
    return pBucket && std::find(pBucket->begin(), pBucket->end(), p_n) != pBucket->end();
}

void CIntegerHashList::Clear()
{
    for (std::vector<unsigned>*& pBucket : m_apBuckets) {
        // After Clear every bucket is null again, and a later Add makes a new one.
        delete pBucket;
        pBucket = nullptr;
    }
}

// ------------------------------------------------------------------ CScreenTextList

CScreenTextList::~CScreenTextList()
{
    Clear();
}

void CScreenTextList::Add(CScreenText* p_pText)
{
    m_apItems.push_back(p_pText);
    // An object id of 0 means none and is never put in the id set.
    if (p_pText->ObjectId() != 0)
        m_ids.Add(static_cast<unsigned>(p_pText->ObjectId()));
    // The kind is picked in the same order in DestroyItem, so every count goes back down exactly
    // as it went up.
    if (*p_pText->OriginatingKey())
        ++m_nSecondary;
    else if (p_pText->UserFeatureId() != 0)
        ++m_nUserFeature;
    else
        ++m_nOriginal;
}

void CScreenTextList::DestroyItem(CScreenText* p_pText)
{
    if (!p_pText)
        return;
    if (*p_pText->OriginatingKey())
        --m_nSecondary;
    else if (p_pText->UserFeatureId() != 0)
        --m_nUserFeature;
    else
        --m_nOriginal;
    // Labels are removed and placed again on every full repaint: an id left
    // behind would make the set grow for as long as the view lives.
    if (p_pText->ObjectId() != 0)
        m_ids.Remove(static_cast<unsigned>(p_pText->ObjectId()));
    delete p_pText;
}

void CScreenTextList::Clear()
{
    // Deletes directly rather than through DestroyItem, then zeroes the counts and ids in one
    // step.
    for (CScreenText* pText : m_apItems)
        delete pText;
    m_apItems.clear();
    m_nOriginal = m_nSecondary = m_nUserFeature = 0;
    m_ids.Clear();
}

// ------------------------------------------------------------------ CScreenTextMap

void CScreenTextMap::Add(const char* p_szKey, CScreenTextList* p_pList)
{
    // emplace leaves an existing entry alone. The old list is deleted only when a different
    // pointer comes in, so adding the same list again keeps it alive. A null key is stored as the
    // empty key.
    auto [it, bInserted] = m_map.emplace(CAsciiString(p_szKey ? p_szKey : ""), p_pList);
    if (!bInserted && it->second != p_pList) {
        delete it->second;
        it->second = p_pList;
    }
}

CScreenTextList* CScreenTextMap::GetList(const char* p_szKey)
{
    auto it = m_map.find(CAsciiString(p_szKey ? p_szKey : ""));
    return it == m_map.end() ? nullptr : it->second;
}

bool CScreenTextMap::Exists(const char* p_szKey) const
{
    return m_map.count(CAsciiString(p_szKey ? p_szKey : "")) != 0;
}

void CScreenTextMap::Clear()
{
    for (auto& entry : m_map)
        delete entry.second;
    m_map.clear();
}
