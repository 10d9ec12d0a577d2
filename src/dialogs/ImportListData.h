#pragma once
// The rows of the import review table: one row per imported feature, with
// its cell texts ready-made, the "**" mark of a feature that duplicates a
// stored one, and the way back to the feature (its position in the import).

#include "foundation/AsciiString.h"

#include <memory>
#include <vector>

class CUserFeature;
class CWorldPoint;

class CImportListDataItem {
public:
    CImportListDataItem() = default;

    // Fills the row from an imported feature (its id not 0 marks a stored
    // duplicate), the reference point of the distance and its position.
    void Set(CUserFeature* p_pFeature, CWorldPoint const& p_wptReference, int p_iRecord);
    // The text only for 1 or more: 0 and negative values show an empty cell.
    void SetEast(int p_nEast);
    void SetNorth(int p_nNorth);
    // Kilometres, and the text "%.1f".
    void SetDistance(double p_dDistance);

    double Distance() const { return m_dDistance; }
    int East() const { return m_nEast; }
    int North() const { return m_nNorth; }
    char const* EastString() const { return m_strEast; }
    char const* NorthString() const { return m_strNorth; }
    char const* DistanceString() const { return m_strDistance; }
    char const* NameString() const { return m_strName; }
    char const* TypeString() const { return m_strType; }
    char const* Group1String() const { return m_strGroup1; }
    char const* Group2String() const { return m_strGroup2; }
    int RecordIndex() const { return m_iRecord; }

private:
    double m_dDistance = 0;
    int m_nEast = 0;
    int m_nNorth = 0;
    CAsciiString m_strEast;
    CAsciiString m_strNorth;
    CAsciiString m_strDistance;
    CAsciiString m_strName;
    CAsciiString m_strType;
    CAsciiString m_strGroup1;
    CAsciiString m_strGroup2;
    int m_iRecord = 0;
};

class CImportListData {
public:
    CImportListData() = default;
    CImportListData(CImportListData const&) = delete;
    CImportListData& operator=(CImportListData const&) = delete;

    // The model owns the row.
    void Add(CImportListDataItem* p_pItem);
    int Count() const { return static_cast<int>(m_vpItems.size()); }
    // Null outside the list.
    CImportListDataItem* GetAt(int p_iRow) const;
    void Clear() { m_vpItems.clear(); }

    // The text of a cell by column identifier ("East", "North", "Dist",
    // "Name", "Type", "Group 1", "Group 2", case ignored); empty for any other
    // identifier or a row outside the list.
    char const* AsConstString(char const* p_szColumn, int p_iRow) const;
    // By the same identifiers; any other leaves the order. Not stable.
    void Sort(char const* p_szColumn, bool p_bDescending);

private:
    std::vector<std::unique_ptr<CImportListDataItem>> m_vpItems;
};
