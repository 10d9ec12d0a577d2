#pragma once
// CAsciiString: the system's owned single-byte text, always NUL-terminated,
// with case-insensitive (ASCII only) comparison and search, number texts and a
// small editing toolkit. Memory is exact: the buffer is length + 1 bytes.

#include <cstdint>

class QString;

class CAsciiString {
public:
    CAsciiString();
    CAsciiString(char const* p_sz);
    CAsciiString(char const* p_sz, int p_nCount);
    explicit CAsciiString(char p_ch);
    CAsciiString(CAsciiString const& p_str);
    CAsciiString(CAsciiString&& p_str) noexcept;
    explicit CAsciiString(CAsciiString const* p_pstr);
    explicit CAsciiString(int p_n);
    explicit CAsciiString(unsigned int p_n);
    explicit CAsciiString(long p_n);
    explicit CAsciiString(long long p_n);
    explicit CAsciiString(unsigned long p_n);
    explicit CAsciiString(double p_d);
    // Unicode text as 7-bit ASCII: one byte per UTF-16 unit, "?" for anything
    // outside ASCII, so the length stays the Unicode length.
    explicit CAsciiString(QString const& p_str);
    ~CAsciiString();

    CAsciiString& operator=(char const* p_sz);
    CAsciiString& operator=(CAsciiString const& p_str);
    CAsciiString& operator=(CAsciiString&& p_str) noexcept;

    operator char const*() const { return m_sz; }
    int GetLength() const { return static_cast<int>(m_nLength); }
    bool IsEmpty() const { return m_nLength == 0; }
    char operator[](int p_i) const { return m_sz[p_i]; }
    char& operator[](int p_i) { return m_sz[p_i]; }
    char GetAt(int p_i) const;

    // Number texts, by the C library's prefix rules in the C locale.
    int AsInteger() const;
    long long AsLongLong() const;
    long HexToLong() const;
    double AsDouble() const;
    bool IsNumeric(bool p_bAllowPoint, bool p_bAllowMinus) const;
    // Takes an unsigned number and its one following separator off the front.
    unsigned long StripUINT();

    CAsciiString& operator+=(char p_ch);
    CAsciiString& operator+=(char const* p_sz);
    CAsciiString& operator+=(CAsciiString const& p_str);
    CAsciiString& operator+=(CAsciiString const* p_pstr);
    CAsciiString operator+(char const* p_sz) const;
    CAsciiString operator+(CAsciiString const& p_str) const;
    CAsciiString operator+(char p_ch) const;

    void ConcatFront(char const* p_sz);
    void ConcatFront(char p_ch);
    void Insert(int p_iPos, char const* p_sz);
    void Delete(unsigned long p_nStart, unsigned long p_nCount);
    void Delete(unsigned long p_nStart);
    void Replace(char p_ch, char const* p_sz);
    void TrimLeft();
    void TrimRight();
    void Trim();
    CAsciiString MakeUpper();
    CAsciiString MakeLower();
    // Each appends the printf-formatted piece to the text.
    void Format(char const* p_szFormat, double p_d);
    void Format(char const* p_szFormat, int p_n);
    void Format(char const* p_szFormat, int p_n, double p_d);
    void Format(char const* p_szFormat, int p_n1, int p_n2);

    int Find(char p_ch, int p_iStart = 0) const;
    int ReverseFind(char p_ch) const;
    int Find(char const* p_sz, int p_iStart = 0) const;
    int FindOneOf(char const* p_szSet) const;
    int FindWholeWordNoCase(char const* p_szWord, int p_iStart = 0) const;

    bool EndsWith(char const* p_sz) const;
    bool ContainedIn(char const* p_sz) const;
    bool StartsWithWord(char const* p_sz, int p_nLength = 0) const;

    bool operator==(char const* p_sz) const { return CompareNoCase(p_sz) == 0; }
    bool operator!=(char const* p_sz) const { return CompareNoCase(p_sz) != 0; }
    bool operator<(char const* p_sz) const { return CompareNoCase(p_sz) < 0; }
    bool operator>(char const* p_sz) const { return CompareNoCase(p_sz) > 0; }
    bool operator<=(char const* p_sz) const { return CompareNoCase(p_sz) <= 0; }
    bool operator>=(char const* p_sz) const { return CompareNoCase(p_sz) >= 0; }

    int CompareNoCase(char const* p_sz) const;
    int CompareNoCase(CAsciiString const* p_pstr) const;
    static int CompareNoCase(CAsciiString const& p_str1, CAsciiString const& p_str2);
    int CompareNoCase(char const* p_sz, int p_nCount) const;
    int Compare(char const* p_sz) const;
    int Compare(char const* p_sz, int p_nCount) const;

    CAsciiString Left(int p_nCount) const;
    CAsciiString Mid(int p_iStart, int p_nCount) const;
    CAsciiString Mid(int p_iStart) const;
    CAsciiString Right(int p_nCount) const;
    CAsciiString SpanIncluding(char const* p_szSet) const;
    CAsciiString SpanExcluding(char const* p_szSet) const;
    CAsciiString LeftZeroPad(int p_nWidth) const;
    static CAsciiString AsCommaText(char const* p_sz);

private:
    // Takes ownership of a buffer of exactly p_nLength + 1 bytes.
    void Adopt(char* p_sz, uint64_t p_nLength);
    void SetBytes(char const* p_p, uint64_t p_nLength);
    void AppendBytes(char const* p_p, uint64_t p_nLength);
    void AppendFormatted(char const* p_szFormat, ...) __attribute__((format(printf, 2, 3)));

    char* m_sz;
    uint64_t m_nLength;
};

CAsciiString operator+(char const* p_sz, CAsciiString const& p_str);

// The word delimiters of whole-word searches: blank, the marks below and TAB
// (33 bytes; "%" and "." stand in it twice).
inline constexpr char kszWordDelimiters[] = " ().+=-*&^%%#@!~<>?|,./\\;':[]{}$\t";
static_assert(sizeof(kszWordDelimiters) - 1 == 33, "the word-delimiter set holds 33 bytes");
extern const CAsciiString strAsciiDelimiters;
// Membership in that set, usable before any static object is built.
bool IsWordDelimiter(unsigned int p_ch);
// CAsciiString::CompareNoCase on two C strings (null reads as empty),
// without copying either.
int TextCompareNoCase(char const* p_sz1, char const* p_sz2);
