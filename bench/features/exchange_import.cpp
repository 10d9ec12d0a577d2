// Importing a 100 000-point track, to NZTM features, from GPX and from FIT.
// References, measured in the same run on the same files: gpsbabel
// converting the GPX file to GPX (aim: ours at least 4 × its speed) and
// gpsbabel reading the FIT file (aim: at least its speed). Each side's
// peak memory is that of a child process doing one import.
//   bench_exchange_import [--points=N] [benchmark flags]
#include "features/DatabaseObjectCollection.h"
#include "features/FitFileParser.h"
#include "features/GPXFileParser.h"
#include "features/UserFeature.h"
#include "foundation/DateTime.h"
#include "platform/system/NumberText.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Lets posix_spawnp pass this process's environment on to gpsbabel.
extern char** environ;

namespace {

// Must be set before Files() first runs: the files are written once with this many points, and
// both importers compare the imported path's length against it.
int g_nPoints = 100000;

// The folder is declared first, so it is constructed before the path members that call File() on
// it.
struct SFiles {
    testsupport::CTempFolder folder;
    std::string strGpx = folder.File("track.gpx");
    std::string strFit = folder.File("track.fit");
    std::string strOut = folder.File("out.gpx");
    bool bReady = false;
};

// Writes the files on the first call; if the gpsbabel conversion fails, bReady stays false and
// every later call writes both files again.
SFiles& Files()
{
    static SFiles files;
    if (files.bReady)
        return files;
    std::string str = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n  <trk>\n    <name>Long day</name>\n"
                      "    <trkseg>\n";
    for (int i = 0; i < g_nPoints; ++i) {
        // Points are one second apart, since one day is 86400 seconds.
        std::unique_ptr<CAsciiString> pstrTime(COleDateTime(40179.0 + i / 86400.0).FormatUTC());
        // Latitude falls and longitude rises by 1e-5 degrees per point. Elevation runs from 100 m
        // up to 449.3 m and restarts every 500 points; for example, i = 501 gives 100.7.
        str += platform::FormatNumber("      <trkpt lat=\"%.9f\" lon=\"%.9f\">\n        <ele>%.3f</ele>\n",
                                      -41.0 - i * 1e-5, 174.0 + i * 1e-5, 100 + (i % 500) * 0.7) +
               "        <time>" + std::string(*pstrTime) + "Z</time>\n      </trkpt>\n";
    }
    str += "    </trkseg>\n  </trk>\n</gpx>\n";
    testsupport::WriteWholeFile(files.strGpx, str);
    // The FIT file is converted from the GPX file, so both benchmarks import the same track.
    const std::string strConvert = "gpsbabel -t -i gpx -f " + files.strGpx + " -o garmin_fit -F " + files.strFit;
    files.bReady = std::system(strConvert.c_str()) == 0;
    return files;
}

struct SRun {
    double dSeconds = 0;
    double dPeakMB = 0;
    bool bOk = false;
};

// Runs the function in a child process: its wall time and peak memory.
SRun InChild(std::function<bool()> const& p_fn)
{
    // bOk starts false, so a failed fork or wait reports a failed run.
    SRun run;
    // The clock starts before fork, so the time includes creating and reaping the child.
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(p_fn() ? 0 : 1);
    int nStatus = 0;
    struct rusage usage{};
    if (pid < 0 || wait4(pid, &nStatus, 0, &usage) != pid)
        return run;
    run.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // On Linux ru_maxrss is in kilobytes; for example, 204800 becomes 200 MB. wait4 reports only
    // this child's usage.
    run.dPeakMB = usage.ru_maxrss / 1024.0;
    run.bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return run;
}

bool Gpsbabel(std::vector<std::string> p_astr)
{
    p_astr.insert(p_astr.begin(), "gpsbabel");
    std::vector<char*> apsz;
    // p_astr is held by value, so the char pointers stay valid until the spawn and wait are done.
    for (std::string& str : p_astr)
        apsz.push_back(str.data());
    apsz.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to /dev/null, so output that has no -F file does not reach the
    // benchmark's output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int nError = posix_spawnp(&pid, "gpsbabel", &actions, nullptr, apsz.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    // A failed spawn, a failed wait, a signal or a nonzero exit all give false.
    return nError == 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// Reads the file and brings its features to NZTM; true when there are points.
bool ImportGpx(std::string const& p_strPath)
{
    CDatabaseObjectCollection features(CUserFeature::Class(), nullptr);
    // A non-empty result from ReadFile means an error. The file must give exactly one feature, the
    // track.
    if (!CGPXFileParser::ReadFile(p_strPath.c_str(), false, &features, false).IsEmpty() || features.Count() != 1)
        return false;
    auto* pTrack = static_cast<CUserFeature*>(features.Item(0));
    pTrack->SetProjection(eProjNZTM);
    // True only when every written point was imported.
    return pTrack->Path()->Count() == g_nPoints;
}

bool ImportFit(std::string const& p_strPath)
{
    CDatabaseObjectCollection features(CUserFeature::Class(), nullptr);
    CFitFileParser parser;
    if (!parser.Parse(&features, p_strPath.c_str(), nullptr).IsEmpty() || features.Count() != 1)
        return false;
    auto* pTrack = static_cast<CUserFeature*>(features.Item(0));
    pTrack->SetProjection(eProjNZTM);
    return pTrack->Path()->Count() == g_nPoints;
}

void Compare(benchmark::State& p_state, std::function<bool()> const& p_fnOurs, std::function<bool()> const& p_fnTheirs,
             double p_dGoal)
{
    if (!Files().bReady) {
        p_state.SkipWithError("no test files (gpsbabel missing?)");
        return;
    }
    SRun ours, theirs;
    // Each side runs in a fresh child every iteration, so neither its caches nor its peak memory
    // carry over into the next run.
    for (auto _ : p_state) {
        ours = InChild(p_fnOurs);
        theirs = InChild(p_fnTheirs);
        if (!ours.bOk || !theirs.bOk) {
            p_state.SkipWithError("an import failed");
            return;
        }
        // The reported iteration time is only our child's wall time.
        p_state.SetIterationTime(ours.dSeconds);
    }
    // The counters hold the last iteration's values.
    p_state.counters["ours_s"] = ours.dSeconds;
    p_state.counters["gpsbabel_s"] = theirs.dSeconds;
    // For example, gpsbabel at 2.0 s against ours at 0.4 s gives 5.0, which meets a goal of 4.
    p_state.counters["speed_ratio"] = theirs.dSeconds / ours.dSeconds;
    p_state.counters["goal_ratio"] = p_dGoal;
    p_state.counters["ours_peak_MB"] = ours.dPeakMB;
    p_state.counters["gpsbabel_peak_MB"] = theirs.dPeakMB;
}

void BM_GpxImportAgainstGpsbabelGpxToGpx(benchmark::State& p_state)
{
    Compare(
        p_state, [] { return ImportGpx(Files().strGpx); },
        [] { return Gpsbabel({"-t", "-i", "gpx", "-f", Files().strGpx, "-o", "gpx", "-F", Files().strOut}); }, 4.0);
}
BENCHMARK(BM_GpxImportAgainstGpsbabelGpxToGpx)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FitImportAgainstGpsbabelReadingFit(benchmark::State& p_state)
{
    Compare(
        p_state, [] { return ImportFit(Files().strFit); },
        [] { return Gpsbabel({"-t", "-i", "garmin_fit", "-f", Files().strFit}); }, 1.0);
}
BENCHMARK(BM_FitImportAgainstGpsbabelReadingFit)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int p_nArgc, char** p_pArgv)
{
    // The point count is read before any benchmark runs, so it applies to the files Files()
    // writes.
    for (int i = 1; i < p_nArgc; ++i)
        if (std::strncmp(p_pArgv[i], "--points=", 9) == 0)
            g_nPoints = std::atoi(p_pArgv[i] + 9);
    benchmark::Initialize(&p_nArgc, p_pArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
