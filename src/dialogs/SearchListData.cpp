/*
 * Builds and orders the result rows. Each item keeps its cell texts ready, and for a street
 * address it splits the stored house text (e.g. "1/3-2/5") into zero-padded unit and house parts.
 * Matches tests a typed house number against those parts within a tolerance level. HouseNumber
 * reads a run of digits as an int64 with a ceiling, so houses are compared as numbers rather than
 * as text. CSearchListData owns the items, gives a cell's text by column name (falling back to the
 * memory table's field) and sorts with a three-way comparison chosen per column.
 */
#include "dialogs/SearchListData.h"

#include "foundation/MemoryTable.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

namespace {

// Unit and house texts are padded to this many characters, so that padded
// texts of digits compare as the numbers they hold.
constexpr int kPadWidth = 8;
// House numbers beyond this many significant digits all read as 10^18.
constexpr int kMaxHouseDigits = 18;
// Equals 10^18, which still fits in int64.
constexpr int64_t kHouseNumberCeiling = 1000000000000000000;

CAsciiString Padded(CAsciiString const& p_str)
{
    // Only shorter texts are padded: "12" becomes "00000012", while a text of 9 characters is kept
    // whole.
    return p_str.GetLength() < kPadWidth ? p_str.LeftZeroPad(kPadWidth) : p_str;
}

// The run of digits a text starts with.
std::string_view LeadingDigits(std::string_view p_sv)
{
    size_t n = 0;
    // Stops at the first non-digit: "12A" gives "12" and "A12" gives an empty run.
    while (n < p_sv.size() && p_sv[n] >= '0' && p_sv[n] <= '9')
        ++n;
    return p_sv.substr(0, n);
}

std::string_view TrimmedBlanks(std::string_view p_sv)
{
    // Only spaces are trimmed.
    while (!p_sv.empty() && p_sv.front() == ' ')
        p_sv.remove_prefix(1);
    while (!p_sv.empty() && p_sv.back() == ' ')
        p_sv.remove_suffix(1);
    return p_sv;
}

// One side of a stored house text: "12A" or "3/12".
// A part with a '/' has a unit, even an empty one.
bool SplitPart(std::string_view p_svPart, std::string_view& p_svUnit, std::string_view& p_svHouse)
{
    // "3/12" gives unit "3" and house "12"; "/12" gives an empty unit but still returns true;
    // "12A" gives no unit and house "12".
    const size_t iSlash = p_svPart.find('/');
    if (iSlash == std::string_view::npos) {
        p_svUnit = {};
        p_svHouse = LeadingDigits(p_svPart);
        return false;
    }
    p_svUnit = p_svPart.substr(0, iSlash);
    p_svHouse = LeadingDigits(p_svPart.substr(iSlash + 1));
    return true;
}

CAsciiString PaddedText(std::string_view p_sv)
{
    return Padded(CAsciiString(p_sv.data(), static_cast<int>(p_sv.size())));
}

int CompareHouses(char const* p_sz1, char const* p_sz2)
{
    const int64_t n1 = CSearchListDataItem::HouseNumber(p_sz1);
    const int64_t n2 = CSearchListDataItem::HouseNumber(p_sz2);
    // Compares numbers, not texts, so "00000012" sorts after "9".
    return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

}  // namespace

void CSearchListDataItem::SetDistance(int p_nDistance)
{
    m_nDistance = p_nDistance;
    m_strDistance = CAsciiString(p_nDistance);
}

void CSearchListDataItem::SetEast(int p_nEast)
{
    m_nEast = p_nEast;
    // Zero or negative values give an empty cell text, while the int is kept for sorting.
    m_strEast = p_nEast >= 1 ? CAsciiString(p_nEast) : CAsciiString();
}

void CSearchListDataItem::SetNorth(int p_nNorth)
{
    m_nNorth = p_nNorth;
    m_strNorth = p_nNorth >= 1 ? CAsciiString(p_nNorth) : CAsciiString();
}

CSearchListDataItem::SHouseParts CSearchListDataItem::SplitHouseText(std::string_view p_svText)
{
    SHouseParts parts;
    const std::string_view svText = TrimmedBlanks(p_svText);
    // Only the first dash splits a range: "1/3-2/5" gives low side "1/3" and high side "2/5".
    // Without a dash only the low-side fields are set.
    const size_t iDash = svText.find('-');
    if (iDash == std::string_view::npos) {
        parts.bUnitLow = SplitPart(svText, parts.svUnitLow, parts.svHouseLow);
        return parts;
    }
    parts.bRange = true;
    parts.bUnitLow = SplitPart(TrimmedBlanks(svText.substr(0, iDash)), parts.svUnitLow, parts.svHouseLow);
    parts.bUnitHigh = SplitPart(TrimmedBlanks(svText.substr(iDash + 1)), parts.svUnitHigh, parts.svHouseHigh);
    return parts;
}

int CSearchListDataItem::HouseLevel(char const* p_szHouseText, int64_t p_nHouse)
{
    const SHouseParts parts = SplitHouseText(p_szHouseText ? p_szHouseText : "");
    const int64_t nLow = HouseNumber(parts.svHouseLow);
    const int64_t nHigh = parts.bRange ? HouseNumber(parts.svHouseHigh) : nLow;
    // A reversed range such as "16-12" matches at no level.
    if (nLow > nHigh)
        return -1;
    // How far the typed number lies outside low..high. E.g. for "12-16": house 14 gives 0, house
    // 10 gives max(0, 2, -6) = 2, and house 20 gives 4.
    const int64_t nLevel = std::max({int64_t{0}, nLow - p_nHouse, p_nHouse - nHigh});
    return nLevel > std::numeric_limits<int>::max() ? -1 : static_cast<int>(nLevel);
}

void CSearchListDataItem::SetHouseText(char const* p_szText)
{
    m_strHouseText = p_szText ? p_szText : "";
    // The views point into m_strHouseText, and they are copied into the padded members before this
    // function ends.
    const SHouseParts parts = SplitHouseText(static_cast<char const*>(m_strHouseText));
    // A house without leading digits is padded to all zeros; a unit is
    // padded only where one is written, and the high side only for a range.
    m_strUnitLow = parts.bUnitLow ? PaddedText(parts.svUnitLow) : CAsciiString();
    m_strHouseLow = PaddedText(parts.svHouseLow);
    m_strUnitHigh = parts.bUnitHigh ? PaddedText(parts.svUnitHigh) : CAsciiString();
    m_strHouseHigh = parts.bRange ? PaddedText(parts.svHouseHigh) : CAsciiString();
}

void CSearchListDataItem::SetRoad(char const* p_szRoad)
{
    m_strRoad = p_szRoad ? p_szRoad : "";
    // Uses the house text as it stands now, so SetHouseText must come first: "12A" and "Main St"
    // give "12A Main St".
    m_strAddress = m_strHouseText + " " + m_strRoad;
}

void CSearchListDataItem::ParseHouseNumber(char const* p_szText, CAsciiString& p_strUnit, CAsciiString& p_strHouse)
{
    p_strUnit = "";
    p_strHouse = "";
    CAsciiString strText(p_szText ? p_szText : "");
    strText.Trim();
    if (strText.IsEmpty())
        return;
    auto isDigit = [](char p_ch) { return p_ch >= '0' && p_ch <= '9'; };
    const int iSlash = strText.Find('/');
    // A unit is taken only when the text starts with a digit and holds a slash: "3B/12" gives unit
    // "0000003B" and house "00000012", while "A/12" gives neither.
    if (isDigit(strText[0]) && iSlash >= 0) {
        p_strUnit = Padded(strText.Left(iSlash));
        strText = strText.Mid(iSlash + 1);
        strText.Trim();
        // "3/" yields a unit and no house.
        if (strText.IsEmpty())
            return;
    }
    // Digits hold no blank, so the run before the first blank is the run.
    if (isDigit(strText[0]))
        p_strHouse = PaddedText(LeadingDigits(static_cast<char const*>(strText)));
}

int64_t CSearchListDataItem::HouseNumber(char const* p_szDigits)
{
    return HouseNumber(LeadingDigits(p_szDigits ? p_szDigits : ""));
}

int64_t CSearchListDataItem::HouseNumber(std::string_view p_svDigits)
{
    size_t i = 0;
    // Leading zeros are skipped, so padding never counts toward the 18-digit limit: "00000012"
    // reads as 12.
    while (i < p_svDigits.size() && p_svDigits[i] == '0')
        ++i;
    int64_t n = 0;
    for (int nDigits = 0; i < p_svDigits.size() && p_svDigits[i] >= '0' && p_svDigits[i] <= '9'; ++i, ++nDigits) {
        // A 19th significant digit returns the ceiling, so the value never overflows int64.
        if (nDigits == kMaxHouseDigits)
            return kHouseNumberCeiling;
        n = n * 10 + (p_svDigits[i] - '0');
    }
    return n;
}

bool CSearchListDataItem::Matches(char const* p_szText, int p_nLevel) const
{
    CAsciiString strUnit;
    CAsciiString strHouse;
    ParseHouseNumber(p_szText, strUnit, strHouse);
    // The typed unit must equal a single stored unit, or lie between the low and high units in
    // padded-text order. A stored address without a unit has an empty low unit, so it fails any
    // typed unit.
    if (!strUnit.IsEmpty()) {
        const bool bUnit = m_strUnitHigh.IsEmpty()
                             ? strUnit.Compare(m_strUnitLow) == 0
                             : m_strUnitLow.Compare(strUnit) <= 0 && strUnit.Compare(m_strUnitHigh) <= 0;
        if (!bUnit)
            return false;
    }
    // With no house typed, the unit alone decides, and an empty text matches everything.
    if (strHouse.IsEmpty())
        return true;
    // A negative level rejects any typed house number.
    if (p_nLevel < 0)
        return false;
    // Some number within the level of the typed one is the house or lies in
    // its range: the candidates' interval meets the house's.
    const int64_t nHouse = HouseNumber(strHouse);
    const int64_t nLow = HouseNumber(m_strHouseLow);
    const int64_t nHigh = m_strHouseHigh.IsEmpty() ? nLow : HouseNumber(m_strHouseHigh);
    // E.g. stored "12-16" with typed 10: at level 2, 8 <= 16 and 12 <= 12, so it matches; at level
    // 1, 12 <= 11 fails. The last term rejects reversed ranges.
    return nHouse - p_nLevel <= nHigh && nLow <= nHouse + p_nLevel && nLow <= nHigh;
}

// ---------------------------------------------------------------- CSearchListData

void CSearchListData::Add(CSearchListDataItem* p_pItem)
{
    // The list takes ownership of the raw pointer.
    m_vpItems.emplace_back(p_pItem);
}

CSearchListDataItem* CSearchListData::GetAt(int p_iRow) const
{
    // Out-of-range rows give null rather than touching the vector.
    return p_iRow >= 0 && p_iRow < Count() ? m_vpItems[static_cast<size_t>(p_iRow)].get() : nullptr;
}

char const* CSearchListData::AsConstString(char const* p_szColumn, int p_iRow) const
{
    CSearchListDataItem const* pItem = GetAt(p_iRow);
    if (!pItem || !p_szColumn)
        return nullptr;
    const CAsciiString strColumn(p_szColumn);
    if (strColumn.CompareNoCase("East") == 0)
        return pItem->EastString();
    if (strColumn.CompareNoCase("North") == 0)
        return pItem->NorthString();
    if (strColumn.CompareNoCase("Dist") == 0)
        return pItem->DistanceString();
    if (strColumn.CompareNoCase("Address") == 0)
        return pItem->AddressString();
    // Any other column is read from the memory table's field of that name, and is null when no
    // table is set.
    return m_pTable ? m_pTable->AsConstString(pItem->RecordIndex(), p_szColumn) : nullptr;
}

void CSearchListData::Sort(char const* p_szColumn, bool p_bDescending)
{
    using TItem = std::unique_ptr<CSearchListDataItem>;
    // Each key's three-way comparison; the row comes first when it is less
    // (ascending) or greater (descending).
    std::function<int(CSearchListDataItem const&, CSearchListDataItem const&)> fnCompare;
    auto compareInts = [](int p_n1, int p_n2) { return p_n1 < p_n2 ? -1 : (p_n1 > p_n2 ? 1 : 0); };
    const CAsciiString strColumn(p_szColumn ? p_szColumn : "");
    if (strColumn.CompareNoCase("East") == 0) {
        fnCompare = [compareInts](auto const& a, auto const& b) { return compareInts(a.East(), b.East()); };
    } else if (strColumn.CompareNoCase("North") == 0) {
        fnCompare = [compareInts](auto const& a, auto const& b) { return compareInts(a.North(), b.North()); };
    } else if (strColumn.CompareNoCase("Dist") == 0) {
        fnCompare = [compareInts](auto const& a, auto const& b) { return compareInts(a.Distance(), b.Distance()); };
    } else if (strColumn.CompareNoCase("Address") == 0) {
        fnCompare = [compareInts](CSearchListDataItem const& a, CSearchListDataItem const& b) {
            // Address order is road (case ignored), then the low house as a number, then the low
            // unit as text, then distance.
            if (const int n = CAsciiString(a.Road()).CompareNoCase(b.Road()))
                return n;
            if (const int n = CompareHouses(a.HouseLow(), b.HouseLow()))
                return n;
            if (const int n = CAsciiString(a.UnitLow()).CompareNoCase(b.UnitLow()))
                return n;
            return compareInts(a.Distance(), b.Distance());
        };
    } else {
        const int iField = m_pTable ? m_pTable->FieldIndexOf(p_szColumn) : -1;
        // An unknown field returns before sorting, so the order stays as it was.
        if (iField < 0)
            return;
        // A field that is not a string field reads as empty text.
        CMemoryTable* pTable = m_pTable;
        fnCompare = [pTable, iField](CSearchListDataItem const& a, CSearchListDataItem const& b) {
            char const* sz1 = pTable->AsConstString(a.RecordIndex(), iField);
            char const* sz2 = pTable->AsConstString(b.RecordIndex(), iField);
            // Both texts are compared with case ignored, and a null text counts as empty.
            return CAsciiString(sz1 ? sz1 : "").CompareNoCase(sz2 ? sz2 : "");
        };
    }
    std::sort(m_vpItems.begin(), m_vpItems.end(), [&fnCompare, p_bDescending](TItem const& a, TItem const& b) {
        const int n = fnCompare(*a, *b);
        // Using n > 0 or n < 0 keeps the ordering strict for equal keys in both directions, as
        // std::sort requires; equal rows may still change places.
        return p_bDescending ? n > 0 : n < 0;
    });
}
