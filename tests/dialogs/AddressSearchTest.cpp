// The street-address search without its window: the road part of a typed
// address, the walk over a road's stored addresses, and the search over a
// table written by the table writer (one record per road, its addresses in a
// byte block), with the demo installation's own table read the same way.
#include "TableFileWriter.h"
#include "dialogs/AddressSearch.h"
#include "dialogs/SearchListData.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct SHouse {
    std::string strHouse;
    int nLatitude;
    int nLongitude;
};

struct SRoad {
    std::string strName;
    std::vector<SHouse> vHouses;
    // Bytes appended after the whole entries: an entry cut short.
    std::string strTail;
};

std::vector<unsigned char> Block(const SRoad& p_road)
{
    CByteStream block;
    for (const SHouse& h : p_road.vHouses) {
        block.Write(h.strHouse.c_str(), static_cast<int>(h.strHouse.size()) + 1);
        block.WriteInteger(h.nLatitude);
        block.WriteInteger(h.nLongitude);
    }
    block.Write(p_road.strTail.data(), static_cast<int>(p_road.strTail.size()));
    return {block.GetData(), block.GetData() + block.GetSize()};
}

// The table through a file, as the program reads its resource.
void LoadTable(CMemoryTable& p_table, const std::vector<SRoad>& p_vRoads, const char* p_szFile)
{
    CTableFileWriter writer;
    writer.AddField("Name", eftText);
    writer.AddField("Addresses", eftByteBlock);
    for (const SRoad& road : p_vRoads) {
        writer.WriteText(road.strName.c_str());
        const std::vector<unsigned char> v = Block(road);
        writer.WriteByteBlock(v.data(), static_cast<int>(v.size()));
    }
    std::string strError;
    const std::string strPath = ::testing::TempDir() + p_szFile;
    ASSERT_TRUE(writer.SaveToFile(strPath.c_str(), strError)) << strError;
    ASSERT_TRUE(p_table.LoadFromBinFile(strPath.c_str(), "Address,East,North"));
}

// The map centre every search measures from: Stratford.
CWorldPoint Reference()
{
    CWorldPoint pt;
    pt.SetFromProjectedCoordinates(1711000, 5641000, 0, 0, eProjNZTM);
    return pt;
}

// A search from the map centre in NZTM, without a proximity.
SAddressSearch SearchFromCentre()
{
    SAddressSearch search;
    search.ptReference = Reference();
    search.eProjection = eProjNZTM;
    return search;
}

// A house that many metres east of the map centre.
SHouse East(const char* p_szHouse, int p_nMetres)
{
    CWorldPoint pt;
    pt.SetFromProjectedCoordinates(1711000 + p_nMetres, 5641000, 0, 0, eProjNZTM);
    return {p_szHouse, pt.Latitude(), pt.Longitude()};
}

std::vector<std::string> Addresses(const CSearchListData& p_list)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_list.Count(); ++i)
        v.emplace_back(p_list.AsConstString("Address", i));
    return v;
}

class AddressSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<SRoad> vRoads = {
            {"Queen Street, Auckland", {East("10", 300), East("14", 500)}, ""},
            {"King Street, Auckland",
             {East("12-16", 100), East("3/12", 200), East("4/12", 300), East("12", 400), East("1/20-5/20", 500),
              East("20", 600)},
             ""},
            {"King Street, Wellington", {East("12", 900)}, ""},
            {"Long Road, Midhirst", {East("1", 1400), East("2", 2400), East("3", 2600)}, ""},
            // Outside every grid: no east or north.
            {"Null Island Road, Nowhere", {{"1", 0, 0}}, ""},
            // A second entry with only three bytes of its position.
            {"Cut Road, Eltham", {East("1", 100)}, std::string("2\0\1\2\3", 5)},
            {"Bare Road, Eltham", {East("1", 100)}, "22"},
        };
        // 2000 roads of one name are too many; 1999 of another are searched,
        // their 1999 addresses cut to 1000 rows.
        for (int i = 0; i < 2000; ++i)
            vRoads.push_back({"Alpha Road, Town " + std::to_string(i), {East("1", 100)}, ""});
        for (int i = 0; i < 1999; ++i)
            vRoads.push_back({"Beta Road, Town " + std::to_string(i), {East(i == 1998 ? "8" : "7", 100)}, ""});
        s_pTable = new CMemoryTable("Addresses");
        LoadTable(*s_pTable, vRoads, "/AddressSearchTest.dat");
    }
    static void TearDownTestSuite()
    {
        delete s_pTable;
        s_pTable = nullptr;
    }

    static CMemoryTable* s_pTable;
};

CMemoryTable* AddressSearch::s_pTable = nullptr;

TEST(AddressText, RoadPartOfTypedText)
{
    struct SCase {
        const char* szText;
        const char* szRoad;
    } const aCases[] = {
        {"12 Queen Street", "Queen Street"},
        {"3/12 Queen Street", "Queen Street"},
        {"  3/ 12   Queen Street, Auckland \t", "Queen Street, Auckland"},
        {"Queen Street", "Queen Street"},
        {"12", ""},
        {"3/", ""},
        {"3/12", ""},
        {"   ", ""},
        {"", ""},
        {"12A Queen", "Queen"},
        {"Unit 3/12 Queen", "Unit 3/12 Queen"},
        {"/12 Queen", "/12 Queen"},
    };
    for (const SCase& c : aCases)
        EXPECT_STREQ(ParseRoad(c.szText), c.szRoad) << '"' << c.szText << '"';
    EXPECT_STREQ(ParseRoad(nullptr), "");
}

TEST(AddressText, BlockWalkEndsAtAnEntryCutShortAndNeverReadsPastTheBlock)
{
    struct SCase {
        const char* szWhat;
        std::string strBlock;
        std::vector<std::string> vHouses;
        bool bCutShort;
    } const aCases[] = {
        {"empty", "", {}, false},
        {"two whole", std::string("12\0AAAABBBB3/4\0CCCCDDDD", 23), {"12", "3/4"}, false},
        {"empty house text", std::string("\0AAAABBBB", 9), {""}, false},
        {"text without its NUL", std::string("12\0AAAABBBB99", 13), {"12"}, true},
        {"position cut", std::string("12\0AAAABBBB9\0CCCCDDD", 20), {"12"}, true},
        {"NUL only", std::string("12\0AAAABBBB\0", 12), {"12"}, true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        // Exactly the block's bytes on the heap, so that any read past them
        // is an error the address sanitizer reports.
        std::vector<unsigned char> v(c.strBlock.begin(), c.strBlock.end());
        auto* p = static_cast<unsigned char*>(std::malloc(v.size() + 1));
        std::copy(v.begin(), v.end(), p);
        CAddressBlockWalk walk(p, static_cast<int>(v.size()));
        std::vector<std::string> vHouses;
        SAddressEntry entry;
        while (walk.Next(entry))
            vHouses.emplace_back(entry.szHouse);
        EXPECT_EQ(vHouses, c.vHouses);
        EXPECT_EQ(walk.CutShort(), c.bCutShort);
        std::free(p);
    }
    // The position: latitude, then longitude, little-endian.
    const unsigned char aBlock[] = {'7', 0, 0x01, 0x02, 0x03, 0x84, 0xFF, 0xFF, 0xFF, 0xFF};
    CAddressBlockWalk walk(aBlock, sizeof aBlock);
    SAddressEntry entry;
    ASSERT_TRUE(walk.Next(entry));
    EXPECT_EQ(entry.nLatitude, static_cast<int>(0x84030201u));
    EXPECT_EQ(entry.nLongitude, -1);
    EXPECT_FALSE(walk.Next(entry));
}

TEST_F(AddressSearch, RoadsThenHousesAtTheLeastLevelThatFindsOne)
{
    const std::string strPasteRoad = "12 " + std::string(100000, 'Q');
    const std::string strPasteHouse = std::string(100000, '9') + " King Street";
    const std::string strPasteUnit = std::string(50000, '4') + "/12 King Street, " + std::string(50000, 'A');
    struct SCase {
        std::string strText;
        int nProximity;
        std::string strStatus;
        std::vector<std::string> vAddresses;  // in the order found; unchecked when empty and rows are found
    } const aCases[] = {
        // Only neighbours 2 apart: both, at level 2.
        {"12 Queen Street", 0, "Found 2 matching addresses", {"10 Queen Street, Auckland", "14 Queen Street, Auckland"}},
        {"13 Queen Street", 0, "Found 1 matching addresses", {"14 Queen Street, Auckland"}},
        {"99 Queen Street", 0, "No matching addresses", {}},
        // A range holds the house; a unit, only its own unit or a unit range.
        {"14 King Street, Auckland", 0, "Found 1 matching addresses", {"12-16 King Street, Auckland"}},
        {"4/12 King Street, Auckland", 0, "Found 1 matching addresses", {"4/12 King Street, Auckland"}},
        {"3/20 King Street", 0, "Found 1 matching addresses", {"1/20-5/20 King Street, Auckland"}},
        {"7/20 King Street", 0, "No matching addresses", {}},
        {"12 King Street, Auckland",
         0,
         "Found 4 matching addresses",
         {"12-16 King Street, Auckland", "3/12 King Street, Auckland", "4/12 King Street, Auckland",
          "12 King Street, Auckland"}},
        {"18 King St",
         0,
         "Found 3 matching addresses",
         {"12-16 King Street, Auckland", "1/20-5/20 King Street, Auckland", "20 King Street, Auckland"}},
        // One road name in two localities; the locality narrows.
        {"12 King Street",
         0,
         "Found 5 matching addresses",
         {"12-16 King Street, Auckland", "3/12 King Street, Auckland", "4/12 King Street, Auckland",
          "12 King Street, Auckland", "12 King Street, Wellington"}},
        {"12 King Street, Well", 0, "Found 1 matching addresses", {"12 King Street, Wellington"}},
        {"King Street, Auckland",
         0,
         "Found 6 matching addresses",
         {"12-16 King Street, Auckland", "3/12 King Street, Auckland", "4/12 King Street, Auckland",
          "12 King Street, Auckland", "1/20-5/20 King Street, Auckland", "20 King Street, Auckland"}},
        // Proximity: rounded kilometres; with one, a single letter searches.
        {"Long Road", 2, "Found 2 matching addresses", {"1 Long Road, Midhirst", "2 Long Road, Midhirst"}},
        {"L", 2, "Found 2 matching addresses", {"1 Long Road, Midhirst", "2 Long Road, Midhirst"}},
        {"Long Road", -3, "Found 3 matching addresses", {}},
        // The exact house lies too far: its neighbour within reach is found.
        {"3 Long Road", 2, "Found 1 matching addresses", {"2 Long Road, Midhirst"}},
        {"3 Long Road", 1, "Found 1 matching addresses", {"1 Long Road, Midhirst"}},
        {"19 Long Road", 1, "No matching addresses", {}},
        {"L", 0, "More text needed to start searching", {}},
        {"12", 0, "More text needed to start searching", {}},
        {"3/12 ", 0, "More text needed to start searching", {}},
        {"\xC4\x81", 0, "More text needed to start searching", {}},
        // Cut blocks end their road; what came before is found.
        {"Cut Road", 0, "Found 1 matching addresses", {"1 Cut Road, Eltham"}},
        {"Bare Road", 0, "Found 1 matching addresses", {"1 Bare Road, Eltham"}},
        // 2000 roads are too many, 1999 are searched and cut at 1000 rows,
        // at level 0 and at level 1 alike; a lower level found after them wins.
        {"Alpha Road", 0, "Found 2000 addresses - enter more text or set proximity to narrow search", {}},
        {"Beta Road", 0, "Search truncated after 1000 addresses", {}},
        {"6 Beta Road", 0, "Search truncated after 1000 addresses", {}},
        {"8 Beta Road", 0, "Found 1 matching addresses", {"8 Beta Road, Town 1998"}},
        // Pastes of 100 000 characters.
        {strPasteRoad, 0, "No matching addresses", {}},
        {strPasteHouse, 0, "No matching addresses", {}},
        {strPasteUnit, 0, "No matching addresses", {}},
    };
    SAddressSearch search = SearchFromCentre();
    CSearchListData list;
    list.SetMemoryTable(s_pTable);
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.strText.substr(0, 40) + " proximity " + std::to_string(c.nProximity));
        search.nProximity = c.nProximity;
        EXPECT_STREQ(search.Run(*s_pTable, c.strText.c_str(), list).strStatus, c.strStatus.c_str());
        if (!c.vAddresses.empty() || list.Count() == 0) {
            EXPECT_EQ(Addresses(list), c.vAddresses);
        }
        if (c.strStatus.find("truncated") != std::string::npos) {
            EXPECT_EQ(list.Count(), 1000);
        }
    }
}

TEST_F(AddressSearch, TheFirstRoadWhoseAddressesAreCutShortIsNamed)
{
    const struct {
        const char* szText;
        const char* szDamagedRoad;
    } aCases[] = {
        {"Cut Road", "Cut Road, Eltham"},
        {"Bare Road", "Bare Road, Eltham"},
        // Both roads cut: the first the search reads.
        {"Road, Eltham", "Cut Road, Eltham"},
        {"2 Cut Road", "Cut Road, Eltham"},
        {"King Street", ""},
        // No road read.
        {"C", ""},
    };
    SAddressSearch search = SearchFromCentre();
    CSearchListData list;
    list.SetMemoryTable(s_pTable);
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szText);
        EXPECT_STREQ(search.Run(*s_pTable, c.szText, list).strDamagedRoad, c.szDamagedRoad);
    }
}

TEST_F(AddressSearch, RowsCarryPositionDistanceAndRecord)
{
    SAddressSearch search = SearchFromCentre();
    CSearchListData list;
    list.SetMemoryTable(s_pTable);
    search.Run(*s_pTable, "Long Road", list);
    ASSERT_EQ(list.Count(), 3);
    const int aDistances[] = {1, 2, 3};
    const int aEast[] = {1712400, 1713400, 1713600};
    for (int i = 0; i < 3; ++i) {
        const CSearchListDataItem* pRow = list.GetAt(i);
        EXPECT_EQ(pRow->Distance(), aDistances[i]);
        EXPECT_NEAR(pRow->East(), aEast[i], 1);
        EXPECT_NEAR(pRow->North(), 5641000, 1);
        EXPECT_STREQ(pRow->Road(), "Long Road, Midhirst");
        EXPECT_STREQ(s_pTable->AsConstString(pRow->RecordIndex(), "Name"), "Long Road, Midhirst");
        CWorldPoint pt;
        pt.Set(pRow->Latitude(), pRow->Longitude(), 0, 0);
        ASSERT_TRUE(pt.SetProjection(eProjNZTM));
        EXPECT_EQ(pt.East(), pRow->East());
    }
    // An address no grid holds keeps empty East and North cells.
    search.Run(*s_pTable, "Null Island", list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.AsConstString("East", 0), "");
    EXPECT_STREQ(list.AsConstString("North", 0), "");
    EXPECT_STREQ(list.AsConstString("Address", 0), "1 Null Island Road, Nowhere");
}

// The demo installation's table: every road walks whole, inside New
// Zealand, and the town streets hold every form of house text.
TEST(DemoAddresses, EveryRoadWalksWholeAndQueenStreetIsFound)
{
    const char* szFolder = std::getenv("OROGRAF_RESOURCES");
    ASSERT_NE(szFolder, nullptr);
    CMemoryTable table("Addresses");
    ASSERT_TRUE(table.LoadFromBinFile((std::string(szFolder) + "/Addresses.dat").c_str(), "Address,East,North"));
    ASSERT_EQ(table.FieldType(table.FieldIndexOf("Name")), eftText);
    ASSERT_EQ(table.FieldType(table.FieldIndexOf("Addresses")), eftByteBlock);
    int nAddresses = 0;
    for (int i = 0; i < table.Count(); ++i) {
        std::unique_ptr<CByteStream> pBlock(table.AsByteStream(i, "Addresses"));
        CAddressBlockWalk walk(pBlock->GetData(), pBlock->GetSize());
        SAddressEntry entry;
        while (walk.Next(entry)) {
            ++nAddresses;
            CWorldPoint pt;
            pt.Set(entry.nLatitude, entry.nLongitude, 0, 0);
            EXPECT_TRUE(pt.SetProjection(eProjNZTM)) << table.AsConstString(i, "Name") << " " << entry.szHouse;
        }
        EXPECT_FALSE(walk.CutShort()) << table.AsConstString(i, "Name");
    }
    EXPECT_GE(nAddresses, 20);
    SAddressSearch search = SearchFromCentre();
    CSearchListData list;
    list.SetMemoryTable(&table);
    EXPECT_STREQ(search.Run(table, "12 Queen Street, North Egmont", list).strStatus, "Found 5 matching addresses");
    EXPECT_EQ(Addresses(list),
              (std::vector<std::string>{"12 Queen Street, North Egmont", "12A Queen Street, North Egmont",
                                        "3/12 Queen Street, North Egmont", "4/12 Queen Street, North Egmont",
                                        "12-16 Queen Street, North Egmont"}));
    EXPECT_STREQ(search.Run(table, "2/14 Queen Street", list).strStatus, "Found 2 matching addresses");
    EXPECT_EQ(Addresses(list),
              (std::vector<std::string>{"2/14-4/14 Queen Street, North Egmont", "2/14-4/14 Queen Street, Dawson Falls"}));
}

}  // namespace
