// The row models of the import review and search tables: cell texts, the
// duplicate mark, sorting by column, and the street-address house and unit
// numbers with their tolerant match.
#include "dialogs/ColumnSort.h"
#include "dialogs/ImportListData.h"
#include "dialogs/SearchListData.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Deleter that gives back the reference taken in Feature through Release instead of delete, so the
// unique_ptr ends the test's hold on the feature.
struct SFeatureRelease {
    void operator()(CUserFeature* p) const { p->Release(); }
};
using TFeature = std::unique_ptr<CUserFeature, SFeatureRelease>;

// Builds a feature with one reference held, the given type, name and id (0 when none is given),
// and a root projected from east and north in eProjNZMG; the returned pointer releases that
// reference when it goes.
TFeature Feature(TFeatureType p_type, char const* p_szName, int p_nEast, int p_nNorth, uint32_t p_nId = 0)
{
    auto* p = new CUserFeature;
    // This AddRef is the reference that SFeatureRelease hands back; the deleter's Release has
    // nothing to pair with unless it is taken here.
    p->AddRef();
    p->SetType(p_type);
    p->SetName(p_szName);
    p->SetId(p_nId);
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, eProjNZMG);
    p->SetRoot(wpt);
    return TFeature(p);
}

// Reads one column's text for every row in the list's present order, so a whole sort result can be
// compared as one vector.
std::vector<std::string> Column(CImportListData const& p_list, char const* p_szColumn)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_list.Count(); ++i)
        v.emplace_back(p_list.AsConstString(p_szColumn, i));
    return v;
}

}  // namespace

TEST(ImportListData, RowsCarryTheirTextsTheDuplicateMarkAndSortByColumn)
{
    // The distances are measured from this point: row 0 lies 1000 east of it and row 1 lies 2500
    // north of it.
    CWorldPoint wptReference;
    wptReference.SetFromProjectedCoordinates(2660000, 5990000, 0, 0, eProjNZMG);
    std::vector<TFeature> v;
    v.push_back(Feature(eFeatureHut, "hut", 2661000, 5990000));
    // Only this row has a non-zero id, and only its name is expected to carry the "**" mark,
    // although row 0 has the same name with case ignored.
    v.push_back(Feature(eFeatureHut, "Hut", 2660000, 5992500, 17));
    v.push_back(Feature(eFeatureTrack, "Zig Zag", 2670000, 5980000));
    v.push_back(Feature(eFeatureHut, "4 Peaks", 2650000, 5991000));
    // A feature at east 0 and north 0 checks how empty coordinates show and how they sort.
    v.push_back(Feature(eFeatureHut, "Nowhere", 0, 0));
    // Each group field is set on one row only, so each Group column has one known text to read.
    v[0]->SetGroup1("Trip");
    v[1]->SetGroup2("2026");
    CImportListData list;
    for (size_t i = 0; i < v.size(); ++i) {
        // Each item is made with new and handed to list.Add; the test never deletes it.
        auto* pItem = new CImportListDataItem;
        // Set takes the feature, the reference point for the distance, and i as the record index
        // that RecordIndex later returns.
        pItem->Set(v[i].get(), wptReference, static_cast<int>(i));
        list.Add(pItem);
    }
    ASSERT_EQ(list.Count(), 5);
    // Column names are matched with case ignored: "NAME", "dist" and "group 2" all find their
    // columns.
    EXPECT_STREQ(list.AsConstString("NAME", 1), "**Hut");
    // 2661000 - 2660000 = 1000 m gives "1.0" in kilometres with one decimal; row 1, 2500 m north,
    // gives "2.5".
    EXPECT_STREQ(list.AsConstString("Dist", 0), "1.0");
    EXPECT_STREQ(list.AsConstString("dist", 1), "2.5");
    EXPECT_STREQ(list.AsConstString("East", 0), "2661000");
    EXPECT_STREQ(list.AsConstString("Group 1", 0), "Trip");
    EXPECT_STREQ(list.AsConstString("group 2", 1), "2026");
    EXPECT_STREQ(list.AsConstString("Type", 2), "Track");
    // A column the row has no text for, and row 5 of a five-row list, both read as an empty
    // string, not null.
    EXPECT_STREQ(list.AsConstString("Photo", 0), "");
    EXPECT_STREQ(list.AsConstString("Name", 5), "");
    // A feature at east 0 shows empty cells but sorts as 0.
    EXPECT_STREQ(list.AsConstString("East", 4), "");
    EXPECT_STREQ(list.AsConstString("North", 4), "");
    // The cell text is empty, but the stored value is still 0, and the East sort uses that value.
    EXPECT_EQ(list.GetAt(4)->East(), 0);

    // Names by bytes with case ignored, "**" ahead of letters and digits.
    list.Sort("Name", false);
    // In byte order '*' comes before digits and letters, so "**Hut" leads; with case ignored,
    // "hut" comes before "Nowhere".
    EXPECT_EQ(Column(list, "Name"), (std::vector<std::string>{"**Hut", "4 Peaks", "hut", "Nowhere", "Zig Zag"}));
    // The row that is now first was added at index 1, so whole items move during a sort.
    EXPECT_EQ(list.GetAt(0)->RecordIndex(), 1);
    list.Sort("Name", true);
    EXPECT_EQ(Column(list, "Name").front(), "Zig Zag");
    list.Sort("north", false);
    // Ascending by north: 0, 5980000, 5990000, 5991000, 5992500. No two values tie, so the
    // descending order is the exact reverse.
    EXPECT_EQ(Column(list, "Name"), (std::vector<std::string>{"Nowhere", "Zig Zag", "hut", "4 Peaks", "**Hut"}));
    list.Sort("North", true);
    EXPECT_EQ(Column(list, "Name"), (std::vector<std::string>{"**Hut", "4 Peaks", "hut", "Zig Zag", "Nowhere"}));
    list.Sort("East", false);
    // The east-0 row comes first because its empty cell sorts as 0.
    EXPECT_EQ(Column(list, "Name").front(), "Nowhere");
    list.Sort("Dist", false);
    // The nearest row is "hut" at 1.0 km; the row at (0, 0) is the farthest.
    EXPECT_EQ(Column(list, "Name").front(), "hut");
    // An unknown column leaves the order.
    const std::vector<std::string> vBefore = Column(list, "Name");
    // Photo has no value to sort by, so the rows stay as they were even with descending set.
    list.Sort("Photo", true);
    EXPECT_EQ(Column(list, "Name"), vBefore);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImportListData, DistanceTextIsTheCLocalesOneDecimal)
{
    CImportListDataItem item;
    // 2.25 is exactly representable as a double, so it is a true tie and goes to the even digit,
    // "2.2". The double nearest 0.05 lies just above it, so it rounds up to "0.1".
    for (auto [dKm, szText] : {std::pair{0.04, "0.0"}, {0.05, "0.1"}, {1234.56, "1234.6"}, {2.25, "2.2"}}) {
        item.SetDistance(dKm);
        EXPECT_STREQ(item.DistanceString(), szText) << dKm;
        // The text is rounded, but Distance returns the value exactly as it was set.
        EXPECT_EQ(item.Distance(), dKm);
    }
}

namespace {

// One stored house text, with the unit and house parts expected from it at the low and high ends
// of a range.
struct SHouse {
    char const* m_szText;
    char const* m_szUnitLow;
    char const* m_szHouseLow;
    char const* m_szUnitHigh;
    char const* m_szHouseHigh;
};

// Gives an item whose address is p_szHouse followed by the road "Queen Street", returned by value.
CSearchListDataItem Address(char const* p_szHouse)
{
    CSearchListDataItem item;
    item.SetHouseText(p_szHouse);
    item.SetRoad("Queen Street");
    return item;
}

}  // namespace

TEST(SearchListData, StoredHouseTextsComeApartIntoPaddedUnitsAndHouses)
{
    const std::string strLongUnit(300, '7');
    // Numbers are padded to eight characters with leading zeros ("12" → "00000012", "3A" →
    // "0000003A"); longer numbers stay as they are. A letter after the house is dropped ("12A"),
    // text without digits gives "00000000", and a bare "-" or "/" still yields a high house or a
    // unit.
    const SHouse aCases[] = {
        {"12", "", "00000012", "", ""},
        {"12A", "", "00000012", "", ""},
        {" 3/12 ", "00000003", "00000012", "", ""},
        {"12-16", "", "00000012", "", "00000016"},
        {"1/3 - 2/5", "00000001", "00000003", "00000002", "00000005"},
        {"3A/12", "0000003A", "00000012", "", ""},
        {"Lot 4", "", "00000000", "", ""},
        {"12345678901", "", "12345678901", "", ""},
        {"-", "", "00000000", "", "00000000"},
        {"/", "00000000", "00000000", "", ""},
        {"", "", "00000000", "", ""},
    };
    for (SHouse const& c : aCases) {
        CSearchListDataItem item = Address(c.m_szText);
        EXPECT_STREQ(item.UnitLow(), c.m_szUnitLow) << '"' << c.m_szText << '"';
        EXPECT_STREQ(item.HouseLow(), c.m_szHouseLow) << '"' << c.m_szText << '"';
        EXPECT_STREQ(item.UnitHigh(), c.m_szUnitHigh) << '"' << c.m_szText << '"';
        EXPECT_STREQ(item.HouseHigh(), c.m_szHouseHigh) << '"' << c.m_szText << '"';
        // AddressString keeps the house text exactly as given, spaces included, and joins it to
        // the road with one space.
        EXPECT_EQ(std::string(item.AddressString()), std::string(c.m_szText) + " Queen Street");
    }
    // A unit longer than any buffer is kept whole.
    EXPECT_EQ(std::string(Address((strLongUnit + "/9").c_str()).UnitLow()), strLongUnit);
}

TEST(SearchListData, TypedTextsGiveTheirUnitAndHouse)
{
    const std::string strLong = std::string(300, '4') + "/12 Queen St";
    // Typed texts differ from stored ones. With no house number, both parts are empty ("Queen
    // Street", "-", "/"). "3/" gives a unit alone. A letter unit ("A/12") gives neither part,
    // whereas a stored "3A/12" keeps its unit.
    struct SCase {
        std::string m_strText;
        std::string m_strUnit;
        std::string m_strHouse;
    } aCases[] = {
        {"3/12 Queen Street", "00000003", "00000012"},
        {"12A Queen Street", "", "00000012"},
        {"Queen Street", "", ""},
        {"  ", "", ""},
        {"3/", "00000003", ""},
        {"3/ 12 Queen", "00000003", "00000012"},
        {"A/12 Queen", "", ""},
        {"-", "", ""},
        {"/", "", ""},
        {"12345678901 Queen St", "", "12345678901"},
        {strLong, std::string(300, '4'), "00000012"},
    };
    for (SCase const& c : aCases) {
        // Both outputs start as "x", so the cases that expect empty prove that ParseHouseNumber
        // clears them rather than leaving them as they were.
        CAsciiString strUnit("x");
        CAsciiString strHouse("x");
        CSearchListDataItem::ParseHouseNumber(c.m_strText.c_str(), strUnit, strHouse);
        EXPECT_EQ(std::string(strUnit), c.m_strUnit) << c.m_strText;
        EXPECT_EQ(std::string(strHouse), c.m_strHouse) << c.m_strText;
    }
}

TEST(SearchListData, HouseMatchAllowsTheLevelAndKeepsLongNumbersWhole)
{
    // The cases fit a tolerance of level units beyond either end of the range. Against "12-16", 18
    // fails at level 1 but passes at level 2, 10 passes, and 9 fails. Level -1 fails even on an
    // exact "12". A typed text with no house matches. A typed plain 12 matches "3/12", but a typed
    // unit against a house with no unit fails.
    struct SCase {
        char const* m_szHouse;
        char const* m_szTyped;
        int m_nLevel;
        bool m_bMatches;
    } aCases[] = {
        {"12-16", "14 Queen Street", 0, true},
        {"12-16", "18 Queen Street", 1, false},
        {"12-16", "18 Queen Street", 2, true},
        {"12-16", "10 Queen Street", 2, true},
        {"12-16", "9 Queen Street", 2, false},
        {"3/12", "3/12 Queen St", 0, true},
        {"3/12", "12 Queen St", 0, true},
        {"3/12", "4/12 Queen St", 0, false},
        {"12", "3/12 Queen St", 0, false},
        {"12", "Queen Street", 0, true},
        {"1/3-5/3", "4/3 Queen St", 0, true},
        {"1/3-5/3", "6/3 Queen St", 0, false},
        {"12", "13", 0, false},
        {"12", "13", 1, true},
        {"12", "12", -1, false},
        // Past 8 digits: compared as the numbers, not wrapped through int.
        {"12345678901", "12345678901 Queen St", 0, true},
        {"12345678901", "12345678900", 0, false},
        {"12345678901", "12345678900", 1, true},
        {"4294967308", "12", 0, false},
        {"99999999", "100000000", 1, true},
        {"9-100000000000", "5000000000", 0, true},
        {"-", "0", 0, true},
        {"/", "/", 0, true},
        {"/", "0/", 0, true},
    };
    for (SCase const& c : aCases)
        EXPECT_EQ(Address(c.m_szHouse).Matches(c.m_szTyped, c.m_nLevel), c.m_bMatches)
            << c.m_szHouse << " / " << c.m_szTyped << " @" << c.m_nLevel;
    // Leading zeros are read away, so 27 characters give 12.
    EXPECT_EQ(CSearchListDataItem::HouseNumber("000000000000000000000000012"), 12);
    // A 22-digit number, which is past 64 bits, comes back as 1000000000000000000 (10^18) instead
    // of wrapping.
    EXPECT_EQ(CSearchListDataItem::HouseNumber("1234567890123456789012"), 1000000000000000000);
}

namespace {

// Name (text), Kind (int), East, North.
void LoadNames(CMemoryTable& p_table, std::vector<char const*> const& p_vszNames)
{
    // Stream layout: a field count, then a short code and a name for each field, then one string
    // and one integer per row to match those two fields.
    CByteStream stream;
    stream.WriteInteger(2);
    stream.WriteShort(1);
    stream.WriteRawMBSString("Name");
    stream.WriteShort(3);
    stream.WriteRawMBSString("Kind");
    for (char const* sz : p_vszNames) {
        stream.WriteRawMBSString(sz);
        // Every row's Kind is 0.
        stream.WriteInteger(0);
    }
    // The stream is rewound so LoadFromStreamReader reads from the header.
    stream.SetPosition(0);
    p_table.LoadFromStreamReader(&stream, nullptr);
}

// Null cells become "(null)" so that a comparison can tell a null cell from an empty one.
std::vector<std::string> Column(CSearchListData const& p_list, char const* p_szColumn)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_list.Count(); ++i) {
        char const* sz = p_list.AsConstString(p_szColumn, i);
        v.emplace_back(sz ? sz : "(null)");
    }
    return v;
}

}  // namespace

TEST(SearchListData, CellsComeFromTheRowOrTheTableAndSortByColumn)
{
    CMemoryTable table("Places");
    // Records 0 to 3 hold "beta", "Alpha", "gamma" and "alpha".
    LoadNames(table, {"beta", "Alpha", "gamma", "alpha"});
    CSearchListData list;
    // The list takes its Name cells from this table by each row's record index, so the table must
    // stay alive while cells are read.
    list.SetMemoryTable(&table);
    // Each row gives its record index, distance, east (also used as north), house and road. Rows 1
    // and 2 have east -5 and 0 to check empty cells.
    struct SRow {
        int m_iRecord;
        int m_nDistance;
        int m_nEast;
        char const* m_szHouse;
        char const* m_szRoad;
    } aRows[] = {{0, 5, 2600000, "12", "Queen Street"},
                 {1, 3, -5, "3/12", "queen street"},
                 {2, 9, 0, "4", "Queen Street"},
                 {3, 1, 2500000, "3/12", "Queen Street"}};
    for (SRow const& row : aRows) {
        auto* pItem = new CSearchListDataItem;
        pItem->SetRecordIndex(row.m_iRecord);
        pItem->SetDistance(row.m_nDistance);
        pItem->SetEast(row.m_nEast);
        pItem->SetNorth(row.m_nEast);
        pItem->SetHouseText(row.m_szHouse);
        pItem->SetRoad(row.m_szRoad);
        list.Add(pItem);
    }
    EXPECT_EQ(Column(list, "name"), (std::vector<std::string>{"beta", "Alpha", "gamma", "alpha"}));
    // East values of -5 and 0 show as empty text.
    EXPECT_EQ(Column(list, "EAST"), (std::vector<std::string>{"2600000", "", "", "2500000"}));
    EXPECT_EQ(Column(list, "Dist"), (std::vector<std::string>{"5", "3", "9", "1"}));
    // The road keeps the case it was given in.
    EXPECT_EQ(Column(list, "Address")[1], "3/12 queen street");
    // A field that is not a string field, or none at all, gives null.
    EXPECT_EQ(Column(list, "Kind")[0], "(null)");
    EXPECT_EQ(Column(list, "Photo")[0], "(null)");
    EXPECT_EQ(list.AsConstString("Name", 4), nullptr);

    list.Sort("Dist", false);
    EXPECT_EQ(Column(list, "Dist"), (std::vector<std::string>{"1", "3", "5", "9"}));
    list.Sort("dist", true);
    EXPECT_EQ(Column(list, "Dist"), (std::vector<std::string>{"9", "5", "3", "1"}));
    // Empty East cells sort by their values (-5 before 0).
    list.Sort("East", false);
    // Ascending by east: -5 (dist 3), 0 (dist 9), 2500000 (dist 1), 2600000 (dist 5).
    EXPECT_EQ(Column(list, "Dist"), (std::vector<std::string>{"3", "9", "1", "5"}));
    // One road (case ignored), houses by number, then units, then nearest.
    list.Sort("Address", false);
    // The roads are equal with case ignored, so house 4 comes before house 12. Among the 12s, the
    // house without a unit comes first. The two "3/12" rows then go by distance: dist 1 before
    // dist 3.
    EXPECT_EQ(Column(list, "Address"),
              (std::vector<std::string>{"4 Queen Street", "12 Queen Street", "3/12 Queen Street", "3/12 queen street"}));
    list.Sort("Name", false);
    std::vector<std::string> vNames = Column(list, "Name");
    // "Alpha" and "alpha" tie with case ignored, so either order is accepted.
    EXPECT_EQ(CAsciiString(vNames[0].c_str()).CompareNoCase("alpha"), 0);
    EXPECT_EQ(CAsciiString(vNames[1].c_str()).CompareNoCase("alpha"), 0);
    EXPECT_EQ(vNames[2], "beta");
    EXPECT_EQ(vNames[3], "gamma");
    const std::vector<std::string> vBefore = Column(list, "Dist");
    list.Sort("Photo", false);
    EXPECT_EQ(Column(list, "Dist"), vBefore);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// The one header-click rule of the search, import and manage tables.
TEST(ColumnSort, AHeaderClickTurnsTheSortColumnRoundAndStartsAnyOtherAscending)
{
    // Each click gives the column, the number of rows, whether a resort is expected, and the sort
    // column and direction left afterwards.
    struct SClick {
        const char* szColumn;
        int nRows;
        bool bResort;
        const char* szSortColumn;
        bool bDescending;
    } const aClicks[] = {
        {"Dist", 0, false, "Name", false},  // nothing to sort: nothing changes
        {"Name", 3, true, "Name", true},    // the sort column: the other way
        {"name", 3, true, "name", false},   // the same column, whatever the case
        {"Dist", 3, true, "Dist", false},   // another column: ascending
        {"DIST", 1, true, "DIST", true},
        {"Name", 2, true, "Name", false},
    };
    // The first case shows the starting state: "Name", ascending. A click with 0 rows returns
    // false and leaves that state.
    SColumnSort sort;
    for (const SClick& c : aClicks) {
        SCOPED_TRACE(std::string(c.szColumn) + " over " + std::to_string(c.nRows) + " rows");
        // With rows present, clicking the sort column (case ignored) flips the direction and
        // stores the spelling clicked. Any other column starts ascending. So "Name" flips to
        // descending, "name" flips back to ascending, "Dist" starts ascending, and "DIST" flips
        // even over 1 row.
        EXPECT_EQ(sort.HeaderClicked(c.szColumn, c.nRows), c.bResort);
        EXPECT_EQ(sort.strColumn, c.szSortColumn);
        EXPECT_EQ(sort.bDescending, c.bDescending);
    }
}
