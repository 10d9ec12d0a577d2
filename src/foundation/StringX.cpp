/*
 * Implements CStringX, a UTF-16 text held in a QString together with a flag that tells "no string"
 * apart from an empty one. Byte text comes in as Latin-1 through FromBytes, and goes out through
 * CAsciiString. The searches, Replace and the comparisons all ignore case. The whole-word searches
 * repeat the plain searches until a hit has delimiters, or the text's ends, on both sides. The
 * numeric constructors format through the platform's number-text routines.
 */
#include "foundation/StringX.h"

#include "foundation/AsciiString.h"
#include "platform/system/NumberText.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Byte text in: ASCII as it is; bytes above 127, which no caller sends, keep
// their Latin-1 meaning rather than being lost.
QString FromBytes(char const* p_sz, qsizetype p_n)
{
    // A null pointer gives an empty text, so the constructors that use this still set
    // m_bHasString.
    return p_sz ? QString::fromLatin1(p_sz, p_n) : QString(QLatin1String(""));
}

QString FromText(char const* p_sz)
{
    return FromBytes(p_sz, p_sz ? static_cast<qsizetype>(strlen(p_sz)) : 0);
}

int Sign(int p_n)
{
    return p_n < 0 ? -1 : (p_n > 0 ? 1 : 0);
}

}  // namespace

const CStringX strDelimiters(kszWordDelimiters);

CStringX::CStringX() : m_bHasString(false) {}

CStringX::CStringX(char const* p_sz) : m_str(FromText(p_sz)), m_bHasString(true) {}

// strnlen stops at an embedded NUL as well as at the count. ("abc\0de", 6) gives "abc", and a
// count of 0 or less gives "".
CStringX::CStringX(char const* p_sz, int p_nCount)
    : m_str(FromBytes(p_sz, (p_sz && p_nCount > 0) ? static_cast<qsizetype>(strnlen(p_sz, static_cast<size_t>(p_nCount))) : 0))
    , m_bHasString(true)
{
}

CStringX::CStringX(QString const& p_str) : m_str(p_str), m_bHasString(true) {}

// The cast through unsigned char makes a byte above 127 its Latin-1 code point rather than a
// negative value.
CStringX::CStringX(char p_ch, int p_nCount)
    : m_str(p_nCount > 0 ? QString(p_nCount, QChar(static_cast<unsigned char>(p_ch))) : QString(QLatin1String("")))
    , m_bHasString(true)
{
}

CStringX::CStringX(int p_n) : CStringX(platform::FormatNumber("%d", p_n).c_str()) {}
CStringX::CStringX(unsigned int p_n) : CStringX(platform::FormatNumber("%u", p_n).c_str()) {}
CStringX::CStringX(long p_n) : CStringX(platform::FormatNumber("%ld", p_n).c_str()) {}
CStringX::CStringX(long long p_n) : CStringX(platform::FormatNumber("%lld", p_n).c_str()) {}
CStringX::CStringX(unsigned long p_n) : CStringX(platform::FormatNumber("%lu", p_n).c_str()) {}
CStringX::CStringX(unsigned long long p_n) : CStringX(platform::FormatNumber("%llu", p_n).c_str()) {}
CStringX::CStringX(double p_d) : CStringX(platform::FormatNumber("%g", p_d).c_str()) {}
// A point (3, 4) becomes "(3 , 4)".
CStringX::CStringX(POINT p_pt) : CStringX(platform::FormatNumber("(%d , %d)", p_pt.x, p_pt.y).c_str()) {}

CStringX::CStringX(CStringX const& p_str) = default;
CStringX::CStringX(CStringX&& p_str) noexcept = default;
CStringX::~CStringX() = default;
CStringX& CStringX::operator=(CStringX const& p_str) = default;
CStringX& CStringX::operator=(CStringX&& p_str) noexcept = default;

unsigned short CStringX::GetAt(int p_i) const
{
    // An out-of-range index gives 0 rather than throwing.
    if (p_i < 0 || p_i >= GetLength())
        return 0;
    return m_str.at(p_i).unicode();
}

CAsciiString CStringX::AsAscii() const
{
    return CAsciiString(m_str);
}

// The copy includes the terminator, so the buffer is GetLength() + 1 bytes long.
char* CStringX::GetCString() const
{
    const CAsciiString str = AsAscii();
    char* sz = new char[static_cast<size_t>(str.GetLength()) + 1];
    memcpy(sz, static_cast<char const*>(str), static_cast<size_t>(str.GetLength()) + 1);
    return sz;
}

// The buffer holds UTF-16 code units followed by a zero unit.
unsigned short* CStringX::AsUnichars() const
{
    const int n = GetLength();
    unsigned short* p = new unsigned short[static_cast<size_t>(n) + 1];
    for (int i = 0; i < n; ++i)
        p[i] = m_str.at(i).unicode();
    p[n] = 0;
    return p;
}

int CStringX::AsInteger() const
{
    // A number prefix counts ("42abc" is 42); out-of-range values saturate.
    const long n = platform::ParseLong(CAsciiString(m_str.trimmed()), nullptr, 10);
    // long may be wider than int, so "3000000000" is clamped to INT_MAX instead of wrapping.
    return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

double CStringX::AsDouble() const
{
    return platform::ParseDouble(CAsciiString(m_str.trimmed()));
}

bool CStringX::IsNumeric(bool p_bAllowPoint, bool p_bAllowMinus) const
{
    return AsAscii().IsNumeric(p_bAllowPoint, p_bAllowMinus);
}

unsigned long CStringX::StripUINT()
{
    // With no string, nothing is stripped and the result is 0.
    if (!m_bHasString)
        return 0;
    // One byte per unit, so the bytes the ASCII rule consumes are the units to drop.
    CAsciiString str = AsAscii();
    const int nBefore = str.GetLength();
    const unsigned long nValue = str.StripUINT();
    // The ASCII copy shrinks by the bytes the ASCII rule consumed, and the same number of units is
    // removed from the front here.
    m_str.remove(0, nBefore - str.GetLength());
    return nValue;
}

void CStringX::Concat(char const* p_sz)
{
    // Appending to a default-constructed value gives it a string, even when the appended text is
    // empty.
    m_str += FromText(p_sz);
    m_bHasString = true;
}

void CStringX::Concat(CStringX const& p_str)
{
    m_str += p_str.m_str;
    m_bHasString = true;
}

CStringX& CStringX::operator+=(char const* p_sz)
{
    Concat(p_sz);
    return *this;
}

CStringX& CStringX::operator+=(CStringX const& p_str)
{
    Concat(p_str);
    return *this;
}

CStringX CStringX::operator+(char const* p_sz) const
{
    CStringX str(*this);
    str.Concat(p_sz);
    return str;
}

CStringX CStringX::operator+(CStringX const& p_str) const
{
    CStringX str(*this);
    str.Concat(p_str);
    return str;
}

CStringX CStringX::operator+(char p_ch) const
{
    CStringX str(*this);
    str.Concat(CStringX(p_ch, 1));
    return str;
}

CStringX operator+(char const* p_sz, CStringX const& p_str)
{
    CStringX str(p_sz);
    str.Concat(p_str);
    return str;
}

CStringX Hex(unsigned int p_n)
{
    return CStringX(platform::FormatNumber("%X", p_n).c_str());
}

void CStringX::Delete(int p_iStart, int p_nCount)
{
    // A negative start or a count of 0 or less leaves the text unchanged.
    if (p_iStart >= 0 && p_nCount > 0)
        m_str.remove(p_iStart, p_nCount);
}

void CStringX::Replace(char const* p_szOld, char const* p_szNew)
{
    const QString strOld = FromText(p_szOld);
    // An empty search text is skipped, because replacing it would insert the new text at every
    // position.
    if (!strOld.isEmpty())
        m_str.replace(strOld, FromText(p_szNew), Qt::CaseInsensitive);
}

void CStringX::MakeUpper()
{
    m_str = m_str.toUpper();
}

CStringX CStringX::Mid(int p_iStart, int p_nCount) const
{
    if (p_nCount < 0)
        p_nCount = GetLength() - p_iStart - 1;
    // The result always has a string, even when it is empty.
    CStringX str("");
    if (p_iStart >= 0 && p_nCount > 0)
        str.m_str = m_str.mid(p_iStart, p_nCount);
    return str;
}

CStringX CStringX::LeftZeroPad(int p_nWidth) const
{
    CStringX str(*this);
    // "42" padded to width 5 gives "00042". A width at or below the length returns an unchanged
    // copy.
    if (p_nWidth > GetLength()) {
        str.m_str.prepend(QString(p_nWidth - GetLength(), QLatin1Char('0')));
        str.m_bHasString = true;
    }
    return str;
}

CStringX CStringX::AsCommaText(char const* p_sz)
{
    const CAsciiString str = CAsciiString::AsCommaText(p_sz);
    return CStringX(static_cast<char const*>(str), str.GetLength());
}

int CStringX::Find(unsigned short p_ch) const
{
    if (!m_bHasString)
        return -1;
    return static_cast<int>(m_str.indexOf(QChar(p_ch), 0, Qt::CaseInsensitive));
}

int CStringX::Find(char const* p_sz, int p_iStart) const
{
    const QString strNeedle = FromText(p_sz);
    // A start at or past the end finds nothing, and a negative start searches from 0.
    if (!m_bHasString || strNeedle.isEmpty() || p_iStart >= GetLength())
        return -1;
    return static_cast<int>(m_str.indexOf(strNeedle, std::max(p_iStart, 0), Qt::CaseInsensitive));
}

int CStringX::ReverseFind(char const* p_sz, int p_iStart) const
{
    const QString strNeedle = FromText(p_sz);
    if (!m_bHasString || strNeedle.isEmpty() || p_iStart < 0)
        return -1;
    // The start is capped so that the needle still fits. For "abcabc", "bc" and start 10, the
    // search starts at 4 and finds 4.
    const qsizetype iFrom = std::min<qsizetype>(p_iStart, m_str.size() - strNeedle.size());
    if (iFrom < 0)
        return -1;
    return static_cast<int>(m_str.lastIndexOf(strNeedle, iFrom, Qt::CaseInsensitive));
}

int CStringX::ReverseFind(char const* p_sz) const
{
    return ReverseFind(p_sz, GetLength());
}

bool CStringX::IsDelimiterAt(int p_i) const
{
    // The index is not checked here, so callers keep it inside the text.
    return IsWordDelimiter(m_str.at(p_i).unicode());
}

bool CStringX::IsWholeWordAt(int p_iHit, int p_nWord) const
{
    const int iEnd = p_iHit + p_nWord;
    return (p_iHit == 0 || IsDelimiterAt(p_iHit - 1)) && (iEnd >= GetLength() || IsDelimiterAt(iEnd));
}

int CStringX::FindWholeWord(char const* p_sz, int p_iStart) const
{
    const int nWord = static_cast<int>(FromText(p_sz).size());
    for (;;) {
        const int iHit = Find(p_sz, p_iStart);
        if (iHit < 0 || IsWholeWordAt(iHit, nWord))
            return iHit;
        // The next search starts past the rejected hit, so each occurrence is tried only once. An
        // empty word is never found, which ends the loop.
        p_iStart = iHit + nWord;
    }
}

int CStringX::ReverseFindWholeWord(char const* p_sz, int p_iStart) const
{
    const int nWord = static_cast<int>(FromText(p_sz).size());
    for (;;) {
        const int iHit = ReverseFind(p_sz, p_iStart);
        if (iHit < 0 || IsWholeWordAt(iHit, nWord))
            return iHit;
        // A hit at 0 that is not a whole word leaves no earlier position to try.
        if (iHit == 0)
            return -1;
        p_iStart = iHit - 1;
    }
}

CStringX CStringX::WholeWordAt(int p_iPos) const
{
    const int nLength = GetLength();
    // If the position is on a delimiter, the result is the word that ends just before it. The
    // result is empty when there is no such word.
    p_iPos = std::clamp(p_iPos, 0, nLength);
    int iStart = p_iPos;
    while (iStart > 0 && !IsDelimiterAt(iStart - 1))
        --iStart;
    int iEnd = p_iPos;
    while (iEnd < nLength && !IsDelimiterAt(iEnd))
        ++iEnd;
    CStringX str("");
    str.m_str = m_str.mid(iStart, iEnd - iStart);
    return str;
}

int CStringX::CompareNoCase(CStringX const& p_str) const
{
    // Sign reduces QString's result to -1, 0 or 1.
    return Sign(QString::compare(m_str, p_str.m_str, Qt::CaseInsensitive));
}

int CStringX::CompareNoCase(char const* p_sz) const
{
    return Sign(QString::compare(m_str, FromText(p_sz), Qt::CaseInsensitive));
}
