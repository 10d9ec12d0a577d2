// Memory tables on a 2-million-row address table: loading against one memchr
// pass over the same file image (and against writing the memory the table
// holds), and the incremental search "w", "we", "wel",
// "well" (each keystroke narrowing the pooled result of the one before)
// against a plain strcasestr loop and against SQLite's instr(lower()) scan;
// and the search dialog's keystrokes on a table of four text fields (a
// word in six with a macron, matched by its plain letters): a
// word-start keystroke narrowed from the pooled one before it, one over every
// field, and a proximity refine, each against its reference in the same run.
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "platform/system/SystemInfo.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int kRows = 2000000;

// The search benchmarks time the calling thread's processor time, so that a
// busy machine's waits do not count (the wall-clock variants take wall time).
double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}
char const* const kKeys[] = {"w", "we", "wel", "well"};

// A table file of street addresses: Address (text), East and North (int32).
struct SAddresses {
    CByteStream m_image;
    std::vector<char const*> m_vszAddress;  // into the image
};

SAddresses& Addresses()
{
    static SAddresses* s_p = [] {
        static char const* const aszStreets[] = {"Main",  "Queen",   "Victoria", "Wellington", "West Coast", "Beach",
                                                 "Hill",  "Church",  "George",   "Station",    "Park",       "Kowhai",
                                                 "Rata",  "Totara",  "Bridge",   "Harbour",    "Glen",       "Marine"};
        static char const* const aszTypes[] = {"Street", "Road", "Avenue", "Terrace", "Crescent", "Place", "Drive"};
        static char const* const aszPlaces[] = {"Hamilton", "Wellsford", "Whangarei", "Auckland", "Christchurch",
                                                "Dunedin",  "Nelson",    "Timaru",    "Gisborne", "Napier",
                                                "Taupo",    "Oamaru",    "Picton",    "Kaikoura", "Tauranga"};
        auto* p = new SAddresses();
        std::mt19937 random(42);
        p->m_image.WriteInteger(3);
        for (char const* szName : {"Address", "East", "North"}) {
            p->m_image.WriteShort(std::strcmp(szName, "Address") == 0 ? 1 : 3);
            p->m_image.WriteRawMBSString(szName);
        }
        std::vector<int> vOffsets;
        for (int i = 0; i < kRows; ++i) {
            std::string str = std::to_string(1 + random() % 400) + " " + aszStreets[random() % std::size(aszStreets)]
                            + " " + aszTypes[random() % std::size(aszTypes)] + ", "
                            + aszPlaces[random() % std::size(aszPlaces)];
            vOffsets.push_back(p->m_image.Position());
            p->m_image.WriteRawMBSString(str.c_str());
            p->m_image.WriteInteger(static_cast<int>(random()));
            p->m_image.WriteInteger(static_cast<int>(random()));
        }
        for (int nOffset : vOffsets)
            p->m_vszAddress.push_back(reinterpret_cast<char const*>(p->m_image.GetData()) + nOffset);
        return p;
    }();
    return *s_p;
}

CMemoryTable& Table()
{
    static CMemoryTable* s_p = [] {
        auto* p = new CMemoryTable("Addresses");
        Addresses().m_image.SetPosition(0);
        p->LoadFromStreamReader(&Addresses().m_image, nullptr);
        return p;
    }();
    return *s_p;
}

sqlite3* Database()
{
    static sqlite3* s_p = [] {
        sqlite3* p = nullptr;
        sqlite3_open(":memory:", &p);
        sqlite3_exec(p, "CREATE TABLE Addresses (Id INTEGER PRIMARY KEY, Address CHAR)", nullptr, nullptr, nullptr);
        sqlite3_exec(p, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* pInsert = nullptr;
        sqlite3_prepare_v2(p, "INSERT INTO Addresses VALUES (?, ?)", -1, &pInsert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_int(pInsert, 1, i);
            sqlite3_bind_text(pInsert, 2, Addresses().m_vszAddress[static_cast<size_t>(i)], -1, SQLITE_STATIC);
            sqlite3_step(pInsert);
            sqlite3_reset(pInsert);
        }
        sqlite3_finalize(pInsert);
        sqlite3_exec(p, "COMMIT", nullptr, nullptr, nullptr);
        return p;
    }();
    return s_p;
}

void BM_Load_MemchrPass_Reference(benchmark::State& state)
{
    CByteStream& image = Addresses().m_image;
    for (auto _ : state) {
        unsigned char const* p = image.GetData();
        unsigned char const* pEnd = p + image.GetSize();
        int nTexts = 0;
        while (p < pEnd) {
            auto* pNul = static_cast<unsigned char const*>(memchr(p, 0, static_cast<size_t>(pEnd - p)));
            if (!pNul)
                break;
            ++nTexts;
            p = pNul + 1;
        }
        benchmark::DoNotOptimize(nTexts);
    }
    state.SetBytesProcessed(state.iterations() * image.GetSize());
}

// The memory a loaded table holds (its heap and cells), written once from
// fresh pages: on machines where first touches are slow this bounds the load.
void BM_Load_TouchTableMemory_Reference(benchmark::State& state)
{
    const size_t nBytes = static_cast<size_t>(Table().FieldCount()) * Table().Count() * sizeof(uint64_t)
                        + static_cast<size_t>(Addresses().m_image.GetSize());
    for (auto _ : state) {
        std::unique_ptr<char[]> p(new char[nBytes]);
        memset(p.get(), 1, nBytes);
        benchmark::DoNotOptimize(p.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(nBytes));
}

void BM_Load_LoadFromStreamReader(benchmark::State& state)
{
    CByteStream& image = Addresses().m_image;
    for (auto _ : state) {
        CMemoryTable table("Addresses");
        image.SetPosition(0);
        table.LoadFromStreamReader(&image, nullptr);
        benchmark::DoNotOptimize(table.Count());
    }
    state.SetBytesProcessed(state.iterations() * image.GetSize());
}

// One keystroke of the incremental search, the keystrokes before it already
// pooled; only the last one is timed. The second argument is the processor
// count (0: all of them), the third what is timed: the calling thread's
// processor time (0) or the wall clock (1).
void BM_Search_GetQuery(benchmark::State& state)
{
    platform::SetProcessorCountForTesting(static_cast<int>(state.range(1)));
    CMemoryTable& table = Table();
    const int iKey = static_cast<int>(state.range(0));
    int nFound = 0;
    for (auto _ : state) {
        for (int i = 0; i < table.PoolCount(); ++i)
            table.PooledQuery(i)->SetDontUseForSearch(true);
        for (int k = 0; k < iKey; ++k)
            table.GetQuery(new CSelectCriteria("Address", kKeys[k], ecContains));
        const bool bWall = state.range(2) == 1;
        const double dStart = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        nFound = table.GetQuery(new CSelectCriteria("Address", kKeys[iKey], ecContains))->Count();
        state.SetIterationTime(bWall ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                                     : ThreadSeconds() - dStart);
    }
    platform::SetProcessorCountForTesting(0);
    state.counters["found"] = nFound;
    state.SetLabel(kKeys[iKey]);
}

void BM_Search_Strcasestr_Reference(benchmark::State& state)
{
    std::vector<char const*> const& vsz = Addresses().m_vszAddress;
    char const* szKey = kKeys[state.range(0)];
    int nFound = 0;
    for (auto _ : state) {
        const double dStart = ThreadSeconds();
        std::vector<int> vFound;
        for (size_t i = 0; i < vsz.size(); ++i)
            if (strcasestr(vsz[i], szKey))
                vFound.push_back(static_cast<int>(i));
        nFound = static_cast<int>(vFound.size());
        state.SetIterationTime(ThreadSeconds() - dStart);
    }
    state.counters["found"] = nFound;
    state.SetLabel(szKey);
}

void BM_Search_SQLiteInstrLower_Reference(benchmark::State& state)
{
    sqlite3* pDatabase = Database();
    char const* szKey = kKeys[state.range(0)];
    sqlite3_stmt* pSelect = nullptr;
    sqlite3_prepare_v2(pDatabase, "SELECT Id FROM Addresses WHERE instr(lower(Address), lower(?)) > 0", -1, &pSelect,
                       nullptr);
    int nFound = 0;
    for (auto _ : state) {
        const double dStart = ThreadSeconds();
        std::vector<int> vFound;
        sqlite3_bind_text(pSelect, 1, szKey, -1, SQLITE_STATIC);
        while (sqlite3_step(pSelect) == SQLITE_ROW)
            vFound.push_back(sqlite3_column_int(pSelect, 0));
        sqlite3_reset(pSelect);
        nFound = static_cast<int>(vFound.size());
        state.SetIterationTime(ThreadSeconds() - dStart);
    }
    sqlite3_finalize(pSelect);
    state.counters["found"] = nFound;
    state.SetLabel(szKey);
}

// The search dialog's table: 2 million records of four text fields and a
// position in New Zealand (longitude and latitude in semicircles).
constexpr char const* kPlaceFields[] = {"Name", "Category", "Region", "Note"};

CMemoryTable& Places()
{
    static CMemoryTable* s_p = [] {
        static char const* const aszStart[] = {"Ka", "Wai", "Ro", "Ta", "Mo", "Ha", "Pu", "Te", "Ma", "Ko", "Ne",
                                               "Ri", "Ao", "Ru", "Hi", "O",  "Pa", "Tu", "Ke", "Mi", "Wh", "Ng"};
        static char const* const aszEnd[] = {"tahi", "rua", "nui", "iti", "roa", "kere", "poto", "wai", "tea", "ngaro",
                                             "ki",   "ra",  "to",  "hu",  "mea", "pa",   "rangi", "ti", "kau", "nga"};
        static char const* const aszCategory[] = {"Hut", "Peak", "Stream", "Lake", "Bay", "Saddle", "Locality",
                                                  "Bridge", "Ford", "Spur", "Island", "Point", "Track", "Campsite"};
        static char const* const aszRegion[] = {"Northland", "Auckland", "Waikato", "Bay of Plenty", "Gisborne",
                                                "Hawke's Bay", "Taranaki", "Manawatu-Whanganui", "Wellington",
                                                "Tasman", "Nelson", "Marlborough", "West Coast", "Canterbury",
                                                "Otago", "Southland"};
        // Starts with macrons (Pā, Wāi, Mā, Tā, Kō, Rū, Ō, Whā), read folded.
        static char const* const aszMarkedStart[] = {"P\xC4\x81", "W\xC4\x81i", "M\xC4\x81", "T\xC4\x81",
                                                     "K\xC5\x8D", "R\xC5\xAB", "\xC5\x8C", "Wh\xC4\x81"};
        std::mt19937 random(7);
        // One word in six carries a macron, as many names do.
        auto word = [&random] {
            const bool bMarked = random() % 6 == 0;
            const char* szStart = bMarked ? aszMarkedStart[random() % std::size(aszMarkedStart)]
                                          : aszStart[random() % std::size(aszStart)];
            return std::string(szStart) + aszEnd[random() % std::size(aszEnd)];
        };
        CByteStream image;
        image.WriteInteger(6);
        for (char const* szName : kPlaceFields) {
            image.WriteShort(1);
            image.WriteRawMBSString(szName);
        }
        for (char const* szName : {"East", "North"}) {
            image.WriteShort(3);
            image.WriteRawMBSString(szName);
        }
        constexpr double kSemiCirclesPerDegree = 11930464.711111112;
        for (int i = 0; i < kRows; ++i) {
            const std::string strName = random() % 3 ? word() : word() + " " + word();
            image.WriteRawMBSString(strName.c_str());
            image.WriteRawMBSString(aszCategory[random() % std::size(aszCategory)]);
            image.WriteRawMBSString(aszRegion[random() % std::size(aszRegion)]);
            const std::string strNote = random() % 4 ? "" : word() + " " + std::to_string(random() % 2000);
            image.WriteRawMBSString(strNote.c_str());
            image.WriteInteger(static_cast<int>((166.4 + (random() % 1000000) * 1.2e-5) * kSemiCirclesPerDegree));
            image.WriteInteger(static_cast<int>((-47.3 + (random() % 1000000) * 1.3e-5) * kSemiCirclesPerDegree));
        }
        auto* p = new CMemoryTable("Places");
        image.SetPosition(0);
        p->LoadFromStreamReader(&image, nullptr);
        return p;
    }();
    return *s_p;
}

void SetPoolAside(CMemoryTable& p_table)
{
    for (int i = 0; i < p_table.PoolCount(); ++i)
        p_table.PooledQuery(i)->SetDontUseForSearch(true);
}

// Seconds of one call: the calling thread's processor time with one
// processor, the wall clock with more (the others' time would be left out).
template <typename TFunction> double Timed(bool p_bWall, TFunction p_fn)
{
    const double dStart = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    p_fn();
    return p_bWall ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                   : ThreadSeconds() - dStart;
}

// A word-start keystroke over every text field narrowed from the pooled
// result of the text before it, against the same keystroke with the pool set
// aside (a fresh scan); both timed in each iteration, the ratio reported
// (goal <= 0.5). The argument is the processor count (0: all of them).
void BM_Search_WordStartNarrowed(benchmark::State& state)
{
    platform::SetProcessorCountForTesting(static_cast<int>(state.range(0)));
    const bool bWall = state.range(0) != 1;
    CMemoryTable& table = Places();
    double dNarrowed = 0;
    double dFresh = 0;
    int nPooled = 0;
    int nFound = 0;
    for (auto _ : state) {
        SetPoolAside(table);
        const double dFreshOne = Timed(bWall, [&table] {
            table.GetQuery(new CSelectCriteria("", "kanui w", ecWordStartsWith));
        });
        SetPoolAside(table);
        nPooled = table.GetQuery(new CSelectCriteria("", "kanui", ecWordStartsWith))->Count();
        const double dOne = Timed(bWall, [&table, &nFound] {
            nFound = table.GetQuery(new CSelectCriteria("", "kanui w", ecWordStartsWith))->Count();
        });
        state.SetIterationTime(dOne);
        dNarrowed += dOne;
        dFresh += dFreshOne;
    }
    platform::SetProcessorCountForTesting(0);
    if (nPooled * 20 > table.Count())
        state.SkipWithError("the pooled result holds more than a twentieth of the table");
    state.counters["pooled"] = nPooled;
    state.counters["found"] = nFound;
    state.counters["ratio"] = dFresh > 0 ? dNarrowed / dFresh : 0;
}

// A fresh word-start keystroke over every text field against the same
// keystroke in each of the four fields, added up (goal: ratio <= 1.5).
void BM_Search_EveryField(benchmark::State& state)
{
    platform::SetProcessorCountForTesting(static_cast<int>(state.range(0)));
    const bool bWall = state.range(0) != 1;
    CMemoryTable& table = Places();
    double dEvery = 0;
    double dFields = 0;
    int nFound = 0;
    for (auto _ : state) {
        for (char const* szField : kPlaceFields) {
            SetPoolAside(table);
            dFields += Timed(bWall, [&table, szField] {
                table.GetQuery(new CSelectCriteria(szField, "wai", ecWordStartsWith));
            });
        }
        SetPoolAside(table);
        const double dOne = Timed(bWall, [&table, &nFound] {
            nFound = table.GetQuery(new CSelectCriteria("", "wai", ecWordStartsWith))->Count();
        });
        state.SetIterationTime(dOne);
        dEvery += dOne;
    }
    platform::SetProcessorCountForTesting(0);
    state.counters["found"] = nFound;
    state.counters["ratio"] = dFields > 0 ? dEvery / dFields : 0;
}

// A 5 km proximity refine of all records against a plain loop of the chord
// distance over the same positions (goal: ratio <= 0.4).
void BM_Search_ProximityRefine(benchmark::State& state)
{
    platform::SetProcessorCountForTesting(static_cast<int>(state.range(0)));
    const bool bWall = state.range(0) != 1;
    CMemoryTable& table = Places();
    const int iEast = table.FieldIndexOf("East");
    const int iNorth = table.FieldIndexOf("North");
    std::vector<int> vnLatitude(static_cast<size_t>(table.Count()));
    std::vector<int> vnLongitude(static_cast<size_t>(table.Count()));
    for (int r = 0; r < table.Count(); ++r) {
        vnLatitude[static_cast<size_t>(r)] = table.AsInt(r, iNorth);
        vnLongitude[static_cast<size_t>(r)] = table.AsInt(r, iEast);
    }
    const int nLatitude = -492610000;  // about 41.29 S, 174.78 E
    const int nLongitude = 2085210000;
    double dRefine = 0;
    double dLoop = 0;
    int nFound = 0;
    for (auto _ : state) {
        int nLoopFound = 0;
        dLoop += Timed(false, [&] {
            for (size_t i = 0; i < vnLatitude.size(); ++i)
                nLoopFound += SemiCircleChordDistanceSqrd(vnLatitude[i], vnLongitude[i], nLatitude, nLongitude)
                           <= 5000.0 * 5000.0;
        });
        benchmark::DoNotOptimize(nLoopFound);
        const double dOne = Timed(bWall, [&] {
            std::unique_ptr<CQuery> pQuery(table.QueryAll()->Select(
                new CSelectCriteria(iEast, iNorth, iEast, iNorth, nLatitude, nLongitude, 5000.0)));
            nFound = pQuery->Count();
        });
        if (nFound != nLoopFound)
            state.SkipWithError("the refine and the loop disagree");
        state.SetIterationTime(dOne);
        dRefine += dOne;
    }
    platform::SetProcessorCountForTesting(0);
    state.counters["found"] = nFound;
    state.counters["ratio"] = dLoop > 0 ? dRefine / dLoop : 0;
}

}  // namespace

BENCHMARK(BM_Search_WordStartNarrowed)->ArgName("processors")->Arg(1)->Arg(0)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Search_EveryField)->ArgName("processors")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_ProximityRefine)->ArgName("processors")->Arg(1)->Arg(0)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Load_MemchrPass_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_TouchTableMemory_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_LoadFromStreamReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Strcasestr_Reference)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_SQLiteInstrLower_Reference)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);
// One processor timed by its processor time and by the wall clock; two and
// all of them by the wall clock (the calling thread's time would leave out the
// others).
BENCHMARK(BM_Search_GetQuery)
    ->ArgNames({"key", "processors", "wall"})
    ->ArgsProduct({{0, 1, 2, 3}, {1}, {0, 1}})
    ->ArgsProduct({{0, 1, 2, 3}, {2, 0}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
