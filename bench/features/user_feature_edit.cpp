// The editing and text members on a 100 000-point track (10 m apart, timed at
// 5 km/h, a gap of a day after every 100 points): a pencil step, a nudge, a
// tool tip and a time split into 1 000 sections, each against one copy of
// the track's path. None may grow with the track's length squared: the goal
// is each within 10 times the copy.
#include "BenchSupport.h"

#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kPoints = 100000;
constexpr int kSection = 100;
constexpr int kEast = 1600000, kNorth = 4900000;

// North along a gentle zigzag (1 000 km of New Zealand), so the path has
// turns to smooth.
std::unique_ptr<CUserFeature> MakeTrack()
{
    auto p = std::make_unique<CUserFeature>();
    p->SetType(eFeatureTrack);
    p->SetName("Long track");
    CWorldPoint root;
    root.SetFromProjectedCoordinates(kEast, kNorth, 0, 0, eProjNZTM);
    p->SetRoot(root);
    p->SetProjection(eProjNZTM);
    double t = 40000;
    for (int i = 0; i < kPoints; ++i) {
        CWorldPoint pt;
        pt.SetFromProjectedCoordinates(kEast + (i % 20 < 10 ? i % 20 : 20 - i % 20), kNorth + 10 * i, 500 + i % 300, t,
                                       eProjNZTM);
        p->AddPathPoint(pt);
        t += (i + 1) % kSection == 0 ? 1 : 10.0 / 120000;
    }
    return p;
}

CUserFeature& Track()
{
    static std::unique_ptr<CUserFeature> s_p = MakeTrack();
    return *s_p;
}

void BM_PathCopy_Reference(benchmark::State& state)
{
    CWorldPath* pPath = Track().Path();
    for (auto _ : state) {
        CWorldPath copy(*pPath);
        benchmark::DoNotOptimize(copy.Count());
    }
}
BENCHMARK(BM_PathCopy_Reference)->Unit(benchmark::kMicrosecond);

void BM_PencilStep(benchmark::State& state)
{
    std::unique_ptr<CUserFeature> p = MakeTrack();
    CProjectedRect rect;
    // 100 m on from the last point each drag event (three 30 m steps),
    // turning a quarter each time so the pen stays in one place.
    static const int kTurns[4][2] = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
    int i = 0;
    for (auto _ : state) {
        const CWorldPoint last = p->Path()->Last();
        const CProjectedPoint pen(last.East() + kTurns[i % 4][0], last.North() + kTurns[i % 4][1]);
        ++i;
        rect.Set(pen.East(), pen.North());
        benchmark::DoNotOptimize(p->ExtendDrawing(nullptr, pen, rect, 30, 400));
    }
    if (p->Path()->Count() < kPoints + 3 * i)
        state.SkipWithError("the pencil drew nothing");
}
BENCHMARK(BM_PencilStep)->Unit(benchmark::kMicrosecond);

void BM_Nudge(benchmark::State& state)
{
    std::unique_ptr<CUserFeature> p = MakeTrack();
    CProjectedRect rect;
    int i = 0;
    for (auto _ : state) {
        // Somewhere new along the middle of the track each time, 50 m off it.
        const int nNorth = kNorth + 10 * (kPoints / 4 + (i++ % 5000) * 10);
        benchmark::DoNotOptimize(p->NudgeDrawingNew(nullptr, CProjectedPoint(kEast + 50, nNorth), rect, 100));
    }
}
BENCHMARK(BM_Nudge)->Unit(benchmark::kMicrosecond);

void BM_ToolTip(benchmark::State& state)
{
    COrografOptions options;
    CUserFeature& track = Track();
    for (auto _ : state) {
        CAsciiString* pstr = track.ToolTipText(CProjectedPoint(kEast + 3, kNorth + 10 * kPoints / 2), &options);
        benchmark::DoNotOptimize(pstr->GetLength());
        delete pstr;
    }
}
BENCHMARK(BM_ToolTip)->Unit(benchmark::kMicrosecond);

void BM_TimeSplit(benchmark::State& state)
{
    CUserFeature& track = Track();
    for (auto _ : state) {
        CDatabaseObjectCollection* pSections = track.TimeSplit(2);
        if (pSections->Count() != kPoints / kSection)
            state.SkipWithError(("wrong number of sections: " + std::to_string(pSections->Count())).c_str());
        delete pSections;
    }
}
BENCHMARK(BM_TimeSplit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double dCopy = reporter.Time("BM_PathCopy_Reference");
    for (char const* sz : {"BM_PencilStep", "BM_Nudge", "BM_ToolTip", "BM_TimeSplit"})
        if (dCopy > 0 && reporter.Time(sz) > 0)
            printf("%s / path copy = %.2f (goal <= 10)\n", sz, reporter.Time(sz) / dCopy);
    return 0;
}
