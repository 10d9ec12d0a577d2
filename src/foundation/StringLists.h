#pragma once
// Small owning containers of text and integers: string lists with the system's
// comma, TAB and word text forms, ordered string maps with case-insensitive
// keys and a byte-stream form, and growable integer arrays.

#include "foundation/AsciiString.h"
#include "foundation/StringX.h"

#include <utility>
#include <vector>

class CByteStream;
class IStreamReader;

// An ordered list of owned strings. Index accessors throw std::out_of_range.
class CAsciiStringVector {
public:
    CAsciiStringVector();
    // The flag makes IndexOf compare bytes exactly; nothing else looks at it.
    explicit CAsciiStringVector(bool p_bCaseSensitive);
    ~CAsciiStringVector();
    CAsciiStringVector(CAsciiStringVector const&) = delete;
    CAsciiStringVector& operator=(CAsciiStringVector const&) = delete;

    void Clear();
    int Count() const { return static_cast<int>(m_vpstr.size()); }
    int GetSize() const { return Count(); }
    CAsciiString* GetAt(int p_i) const;
    char const* GetAtConst(int p_i) const;
    // The list owns the string from now on.
    void Add(CAsciiString* p_pstr);
    void AddString(char const* p_sz);
    void SetString(int p_i, char const* p_sz);
    // Puts the string in place without deleting the previous one (for swaps).
    void SetAt(int p_i, CAsciiString* p_pstr);
    void DeleteAt(int p_i);
    void SetSize(unsigned long p_nSize);
    // Copies of the other list's strings; the case flag stays this list's own.
    void Assign(CAsciiStringVector* p_plist);
    int IndexOf(char const* p_sz) const;
    // Always ignores case; equal strings come in no particular order.
    void Sort();

    void SetAsCommaText(char const* p_sz);
    CAsciiString AsCommaText() const;
    void SetAsTabDelimitedText(char const* p_sz);
    void SetAsBlankSeparatedWords(char const* p_sz);

private:
    std::vector<CAsciiString*> m_vpstr;
    bool m_bCaseSensitive;
};

// Sort orders of strings: exact bytes, and ignoring ASCII case.
bool CompareLess(CAsciiString* p_pstr1, CAsciiString* p_pstr2);
bool CompareLessNoCase(CAsciiString* p_pstr1, CAsciiString* p_pstr2);

// The byte-stream form of a string list: an int32 count, then each string
// as a counted string. Reading appends to the list and stops at the end of
// the stream whatever the count says.
void WriteStringArray(CByteStream* p_pStream, CAsciiStringVector* p_plist);
void ReadStringArray(IStreamReader* p_pStream, CAsciiStringVector* p_plist);
int StreamLength(CAsciiStringVector* p_plist);

// Ordered (key, value) pairs; keys repeat freely and lookups ignore ASCII case
// and take the first match. Index operations do not test the index, except
// that SetKey and SetValue append a pair at or beyond the count.
class CStringStringMap {
public:
    CStringStringMap() = default;
    virtual ~CStringStringMap();
    CStringStringMap(CStringStringMap const&) = delete;
    CStringStringMap& operator=(CStringStringMap const&) = delete;

    void Clear();
    int Count() const { return static_cast<int>(m_vPairs.size()); }
    // The map owns both strings from now on.
    void AddPair(CAsciiString* p_pstrKey, CAsciiString* p_pstrValue);
    int IndexOf(char const* p_szKey) const;
    CAsciiString* GetValue(char const* p_szKey) const;
    CAsciiString* GetKeyAt(int p_i) const { return m_vPairs[static_cast<size_t>(p_i)].first; }
    CAsciiString* GetValueAt(int p_i) const { return m_vPairs[static_cast<size_t>(p_i)].second; }
    void SetKey(int p_i, char const* p_szKey);
    void SetValue(int p_i, char const* p_szValue);
    void Delete(int p_i);
    void SortByKey();
    // An int32 count, then per pair the key and the value as counted strings.
    void SaveToByteStream(CByteStream* p_pStream);
    // Replaces the contents; stops at the end of the stream whatever the count says.
    void LoadFromByteStream(IStreamReader* p_pStream);
    void Assign(CStringStringMap* p_pmap);

private:
    std::vector<std::pair<CAsciiString*, CAsciiString*>> m_vPairs;
};

// A growable array of 32-bit integers. GetAt, InsertAt and RemoveAt throw
// std::out_of_range outside the array (InsertAt accepts the count).
class CIntegerArray {
public:
    CIntegerArray() = default;
    int GetSize() const { return static_cast<int>(m_vn.size()); }
    int GetAt(int p_i) const { return m_vn.at(static_cast<size_t>(p_i)); }
    void Add(int p_n) { m_vn.push_back(p_n); }
    void InsertAt(int p_i, int p_n);
    void RemoveAt(int p_i);
    void RemoveAll() { m_vn.clear(); }
    // The first index whose value, sign-extended to 64 bits, equals the argument.
    int IndexOf(unsigned long p_n) const;

private:
    std::vector<int> m_vn;
};

// A list of CStringX values with the comma and TAB text forms. Unlike the
// byte-string list, its TAB form honours double quotes as the comma form does.
class CStringVector {
public:
    void Clear() { m_vstr.clear(); }
    int Count() const { return static_cast<int>(m_vstr.size()); }
    // Throws std::out_of_range outside the list.
    CStringX const& GetAt(int p_i) const { return m_vstr.at(static_cast<size_t>(p_i)); }
    // Appends a copy; returns its index.
    int Add(CStringX& p_str);
    void SetAsCommaText(char const* p_sz);
    void SetAsTabDelimitedText(char const* p_sz);
    CStringX AsCommaText() const;

private:
    std::vector<CStringX> m_vstr;
};
