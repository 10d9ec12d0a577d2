// A flight over the demo Topo50 drawn off screen (EGL on llvmpipe) at
// 1024 x 768: each frame the display takes the next scene the flying thread
// queued and draws it, its tiles loading on the way; beside frames of one
// textured quad of the view's size. And one travel step of a run between two
// scenes (building the scene) beside a frame of that scene, tiles loaded.
#include "Terrain3DBenchSupport.h"

#include "BenchSupport.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "terrain3d/3DOrografViewPort.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// Members in the order they may go: the view (joining its flight) before
// the options and the clock it reads.
struct SFlight {
    COrografOptions options;
    std::atomic<double> dNow{1000};
    std::string strError;
    std::unique_ptr<scenerender::CScenePainter> pPainter;
    std::unique_ptr<C3DOrografViewPort> pView;
    CUserFeature* pWalk = nullptr;
};

CWorldPoint At(CSourceMap* p_pSeries, int p_nEast, int p_nNorth)
{
    CWorldPoint pt;
    pt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, p_pSeries->Projection());
    return pt;
}

SFlight* FlightOrSkip(benchmark::State& p_state)
{
    static SFlight s_flight;
    CSourceMap* pSeries = bench3d::DemoTopo50OrSkip(p_state);
    if (!pSeries)
        return nullptr;
    if (!s_flight.pPainter && s_flight.strError.empty()) {
        s_flight.pPainter = scenerender::CScenePainter::Create(kWidth, kHeight, s_flight.strError);
        if (s_flight.pPainter) {
            s_flight.pView = std::make_unique<C3DOrografViewPort>(pSeries, false);
            // Every scene has had its time by the next frame.
            s_flight.pView->SetClock([] { return s_flight.dNow = s_flight.dNow + 1; });
            s_flight.pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
            s_flight.options.SetFlyPitchAngle(38);
            s_flight.options.SetFlyClearance(2500);
            s_flight.options.SetFlySpeed(1000);
            s_flight.pView->SetOptions(&s_flight.options);
            C3DVector direction(0, 400, -500, 0);
            s_flight.pView->SetInitialScene(CProjectedPoint(1690000, 5650000), 2500, &direction, nullptr);
            s_flight.pWalk = new CUserFeature();
            s_flight.pWalk->AddRef();
            s_flight.pWalk->SetType(eFeatureTrack);
            for (const auto& [e, n] : std::vector<std::pair<int, int>>{
                     {1688000, 5647000}, {1690000, 5650000}, {1693000, 5651000}, {1694000, 5654000}})
                s_flight.pWalk->AddPathPoint(At(pSeries, e, n));
            s_flight.pWalk->SetRoot(At(pSeries, 1688000, 5647000));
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
                p->pView->FlyFeature(p->pWalk, 0, 3);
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
BENCHMARK(BM_FlightFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceFrameOfTheStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TravelStep)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
