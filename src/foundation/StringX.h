#pragma once
// CStringX: a Unicode (UTF-16) text value where text meets the file system and
// Unicode rules. Every search and comparison ignores case, single characters
// included. Byte strings going in and out are 7-bit ASCII.

#include <QString>
#include <cstdint>

class CAsciiString;

// Two 32-bit integers, as the point constructor takes them.
struct POINT {
    int32_t x;
    int32_t y;
};

class CStringX {
public:
    // No string at all: length 0, searches find nothing. Assign before other use.
    CStringX();
    CStringX(char const* p_sz);
    CStringX(char const* p_sz, int p_nCount);
    explicit CStringX(QString const& p_str);
    CStringX(char p_ch, int p_nCount);
    explicit CStringX(int p_n);
    explicit CStringX(unsigned int p_n);
    explicit CStringX(long p_n);
    explicit CStringX(long long p_n);
    explicit CStringX(unsigned long p_n);
    explicit CStringX(unsigned long long p_n);
    explicit CStringX(double p_d);
    explicit CStringX(POINT p_pt);
    CStringX(CStringX const& p_str);
    CStringX(CStringX&& p_str) noexcept;
    virtual ~CStringX();
    CStringX& operator=(CStringX const& p_str);
    CStringX& operator=(CStringX&& p_str) noexcept;

    // The held text; an empty QString when there is none.
    QString const& String() const { return m_str; }
    bool HasString() const { return m_bHasString; }

    int GetLength() const { return m_bHasString ? static_cast<int>(m_str.size()) : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    unsigned short GetAt(int p_i) const;
    // New buffers that the caller releases with delete[].
    char* GetCString() const;
    unsigned short* AsUnichars() const;
    int AsInteger() const;
    double AsDouble() const;
    bool IsNumeric(bool p_bAllowPoint, bool p_bAllowMinus) const;
    unsigned long StripUINT();

    void Concat(char const* p_sz);
    void Concat(CStringX const& p_str);
    CStringX& operator+=(char const* p_sz);
    CStringX& operator+=(CStringX const& p_str);
    CStringX operator+(char const* p_sz) const;
    CStringX operator+(CStringX const& p_str) const;
    CStringX operator+(char p_ch) const;
    void Delete(int p_iStart, int p_nCount);
    // Replaces every occurrence of the first text, found ignoring case.
    void Replace(char const* p_szOld, char const* p_szNew);
    // Unicode upper case, whatever the user's locale ("straße" gives "STRASSE").
    void MakeUpper();
    CStringX Mid(int p_iStart, int p_nCount) const;
    CStringX LeftZeroPad(int p_nWidth) const;
    static CStringX AsCommaText(char const* p_sz);

    int Find(unsigned short p_ch) const;
    int Find(char const* p_sz, int p_iStart = 0) const;
    int ReverseFind(char const* p_sz, int p_iStart) const;
    int ReverseFind(char const* p_sz) const;
    int FindWholeWord(char const* p_sz, int p_iStart = 0) const;
    int ReverseFindWholeWord(char const* p_sz, int p_iStart) const;
    CStringX WholeWordAt(int p_iPos) const;

    int CompareNoCase(CStringX const& p_str) const;
    int CompareNoCase(char const* p_sz) const;
    bool operator==(CStringX const& p_str) const { return CompareNoCase(p_str) == 0; }
    bool operator==(char const* p_sz) const { return CompareNoCase(p_sz) == 0; }
    bool operator<(CStringX const& p_str) const { return CompareNoCase(p_str) < 0; }

private:
    bool IsDelimiterAt(int p_i) const;
    bool IsWholeWordAt(int p_iHit, int p_nWord) const;
    CAsciiString AsAscii() const;

    QString m_str;
    bool m_bHasString;
};

CStringX operator+(char const* p_sz, CStringX const& p_str);
// Upper-case hexadecimal, no prefix.
CStringX Hex(unsigned int p_n);

// The same word delimiters as strAsciiDelimiters.
extern const CStringX strDelimiters;
