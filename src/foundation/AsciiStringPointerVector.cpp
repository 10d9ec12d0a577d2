/*
 * Keeps each name as a heap copy in an ordered vector of pairs, beside a hash map from the
 * ASCII-lowercased name to the first index that holds it. Add appends to both, IndexOf answers
 * from the map alone, and every read by index goes through Entry's range check. Clear empties both
 * and deletes the name copies but never the items.
 */
#include "foundation/AsciiStringPointerVector.h"

#include <stdexcept>

CAsciiStringPointerVector::~CAsciiStringPointerVector()
{
    Clear();
}

// Only A to Z are folded, matching the ASCII-only case rules of CAsciiString; a null name becomes
// the empty key, so Add(nullptr, p) is found by IndexOf("").
std::string CAsciiStringPointerVector::Key(char const* p_szName)
{
    std::string str(p_szName != nullptr ? p_szName : "");
    for (char& ch : str) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return str;
}

void CAsciiStringPointerVector::Add(char const* p_szName, void* p_pItem)
{
    // emplace leaves an existing key untouched, so a repeated name keeps its first index:
    // Add("Ab"), then Add("AB") leaves IndexOf("ab") at 0 while Count() is 2.
    m_mapFirst.emplace(Key(p_szName), static_cast<int>(m_vecEntries.size()));
    m_vecEntries.push_back({new CAsciiString(p_szName != nullptr ? p_szName : ""), p_pItem});
}

int CAsciiStringPointerVector::IndexOf(char const* p_szName) const
{
    auto it = m_mapFirst.find(Key(p_szName));
    return it == m_mapFirst.end() ? -1 : it->second;
}

CAsciiStringPointerVector::SEntry const& CAsciiStringPointerVector::Entry(int p_iIndex) const
{
    if (p_iIndex < 0 || static_cast<size_t>(p_iIndex) >= m_vecEntries.size())
        throw std::out_of_range("CAsciiStringPointerVector index out of range");
    return m_vecEntries[static_cast<size_t>(p_iIndex)];
}

void* CAsciiStringPointerVector::Pointer(int p_iIndex) const
{
    return Entry(p_iIndex).m_pItem;
}

void CAsciiStringPointerVector::SetPointer(int p_iIndex, void* p_pItem)
{
    // Called only for its range check, so a bad index throws before the vector is touched.
    Entry(p_iIndex);
    m_vecEntries[static_cast<size_t>(p_iIndex)].m_pItem = p_pItem;
}

char const* CAsciiStringPointerVector::Item(int p_iIndex) const
{
    return *Entry(p_iIndex).m_pstrName;
}

void CAsciiStringPointerVector::Clear()
{
    m_mapFirst.clear();
    while (!m_vecEntries.empty()) {
        delete m_vecEntries.back().m_pstrName;
        m_vecEntries.pop_back();
    }
}
