/*
 * Builds and orders the manage window's table rows from a query over stored features.
 * CManageRowFiller reads one query position into a CManageListDataItem, making its cell texts and
 * its distance from the map centre. CManageListData owns the items and fills them position by
 * position. Cell lookup and sorting both go through kaColumns, which ties each column name to a
 * text getter and a comparator. Sort sets a file-level direction flag that every comparator reads,
 * so the flag must be set before std::sort runs, and it holds until the next sort.
 */
#include "dialogs/ManageListData.h"

#include "app/OrografView.h"
#include "display/BaseOrografViewPort.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/Query.h"
#include "geodesy/WorldPath.h"

#include <algorithm>

namespace {

// The direction every comparison reads, as the sort sets it.
bool g_bManageDescending = false;

// Added to every distance before it is shown or sorted.
constexpr double kDistanceRounding = 0.05;

// Descending swaps the operands rather than negating the result, so equal values compare false
// both ways and std::sort still gets a strict weak order.
template <typename T>
bool ComesBefore(T const& a, T const& b)
{
    return g_bManageDescending ? b < a : a < b;
}

// The comparison ignores case, and a result of 0 gives false in both directions, so texts that
// differ only in case count as equal.
bool TextComesBefore(char const* a, char const* b)
{
    const int n = TextCompareNoCase(a, b);
    return g_bManageDescending ? n > 0 : n < 0;
}

using TItem = std::unique_ptr<CManageListDataItem>;

// Numeric columns compare the stored numbers, not the cell texts, so 9 sorts before 10 here
// although the text "9" would sort after "10".
bool CompareEast(TItem const& a, TItem const& b) { return ComesBefore(a->East(), b->East()); }
bool CompareNorth(TItem const& a, TItem const& b) { return ComesBefore(a->North(), b->North()); }
bool CompareDistance(TItem const& a, TItem const& b) { return ComesBefore(a->Distance(), b->Distance()); }
bool CompareName(TItem const& a, TItem const& b) { return TextComesBefore(a->NameString(), b->NameString()); }
bool CompareType(TItem const& a, TItem const& b) { return TextComesBefore(a->TypeString(), b->TypeString()); }
bool CompareGroup1(TItem const& a, TItem const& b) { return TextComesBefore(a->Group1String(), b->Group1String()); }
bool CompareGroup2(TItem const& a, TItem const& b) { return TextComesBefore(a->Group2String(), b->Group2String()); }
bool CompareShortName(TItem const& a, TItem const& b)
{
    return TextComesBefore(a->ShortNameString(), b->ShortNameString());
}

// One table column: the id matched against a requested column name, the item method that gives its
// cell text, and the comparator used to sort by it.
struct SColumn {
    char const* szId;
    char const* (CManageListDataItem::*pfnText)() const;
    bool (*pfnCompare)(TItem const&, TItem const&);
};

constexpr SColumn kaColumns[] = {
    {"East", &CManageListDataItem::EastString, CompareEast},
    {"North", &CManageListDataItem::NorthString, CompareNorth},
    {"Dist", &CManageListDataItem::DistanceString, CompareDistance},
    {"Name", &CManageListDataItem::NameString, CompareName},
    {"Type", &CManageListDataItem::TypeString, CompareType},
    {"Group 1", &CManageListDataItem::Group1String, CompareGroup1},
    {"Group 2", &CManageListDataItem::Group2String, CompareGroup2},
    {"Short name", &CManageListDataItem::ShortNameString, CompareShortName},
};

// The match ignores case, so "dist" finds "Dist". A null or unknown name gives null, which
// AsConstString turns into an empty cell and Sort into an unchanged order.
SColumn const* FindColumn(char const* p_szColumn)
{
    if (!p_szColumn)
        return nullptr;
    for (SColumn const& column : kaColumns)
        if (CAsciiString(column.szId).CompareNoCase(p_szColumn) == 0)
            return &column;
    return nullptr;
}

}  // namespace

// The text is cleared before Format, and the raw value is kept for sorting. From Fill, a point
// 2460 m from the centre gives 2.46 + 0.05 = 2.51, which shows as "2.5".
void CManageListDataItem::SetDistance(double p_dDistance)
{
    m_dDistance = p_dDistance;
    m_strDistance = "";
    m_strDistance.Format("%.1f", p_dDistance);
}

// A value below 1 is still stored for sorting, but the text keeps whatever it held before.
void CManageListDataItem::SetEast(int p_nEast)
{
    m_nEast = p_nEast;
    if (p_nEast >= 1)
        m_strEast = CAsciiString(p_nEast);
}

void CManageListDataItem::SetNorth(int p_nNorth)
{
    m_nNorth = p_nNorth;
    if (p_nNorth >= 1)
        m_strNorth = CAsciiString(p_nNorth);
}

// When the view has no viewport, the centre is a default-constructed world point.
CManageRowFiller::CManageRowFiller(CQuery* p_pQuery, OrografView& p_view)
    : CManageRowFiller(p_pQuery, static_cast<EProjection>(p_view.Projection()),
                       p_view.ViewPort() ? p_view.ViewPort()->WorldCenter() : CWorldPoint(),
                       p_view.ObjectManager())
{
}

// Each field index is looked up by name once here, so Fill reads every row by index only. The
// centre is put into the row projection so that it and each row's point share one projection.
CManageRowFiller::CManageRowFiller(CQuery* p_pQuery, EProjection p_eProjection, CWorldPoint const& p_wptCenter,
                                   COrografObjectManager* p_pManager)
    : m_pQuery(p_pQuery), m_eProjection(p_eProjection), m_wptCenter(p_wptCenter), m_pManager(p_pManager),
      m_iEast(p_pQuery->FieldIndexOf("East")), m_iNorth(p_pQuery->FieldIndexOf("North")),
      m_iType(p_pQuery->FieldIndexOf("Type")), m_iGroup1(p_pQuery->FieldIndexOf("Group 1")),
      m_iGroup2(p_pQuery->FieldIndexOf("Group 2")), m_iName(p_pQuery->FieldIndexOf("Name")),
      m_iShortName(p_pQuery->FieldIndexOf("Short name")), m_iId(p_pQuery->FieldIndexOf("Id"))
{
    m_wptCenter.SetProjection(m_eProjection);
}

void CManageRowFiller::Fill(CManageListDataItem& p_item, int p_iPosition) const
{
    CQuery* q = m_pQuery;
    p_item.SetName(q->AsConstString(p_iPosition, m_iName));
    p_item.SetShortName(q->AsConstString(p_iPosition, m_iShortName));
    p_item.SetGroup1(q->AsConstString(p_iPosition, m_iGroup1));
    p_item.SetGroup2(q->AsConstString(p_iPosition, m_iGroup2));
    char const* szType = q->AsConstString(p_iPosition, m_iType);
    p_item.SetType(szType);
    // The id is how later commands find the feature again, and the non-point branch below also
    // uses it to load the feature.
    const uint32_t nId = static_cast<uint32_t>(q->AsInt(p_iPosition, m_iId));
    p_item.SetId(nId);
    CWorldPoint wpt;
    // Set takes north before east. The row's East and North are read back only after the point is
    // put into the view's projection.
    wpt.Set(q->AsInt(p_iPosition, m_iNorth), q->AsInt(p_iPosition, m_iEast), 0, 0);
    wpt.SetProjection(m_eProjection);
    p_item.SetEast(wpt.East());
    p_item.SetNorth(wpt.North());
    double dDistance = 0;
    // A point feature is measured from the centre to its own point, and any other class to its
    // path. When there is no manager or it gives no feature, the distance stays 0 and shows as
    // "0.0".
    if (FeatureClass(szType) == eFeatureClassPoint) {
        dDistance = m_wptCenter.SemiCircleDistance(wpt) / 1000 + kDistanceRounding;
    } else if (CUserFeature* pFeature = m_pManager ? m_pManager->UserFeatureFactory(nId) : nullptr) {
        pFeature->SetProjection(m_eProjection);
        // If the feature still has another projection after SetProjection, its path cannot be
        // measured against the projected centre, so the row's own point is used instead.
        if (pFeature->Projection() == m_eProjection) {
            CProjectedPoint ptCenter = m_wptCenter.ProjectedPoint();
            dDistance = pFeature->Path()->ProjectedDistance(ptCenter) / 1000 + kDistanceRounding;
        } else {
            dDistance = m_wptCenter.SemiCircleDistance(wpt) / 1000 + kDistanceRounding;
        }
        // The feature loaded for this row is released as soon as its distance is known.
        pFeature->Release();
    }
    p_item.SetDistance(dDistance);
    p_item.SetQueryIndex(p_iPosition);
}

CManageListDataItem* CManageListData::GetAt(int p_iRow) const
{
    return p_iRow >= 0 && p_iRow < Count() ? m_vpItems[static_cast<size_t>(p_iRow)].get() : nullptr;
}

// Rows are added after any that already exist, and a count of 0 or less adds nothing. Positions
// run from 0 to p_nCount - 1, so the new rows follow query order.
void CManageListData::FillFrom(CManageRowFiller const& p_filler, int p_nCount)
{
    m_vpItems.reserve(m_vpItems.size() + static_cast<size_t>(std::max(p_nCount, 0)));
    for (int i = 0; i < p_nCount; ++i) {
        auto pItem = std::make_unique<CManageListDataItem>();
        p_filler.Fill(*pItem, i);
        m_vpItems.push_back(std::move(pItem));
    }
}

char const* CManageListData::AsConstString(char const* p_szColumn, int p_iRow) const
{
    CManageListDataItem* pItem = GetAt(p_iRow);
    SColumn const* pColumn = FindColumn(p_szColumn);
    return pItem && pColumn ? (pItem->*(pColumn->pfnText))() : "";
}

// An unknown column returns before the flag is touched, so both the order and the direction of the
// last sort stay as they were.
void CManageListData::Sort(char const* p_szColumn, bool p_bDescending)
{
    SColumn const* pColumn = FindColumn(p_szColumn);
    if (!pColumn)
        return;
    // The comparators are plain function pointers with no state, so the direction can only reach
    // them through this flag.
    g_bManageDescending = p_bDescending;
    std::sort(m_vpItems.begin(), m_vpItems.end(), pColumn->pfnCompare);
}
