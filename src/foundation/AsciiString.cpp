/*
 * Keeps a heap buffer m_sz of m_nLength bytes followed by a NUL. Most changes build a new buffer
 * with NewBuffer, fill it, and hand it to Adopt, which frees the old one; MakeUpper and MakeLower
 * instead change bytes in place. SetBytes and AppendBytes carry most of the copying. Substring
 * searches and the NoCase comparisons fold ASCII case only, and CompareTexts stops at the first
 * NUL. Numbers are turned into text and back through the platform NumberText helpers. Word
 * delimiters come from a 256-entry table built at compile time from kszWordDelimiters.
 */
#include "foundation/AsciiString.h"

#include "platform/system/NumberText.h"

#include <QString>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

namespace {

// The NUL that ends kszWordDelimiters is skipped, so byte 0 is never a delimiter.
constexpr bool IsDelimiterByte(unsigned int p_ch)
{
    for (char c : kszWordDelimiters)
        if (c != 0 && static_cast<unsigned char>(c) == p_ch)
            return true;
    return false;
}

// Builds all 256 flags at compile time, so IsWordDelimiter is a single lookup.
struct CDelimiterTable {
    bool m_b[256];
    constexpr CDelimiterTable() : m_b()
    {
        for (unsigned int i = 0; i < 256; ++i)
            m_b[i] = IsDelimiterByte(i);
    }
};
constexpr CDelimiterTable kDelimiterTable;

// ASCII only: bytes 128 and above pass through unchanged, so case folding does not depend on the
// locale.
inline unsigned char Lower(unsigned char p_ch)
{
    return (p_ch >= 'A' && p_ch <= 'Z') ? static_cast<unsigned char>(p_ch + ('a' - 'A')) : p_ch;
}

inline unsigned char Upper(unsigned char p_ch)
{
    return (p_ch >= 'a' && p_ch <= 'z') ? static_cast<unsigned char>(p_ch - ('a' - 'A')) : p_ch;
}

// Case-insensitive equality of n bytes, both ranges known to be long enough.
bool EqualNoCase(char const* p_p1, char const* p_p2, uint64_t p_n)
{
    for (uint64_t i = 0; i < p_n; ++i)
        if (Lower(static_cast<unsigned char>(p_p1[i])) != Lower(static_cast<unsigned char>(p_p2[i])))
            return false;
    return true;
}

// strncmp-style comparison of two C strings, optionally ignoring ASCII case;
// a negative count compares the whole texts.
int CompareTexts(char const* p_sz1, char const* p_sz2, long p_nCount, bool p_bNoCase)
{
    // A negative count runs until a difference or a NUL. For example, "abc" against "abd" gives 0
    // with count 2 and -1 with count -1. Bytes are compared unsigned, so 0xE9 sorts after 'z'.
    for (long i = 0; p_nCount < 0 || i < p_nCount; ++i) {
        unsigned char c1 = static_cast<unsigned char>(p_sz1[i]);
        unsigned char c2 = static_cast<unsigned char>(p_sz2[i]);
        if (p_bNoCase) {
            c1 = Lower(c1);
            c2 = Lower(c2);
        }
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
        // Both bytes are equal here, so a zero means both texts ended together.
        if (c1 == 0)
            return 0;
    }
    return 0;
}

// Allocates one byte more than asked and writes the terminator there. The content bytes are left
// unset, so callers must fill every one of them.
char* NewBuffer(uint64_t p_nLength)
{
    char* sz = new char[p_nLength + 1];
    sz[p_nLength] = 0;
    return sz;
}

// A default string gets a real terminated one-byte buffer that searches and parsers can read.
char* EmptyBuffer()
{
    char* sz = new char[1];
    sz[0] = 0;
    return sz;
}

// Used only by StartsWithWord, and narrower than the word delimiter table.
bool IsWordStartSeparator(unsigned char p_ch)
{
    return p_ch == ' ' || p_ch == '/' || p_ch == ',' || p_ch == ';' || p_ch == ':';
}

}  // namespace

const CAsciiString strAsciiDelimiters(kszWordDelimiters);

// A null pointer counts as empty, so TextCompareNoCase(nullptr, "") is 0.
int TextCompareNoCase(char const* p_sz1, char const* p_sz2)
{
    return CompareTexts(p_sz1 ? p_sz1 : "", p_sz2 ? p_sz2 : "", -1, true);
}

bool IsWordDelimiter(unsigned int p_ch)
{
    // Codes of 256 and above are reported as non-delimiters without indexing the table.
    return p_ch < 256 && kDelimiterTable.m_b[p_ch];
}

CAsciiString::CAsciiString() : m_sz(EmptyBuffer()), m_nLength(0) {}

CAsciiString::CAsciiString(char const* p_sz) : m_sz(nullptr), m_nLength(0)
{
    SetBytes(p_sz, p_sz ? strlen(p_sz) : 0);
}

// A null pointer or a count of zero or less gives an empty string. Otherwise exactly p_nCount
// bytes are copied, NULs included.
CAsciiString::CAsciiString(char const* p_sz, int p_nCount) : m_sz(nullptr), m_nLength(0)
{
    SetBytes(p_sz, (p_sz && p_nCount > 0) ? static_cast<uint64_t>(p_nCount) : 0);
}

// A NUL character gives a string of length 1 holding a zero byte.
CAsciiString::CAsciiString(char p_ch) : m_sz(nullptr), m_nLength(0)
{
    SetBytes(&p_ch, 1);
}

CAsciiString::CAsciiString(CAsciiString const& p_str) : m_sz(nullptr), m_nLength(0)
{
    SetBytes(p_str.m_sz, p_str.m_nLength);
}

CAsciiString::CAsciiString(CAsciiString&& p_str) noexcept : m_sz(p_str.m_sz), m_nLength(p_str.m_nLength)
{
    // The source must stay a valid empty string; without memory for one it
    // keeps its text instead.
    char* sz = new (std::nothrow) char[1];
    if (sz) {
        sz[0] = 0;
        p_str.m_sz = sz;
        p_str.m_nLength = 0;
    } else {
        m_sz = nullptr;
        m_nLength = 0;
        SetBytes(p_str.m_sz, p_str.m_nLength);
    }
}

CAsciiString::CAsciiString(CAsciiString const* p_pstr) : m_sz(nullptr), m_nLength(0)
{
    if (p_pstr)
        SetBytes(p_pstr->m_sz, p_pstr->m_nLength);
    else
        SetBytes(nullptr, 0);
}

CAsciiString::CAsciiString(int p_n) : CAsciiString(platform::FormatNumber("%d", p_n).c_str()) {}
CAsciiString::CAsciiString(unsigned int p_n) : CAsciiString(platform::FormatNumber("%u", p_n).c_str()) {}
CAsciiString::CAsciiString(long p_n) : CAsciiString(platform::FormatNumber("%ld", p_n).c_str()) {}
CAsciiString::CAsciiString(long long p_n) : CAsciiString(platform::FormatNumber("%lld", p_n).c_str()) {}
CAsciiString::CAsciiString(unsigned long p_n) : CAsciiString(platform::FormatNumber("%lu", p_n).c_str()) {}
// Always six decimals: 2.5 becomes "2.500000".
CAsciiString::CAsciiString(double p_d) : CAsciiString(platform::FormatNumber("%.6f", p_d).c_str()) {}

CAsciiString::CAsciiString(QString const& p_str) : m_sz(nullptr), m_nLength(0)
{
    const uint64_t n = static_cast<uint64_t>(p_str.size());
    char* sz = NewBuffer(n);
    const QChar* p = p_str.constData();
    for (uint64_t i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        sz[i] = u < 128 ? static_cast<char>(u) : '?';
    }
    Adopt(sz, n);
}

CAsciiString::~CAsciiString()
{
    delete[] m_sz;
}

CAsciiString& CAsciiString::operator=(char const* p_sz)
{
    SetBytes(p_sz, p_sz ? strlen(p_sz) : 0);
    return *this;
}

CAsciiString& CAsciiString::operator=(CAsciiString const& p_str)
{
    // SetBytes already copies before it releases, so the guard only saves a needless copy.
    if (this != &p_str)
        SetBytes(p_str.m_sz, p_str.m_nLength);
    return *this;
}

// Swaps the buffers, so the source ends up with this string's old text rather than becoming empty.
CAsciiString& CAsciiString::operator=(CAsciiString&& p_str) noexcept
{
    if (this != &p_str) {
        char* sz = m_sz;
        const uint64_t n = m_nLength;
        m_sz = p_str.m_sz;
        m_nLength = p_str.m_nLength;
        p_str.m_sz = sz;
        p_str.m_nLength = n;
    }
    return *this;
}

// Takes ownership of p_sz, which must come from new[] and be terminated at p_nLength.
void CAsciiString::Adopt(char* p_sz, uint64_t p_nLength)
{
    delete[] m_sz;
    m_sz = p_sz;
    m_nLength = p_nLength;
}

void CAsciiString::SetBytes(char const* p_p, uint64_t p_nLength)
{
    // Copy before release: the source may lie inside our own buffer.
    char* sz = NewBuffer(p_nLength);
    // The copy is skipped for a length of zero, so SetBytes(nullptr, 0) gives an empty string.
    if (p_nLength)
        memcpy(sz, p_p, p_nLength);
    Adopt(sz, p_nLength);
}

// The new buffer is filled before Adopt frees the old one, so appending part of this same string
// works.
void CAsciiString::AppendBytes(char const* p_p, uint64_t p_nLength)
{
    if (p_nLength == 0)
        return;
    char* sz = NewBuffer(m_nLength + p_nLength);
    memcpy(sz, m_sz, m_nLength);
    memcpy(sz + m_nLength, p_p, p_nLength);
    Adopt(sz, m_nLength + p_nLength);
}

// Appends to the current text instead of replacing it, and each Format overload goes through here.
void CAsciiString::AppendFormatted(char const* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    const std::string strPiece = platform::VFormatNumber(p_szFormat, args);
    va_end(args);
    AppendBytes(strPiece.data(), strPiece.size());
}

// An index outside the text returns 0 instead of failing.
char CAsciiString::GetAt(int p_i) const
{
    if (p_i < 0 || static_cast<uint64_t>(p_i) >= m_nLength)
        return 0;
    return m_sz[p_i];
}

int CAsciiString::AsInteger() const
{
    // The whole long is read and its low 32 bits kept.
    return static_cast<int>(platform::ParseLong(m_sz, nullptr, 10));
}

long long CAsciiString::AsLongLong() const
{
    return platform::ParseLong(m_sz, nullptr, 10);
}

long CAsciiString::HexToLong() const
{
    return platform::ParseLong(m_sz, nullptr, 16);
}

double CAsciiString::AsDouble() const
{
    return platform::ParseDouble(m_sz);
}

// Checks each character's class only. An empty string is numeric, and with both flags set
// "1-2.3.4" also passes.
bool CAsciiString::IsNumeric(bool p_bAllowPoint, bool p_bAllowMinus) const
{
    for (uint64_t i = 0; i < m_nLength; ++i) {
        const char c = m_sz[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.' && p_bAllowPoint)
            continue;
        if (c == '-' && p_bAllowMinus)
            continue;
        return false;
    }
    return true;
}

// Reads the unsigned number after any leading blanks, then removes it together with the one byte
// that follows. For example, "12,34" returns 12 and leaves "34"; the next call returns 34 and
// leaves the string empty.
unsigned long CAsciiString::StripUINT()
{
    if (m_nLength == 0)
        return 0;
    uint64_t i = 0;
    while (i < m_nLength && m_sz[i] == ' ')
        ++i;
    if (i == m_nLength) {
        // Only blanks: nothing more to read, so a caller's loop ends.
        SetBytes(nullptr, 0);
        return 0;
    }
    char* pszEnd = nullptr;
    const unsigned long nValue = platform::ParseULong(m_sz + i, &pszEnd, 10);
    const uint64_t nUsed = static_cast<uint64_t>(pszEnd - m_sz) + 1;  // with the separator
    if (nUsed >= m_nLength)
        SetBytes(nullptr, 0);
    else
        SetBytes(m_sz + nUsed, m_nLength - nUsed);
    return nValue;
}

CAsciiString& CAsciiString::operator+=(char p_ch)
{
    AppendBytes(&p_ch, 1);
    return *this;
}

CAsciiString& CAsciiString::operator+=(char const* p_sz)
{
    if (p_sz)
        AppendBytes(p_sz, strlen(p_sz));
    return *this;
}

CAsciiString& CAsciiString::operator+=(CAsciiString const& p_str)
{
    AppendBytes(p_str.m_sz, p_str.m_nLength);
    return *this;
}

CAsciiString& CAsciiString::operator+=(CAsciiString const* p_pstr)
{
    if (p_pstr)
        AppendBytes(p_pstr->m_sz, p_pstr->m_nLength);
    return *this;
}

CAsciiString CAsciiString::operator+(char const* p_sz) const
{
    CAsciiString str(*this);
    str += p_sz;
    return str;
}

CAsciiString CAsciiString::operator+(CAsciiString const& p_str) const
{
    CAsciiString str(*this);
    str += p_str;
    return str;
}

CAsciiString CAsciiString::operator+(char p_ch) const
{
    CAsciiString str(*this);
    str += p_ch;
    return str;
}

// A null left side gives an empty start, so only p_str remains.
CAsciiString operator+(char const* p_sz, CAsciiString const& p_str)
{
    CAsciiString str(p_sz);
    str += p_str;
    return str;
}

void CAsciiString::ConcatFront(char const* p_sz)
{
    Insert(0, p_sz);
}

// Insert measures its text with strlen and would add nothing for a NUL, so the zero byte is placed
// by hand and the length grows by one.
void CAsciiString::ConcatFront(char p_ch)
{
    const char sz[2] = {p_ch, 0};
    if (p_ch == 0) {
        char* szNew = NewBuffer(m_nLength + 1);
        szNew[0] = 0;
        memcpy(szNew + 1, m_sz, m_nLength);
        Adopt(szNew, m_nLength + 1);
        return;
    }
    Insert(0, sz);
}

// The position is clamped to the text: on "abc", Insert(10, "x") gives "abcx" and Insert(-3, "x")
// gives "xabc". A null or empty text changes nothing.
void CAsciiString::Insert(int p_iPos, char const* p_sz)
{
    const uint64_t nInsert = p_sz ? strlen(p_sz) : 0;
    if (nInsert == 0)
        return;
    uint64_t nPos = p_iPos < 0 ? 0 : static_cast<uint64_t>(p_iPos);
    if (nPos > m_nLength)
        nPos = m_nLength;
    char* sz = NewBuffer(m_nLength + nInsert);
    memcpy(sz, m_sz, nPos);
    memcpy(sz + nPos, p_sz, nInsert);
    memcpy(sz + nPos + nInsert, m_sz + nPos, m_nLength - nPos);
    Adopt(sz, m_nLength + nInsert);
}

// The count is clamped to the tail, so "abcdef".Delete(4, 10) leaves "abcd". A start past the end
// changes nothing.
void CAsciiString::Delete(unsigned long p_nStart, unsigned long p_nCount)
{
    if (p_nStart >= m_nLength || p_nCount == 0)
        return;
    if (p_nCount > m_nLength - p_nStart)
        p_nCount = m_nLength - p_nStart;
    char* sz = NewBuffer(m_nLength - p_nCount);
    memcpy(sz, m_sz, p_nStart);
    memcpy(sz + p_nStart, m_sz + p_nStart + p_nCount, m_nLength - p_nStart - p_nCount);
    Adopt(sz, m_nLength - p_nCount);
}

void CAsciiString::Delete(unsigned long p_nStart)
{
    if (p_nStart < m_nLength)
        SetBytes(m_sz, p_nStart);
}

// Counts the matches first to size the buffer exactly. For example, "a,b,c" with ',' replaced by
// "; " needs 5 - 2 + 2*2 = 7 bytes, giving "a; b; c". A null or empty text removes the character.
void CAsciiString::Replace(char p_ch, char const* p_sz)
{
    uint64_t nCount = 0;
    for (uint64_t i = 0; i < m_nLength; ++i)
        if (m_sz[i] == p_ch)
            ++nCount;
    if (nCount == 0)
        return;
    const uint64_t nText = p_sz ? strlen(p_sz) : 0;
    char* sz = NewBuffer(m_nLength - nCount + nText * nCount);
    uint64_t j = 0;
    for (uint64_t i = 0; i < m_nLength; ++i) {
        if (m_sz[i] == p_ch) {
            if (nText)
                memcpy(sz + j, p_sz, nText);
            j += nText;
        } else {
            sz[j++] = m_sz[i];
        }
    }
    Adopt(sz, j);
}

// Only spaces are trimmed, not tabs or other blanks.
void CAsciiString::TrimLeft()
{
    uint64_t i = 0;
    while (i < m_nLength && m_sz[i] == ' ')
        ++i;
    if (i)
        SetBytes(m_sz + i, m_nLength - i);
}

void CAsciiString::TrimRight()
{
    uint64_t n = m_nLength;
    while (n > 0 && m_sz[n - 1] == ' ')
        --n;
    if (n != m_nLength)
        SetBytes(m_sz, n);
}

void CAsciiString::Trim()
{
    uint64_t i = 0;
    while (i < m_nLength && m_sz[i] == ' ')
        ++i;
    uint64_t n = m_nLength;
    while (n > i && m_sz[n - 1] == ' ')
        --n;
    if (i != 0 || n != m_nLength)
        SetBytes(m_sz + i, n - i);
}

// Changes the text in place and returns a copy of the result.
CAsciiString CAsciiString::MakeUpper()
{
    for (uint64_t i = 0; i < m_nLength; ++i)
        m_sz[i] = static_cast<char>(Upper(static_cast<unsigned char>(m_sz[i])));
    return *this;
}

CAsciiString CAsciiString::MakeLower()
{
    for (uint64_t i = 0; i < m_nLength; ++i)
        m_sz[i] = static_cast<char>(Lower(static_cast<unsigned char>(m_sz[i])));
    return *this;
}

// The format is the caller's; the number helpers keep it in the C locale.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void CAsciiString::Format(char const* p_szFormat, double p_d)
{
    AppendFormatted(p_szFormat, p_d);
}

void CAsciiString::Format(char const* p_szFormat, int p_n)
{
    AppendFormatted(p_szFormat, p_n);
}

void CAsciiString::Format(char const* p_szFormat, int p_n, double p_d)
{
    AppendFormatted(p_szFormat, p_n, p_d);
}

void CAsciiString::Format(char const* p_szFormat, int p_n1, int p_n2)
{
    AppendFormatted(p_szFormat, p_n1, p_n2);
}
#pragma GCC diagnostic pop

// A negative start returns -1, and so does a start at or past the end, since the loop never runs.
int CAsciiString::Find(char p_ch, int p_iStart) const
{
    if (p_iStart < 0)
        return -1;
    for (uint64_t i = static_cast<uint64_t>(p_iStart); i < m_nLength; ++i)
        if (m_sz[i] == p_ch)
            return static_cast<int>(i);
    return -1;
}

int CAsciiString::ReverseFind(char p_ch) const
{
    for (uint64_t i = m_nLength; i > 0; --i)
        if (m_sz[i - 1] == p_ch)
            return static_cast<int>(i - 1);
    return -1;
}

// Unlike Find(char), this search ignores ASCII case. For example, "Hello".Find("LL", 0) has 4
// candidate positions and returns 2.
int CAsciiString::Find(char const* p_sz, int p_iStart) const
{
    if (!p_sz || !*p_sz || p_iStart < 0)
        return -1;
    const int64_t nNeedle = static_cast<int64_t>(strlen(p_sz));
    // Signed arithmetic, so a needle longer than the remaining text gives a count of zero or less
    // and the loop does not run.
    const int64_t nCandidates = static_cast<int64_t>(m_nLength) - p_iStart - nNeedle + 1;
    const unsigned char chFirst = Lower(static_cast<unsigned char>(*p_sz));
    for (int64_t i = p_iStart; i < p_iStart + nCandidates; ++i)
        if (Lower(static_cast<unsigned char>(m_sz[i])) == chFirst && EqualNoCase(m_sz + i, p_sz, nNeedle))
            return static_cast<int>(i);
    return -1;
}

// NUL bytes in the text are skipped, because strchr would match the set's own terminator.
int CAsciiString::FindOneOf(char const* p_szSet) const
{
    for (uint64_t i = 0; i < m_nLength; ++i)
        if (m_sz[i] != 0 && strchr(p_szSet, m_sz[i]))
            return static_cast<int>(i);
    return -1;
}

// Each hit that has a non-delimiter byte just before or just after it is rejected, and the search
// resumes after that hit. A null or empty word returns -1 through Find.
int CAsciiString::FindWholeWordNoCase(char const* p_szWord, int p_iStart) const
{
    const int nWord = p_szWord ? static_cast<int>(strlen(p_szWord)) : 0;
    for (;;) {
        const int iHit = Find(p_szWord, p_iStart);
        if (iHit < 0)
            return -1;
        const uint64_t nEnd = static_cast<uint64_t>(iHit) + nWord;
        const bool bStart = iHit == 0 || IsWordDelimiter(static_cast<unsigned char>(m_sz[iHit - 1]));
        const bool bEnd = nEnd >= m_nLength || IsWordDelimiter(static_cast<unsigned char>(m_sz[nEnd]));
        if (bStart && bEnd)
            return iHit;
        p_iStart = iHit + nWord;
    }
}

// Ignores case, so "track.GPX".EndsWith(".gpx") is true.
bool CAsciiString::EndsWith(char const* p_sz) const
{
    const uint64_t n = strlen(p_sz);
    if (n > m_nLength)
        return false;
    return EqualNoCase(m_sz + m_nLength - n, p_sz, n);
}

// Whether this text occurs anywhere in p_sz, ignoring case. It scans from the last possible
// position backwards. An empty string is never contained.
bool CAsciiString::ContainedIn(char const* p_sz) const
{
    const uint64_t n = strlen(p_sz);
    if (m_nLength == 0 || m_nLength > n)
        return false;
    const unsigned char chFirst = Lower(static_cast<unsigned char>(m_sz[0]));
    for (uint64_t p = n - m_nLength + 1; p > 0; --p)
        if (Lower(static_cast<unsigned char>(p_sz[p - 1])) == chFirst && EqualNoCase(p_sz + p - 1, m_sz, m_nLength))
            return true;
    return false;
}

// Whether this text appears in p_sz at its start or just after a space, '/', ',', ';' or ':'. For
// example, "ford" matches in "Port Ford", but "ord" in "Ford" is rejected because it follows 'F'.
// The end of the match is not checked, so "for" matches "Ford".
bool CAsciiString::StartsWithWord(char const* p_sz, int p_nLength) const
{
    const uint64_t n = p_nLength > 0 ? static_cast<uint64_t>(p_nLength) : strlen(p_sz);
    if (m_nLength == 0 || m_nLength > n)
        return false;
    const unsigned char chFirst = Lower(static_cast<unsigned char>(m_sz[0]));
    for (uint64_t p = n - m_nLength + 1; p > 0; --p) {
        const uint64_t i = p - 1;
        if (Lower(static_cast<unsigned char>(p_sz[i])) != chFirst)
            continue;
        if (i > 0 && !IsWordStartSeparator(static_cast<unsigned char>(p_sz[i - 1])))
            continue;
        if (EqualNoCase(p_sz + i, m_sz, m_nLength))
            return true;
    }
    return false;
}

int CAsciiString::CompareNoCase(char const* p_sz) const
{
    return CompareTexts(m_sz, p_sz ? p_sz : "", -1, true);
}

int CAsciiString::CompareNoCase(CAsciiString const* p_pstr) const
{
    return CompareTexts(m_sz, p_pstr ? p_pstr->m_sz : "", -1, true);
}

int CAsciiString::CompareNoCase(CAsciiString const& p_str1, CAsciiString const& p_str2)
{
    return CompareTexts(p_str1.m_sz, p_str2.m_sz, -1, true);
}

// A count of zero or less treats the texts as equal.
int CAsciiString::CompareNoCase(char const* p_sz, int p_nCount) const
{
    return p_nCount <= 0 ? 0 : CompareTexts(m_sz, p_sz, p_nCount, true);
}

int CAsciiString::Compare(char const* p_sz) const
{
    return CompareTexts(m_sz, p_sz ? p_sz : "", -1, false);
}

int CAsciiString::Compare(char const* p_sz, int p_nCount) const
{
    return p_nCount <= 0 ? 0 : CompareTexts(m_sz, p_sz, p_nCount, false);
}

CAsciiString CAsciiString::Left(int p_nCount) const
{
    return Mid(0, p_nCount);
}

CAsciiString CAsciiString::Mid(int p_iStart, int p_nCount) const
{
    // Positions outside the text are clamped to it.
    const int64_t nLength = static_cast<int64_t>(m_nLength);
    int64_t iStart = p_iStart < 0 ? 0 : p_iStart;
    if (iStart > nLength)
        iStart = nLength;
    int64_t nCount = p_nCount < 0 ? 0 : p_nCount;
    if (nCount > nLength - iStart)
        nCount = nLength - iStart;
    return CAsciiString(m_sz + iStart, static_cast<int>(nCount));
}

// The rest of the text from p_iStart; a negative start counts as 0.
CAsciiString CAsciiString::Mid(int p_iStart) const
{
    return Mid(p_iStart, GetLength() - (p_iStart < 0 ? 0 : p_iStart));
}

// "abcdef".Right(2) becomes Mid(4, 2), giving "ef". A count larger than the text returns all of
// it.
CAsciiString CAsciiString::Right(int p_nCount) const
{
    if (p_nCount < 0)
        p_nCount = 0;
    if (p_nCount > GetLength())
        p_nCount = GetLength();
    return Mid(GetLength() - p_nCount, p_nCount);
}

// strspn stops at the first NUL, so only the part before an embedded zero is scanned.
CAsciiString CAsciiString::SpanIncluding(char const* p_szSet) const
{
    return CAsciiString(m_sz, static_cast<int>(strspn(m_sz, p_szSet)));
}

CAsciiString CAsciiString::SpanExcluding(char const* p_szSet) const
{
    return CAsciiString(m_sz, static_cast<int>(strcspn(m_sz, p_szSet)));
}

// "42".LeftZeroPad(5) gives "00042". Zeros go before any sign, so "-4" padded to 4 gives "00-4". A
// width no larger than the text returns a plain copy.
CAsciiString CAsciiString::LeftZeroPad(int p_nWidth) const
{
    CAsciiString str;
    if (p_nWidth < 0 || static_cast<uint64_t>(p_nWidth) <= m_nLength) {
        str.SetBytes(m_sz, m_nLength);
        return str;
    }
    const uint64_t nZeros = static_cast<uint64_t>(p_nWidth) - m_nLength;
    char* sz = NewBuffer(p_nWidth);
    memset(sz, '0', nZeros);
    memcpy(sz + nZeros, m_sz, m_nLength);
    str.Adopt(sz, p_nWidth);
    return str;
}

// Wraps the text in quotes and doubles each quote inside it, so ab"c becomes "ab""c". The buffer
// is sized exactly as n plus the inner quotes plus 2.
CAsciiString CAsciiString::AsCommaText(char const* p_sz)
{
    uint64_t nQuotes = 0;
    const uint64_t n = strlen(p_sz);
    for (uint64_t i = 0; i < n; ++i)
        if (p_sz[i] == '"')
            ++nQuotes;
    CAsciiString str;
    char* sz = NewBuffer(n + nQuotes + 2);
    uint64_t j = 0;
    sz[j++] = '"';
    for (uint64_t i = 0; i < n; ++i) {
        if (p_sz[i] == '"')
            sz[j++] = '"';
        sz[j++] = p_sz[i];
    }
    sz[j++] = '"';
    str.Adopt(sz, j);
    return str;
}
