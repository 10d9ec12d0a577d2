/*
 * Holds the program's small containers: lists of owned byte strings and of CStringX values, an
 * ordered map of owned key and value strings, and an integer array. Both string lists read comma
 * text and TAB text through the one field splitter, SplitFields, which hands each field to a
 * lambda that appends it. The byte-string list and the map write themselves to a CByteStream as an
 * int32 count followed by counted strings. They read that form back through an IStreamReader,
 * stopping early at the end of the stream. Map copies go through that stream form too.
 */
#include "foundation/StringLists.h"

#include "foundation/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Puts a new copy of the text in place of an owned string.
void ReplaceOwned(CAsciiString*& p_pstr, char const* p_sz)
{
    // The new copy is made before the old string is deleted, so p_sz may point into the string
    // being replaced (SetString(i, GetAtConst(i))). If construction throws, the slot still holds
    // its old string.
    CAsciiString* pstrNew = new CAsciiString(p_sz);
    delete p_pstr;
    p_pstr = pstrNew;
}

// Splits separated text into fields. With quotes, a field that begins with a
// double quote runs to the next single double quote (a doubled one stands for
// one quote), and the bytes after it up to the next separator are dropped; an
// unterminated quote runs to the end. A separator at the very end opens no
// further field.
template <typename TAdd>
void SplitFields(char const* p_sz, char p_chSeparator, bool p_bQuotes, TAdd p_add)
{
    // A null text yields no fields, and so does an empty one. The loop below turns ",," into two
    // empty fields. With quotes on, `a,"b""c"x,` gives "a" and `b"c`: the x is dropped and the
    // final comma opens nothing.
    if (!p_sz)
        return;
    const size_t nLength = strlen(p_sz);
    size_t iPos = 0;
    while (iPos < nLength) {
        std::string strField;
        if (!p_bQuotes || p_sz[iPos] != '"') {
            // The search is bounded by the text length, so it never runs past the terminator.
            char const* pSep = static_cast<char const*>(memchr(p_sz + iPos, p_chSeparator, nLength - iPos));
            const size_t iEnd = pSep ? static_cast<size_t>(pSep - p_sz) : nLength;
            strField.assign(p_sz + iPos, iEnd - iPos);
            iPos = pSep ? iEnd + 1 : nLength;
        } else {
            size_t iStart = iPos + 1;
            for (;;) {
                char const* pQuote = static_cast<char const*>(memchr(p_sz + iStart, '"', nLength - iStart));
                if (!pQuote) {
                    strField.append(p_sz + iStart, nLength - iStart);
                    iPos = nLength;
                    break;
                }
                const size_t iQuote = static_cast<size_t>(pQuote - p_sz);
                // At the last byte this reads the terminator, so a closing quote at the very end
                // is never taken for a doubled one.
                if (p_sz[iQuote + 1] == '"') {
                    strField.append(p_sz + iStart, iQuote + 1 - iStart);
                    iStart = iQuote + 2;
                    continue;
                }
                strField.append(p_sz + iStart, iQuote - iStart);
                char const* pSep = static_cast<char const*>(memchr(p_sz + iQuote + 1, p_chSeparator, nLength - iQuote - 1));
                iPos = pSep ? static_cast<size_t>(pSep - p_sz) + 1 : nLength;
                break;
            }
        }
        p_add(strField);
    }
}

void CheckIndex(int p_i, size_t p_nCount)
{
    // The negative test comes first, so the cast to size_t only ever sees a non-negative index.
    if (p_i < 0 || static_cast<size_t>(p_i) >= p_nCount)
        throw std::out_of_range("string list index out of range");
}

}  // namespace

// ---------------------------------------------------------------- CAsciiStringVector

CAsciiStringVector::CAsciiStringVector() : m_bCaseSensitive(false) {}

CAsciiStringVector::CAsciiStringVector(bool p_bCaseSensitive) : m_bCaseSensitive(p_bCaseSensitive) {}

CAsciiStringVector::~CAsciiStringVector()
{
    // Deletes every string the list still holds.
    Clear();
}

void CAsciiStringVector::Clear()
{
    for (auto it = m_vpstr.rbegin(); it != m_vpstr.rend(); ++it)
        delete *it;
    m_vpstr.clear();
}

CAsciiString* CAsciiStringVector::GetAt(int p_i) const
{
    CheckIndex(p_i, m_vpstr.size());
    return m_vpstr[static_cast<size_t>(p_i)];
}

char const* CAsciiStringVector::GetAtConst(int p_i) const
{
    // Goes through GetAt, so a bad index throws before the string's text is read.
    return *GetAt(p_i);
}

void CAsciiStringVector::Add(CAsciiString* p_pstr)
{
    m_vpstr.push_back(p_pstr);
}

void CAsciiStringVector::AddString(char const* p_sz)
{
    m_vpstr.push_back(new CAsciiString(p_sz));
}

void CAsciiStringVector::SetString(int p_i, char const* p_sz)
{
    CheckIndex(p_i, m_vpstr.size());
    ReplaceOwned(m_vpstr[static_cast<size_t>(p_i)], p_sz);
}

void CAsciiStringVector::SetAt(int p_i, CAsciiString* p_pstr)
{
    CheckIndex(p_i, m_vpstr.size());
    m_vpstr[static_cast<size_t>(p_i)] = p_pstr;
}

void CAsciiStringVector::DeleteAt(int p_i)
{
    CheckIndex(p_i, m_vpstr.size());
    delete m_vpstr[static_cast<size_t>(p_i)];
    // The erase shifts every later string down one index.
    m_vpstr.erase(m_vpstr.begin() + p_i);
}

// Shrinking deletes strings from the end. Growing appends new empty strings, so every slot always
// holds a string.
void CAsciiStringVector::SetSize(unsigned long p_nSize)
{
    while (m_vpstr.size() > p_nSize) {
        delete m_vpstr.back();
        m_vpstr.pop_back();
    }
    while (m_vpstr.size() < p_nSize)
        m_vpstr.push_back(new CAsciiString());
}

void CAsciiStringVector::Assign(CAsciiStringVector* p_plist)
{
    // Without this test, Clear would delete the source's strings before they were copied.
    if (p_plist == this)
        return;
    Clear();
    // A null source leaves this list empty.
    if (!p_plist)
        return;
    m_vpstr.reserve(p_plist->m_vpstr.size());
    for (CAsciiString* pstr : p_plist->m_vpstr)
        m_vpstr.push_back(new CAsciiString(*pstr));
}

int CAsciiStringVector::IndexOf(char const* p_sz) const
{
    // A null text is looked up as the empty string, so it finds the first empty entry.
    if (!p_sz)
        p_sz = "";
    const size_t nLength = strlen(p_sz);
    for (size_t i = 0; i < m_vpstr.size(); ++i) {
        CAsciiString const& str = *m_vpstr[i];
        // Strings of another length cannot match either way, so they are skipped before the
        // comparison.
        if (static_cast<size_t>(str.GetLength()) != nLength)
            continue;
        if (m_bCaseSensitive ? str.Compare(p_sz) == 0 : str.CompareNoCase(p_sz) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void CAsciiStringVector::Sort()
{
    std::sort(m_vpstr.begin(), m_vpstr.end(), CompareLessNoCase);
}

void CAsciiStringVector::SetAsCommaText(char const* p_sz)
{
    Clear();
    // Each field, quoted or not, becomes a new string owned by the list; the previous contents are
    // deleted first.
    SplitFields(p_sz, ',', true, [this](std::string const& p_str) {
        Add(new CAsciiString(p_str.data(), static_cast<int>(p_str.size())));
    });
}

// Empty strings write nothing between their commas. A string is quoted only when it starts with a
// double quote or contains a comma, and quotes inside it are doubled. For example {"a", "b,c", ""}
// gives `a,"b,c",`.
CAsciiString CAsciiStringVector::AsCommaText() const
{
    std::string strText;
    for (size_t i = 0; i < m_vpstr.size(); ++i) {
        if (i > 0)
            strText += ',';
        char const* sz = *m_vpstr[i];
        if (!*sz)
            continue;
        // A leading quote must itself be quoted, or SplitFields would read the field as a quoted
        // one.
        if (sz[0] != '"' && !strchr(sz, ',')) {
            strText += sz;
            continue;
        }
        strText += '"';
        for (char const* p = sz; *p; ++p) {
            if (*p == '"')
                strText += '"';
            strText += *p;
        }
        strText += '"';
    }
    return CAsciiString(strText.c_str(), static_cast<int>(strText.size()));
}

void CAsciiStringVector::SetAsTabDelimitedText(char const* p_sz)
{
    Clear();
    // Quotes get no special treatment here: a field runs to the next TAB whatever it contains.
    SplitFields(p_sz, '\t', false, [this](std::string const& p_str) {
        Add(new CAsciiString(p_str.data(), static_cast<int>(p_str.size())));
    });
}

void CAsciiStringVector::SetAsBlankSeparatedWords(char const* p_sz)
{
    Clear();
    if (!p_sz)
        return;
    char const* p = p_sz;
    // Only the space character separates words, and runs of spaces count as one. "  a  b " gives
    // "a" and "b", while a TAB stays inside a word.
    while (*p) {
        while (*p == ' ')
            ++p;
        char const* pStart = p;
        while (*p && *p != ' ')
            ++p;
        if (p > pStart)
            Add(new CAsciiString(pStart, static_cast<int>(p - pStart)));
    }
}

bool CompareLess(CAsciiString* p_pstr1, CAsciiString* p_pstr2)
{
    return p_pstr1->Compare(*p_pstr2) < 0;
}

bool CompareLessNoCase(CAsciiString* p_pstr1, CAsciiString* p_pstr2)
{
    return p_pstr1->CompareNoCase(p_pstr2) < 0;
}

void WriteStringArray(CByteStream* p_pStream, CAsciiStringVector* p_plist)
{
    // Count() is written first, then each string in list order.
    p_pStream->WriteInteger(p_plist->Count());
    for (int i = 0; i < p_plist->Count(); ++i)
        p_pStream->WriteString(p_plist->GetAt(i));
}

void ReadStringArray(IStreamReader* p_pStream, CAsciiStringVector* p_plist)
{
    // Each string takes at least its 4 count bytes, so a damaged count ends
    // with the stream rather than appending empty strings by the billion.
    const int nCount = p_pStream->ReadInteger();
    // The list is not cleared first, so the read strings follow any already in it.
    for (int i = 0; i < nCount && p_pStream->Position() < p_pStream->Length(); ++i)
        p_plist->Add(p_pStream->ReadString());
}

int StreamLength(CAsciiStringVector* p_plist)
{
    // This is 4 bytes for the count, plus 4 count bytes and the text for each string. {"ab", ""}
    // gives 4 + 6 + 4 = 14.
    int nLength = 4;
    for (int i = 0; i < p_plist->Count(); ++i)
        nLength += 4 + p_plist->GetAt(i)->GetLength();
    return nLength;
}

// ---------------------------------------------------------------- CStringStringMap

CStringStringMap::~CStringStringMap()
{
    Clear();
}

void CStringStringMap::Clear()
{
    // Deletes both the key and the value of every pair.
    for (auto it = m_vPairs.rbegin(); it != m_vPairs.rend(); ++it) {
        delete it->first;
        delete it->second;
    }
    m_vPairs.clear();
}

void CStringStringMap::AddPair(CAsciiString* p_pstrKey, CAsciiString* p_pstrValue)
{
    m_vPairs.emplace_back(p_pstrKey, p_pstrValue);
}

int CStringStringMap::IndexOf(char const* p_szKey) const
{
    if (!p_szKey)
        p_szKey = "";
    for (size_t i = 0; i < m_vPairs.size(); ++i)
        if (m_vPairs[i].first->CompareNoCase(p_szKey) == 0)
            return static_cast<int>(i);
    return -1;
}

CAsciiString* CStringStringMap::GetValue(char const* p_szKey) const
{
    const int i = IndexOf(p_szKey);
    // Null when no key matches; otherwise the string still belongs to the map.
    return i < 0 ? nullptr : m_vPairs[static_cast<size_t>(i)].second;
}

void CStringStringMap::SetKey(int p_i, char const* p_szKey)
{
    // An index out of range appends instead. For example, SetKey(Count(), "k") adds the pair ("k",
    // "").
    if (p_i >= 0 && p_i < Count())
        ReplaceOwned(m_vPairs[static_cast<size_t>(p_i)].first, p_szKey);
    else
        AddPair(new CAsciiString(p_szKey), new CAsciiString());
}

void CStringStringMap::SetValue(int p_i, char const* p_szValue)
{
    if (p_i >= 0 && p_i < Count())
        ReplaceOwned(m_vPairs[static_cast<size_t>(p_i)].second, p_szValue);
    else
        AddPair(new CAsciiString(), new CAsciiString(p_szValue));
}

void CStringStringMap::Delete(int p_i)
{
    if (p_i < 0 || p_i >= Count())
        return;
    // Both strings are deleted before the pair leaves the vector.
    delete m_vPairs[static_cast<size_t>(p_i)].first;
    delete m_vPairs[static_cast<size_t>(p_i)].second;
    m_vPairs.erase(m_vPairs.begin() + p_i);
}

void CStringStringMap::SortByKey()
{
    // std::sort is not stable, so pairs whose keys are equal ignoring case may change their order.
    std::sort(m_vPairs.begin(), m_vPairs.end(), [](auto const& p_a, auto const& p_b) {
        return CompareLessNoCase(p_a.first, p_b.first);
    });
}

void CStringStringMap::SaveToByteStream(CByteStream* p_pStream)
{
    p_pStream->WriteInteger(Count());
    for (auto const& pair : m_vPairs) {
        p_pStream->WriteString(pair.first);
        p_pStream->WriteString(pair.second);
    }
}

void CStringStringMap::LoadFromByteStream(IStreamReader* p_pStream)
{
    Clear();
    const int nCount = p_pStream->ReadInteger();
    for (int i = 0; i < nCount && p_pStream->Position() < p_pStream->Length(); ++i) {
        // The key is read in its own statement because the order in which function arguments are
        // evaluated is unspecified. Inside one AddPair call, the value might be read first.
        CAsciiString* pstrKey = p_pStream->ReadString();
        AddPair(pstrKey, p_pStream->ReadString());
    }
}

void CStringStringMap::Assign(CStringStringMap* p_pmap)
{
    if (p_pmap == this)
        return;
    // This copies every string in full, through the same byte form used for saving.
    CByteStream stream;
    p_pmap->SaveToByteStream(&stream);
    stream.SetPosition(0);
    LoadFromByteStream(&stream);
}

// ---------------------------------------------------------------- CIntegerArray

void CIntegerArray::InsertAt(int p_i, int p_n)
{
    // An index equal to the size is accepted and appends the value.
    if (p_i < 0 || p_i > GetSize())
        throw std::out_of_range("integer array index out of range");
    m_vn.insert(m_vn.begin() + p_i, p_n);
}

void CIntegerArray::RemoveAt(int p_i)
{
    if (p_i < 0 || p_i >= GetSize())
        throw std::out_of_range("integer array index out of range");
    m_vn.erase(m_vn.begin() + p_i);
}

int CIntegerArray::IndexOf(unsigned long p_n) const
{
    for (size_t i = 0; i < m_vn.size(); ++i)
        if (static_cast<unsigned long>(static_cast<long>(m_vn[i])) == p_n)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- CStringVector

int CStringVector::Add(CStringX& p_str)
{
    // The string is copied into the list, and its new index is the last one.
    m_vstr.push_back(p_str);
    return Count() - 1;
}

void CStringVector::SetAsCommaText(char const* p_sz)
{
    Clear();
    SplitFields(p_sz, ',', true, [this](std::string const& p_str) {
        m_vstr.emplace_back(p_str.data(), static_cast<int>(p_str.size()));
    });
}

void CStringVector::SetAsTabDelimitedText(char const* p_sz)
{
    Clear();
    // Quotes are honoured here, unlike in the byte-string list's TAB form.
    SplitFields(p_sz, '\t', true, [this](std::string const& p_str) {
        m_vstr.emplace_back(p_str.data(), static_cast<int>(p_str.size()));
    });
}

CStringX CStringVector::AsCommaText() const
{
    // Uses the same quoting rules as the byte-string list's comma text, done on the QString.
    QString strText;
    for (size_t i = 0; i < m_vstr.size(); ++i) {
        if (i > 0)
            strText += QLatin1Char(',');
        QString const& str = m_vstr[i].String();
        if (str.isEmpty())
            continue;
        if (!str.startsWith(QLatin1Char('"')) && !str.contains(QLatin1Char(','))) {
            strText += str;
            continue;
        }
        QString strQuoted = str;
        strQuoted.replace(QLatin1String("\""), QLatin1String("\"\""));
        strText += QLatin1Char('"') + strQuoted + QLatin1Char('"');
    }
    return CStringX(strText);
}
