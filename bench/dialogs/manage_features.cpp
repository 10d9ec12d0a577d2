// The manage window and the bulk commands over a store of 95 000 points and
// 5 000 tracks of 200 points, in one run on a RAM file system, each against
// SQLite doing the bare minimum of the same work on a copy of the same store:
// - opening the window without criteria (the selection dialog's OK, the
//   query, every row's texts, the sort by name) against one prepared SELECT
//   of every column of every row; a re-sort by another column against the
//   same SELECT;
// - bulk edit (the bulk dialog over the selected features: loading them,
//   one undo item, the store's transaction, the summary) of 1 000 and 10 000
//   points against writing those rows again in one transaction, and against
//   rewriting only their attribute blobs (other points each run: names no
//   command measured lately);
// - deletion of 1 000 and 10 000 points against deleting those rows in one
//   transaction (other points each run);
// - undo of a deletion of 10 000 points against inserting those rows again
//   in one transaction, and its redo against deleting them again.
// The window system is the scripted one: a table asks only for the rows it
// shows, so the window system's share does not grow with the rows.
// Counters: both times in milliseconds and their ratio. Nothing is asserted.
#include "ViewBench.h"
#include "ViewFeatures.h"

#include "app/FeatureDialogs.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "display/BaseOrografViewPort.h"
#include "display/ViewportFeatures.h"
#include "dialogs/BulkUserFeaturesDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/OrografObjectManager.h"
#include "foundation/MemoryTable.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 95000;
constexpr int kTracks = 5000;
constexpr int kTrackPoints = 200;
constexpr int kBatch = 5000;

using benchview::Ms;
using benchview::TClock;

// The view, its store filled, and a copy of that store for the reference.
class CEnvironment : public benchview::CViewBench<CEnvironment> {
    friend class benchview::CViewBench<CEnvironment>;

public:
    // p_n point ids from the front that no earlier call handed out (names
    // no command measured lately).
    std::vector<uint32_t> UnusedPointsFromFront(int p_n)
    {
        std::vector<uint32_t> an(m_anPoints.begin() + m_nHandedOutFront, m_anPoints.begin() + m_nHandedOutFront + p_n);
        m_nHandedOutFront += p_n;
        return an;
    }
    // p_n point ids from the back that no earlier call handed out.
    std::vector<uint32_t> UnusedPointsFromBack(int p_n)
    {
        std::vector<uint32_t> an(m_anPoints.end() - m_nHandedOut - p_n, m_anPoints.end() - m_nHandedOut);
        m_nHandedOut += p_n;
        return an;
    }
    std::unique_ptr<CDatabaseObjectCollection> Loaded(const std::vector<uint32_t>& p_anIds)
    {
        std::unique_ptr<CDatabaseObjectCollection> c(View().ObjectManager()->NewUserFeatureCollection());
        for (uint32_t n : p_anIds)
            c->AddDefinition(n);
        c->Load(0, -1);
        return c;
    }

private:
    CEnvironment() : CViewBench("bench_manage_features")
    {
        const TClock::time_point start = TClock::now();
        Fill();
        std::fprintf(stderr, "store of %d features filled in %.1f s\n", kPoints + kTracks, Ms(start) / 1000);
        CopyStoreForReference();
    }

    void Fill()
    {
        static const char* const aszWords[] = {"Totara", "Rata", "Matai", "Rimu", "Beech", "Tawa", "Kauri",
                                               "Miro", "Hinau", "Manuka", "Kanuka", "Tutu", "Karaka", "Nikau"};
        static const TFeatureType aTypes[] = {eFeatureHut, eFeatureCampSite, eFeatureUnassigned};
        static const char* const aszGroups[] = {"Tararua", "Ruahine", "Kaimanawa", "Nelson", ""};
        std::mt19937 random(11);
        // Spread over the demo series' area, so that undo can show what it
        // restored: about 200 features a square kilometre.
        const auto east = [&random](int p_nRoom) { return static_cast<int>(random() % (21001u - p_nRoom)) - 10000; };
        const auto north = [&random] { return static_cast<int>(random() % 18001u) - 10000; };
        std::unique_ptr<CDatabaseObjectCollection> c;
        std::vector<apptest::TFeature> apBatch;
        const auto flush = [&] {
            View().MaintainUserFeatures(c.get());
            for (int i = 0; i < c->Count(); ++i)
                if (!dynamic_cast<CUserFeature*>(c->Item(i))->CanDraw())
                    m_anPoints.push_back(c->ItemId(i));
            c.reset();
            apBatch.clear();
        };
        for (int i = 0; i < kPoints + kTracks; ++i) {
            if (!c)
                c.reset(View().ObjectManager()->NewUserFeatureCollection());
            const bool bTrack = i >= kPoints;
            const std::string strName = std::string(aszWords[random() % std::size(aszWords)]) + " " +
                                        aszWords[random() % std::size(aszWords)] + " " + std::to_string(i);
            apptest::TFeature p = apptest::NewPoint(strName.c_str(), east(0), north(),
                                                    bTrack ? eFeatureTrack : aTypes[random() % std::size(aTypes)]);
            p->SetGroup1(aszGroups[random() % std::size(aszGroups)]);
            if (bTrack) {
                int nEast = east(20 * kTrackPoints), nNorth = north();
                for (int k = 0; k < kTrackPoints; ++k) {
                    CWorldPoint wpt = apptest::DemoPoint(nEast += 20, nNorth += static_cast<int>(random() % 41) - 20);
                    wpt.SetAltitude(300 + k);
                    p->AddPathPoint(wpt);
                }
            }
            c->Add(p.get());
            apBatch.push_back(std::move(p));
            if (c->Count() == kBatch)
                flush();
        }
        if (c)
            flush();
        View().UndoStack()->Clear();
    }

    std::vector<uint32_t> m_anPoints;
    int m_nHandedOut = 0;
    int m_nHandedOutFront = 0;
};

// The reference's open: one prepared SELECT of every column, every row read.
class CSelectEverything {
public:
    explicit CSelectEverything(sqlite3* p_pDatabase)
    {
        sqlite3_prepare_v2(p_pDatabase, "SELECT Id, Name, Description, Attributes, Path FROM UserFeatures", -1,
                           &m_pStatement, nullptr);
    }
    ~CSelectEverything() { sqlite3_finalize(m_pStatement); }
    CSelectEverything(CSelectEverything const&) = delete;
    CSelectEverything& operator=(CSelectEverything const&) = delete;
    // Milliseconds.
    double Run()
    {
        const TClock::time_point start = TClock::now();
        int64_t nBytes = 0;
        sqlite3_reset(m_pStatement);
        while (sqlite3_step(m_pStatement) == SQLITE_ROW) {
            nBytes += sqlite3_column_int(m_pStatement, 0);
            for (int i = 1; i < 5; ++i) {
                benchmark::DoNotOptimize(sqlite3_column_blob(m_pStatement, i));
                nBytes += sqlite3_column_bytes(m_pStatement, i);
            }
        }
        benchmark::DoNotOptimize(nBytes);
        return Ms(start);
    }

private:
    sqlite3_stmt* m_pStatement = nullptr;
};

void Report(benchmark::State& p_state, double p_dOursMs, double p_dReferenceMs, int p_nRows)
{
    const double dN = static_cast<double>(p_state.iterations());
    p_state.counters["rows"] = p_nRows;
    p_state.counters["ours_ms"] = p_dOursMs / dN;
    p_state.counters["reference_ms"] = p_dReferenceMs / dN;
    p_state.counters["ratio"] = p_dReferenceMs > 0 ? p_dOursMs / p_dReferenceMs : 0;
}

ManageUserFeaturesDialog* OpenWithoutCriteria(CEnvironment& p_env)
{
    p_env.System().ExpectModal(SelectUserFeaturesDialog::kLayout, [](platform::fake::CDialogWindow& w) {
        w.Press("OnOk");
        return 0;
    });
    auto* pDialog = new ManageUserFeaturesDialog;
    pDialog->SetView(&p_env.View());
    pDialog->Show();
    return pDialog;
}

void CloseManageWindow(CEnvironment& p_env)
{
    p_env.System().Window(ManageUserFeaturesDialog::kLayout)->Close();
    p_env.System().RunDeferred();
}

void BM_OpenManageWindow(benchmark::State& p_state)
{
    CEnvironment& env = CEnvironment::Get();
    CSelectEverything select(env.Reference());
    double dOurs = 0, dReference = 0;
    int nRows = 0;
    for (auto _ : p_state) {
        dReference += select.Run();
        const TClock::time_point start = TClock::now();
        ManageUserFeaturesDialog* pDialog = OpenWithoutCriteria(env);
        dOurs += Ms(start);
        nRows = pDialog->ListData()->Count();
        p_state.PauseTiming();
        CloseManageWindow(env);
        p_state.ResumeTiming();
    }
    Report(p_state, dOurs, dReference, nRows);
}
BENCHMARK(BM_OpenManageWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ResortManageWindow(benchmark::State& p_state)
{
    CEnvironment& env = CEnvironment::Get();
    CSelectEverything select(env.Reference());
    ManageUserFeaturesDialog* pDialog = OpenWithoutCriteria(env);
    platform::fake::CTable& rows = env.System().Window(ManageUserFeaturesDialog::kLayout)->Rows("m_tv");
    const char* const aszColumns[] = {"Type", "Group 1", "Dist", "Name", "East"};
    double dOurs = 0, dReference = 0;
    int nStep = 0;
    for (auto _ : p_state) {
        dReference += select.Run();
        const TClock::time_point start = TClock::now();
        rows.UserClicksHeader(aszColumns[nStep++ % std::size(aszColumns)]);
        dOurs += Ms(start);
    }
    Report(p_state, dOurs, dReference, pDialog->ListData()->Count());
    CloseManageWindow(env);
}
BENCHMARK(BM_ResortManageWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// The reference's copy of some rows: deleted and inserted again as they
// were, or written again over themselves.
class CReferenceRows {
public:
    CReferenceRows(sqlite3* p_pDatabase, const std::vector<uint32_t>& p_anIds) : m_pDatabase(p_pDatabase), m_anIds(p_anIds)
    {
        sqlite3_stmt* pRead = nullptr;
        sqlite3_prepare_v2(m_pDatabase, "SELECT * FROM UserFeatures WHERE Id = ?", -1, &pRead, nullptr);
        m_nColumns = sqlite3_column_count(pRead);
        for (uint32_t nId : m_anIds) {
            sqlite3_reset(pRead);
            sqlite3_bind_int64(pRead, 1, nId);
            if (sqlite3_step(pRead) != SQLITE_ROW)
                continue;
            for (int i = 0; i < m_nColumns; ++i)
                m_apValues.push_back(sqlite3_value_dup(sqlite3_column_value(pRead, i)));
        }
        sqlite3_finalize(pRead);
        std::string strInsert = "INSERT INTO UserFeatures VALUES (?";
        for (int i = 1; i < m_nColumns; ++i)
            strInsert += ", ?";
        sqlite3_prepare_v2(m_pDatabase, (strInsert + ")").c_str(), -1, &m_pInsert, nullptr);
        sqlite3_prepare_v2(m_pDatabase, ("INSERT OR REPLACE" + strInsert.substr(6) + ")").c_str(), -1, &m_pReplace,
                           nullptr);
        sqlite3_prepare_v2(m_pDatabase, "DELETE FROM UserFeatures WHERE Id = ?", -1, &m_pDelete, nullptr);
    }
    ~CReferenceRows()
    {
        for (sqlite3_value* p : m_apValues)
            sqlite3_value_free(p);
        sqlite3_finalize(m_pInsert);
        sqlite3_finalize(m_pReplace);
        sqlite3_finalize(m_pDelete);
    }
    CReferenceRows(CReferenceRows const&) = delete;
    CReferenceRows& operator=(CReferenceRows const&) = delete;
    // Milliseconds.
    double Delete()
    {
        const TClock::time_point start = TClock::now();
        sqlite3_exec(m_pDatabase, "BEGIN", nullptr, nullptr, nullptr);
        for (uint32_t nId : m_anIds) {
            sqlite3_reset(m_pDelete);
            sqlite3_bind_int64(m_pDelete, 1, nId);
            sqlite3_step(m_pDelete);
        }
        sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
        return Ms(start);
    }
    double Insert() { return Write(m_pInsert); }
    // Each row written again with its own values, as the store writes a
    // changed feature.
    double Rewrite() { return Write(m_pReplace); }

private:
    double Write(sqlite3_stmt* p_pStatement)
    {
        const TClock::time_point start = TClock::now();
        sqlite3_exec(m_pDatabase, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t k = 0; m_nColumns > 0 && k < m_apValues.size(); k += static_cast<size_t>(m_nColumns)) {
            sqlite3_reset(p_pStatement);
            for (int i = 0; i < m_nColumns; ++i)
                sqlite3_bind_value(p_pStatement, i + 1, m_apValues[k + static_cast<size_t>(i)]);
            sqlite3_step(p_pStatement);
        }
        sqlite3_exec(m_pDatabase, "COMMIT", nullptr, nullptr, nullptr);
        return Ms(start);
    }

    sqlite3* m_pDatabase;
    std::vector<uint32_t> m_anIds;
    int m_nColumns = 0;
    std::vector<sqlite3_value*> m_apValues;
    sqlite3_stmt* m_pInsert = nullptr;
    sqlite3_stmt* m_pReplace = nullptr;
    sqlite3_stmt* m_pDelete = nullptr;
};

// Group 2 set on every feature through the bulk dialog, as the manage
// window runs it on its selection. The reference writes each row again
// over itself (as the store writes a changed feature: the whole row);
// "attributes_only" is a lighter one that rewrites only each row's
// attribute blob. Each reference is the mean of three runs.
void BM_BulkEdit(benchmark::State& p_state)
{
    CEnvironment& env = CEnvironment::Get();
    const int n = static_cast<int>(p_state.range(0));
    sqlite3_stmt* pUpdate = nullptr;
    sqlite3_prepare_v2(env.Reference(), "UPDATE UserFeatures SET Attributes = ? WHERE Id = ?", -1, &pUpdate, nullptr);
    double dOurs = 0, dReference = 0, dAttributesOnly = 0;
    int nStep = 0;
    constexpr int kReferenceRuns = 3;
    for (auto _ : p_state) {
        p_state.PauseTiming();
        const std::vector<uint32_t> anIds = env.UnusedPointsFromFront(n);
        CReferenceRows rows(env.Reference(), anIds);
        std::vector<std::string> astrBlobs;
        sqlite3_stmt* pRead = nullptr;
        sqlite3_prepare_v2(env.Reference(), "SELECT Attributes FROM UserFeatures WHERE Id = ?", -1, &pRead, nullptr);
        for (uint32_t nId : anIds) {
            sqlite3_reset(pRead);
            sqlite3_bind_int64(pRead, 1, nId);
            sqlite3_step(pRead);
            astrBlobs.emplace_back(static_cast<const char*>(sqlite3_column_blob(pRead, 0)),
                                   static_cast<size_t>(sqlite3_column_bytes(pRead, 0)));
        }
        sqlite3_finalize(pRead);
        p_state.ResumeTiming();
        for (int k = 0; k < kReferenceRuns; ++k) {
            dReference += rows.Rewrite() / kReferenceRuns;
            const TClock::time_point start = TClock::now();
            sqlite3_exec(env.Reference(), "BEGIN", nullptr, nullptr, nullptr);
            for (size_t i = 0; i < anIds.size(); ++i) {
                sqlite3_reset(pUpdate);
                sqlite3_bind_blob(pUpdate, 1, astrBlobs[i].data(), static_cast<int>(astrBlobs[i].size()), SQLITE_STATIC);
                sqlite3_bind_int64(pUpdate, 2, anIds[i]);
                sqlite3_step(pUpdate);
            }
            sqlite3_exec(env.Reference(), "COMMIT", nullptr, nullptr, nullptr);
            dAttributesOnly += Ms(start) / kReferenceRuns;
        }

        const std::string strGroup = "Trip " + std::to_string(nStep++);
        const TClock::time_point start = TClock::now();
        std::unique_ptr<CDatabaseObjectCollection> c = env.Loaded(anIds);
        BulkUserFeaturesDialog dialog;
        dialog.SetView(&env.View());
        dialog.SetUserFeatures(c.get());
        env.System().ExpectModal(BulkUserFeaturesDialog::kLayout, [&](platform::fake::CDialogWindow& w) {
            w.Combo("m_combGroup2").SetText(strGroup);
            w.Press("OnOk");
            return 0;
        });
        dialog.DoModal(BulkUserFeaturesDialog::kLayout, nullptr);
        c.reset();
        dOurs += Ms(start);
        p_state.PauseTiming();
        env.View().UndoStack()->Clear();
        p_state.ResumeTiming();
    }
    sqlite3_finalize(pUpdate);
    Report(p_state, dOurs, dReference, n);
    p_state.counters["attributes_only_ms"] = dAttributesOnly / static_cast<double>(p_state.iterations());
    p_state.counters["ratio_to_attributes_only"] = dAttributesOnly > 0 ? dOurs / dAttributesOnly : 0;
    p_state.counters["shown"] = env.View().ViewPort()->UserFeatureCollection()->Count();
}
// Three runs each: the bulk edits take 33 000 points from the front, the
// deletions, undos and redos below 66 000 from the back.
BENCHMARK(BM_BulkEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The features deleted as the manage window deletes its selection (after
// the user's Yes); each run deletes other points, far from those edited.
void BM_Delete(benchmark::State& p_state)
{
    CEnvironment& env = CEnvironment::Get();
    const int n = static_cast<int>(p_state.range(0));
    sqlite3_stmt* pDelete = nullptr;
    sqlite3_prepare_v2(env.Reference(), "DELETE FROM UserFeatures WHERE Id = ?", -1, &pDelete, nullptr);
    double dOurs = 0, dReference = 0;
    int nLeft = 0;
    for (auto _ : p_state) {
        p_state.PauseTiming();
        const std::vector<uint32_t> anIds = env.UnusedPointsFromBack(n);
        p_state.ResumeTiming();
        TClock::time_point start = TClock::now();
        sqlite3_exec(env.Reference(), "BEGIN", nullptr, nullptr, nullptr);
        for (uint32_t nId : anIds) {
            sqlite3_reset(pDelete);
            sqlite3_bind_int64(pDelete, 1, nId);
            sqlite3_step(pDelete);
        }
        sqlite3_exec(env.Reference(), "COMMIT", nullptr, nullptr, nullptr);
        dReference += Ms(start);

        start = TClock::now();
        std::unique_ptr<CDatabaseObjectCollection> c = env.Loaded(anIds);
        env.View().DeleteUserFeatures(c.get());
        c.reset();
        dOurs += Ms(start);
        nLeft = env.View().UserFeatureMemoryTable()->Count();
    }
    sqlite3_finalize(pDelete);
    Report(p_state, dOurs, dReference, n);
    p_state.counters["rows_left"] = nLeft;
}
// Six small runs (a millisecond's reference is easily disturbed), two large.
BENCHMARK(BM_Delete)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Delete)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Undo of a deletion made as the manage window makes it (other points each
// run), and, with p_bRedo, the redo of that undo.
void UndoDelete(benchmark::State& p_state, bool p_bRedo)
{
    CEnvironment& env = CEnvironment::Get();
    const int n = static_cast<int>(p_state.range(0));
    double dOurs = 0, dReference = 0;
    for (auto _ : p_state) {
        p_state.PauseTiming();
        const std::vector<uint32_t> anIds = env.UnusedPointsFromBack(n);
        CReferenceRows rows(env.Reference(), anIds);
        rows.Delete();
        {
            std::unique_ptr<CDatabaseObjectCollection> c = env.Loaded(anIds);
            env.View().DeleteUserFeatures(c.get());
        }
        if (p_bRedo) {
            rows.Insert();
            env.View().OnEditUndo();
        }
        p_state.ResumeTiming();
        dReference += p_bRedo ? rows.Delete() : rows.Insert();
        const TClock::time_point start = TClock::now();
        if (p_bRedo)
            env.View().OnEditRedo();
        else
            env.View().OnEditUndo();
        dOurs += Ms(start);
    }
    Report(p_state, dOurs, dReference, n);
    p_state.counters["rows_left"] = env.View().UserFeatureMemoryTable()->Count();
}

void BM_UndoDelete(benchmark::State& p_state)
{
    UndoDelete(p_state, false);
}
BENCHMARK(BM_UndoDelete)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RedoDelete(benchmark::State& p_state)
{
    UndoDelete(p_state, true);
}
BENCHMARK(BM_RedoDelete)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int p_nArgc, char** p_apszArgv)
{
    benchmark::Initialize(&p_nArgc, p_apszArgv);
    if (benchmark::ReportUnrecognizedArguments(p_nArgc, p_apszArgv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CEnvironment::Destroy();
    return 0;
}
