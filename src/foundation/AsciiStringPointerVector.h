#pragma once
// CAsciiStringPointerVector: an ordered name table pairing an owned text with a
// pointer that stays the caller's. Lookups ignore letter case and take constant
// time, so tables filled from files cannot be made to cost quadratic time; a
// bad index throws std::out_of_range.

#include "foundation/AsciiString.h"

#include <string>
#include <unordered_map>
#include <vector>

class CAsciiStringPointerVector {
public:
    CAsciiStringPointerVector() = default;
    ~CAsciiStringPointerVector();
    CAsciiStringPointerVector(CAsciiStringPointerVector const&) = delete;
    CAsciiStringPointerVector& operator=(CAsciiStringPointerVector const&) = delete;

    // Appends a pair; names may repeat, IndexOf finds the first.
    void Add(char const* p_szName, void* p_pItem);
    int IndexOf(char const* p_szName) const;
    int Count() const { return static_cast<int>(m_vecEntries.size()); }
    void* Pointer(int p_iIndex) const;
    // Replaces the item; the old item is not deleted.
    void SetPointer(int p_iIndex, void* p_pItem);
    char const* Item(int p_iIndex) const;
    // Deletes the name copies, last first; the items are left alone.
    void Clear();

private:
    struct SEntry {
        CAsciiString* m_pstrName;
        void* m_pItem;
    };
    SEntry const& Entry(int p_iIndex) const;
    static std::string Key(char const* p_szName);

    std::vector<SEntry> m_vecEntries;
    // Lowercase name to the index of its first pair.
    std::unordered_map<std::string, int> m_mapFirst;
};
