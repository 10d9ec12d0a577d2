#include "foundation/Query.h"

#include "foundation/ByteStream.h"
#include "foundation/LetterFolding.h"
#include "foundation/MemoryTable.h"
#include "foundation/SystemUtilities.h"
#include "platform/system/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A full pool evicts one query before it takes another.
constexpr int kPoolSize = 20;
// Below this many records per processor a search runs on the calling thread alone.
constexpr size_t kRecordsPerThread = 32768;
// A word search over at least one record in this many of the table scans
// through the list of the field's text offsets, making it first when there is
// none; a smaller one goes record by record and leaves the table as it is.
constexpr size_t kTextStartsShareOfTable = 8;
// How many entries of the list ahead the scan asks for a record's text.
constexpr size_t kPrefetchDistance = 32;
// That scan takes a few nanoseconds a record: smaller parts would gain less
// than a busy machine makes a thread wait for a processor.
constexpr size_t kScanRecordsPerThread = 262144;

// Earth radius of the chord distance, and semicircles to radians (pi / 2^31,
// with pi as 3.1415926535).
constexpr double kEarthRadius = 6378135.0;
constexpr double kRadiansPerSemiCircle = 1.4629180792253465e-9;
// 90 degrees in semicircles: latitudes beyond it are not on a meridian's
// half between the poles, and the latitude band does not hold for them.
constexpr int64_t kQuarterCircle = int64_t{1} << 30;

// Read by the threads a large search runs on.
std::atomic<SemiCircleDistanceSqrdFunction> g_pfnProximityMeasure{SemiCircleChordDistanceSqrd};

// ASCII letters folded to lower case; every other byte stays as it is.
struct SFoldTable {
    unsigned char m_ab[256] = {};
    constexpr SFoldTable()
    {
        for (int i = 0; i < 256; ++i)
            m_ab[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
    }
};
constexpr SFoldTable g_fold;

// The sort and look-up order of texts: bytes compared with ASCII letters folded.
int CompareTextNoCase(char const* p_sz1, char const* p_sz2)
{
    auto p1 = reinterpret_cast<unsigned char const*>(p_sz1);
    auto p2 = reinterpret_cast<unsigned char const*>(p_sz2);
    for (;; ++p1, ++p2) {
        const unsigned char c1 = g_fold.m_ab[*p1];
        const unsigned char c2 = g_fold.m_ab[*p2];
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
        if (c1 == 0)
            return 0;
    }
}

bool OnlyBlanks(char const* p_sz)
{
    while (*p_sz == ' ')
        ++p_sz;
    return *p_sz == 0;
}

// A search word as it is matched: marked letters as their plain letters and
// ASCII letters in lower case, so "Ōpunake" and "OPUNAKE" are "opunake".
std::string Folded(char const* p_sz)
{
    std::string str = FoldMarkedLetters(p_sz);
    for (char& ch : str)
        ch = static_cast<char>(g_fold.m_ab[static_cast<unsigned char>(ch)]);
    return str;
}

// The text the words are matched in: itself when it is ASCII, which is the
// common case and costs one pass; else with its marked letters folded into
// p_strFolded (case is folded in the compare), so that "patea" finds
// "Pātea Hut" and "cafe" a "Café" stored as Windows-1252.
char const* MatchableText(char const* p_szText, std::string& p_strFolded)
{
    for (auto p = reinterpret_cast<unsigned char const*>(p_szText); *p; ++p)
        if (*p >= 0x80) {
            p_strFolded = FoldMarkedLetters(p_szText);
            return p_strFolded.c_str();
        }
    return p_szText;
}

// Whether the folded word stands at p, ignoring case. The text's 0 byte ends
// the comparison, since no word holds one.
inline bool FoldedAt(std::string const& p_strWord, unsigned char const* p)
{
    for (size_t k = 1; k < p_strWord.size(); ++k)
        if (g_fold.m_ab[p[k]] != static_cast<unsigned char>(p_strWord[k]))
            return false;
    return true;
}

// The searches of CAsciiString::ContainedIn and StartsWithWord, with the word
// folded once for the many texts of a search rather than at every byte.
bool FoldedContainedIn(std::string const& p_strWord, char const* p_szText)
{
    const unsigned char chFirst = static_cast<unsigned char>(p_strWord[0]);
    for (auto p = reinterpret_cast<unsigned char const*>(p_szText); *p; ++p)
        if (g_fold.m_ab[*p] == chFirst && FoldedAt(p_strWord, p))
            return true;
    return false;
}

inline bool IsWordStartSeparator(unsigned char p_ch)
{
    return p_ch == ' ' || p_ch == '/' || p_ch == ',' || p_ch == ';' || p_ch == ':';
}

// Within the first p_nLength bytes of the text, or all of it when that is 0.
bool FoldedStartsWord(std::string const& p_strWord, char const* p_szText, size_t p_nLength = 0)
{
    const unsigned char chFirst = static_cast<unsigned char>(p_strWord[0]);
    auto pText = reinterpret_cast<unsigned char const*>(p_szText);
    for (auto p = pText; *p; ++p) {
        if (p_nLength > 0 && static_cast<size_t>(p - pText) + p_strWord.size() > p_nLength)
            return false;
        if (g_fold.m_ab[*p] == chFirst && (p == pText || IsWordStartSeparator(p[-1])) && FoldedAt(p_strWord, p))
            return true;
    }
    return false;
}

bool WordMatches(std::string const& p_strWord, int p_eMode, char const* p_szText)
{
    std::string strFolded;
    char const* szText = MatchableText(p_szText, strFolded);
    return p_eMode == ecContains ? FoldedContainedIn(p_strWord, szText) : FoldedStartsWord(p_strWord, szText);
}

void FoldWords(CAsciiStringVector const& p_list, std::vector<std::string>& p_vstr)
{
    for (int i = 0; i < p_list.Count(); ++i)
        p_vstr.push_back(Folded(p_list.GetAtConst(i)));
}

// The words of a word search, tested against texts in place in the heap.
// The words are folded already; a text's letters are folded in the compare.
class CWordBlockTest {
public:
    CWordBlockTest(std::vector<std::string> const& p_vstrWords, bool p_bWordStart)
        : m_vstrWords(p_vstrWords), m_bWordStart(p_bWordStart)
    {
#if defined(__SSE2__)
        // A lower-case letter matches both cases of a text byte once bit 5
        // is set in it (only the upper case letter gains it); any other byte
        // must be equal as it is.
        for (std::string const& str : m_vstrWords)
            for (char ch : str)
                m_vBytes.push_back({_mm_set1_epi8(ch), _mm_set1_epi8(ch >= 'a' && ch <= 'z' ? 0x20 : 0)});
#endif
    }

    // Whether the text, which ends at its 0 byte before p_pEnd, holds every
    // word as FoldedContainedIn or FoldedStartsWord would find it in its
    // matchable form.
    bool Passes(unsigned char const* p_pText, unsigned char const* p_pEnd) const
    {
#if defined(__SSE2__)
        // Each block tests 16 starting positions at once, every byte of the
        // word at every position, so no candidate needs a second look and no
        // branch depends on where a word lies. A window over the 0 byte fails
        // by itself (no word holds one); positions after it are masked. Every
        // block up to the 0 byte is read for each word, so a byte above 0x7F
        // (a letter that may carry a mark) is seen before the answer is given,
        // and such a text is matched folded, byte by byte.
        bool bAll = true;
        SLanes const* pByte = m_vBytes.data();
        for (std::string const& strWord : m_vstrWords) {
            const size_t m = strWord.size();
            unsigned nAny = 0;
            for (size_t j = 0;; j += 16) {
                // Blocks near the end of the heap would read past it.
                if (p_pEnd - p_pText < static_cast<std::ptrdiff_t>(j + m + 16))
                    return PassesBytewise(p_pText);
                const __m128i x0 = Load(p_pText + j);
                __m128i x = Equal(x0, pByte[0]);
                for (size_t k = 1; k < m; ++k)
                    x = _mm_and_si128(x, Equal(Load(p_pText + j + k), pByte[k]));
                if (m_bWordStart) {
                    // Position 0 starts a word; the byte before it belongs to
                    // something else and is not read.
                    x = _mm_and_si128(x, j == 0 ? _mm_or_si128(_mm_slli_si128(AfterSeparator(x0), 1),
                                                               _mm_cvtsi32_si128(0xff))
                                                : AfterSeparator(Load(p_pText + j - 1)));
                }
                const unsigned nEnd = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x0, _mm_setzero_si128())));
                const unsigned nBefore = nEnd ? (nEnd & (0u - nEnd)) - 1 : 0xFFFFu;
                if (static_cast<unsigned>(_mm_movemask_epi8(x0)) & nBefore)
                    return PassesBytewise(p_pText);
                nAny |= static_cast<unsigned>(_mm_movemask_epi8(x)) & nBefore;
                if (nEnd)
                    break;
            }
            bAll &= nAny != 0;
            pByte += m;
        }
        return bAll;
#else
        (void)p_pEnd;
        return PassesBytewise(p_pText);
#endif
    }

private:
    bool PassesBytewise(unsigned char const* p_pText) const
    {
        std::string strFolded;
        char const* szText = MatchableText(reinterpret_cast<char const*>(p_pText), strFolded);
        for (std::string const& strWord : m_vstrWords)
            if (!(m_bWordStart ? FoldedStartsWord(strWord, szText) : FoldedContainedIn(strWord, szText)))
                return false;
        return true;
    }
#if defined(__SSE2__)
    struct SLanes {
        __m128i m_xByte;
        __m128i m_xCaseBit;
    };
    static __m128i Load(unsigned char const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); }
    static __m128i Equal(__m128i p_x, SLanes const& p_lanes)
    {
        return _mm_cmpeq_epi8(_mm_or_si128(p_x, p_lanes.m_xCaseBit), p_lanes.m_xByte);
    }
    static __m128i AfterSeparator(__m128i p_x)
    {
        __m128i x = _mm_cmpeq_epi8(p_x, _mm_set1_epi8(' '));
        for (char ch : {'/', ',', ';', ':'})
            x = _mm_or_si128(x, _mm_cmpeq_epi8(p_x, _mm_set1_epi8(ch)));
        return x;
    }
    std::vector<SLanes> m_vBytes;  // each byte of each word in all lanes
#endif
    std::vector<std::string> const& m_vstrWords;
    bool m_bWordStart;
};

// The key of one list entry while sorting: a text or an integer.
template <typename TKey> struct SSortEntry {
    TKey m_key;
    int m_iRecord;
};

inline int CompareKeys(char const* p_sz1, char const* p_sz2) { return CompareTextNoCase(p_sz1, p_sz2); }
inline int CompareKeys(int p_n1, int p_n2) { return p_n1 < p_n2 ? -1 : (p_n1 > p_n2 ? 1 : 0); }

// The list's own quicksort: bubble sort for 2 to 4 entries, else a partition
// around the middle entry. Its permutation of equal keys is part of what
// callers see, so it is kept as it is; only the larger side is looped over
// instead of recursed into, which bounds the depth by log2 of the count.
template <typename TKey> void QuickSort(std::vector<SSortEntry<TKey>>& p_v, int p_nLo, int p_nHi, int p_nDirection)
{
    auto greater = [p_nDirection](TKey const& p_a, TKey const& p_b) {
        return CompareKeys(p_a, p_b) * p_nDirection > 0;
    };
    for (;;) {
        const int nCount = p_nHi - p_nLo + 1;
        if (nCount < 2)
            return;
        if (nCount <= 4) {
            for (int nEnd = p_nHi; nEnd > p_nLo; --nEnd) {
                bool bSwapped = false;
                for (int k = p_nLo; k < nEnd; ++k)
                    if (greater(p_v[static_cast<size_t>(k)].m_key, p_v[static_cast<size_t>(k + 1)].m_key)) {
                        std::swap(p_v[static_cast<size_t>(k)], p_v[static_cast<size_t>(k + 1)]);
                        bSwapped = true;
                    }
                if (!bSwapped)
                    break;
            }
            return;
        }
        int m = (p_nLo + p_nHi) / 2;
        const TKey pivot = p_v[static_cast<size_t>(m)].m_key;
        int i = p_nLo;
        int j = p_nHi;
        while (i < j) {
            if (greater(p_v[static_cast<size_t>(i)].m_key, pivot)) {
                std::swap(p_v[static_cast<size_t>(i)], p_v[static_cast<size_t>(j)]);
                if (m == j)
                    m = i;
                --j;
            } else {
                ++i;
            }
        }
        if (greater(p_v[static_cast<size_t>(i)].m_key, pivot))
            --i;
        else
            ++j;
        std::swap(p_v[static_cast<size_t>(m)], p_v[static_cast<size_t>(i)]);
        // The two sides are disjoint, so the order they are sorted in does not
        // change the result.
        if (i - 1 - p_nLo <= p_nHi - j) {
            QuickSort(p_v, p_nLo, i - 1, p_nDirection);
            p_nLo = j;
        } else {
            QuickSort(p_v, j, p_nHi, p_nDirection);
            p_nHi = i - 1;
        }
    }
}

}  // namespace

double SemiCircleChordDistanceSqrd(int p_nLatitude1, int p_nLongitude1, int p_nLatitude2, int p_nLongitude2)
{
    const double dPhi1 = p_nLatitude1 * kRadiansPerSemiCircle;
    const double dLambda1 = p_nLongitude1 * kRadiansPerSemiCircle;
    const double dPhi2 = p_nLatitude2 * kRadiansPerSemiCircle;
    const double dLambda2 = p_nLongitude2 * kRadiansPerSemiCircle;
    const double dx = kEarthRadius * cos(dPhi1) * cos(dLambda1) - kEarthRadius * cos(dPhi2) * cos(dLambda2);
    const double dy = kEarthRadius * cos(dPhi1) * sin(dLambda1) - kEarthRadius * cos(dPhi2) * sin(dLambda2);
    const double dz = kEarthRadius * sin(dPhi1) - kEarthRadius * sin(dPhi2);
    return dx * dx + dy * dy + dz * dz;
}

SemiCircleDistanceSqrdFunction SetProximityMeasure(SemiCircleDistanceSqrdFunction p_pfn)
{
    return g_pfnProximityMeasure.exchange(p_pfn ? p_pfn : SemiCircleChordDistanceSqrd);
}

// ---------------------------------------------------------------- CSelectCriteria

CSelectCriteria::CSelectCriteria(char const* p_szField, char const* p_szText, ECompare p_eMode)
    : m_iField(-1), m_strFieldName(p_szField), m_strValue(p_szText), m_nValue(0), m_bValue(false),
      m_aiBoxFields{-1, -1, -1, -1}, m_nLatitude(0), m_nLongitude(0), m_dDistance(0), m_nLatitudeBand(-1),
      m_eMode(p_eMode),
      m_nValueKind(eftText)
{
    if (m_eMode == ecContains || m_eMode == ecWordStartsWith) {
        m_listWords.SetAsBlankSeparatedWords(m_strValue);
    } else if (m_eMode == ecAddress) {
        CAsciiString strStreet(m_strValue);
        CAsciiString strPlace;
        const int iComma = m_strValue.Find(',');
        if (iComma >= 0) {
            strStreet = m_strValue.Left(iComma);
            strPlace = m_strValue.Mid(iComma + 1);
        }
        strStreet.Trim();
        strPlace.Trim();
        m_listWords.SetAsBlankSeparatedWords(strStreet);
        m_listPostCommaWords.SetAsBlankSeparatedWords(strPlace);
    }
    FoldWords(m_listWords, m_vstrFoldedWords);
    FoldWords(m_listPostCommaWords, m_vstrFoldedPostCommaWords);
}

CSelectCriteria::CSelectCriteria(char const* p_szField, int p_nValue, ECompare p_eMode)
    : CSelectCriteria(p_szField, "", ecEqual)
{
    m_nValue = p_nValue;
    m_eMode = p_eMode;
    m_nValueKind = eftInteger;
}

CSelectCriteria::CSelectCriteria(char const* p_szField, bool p_bValue, ECompare p_eMode)
    : CSelectCriteria(p_szField, "", ecEqual)
{
    m_bValue = p_bValue;
    m_eMode = p_eMode;
    m_nValueKind = eftBool;
}

CSelectCriteria::CSelectCriteria(int p_iLongitudeField1, int p_iLatitudeField1, int p_iLongitudeField2,
                                 int p_iLatitudeField2, int p_nLatitude, int p_nLongitude, double p_dDistance)
    : CSelectCriteria("", "", ecWithinDistance)
{
    m_aiBoxFields[0] = p_iLongitudeField1;
    m_aiBoxFields[1] = p_iLatitudeField1;
    m_aiBoxFields[2] = p_iLongitudeField2;
    m_aiBoxFields[3] = p_iLatitudeField2;
    m_nLatitude = p_nLatitude;
    m_nLongitude = p_nLongitude;
    m_dDistance = p_dDistance;
    m_nValueKind = 0;
    // Two positions whose latitudes differ by an angle a lie at least the
    // chord 2 R sin(a / 2) apart. The band is widened by far more than the
    // rounding of the chord computation, so that only records it would
    // reject anyway are passed over.
    if (p_dDistance >= 0 && p_dDistance < 2 * kEarthRadius && std::abs(p_nLatitude) <= kQuarterCircle)
        m_nLatitudeBand = static_cast<int64_t>(2 * std::asin(p_dDistance / (2 * kEarthRadius)) / kRadiansPerSemiCircle
                                               * (1 + 1e-9))
                        + 2;
}

CSelectCriteria::CSelectCriteria(CSelectCriteria* p_pOther)
    : CSelectCriteria(p_pOther->FieldName(), "", ecEqual)
{
    m_strValue = p_pOther->m_strValue;
    m_nValue = p_pOther->m_nValue;
    m_nValueKind = p_pOther->m_nValueKind;
    m_eMode = p_pOther->m_eMode;
}

CSelectCriteria::~CSelectCriteria() = default;

// ---------------------------------------------------------------- CMemoryTable: the query engine

bool CMemoryTable::MatchRecord(int p_iRecord, CSelectCriteria* p_pCriteria) const
{
    CSelectCriteria const& c = *p_pCriteria;
    const int iField = c.m_iField;
    switch (c.m_eMode) {
    case ecContains:
    case ecWordStartsWith:
        for (std::string const& strWord : c.m_vstrFoldedWords) {
            bool bFound = false;
            if (!c.m_strFieldName.IsEmpty()) {
                bFound = WordMatches(strWord, c.m_eMode, TextOrEmpty(p_iRecord, iField));
            } else {
                // Without a field name each word may lie in any text field.
                for (int f = 0; f < m_nFieldCount && !bFound; ++f)
                    bFound = m_vFields.GetAt(f)->Type() == eftText
                          && WordMatches(strWord, c.m_eMode, TextOrEmpty(p_iRecord, f));
            }
            if (!bFound)
                return false;
        }
        return true;
    case ecAddress: {
        if (c.m_vstrFoldedWords.empty() && c.m_vstrFoldedPostCommaWords.empty())
            return true;
        std::string strFolded;
        char const* szText = MatchableText(TextOrEmpty(p_iRecord, iField), strFolded);
        char const* szComma = strchr(szText, ',');
        // Street words within the part before the comma (the whole text when
        // that part is empty), place words from the comma on.
        const size_t nStreet = szComma ? static_cast<size_t>(szComma - szText) : 0;
        for (std::string const& strWord : c.m_vstrFoldedWords)
            if (!FoldedStartsWord(strWord, szText, nStreet))
                return false;
        if (c.m_vstrFoldedPostCommaWords.empty())
            return true;
        if (!szComma)
            return false;
        for (std::string const& strWord : c.m_vstrFoldedPostCommaWords)
            if (!FoldedStartsWord(strWord, szComma))
                return false;
        return true;
    }
    case ecEqual:
    case ecNotEqual: {
        bool bEqual;
        switch (c.m_nValueKind) {
        case eftInteger: bEqual = AsInt(p_iRecord, iField) == c.m_nValue; break;
        case eftBool: bEqual = AsBool(p_iRecord, iField) == c.m_bValue; break;
        case eftText: bEqual = c.m_strValue.CompareNoCase(TextOrEmpty(p_iRecord, iField)) == 0; break;
        default: return false;
        }
        return c.m_eMode == ecEqual ? bEqual : !bEqual;
    }
    case ecEqualNoCase:
        return c.m_nValueKind == eftText && c.m_strValue.CompareNoCase(TextOrEmpty(p_iRecord, iField)) == 0;
    case ecEqualCase:
        return c.m_nValueKind == eftText && c.m_strValue.Compare(TextOrEmpty(p_iRecord, iField)) == 0;
    case ecWithinDistance: {
        const int64_t nLatitudeMean = (static_cast<int64_t>(AsInt(p_iRecord, c.m_aiBoxFields[1]))
                                       + AsInt(p_iRecord, c.m_aiBoxFields[3]))
                                    / 2;
        const SemiCircleDistanceSqrdFunction pfnMeasure = g_pfnProximityMeasure.load();
        if (c.m_nLatitudeBand >= 0 && pfnMeasure == SemiCircleChordDistanceSqrd
            && std::abs(nLatitudeMean) <= kQuarterCircle
            && std::abs(nLatitudeMean - c.m_nLatitude) > c.m_nLatitudeBand)
            return false;
        const int64_t nLongitude = (static_cast<int64_t>(AsInt(p_iRecord, c.m_aiBoxFields[0]))
                                    + AsInt(p_iRecord, c.m_aiBoxFields[2]))
                                 / 2;
        return pfnMeasure(static_cast<int>(nLatitudeMean), static_cast<int>(nLongitude), c.m_nLatitude, c.m_nLongitude)
            <= c.m_dDistance * c.m_dDistance;
    }
    default: return false;
    }
}

bool CMemoryTable::HasTextStarts(int p_iField) const
{
    return p_iField >= 0 && static_cast<size_t>(p_iField) < m_vvnTextStarts.size()
        && !m_vvnTextStarts[static_cast<size_t>(p_iField)].empty();
}

std::vector<uint32_t> const& CMemoryTable::TextStarts(int p_iField) const
{
    if (m_vvnTextStarts.size() < static_cast<size_t>(m_nFieldCount))
        m_vvnTextStarts.resize(static_cast<size_t>(m_nFieldCount));
    std::vector<uint32_t>& vnStart = m_vvnTextStarts[static_cast<size_t>(p_iField)];
    if (!vnStart.empty())
        return vnStart;
    // Offset 0 holds the empty text, which stands in for a cell outside the
    // heap. The heap's size is an int, so offsets fit in 32 bits.
    vnStart.resize(static_cast<size_t>(m_nRecordCount) + 1);
    for (int r = 0; r < m_nRecordCount; ++r) {
        const uint64_t nCell = m_arrCells.GetAt(static_cast<int64_t>(r) * m_nFieldCount + p_iField);
        vnStart[static_cast<size_t>(r)] =
            nCell < static_cast<uint64_t>(m_heap.GetSize()) ? static_cast<uint32_t>(nCell) : 0;
    }
    // One entry past the records marks the list as made, also for no records.
    vnStart.back() = 0;
    return vnStart;
}

bool CMemoryTable::PassesSelection(int p_iRecord, CSelectCriteria* p_pCriteria)
{
    if (!p_pCriteria)
        return false;
    p_pCriteria->SetFieldIndex(FieldIndexOf(p_pCriteria->FieldName()));
    return MatchRecord(p_iRecord, p_pCriteria);
}

int CMemoryTable::LocateRecord(CSelectCriteria* p_pCriteria)
{
    std::unique_ptr<CSelectCriteria> pCriteria(p_pCriteria);
    if (!pCriteria)
        return -1;
    pCriteria->SetFieldIndex(FieldIndexOf(pCriteria->FieldName()));
    for (int r = 0; r < m_nRecordCount; ++r)
        if (MatchRecord(r, pCriteria.get()))
            return r;
    return -1;
}

CQuery* CMemoryTable::QueryAll()
{
    if (!m_pAllQuery) {
        m_pAllQuery = new CQuery(this);
        m_pAllQuery->m_vnRecords.resize(static_cast<size_t>(m_nRecordCount));
        for (int r = 0; r < m_nRecordCount; ++r)
            m_pAllQuery->m_vnRecords[static_cast<size_t>(r)] = r;
    }
    return m_pAllQuery;
}

CQuery* CMemoryTable::GetQuery(CSelectCriteria* p_pCriteria)
{
    p_pCriteria->SetFieldIndex(FieldIndexOf(p_pCriteria->FieldName()));
    CQuery* pStart = QueryAll();
    for (CQuery* pPooled : m_vpPool)
        if (pPooled->Count() < pStart->Count() && pPooled->IsSupersetOf(p_pCriteria))
            pStart = pPooled;
    pStart->SetLastAccessTime(GetTickCount());
    CQuery* pResult = pStart->Select(p_pCriteria);
    AddQueryToPool(pResult);
    return pResult;
}

void CMemoryTable::AddQueryToPool(CQuery* p_pQuery)
{
    if (PoolCount() >= kPoolSize) {
        int iOldest = -1;
        for (int i = 0; i < PoolCount(); ++i) {
            CQuery* pQuery = m_vpPool[static_cast<size_t>(i)];
            if (!pQuery->LockedInCache()
                && (iOldest < 0 || pQuery->LastAccessTime() < m_vpPool[static_cast<size_t>(iOldest)]->LastAccessTime()))
                iOldest = i;
        }
        if (iOldest >= 0) {
            delete m_vpPool[static_cast<size_t>(iOldest)];
            m_vpPool.erase(m_vpPool.begin() + iOldest);
        }
    }
    m_vpPool.push_back(p_pQuery);
}

void CMemoryTable::DeleteQueryFromPool(CQuery* p_pQuery)
{
    auto it = std::find(m_vpPool.begin(), m_vpPool.end(), p_pQuery);
    if (it == m_vpPool.end())
        return;
    m_vpPool.erase(it);
    delete p_pQuery;
}

// ---------------------------------------------------------------- CQuery

CQuery::CQuery(CMemoryTable* p_pTable)
    : m_bLockedInCache(false), m_bDontUseForSearch(false), m_bSorted(false), m_dLastAccessTime(GetTickCount()),
      m_pCriteria(nullptr), m_pTable(p_pTable)
{
}

CQuery::~CQuery()
{
    delete m_pCriteria;
}

bool CQuery::IsSupersetOf(CSelectCriteria* p_pCriteria) const
{
    if (m_bDontUseForSearch || !m_pCriteria)
        return false;
    const int eOwnMode = m_pCriteria->Mode();
    if (eOwnMode != ecContains && !(eOwnMode == ecWordStartsWith && p_pCriteria->Mode() == ecWordStartsWith))
        return false;
    CAsciiString const& strOwn = m_pCriteria->m_strValue;
    CAsciiString const& strNew = p_pCriteria->m_strValue;
    if (m_pCriteria->m_strFieldName.CompareNoCase(p_pCriteria->FieldName()) != 0
        || strOwn.GetLength() > strNew.GetLength() || strOwn.CompareNoCase(strNew, strOwn.GetLength()) != 0)
        return false;
    // Words are matched folded, and a prefix of the bytes need not fold to a
    // prefix: a lone "\xC3" reads as Windows-1252 "Ã" ("a"), while "\xC3\xA9"
    // is "é" ("e").
    if (!Folded(strNew).starts_with(Folded(strOwn)))
        return false;
    // The value being a prefix makes every word of this query a part of the
    // new text between blanks; whether such a part must then lie in a passing
    // record depends on the new mode. An empty text held every record anyway.
    if (OnlyBlanks(strOwn))
        return true;
    // Word starts from word starts: each word of this text is a word of the
    // new one or, the last, begins one; a word beginning a field word begins
    // it still when cut short. With no field name, of the same field.
    if (eOwnMode == ecWordStartsWith)
        return true;
    switch (p_pCriteria->Mode()) {
    case ecContains:
    case ecWordStartsWith:
    case ecEqualCase: return true;
    case ecEqual:
    case ecEqualNoCase: return p_pCriteria->ValueKind() == eftText;
    // The address mode splits at the comma: a word holding one need not occur.
    case ecAddress: return strOwn.Find(',') < 0;
    default: return false;
    }
}

CQuery* CQuery::Select(CSelectCriteria* p_pCriteria)
{
    std::unique_ptr<CQuery> pResult(new CQuery(m_pTable));
    pResult->m_pCriteria = p_pCriteria;
    if (!p_pCriteria)
        return pResult.release();
    const int iField = m_pTable->FieldIndexOf(p_pCriteria->FieldName());
    p_pCriteria->SetFieldIndex(iField);
    const size_t nCount = m_vnRecords.size();
    const CMemoryTable* pTable = m_pTable;

    // A word search in one text field over a good part of the table finds the
    // texts through a dense list of their heap offsets rather than the cells.
    std::vector<uint32_t> const* pvnStart = nullptr;
    const int eMode = p_pCriteria->Mode();
    std::vector<std::string> const& vstrWords = p_pCriteria->m_vstrFoldedWords;
    if ((eMode == ecContains || eMode == ecWordStartsWith) && !p_pCriteria->m_strFieldName.IsEmpty()
        && pTable->FieldType(iField) == eftText && !vstrWords.empty()
        && std::none_of(vstrWords.begin(), vstrWords.end(), [](std::string const& p_str) { return p_str.empty(); })
        && (pTable->HasTextStarts(iField)
            || nCount * kTextStartsShareOfTable >= static_cast<size_t>(pTable->Count())))
        pvnStart = &pTable->TextStarts(iField);
    const CWordBlockTest wordTest(vstrWords, eMode == ecWordStartsWith);

    // A word search without a field name takes each word in any text field:
    // the same lists, one per text field, and a test per word.
    std::vector<std::vector<uint32_t> const*> vpvnFieldStarts;
    std::vector<std::vector<std::string>> vvstrOneWord;
    std::vector<CWordBlockTest> vWordTests;
    if ((eMode == ecContains || eMode == ecWordStartsWith) && p_pCriteria->m_strFieldName.IsEmpty()
        && !vstrWords.empty()
        && std::none_of(vstrWords.begin(), vstrWords.end(), [](std::string const& p_str) { return p_str.empty(); })) {
        std::vector<int> viTextFields;
        for (int f = 0; f < pTable->FieldCount(); ++f)
            if (pTable->FieldType(f) == eftText)
                viTextFields.push_back(f);
        const bool bMade = !viTextFields.empty()
                        && std::all_of(viTextFields.begin(), viTextFields.end(),
                                       [pTable](int p_iField) { return pTable->HasTextStarts(p_iField); });
        if (!viTextFields.empty()
            && (bMade || nCount * kTextStartsShareOfTable >= static_cast<size_t>(pTable->Count()))) {
            // Made first, then taken: making a list may move the others.
            for (int f : viTextFields)
                pTable->TextStarts(f);
            for (int f : viTextFields)
                vpvnFieldStarts.push_back(&pTable->TextStarts(f));
            for (std::string const& strWord : vstrWords)
                vvstrOneWord.push_back({strWord});
            vWordTests.reserve(vvstrOneWord.size());
            for (auto const& vstr : vvstrOneWord)
                vWordTests.emplace_back(vstr, eMode == ecWordStartsWith);
        }
    }

    // The list given has room for every record, so nothing allocates (or
    // throws) while a part is scanned on another thread.
    auto scan = [pTable, p_pCriteria, pvnStart, &wordTest, &vpvnFieldStarts, &vWordTests](
                    int const* p_pBegin, int const* p_pEnd, std::vector<int>& p_vPassing) {
        if (!vpvnFieldStarts.empty()) {
            unsigned char const* pbHeap = pTable->m_heap.GetData();
            unsigned char const* pbHeapEnd = pbHeap + pTable->m_heap.GetSize();
            const uint32_t nRecords = static_cast<uint32_t>(vpvnFieldStarts.front()->size() - 1);
            for (int const* p = p_pBegin; p != p_pEnd; ++p) {
                const uint32_t r = static_cast<uint32_t>(*p);
                if (r >= nRecords)
                    continue;
                bool bAll = true;
                for (size_t w = 0; bAll && w < vWordTests.size(); ++w) {
                    bool bFound = false;
                    for (size_t f = 0; !bFound && f < vpvnFieldStarts.size(); ++f)
                        bFound = vWordTests[w].Passes(pbHeap + (*vpvnFieldStarts[f])[r], pbHeapEnd);
                    bAll = bFound;
                }
                if (bAll)
                    p_vPassing.push_back(*p);
            }
            return;
        }
        if (!pvnStart) {
            for (int const* p = p_pBegin; p != p_pEnd; ++p)
                if (pTable->MatchRecord(*p, p_pCriteria))
                    p_vPassing.push_back(*p);
            return;
        }
        // Each record is written and counted only when it passes, so that no
        // branch waits on the outcome; the texts of records further down the
        // list are asked for early, as the list need not be in record order.
        uint32_t const* pnStart = pvnStart->data();
        unsigned char const* pbHeap = pTable->m_heap.GetData();
        unsigned char const* pbHeapEnd = pbHeap + pTable->m_heap.GetSize();
        const uint32_t nRecords = static_cast<uint32_t>(pvnStart->size() - 1);
        // The list grows a stretch at a time, so that only about as much of
        // it is written as passes.
        constexpr std::ptrdiff_t kStretch = 4096;
        for (int const* pStretch = p_pBegin; pStretch != p_pEnd;) {
            int const* pStretchEnd = pStretch + std::min(kStretch, p_pEnd - pStretch);
            const size_t nFirst = p_vPassing.size();
            p_vPassing.resize(nFirst + static_cast<size_t>(pStretchEnd - pStretch));
            int* pOut = p_vPassing.data() + nFirst;
            for (int const* p = pStretch; p != pStretchEnd; ++p) {
                if (p_pEnd - p > static_cast<std::ptrdiff_t>(2 * kPrefetchDistance)) {
                    if (static_cast<uint32_t>(p[kPrefetchDistance]) < nRecords)
                        __builtin_prefetch(pbHeap + pnStart[p[kPrefetchDistance]]);
                    if (static_cast<uint32_t>(p[2 * kPrefetchDistance]) < nRecords)
                        __builtin_prefetch(pnStart + p[2 * kPrefetchDistance]);
                }
                const uint32_t r = static_cast<uint32_t>(*p);
                // A record outside the table has no text, which holds no word.
                if (r >= nRecords)
                    continue;
                *pOut = *p;
                pOut += wordTest.Passes(pbHeap + pnStart[r], pbHeapEnd);
            }
            p_vPassing.resize(static_cast<size_t>(pOut - p_vPassing.data()));
            pStretch = pStretchEnd;
        }
    };
    // A keystroke over a large table is shared among the processors: the
    // caller waits, so nothing changes the table meanwhile, and the parts are
    // joined in order.
    const size_t nParts = std::min<size_t>(
        static_cast<size_t>(platform::ProcessorCount()),
        std::max<size_t>(nCount / (pvnStart || !vpvnFieldStarts.empty() ? kScanRecordsPerThread : kRecordsPerThread),
                         1));
    if (nParts <= 1) {
        // Room for every record up front: growing step by step would copy the
        // list again and again (pages never written cost nothing).
        pResult->m_vnRecords.reserve(nCount);
        scan(m_vnRecords.data(), m_vnRecords.data() + nCount, pResult->m_vnRecords);
        // A pooled result lives on: it keeps no more room than it needs.
        if (pResult->m_vnRecords.capacity() > 2 * pResult->m_vnRecords.size() + 1024)
            pResult->m_vnRecords.shrink_to_fit();
        return pResult.release();
    }
    auto part = [this, nCount, nParts](size_t p_i) { return m_vnRecords.data() + nCount * p_i / nParts; };
    std::vector<std::vector<int>> vParts(nParts);
    for (size_t i = 0; i < nParts; ++i)
        vParts[i].reserve(static_cast<size_t>(part(i + 1) - part(i)));
    std::vector<std::thread> vThreads;
    vThreads.reserve(nParts);
    try {
        for (size_t i = 1; i < nParts; ++i)
            vThreads.emplace_back(scan, part(i), part(i + 1), std::ref(vParts[i]));
    } catch (std::system_error const&) {
        // No thread to be had: the parts left are scanned here.
    }
    for (size_t i = vThreads.size() + 1; i < nParts; ++i)
        scan(part(i), part(i + 1), vParts[i]);
    scan(part(0), part(1), vParts[0]);
    for (std::thread& thread : vThreads)
        thread.join();
    size_t nTotal = 0;
    for (auto const& v : vParts)
        nTotal += v.size();
    pResult->m_vnRecords.reserve(nTotal);
    for (auto const& v : vParts)
        pResult->m_vnRecords.insert(pResult->m_vnRecords.end(), v.begin(), v.end());
    return pResult.release();
}

CQuery* CQuery::Clone()
{
    CQuery* pClone = new CQuery(m_pTable);
    pClone->m_vnRecords = m_vnRecords;
    if (m_pCriteria)
        pClone->m_pCriteria = new CSelectCriteria(m_pCriteria);
    return pClone;
}

int CQuery::RecordIndex(int p_iPosition) const
{
    return p_iPosition >= 0 && p_iPosition < Count() ? m_vnRecords[static_cast<size_t>(p_iPosition)] : -1;
}

void CQuery::AddRecord(int p_iRecord)
{
    m_vnRecords.push_back(p_iRecord);
}

void CQuery::RemoveAt(int p_iPosition)
{
    if (p_iPosition >= 0 && p_iPosition < Count())
        m_vnRecords.erase(m_vnRecords.begin() + p_iPosition);
}

void CQuery::RemovePositions(std::vector<int> const& p_aiPositions)
{
    size_t iWrite = 0, k = 0;
    for (size_t i = 0; i < m_vnRecords.size(); ++i) {
        while (k < p_aiPositions.size() && p_aiPositions[k] < static_cast<int>(i))
            ++k;
        if (k < p_aiPositions.size() && p_aiPositions[k] == static_cast<int>(i))
            continue;
        m_vnRecords[iWrite++] = m_vnRecords[i];
    }
    m_vnRecords.resize(iWrite);
}

namespace {

// Membership of record numbers over the range the lists cover.
class CRecordSetBits {
public:
    CRecordSetBits(std::vector<int> const& p_v1, std::vector<int> const& p_v2)
    {
        m_nMin = std::numeric_limits<int>::max();
        int nMax = std::numeric_limits<int>::min();
        for (auto const* pv : {&p_v1, &p_v2})
            for (int n : *pv) {
                m_nMin = std::min(m_nMin, n);
                nMax = std::max(nMax, n);
            }
        if (nMax >= m_nMin)
            m_vb.assign(static_cast<size_t>(static_cast<int64_t>(nMax) - m_nMin + 1), false);
    }
    void Set(int p_n) { m_vb[Index(p_n)] = true; }
    bool Test(int p_n) const { return m_vb[Index(p_n)]; }

private:
    size_t Index(int p_n) const { return static_cast<size_t>(static_cast<int64_t>(p_n) - m_nMin); }
    int m_nMin;
    std::vector<bool> m_vb;
};

}  // namespace

void CQuery::Include(CQuery* p_pOther)
{
    if (!p_pOther || p_pOther == this)
        return;
    CRecordSetBits bits(m_vnRecords, p_pOther->m_vnRecords);
    for (int n : m_vnRecords)
        bits.Set(n);
    for (int n : p_pOther->m_vnRecords)
        if (!bits.Test(n)) {
            m_vnRecords.push_back(n);
            bits.Set(n);
        }
}

void CQuery::Exclude(CQuery* p_pOther)
{
    if (!p_pOther)
        return;
    if (p_pOther == this) {
        m_vnRecords.clear();
        return;
    }
    CRecordSetBits bits(m_vnRecords, p_pOther->m_vnRecords);
    for (int n : p_pOther->m_vnRecords)
        bits.Set(n);
    std::erase_if(m_vnRecords, [&bits](int p_n) { return bits.Test(p_n); });
}

void CQuery::Sort(int p_iField, int p_nDirection)
{
    const int nType = m_pTable->FieldType(p_iField);
    const int nLast = Count() - 1;
    if (nType == eftText) {
        std::vector<SSortEntry<char const*>> v(m_vnRecords.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = {m_pTable->TextOrEmpty(m_vnRecords[i], p_iField), m_vnRecords[i]};
        QuickSort(v, 0, nLast, p_nDirection);
        for (size_t i = 0; i < v.size(); ++i)
            m_vnRecords[i] = v[i].m_iRecord;
    } else if (nType == eftInteger) {
        std::vector<SSortEntry<int>> v(m_vnRecords.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = {m_pTable->AsInt(m_vnRecords[i], p_iField), m_vnRecords[i]};
        QuickSort(v, 0, nLast, p_nDirection);
        for (size_t i = 0; i < v.size(); ++i)
            m_vnRecords[i] = v[i].m_iRecord;
    }
    m_bSorted = true;
}

void CQuery::Sort(char const* p_szField, int p_nDirection)
{
    Sort(FieldIndexOf(p_szField), p_nDirection);
}

int CQuery::LocateFirst(int p_iField, char const* p_szText)
{
    if (!p_szText || Count() == 0)
        return -1;
    auto text = [this, p_iField](int p_iPosition) { return m_pTable->TextOrEmpty(RecordIndex(p_iPosition), p_iField); };
    int nLo = 0;
    int nHi = Count() - 1;
    int iFound = -1;
    while (nHi - nLo + 1 > 5) {
        const int nMid = (nLo + nHi) / 2;
        const int nCompare = CompareTextNoCase(p_szText, text(nMid));
        if (nCompare < 0) {
            nHi = nMid;
        } else if (nCompare > 0) {
            nLo = nMid;
        } else {
            iFound = nMid;
            break;
        }
    }
    for (int i = nLo; iFound < 0 && i <= nHi; ++i)
        if (CompareTextNoCase(p_szText, text(i)) == 0)
            iFound = i;
    while (iFound > 0 && CompareTextNoCase(p_szText, text(iFound - 1)) == 0)
        --iFound;
    return iFound;
}

int CQuery::LocateFirst(char const* p_szField, char const* p_szText)
{
    return LocateFirst(FieldIndexOf(p_szField), p_szText);
}

int CQuery::FieldIndexOf(char const* p_szName) const
{
    return m_pTable->FieldIndexOf(p_szName);
}

CAsciiString CQuery::AsString(int p_iPosition, int p_iField) const
{
    return m_pTable->AsString(RecordIndex(p_iPosition), p_iField);
}

CAsciiString CQuery::AsString(int p_iPosition, char const* p_szField) const
{
    return m_pTable->AsString(RecordIndex(p_iPosition), p_szField);
}

int CQuery::AsInt(int p_iPosition, int p_iField) const
{
    return m_pTable->AsInt(RecordIndex(p_iPosition), p_iField);
}

int CQuery::AsInt(int p_iPosition, char const* p_szField) const
{
    return m_pTable->AsInt(RecordIndex(p_iPosition), p_szField);
}

bool CQuery::AsBool(int p_iPosition, int p_iField) const
{
    return m_pTable->AsBool(RecordIndex(p_iPosition), p_iField);
}

bool CQuery::AsBool(int p_iPosition, char const* p_szField) const
{
    return m_pTable->AsBool(RecordIndex(p_iPosition), p_szField);
}

double CQuery::AsDouble(int p_iPosition, int p_iField) const
{
    return m_pTable->AsDouble(RecordIndex(p_iPosition), p_iField);
}

double CQuery::AsDouble(int p_iPosition, char const* p_szField) const
{
    return m_pTable->AsDouble(RecordIndex(p_iPosition), p_szField);
}

char const* CQuery::AsConstString(int p_iPosition, int p_iField) const
{
    return m_pTable->AsConstString(RecordIndex(p_iPosition), p_iField);
}

char const* CQuery::AsConstString(int p_iPosition, char const* p_szField) const
{
    return m_pTable->AsConstString(RecordIndex(p_iPosition), p_szField);
}

CByteStream* CQuery::AsByteStream(int p_iPosition, int p_iField) const
{
    return m_pTable->AsByteStream(RecordIndex(p_iPosition), p_iField);
}

CByteStream* CQuery::AsByteStream(int p_iPosition, char const* p_szField) const
{
    return m_pTable->AsByteStream(RecordIndex(p_iPosition), p_szField);
}

void CQuery::RecordChanged(int p_iRecord)
{
    RecordsChanged({p_iRecord});
}

void CQuery::RecordsChanged(std::vector<int> const& p_aiRecords)
{
    if (m_bDontUseForSearch || p_aiRecords.empty())
        return;
    // Each changed record once, ascending, with whether it passes now.
    std::vector<std::pair<int, bool>> aPasses;
    aPasses.reserve(p_aiRecords.size());
    for (int i : p_aiRecords)
        aPasses.emplace_back(i, false);
    std::sort(aPasses.begin(), aPasses.end());
    aPasses.erase(std::unique(aPasses.begin(), aPasses.end(),
                              [](auto const& a, auto const& b) { return a.first == b.first; }),
                  aPasses.end());
    for (auto& [i, bPasses] : aPasses)
        bPasses = !m_pCriteria || m_pTable->PassesSelection(i, m_pCriteria);
    const auto find = [&aPasses](int n) {
        auto it = std::lower_bound(aPasses.begin(), aPasses.end(), std::pair<int, bool>(n, false),
                                   [](auto const& a, auto const& b) { return a.first < b.first; });
        return it != aPasses.end() && it->first == n ? it : aPasses.end();
    };
    // The one walk: those that no longer pass go, those that still do stay
    // where they are.
    std::vector<bool> abPresent(aPasses.size(), false);
    bool bKept = false;
    std::erase_if(m_vnRecords, [&](int n) {
        const auto it = find(n);
        if (it == aPasses.end())
            return false;
        if (!it->second)
            return true;
        abPresent[static_cast<size_t>(it - aPasses.begin())] = true;
        bKept = true;
        return false;
    });
    if (bKept)
        m_bSorted = false;
    // Those that pass and were not in the query join it, in the callers' order.
    for (int i : p_aiRecords) {
        const auto it = find(i);
        const auto k = static_cast<size_t>(it - aPasses.begin());
        if (it->second && !abPresent[k]) {
            abPresent[k] = true;
            m_vnRecords.push_back(i);
            m_bSorted = false;
        }
    }
}

void CQuery::RecordsDeleted(std::vector<int> const& p_aiRecords)
{
    if (p_aiRecords.empty())
        return;
    std::erase_if(m_vnRecords,
                  [&](int n) { return std::binary_search(p_aiRecords.begin(), p_aiRecords.end(), n); });
    for (int& n : m_vnRecords)
        n -= static_cast<int>(std::lower_bound(p_aiRecords.begin(), p_aiRecords.end(), n) - p_aiRecords.begin());
}

void CQuery::RecordDeleted(int p_iRecord)
{
    std::erase(m_vnRecords, p_iRecord);
    for (int& n : m_vnRecords)
        if (n > p_iRecord)
            --n;
}
