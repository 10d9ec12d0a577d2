// 1 000 tracks of 1 000 points over a 1920 × 1080 view of the demo Topo50,
// drawn by the view's DrawUserFeatures (features loaded from the store
// through the summary table, brought into the view's projection, bounds
// tested, stroked in batches of 60 points), against the same polylines
// stroked once each on the same bitmap context.
#include "BenchSupport.h"
#include "StoreBenchSupport.h"

#include "display/BaseOrografViewPort.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/BitmapContext.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 1000;
constexpr int kTrackPoints = 1000;
constexpr int kWidth = 1920, kHeight = 1080;

// The store, the summary table and the view, made once.
struct SScene {
    // Everything is built under the first call to Scene(). If the resource variable is unset or
    // Series.dat fails to load, the constructor returns before the store, table or view is made.
    SScene()
    {
        CMemoryTable series("Series");
        const char* szResources = std::getenv("OROGRAF_RESOURCES");
        if (!szResources || !series.LoadFromBinFile((std::string(szResources) + "/Series.dat").c_str(), nullptr))
            return;
        // Every series row named "Demo Topo50" is loaded into the map, in table order.
        for (int i = 0; i < series.Count(); ++i)
            if (series.AsString(i, "sSeriesName") == "Demo Topo50")
                map.LoadFromMemoryTable(&series, i);
        manager.InitDatabase((storebench::Folder("bench_user_feature_draw") + "/ours").c_str());
        CByteStream header;
        // The summary table's header has five integer fields: the id and the four bounds written
        // per track below.
        header.WriteInteger(5);
        for (char const* sz : {"Id", "Left", "Top", "Right", "Bottom"}) {
            header.WriteShort(eftInteger);
            header.WriteRawMBSString(sz);
        }
        header.SetPosition(0);
        table.LoadFromStreamReader(&header, nullptr);
        pView = std::make_unique<CBaseOrografViewPort>(&map);
        pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
        // The view is fixed at 1920 × 1080 with a set scale and centre, so the random tracks, made
        // in client pixels, fall within it.
        pView->SetScale(eScaling100, true);
        pView->SetCenter(CProjectedPoint(1691237, 5650411));
        pView->SetObjectManager(&manager);
        pView->SetUserFeatures(&table);
        bench::CRandom random;
        for (int t = 0; t < kTracks; ++t) {
            auto* pTrack = new CUserFeature();
            pTrack->SetType(eFeatureTrack);
            pTrack->SetLineStyle(eLineStyleNormal);
            pTrack->SetTrackColor(0x00A000);
            pTrack->SetDontShowNameOnMap(true);
            double x = random.Between(0, kWidth), y = random.Between(0, kHeight);
            for (int k = 0; k < kTrackPoints; ++k) {
                // This is a random walk in client pixels, with steps of −6 to 6 on each axis,
                // clamped to the view's edges. Each point is then taken back to projected and
                // world coordinates.
                x = std::min<double>(kWidth, std::max(0.0, x + random.Between(-6, 6)));
                y = std::min<double>(kHeight, std::max(0.0, y + random.Between(-6, 6)));
                CProjectedPoint pt;
                pView->ClientToProjected(platform::CPoint2D{x, y}, pt);
                CWorldPoint ptWorld;
                ptWorld.SetFromProjectedCoordinates(pt, 0, 0, eProjNZTM);
                pTrack->AddPathPoint(ptWorld);
            }
            pTrack->SetRoot(pTrack->First());
            // The id comes from the manager before Commit saves the track to the store.
            pTrack->SetId(static_cast<uint32_t>(manager.GetNextId(1)));
            pTrack->SetObjectManager(&manager);
            pTrack->Commit(eMaintainSave);
            // Bounds are computed after saving. Each summary row holds the id and these four
            // bounds, each written as an int.
            pTrack->CalcBounds();
            CByteStream record;
            for (int64_t n : {static_cast<int64_t>(pTrack->Id()), pTrack->Left(), pTrack->Top(), pTrack->Right(),
                              pTrack->Bottom()})
                record.WriteInteger(static_cast<int>(n));
            record.SetPosition(0);
            table.AddRecord(&record);
            // The reference's polyline: the same bitmap points.
            std::vector<platform::CPoint2D> vPoints;
            CWorldPath* pPath = pTrack->Path();
            // The projection is set before converting, so the reference's bitmap points come from
            // the same projection the view draws in.
            pPath->SetProjection(eProjNZTM);
            for (int k = 0; k < pPath->Count(); ++k) {
                vPoints.emplace_back();
                pView->WorldToBitmapClient(pPath->Item(static_cast<unsigned long>(k)), vPoints.back());
            }
            vvPolylines.push_back(std::move(vPoints));
        }
        // Loaded only after every track has been saved and has its summary row.
        pView->LoadUserFeatures();
    }
    ~SScene()
    {
        // The view is destroyed before the store's folder is removed.
        pView.reset();
        std::filesystem::remove_all(storebench::Folder("bench_user_feature_draw"));
    }

    CSourceMap map;
    COrografObjectManager manager;
    CMemoryTable table{"User features"};
    std::unique_ptr<CBaseOrografViewPort> pView;
    std::vector<std::vector<platform::CPoint2D>> vvPolylines;
};

SScene& Scene()
{
    // Built on first use and shared by both benchmarks, so setup is never timed.
    static SScene s_scene;
    return s_scene;
}

void BM_DrawUserFeatures(benchmark::State& state)
{
    SScene& scene = Scene();
    // The context is made once per benchmark, outside the timed loop.
    platform::CBitmapContext context(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    for (auto _ : state)
        scene.pView->DrawUserFeatures(&context, platform::CRect2D(0, 0, kWidth, kHeight));
}
BENCHMARK(BM_DrawUserFeatures)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_StrokePolylines_Reference(benchmark::State& state)
{
    SScene& scene = Scene();
    platform::CBitmapContext context(kWidth, kHeight, platform::EPixelFormat::kRGBX);
    // Stroke width is the view's pixel size for 14 projected units, but never less than 1 pixel.
    const int nWidth = std::max(1, scene.pView->ProjectedToBitmapClientY(14.0));
    for (auto _ : state) {
        for (auto const& vPoints : scene.vvPolylines) {
            context.SetStrokeColor(platform::CColor::FromBGR(0x00A000));
            context.SetLineWidth(nWidth);
            context.BeginPath();
            context.AddLines(vPoints.data(), static_cast<int>(vPoints.size()));
            context.StrokePath();
        }
    }
}
BENCHMARK(BM_StrokePolylines_Reference)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv)
{
    // The application object is created first and lives through every benchmark.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // MinTime(2) adds the "/min_time:2.000" suffix to each benchmark name, so the reporter is
    // asked for those full names.
    const double dOurs = reporter.Time("BM_DrawUserFeatures/min_time:2.000");
    const double dReference = reporter.Time("BM_StrokePolylines_Reference/min_time:2.000");
    if (dOurs > 0 && dReference > 0)
        printf("DrawUserFeatures / stroked polylines = %.2f (goal <= 1.5)\n", dOurs / dReference);
    return 0;
}
