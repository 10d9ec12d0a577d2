// Queries over memory tables: the matching modes, the pool of cached results
// and where a new search starts, keeping queries current as records change,
// the list's own sort and look-up, and an independent check against SQLite.
#include "foundation/ByteStream.h"
#include "foundation/LetterFolding.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "platform/system/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <pthread.h>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Scales degrees to the integer semicircle units that the East and North fields hold.
constexpr double kSemiCirclesPerDegree = 11930464.711111112;

int Semi(double p_dDegrees)
{
    // The cast truncates toward zero, so the stored value depends on the sign.
    return static_cast<int>(p_dDegrees * kSemiCirclesPerDegree);
}

// One record, its fields in the schema order that LoadRows writes.
struct SRow {
    char const* m_szName;
    char const* m_szPlace;
    int m_nId;
    bool m_bHut;
    int m_nEast;
    int m_nNorth;
    double m_dHeight;
};

// Name, Place, Id, Hut, East (longitude), North (latitude), Height.
const SRow g_aRows[] = {
    {"Wellington", "Wellington", 1, true, Semi(174.77), Semi(-41.29), 12.9},
    {"wellington", "Lower Hutt", 2, false, Semi(174.78), Semi(-41.29), 3},
    {"Welcome Bay", "Tauranga", 3, true, Semi(176.2), Semi(-37.7), 40},
    {"12 Main Street, Hamilton", "Hamilton", 4, false, Semi(175.28), Semi(-37.78), 0},
    {"Main Road 12", "Hamilton", 5, false, Semi(175.3), Semi(-37.8), 0},
    {"Port Well", "Otago", 6, true, Semi(170.6), Semi(-45.8), 0},
    {"Ab Creek", "Nelson", 7, false, Semi(173.3), Semi(-41.3), 0},
    {"Abc Hut", "Nelson", 8, true, 2000000000, 0, 0},
};
// Eight rows; record indexes run from 0 to 7 in the order of g_aRows.
constexpr int kRows = static_cast<int>(std::size(g_aRows));

// The write order must match the field order of the schema: two zero-terminated texts, an integer,
// a bool, two integers and a double.
void WriteRow(CByteStream& p_stream, SRow const& p_row)
{
    p_stream.WriteRawMBSString(p_row.m_szName);
    p_stream.WriteRawMBSString(p_row.m_szPlace);
    p_stream.WriteInteger(p_row.m_nId);
    p_stream.WriteBool(p_row.m_bHut);
    p_stream.WriteInteger(p_row.m_nEast);
    p_stream.WriteInteger(p_row.m_nNorth);
    p_stream.WriteDouble(p_row.m_dHeight);
}

void LoadRows(CMemoryTable& p_table)
{
    CByteStream stream;
    // Field count first, then for each field a short type code and its name. The codes pair with
    // how WriteRow writes each field: 1 for the texts, 3 for the integers, 5 for the bool, 6 for
    // the double.
    stream.WriteInteger(7);
    for (auto [nType, szName] : {std::pair{1, "Name"}, {1, "Place"}, {3, "Id"}, {5, "Hut"}, {3, "East"},
                                 {3, "North"}, {6, "Height"}}) {
        stream.WriteShort(static_cast<short>(nType));
        stream.WriteRawMBSString(szName);
    }
    for (SRow const& row : g_aRows)
        WriteRow(stream, row);
    stream.SetPosition(0);
    // No record count precedes the rows; the assert checks that all eight were read.
    p_table.LoadFromStreamReader(&stream, nullptr);
    ASSERT_EQ(p_table.Count(), kRows);
}

void AddRow(CMemoryTable& p_table, SRow const& p_row)
{
    CByteStream stream;
    WriteRow(stream, p_row);
    stream.SetPosition(0);
    // The stream is rewound first because the table reads the record from the current position.
    p_table.AddRecord(&stream);
}

void ChangeRow(CMemoryTable& p_table, int p_iRecord, SRow const& p_row)
{
    CByteStream stream;
    WriteRow(stream, p_row);
    stream.SetPosition(0);
    p_table.ChangeRecord(p_iRecord, &stream);
}

// Record indexes in the query's own order, which may differ from record order.
std::vector<int> Records(CQuery* p_pQuery)
{
    std::vector<int> v;
    for (int i = 0; i < p_pQuery->Count(); ++i)
        v.push_back(p_pQuery->RecordIndex(i));
    return v;
}

// Every record index in ascending order except the given ones.
std::vector<int> AllBut(std::vector<int> const& p_vExcept)
{
    std::vector<int> v;
    for (int i = 0; i < kRows; ++i)
        if (std::find(p_vExcept.begin(), p_vExcept.end(), i) == p_vExcept.end())
            v.push_back(i);
    return v;
}

}  // namespace

TEST(Query, ModesSelectTheRecordsTheyDescribe)
{
    CMemoryTable table("Places");
    LoadRows(table);
    struct SCase {
        char const* m_szWhat;
        std::function<CSelectCriteria*()> m_fnCriteria;
        std::vector<int> m_vExpected;
    } aCases[] = {
        {"contains", [] { return new CSelectCriteria("Name", "well", ecContains); }, {0, 1, 5}},
        {"contains, two words", [] { return new CSelectCriteria("name", "ING  well ", ecContains); }, {0, 1}},
        {"contains, blanks", [] { return new CSelectCriteria("Name", "   ", ecContains); }, AllBut({})},
        {"contains, any text field", [] { return new CSelectCriteria("", "hamilton road", ecContains); }, {4}},
        {"word start", [] { return new CSelectCriteria("Name", "wel", ecWordStartsWith); }, {0, 1, 2, 5}},
        {"word start, inside a word", [] { return new CSelectCriteria("Name", "ell", ecWordStartsWith); }, {}},
        {"word start, any text field", [] { return new CSelectCriteria("", "nel cr", ecWordStartsWith); }, {6}},
        {"word start, blanks", [] { return new CSelectCriteria("Name", " ", ecWordStartsWith); }, AllBut({})},
        {"address", [] { return new CSelectCriteria("Name", "12 main, ham", ecAddress); }, {3}},
        {"address, street only", [] { return new CSelectCriteria("Name", "main 12", ecAddress); }, {3, 4}},
        {"address, place only", [] { return new CSelectCriteria("Name", ", ham", ecAddress); }, {3}},
        {"address, place word in street", [] { return new CSelectCriteria("Name", "hamilton", ecAddress); }, {}},
        {"address, blanks", [] { return new CSelectCriteria("Name", "  ", ecAddress); }, AllBut({})},
        {"equal text", [] { return new CSelectCriteria("Name", "WELLINGTON", ecEqual); }, {0, 1}},
        {"equal no case", [] { return new CSelectCriteria("Name", "wellington", ecEqualNoCase); }, {0, 1}},
        {"equal case", [] { return new CSelectCriteria("Name", "Wellington", ecEqualCase); }, {0}},
        {"equal case, lower", [] { return new CSelectCriteria("Name", "wellington", ecEqualCase); }, {1}},
        {"not equal text", [] { return new CSelectCriteria("Name", "wellington", ecNotEqual); }, AllBut({0, 1})},
        {"equal int", [] { return new CSelectCriteria("Id", 3, ecEqual); }, {2}},
        {"not equal int", [] { return new CSelectCriteria("Id", 3, ecNotEqual); }, AllBut({2})},
        {"equal int on a double", [] { return new CSelectCriteria("Height", 12, ecEqual); }, {0}},
        {"equal bool", [] { return new CSelectCriteria("Hut", true, ecEqual); }, {0, 2, 5, 7}},
        {"not equal bool", [] { return new CSelectCriteria("Hut", true, ecNotEqual); }, {1, 3, 4, 6}},
        {"equal no case, int", [] { return new CSelectCriteria("Id", 3, ecEqualNoCase); }, {}},
        {"equal case, bool", [] { return new CSelectCriteria("Hut", true, ecEqualCase); }, {}},
        {"unknown mode", [] { return new CSelectCriteria("Name", "well", static_cast<ECompare>(9)); }, {}},
        {"unknown field", [] { return new CSelectCriteria("Nope", "well", ecContains); }, {}},
    };
    // Three paths must agree on each case: Select over all records, PassesSelection record by
    // record, and LocateRecord, which gives the first passing record or -1. A fresh criteria
    // object is made for each call: Select and LocateRecord are handed new objects, while the
    // PassesSelection one is owned here.
    for (SCase const& c : aCases) {
        std::unique_ptr<CQuery> pQuery(table.QueryAll()->Select(c.m_fnCriteria()));
        EXPECT_EQ(Records(pQuery.get()), c.m_vExpected) << c.m_szWhat;
        std::vector<int> vPassing;
        std::unique_ptr<CSelectCriteria> pCriteria(c.m_fnCriteria());
        for (int r = 0; r < kRows; ++r)
            if (table.PassesSelection(r, pCriteria.get()))
                vPassing.push_back(r);
        EXPECT_EQ(vPassing, c.m_vExpected) << c.m_szWhat;
        // On the Height field, 12 selects only record 0, whose height is 12.9, so the double is
        // cut to an integer before the comparison. The two text-only equality modes match nothing
        // on an integer or a bool field. The address case with "hamilton" before any comma finds
        // nothing: record 3 holds that word only after its comma, where street words are not
        // looked for.
        EXPECT_EQ(table.LocateRecord(c.m_fnCriteria()), c.m_vExpected.empty() ? -1 : c.m_vExpected.front())
            << c.m_szWhat;
    }
}

namespace {

struct SFakePoint {
    int m_nLatitude;
    int m_nLongitude;
    int Latitude() const { return m_nLatitude; }
    int Longitude() const { return m_nLongitude; }
};

int g_nMeasureCalls = 0;

double CountingMeasure(int p_nLatitude1, int p_nLongitude1, int p_nLatitude2, int p_nLongitude2)
{
    ++g_nMeasureCalls;
    return SemiCircleChordDistanceSqrd(p_nLatitude1, p_nLongitude1, p_nLatitude2, p_nLongitude2);
}

}  // namespace

TEST(Query, ProximityMeasuresTheChordToTheBoxCentre)
{
    CMemoryTable table("Places");
    LoadRows(table);
    const int iEast = table.FieldIndexOf("East");
    const int iNorth = table.FieldIndexOf("North");
    // Latitude comes first here, so the two Semi values are in the opposite order to the East and
    // North fields.
    const SFakePoint wellington{Semi(-41.29), Semi(174.77)};

    // Records 0 and 1 lie about 840 m apart.
    struct SCase {
        double m_dDistance;
        std::vector<int> m_vExpected;
    } aCases[] = {{0, {0}}, {500, {0}}, {1000, {0, 1}}, {200000, {0, 1, 6}}};
    for (SCase const& c : aCases) {
        std::unique_ptr<CQuery> pQuery(
            table.QueryAll()->Select(new CSelectCriteria(iEast, iNorth, iEast, iNorth, wellington, c.m_dDistance)));
        EXPECT_EQ(Records(pQuery.get()), c.m_vExpected) << c.m_dDistance;
    }

    // Along a meridian the chord is 2 R sin(angle / 2), R = 6378135 m.
    const double dAngle = Semi(1) * 1.4629180792253465e-9;
    // dAngle is one degree turned into radians; the square root of the squared chord must match
    // the formula to within a micrometre.
    EXPECT_NEAR(std::sqrt(SemiCircleChordDistanceSqrd(0, 0, Semi(1), 0)), 2 * 6378135.0 * std::sin(dAngle / 2), 1e-6);

    // The corners are summed in 64 bits: 2e9 + 2e9 does not wrap.
    std::unique_ptr<CQuery> pFar(
        table.QueryAll()->Select(new CSelectCriteria(iEast, iNorth, iEast, iNorth, 0, 2000000000, 1.0)));
    EXPECT_EQ(Records(pFar.get()), std::vector<int>{7});

    // The position library can put its own measure in place.
    g_nMeasureCalls = 0;
    // The call returns the measure it replaces, which shows the chord measure was the one in
    // place.
    EXPECT_EQ(SetProximityMeasure(CountingMeasure), &SemiCircleChordDistanceSqrd);
    EXPECT_EQ(table.LocateRecord(new CSelectCriteria(iEast, iNorth, iEast, iNorth, wellington, 1.0)), 0);
    // A single measure call is made for this search.
    EXPECT_EQ(g_nMeasureCalls, 1);
    // The returned counting measure shows it was in place until this call.
    EXPECT_EQ(SetProximityMeasure(nullptr), &CountingMeasure);
}

TEST(Query, NextKeystrokeNarrowsThePreviousResult)
{
    CMemoryTable table("Places");
    LoadRows(table);
    // GetQuery keeps its result in the table's pool, where a later search can start from it.
    CQuery* pFirst = table.GetQuery(new CSelectCriteria("Name", "wel", ecContains));
    ASSERT_EQ(Records(pFirst), (std::vector<int>{0, 1, 2, 5}));
    // Taking record 0 out of the pooled result shows which list a search starts from.
    pFirst->RemoveAt(0);
    // Locking keeps this query in the pool; the eviction test shows locked queries are never
    // evicted.
    pFirst->SetLockedInCache(true);

    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("Name", "well", ecContains))), (std::vector<int>{1, 5}));
    // The field name and the word-start text both match regardless of case, and the pooled
    // contains result still serves as the start.
    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("NAME", "WELL", ecWordStartsWith))),
              (std::vector<int>{1, 5}));
    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("Name", "wellington", ecEqualCase))), std::vector<int>{1});
    // Another field, or a text the pooled one does not begin, starts from all records.
    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("Place", "wel", ecContains))), std::vector<int>{0});
    // "port wel" does not begin with the pooled text "wel", so this search starts from all
    // records.
    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("Name", "port wel", ecContains))), std::vector<int>{5});

}

TEST(Query, QueryMarkedNotForSearchingIsNeverAStart)
{
    CMemoryTable table("Places");
    LoadRows(table);
    CQuery* pFirst = table.GetQuery(new CSelectCriteria("Name", "wel", ecContains));
    pFirst->RemoveAt(0);
    // A query marked this way is passed over as a start, so record 0 is found again.
    pFirst->SetDontUseForSearch(true);
    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("Name", "well", ecContains))), (std::vector<int>{0, 1, 5}));
}

TEST(Query, PooledWordSearchIsNeverAStart)
{
    CMemoryTable table("Places");
    LoadRows(table);
    CQuery* pFirst = table.GetQuery(new CSelectCriteria("Name", "wel", ecWordStartsWith));
    // Word start is narrower than contains, so its pooled result cannot serve a contains search;
    // record 0 comes back.
    pFirst->RemoveAt(0);
    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("Name", "well", ecContains))), (std::vector<int>{0, 1, 5}));
}

TEST(Query, PooledContainsStartsOnlyWhereTheNewModeImpliesItsWords)
{
    struct SCase {
        char const* m_szWhat;
        char const* m_szPooledField;
        char const* m_szPooled;
        std::function<CSelectCriteria*()> m_fnCriteria;
        std::vector<int> m_vExpected;
    } aCases[] = {
        {"not equal", "Name", "ab", [] { return new CSelectCriteria("Name", "abc", ecNotEqual); }, AllBut({})},
        {"address across the comma", "Name", "12 main,",
         [] { return new CSelectCriteria("Name", "12 main, ham", ecAddress); }, {3}},
        {"equal text", "Name", "wel", [] { return new CSelectCriteria("Name", "wellington", ecEqual); }, {0, 1}},
        {"any mode after an empty text", "Id", " ", [] { return new CSelectCriteria("Id", 3, ecNotEqual); },
         AllBut({2})},
    };
    for (SCase const& c : aCases) {
        CMemoryTable table("Places");
        LoadRows(table);
        // The pooled contains query is made first so that the second search could start from it.
        // "ab" cannot start a not-equal search; a pooled "12 main," that straddles the comma finds
        // nothing, yet the address search still finds record 3; and a pooled blank text, which
        // passes every record, serves any mode.
        table.GetQuery(new CSelectCriteria(c.m_szPooledField, c.m_szPooled, ecContains));
        EXPECT_EQ(Records(table.GetQuery(c.m_fnCriteria())), c.m_vExpected) << c.m_szWhat;
    }

    // Where the words are implied, the address search still narrows.
    CMemoryTable table("Places");
    LoadRows(table);
    CQuery* pPooled = table.GetQuery(new CSelectCriteria("Name", "12 main", ecContains));
    ASSERT_EQ(Records(pPooled), (std::vector<int>{3, 4}));
    // Record 3 leaves the pooled result, so an empty address result proves the search began from
    // this list.
    pPooled->RemoveAt(0);
    EXPECT_EQ(Records(table.GetQuery(new CSelectCriteria("Name", "12 main, ham", ecAddress))), std::vector<int>{});
}

TEST(Query, FullPoolEvictsTheLeastRecentlyUsedUnlockedQuery)
{
    auto texts = [](CMemoryTable& p_table) {
        std::vector<std::string> v;
        for (int i = 0; i < p_table.PoolCount(); ++i)
            v.push_back(p_table.PooledQuery(i)->Criteria()->ValueText());
        return v;
    };
    auto fill = [](CMemoryTable& p_table) {
        for (int i = 0; i < 20; ++i) {
            // The mode is word start, so none of these pooled queries can serve as a start for
            // another.
            p_table.GetQuery(new CSelectCriteria("Name", ("q" + std::to_string(i)).c_str(), ecWordStartsWith));
            // The query just added sits at index i, so new queries join at the end of the pool;
            // times 100 to 119 rise with age.
            p_table.PooledQuery(i)->SetLastAccessTime(100 + i);
        }
    };
    {
        CMemoryTable table("Places");
        LoadRows(table);
        fill(table);
        // q5 becomes the oldest, so it is the one evicted, and the pool stays at 20 with the new
        // query last.
        table.PooledQuery(5)->SetLastAccessTime(50);
        table.GetQuery(new CSelectCriteria("Name", "new", ecWordStartsWith));
        ASSERT_EQ(table.PoolCount(), 20);
        std::vector<std::string> v = texts(table);
        EXPECT_EQ(std::find(v.begin(), v.end(), "q5"), v.end());
        EXPECT_EQ(v.back(), "new");
    }
    {
        // Among equal times the first in the pool goes; locked queries stay.
        CMemoryTable table("Places");
        LoadRows(table);
        fill(table);
        for (int i = 0; i < 20; ++i)
            table.PooledQuery(i)->SetLastAccessTime(100);
        // With all times equal, the first unlocked query in the pool is evicted, q1; q0 stays
        // because it is locked.
        table.PooledQuery(0)->SetLockedInCache(true);
        table.GetQuery(new CSelectCriteria("Name", "new", ecWordStartsWith));
        EXPECT_EQ(texts(table)[0], "q0");
        EXPECT_EQ(texts(table)[1], "q2");
    }
    {
        CMemoryTable table("Places");
        LoadRows(table);
        fill(table);
        for (int i = 0; i < 20; ++i)
            table.PooledQuery(i)->SetLockedInCache(true);
        table.GetQuery(new CSelectCriteria("Name", "new", ecWordStartsWith));
        // When every query is locked none can go, so the pool grows past 20.
        EXPECT_EQ(table.PoolCount(), 21);
    }
}

TEST(Query, QueriesFollowChangedAddedAndDeletedRecords)
{
    CMemoryTable table("Places");
    LoadRows(table);
    CQuery* pWell = table.GetQuery(new CSelectCriteria("Name", "well", ecContains));
    CQuery* pId = table.GetQuery(new CSelectCriteria("Id", 99, ecEqual));
    CQuery* pHut = table.GetQuery(new CSelectCriteria("Hut", true, ecEqual));
    CQuery* pAll = table.QueryAll();
    // Sorting by Name ignores case: Port Well (5) comes before the two Wellingtons.
    pWell->Sort("Name", 1);
    ASSERT_TRUE(pWell->Sorted());

    ChangeRow(table, 1, {"Dunedin", "Otago", 2, false, 0, 0, 0});
    // A changed record that stops passing leaves the list, and removal keeps the list sorted.
    EXPECT_EQ(Records(pWell), (std::vector<int>{5, 0}));
    EXPECT_TRUE(pWell->Sorted());

    // A new record is counted before the queries test it, so its integer and
    // bool values count.
    AddRow(table, {"Wellsford", "Auckland", 99, true, 0, 0, 0});
    // The new record 8 is appended, which clears the sorted flag.
    EXPECT_EQ(Records(pWell), (std::vector<int>{5, 0, 8}));
    EXPECT_FALSE(pWell->Sorted());
    EXPECT_EQ(Records(pId), std::vector<int>{8});
    EXPECT_EQ(Records(pHut), (std::vector<int>{0, 2, 5, 7, 8}));
    EXPECT_EQ(pAll->Count(), kRows + 1);

    // A record that still passes keeps its place.
    ChangeRow(table, 0, {"Wellington Central", "Wellington", 1, true, 0, 0, 0});
    EXPECT_EQ(Records(pWell), (std::vector<int>{5, 0, 8}));

    // An empty contains text passes every record; the list is then emptied and refilled by hand
    // with 1, 3 and 5.
    CQuery* pSome = table.GetQuery(new CSelectCriteria("Name", "", ecContains));
    while (pSome->Count() > 0)
        pSome->RemoveAt(0);
    for (int r : {1, 3, 5})
        pSome->AddRecord(r);
    table.DeleteRecord(3);
    // Deleting record 3 removes it from every list and numbers every later record one lower: 5
    // becomes 4 here, and in pWell 5, 0, 8 becomes 4, 0, 7.
    EXPECT_EQ(Records(pSome), (std::vector<int>{1, 4}));
    EXPECT_EQ(Records(pWell), (std::vector<int>{4, 0, 7}));
    EXPECT_EQ(pAll->Count(), kRows);
    // The all-records query stays a plain 0 to 7 run after the delete.
    EXPECT_EQ(pAll->RecordIndex(kRows - 1), kRows - 1);

    // A query the caller changes itself is marked and left alone.
    pWell->SetDontUseForSearch(true);
    ChangeRow(table, 0, {"Dunedin", "Otago", 1, false, 0, 0, 0});
    // The change that made record 0 stop passing is not applied to the marked query.
    EXPECT_EQ(Records(pWell), (std::vector<int>{4, 0, 7}));
    table.DeleteRecord(0);
    // Deletion still renumbers the marked query: 0 goes, and 4 and 7 become 3 and 6.
    EXPECT_EQ(Records(pWell), (std::vector<int>{3, 6}));
}

namespace {

// Queries of the pool (two of them sorted) and the all-records query.
std::vector<CQuery*> PooledQueries(CMemoryTable& p_table)
{
    // Pooled queries for "well" in Name, huts and the place "nelson", plus the all-records query;
    // the first and third are sorted by name.
    std::vector<CQuery*> apQueries = {p_table.GetQuery(new CSelectCriteria("Name", "well", ecContains)),
                                      p_table.GetQuery(new CSelectCriteria("Hut", true, ecEqual)),
                                      p_table.GetQuery(new CSelectCriteria("Place", "nelson", ecEqual)),
                                      p_table.QueryAll()};
    // The "well" list starts as 5, 0, 1, with Port Well first.
    apQueries[0]->Sort("Name", 1);
    apQueries[2]->Sort("Name", 1);
    return apQueries;
}

// Each query's sorted flag and records.
std::vector<std::string> Described(std::vector<CQuery*> const& p_apQueries)
{
    std::vector<std::string> astr;
    for (CQuery* p : p_apQueries) {
        // The sorted flag is part of the description, so the two runs must also agree on which
        // queries are still sorted.
        std::string str = p->Sorted() ? "sorted:" : "unsorted:";
        for (int i : Records(p))
            str += " " + std::to_string(i);
        astr.push_back(str);
    }
    return astr;
}

}  // namespace

// Many records changed at once leave every query as changing them one by
// one does: records that stop passing go, those that still pass keep their
// place (and a sorted query its flag only when none stays), newly passing
// ones join in the order given; a record named twice counts once.
TEST(Query, ChangesAtOnceAsOneByOne)
{
    const std::vector<std::pair<int, SRow>> aChanges = {
        {1, {"Dunedin", "Otago", 2, false, 0, 0, 0}},        // stops passing "well"
        {6, {"Wellsford", "Auckland", 7, true, 0, 0, 0}},    // starts passing both
        {3, {"Otwell", "Hamilton", 4, true, 0, 0, 0}},       // starts passing both
        {0, {"Wellington", "Wellington", 1, false, 0, 0, 0}}, // stays "well", stops being a hut
        {6, {"Wellsford", "Auckland", 7, true, 0, 0, 0}},    // again
    };
    const auto run = [&](bool p_bAtOnce) {
        CMemoryTable table("Places");
        LoadRows(table);
        std::vector<CQuery*> apQueries = PooledQueries(table);
        std::vector<std::unique_ptr<CByteStream>> apStreams;
        std::vector<std::pair<int, IStreamReader*>> aBatch;
        for (auto const& [i, row] : aChanges) {
            // The one-by-one run changes each record at once; the batch run only builds its
            // readers.
            if (!p_bAtOnce) {
                ChangeRow(table, i, row);
                continue;
            }
            apStreams.push_back(std::make_unique<CByteStream>());
            WriteRow(*apStreams.back(), row);
            apStreams.back()->SetPosition(0);
            aBatch.emplace_back(i, apStreams.back().get());
        }
        // Index 8 is past the last record and must be ignored; it is given the last reader, or
        // nullptr when there is none.
        aBatch.emplace_back(kRows, apStreams.empty() ? nullptr : apStreams.back().get());  // no such record
        if (p_bAtOnce)
            table.ChangeRecords(aBatch);
        return Described(apQueries);
    };
    const std::vector<std::string> astrOneByOne = run(false);
    EXPECT_EQ(run(true), astrOneByOne);
    // Record 1 leaves "well"; 6 and then 3 join in the order given, 6 only once, and the flag
    // clears because records joined.
    EXPECT_EQ(astrOneByOne[0], "unsorted: 5 0 6 3");
    // Record 6 was in the Nelson list and leaves it; removal alone keeps the flag.
    EXPECT_EQ(astrOneByOne[2], "sorted: 7") << "untouched by changes that neither pass nor were in it";
}

// Many records added at once leave every query as adding them one by one
// does: those that pass join in the order given, the others stay out.
TEST(Query, AdditionsAtOnceAsOneByOne)
{
    const std::vector<SRow> aRows = {
        {"Wellsford", "Auckland", 20, true, 0, 0, 0},  // passes "well" and huts
        {"Ohakune", "Nelson", 21, false, 0, 0, 0},     // passes the place only
        {"Otwell", "Hamilton", 22, true, 0, 0, 0},     // passes "well" and huts
    };
    const auto run = [&](bool p_bAtOnce) {
        CMemoryTable table("Places");
        LoadRows(table);
        std::vector<CQuery*> apQueries = PooledQueries(table);
        std::vector<std::unique_ptr<CByteStream>> apStreams;
        std::vector<IStreamReader*> apReaders;
        for (SRow const& row : aRows) {
            apStreams.push_back(std::make_unique<CByteStream>());
            WriteRow(*apStreams.back(), row);
            apStreams.back()->SetPosition(0);
            if (p_bAtOnce)
                apReaders.push_back(apStreams.back().get());
            else
                table.AddRecord(apStreams.back().get());
        }
        // Called in both runs. In the one-by-one run the list is empty, so an empty batch must
        // change nothing.
        table.AddRecords(apReaders);
        std::vector<std::string> astr = Described(apQueries);
        // Eleven records, and record kRows + 2 = 10 is the third row, so additions keep their
        // given order.
        astr.push_back(std::to_string(table.Count()) + " " + table.AsConstString(kRows + 2, 0));
        return astr;
    };
    const std::vector<std::string> astrOneByOne = run(false);
    EXPECT_EQ(run(true), astrOneByOne);
    EXPECT_EQ(astrOneByOne.back(), std::to_string(kRows + 3) + " Otwell");
}

TEST(Query, CloneIncludeExcludeAndAccessors)
{
    CMemoryTable table("Places");
    LoadRows(table);
    std::unique_ptr<CQuery> pHuts(table.QueryAll()->Select(new CSelectCriteria("Hut", true, ecEqual)));
    std::unique_ptr<CQuery> pWell(table.QueryAll()->Select(new CSelectCriteria("Name", "well", ecContains)));
    // The clone copies the records and the criteria.
    std::unique_ptr<CQuery> pClone(pHuts->Clone());
    EXPECT_EQ(Records(pClone.get()), (std::vector<int>{0, 2, 5, 7}));
    EXPECT_EQ(pClone->Criteria()->Mode(), ecEqual);
    EXPECT_FALSE(pClone->Sorted());

    pClone->Include(pWell.get());
    // Include appends only records not yet present: 0 and 5 already are, so only 1 joins, at the
    // end.
    EXPECT_EQ(Records(pClone.get()), (std::vector<int>{0, 2, 5, 7, 1}));
    pClone->Exclude(pWell.get());
    // Exclude removes every record of the other list: 0, 1 and 5 go, leaving 2 and 7.
    EXPECT_EQ(Records(pClone.get()), (std::vector<int>{2, 7}));

    // The accessors take a position in the query, not a record index: position 0 is record 2,
    // position 1 is record 7.
    EXPECT_STREQ(pClone->AsString(0, "Name"), "Welcome Bay");
    EXPECT_EQ(pClone->AsInt(1, "Id"), 8);
    EXPECT_TRUE(pClone->AsBool(1, "Hut"));
    EXPECT_DOUBLE_EQ(pClone->AsDouble(0, "Height"), 40);
    EXPECT_STREQ(pClone->AsConstString(1, 0), "Abc Hut");
    // Position 2 is past the end: text reads give an empty text or nullptr, numbers 0, bools false
    // and RecordIndex -1.
    EXPECT_STREQ(pClone->AsString(2, "Name"), "");
    EXPECT_EQ(pClone->AsInt(2, "Id"), 0);
    EXPECT_FALSE(pClone->AsBool(2, "Hut"));
    EXPECT_EQ(pClone->AsConstString(2, 0), nullptr);
    EXPECT_EQ(pClone->RecordIndex(2), -1);
}

namespace {

// A table of one text and one integer field.
void LoadKeys(CMemoryTable& p_table, std::vector<std::pair<std::string, int>> const& p_vRows)
{
    CByteStream stream;
    // Field count 2, then the type and name of each field: text Name, integer Id; each row is a
    // text and an integer.
    stream.WriteInteger(2);
    stream.WriteShort(1);
    stream.WriteRawMBSString("Name");
    stream.WriteShort(3);
    stream.WriteRawMBSString("Id");
    for (auto const& [str, n] : p_vRows) {
        stream.WriteRawMBSString(str.c_str());
        stream.WriteInteger(n);
    }
    stream.SetPosition(0);
    p_table.LoadFromStreamReader(&stream, nullptr);
}

}  // namespace

TEST(Query, SortKeepsItsOwnOrderOfEqualKeys)
{
    CMemoryTable table("Keys");
    LoadKeys(table, {{"b", 3}, {"A", 1}, {"b", 4}, {"a", 2}, {"B", 0}, {"a", 9}});
    std::unique_ptr<CQuery> pQuery(table.QueryAll()->Clone());
    pQuery->Sort("Name", 1);
    EXPECT_TRUE(pQuery->Sorted());
    // Names compare regardless of case. Within the a group (1, 3, 5) and the b group (0, 2, 4) the
    // result does not keep record order; the expected lists pin the sort's own order, so any
    // change to it shows here.
    EXPECT_EQ(Records(pQuery.get()), (std::vector<int>{3, 1, 5, 4, 0, 2}));
    pQuery->Sort("Id", -1);
    // Ids 3, 1, 4, 2, 0, 9 at records 0 to 5, sorted descending: 9 (5), 4 (2), 3 (0), 2 (3), 1
    // (1), 0 (4).
    EXPECT_EQ(Records(pQuery.get()), (std::vector<int>{5, 2, 0, 3, 1, 4}));
    pQuery->Sort("Id", 1);
    EXPECT_EQ(Records(pQuery.get()), (std::vector<int>{4, 1, 3, 0, 2, 5}));
}

TEST(Query, SortOfManyEqualKeysRunsOnASmallStack)
{
    // 10,000 equal keys with a single smaller one at record 5000, which must sort to the front.
    std::vector<std::pair<std::string, int>> vRows(10000, {"same", 7});
    vRows[5000].second = 1;
    CMemoryTable table("Keys");
    LoadKeys(table, vRows);
    std::unique_ptr<CQuery> pQuery(table.QueryAll()->Clone());

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A 256 KiB stack, so a sort that recursed deeply over equal keys would fail here.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      static_cast<CQuery*>(p)->Sort("Id", 1);
                      return nullptr;
                  },
                  pQuery.get()),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(pQuery->RecordIndex(0), 5000);
    EXPECT_EQ(pQuery->Count(), 10000);
}

TEST(Query, LocateFirstFindsTheFirstOfEqualTexts)
{
    CMemoryTable table("Keys");
    LoadKeys(table, {{"b2", 0}, {"ABC", 0}, {"a3", 0}, {"a0", 0}, {"abc", 0}, {"a5", 0}, {"b1", 0}, {"a1", 0},
                     {"Abc", 0}, {"a6", 0}, {"a2", 0}, {"a4", 0}});
    std::unique_ptr<CQuery> pQuery(table.QueryAll()->Clone());
    // Sorted regardless of case: a0 to a6 fill positions 0 to 6, the three forms of abc take 7 to
    // 9, b1 is 10 and b2 is 11.
    pQuery->Sort("Name", 1);
    struct SCase {
        char const* m_szText;
        int m_iExpected;
    } aCases[] = {{"abc", 7}, {"ABC", 7}, {"a0", 0}, {"a3", 3}, {"b2", 11}, {"abd", -1}, {"", -1}};
    for (SCase const& c : aCases)
        EXPECT_EQ(pQuery->LocateFirst("Name", c.m_szText), c.m_iExpected) << c.m_szText;
    EXPECT_EQ(pQuery->LocateFirst("Nope", "abc"), -1);

    CQuery empty(&table);
    // A query with no records finds nothing.
    EXPECT_EQ(empty.LocateFirst("Name", "abc"), -1);
}

TEST(Query, WordTestsAgreeWithTheTextStringSearches)
{
    // Random texts over a small alphabet with the separators, and random words.
    std::mt19937 random(99);
    auto text = [&random](int p_nMax) {
        static char const ach[] = "aAbB /,;:.-";
        std::string str;
        // Lengths run from 0 to p_nMax - 1; the divisor below leaves out the terminating zero of
        // ach.
        const int n = static_cast<int>(random() % static_cast<unsigned>(p_nMax));
        for (int i = 0; i < n; ++i)
            str += ach[random() % (sizeof ach - 1)];
        return str;
    };
    std::vector<std::pair<std::string, int>> vRows;
    for (int i = 0; i < 400; ++i)
        vRows.emplace_back(text(12), i);
    CMemoryTable table("Texts");
    LoadKeys(table, vRows);
    for (int k = 0; k < 200; ++k) {
        std::string strWord = text(4);
        // Blanks are removed so that each criteria holds one word.
        strWord.erase(std::remove(strWord.begin(), strWord.end(), ' '), strWord.end());
        if (strWord.empty())
            continue;
        const CAsciiString word(strWord.c_str());
        CSelectCriteria contains("Name", strWord.c_str(), ecContains);
        CSelectCriteria starts("Name", strWord.c_str(), ecWordStartsWith);
        for (int r = 0; r < table.Count(); ++r) {
            char const* szText = table.AsConstString(r, 0);
            // Both modes must agree, record by record, with the single-word searches of
            // CAsciiString.
            ASSERT_EQ(table.PassesSelection(r, &contains), word.ContainedIn(szText)) << strWord << " in " << szText;
            ASSERT_EQ(table.PassesSelection(r, &starts), word.StartsWithWord(szText)) << strWord << " in " << szText;
        }
    }
}

TEST(Query, ListSearchesAgreeWithTheTextStringSearches)
{
    // Texts longer than a block of the scan, with separators and with pairs
    // of bytes other than ASCII letters that differ only in bit 5 ("@" and
    // "`", 0xC1 and 0xE1, which as Windows-1252 are marked letters and are
    // matched folded); criteria of one to three words, some longer than any
    // text; lists in record order and shuffled.
    std::mt19937 random(7);
    auto text = [&random](char const* p_szAlphabet, int p_nMax) {
        std::string str;
        // Lengths run from 0 to p_nMax, with every seventh row up to 70 bytes.
        const int n = static_cast<int>(random() % static_cast<unsigned>(p_nMax + 1));
        for (int i = 0; i < n; ++i)
            str += p_szAlphabet[random() % strlen(p_szAlphabet)];
        return str;
    };
    std::vector<std::pair<std::string, int>> vRows;
    for (int i = 0; i < 600; ++i)
        vRows.emplace_back(text("aAbB /,;:.-@`\xc1\xe1", i % 7 == 0 ? 70 : 40), i);
    CMemoryTable table("Texts");
    LoadKeys(table, vRows);
    // The same records shuffled, and two numbers outside the table.
    std::vector<int> vList(static_cast<size_t>(table.Count()));
    std::iota(vList.begin(), vList.end(), 0);
    std::shuffle(vList.begin(), vList.end(), random);
    // The indexes -1 and Count() lie outside the table; the expected lists treat them as empty
    // texts, which no word matches.
    vList.insert(vList.begin() + 5, -1);
    vList.push_back(table.Count());
    CQuery shuffled(&table);
    for (int r : vList)
        shuffled.AddRecord(r);

    for (int k = 0; k < 300; ++k) {
        std::string strText;
        std::vector<CAsciiString> vWords;
        for (int nWords = 1 + static_cast<int>(random() % 3); nWords > 0; --nWords) {
            // Every fiftieth criteria has words of up to 60 bytes, longer than most texts; an
            // empty word becomes "a".
            std::string strWord = text("aAbB/,;:.-@`\xc1\xe1", k % 50 == 0 ? 60 : 4);
            if (strWord.empty())
                strWord = "a";
            vWords.emplace_back(FoldMarkedLetters(strWord).c_str());
            // Words are joined by one or two blanks, which the search must treat alike.
            strText += (random() % 2 ? "  " : " ") + strWord;
        }
        for (ECompare eMode : {ecContains, ecWordStartsWith}) {
            auto expected = [&](std::vector<int> const& p_vList) {
                std::vector<int> v;
                for (int r : p_vList) {
                    // The reference folds both the text and the words, and then requires every
                    // word to match in the given mode.
                    const std::string strFolded =
                        FoldMarkedLetters(r >= 0 && r < table.Count() ? table.AsConstString(r, 0) : "");
                    char const* szText = strFolded.c_str();
                    if (std::all_of(vWords.begin(), vWords.end(), [&](CAsciiString const& p_word) {
                            return eMode == ecContains ? p_word.ContainedIn(szText) : p_word.StartsWithWord(szText);
                        }))
                        v.push_back(r);
                }
                return v;
            };
            std::unique_ptr<CQuery> pAll(table.QueryAll()->Select(new CSelectCriteria("Name", strText.c_str(), eMode)));
            ASSERT_EQ(Records(pAll.get()), expected(Records(table.QueryAll()))) << strText << " mode " << eMode;
            std::unique_ptr<CQuery> pShuffled(shuffled.Select(new CSelectCriteria("Name", strText.c_str(), eMode)));
            // The shuffled list must keep its own order in the result, and skip its two outside
            // indexes.
            ASSERT_EQ(Records(pShuffled.get()), expected(vList)) << strText << " mode " << eMode;
        }
    }
}

namespace {

void WriteKey(CByteStream& p_stream, char const* p_szName, int p_nId)
{
    p_stream.WriteRawMBSString(p_szName);
    p_stream.WriteInteger(p_nId);
    // Rewinds so the stream can be passed straight to the table.
    p_stream.SetPosition(0);
}

}  // namespace

TEST(Query, SearchesSeeEveryChangeOfTheTexts)
{
    CMemoryTable table("Keys");
    LoadKeys(table, {{"Wellington", 0}, {"Hamilton", 1}, {"Port Well", 2}});
    auto search = [&table](char const* p_szText, ECompare p_eMode) {
        std::unique_ptr<CQuery> pQuery(table.QueryAll()->Select(new CSelectCriteria("Name", p_szText, p_eMode)));
        return Records(pQuery.get());
    };
    EXPECT_EQ(search("well", ecContains), (std::vector<int>{0, 2}));

    CByteStream changed;
    WriteKey(changed, "Wellsford", 1);
    table.ChangeRecord(1, &changed);
    // The changed text must reach the search: record 1 now passes.
    EXPECT_EQ(search("well", ecContains), (std::vector<int>{0, 1, 2}));
    CByteStream added;
    WriteKey(added, "Otwell", 3);
    table.AddRecord(&added);
    EXPECT_EQ(search("well", ecContains), (std::vector<int>{0, 1, 2, 3}));
    // Otwell contains "well" but no word of it starts with "well".
    EXPECT_EQ(search("well", ecWordStartsWith), (std::vector<int>{0, 1, 2}));
    table.DeleteRecord(0);
    // After record 0 is deleted the others move down: Wellsford is 0, Port Well 1 and Otwell 2.
    EXPECT_EQ(search("well", ecWordStartsWith), (std::vector<int>{0, 1}));
    CByteStream nelson;
    WriteKey(nelson, "Nelson", 1);
    table.ChangeRecord(0, &nelson);
    // Record 0 now reads Nelson and drops out.
    EXPECT_EQ(search("well", ecContains), (std::vector<int>{1, 2}));

    // A reload replaces every text.
    LoadKeys(table, {{"Hamilton", 0}, {"Wellington", 1}});
    // A reload replaces the old texts and record numbers.
    EXPECT_EQ(search("well", ecContains), (std::vector<int>{1}));
    table.ClearRecords();
    EXPECT_EQ(search("well", ecContains), (std::vector<int>{}));
}

// Letters with macrons and accents match their plain letters both ways, as
// letter case does, whichever way the text was stored (UTF-8, or the
// Windows-1252 bytes of names imported before they were converted), on
// every path a search takes: the scan of the field's text list, the scan of
// every text field, and the record test of a narrowed search.
TEST(Query, MarkedLettersMatchTheirPlainLetters)
{
    CMemoryTable table("Keys");
    LoadKeys(table, {{"Opunake", 0},
                     {"P\xC4\x81tea Hut", 1},
                     {"\xC5\x8Cpunake Beach", 2},
                     {"Caf\xC3\xA9", 3},
                     {"Caf\xE9 Tekapo", 4},
                     {"Cafe", 5},
                     {"Patea", 6},
                     {"Mt Taranaki / \xC5\x8C", 7},
                     // A long text, so that the scan reads several blocks before the mark.
                     {std::string(40, 'x') + " Wh\xC4\x81nau cafe", 8}});
    struct {
        const char* szText;
        ECompare eMode;
        std::vector<int> viExpected;
    } const aCases[] = {
        {"opunake", ecWordStartsWith, {0, 2}},
        {"\xC5\x8Cpunake", ecWordStartsWith, {0, 2}},
        {"\xC5\x8CPUNAKE", ecWordStartsWith, {0, 2}},
        {"patea", ecWordStartsWith, {1, 6}},
        {"P\xC4\x80TEA hut", ecWordStartsWith, {1}},
        {"cafe", ecWordStartsWith, {3, 4, 5, 8}},
        {"CAF\xC3\x89", ecWordStartsWith, {3, 4, 5, 8}},
        {"caf\xC3\xA9 tek", ecWordStartsWith, {4}},
        {"whanau", ecWordStartsWith, {8}},
        {"\xC5\x8D", ecWordStartsWith, {0, 2, 7}},
        {"unak", ecContains, {0, 2}},
        {"\xC4\x81te", ecContains, {1, 6}},
        {"e\xCC\x81", ecContains, {0, 1, 2, 3, 4, 5, 6, 8}},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(std::string(c.szText) + " mode " + std::to_string(c.eMode));
        // An empty field name runs the scan over every text field; with one text field here, both
        // must give the same records.
        for (char const* szField : {"Name", ""}) {
            std::unique_ptr<CQuery> pQuery(table.QueryAll()->Select(new CSelectCriteria(szField, c.szText, c.eMode)));
            EXPECT_EQ(Records(pQuery.get()), c.viExpected) << "field '" << szField << "'";
            // The third path: each record tested on its own.
            CSelectCriteria criteria(szField, c.szText, c.eMode);
            std::vector<int> viPassing;
            for (int r = 0; r < table.Count(); ++r)
                if (table.PassesSelection(r, &criteria))
                    viPassing.push_back(r);
            EXPECT_EQ(viPassing, c.viExpected) << "record test, field '" << szField << "'";
        }
    }
}

// A text of UTF-8 beside a Windows-1252 byte is read character by
// character, each matching its plain letter; and a search typed a byte at a
// time ("\xC3", read alone as Windows-1252 "Ã", then "\xC3\xA9", "é") finds
// what a fresh search finds, though the first result does not hold it.
TEST(Query, MixedEncodingsMatchCharacterByCharacterAndNarrowWhereTheyFold)
{
    CMemoryTable table("Keys");
    LoadKeys(table, {{"P\xC4\x81tea Caf\xE9", 0},
                     {"Caf\xC3\xA9 \x96 P\xC4\x81tea", 1},
                     {"Patea", 2},
                     {"R\xC3\xA9sum\xC3\xA9", 3},
                     {"\xC3\xA9t\xC3\xA9", 4},
                     {"\xC3\x83nake", 5}});
    struct {
        const char* szText;
        ECompare eMode;
        std::vector<int> viExpected;
    } const aCases[] = {
        {"patea", ecWordStartsWith, {0, 1, 2}},
        {"cafe", ecWordStartsWith, {0, 1}},
        {"caf\xC3\xA9 p\xC4\x81", ecContains, {0, 1}},
        {"\xC3\xA9t", ecContains, {4}},
    };
    for (auto const& c : aCases) {
        SCOPED_TRACE(c.szText);
        std::unique_ptr<CQuery> pQuery(table.QueryAll()->Select(new CSelectCriteria("Name", c.szText, c.eMode)));
        EXPECT_EQ(Records(pQuery.get()), c.viExpected);
    }
    for (const ECompare eMode : {ecContains, ecWordStartsWith}) {
        SCOPED_TRACE(eMode);
        CMemoryTable typed("Keys");
        LoadKeys(typed, {{"P\xC4\x81tea", 0}, {"R\xC3\xA9sum\xC3\xA9", 1}, {"\xC3\xA9t\xC3\xA9", 2}, {"\xC3\x83nake", 3}});
        const std::vector<int> viLoneByte = eMode == ecContains ? std::vector<int>{0, 3} : std::vector<int>{3};
        // GetQuery pools this one-byte result, which a later search could take as its start.
        EXPECT_EQ(Records(typed.GetQuery(new CSelectCriteria("Name", "\xC3", eMode))), viLoneByte);
        std::unique_ptr<CQuery> pFresh(typed.QueryAll()->Select(new CSelectCriteria("Name", "\xC3\xA9", eMode)));
        // The longer search through the pool must match the fresh search, so the pooled one-byte
        // result is not used as its start where it lacks matching records.
        EXPECT_EQ(Records(typed.GetQuery(new CSelectCriteria("Name", "\xC3\xA9", eMode))), Records(pFresh.get()));
        const std::vector<int> viFresh = eMode == ecContains ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{2};
        EXPECT_EQ(Records(pFresh.get()), viFresh);
    }
}

TEST(Query, LargeSearchSharedAmongProcessorsKeepsTheOrder)
{
    std::vector<std::pair<std::string, int>> vRows;
    // Multiplying by 7919 modulo 200,000 scatters the names across the records.
    for (int i = 0; i < 200000; ++i)
        vRows.emplace_back(std::to_string(i * 7919 % 200000), i);
    CMemoryTable table("Keys");
    LoadKeys(table, vRows);
    std::unique_ptr<CQuery> pStart(table.QueryAll()->Clone());
    // A descending sort makes the query order differ from record order, so an order lost when the
    // work is split would show.
    pStart->Sort("Name", -1);

    // Each search runs under a forced processor count: shared among four, then alone.
    platform::SetProcessorCountForTesting(4);
    std::unique_ptr<CQuery> pShared(pStart->Select(new CSelectCriteria("Name", "17", ecContains)));
    platform::SetProcessorCountForTesting(1);
    std::unique_ptr<CQuery> pAlone(pStart->Select(new CSelectCriteria("Name", "17", ecContains)));
    platform::SetProcessorCountForTesting(0);
    EXPECT_GT(pAlone->Count(), 1000);
    // More than a thousand matches, identical in content and in order.
    EXPECT_EQ(Records(pShared.get()), Records(pAlone.get()));
}

TEST(Query, WordSearchOverManyRecordsSharedAmongProcessorsKeepsTheOrder)
{
    // Enough records that even the fastest search is shared.
    std::vector<std::pair<std::string, int>> vRows;
    for (int i = 0; i < 600000; ++i)
        vRows.emplace_back(std::to_string(static_cast<int64_t>(i) * 7919 % 600000), i);
    CMemoryTable table("Keys");
    LoadKeys(table, vRows);
    std::unique_ptr<CQuery> pStart(table.QueryAll()->Clone());
    pStart->Sort("Name", -1);

    for (ECompare eMode : {ecContains, ecWordStartsWith}) {
        platform::SetProcessorCountForTesting(4);
        std::unique_ptr<CQuery> pShared(pStart->Select(new CSelectCriteria("Name", "17", eMode)));
        platform::SetProcessorCountForTesting(1);
        std::unique_ptr<CQuery> pAlone(pStart->Select(new CSelectCriteria("Name", "17", eMode)));
        platform::SetProcessorCountForTesting(0);
        EXPECT_GT(pAlone->Count(), 1000);
        EXPECT_EQ(Records(pShared.get()), Records(pAlone.get())) << eMode;
    }
}

namespace {

// Rows for the comparison with SQLite: syllables in mixed case, some bytes
// above 127 and many repeats.
std::vector<std::string> RandomNames()
{
    static char const* const aszParts[] = {"wel", "LING", "ton", "Ab", "c", " ", "hut", "\xc5\x8c", "ta", "ki",
                                           "Main", "st", "_", "[", "Z", "a", "well"};
    // A fixed seed makes the 3,000 names the same on every run.
    std::mt19937 random(1234);
    std::vector<std::string> v;
    for (int i = 0; i < 3000; ++i) {
        std::string str;
        const int nParts = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < nParts; ++k)
            str += aszParts[random() % std::size(aszParts)];
        v.push_back(str);
    }
    return v;
}

// Folds ASCII letters only, as SQLite's NOCASE collation does, so the two orders can be compared.
std::string Folded(std::string p_str)
{
    for (char& ch : p_str)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return p_str;
}

// The ids SQLite selects, or its keys in order, as texts.
std::vector<std::string> SqlColumn(sqlite3* p_pDatabase, char const* p_szSql, std::vector<std::string> const& p_vBind)
{
    sqlite3_stmt* pStatement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(p_pDatabase, p_szSql, -1, &pStatement, nullptr), SQLITE_OK) << p_szSql;
    for (size_t i = 0; i < p_vBind.size(); ++i)
        sqlite3_bind_text(pStatement, static_cast<int>(i + 1), p_vBind[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> v;
    while (sqlite3_step(pStatement) == SQLITE_ROW)
        v.push_back(reinterpret_cast<char const*>(sqlite3_column_text(pStatement, 0)));
    sqlite3_finalize(pStatement);
    return v;
}

}  // namespace

TEST(Query, SameResultsAndOrderAsSQLite)
{
    const std::vector<std::string> vNames = RandomNames();
    std::vector<std::pair<std::string, int>> vRows;
    for (size_t i = 0; i < vNames.size(); ++i)
        vRows.emplace_back(vNames[i], static_cast<int>(i));
    CMemoryTable table("Names");
    LoadKeys(table, vRows);

    sqlite3* pDatabase = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &pDatabase), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(pDatabase, "CREATE TABLE Names (Id INTEGER, Name TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (auto const& [str, n] : vRows)
        SqlColumn(pDatabase, ("INSERT INTO Names VALUES (" + std::to_string(n) + ", ?)").c_str(), {str});

    auto ours = [&table](CSelectCriteria* p_pCriteria) {
        std::unique_ptr<CQuery> pQuery(table.QueryAll()->Select(p_pCriteria));
        std::vector<std::string> v;
        for (int i = 0; i < pQuery->Count(); ++i)
            v.push_back(std::to_string(pQuery->RecordIndex(i)));
        return v;
    };
    // Mode 0: each blank-separated word inside the name, ignoring ASCII case
    // and the macron of the one marked letter the names hold.
    for (char const* szText : {"wel", "WELL", "ab c", "\xc5\x8c", "ta ki wel", "_", "[", "Zz", "lingt", "  "}) {
        std::vector<std::string> vWords;
        // "WHERE 1" lets each word add an " AND" clause; a text of blanks adds none and selects
        // every row.
        std::string strSql = "SELECT Id FROM Names WHERE 1";
        for (std::string const& strWord : {std::string(szText)}) {
            size_t p = 0;
            while (p < strWord.size()) {
                const size_t q = strWord.find(' ', p);
                const std::string str = strWord.substr(p, q == std::string::npos ? std::string::npos : q - p);
                if (!str.empty()) {
                    vWords.push_back(str);
                    // replace() swaps the marked letter for a plain one in both the name and the
                    // word, and lower() folds ASCII case, so instr() tests each word as the
                    // contains mode does.
                    strSql += " AND instr(lower(replace(Name, '\xc5\x8c', 'O')), lower(replace(?, '\xc5\x8c', 'O'))) > 0";
                }
                p = q == std::string::npos ? strWord.size() : q + 1;
            }
        }
        // Ids are the record indexes, so id order is the order of a selection over all records.
        strSql += " ORDER BY Id";
        EXPECT_EQ(ours(new CSelectCriteria("Name", szText, ecContains)), SqlColumn(pDatabase, strSql.c_str(), vWords))
            << szText;
    }
    // Modes 2 and 7: equality ignoring ASCII case, and exact.
    for (size_t i : {0u, 7u, 100u, 999u, 2999u})
        for (std::string const& str : {vNames[i], Folded(vNames[i])}) {
            // Ignoring case, the search must equal "=" under NOCASE, and the exact mode must equal
            // plain "=", for each chosen name and its folded form.
            EXPECT_EQ(ours(new CSelectCriteria("Name", str.c_str(), ecEqualNoCase)),
                      SqlColumn(pDatabase, "SELECT Id FROM Names WHERE Name = ? COLLATE NOCASE ORDER BY Id", {str}))
                << str;
            EXPECT_EQ(ours(new CSelectCriteria("Name", str.c_str(), ecEqualCase)),
                      SqlColumn(pDatabase, "SELECT Id FROM Names WHERE Name = ? ORDER BY Id", {str}))
                << str;
        }
    // Sorting: the same keys in the same order (equal keys may differ in case
    // and record number, so the folded keys are compared).
    for (int nDirection : {1, -1}) {
        std::unique_ptr<CQuery> pQuery(table.QueryAll()->Clone());
        pQuery->Sort("Name", nDirection);
        std::vector<std::string> vOurs;
        for (int i = 0; i < pQuery->Count(); ++i)
            vOurs.push_back(Folded(pQuery->AsConstString(i, "Name")));
        std::vector<std::string> vSql = SqlColumn(
            pDatabase,
            nDirection > 0 ? "SELECT Name FROM Names ORDER BY Name COLLATE NOCASE"
                           : "SELECT Name FROM Names ORDER BY Name COLLATE NOCASE DESC",
            {});
        for (std::string& str : vSql)
            str = Folded(str);
        // Keys equal regardless of case may come out in a different case or record order, so only
        // the folded keys are compared.
        EXPECT_EQ(vOurs, vSql) << nDirection;
    }
    sqlite3_close(pDatabase);
}
