// The vector view of the demo database series at 1920 x 1080 and 100 %,
// each figure beside its reference in the same run:
// - placing the names of the densest tile (the label manager's work for one
//   tile) against loading and drawing that tile as the loaders do (goal: at
//   most a tenth);
// - a cold full repaint (a new view: every tile read, decoded and drawn on
//   the loader threads) against the same paint with every tile loaded on
//   the painting thread (goal: a speed-up of at least half of
//   min(4, processors));
// - a warm full repaint (tiles pinned, both bitmaps and every label done
//   again), and a 100-point drag step (Move and Draw with the ring
//   preloaded, painting the uncovered strip as the window's pan has it
//   painted, and the whole view for comparison) against it (goal: at most a
//   fifth).
#include "display/NameManager.h"
#include "display/VectorMapViewPort.h"
#include "foundation/MemoryTable.h"
#include "mapdata/MapSegment.h"
#include "mapdata/MapSegmentManager.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/Folders.h"
#include "platform/system/SystemInfo.h"

#include "BenchSupport.h"
#include "DemoBench.h"
#include "DemoMaps.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
const CProjectedPoint kCentre(1692000, 5650000);

struct SDemo : bench::SDemoInstallation {
    std::string strDensestKey;
};

SDemo& Demo()
{
    static SDemo s_demo;
    static const bool s_bMade = [] {
        if (!bench::MakeDemoInstallation(s_demo, "bench_vector_repaint", "Demo Vector50 Database"))
            return false;
        s_demo.series.OpenDatabase();
        // The tile with the most names.
        size_t nMost = 0;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) {
                const CProjectedPoint pt(1682000 + 4000 * c, 5658000 - 4000 * r);
                std::unique_ptr<CMapSegment> pTile(
                    s_demo.series.MapSegment(pt, CSize(400, 400), false, false, false, kDrawLayer2));
                pTile->Load(false, false);
                if (pTile->FeatureList().size() > nMost) {
                    nMost = pTile->FeatureList().size();
                    s_demo.strDensestKey = pTile->RecordKey();
                }
            }
        return true;
    }();
    (void)s_bMade;
    return s_demo;
}

SDemo* DemoOrSkip(benchmark::State& p_state)
{
    return bench::DemoOrSkip(Demo(), p_state) ? &Demo() : nullptr;
}

std::unique_ptr<CVectorMapViewPort> Place(CSourceMap& p_series)
{
    auto pView = std::make_unique<CVectorMapViewPort>(&p_series);
    pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    pView->SetScale(eScaling100, true);
    pView->SetCenter(kCentre);
    return pView;
}

std::unique_ptr<CMapSegment> DensestTile(SDemo& p_demo)
{
    return std::unique_ptr<CMapSegment>(
        p_demo.series.MapSegment(p_demo.strDensestKey.c_str(), CSize(400, 400), false, false, false, kDrawLayer2));
}

void BM_PlaceNames_DensestTile(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    std::unique_ptr<CMapSegment> pTile = DensestTile(*pDemo);
    pTile->Load(false, false);
    auto pView = Place(pDemo->series);
    int nLabels = 0;
    for (auto _ : p_state) {
        CNameManager names(pView.get());
        names.LoadSegmentText(pTile.get());
        nLabels = names.LabelsMade();
    }
    p_state.counters["names"] = static_cast<double>(pTile->FeatureList().size());
    p_state.counters["labels"] = nLabels;
}

void BM_LoadAndDrawDensestTile_Reference(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    for (auto _ : p_state) {
        std::unique_ptr<CMapSegment> pTile = DensestTile(*pDemo);
        pTile->Load(false, false);
        benchmark::DoNotOptimize(pTile->Image().IsNull());
    }
}

void BM_VectorRepaint_Cold(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    const bool bSerial = p_state.range(0) == 1;
    int nLoaders = 0;
    for (auto _ : p_state) {
        auto pView = Place(pDemo->series);
        // The paint alone: no ring preloaded after it.
        pView->SetCacheSegments(false);
        if (bSerial)
            pView->SegmentManager()->SetThreadStarter([](void* (*)(void*), void*) { return false; });
        pView->Draw(&picture, false, pView->CGViewPort());
        nLoaders = std::max(nLoaders, pView->SegmentManager()->LoadersStarted());
    }
    p_state.counters["processors"] = static_cast<double>(platform::ProcessorCount());
    p_state.counters["most_loaders"] = nLoaders;
}

void BM_VectorRepaint_Warm(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    auto pView = Place(pDemo->series);
    pView->Draw(&picture, false, pView->CGViewPort());
    for (auto _ : p_state) {
        // The same centre again: both bitmaps and every label from scratch.
        pView->SetCenter(kCentre);
        pView->Draw(&picture, false, pView->CGViewPort());
    }
    p_state.counters["tiles"] = pView->SegmentManager()->PinnedCount();
}

// A drag step: the view moves 100 points left or right over the preloaded
// ring and paints. Arg 1: as the window's pan does it, which scrolls its own
// pixels and has only the uncovered strip painted; arg 0: the whole view
// painted again.
void BM_VectorDragStep(benchmark::State& p_state)
{
    SDemo* pDemo = DemoOrSkip(p_state);
    if (!pDemo)
        return;
    const bool bStripOnly = p_state.range(0) == 1;
    platform::CBitmapContext picture(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    auto pView = Place(pDemo->series);
    pView->Draw(&picture, false, pView->CGViewPort());
    pView->SegmentManager()->WaitForPreloader();
    int nStep = 100;
    const int nFullBefore = pView->FullRebuilds(), nBasicBefore = pView->BasicRebuilds();
    for (auto _ : p_state) {
        pView->Move(nStep, 0);
        const platform::CRect2D rectStrip =
            nStep > 0 ? platform::CRect2D(0, 0, nStep, kHeight) : platform::CRect2D(kWidth + nStep, 0, -nStep, kHeight);
        pView->Draw(&picture, false, bStripOnly ? rectStrip : pView->CGViewPort());
        nStep = -nStep;  // back and forth over the preloaded ring
    }
    // A step renders only its strip: no bitmap is rebuilt whole.
    p_state.counters["basic"] =
        benchmark::Counter(pView->BasicRebuilds() - nBasicBefore, benchmark::Counter::kAvgIterations);
    p_state.counters["full"] =
        benchmark::Counter(pView->FullRebuilds() - nFullBefore, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_PlaceNames_DensestTile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadAndDrawDensestTile_Reference)->Unit(benchmark::kMicrosecond)->UseRealTime();
// 1: every tile on the painting thread (the reference); 0: the loader threads.
BENCHMARK(BM_VectorRepaint_Cold)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorRepaint_Warm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorDragStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
