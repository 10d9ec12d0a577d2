/*
 * Holds the rows of an import list and answers them by column name. Each row keeps a record index,
 * a feature's display texts, its root east and north, and its distance from a reference point.
 * Column names map case-insensitively to an enum; an unknown name gives empty cell text and leaves
 * the row order unchanged. East, North and Dist sort by their stored numbers, and the other
 * columns sort by text, ignoring case.
 */
#include "dialogs/ImportListData.h"

#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "geodesy/WorldPoint.h"

#include <algorithm>
#include <functional>

namespace {

enum EImportColumn { eicNone, eicEast, eicNorth, eicDist, eicName, eicType, eicGroup1, eicGroup2 };

// Null is treated as an empty name, and a name matching no column gives eicNone.
EImportColumn ColumnOf(char const* p_szColumn)
{
    static const struct {
        char const* m_szName;
        EImportColumn m_eColumn;
    } s_aColumns[] = {{"East", eicEast},         {"North", eicNorth},   {"Dist", eicDist},       {"Name", eicName},
                      {"Type", eicType},         {"Group 1", eicGroup1}, {"Group 2", eicGroup2}};
    const CAsciiString strColumn(p_szColumn ? p_szColumn : "");
    for (auto const& column : s_aColumns)
        if (strColumn.CompareNoCase(column.m_szName) == 0)
            return column.m_eColumn;
    return eicNone;
}

}  // namespace

void CImportListDataItem::Set(CUserFeature* p_pFeature, CWorldPoint const& p_wptReference, int p_iRecord)
{
    m_iRecord = p_iRecord;
    m_strType = FeatureFriendlyType(p_pFeature->Type());
    // Features with a nonzero Id show their name with two leading asterisks.
    m_strName = p_pFeature->Id() != 0 ? CAsciiString("**") + p_pFeature->Name() : CAsciiString(p_pFeature->Name());
    m_strGroup1 = p_pFeature->Group1();
    m_strGroup2 = p_pFeature->Group2();
    const CWorldPoint wptRoot = p_pFeature->Root();
    SetEast(wptRoot.East());
    SetNorth(wptRoot.North());
    // The distance to the reference is divided by 1000; for example 12340 becomes 12.34 and is
    // shown as "12.3".
    SetDistance(wptRoot.SemiCircleDistance(p_wptReference) / 1000);
}

void CImportListDataItem::SetEast(int p_nEast)
{
    m_nEast = p_nEast;
    // Values below 1 show as empty text, but the number is kept, so sorting still uses it.
    m_strEast = p_nEast >= 1 ? CAsciiString(p_nEast) : CAsciiString();
}

void CImportListDataItem::SetNorth(int p_nNorth)
{
    m_nNorth = p_nNorth;
    m_strNorth = p_nNorth >= 1 ? CAsciiString(p_nNorth) : CAsciiString();
}

void CImportListDataItem::SetDistance(double p_dDistance)
{
    m_dDistance = p_dDistance;
    m_strDistance = "";
    m_strDistance.Format("%.1f", p_dDistance);
}

// ---------------------------------------------------------------- CImportListData

void CImportListData::Add(CImportListDataItem* p_pItem)
{
    // The list takes ownership of the item.
    m_vpItems.emplace_back(p_pItem);
}

CImportListDataItem* CImportListData::GetAt(int p_iRow) const
{
    // A row outside 0..Count()-1 gives null, which AsConstString turns into an empty string.
    return p_iRow >= 0 && p_iRow < Count() ? m_vpItems[static_cast<size_t>(p_iRow)].get() : nullptr;
}

char const* CImportListData::AsConstString(char const* p_szColumn, int p_iRow) const
{
    CImportListDataItem const* pItem = GetAt(p_iRow);
    if (!pItem)
        return "";
    switch (ColumnOf(p_szColumn)) {
    case eicEast: return pItem->EastString();
    case eicNorth: return pItem->NorthString();
    case eicDist: return pItem->DistanceString();
    case eicName: return pItem->NameString();
    case eicType: return pItem->TypeString();
    case eicGroup1: return pItem->Group1String();
    case eicGroup2: return pItem->Group2String();
    case eicNone: break;
    }
    return "";
}

void CImportListData::Sort(char const* p_szColumn, bool p_bDescending)
{
    using TItem = std::unique_ptr<CImportListDataItem>;
    // This gives a three-way result (-1, 0 or 1), so one comparer serves both sort directions.
    auto compareNumbers = [](double p_d1, double p_d2) { return p_d1 < p_d2 ? -1 : (p_d1 > p_d2 ? 1 : 0); };
    // No copy of either text: a sort of thousands of rows compares each many times.
    auto compareTexts = [](char const* p_sz1, char const* p_sz2) { return TextCompareNoCase(p_sz1, p_sz2); };
    // The comparer is chosen once per column, outside the sort, instead of switching on the column
    // at every comparison.
    std::function<int(CImportListDataItem const&, CImportListDataItem const&)> fnCompare;
    switch (ColumnOf(p_szColumn)) {
    case eicEast: fnCompare = [=](auto const& a, auto const& b) { return compareNumbers(a.East(), b.East()); }; break;
    case eicNorth:
        fnCompare = [=](auto const& a, auto const& b) { return compareNumbers(a.North(), b.North()); };
        break;
    case eicDist:
        fnCompare = [=](auto const& a, auto const& b) { return compareNumbers(a.Distance(), b.Distance()); };
        break;
    case eicName:
        fnCompare = [=](auto const& a, auto const& b) { return compareTexts(a.NameString(), b.NameString()); };
        break;
    case eicType:
        fnCompare = [=](auto const& a, auto const& b) { return compareTexts(a.TypeString(), b.TypeString()); };
        break;
    case eicGroup1:
        fnCompare = [=](auto const& a, auto const& b) { return compareTexts(a.Group1String(), b.Group1String()); };
        break;
    case eicGroup2:
        fnCompare = [=](auto const& a, auto const& b) { return compareTexts(a.Group2String(), b.Group2String()); };
        break;
    // An unknown column leaves the rows as they are.
    case eicNone: return;
    }
    // Descending uses n > 0 rather than negating n < 0, so equal rows compare false both ways, as
    // std::sort requires. Because std::sort is not stable, equal rows may still swap places.
    std::sort(m_vpItems.begin(), m_vpItems.end(), [&fnCompare, p_bDescending](TItem const& a, TItem const& b) {
        const int n = fnCompare(*a, *b);
        return p_bDescending ? n > 0 : n < 0;
    });
}
