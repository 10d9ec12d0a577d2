// The profile charts on a 100 000-point timed track: painting the altitude
// chart against stroking its polyline alone, a hover (Locate, the feature's
// tip text) against one path copy, and the five charts of a track whose
// first half shares one time against those of the ordinary track.
#include "BenchSupport.h"

#include "dialogs/Graph.h"
#include "dialogs/TrackProfileCharts.h"
#include "features/DatabaseObjectCollection.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "platform/graphics/BitmapContext.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPoints = 100000;
constexpr int kEast = 1820000, kNorth = 5660000;
// Times are in days: kDay is the start, and each later point adds 10 s (10/86400 of a day), so the
// ordinary track's 100 000 points span about 11.6 days.
constexpr double kDay = 45000;
constexpr int kWidth = 800, kHeight = 500;

CUserFeature* MakeTrack(bool p_bSharedTime)
{
    auto* p = new CUserFeature;
    p->SetType(eFeatureTrack);
    p->SetName("Long walk");
    p->SetProjection(eProjNZTM);
    p->Path()->SetProjection(eProjNZTM);
    p->SetId(1);
    p->SetTrackColor(0x0000C0);
    bench::CRandom random;
    for (int i = 0; i < kPoints; ++i) {
        CWorldPoint pt;
        // In the shared-time track, points 0 to 49 999 all carry exactly kDay. From point 50 000
        // on, the times match the ordinary track, so at i = 50 000 the time jumps straight to kDay
        // + 5.79 days.
        const double dTime = p_bSharedTime && i < kPoints / 2 ? kDay : kDay + i * 10.0 / 86400;
        // East grows by 3 a point, 300 000 in all, and north wobbles by at most 2. Altitude
        // follows a sine between 200 and 800 with a period of about 25 000 points, so the altitude
        // chart has a real shape to draw.
        pt.SetFromProjectedCoordinates(kEast + 3 * i, kNorth + random.Between(-2, 2),
                                       500 + static_cast<int>(300 * std::sin(i / 4000.0)), dTime, eProjNZTM);
        p->AddPathPoint(pt);
    }
    p->SetRoot(p->Path()->First());
    return p;
}

CDatabaseObjectCollection& Track(bool p_bSharedTime)
{
    // Both tracks are built at the first call, whichever flag it passes, since control runs
    // through both declarations. Each call after that returns the same collection.
    static CDatabaseObjectCollection s_ordinary(MakeTrack(false));
    static CDatabaseObjectCollection s_shared(MakeTrack(true));
    return p_bSharedTime ? s_shared : s_ordinary;
}

CUserFeature& Feature()
{
    // Item 0 is the only feature in the ordinary collection, the track from MakeTrack(false). The
    // collection keeps it.
    return *dynamic_cast<CUserFeature*>(Track(false).Item(0));
}

std::unique_ptr<CGraph> AltitudeChart()
{
    COrografOptions options;
    std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&Track(false), &options);
    // The first of the returned charts is taken as the altitude chart, and at() throws if none
    // came back. The other charts are destroyed with the vector.
    return std::move(aCharts.at(0).pGraph);
}

CGraph& DrawnChart()
{
    // The chart is built and drawn once, at 800 by 500, into a bitmap that is then thrown away.
    // Each benchmark that uses it therefore starts from a chart already drawn at that size, and
    // that first draw falls outside their timed loops.
    static std::unique_ptr<CGraph> s_p = [] {
        std::unique_ptr<CGraph> p = AltitudeChart();
        platform::CBitmapContext ctx(kWidth, kHeight, platform::EPixelFormat::kRGBX);
        p->Draw(&ctx, {0, 0, kWidth, kHeight});
        return p;
    }();
    return *s_p;
}

void BM_DrawAltitudeChart(benchmark::State& state)
{
    CGraph& graph = DrawnChart();
    platform::CBitmapContext ctx(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    for (auto _ : state)
        graph.Draw(&ctx, {0, 0, kWidth, kHeight});
}
BENCHMARK(BM_DrawAltitudeChart)->Unit(benchmark::kMillisecond);

// The same series mapped once, stroked alone in its colour and width.
void BM_StrokePolyline_Reference(benchmark::State& state)
{
    CGraph& graph = DrawnChart();
    const CSeries& series = *graph.Series(0);
    std::vector<platform::CPoint2D> apt;
    // Every point is mapped to pixels once, before the loop, so the reference times only setting
    // the stroke and stroking the 100 000-point line.
    for (int i = 0; i < series.Count(); ++i)
        apt.push_back(graph.Map(series.Point(i)->X(), series.Point(i)->Y()));
    platform::CBitmapContext ctx(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    for (auto _ : state) {
        ctx.SetStrokeColor({0.75, 0, 0, 1});
        ctx.SetLineWidth(2);
        ctx.BeginPath();
        ctx.AddLines(apt.data(), static_cast<int>(apt.size()));
        ctx.StrokePath();
    }
}
BENCHMARK(BM_StrokePolyline_Reference)->Unit(benchmark::kMillisecond);

// A hover: the track point under the mouse and the feature's tip there.
void BM_ChartHover(benchmark::State& state)
{
    CGraph& graph = DrawnChart();
    COrografOptions options;
    // The point a third along the series, index 33 333, is used. Below, the hover is placed 3
    // pixels under it, so Locate must find a point near the mouse rather than one exactly under
    // it.
    const CGraphPoint* pPoint = graph.Series(0)->Point(kPoints / 3);
    const platform::CPoint2D pt = graph.Map(pPoint->X(), pPoint->Y());
    CUserFeature& feature = Feature();
    for (auto _ : state) {
        CWorldPoint wpoint;
        CSeries* pSeries = nullptr;
        if (!graph.Locate({pt.x, pt.y + 3}, wpoint, pSeries))
            state.SkipWithError("nothing located");
        std::unique_ptr<CAsciiString> pText(feature.ToolTipText(wpoint.ProjectedPoint(), &options));
        benchmark::DoNotOptimize(pText->GetLength());
    }
}
BENCHMARK(BM_ChartHover)->Unit(benchmark::kMicrosecond);

void BM_PathCopy_Reference(benchmark::State& state)
{
    const CWorldPath& path = *Feature().Path();
    for (auto _ : state) {
        // The whole 100 000-point path is copied on each iteration. That sets the scale a hover is
        // compared against.
        CWorldPath copy = path;
        benchmark::DoNotOptimize(copy.Count());
    }
}
BENCHMARK(BM_PathCopy_Reference)->Unit(benchmark::kMicrosecond);

void FiveCharts(benchmark::State& state, bool p_bSharedTime)
{
    COrografOptions options;
    for (auto _ : state) {
        // The charts are built from scratch on each iteration. Fewer or more than five marks the
        // run as failed.
        std::vector<SProfileChart> aCharts = CreateTrackProfileCharts(&Track(p_bSharedTime), &options);
        if (aCharts.size() != 5)
            state.SkipWithError("not five charts");
    }
}

void BM_FiveCharts_SharedTime(benchmark::State& state)
{
    FiveCharts(state, true);
}
BENCHMARK(BM_FiveCharts_SharedTime)->Unit(benchmark::kMillisecond);

void BM_FiveCharts_Reference(benchmark::State& state)
{
    FiveCharts(state, false);
}
BENCHMARK(BM_FiveCharts_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The reporter keeps each benchmark's time by name, so the ratios below can be worked out
    // after all the runs.
    bench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    struct SRatio {
        const char* szWhat;
        const char* szReference;
        double dGoal;
    };
    for (const SRatio& r : {SRatio{"BM_DrawAltitudeChart", "BM_StrokePolyline_Reference", 1.5},
                            SRatio{"BM_ChartHover", "BM_PathCopy_Reference", 10},
                            SRatio{"BM_FiveCharts_SharedTime", "BM_FiveCharts_Reference", 2}}) {
        const double dReference = reporter.Time(r.szReference);
        // A ratio is printed only when both times are positive, so a benchmark that a filter left
        // out prints nothing. For example, 3 ms against 2 ms prints 1.50 next to its goal. A
        // missed goal changes nothing: main still returns 0.
        if (dReference > 0 && reporter.Time(r.szWhat) > 0)
            printf("%s / %s = %.2f (goal <= %.1f)\n", r.szWhat, r.szReference, reporter.Time(r.szWhat) / dReference,
                   r.dGoal);
    }
    return 0;
}
