// File > Import of a GPX file through the import review, from the file to
// the "imported" message: the GPX read, the duplicate search and table of
// the review, and the store of every row (Select all, Import), on the real
// view over the demo installation with its store on a RAM file system and
// the scripted window system. Cases: 3 000 and 30 000 waypoints, and 300
// tracks of 1 000 points; each imported new (undone between runs, not
// timed) and, in runs of their own, again over the features a new import
// stored, all overwritten with identical values, set against the new
// imports around it.
// Reference, measured in the same run on the same file: gpsbabel reading
// the file to nothing, plus SQLite inserting the rows the import stored in
// one transaction with one prepared statement (into a copy of the store).
// Aim: ours at most 5 times the reference; overwriting at most the time of
// importing new (counter overwrite_to_new). Each case prints its ratio and
// the aim beside it. Nothing is asserted.
#include "ViewBench.h"
#include "ViewFeatures.h"
#include "TestSupport.h"

#include "app/FeatureDialogs.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ImportUserFeaturesDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/MemoryTable.h"
#include "platform/system/NumberText.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kAim = 5.0;

using benchview::Ms;
using benchview::TClock;

// Degrees of a demo point, as a GPX file writes them.
std::string LatLon(int p_nDEast, int p_nDNorth)
{
    constexpr double kDegrees = 180.0 / 2147483648.0;
    const CWorldPoint wpt = apptest::DemoPoint(p_nDEast, p_nDNorth);
    return platform::FormatNumber("lat=\"%.7f\" lon=\"%.7f\"", wpt.Latitude() * kDegrees, wpt.Longitude() * kDegrees);
}

const char* const kaszWords[] = {"Totara", "Rata", "Matai", "Rimu", "Beech", "Tawa", "Kauri",
                                 "Miro", "Hinau", "Manuka", "Kanuka", "Tutu", "Karaka", "Nikau"};

// Waypoints spread over the demo series, each with a name, an elevation,
// a comment and a symbol, as a receiver writes them.
std::string Waypoints(int p_nCount)
{
    std::string str;
    for (int i = 0; i < p_nCount; ++i) {
        const int nEast = (i * 7919) % 20000 - 10000;
        const int nNorth = static_cast<int>(static_cast<int64_t>(i) * 104729 % 18000) - 10000;
        str += "<wpt " + LatLon(nEast, nNorth) + "><ele>" + std::to_string(200 + i % 900) + "</ele><name>" +
               kaszWords[i % std::size(kaszWords)] + " " + std::to_string(i) + "</name><cmt>Camp " +
               std::to_string(i % 97) + "</cmt><sym>Flag, Blue</sym></wpt>\n";
    }
    return str;
}

// Tracks of points 20 m apart, each point with an elevation and a time.
std::string Tracks(int p_nCount, int p_nPoints)
{
    std::string str;
    for (int i = 0; i < p_nCount; ++i) {
        str += "<trk><name>" + std::string(kaszWords[i % std::size(kaszWords)]) + " walk " + std::to_string(i) +
               "</name><trkseg>\n";
        const int nEast = (i * 7919) % 20000 - 10000;
        const int nNorth = static_cast<int>(static_cast<int64_t>(i) * 104729 % 18000) - 10000;
        for (int k = 0; k < p_nPoints; ++k) {
            const int nSecond = k * 10;
            str += "<trkpt " + LatLon(nEast + (k % 200) * 20, nNorth + k / 200 * 50) + "><ele>" +
                   std::to_string(300 + k % 400) + "</ele><time>" +
                   platform::FormatNumber("2019-03-%02dT%02d:%02d:%02dZ", 1 + i % 28, nSecond / 3600 % 24,
                                          nSecond / 60 % 60, nSecond % 60) +
                   "</time></trkpt>\n";
        }
        str += "</trkseg></trk>\n";
    }
    return str;
}

std::string WriteGpx(const std::string& p_strPath, const std::string& p_strBody)
{
    std::ofstream file(p_strPath, std::ios::binary);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         << p_strBody << "</gpx>\n";
    return p_strPath;
}

// gpsbabel reading the file's waypoints, routes and tracks, writing nothing;
// milliseconds, or -1 when it failed.
double GpsbabelReads(const std::string& p_strPath)
{
    std::vector<std::string> astr = {"gpsbabel", "-w", "-r", "-t", "-i", "gpx", "-f", p_strPath};
    std::vector<char*> apsz;
    for (std::string& str : astr)
        apsz.push_back(str.data());
    apsz.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const TClock::time_point start = TClock::now();
    pid_t pid = 0;
    const int nError = posix_spawnp(&pid, "gpsbabel", &actions, nullptr, apsz.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    const bool bOk = nError == 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return bOk ? Ms(start) : -1;
}

// The view with the import review wired, and a copy of its empty store for
// the reference.
class CEnvironment : public benchview::CViewBench<CEnvironment> {
    friend class benchview::CViewBench<CEnvironment>;
    CEnvironment() : CViewBench("bench_import_review") { CopyStoreForReference(); }
};

// The rows of the store above an id, as values; inserted into the
// reference's store in one transaction, then taken out again.
class CReferenceRows {
public:
    CReferenceRows(sqlite3* p_pStore, sqlite3* p_pReference, int64_t p_nAboveId) : m_pReference(p_pReference)
    {
        sqlite3_stmt* pRead = nullptr;
        sqlite3_prepare_v2(p_pStore, "SELECT * FROM UserFeatures WHERE Id > ? ORDER BY Id", -1, &pRead, nullptr);
        sqlite3_bind_int64(pRead, 1, p_nAboveId);
        m_nColumns = sqlite3_column_count(pRead);
        while (sqlite3_step(pRead) == SQLITE_ROW) {
            for (int i = 0; i < m_nColumns; ++i)
                m_apValues.push_back(sqlite3_value_dup(sqlite3_column_value(pRead, i)));
            ++m_nRows;
        }
        sqlite3_finalize(pRead);
        std::string strInsert = "INSERT INTO UserFeatures VALUES (?";
        for (int i = 1; i < m_nColumns; ++i)
            strInsert += ", ?";
        sqlite3_prepare_v2(m_pReference, (strInsert + ")").c_str(), -1, &m_pInsert, nullptr);
        m_strDelete = "DELETE FROM UserFeatures WHERE Id > " + std::to_string(p_nAboveId);
    }
    ~CReferenceRows()
    {
        for (sqlite3_value* p : m_apValues)
            sqlite3_value_free(p);
        sqlite3_finalize(m_pInsert);
    }
    CReferenceRows(CReferenceRows const&) = delete;
    CReferenceRows& operator=(CReferenceRows const&) = delete;
    int Rows() const { return m_nRows; }
    // Milliseconds of the insert.
    double Insert()
    {
        const TClock::time_point start = TClock::now();
        sqlite3_exec(m_pReference, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t k = 0; m_nColumns > 0 && k < m_apValues.size(); k += static_cast<size_t>(m_nColumns)) {
            sqlite3_reset(m_pInsert);
            for (int i = 0; i < m_nColumns; ++i)
                sqlite3_bind_value(m_pInsert, i + 1, m_apValues[k + static_cast<size_t>(i)]);
            sqlite3_step(m_pInsert);
        }
        sqlite3_exec(m_pReference, "COMMIT", nullptr, nullptr, nullptr);
        const double d = Ms(start);
        sqlite3_exec(m_pReference, m_strDelete.c_str(), nullptr, nullptr, nullptr);
        return d;
    }

private:
    sqlite3* m_pReference;
    int m_nColumns = 0;
    int m_nRows = 0;
    std::vector<sqlite3_value*> m_apValues;
    sqlite3_stmt* m_pInsert = nullptr;
    std::string m_strDelete;
};

int64_t LargestId(sqlite3* p_pStore)
{
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(p_pStore, "SELECT coalesce(max(Id), 0) FROM UserFeatures", -1, &p, nullptr);
    const int64_t n = sqlite3_step(p) == SQLITE_ROW ? sqlite3_column_int64(p, 0) : 0;
    sqlite3_finalize(p);
    return n;
}

// File > Import as the user does it, the file panel answered with the file:
// the review selects every row and imports them (overwriting, when asked),
// the message is read and the review closed.
struct SImported {
    std::string strMessage;
    // Milliseconds from the review's making (the file read) to its close:
    // the duplicate search, the store and the report.
    double dReviewMs = 0;
};
SImported ImportAll(CEnvironment& p_env, const std::string& p_strPath, bool p_bOverwrite)
{
    SImported imported;
    TClock::time_point reviewMade = TClock::now();
    p_env.System().onCreate = [&](const std::string& p_strLayout) {
        if (p_strLayout == ImportUserFeaturesDialog::kLayout)
            reviewMade = TClock::now();
    };
    p_env.System().panels.ExpectOpen({p_strPath});
    p_env.System().ExpectModal(ImportUserFeaturesDialog::kLayout, [&](platform::fake::CDialogWindow& p_window) {
        p_window.Press("OnSelectAll:");
        if (p_bOverwrite)
            p_env.System().alerts.Expect(0);
        p_env.System().ExpectModal("MessageDialog", [&](platform::fake::CDialogWindow& p_message) {
            imported.strMessage = p_message.Label("m_tfMessage")->Text();
            return 0;
        });
        p_window.Press("OnImport:");
        p_window.Press("OnCancel");
        return 0;
    });
    p_env.View().OnImportFromXMLFile();
    imported.dReviewMs = Ms(reviewMade);
    p_env.System().onCreate = nullptr;
    return imported;
}

// Takes the features above the id out of the store and the summary again
// (one transaction), forgets the undo items and collects the cache.
void RemoveAbove(CEnvironment& p_env, int64_t p_nAboveId)
{
    {
        std::unique_ptr<CDatabaseObjectCollection> c(p_env.View().ObjectManager()->NewUserFeatureCollection());
        CMemoryTable* pSummary = p_env.View().UserFeatureMemoryTable();
        for (int i = 0; i < pSummary->Count(); ++i)
            if (const int nId = pSummary->AsInt(i, "Id"); nId > p_nAboveId)
                c->AddDefinition(static_cast<uint32_t>(nId));
        c->Load(0, -1);
        if (c->Count() > 0)
            p_env.View().DeleteUserFeatures(c.get());
        p_env.View().UndoStack()->Clear();
    }
    // What the program's one-second collector timer does between commands.
    p_env.View().CollectGarbage();
}

void Report(benchmark::State& p_state, double p_dOurs, double p_dGpsbabel, double p_dSqlite, int p_nRows)
{
    const double dN = static_cast<double>(p_state.iterations());
    p_state.counters["rows"] = p_nRows;
    p_state.counters["ours_ms"] = p_dOurs / dN;
    p_state.counters["gpsbabel_ms"] = p_dGpsbabel / dN;
    p_state.counters["sqlite_ms"] = p_dSqlite / dN;
    const double dReference = p_dGpsbabel + p_dSqlite;
    p_state.counters["ratio"] = dReference > 0 ? p_dOurs / dReference : 0;
    p_state.counters["aim"] = kAim;
}

struct SCase {
    const char* szFile;
    int nWaypoints;
    int nTracks;
    int nTrackPoints;
};

const SCase kaCases[] = {{"waypoints3000.gpx", 3000, 0, 0}, {"waypoints30000.gpx", 30000, 0, 0}, {"tracks300.gpx", 0, 300, 1000}};

std::string CaseFile(CEnvironment& p_env, const SCase& p_case)
{
    const std::string strPath = p_env.File(p_case.szFile);
    if (access(strPath.c_str(), R_OK) != 0)
        WriteGpx(strPath, Waypoints(p_case.nWaypoints) + Tracks(p_case.nTracks, p_case.nTrackPoints));
    return strPath;
}

// Every row imported new; undone (not timed) after each run.
void BM_ImportNew(benchmark::State& p_state)
{
    CEnvironment& env = CEnvironment::Get();
    const std::string strPath = CaseFile(env, kaCases[static_cast<size_t>(p_state.range(0))]);
    const int64_t nBefore = LargestId(env.Store());
    double dOurs = 0, dGpsbabel = 0, dSqlite = 0;
    int nRows = 0;
    std::string strMessage;
    for (auto _ : p_state) {
        dGpsbabel += GpsbabelReads(strPath);
        const TClock::time_point start = TClock::now();
        strMessage = ImportAll(env, strPath, false).strMessage;
        dOurs += Ms(start);
        p_state.PauseTiming();
        {
            CReferenceRows rows(env.Store(), env.Reference(), nBefore);
            nRows = rows.Rows();
            dSqlite += rows.Insert();
        }
        RemoveAbove(env, nBefore);
        p_state.ResumeTiming();
    }
    p_state.SetLabel(strMessage);
    Report(p_state, dOurs, dGpsbabel, dSqlite, nRows);
}
BENCHMARK(BM_ImportNew)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

double Median(std::vector<double> p_ad)
{
    if (p_ad.empty())
        return 0;
    std::sort(p_ad.begin(), p_ad.end());
    const size_t nHalf = p_ad.size() / 2;
    return p_ad.size() % 2 != 0 ? p_ad[nHalf] : (p_ad[nHalf - 1] + p_ad[nHalf]) / 2;
}

// The same file again over what its first import stored: every row a
// duplicate, overwritten with identical values, against importing the file
// new. Both read the same file, and the read is most of either; on a
// shared machine that read drifts by a tenth within seconds, more than the
// two imports differ. So each overwrite is set against the mean of the new
// imports just before and just after it (a drift through the three
// cancels), each of the three follows a read of the file by gpsbabel (none
// meets the caches another's predecessor left), a first import not timed
// comes before them all, and the median of the runs' ratios is reported:
// overwrite_to_new for the whole import, review_overwrite_to_new for what
// follows the read (duplicate search, store, report), where the two differ.
// The reference counts the read by gpsbabel just before each overwrite.
void BM_ImportOverwrite(benchmark::State& p_state)
{
    CEnvironment& env = CEnvironment::Get();
    const std::string strPath = CaseFile(env, kaCases[static_cast<size_t>(p_state.range(0))]);
    const int64_t nBefore = LargestId(env.Store());
    double dOurs = 0, dGpsbabel = 0, dSqlite = 0;
    std::vector<double> adNew, adNewReview, adOver, adOverReview;  // milliseconds of each
    int nRows = 0;
    std::string strMessage;
    // An import new after its read by gpsbabel; the undo items forgotten,
    // the features left stored.
    auto importNew = [&] {
        GpsbabelReads(strPath);
        const TClock::time_point start = TClock::now();
        const SImported imported = ImportAll(env, strPath, false);
        adNew.push_back(Ms(start));
        adNewReview.push_back(imported.dReviewMs);
        env.View().UndoStack()->Clear();
    };
    // The process's first import pays for what it is the first to touch.
    importNew();
    RemoveAbove(env, nBefore);
    adNew.clear();
    adNewReview.clear();
    for (auto _ : p_state) {
        p_state.PauseTiming();
        importNew();
        {
            CReferenceRows rows(env.Store(), env.Reference(), nBefore);
            nRows = rows.Rows();
            dSqlite += rows.Insert();
        }
        p_state.ResumeTiming();
        dGpsbabel += GpsbabelReads(strPath);
        const TClock::time_point start = TClock::now();
        const SImported imported = ImportAll(env, strPath, true);
        adOver.push_back(Ms(start));
        adOverReview.push_back(imported.dReviewMs);
        dOurs += adOver.back();
        strMessage = imported.strMessage;
        p_state.PauseTiming();
        RemoveAbove(env, nBefore);
        p_state.ResumeTiming();
    }
    importNew();
    RemoveAbove(env, nBefore);
    std::vector<double> adRatio, adReviewRatio;
    for (size_t i = 0; i < adOver.size(); ++i) {
        adRatio.push_back(adOver[i] / ((adNew[i] + adNew[i + 1]) / 2));
        adReviewRatio.push_back(adOverReview[i] / ((adNewReview[i] + adNewReview[i + 1]) / 2));
    }
    p_state.SetLabel(strMessage);
    Report(p_state, dOurs, dGpsbabel, dSqlite, nRows);
    p_state.counters["new_ms"] = Median(adNew);
    p_state.counters["overwrite_to_new"] = Median(adRatio);
    p_state.counters["review_overwrite_to_new"] = Median(adReviewRatio);
}
BENCHMARK(BM_ImportOverwrite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(15);

// File > Import of 30 000 waypoints, all stored, then Edit > Undo and the
// collector's pass, ten rounds: the memory in use after each round. The
// first round pays for what it is the first to touch (the summary table's
// and the cache's capacity, the kept statements, the redo item that an
// undo leaves until the next command); from the second round on what is in
// use must stay flat, give or take the summary heap's dead bytes, which wait
// for a compaction up to as many as the live ones or CMemoryTable::kHeapSlack
// (64 KiB), and the scripted window system's logs (under 1 KiB a round).
// Counters: in use after round 1 and round 10 (MiB),
// and the growth per round from round 2 to 10 (KiB).
void BM_ImportUndoMemory(benchmark::State& p_state)
{
    CEnvironment& env = CEnvironment::Get();
    const std::string strPath = CaseFile(env, kaCases[1]);
    std::vector<double> adInUse;
    for (auto _ : p_state) {
        adInUse.clear();
        for (int nRound = 0; nRound < 10; ++nRound) {
            ImportAll(env, strPath, false);
            env.View().OnEditUndo();
            env.View().CollectGarbage();
            adInUse.push_back(testsupport::BytesInUse());
        }
    }
    p_state.counters["round1_mib"] = adInUse.front() / (1 << 20);
    p_state.counters["round10_mib"] = adInUse.back() / (1 << 20);
    p_state.counters["growth_per_round_kib"] = (adInUse.back() - adInUse[1]) / 8 / 1024;
}
BENCHMARK(BM_ImportUndoMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int p_nArgc, char** p_apszArgv)
{
    benchmark::Initialize(&p_nArgc, p_apszArgv);
    if (benchmark::ReportUnrecognizedArguments(p_nArgc, p_apszArgv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CEnvironment::Destroy();
    std::printf("aim: ratio at most %.0f (ours / (gpsbabel reading the file + SQLite inserting the stored rows in one "
                "transaction)); overwrite_to_new (the median of the runs' overwrite / new) at most 1\n",
                kAim);
    return 0;
}
