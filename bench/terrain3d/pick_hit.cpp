// A click in the 3D view of the demo Topo50 with its demo features: the
// precise pick of the ground under the point plus the hit test of the
// features there, against its reference, one frame of the same 1024 x 768
// view drawn off screen (textures kept). Goal: a click costs under a tenth
// of a frame.
#include "Terrain3DBenchSupport.h"

#include "BenchSupport.h"
#include "DemoMaps.h"
#include "platform/gl/OffscreenGLContext.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct SClicks {
    std::unique_ptr<platform::COffscreenGLContext> pContext;
    scenerender::CSceneFeatures features;
    std::unique_ptr<C3DOrografViewPort> pView;
    std::string strError;
    std::string strFolder;
};

SClicks* ClicksOrSkip(benchmark::State& p_state)
{
    static SClicks s_clicks;
    CSourceMap* pSeries = bench3d::DemoTopo50OrSkip(p_state);
    if (!pSeries)
        return nullptr;
    if (!s_clicks.pView && s_clicks.strError.empty()) {
        s_clicks.pContext = platform::COffscreenGLContext::Create(kWidth, kHeight, &s_clicks.strError);
        if (s_clicks.pContext && s_clicks.pContext->MakeCurrent()) {
            s_clicks.strFolder = (std::filesystem::temp_directory_path() / ("bench_pick_hit." + std::to_string(getpid())))
                                     .string();
            std::filesystem::create_directories(s_clicks.strFolder);
            bool bMade = false;
            auto pView = std::make_unique<C3DOrografViewPort>(pSeries, false);
            pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
            if (!demo::WriteDemoFeatures(s_clicks.strFolder.c_str(), std::getenv("OROGRAF_RESOURCES"), bMade,
                                         s_clicks.strError) ||
                !s_clicks.features.Open(s_clicks.strFolder.c_str(), *pView, s_clicks.strError))
                pView.reset();
            if (pView) {
                scenerender::SCamera camera = bench3d::DemoCamera();
                pView->SetInitialScene(camera.ptLookAt, camera.nClearance, &camera.vDirectionToEye, nullptr);
                pView->Render3D();
                s_clicks.pView = std::move(pView);
            }
        }
        if (!s_clicks.pView && s_clicks.strError.empty())
            s_clicks.strError = "no off-screen OpenGL";
    }
    if (!s_clicks.pView) {
        p_state.SkipWithError(s_clicks.strError.c_str());
        return nullptr;
    }
    return &s_clicks;
}

// The reference: one frame of the view.
void BM_ReferenceOneFrame(benchmark::State& p_state)
{
    SClicks* pClicks = ClicksOrSkip(p_state);
    if (!pClicks)
        return;
    for (auto _ : p_state)
        pClicks->pView->Render3D();
    p_state.counters["tiles"] = pClicks->pView->CurrentScene()->Count();
}

// Clicks over a 9 x 9 grid of the view, each far enough from the last that
// the hit cache does not answer.
void BM_PrecisePickAndHitTest(benchmark::State& p_state)
{
    SClicks* pClicks = ClicksOrSkip(p_state);
    if (!pClicks)
        return;
    int i = 0, nHits = 0, nGround = 0;
    for (auto _ : p_state) {
        platform::CPoint2D pt{(2 * (i % 9) + 1) * kWidth / 18.0, (2 * (i / 9 % 9) + 1) * kHeight / 18.0};
        CProjectedPoint q;
        nGround += pClicks->pView->ClientToProjected(q, pt);
        nHits += pClicks->pView->HitTest(pt) != 0;
        benchmark::DoNotOptimize(q);
        ++i;
    }
    p_state.counters["ground"] = benchmark::Counter(nGround, benchmark::Counter::kAvgIterations);
    p_state.counters["hits"] = benchmark::Counter(nHits, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ReferenceOneFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PrecisePickAndHitTest)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::CRatioReporter reporter;
    bench::RunGuiBenchmarks(argc, argv, &reporter);
    const double dFrame = reporter.Time("BM_ReferenceOneFrame/real_time"),
                 dClick = reporter.Time("BM_PrecisePickAndHitTest/real_time");
    if (dFrame > 0 && dClick > 0)
        std::printf("click / frame = %.4f (goal: under 0.1)\n", dClick / dFrame);
    std::error_code error;
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / ("bench_pick_hit." + std::to_string(getpid())), error);
    return 0;
}
