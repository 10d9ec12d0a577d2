// The faster paths of the search dialog's keystrokes must find exactly what
// a fresh scan record by record finds: a word-start search narrowed from the
// pooled result of the text before it, the word-start search over every text
// field through the lists of text offsets, and the proximity test that passes
// over records outside a latitude band before it measures the chord.
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kSemiCirclesPerDegree = 11930464.711111112;

int Semi(double p_dDegrees)
{
    return static_cast<int>(std::lround(p_dDegrees * kSemiCirclesPerDegree));
}

// Four text fields (one of them hidden among ints), East and North.
struct SPlace {
    std::string m_astr[4];
    int m_nEast;
    int m_nNorth;
};

void WritePlace(CByteStream& p_stream, SPlace const& p_place)
{
    p_stream.WriteRawMBSString(p_place.m_astr[0].c_str());
    p_stream.WriteRawMBSString(p_place.m_astr[1].c_str());
    p_stream.WriteInteger(p_place.m_nEast);
    p_stream.WriteRawMBSString(p_place.m_astr[2].c_str());
    p_stream.WriteInteger(p_place.m_nNorth);
    p_stream.WriteRawMBSString(p_place.m_astr[3].c_str());
}

std::vector<SPlace> RandomPlaces(int p_nCount, unsigned p_nSeed)
{
    static char const* const aszParts[] = {"wel", "LING", "ton", "Ab", "c",  " ",     "hut", "\xc5\x8c", "ta",
                                           "ki",  "Main", "st",  "/",  "Z",  "a",     "well", ",",       "Port",
                                           "Mt ", "Hut",  "Bay", "b",  ": ", "track", "-"};
    std::mt19937 random(p_nSeed);
    auto text = [&random] {
        std::string str;
        const int nParts = static_cast<int>(random() % 5);
        for (int k = 0; k < nParts; ++k)
            str += aszParts[random() % std::size(aszParts)];
        return str;
    };
    std::vector<SPlace> v(static_cast<size_t>(p_nCount));
    for (SPlace& place : v) {
        for (std::string& str : place.m_astr)
            str = text();
        place.m_nEast = Semi(166 + (random() % 12000) / 1000.0);
        place.m_nNorth = Semi(-47 + (random() % 13000) / 1000.0);
    }
    return v;
}

void LoadPlaces(CMemoryTable& p_table, std::vector<SPlace> const& p_v)
{
    CByteStream stream;
    stream.WriteInteger(6);
    for (auto [nType, szName] :
         {std::pair{1, "Name"}, {1, "Category"}, {3, "East"}, {1, "Region"}, {3, "North"}, {1, "Note"}}) {
        stream.WriteShort(static_cast<short>(nType));
        stream.WriteRawMBSString(szName);
    }
    for (SPlace const& place : p_v)
        WritePlace(stream, place);
    stream.SetPosition(0);
    p_table.LoadFromStreamReader(&stream, nullptr);
}

std::vector<int> Sorted(CQuery* p_pQuery)
{
    std::vector<int> v;
    for (int i = 0; i < p_pQuery->Count(); ++i)
        v.push_back(p_pQuery->RecordIndex(i));
    std::sort(v.begin(), v.end());
    return v;
}

// The records that pass, tested one by one with the table's own record test.
std::vector<int> Scan(CMemoryTable& p_table, char const* p_szField, char const* p_szText)
{
    std::vector<int> v;
    CSelectCriteria criteria(p_szField, p_szText, ecWordStartsWith);
    for (int r = 0; r < p_table.Count(); ++r)
        if (p_table.PassesSelection(r, &criteria))
            v.push_back(r);
    return v;
}

void ChangeSome(CMemoryTable& p_table, unsigned p_nSeed)
{
    const std::vector<SPlace> v = RandomPlaces(40, p_nSeed);
    for (size_t i = 0; i < 20; ++i) {
        CByteStream stream;
        WritePlace(stream, v[i]);
        stream.SetPosition(0);
        p_table.ChangeRecord(static_cast<int>(i * 37 % static_cast<size_t>(p_table.Count())), &stream);
    }
    for (size_t i = 20; i < 40; ++i) {
        CByteStream stream;
        WritePlace(stream, v[i]);
        stream.SetPosition(0);
        p_table.AddRecord(&stream);
    }
    p_table.DeleteRecord(3);
    p_table.DeleteRecord(p_table.Count() - 5);
}

}  // namespace

TEST(SearchSpeed, WordStartKeystrokesNarrowThePooledWordStartResult)
{
    CMemoryTable table("Places");
    LoadPlaces(table, RandomPlaces(3000, 7));
    const char* const aszTyping[] = {"w", "we", "wel", "well", "well ", "well h", "well hu", "WELL HUT"};
    for (char const* szField : {"", "Name"}) {
        for (int nRound = 0; nRound < 2; ++nRound) {
            for (char const* szText : aszTyping) {
                CQuery* pQuery = table.GetQuery(new CSelectCriteria(szField, szText, ecWordStartsWith));
                ASSERT_EQ(Sorted(pQuery), Scan(table, szField, szText)) << '"' << szField << "\" " << szText;
            }
            // The pooled results follow the changes, and the next keystrokes
            // narrow them still.
            ChangeSome(table, 11 + static_cast<unsigned>(nRound));
        }
    }

    // The narrowed search starts from the pooled result: a record taken out
    // of it stays out of the next keystroke's result.
    for (char const* szField : {"", "Name"}) {
        CMemoryTable small("Places");
        LoadPlaces(small,
                   {{{"Wellington", "", "", ""}, 0, 0}, {{"Well Bay", "", "", ""}, 0, 0}, {{"", "", "", "Wells"}, 0, 0}});
        CQuery* pFirst = small.GetQuery(new CSelectCriteria(szField, "wel", ecWordStartsWith));
        ASSERT_GE(pFirst->Count(), 2);
        pFirst->RemoveAt(0);
        EXPECT_EQ(small.GetQuery(new CSelectCriteria(szField, "well", ecWordStartsWith))->Count(), pFirst->Count())
            << szField;
        // Another field name, or a text the pooled one does not begin, does not start there.
        EXPECT_EQ(Sorted(small.GetQuery(new CSelectCriteria(*szField ? "" : "Name", "well", ecWordStartsWith))),
                  Scan(small, *szField ? "" : "Name", "well"));
        EXPECT_EQ(Sorted(small.GetQuery(new CSelectCriteria(szField, "we", ecWordStartsWith))),
                  Scan(small, szField, "we"));
    }
}

TEST(SearchSpeed, EveryFieldScanThroughTheOffsetListsFindsWhatTheRecordTestFinds)
{
    CMemoryTable table("Places");
    LoadPlaces(table, RandomPlaces(4000, 3));
    auto check = [&table](char const* p_szText) {
        std::unique_ptr<CQuery> pAll(table.QueryAll()->Select(new CSelectCriteria("", p_szText, ecWordStartsWith)));
        std::vector<int> vExpected = Scan(table, "", p_szText);
        // The whole table, in record order.
        std::vector<int> vFound;
        for (int i = 0; i < pAll->Count(); ++i)
            vFound.push_back(pAll->RecordIndex(i));
        EXPECT_EQ(vFound, vExpected) << p_szText;
        // Word start, not containment: "ell" begins no word of "Wellington".
        std::unique_ptr<CQuery> pContains(table.QueryAll()->Select(new CSelectCriteria("", p_szText, ecContains)));
        for (int r : vExpected)
            EXPECT_TRUE(std::binary_search(vFound.begin(), vFound.end(), r));
        EXPECT_GE(pContains->Count(), pAll->Count()) << p_szText;
    };
    for (char const* szText : {"w", "wel", "ling", "hut bay", "\xc5\x8c", "/", "ab port", "z well hut", "ta ki",
                               "t,", "mt c", "-"})
        check(szText);
    ChangeSome(table, 5);
    for (char const* szText : {"w", "hut bay", "port"})
        check(szText);
    table.ClearRecords();
    check("w");
}

TEST(SearchSpeed, LatitudeBandPassesOverOnlyRecordsBeyondTheDistance)
{
    // Around Wellington, at the band's edge along the meridian and on a
    // parallel, near a pole, and with latitudes the band does not hold for.
    std::vector<SPlace> v = RandomPlaces(3000, 9);
    const int nLatitude = Semi(-41.29);
    const int nLongitude = Semi(174.77);
    std::mt19937 random(5);
    for (int i = 0; i < 400; ++i) {
        v.push_back({{}, nLongitude + static_cast<int>(random() % 200000) - 100000,
                     nLatitude + static_cast<int>(random() % 200000) - 100000});
    }
    for (int nLat : {Semi(89.99), Semi(-90), (1 << 30) + 5000, -(1 << 30) - 7, 2000000000, -2000000000})
        v.push_back({{}, nLongitude, nLat});
    CMemoryTable table("Places");
    LoadPlaces(table, v);
    const int iEast = table.FieldIndexOf("East");
    const int iNorth = table.FieldIndexOf("North");

    for (int nCentreLat : {nLatitude, Semi(89.995), Semi(-89.9), (1 << 30) + 100})
        for (double dDistance : {0.0, 0.5, 1.0, 500.0, 5000.0, 50000.0, 1e6, 12756269.0, 2e7}) {
            std::vector<int> vExpected;
            for (int r = 0; r < table.Count(); ++r) {
                if (SemiCircleChordDistanceSqrd(table.AsInt(r, iNorth), table.AsInt(r, iEast), nCentreLat, nLongitude)
                    <= dDistance * dDistance)
                    vExpected.push_back(r);
            }
            std::unique_ptr<CQuery> pQuery(table.QueryAll()->Select(
                new CSelectCriteria(iEast, iNorth, iEast, iNorth, nCentreLat, nLongitude, dDistance)));
            EXPECT_EQ(Sorted(pQuery.get()), vExpected) << nCentreLat << ' ' << dDistance;
        }

    // A record at exactly the measured distance of its own chord passes.
    for (int r : {3000, 3001, 3150}) {
        const double dSquare =
            SemiCircleChordDistanceSqrd(table.AsInt(r, iNorth), table.AsInt(r, iEast), nLatitude, nLongitude);
        double dChord = std::sqrt(dSquare);
        while (dChord * dChord < dSquare)
            dChord = std::nextafter(dChord, 1e300);
        EXPECT_TRUE(table.PassesSelection(
            r, std::make_unique<CSelectCriteria>(iEast, iNorth, iEast, iNorth, nLatitude, nLongitude, dChord).get()));
    }

    // Another measure sees every record: the band belongs to the default one.
    static int s_nCalls;
    s_nCalls = 0;
    SetProximityMeasure([](int, int, int, int) {
        ++s_nCalls;
        return 0.0;
    });
    std::unique_ptr<CQuery> pOther(
        table.QueryAll()->Select(new CSelectCriteria(iEast, iNorth, iEast, iNorth, nLatitude, nLongitude, 10.0)));
    SetProximityMeasure(nullptr);
    EXPECT_EQ(pOther->Count(), table.Count());
    EXPECT_EQ(s_nCalls, table.Count());
}
