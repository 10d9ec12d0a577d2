// A flight along the demo walk (the demo features: hut to hut over the demo
// Topo50, the walk drawn on the tiles) drawn off screen (EGL on llvmpipe) at
// 1024 x 768: each frame the display takes the next scene the flying thread
// queued and draws it, its tiles loading on the way; beside frames of one
// textured quad of the view's size (goal: a flight frame within 6 of them).
// And one travel step of a run between two scenes (building the scene)
// beside a frame of that scene, tiles loaded (goal: under half a frame).
#include "Terrain3DBenchSupport.h"

#include "BenchSupport.h"
#include "DemoMaps.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "terrain3d/3DOrografViewPort.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

std::filesystem::path FeatureFolder()
{
    return std::filesystem::temp_directory_path() / ("bench_flight_frames." + std::to_string(getpid()));
}

// Members in the order they may go: the view (joining its flight) before
// the features, options and clock it reads, the painter's context last.
struct SFlight {
    std::atomic<double> dNow{1000};
    std::string strError;
    std::unique_ptr<scenerender::CScenePainter> pPainter;
    std::unique_ptr<COrografObjectManager> pManager;
    scenerender::CSceneFeatures features;
    std::unique_ptr<C3DOrografViewPort> pView;
    CUserFeature* pWalk = nullptr;
};

SFlight* FlightOrSkip(benchmark::State& p_state)
{
    static SFlight s_flight;
    CSourceMap* pSeries = bench3d::DemoTopo50OrSkip(p_state);
    if (!pSeries)
        return nullptr;
    if (!s_flight.pPainter && s_flight.strError.empty()) {
        s_flight.pPainter = scenerender::CScenePainter::Create(kWidth, kHeight, s_flight.strError);
        const std::string strFolder = FeatureFolder().string();
        std::filesystem::create_directories(strFolder);
        bool bMade = false;
        auto pView = std::make_unique<C3DOrografViewPort>(pSeries, false);
        s_flight.pManager = std::make_unique<COrografObjectManager>(CUserFeature::Class());
        // The options the features hand the view fly at 38 degrees, 2000 m
        // and speed 1000.
        if (s_flight.pPainter &&
            demo::WriteDemoFeatures(strFolder.c_str(), std::getenv("OROGRAF_RESOURCES"), bMade, s_flight.strError) &&
            s_flight.features.Open(strFolder.c_str(), *pView, s_flight.strError) &&
            s_flight.pManager->InitDatabase(strFolder.c_str()) &&
            (s_flight.pWalk = demo::FindDemoWalk(*s_flight.pManager))) {
            // Every scene has had its time by the next frame.
            pView->SetClock([] { return s_flight.dNow = s_flight.dNow + 1; });
            pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
            CWorldPoint wptStart = (*s_flight.pWalk->Path())[0];
            wptStart.SetProjection(pSeries->Projection());
            C3DVector direction(0, 400, -500, 0);
            pView->SetInitialScene(wptStart.ProjectedPoint(), 2000, &direction, nullptr);
            s_flight.pView = std::move(pView);
        } else {
            s_flight.pPainter.reset();
            if (s_flight.strError.empty())
                s_flight.strError = "no demo walk in " + strFolder;
        }
    }
    if (!s_flight.pPainter) {
        p_state.SkipWithError(s_flight.strError.c_str());
        return nullptr;
    }
    return &s_flight;
}

void BM_FlightFrames(benchmark::State& p_state)
{
    SFlight* p = FlightOrSkip(p_state);
    if (!p)
        return;
    int nFlights = 0;
    for (auto _ : p_state) {
        // A frame waits for the next scene, as the display shows them all.
        while (p->pView->WaitingSceneCount() == 0) {
            if (!p->pView->Flying()) {
                p_state.PauseTiming();
                p->pView->ReapFlight();
                p->pView->FlyFeature(p->pWalk, 0, p->pWalk->Path()->Count() - 1);
                ++nFlights;
                p_state.ResumeTiming();
            }
            std::this_thread::yield();
        }
        p->pView->Render3D();
        p->pPainter->Finish();
    }
    p_state.counters["flights"] = nFlights;
    p_state.counters["fps"] = benchmark::Counter(static_cast<double>(p_state.iterations()), benchmark::Counter::kIsRate);
}

// The reference: one quad over the view with a view-sized texture, kept.
void BM_ReferenceOneTexturedQuad(benchmark::State& p_state)
{
    SFlight* p = FlightOrSkip(p_state);
    if (!p)
        return;
    bench3d::TexturedQuadFrames(p_state, *p->pPainter, kWidth, kHeight);
}

// One travel step: the scene 15 m on, built with its tiles chosen.
void BM_TravelStep(benchmark::State& p_state)
{
    SFlight* p = FlightOrSkip(p_state);
    if (!p)
        return;
    scenerender::SCamera camera = bench3d::DemoCamera();
    int i = 0;
    for (auto _ : p_state) {
        CProjectedPoint pt(camera.ptLookAt.East() + 15 * (i++ % 2), camera.ptLookAt.North());
        C3DVector v = camera.vDirectionToEye;
        std::unique_ptr<C3DScene> pScene(p->pView->CreateScene(pt, nullptr, 500, camera.nClearance, &v));
        benchmark::DoNotOptimize(pScene.get());
    }
}

// The reference: a frame of that scene, its tiles loaded and kept.
void BM_ReferenceFrameOfTheStep(benchmark::State& p_state)
{
    SFlight* p = FlightOrSkip(p_state);
    if (!p)
        return;
    scenerender::SCamera camera = bench3d::DemoCamera();
    C3DVector v = camera.vDirectionToEye;
    std::unique_ptr<C3DScene> pScene(p->pView->CreateScene(camera.ptLookAt, nullptr, 500, camera.nClearance, &v));
    pScene->StartSegmentLoading();
    p->pPainter->DrawScene(*pScene, true);
    p->pPainter->Finish();
    for (auto _ : p_state) {
        p->pPainter->DrawScene(*pScene, true);
        p->pPainter->Finish();
    }
}

}  // namespace

BENCHMARK(BM_ReferenceOneTexturedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
// Enough frames for the whole walk (about 550 scenes) and the start of the
// next flight.
BENCHMARK(BM_FlightFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(800);
BENCHMARK(BM_ReferenceFrameOfTheStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TravelStep)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::CRatioReporter reporter;
    bench::RunGuiBenchmarks(argc, argv, &reporter);
    const double dQuad = reporter.Time("BM_ReferenceOneTexturedQuad/real_time"),
                 dFlight = reporter.Time("BM_FlightFrames/iterations:800/real_time"),
                 dFrame = reporter.Time("BM_ReferenceFrameOfTheStep/real_time"),
                 dStep = reporter.Time("BM_TravelStep/real_time");
    if (dQuad > 0 && dFlight > 0)
        std::printf("flight frame / textured quad frame = %.2f (goal: within 6)\n", dFlight / dQuad);
    if (dFrame > 0 && dStep > 0)
        std::printf("travel step / frame of its scene = %.3f (goal: under 0.5)\n", dStep / dFrame);
    std::error_code error;
    std::filesystem::remove_all(FeatureFolder(), error);
    return 0;
}
