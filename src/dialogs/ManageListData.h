#pragma once
// The rows of the manage window's table: one stored feature of the window's
// query each, with its cell texts made once, its distance from the map
// centre, and its feature's id, by which every command finds the feature
// again (a query position moves when a row before it goes).

#include "foundation/AsciiString.h"
#include "geodesy/WorldPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

class COrografObjectManager;
class CQuery;
class OrografView;

class CManageListDataItem {
public:
    // Kilometres, shown with one decimal.
    void SetDistance(double p_dDistance);
    // The text only for 1 or more; otherwise the text stays as it was.
    void SetEast(int p_nEast);
    void SetNorth(int p_nNorth);
    void SetName(char const* p_sz) { m_strName = p_sz; }
    void SetShortName(char const* p_sz) { m_strShortName = p_sz; }
    void SetType(char const* p_sz) { m_strType = p_sz; }
    void SetGroup1(char const* p_sz) { m_strGroup1 = p_sz; }
    void SetGroup2(char const* p_sz) { m_strGroup2 = p_sz; }
    void SetQueryIndex(int p_i) { m_iQuery = p_i; }
    void SetId(uint32_t p_nId) { m_nId = p_nId; }

    double Distance() const { return m_dDistance; }
    int East() const { return m_nEast; }
    int North() const { return m_nNorth; }
    char const* EastString() const { return m_strEast; }
    char const* NorthString() const { return m_strNorth; }
    char const* DistanceString() const { return m_strDistance; }
    char const* NameString() const { return m_strName; }
    char const* ShortNameString() const { return m_strShortName; }
    char const* TypeString() const { return m_strType; }
    char const* Group1String() const { return m_strGroup1; }
    char const* Group2String() const { return m_strGroup2; }
    // The row's position in the query when the row was filled.
    int QueryIndex() const { return m_iQuery; }
    uint32_t Id() const { return m_nId; }

private:
    double m_dDistance = 0;
    int m_nEast = 0;
    int m_nNorth = 0;
    CAsciiString m_strEast;
    CAsciiString m_strNorth;
    CAsciiString m_strDistance;
    CAsciiString m_strName;
    CAsciiString m_strShortName;
    CAsciiString m_strType;
    CAsciiString m_strGroup1;
    CAsciiString m_strGroup2;
    int m_iQuery = 0;
    uint32_t m_nId = 0;
};

// Fills rows from positions of a query over the summary table "User
// features", in the view's projection and from its centre of the moment.
// The field indices are looked up once.
class CManageRowFiller {
public:
    CManageRowFiller(CQuery* p_pQuery, OrografView& p_view);
    // The same without a view: the projection, the map centre as a world
    // point and as a grid point, and the manager that loads lines.
    CManageRowFiller(CQuery* p_pQuery, EProjection p_eProjection, CWorldPoint const& p_wptCenter,
                     COrografObjectManager* p_pManager);
    void Fill(CManageListDataItem& p_item, int p_iPosition) const;

private:
    CQuery* m_pQuery;
    EProjection m_eProjection;
    CWorldPoint m_wptCenter;
    COrografObjectManager* m_pManager;
    int m_iEast, m_iNorth, m_iType, m_iGroup1, m_iGroup2, m_iName, m_iShortName, m_iId;
};

class CManageListData {
public:
    CManageListData() = default;
    CManageListData(CManageListData const&) = delete;
    CManageListData& operator=(CManageListData const&) = delete;

    // The list owns the row.
    void Add(CManageListDataItem* p_pItem) { m_vpItems.emplace_back(p_pItem); }
    int Count() const { return static_cast<int>(m_vpItems.size()); }
    // Null outside the list.
    CManageListDataItem* GetAt(int p_iRow) const;
    void Clear() { m_vpItems.clear(); }
    // One row for every position of the query, in query order.
    void FillFrom(CManageRowFiller const& p_filler, int p_nCount);

    // "East", "North", "Dist", "Name", "Type", "Group 1", "Group 2" and
    // "Short name" (case ignored); any other column, or a row outside the
    // list, gives an empty text.
    char const* AsConstString(char const* p_szColumn, int p_iRow) const;
    // By the same columns; any other leaves the order. Not stable.
    void Sort(char const* p_szColumn, bool p_bDescending);

private:
    std::vector<std::unique_ptr<CManageListDataItem>> m_vpItems;
};
