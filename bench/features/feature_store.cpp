// Saving and loading 100 000 features through the object manager and its
// store, against raw SQLite statements prepared once doing the same rows:
// one transaction per row, on a RAM file system (/dev/shm when there is one).
// Loads by id run on a cold cache, in id order and in a shuffled order.
#include "BenchSupport.h"
#include "StoreBenchSupport.h"

#include "features/OrografObjectManager.h"
#include "foundation/ByteStream.h"
#include "foundation/SQLiteDatabase.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Row count for both stores: ids run from 1 to kObjects, and Record divides each measured total by
// it, so every printed figure is per row.
constexpr int kObjects = 100000;

// A bench-only class with the feature table's columns: some 300 bytes of blobs.
class CBenchFeature : public CDatabaseObject {
public:
    // The runtime class is set here so that an object built by Create or by `new` carries the same
    // class that the object manager is constructed with.
    CBenchFeature() { m_runtimeClass = Class(); }
    static CDatabaseObject* Create() { return new CBenchFeature(); }
    static CRuntimeClass const& Class()
    {
        // The function-local static is built once, on the first call, and every later call returns
        // that same instance. It is registered under the name "CUserFeature" with Create as its
        // factory.
        static const CRuntimeClass s_class("CUserFeature", &CBenchFeature::Create);
        return s_class;
    }
    // Every field is derived from the id, so runs are reproducible and rows differ. For id 2 the
    // name is "Feature 2", the attributes are the 50 integers 62 to 111, and the path is the 25
    // integers 34 to 58.
    void Fill(uint32_t p_nId)
    {
        SetId(p_nId);
        SetName(("Feature " + std::to_string(p_nId)).c_str());
        m_strDescription = ("A description of feature " + std::to_string(p_nId)).c_str();
        // Both sizes and positions are reset first, so a refilled object starts its streams empty
        // at the front rather than writing after the old contents.
        m_attributes.SetSize(0);
        m_path.SetSize(0);
        m_attributes.SetPosition(0);
        m_path.SetPosition(0);
        for (int k = 0; k < 50; ++k)
            m_attributes.WriteInteger(static_cast<int>(p_nId * 31 + static_cast<uint32_t>(k)));
        for (int k = 0; k < 25; ++k)
            m_path.WriteInteger(static_cast<int>(p_nId * 17 + static_cast<uint32_t>(k)));
    }
    // The base class reads its own part first. Columns 1 to 4 are then read in the order
    // SaveToDatabase writes them: name, description, attributes, path.
    void LoadFromDatabase(CSQLiteRecord* p_pRecord) override
    {
        CDatabaseObject::LoadFromDatabase(p_pRecord);
        SetName(p_pRecord->Field(1)->AsAsciiString());
        m_strDescription = p_pRecord->Field(2)->AsAsciiString();
        m_attributes.Assign(p_pRecord->Field(3)->AsByteStream());
        m_path.Assign(p_pRecord->Field(4)->AsByteStream());
    }
    void SaveToDatabase(CSQLiteRecord* p_pRecord) override
    {
        // Fields 3 and 4 receive freshly made copies of the streams, not the members themselves.
        CDatabaseObject::SaveToDatabase(p_pRecord);
        p_pRecord->Field(1)->SetAsString(Name());
        p_pRecord->Field(2)->SetAsString(m_strDescription);
        p_pRecord->Field(3)->SetAsByteStream(new CByteStream(m_attributes));
        p_pRecord->Field(4)->SetAsByteStream(new CByteStream(m_path));
    }
    // The raw reference's way in and out of the same fields.
    void Bind(sqlite3_stmt* p_p)
    {
        // Bind parameters are numbered from 1 in the column order id, name, description,
        // attributes, path. SQLITE_TRANSIENT makes SQLite copy each value, so the members need not
        // outlive the call.
        sqlite3_bind_int(p_p, 1, static_cast<int>(Id()));
        sqlite3_bind_text(p_p, 2, Name(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p_p, 3, m_strDescription, -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(p_p, 4, m_attributes.GetData(), m_attributes.GetSize(), SQLITE_TRANSIENT);
        sqlite3_bind_blob(p_p, 5, m_path.GetData(), m_path.GetSize(), SQLITE_TRANSIENT);
    }
    void Read(sqlite3_stmt* p_p)
    {
        // Result columns are numbered from 0, one less than the bind parameters in Bind.
        SetId(static_cast<uint32_t>(sqlite3_column_int(p_p, 0)));
        SetName(reinterpret_cast<char const*>(sqlite3_column_text(p_p, 1)));
        m_strDescription = reinterpret_cast<char const*>(sqlite3_column_text(p_p, 2));
        // Write adds at the stream's current position. Read is only called on a freshly
        // constructed object, where that position is the start.
        m_attributes.Write(sqlite3_column_blob(p_p, 3), sqlite3_column_bytes(p_p, 3));
        m_path.Write(sqlite3_column_blob(p_p, 4), sqlite3_column_bytes(p_p, 4));
    }
    // Each load loop adds this up, so the loaded object is actually used and its result can be
    // handed to DoNotOptimize.
    int AttributeBytes() const { return m_attributes.GetSize(); }

private:
    CAsciiString m_strDescription;
    CByteStream m_attributes;
    CByteStream m_path;
};

// Both stores sit under this folder, in the subfolders "ours" and "reference". main removes the
// whole folder at exit.
std::string const& Folder()
{
    return storebench::Folder("bench_feature_store");
}

// For example, File("ours") gives Folder() + "/ours/UserFeatures.sqlite". The save benchmark
// deletes exactly this path before passing that subfolder to InitDatabase.
std::string File(char const* p_szWhich)
{
    return Folder() + "/" + p_szWhich + "/UserFeatures.sqlite";
}

// Ids run from 1 to kObjects. The shuffle uses a fixed seed, so both shuffled load benchmarks
// fetch the same order on every run.
std::vector<uint32_t> Ids(bool p_bShuffled)
{
    std::vector<uint32_t> v(kObjects);
    for (int i = 0; i < kObjects; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint32_t>(i + 1);
    if (p_bShuffled)
        std::shuffle(v.begin(), v.end(), std::mt19937(4711));
    return v;
}

// Returns owning raw pointers; the caller must delete them.
std::vector<CBenchFeature*> Objects()
{
    std::vector<CBenchFeature*> v;
    for (int i = 0; i < kObjects; ++i) {
        v.push_back(new CBenchFeature());
        v.back()->Fill(static_cast<uint32_t>(i + 1));
    }
    return v;
}

// Seconds per operation of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> s_map;
    return s_map;
}

void Record(benchmark::State& p_state, std::string const& p_strName, double p_dSeconds)
{
    // For example, 2.5 s over 100 000 rows stores 2.5e-5 s under the name and sets the us_per_row
    // counter to 25.
    Seconds()[p_strName] = p_dSeconds / kObjects;
    p_state.counters["us_per_row"] = p_dSeconds / kObjects * 1e6;
}

using Clock = std::chrono::steady_clock;

// Setup and teardown run with timing paused. The figure passed to Record comes from its own clock
// around the save loop alone.
void BM_Save_ObjectManager(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting the old file means each run inserts into an empty store instead of meeting ids
        // saved by an earlier run.
        std::filesystem::remove(File("ours"));
        std::vector<CBenchFeature*> vObjects = Objects();
        auto pManager = std::make_unique<COrografObjectManager>(CBenchFeature::Class());
        pManager->InitDatabase((Folder() + "/ours").c_str());
        state.ResumeTiming();
        const auto start = Clock::now();
        // SkipWithError does not leave the loop, so the remaining rows are still saved and timed.
        for (CBenchFeature* p : vObjects)
            if (!pManager->MaintainDatabaseObject(p, eMaintainSave))
                state.SkipWithError("save failed");
        Record(state, "save", std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        // Closing the manager is kept out of the measured time.
        pManager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Save_ObjectManager)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Save_RawStatement_Reference(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CBenchFeature*> vObjects = Objects();
        auto pReference = std::make_unique<storebench::CReferenceStore>(File("reference"), storebench::CReferenceStore::eCreate);
        // This statement is stepped as an insert whose five parameters are filled by Bind.
        sqlite3_stmt* pInsert = pReference->Statement();
        state.ResumeTiming();
        const auto start = Clock::now();
        for (CBenchFeature* p : vObjects) {
            p->Bind(pInsert);
            if (sqlite3_step(pInsert) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            // A reset is required before the statement can be stepped again. The old bindings stay
            // until Bind replaces all five.
            sqlite3_reset(pInsert);
        }
        Record(state, "save reference", std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        pReference.reset();
        for (CBenchFeature* p : vObjects)
            delete p;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Save_RawStatement_Reference)->Iterations(1)->Unit(benchmark::kMillisecond);

// The data comes from the files the two save benchmarks left behind, because benchmarks run in
// registration order. If the saves are filtered out, this benchmark stops with "row missing".
void BM_LoadById_ObjectManager(benchmark::State& state)
{
    const bool bShuffled = state.range(0) != 0;
    const std::vector<uint32_t> vIds = Ids(bShuffled);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh manager for each iteration starts with nothing cached, so every load reaches the
        // store.
        auto pManager = std::make_unique<COrografObjectManager>(CBenchFeature::Class());
        pManager->InitDatabase((Folder() + "/ours").c_str());
        state.ResumeTiming();
        const auto start = Clock::now();
        long nBytes = 0;
        for (uint32_t nId : vIds) {
            CDatabaseObject* p = pManager->DatabaseObjectFactory(pManager->UserFeatureClass(), nId);
            if (!p) {
                state.SkipWithError("row missing");
                break;
            }
            nBytes += static_cast<CBenchFeature*>(p)->AttributeBytes();
            // Each object is released as soon as it has been counted, so objects do not pile up
            // across the 100 000 loads.
            p->Release();
        }
        Record(state, bShuffled ? "load shuffled" : "load", std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(nBytes);
        state.PauseTiming();
        pManager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadById_ObjectManager)->ArgName("shuffled")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadById_RawStatement_Reference(benchmark::State& state)
{
    const bool bShuffled = state.range(0) != 0;
    const std::vector<uint32_t> vIds = Ids(bShuffled);
    for (auto _ : state) {
        state.PauseTiming();
        auto pReference = std::make_unique<storebench::CReferenceStore>(File("reference"), storebench::CReferenceStore::eRead);
        sqlite3_stmt* pSelect = pReference->Statement();
        state.ResumeTiming();
        const auto start = Clock::now();
        long nBytes = 0;
        for (uint32_t nId : vIds) {
            // Binding parameter 1 replaces the previous id. The reset at the bottom of the loop is
            // what allows the next step.
            sqlite3_bind_int(pSelect, 1, static_cast<int>(nId));
            if (sqlite3_step(pSelect) != SQLITE_ROW) {
                state.SkipWithError("row missing");
                break;
            }
            auto* p = new CBenchFeature();
            p->Read(pSelect);
            nBytes += p->AttributeBytes();
            delete p;
            sqlite3_reset(pSelect);
        }
        Record(state, bShuffled ? "load shuffled reference" : "load reference",
               std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(nBytes);
        state.PauseTiming();
        pReference.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadById_RawStatement_Reference)
    ->ArgName("shuffled")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& map = Seconds();
    // Ratios are per row. For example, 30 µs for "save" against 25 µs for "save reference" prints
    // 1.20 against the goal of 1.1. A pair is skipped when either side did not run.
    for (auto [szName, dGoal] : {std::pair{"save", 1.1}, {"load", 3.0}, {"load shuffled", 3.0}}) {
        const std::string strReference = std::string(szName) + " reference";
        if (map.count(szName) && map.count(strReference) && map[strReference] > 0)
            printf("%-14s ours / reference = %.2f (goal <= %.1f)\n", szName, map[szName] / map[strReference], dGoal);
    }
    std::filesystem::remove_all(Folder());
    return 0;
}
