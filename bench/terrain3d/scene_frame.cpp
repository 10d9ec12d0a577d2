// Frames of a 1024 x 768 view of the demo Topo50 drawn off screen (EGL on
// llvmpipe) from a scene whose tiles are loaded, side by side with a frame
// of one textured quad of the same size: with the tiles' textures kept in
// texture objects, as the view draws, and uploaded again every frame, as a
// printed page draws.
#include "Terrain3DBenchSupport.h"

#include "BenchSupport.h"

#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct SFrames {
    std::unique_ptr<scenerender::CScenePainter> pPainter;
    std::unique_ptr<C3DOrografViewPort> pView;
    std::unique_ptr<C3DScene> pScene;
    std::string strError;
};

SFrames* FramesOrSkip(benchmark::State& p_state)
{
    static SFrames s_frames;
    CSourceMap* pSeries = bench3d::DemoTopo50OrSkip(p_state);
    if (!pSeries)
        return nullptr;
    if (!s_frames.pPainter && s_frames.strError.empty()) {
        s_frames.pPainter = scenerender::CScenePainter::Create(kWidth, kHeight, s_frames.strError);
        if (s_frames.pPainter) {
            s_frames.pView = std::make_unique<C3DOrografViewPort>(pSeries, false);
            s_frames.pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
            s_frames.pScene.reset(scenerender::BuildScene(*s_frames.pView, bench3d::DemoCamera()));
            s_frames.pScene->StartSegmentLoading();
            s_frames.pPainter->DrawScene(*s_frames.pScene, true);
            s_frames.pPainter->Finish();
        }
    }
    if (!s_frames.pPainter) {
        p_state.SkipWithError(s_frames.strError.c_str());
        return nullptr;
    }
    return &s_frames;
}

void SceneFrames(benchmark::State& p_state, bool p_bKeepTextures)
{
    SFrames* pFrames = FramesOrSkip(p_state);
    if (!pFrames)
        return;
    for (auto _ : p_state) {
        pFrames->pPainter->DrawScene(*pFrames->pScene, p_bKeepTextures);
        pFrames->pPainter->Finish();
    }
    p_state.counters["tiles"] = pFrames->pScene->Count();
    p_state.counters["fps"] = benchmark::Counter(static_cast<double>(p_state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SceneFrameTexturesKept(benchmark::State& p_state)
{
    SceneFrames(p_state, true);
}

void BM_SceneFrameTexturesUploaded(benchmark::State& p_state)
{
    SceneFrames(p_state, false);
}

// The reference: one quad over the view with a view-sized texture, kept.
void BM_ReferenceOneTexturedQuad(benchmark::State& p_state)
{
    SFrames* pFrames = FramesOrSkip(p_state);
    if (!pFrames)
        return;
    bench3d::TexturedQuadFrames(p_state, *pFrames->pPainter, kWidth, kHeight);
}

}  // namespace

BENCHMARK(BM_ReferenceOneTexturedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameTexturesKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrameTexturesUploaded)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
