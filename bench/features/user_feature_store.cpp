// 100 000 point features and 1 000 tracks of 1 000 points saved and loaded as
// user features through the object manager and its store, against raw SQLite
// statements prepared once writing and reading the same rows (the same
// bytes): one transaction per row, on a RAM file system when there is one.
// Loads run on a cold cache in id order.
#include "BenchSupport.h"
#include "StoreBenchSupport.h"

#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr int kTracks = 1000;
constexpr int kTrackPoints = 1000;
// Ids 1 to kPoints are huts, and kPoints + 1 to kRows are tracks. Every per-row figure divides by
// kRows.
constexpr int kRows = kPoints + kTracks;

std::string const& Folder()
{
    return storebench::Folder("bench_user_feature_store");
}

std::string File(char const* p_szWhich)
{
    return Folder() + "/" + p_szWhich + "/UserFeatures.sqlite";
}

CWorldPoint Point(bench::CRandom& p_random, double p_dTime)
{
    CWorldPoint pt;
    // Random coordinates are spread ±20 000 000 around a fixed centre, with altitude from 0 to
    // 3000 and the time given. The single generator made in Features makes the data the same on
    // every run.
    pt.Set(-519000000 + p_random.Between(-20000000, 20000000), 2058000000 + p_random.Between(-20000000, 20000000),
           p_random.Between(0, 3000), p_dTime);
    return pt;
}

// Ids 1 .. kPoints are huts, the rest tracks.
std::vector<CUserFeature*> Features()
{
    bench::CRandom random;
    std::vector<CUserFeature*> v;
    for (int i = 0; i < kRows; ++i) {
        auto* p = new CUserFeature();
        p->SetId(static_cast<uint32_t>(i + 1));
        p->SetName(("Feature " + std::to_string(i + 1)).c_str());
        p->SetDescription("A feature of the benchmark");
        p->SetGroup1("Bench");
        p->SetFontColor(0x0000FF);
        p->SetTrackColor(0xFF0000);
        p->SetLineStyle(eLineStyleNormal);
        if (i < kPoints) {
            p->SetType(eFeatureHut);
            p->SetSymbol(8197);
            // Hut times step by 1/1000 per id, so every root carries its own time.
            p->SetRoot(Point(random, 45413.5 + i / 1000.0));
        } else {
            p->SetType(eFeatureTrack);
            for (int k = 0; k < kTrackPoints; ++k)
                p->AddPathPoint(Point(random, 45413.5 + k / 86400.0));
            // A track's root is its first path point.
            p->SetRoot(p->First());
        }
        v.push_back(p);
    }
    return v;
}

std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> s_map;
    return s_map;
}

void Record(benchmark::State& p_state, std::string const& p_strName, double p_dSeconds)
{
    // Unlike a per-row figure, this stores total seconds. Both sides of each ratio cover the same
    // kRows rows, so the ratio is unchanged. For example, 3.03 s gives a us_per_row of 30.
    Seconds()[p_strName] = p_dSeconds;
    p_state.counters["us_per_row"] = p_dSeconds / kRows * 1e6;
}

using Clock = std::chrono::steady_clock;

// The rows as the store writes them, for the reference to write the same bytes.
struct SRow {
    // One row in the store's own layout: id, name, description and the bytes of fields 3 and 4.
    int nId;
    std::string strName, strDescription, strAttributes, strPath;
};

// BM_Save_UserFeatures fills this and the reference save reads it. Registration order makes the
// reference run second; if it runs alone, it writes nothing.
std::vector<SRow>& Rows()
{
    static std::vector<SRow> s_v;
    return s_v;
}

std::string Bytes(CByteStream* p_pStream)
{
    // The copy keeps exactly GetSize bytes, including any zero bytes inside the blob.
    return std::string(reinterpret_cast<char const*>(p_pStream->GetData()), static_cast<size_t>(p_pStream->GetSize()));
}

void BM_Save_UserFeatures(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(File("ours"));
        std::vector<CUserFeature*> vFeatures = Features();
        auto pManager = std::make_unique<COrografObjectManager>();
        pManager->InitDatabase((Folder() + "/ours").c_str());
        state.ResumeTiming();
        const auto start = Clock::now();
        for (CUserFeature* p : vFeatures)
            if (!pManager->MaintainDatabaseObject(p, eMaintainSave))
                state.SkipWithError("save failed");
        Record(state, "save", std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        // Cleared first, so a repeated iteration does not add a second copy of each row.
        Rows().clear();
        for (CUserFeature* p : vFeatures) {
            // Each feature is written into a five-field record, untimed, to capture the exact
            // bytes the store writes for fields 3 and 4.
            CSQLiteRecord record(5);
            p->SaveToDatabase(&record);
            Rows().push_back({static_cast<int>(p->Id()), p->Name(), p->Description(),
                              Bytes(record.Field(3)->AsByteStream()), Bytes(record.Field(4)->AsByteStream())});
        }
        pManager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Save_UserFeatures)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Save_RawStatement_Reference(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto pReference = std::make_unique<storebench::CReferenceStore>(File("reference"), storebench::CReferenceStore::eCreate);
        sqlite3_stmt* pInsert = pReference->Statement();
        state.ResumeTiming();
        const auto start = Clock::now();
        // The reference binds the captured rows directly, so its time covers only SQLite and not
        // any encoding.
        for (SRow const& row : Rows()) {
            sqlite3_bind_int(pInsert, 1, row.nId);
            sqlite3_bind_text(pInsert, 2, row.strName.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(pInsert, 3, row.strDescription.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(pInsert, 4, row.strAttributes.data(), static_cast<int>(row.strAttributes.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_blob(pInsert, 5, row.strPath.data(), static_cast<int>(row.strPath.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(pInsert) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(pInsert);
        }
        Record(state, "save reference", std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        pReference.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Save_RawStatement_Reference)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Load_UserFeatures(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto pManager = std::make_unique<COrografObjectManager>();
        pManager->InitDatabase((Folder() + "/ours").c_str());
        state.ResumeTiming();
        const auto start = Clock::now();
        long nPoints = 0;
        // Ids are fetched in order, 1 to kRows, from a fresh manager, so every load reaches the
        // store.
        for (int nId = 1; nId <= kRows; ++nId) {
            CUserFeature* p = pManager->UserFeatureFactory(static_cast<uint32_t>(nId));
            if (!p) {
                state.SkipWithError("row missing");
                break;
            }
            // The path count and root altitude are added up so each loaded feature is actually
            // used.
            nPoints += p->Path()->Count() + p->Root().Altitude();
            p->Release();
        }
        Record(state, "load", std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(nPoints);
        state.PauseTiming();
        pManager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load_UserFeatures)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reads each row's columns into the row's own copies.
void BM_Load_RawStatement_Reference(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto pReference = std::make_unique<storebench::CReferenceStore>(File("reference"), storebench::CReferenceStore::eRead);
        sqlite3_stmt* pSelect = pReference->Statement();
        state.ResumeTiming();
        const auto start = Clock::now();
        long nBytes = 0;
        for (int nId = 1; nId <= kRows; ++nId) {
            sqlite3_bind_int(pSelect, 1, nId);
            if (sqlite3_step(pSelect) != SQLITE_ROW) {
                state.SkipWithError("row missing");
                break;
            }
            // Each row gets its own heap copy of every column, as the manager gives each load its
            // own object.
            auto pRow = std::make_unique<SRow>();
            pRow->nId = sqlite3_column_int(pSelect, 0);
            pRow->strName = reinterpret_cast<char const*>(sqlite3_column_text(pSelect, 1));
            pRow->strDescription = reinterpret_cast<char const*>(sqlite3_column_text(pSelect, 2));
            pRow->strAttributes.assign(static_cast<char const*>(sqlite3_column_blob(pSelect, 3)),
                                       static_cast<size_t>(sqlite3_column_bytes(pSelect, 3)));
            pRow->strPath.assign(static_cast<char const*>(sqlite3_column_blob(pSelect, 4)),
                                 static_cast<size_t>(sqlite3_column_bytes(pSelect, 4)));
            nBytes += static_cast<long>(pRow->strPath.size());
            sqlite3_reset(pSelect);
        }
        Record(state, "load reference", std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(nBytes);
        state.PauseTiming();
        pReference.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load_RawStatement_Reference)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& map = Seconds();
    // A goal of 0 prints the ratio with no goal after it.
    for (auto [szName, dGoal] : {std::pair{"save", 0.0}, {"load", 3.0}}) {
        const std::string strReference = std::string(szName) + " reference";
        if (map.count(szName) && map.count(strReference) && map[strReference] > 0) {
            printf("%-6s ours / reference = %.2f", szName, map[szName] / map[strReference]);
            printf(dGoal > 0 ? " (goal <= %.1f)\n" : "\n", dGoal);
        }
    }
    std::filesystem::remove_all(Folder());
    return 0;
}
