#pragma once
// The rows of every search dialog's result table: one hit of a memory table
// search (a place, a road, a feature, a street address), its ready-made cell
// texts, and for street addresses the unit and house numbers taken apart for
// the tolerant house-number match. The list sorts by a clicked column.

#include "foundation/AsciiString.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CMemoryTable;

class CSearchListDataItem {
public:
    CSearchListDataItem() = default;

    // Kilometres from the search's reference point, and its text.
    void SetDistance(int p_nDistance);
    // The text only for 1 or more: 0 and negative values show an empty cell.
    void SetEast(int p_nEast);
    void SetNorth(int p_nNorth);
    void SetLatitude(int p_n) { m_nLatitude = p_n; }
    void SetLongitude(int p_n) { m_nLongitude = p_n; }
    void SetRecordIndex(int p_i) { m_iRecord = p_i; }
    // A stored address's house text ("12", "12A", "3/12", "12-16", "1/3-2/5"):
    // kept as it is and taken apart into unit and house numbers.
    void SetHouseText(char const* p_szText);
    // The road; the address text becomes the house text, a blank and the road.
    void SetRoad(char const* p_szRoad);

    int Distance() const { return m_nDistance; }
    char const* Road() const { return m_strRoad; }
    char const* EastString() const { return m_strEast; }
    char const* NorthString() const { return m_strNorth; }
    char const* DistanceString() const { return m_strDistance; }
    char const* AddressString() const { return m_strAddress; }
    int East() const { return m_nEast; }
    int North() const { return m_nNorth; }
    int Latitude() const { return m_nLatitude; }
    int Longitude() const { return m_nLongitude; }
    int RecordIndex() const { return m_iRecord; }
    char const* UnitLow() const { return m_strUnitLow; }
    char const* UnitHigh() const { return m_strUnitHigh; }
    char const* HouseLow() const { return m_strHouseLow; }
    char const* HouseHigh() const { return m_strHouseHigh; }

    // Whether this address matches the unit and house number at the start of
    // a typed text, the house number allowed to be off by up to p_nLevel.
    bool Matches(char const* p_szText, int p_nLevel) const;

    // A typed text's unit and house number, zero-padded to 8 characters
    // (longer ones kept whole); empty when the text names none.
    static void ParseHouseNumber(char const* p_szText, CAsciiString& p_strUnit, CAsciiString& p_strHouse);
    // The number a run of digits stands for, whatever its length: runs
    // beyond 18 significant digits all read as 10^18.
    static int64_t HouseNumber(char const* p_szDigits);
    static int64_t HouseNumber(std::string_view p_svDigits);

    // A stored house text taken apart, as views into it: each side's unit
    // (when it has a '/') and the digits its house number starts with.
    struct SHouseParts {
        std::string_view svUnitLow, svHouseLow, svUnitHigh, svHouseHigh;
        bool bUnitLow = false;
        bool bUnitHigh = false;
        bool bRange = false;
    };
    static SHouseParts SplitHouseText(std::string_view p_svText);
    // The least level at which the stored house text's house number reaches
    // the typed one (units not looked at), -1 for none; reads the text in
    // place, for searches that walk many addresses.
    static int HouseLevel(char const* p_szHouseText, int64_t p_nHouse);

private:
    int m_nDistance = 0;
    CAsciiString m_strHouseText;
    CAsciiString m_strRoad;
    CAsciiString m_strEast;
    CAsciiString m_strNorth;
    CAsciiString m_strDistance;
    CAsciiString m_strAddress;
    int m_nEast = 0;
    int m_nNorth = 0;
    int m_nLatitude = 0;
    int m_nLongitude = 0;
    int m_iRecord = 0;
    CAsciiString m_strUnitLow;
    CAsciiString m_strUnitHigh;
    CAsciiString m_strHouseLow;
    CAsciiString m_strHouseHigh;
};

class CSearchListData {
public:
    CSearchListData() = default;
    CSearchListData(CSearchListData const&) = delete;
    CSearchListData& operator=(CSearchListData const&) = delete;

    // The table searched (not owned): other columns are read from it.
    void SetMemoryTable(CMemoryTable* p_pTable) { m_pTable = p_pTable; }
    CMemoryTable* MemoryTable() const { return m_pTable; }
    // The list owns the row.
    void Add(CSearchListDataItem* p_pItem);
    void Clear() { m_vpItems.clear(); }
    int Count() const { return static_cast<int>(m_vpItems.size()); }
    CSearchListDataItem* GetAt(int p_iRow) const;

    // The text of a cell: "East", "North", "Dist" and "Address" (case
    // ignored) from the row, any other column the table's string field of
    // that name for the row's record; null when there is none, or for a row
    // outside the list.
    char const* AsConstString(char const* p_szColumn, int p_iRow) const;
    // By "East", "North", "Dist", "Address" or a string field of the table;
    // any other column leaves the order. Not stable.
    void Sort(char const* p_szColumn, bool p_bDescending);

private:
    std::vector<std::unique_ptr<CSearchListDataItem>> m_vpItems;
    CMemoryTable* m_pTable = nullptr;
};
