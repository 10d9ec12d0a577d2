// A 1920 x 1080 raster view zoomed far out over a national-sized series:
// 250 x 140 tiles (35 000, every tile file a hard link of one demo tile),
// at the two smallest zoom steps its Series row allows (2 % and 5 %). Each
// iteration makes a new view, paints it whole (every tile read and
// decoded: the reference), moves it 100 points as a drag does and paints it
// whole again, then once more without moving. Counters: the tiles the first
// two paints read and decoded, the times in milliseconds and the second
// against the first (aimed at 1/4 or less): the second paint reads only the
// tiles the drag uncovered. What the cache
// then holds: its tiles and what they weigh.
#include "display/OrografViewPort.h"
#include "mapdata/DecodedTiles.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"

#include "BenchSupport.h"
#include "DemoBench.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kColumns = 250, kRows = 140;
constexpr int kDrag = 100;

using SDemo = bench::SDemoInstallation;

// The demo installation, for its Series table and one tile file.
SDemo& Demo()
{
    static SDemo s_demo;
    static const bool s_bMade = bench::MakeDemoInstallation(s_demo, "bench_zoomed_out_drag", "Demo Topo50");
    (void)s_bMade;
    return s_demo;
}

// The demo Topo50's row rooted elsewhere, every tile of the grid a link of
// one demo tile; its row allows 2 %.
struct SLargeSeries {
    bench::SRemovedFolder root;
    CSourceMap series;
    std::string strError;
    int nTiles = 0;
};

CProjectedPoint TileCentre(const CSourceMap& p_series, int p_nColumn, int p_nRow)
{
    const int nMetres = p_series.SourceSegmentSize().X();
    return CProjectedPoint(p_series.Origin().East() + nMetres * p_nColumn + nMetres / 2,
                           p_series.Origin().North() - nMetres * p_nRow - nMetres / 2);
}

SLargeSeries* LargeSeries(benchmark::State& p_state)
{
    static SLargeSeries s_large;
    static const bool s_bMade = [] {
        SDemo* pDemo = &Demo();
        if (!pDemo->strError.empty()) {
            s_large.strError = pDemo->strError;
            return false;
        }
        const std::string strTile(pDemo->series.SegmentFileName(TileCentre(pDemo->series, 1, 1)));
        s_large.root.strPath =
            (std::filesystem::temp_directory_path() / ("bench_zoomed_out_drag.large." + std::to_string(getpid())))
                .string();
        for (int i = 0; i < pDemo->table.Count(); ++i)
            if (pDemo->table.AsString(i, "sSeriesName").CompareNoCase("Demo Topo50") == 0)
                s_large.series.LoadFromMemoryTable(&pDemo->table, i);
        s_large.series.SetPath(s_large.root.strPath.c_str());
        s_large.series.SetMinScale(eScaling2);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const std::filesystem::path target(
                    static_cast<const char*>(s_large.series.PrimarySegmentFileName(TileCentre(s_large.series, c, r))));
                std::error_code error;
                std::filesystem::create_directories(target.parent_path(), error);
                std::filesystem::create_hard_link(strTile, target, error);
                if (error)
                    std::filesystem::copy_file(strTile, target, error);
                if (error) {
                    s_large.strError = "cannot write " + target.string() + ": " + error.message();
                    return false;
                }
                ++s_large.nTiles;
            }
        return true;
    }();
    (void)s_bMade;
    if (s_large.strError.empty())
        return &s_large;
    p_state.SkipWithError(s_large.strError.c_str());
    return nullptr;
}

// Argument: 0 for the series' smallest step, 1 for the next.
void BM_ZoomedOutDrag(benchmark::State& p_state)
{
    SLargeSeries* pLarge = LargeSeries(p_state);
    if (!pLarge)
        return;
    CSourceMap& series = pLarge->series;
    const EScaling eStep = static_cast<EScaling>(series.MinScale() + p_state.range(0));
    const CProjectedPoint ptMiddle = TileCentre(series, kColumns / 2, kRows / 2);
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kPremultipliedARGB);
    double dFirstNs = 0, dSecondNs = 0, dRepaintNs = 0;
    int nFirstLoaded = 0, nSecondLoaded = 0, nCached = 0;
    double dCacheMB = 0;
    QElapsedTimer timer;
    for (auto _ : p_state) {
        series.DecodedTiles().Clear();
        COrografViewPort view(&series);
        view.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
        view.SetScale(eStep, true);
        view.SetCenter(ptMiddle);
        timer.start();
        view.Draw(&picture, false, view.CGViewPort());
        dFirstNs += static_cast<double>(timer.nsecsElapsed());
        nFirstLoaded = view.SegmentsLoaded();
        view.Move(kDrag, 0);
        timer.start();
        view.Draw(&picture, false, view.CGViewPort());
        dSecondNs += static_cast<double>(timer.nsecsElapsed());
        nSecondLoaded = view.SegmentsLoaded();
        // Once more where it is, every tile cached (as when a window over
        // the map goes away).
        timer.start();
        view.Draw(&picture, false, view.CGViewPort());
        dRepaintNs += static_cast<double>(timer.nsecsElapsed());
        nCached = view.CacheCount();
        dCacheMB = static_cast<double>(view.ApproxMemoryUsed()) / 1e6;
    }
    const double dN = static_cast<double>(p_state.iterations());
    p_state.counters["step_percent"] = ScalingAsDouble(eStep) * 100;
    p_state.counters["series_tiles"] = pLarge->nTiles;
    p_state.counters["cached_tiles"] = nCached;
    p_state.counters["cache_mb"] = dCacheMB;
    p_state.counters["first_loaded"] = nFirstLoaded;
    p_state.counters["second_loaded"] = nSecondLoaded;
    p_state.counters["first_ms"] = dFirstNs / dN / 1e6;
    p_state.counters["second_ms"] = dSecondNs / dN / 1e6;
    p_state.counters["second_per_first"] = dFirstNs > 0 ? dSecondNs / dFirstNs : 0;
    p_state.counters["repaint_ms"] = dRepaintNs / dN / 1e6;
}

}  // namespace

BENCHMARK(BM_ZoomedOutDrag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
