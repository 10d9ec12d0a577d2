#pragma once
// What the 3D benchmarks share: the demo Topo50 of the installation the
// display tests' build wrote, and a camera over its middle.

#include "BenchSupport.h"
#include "ScenePainter.h"
#include "mapdata/SourceMap.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace bench3d {

// The series, or null with the benchmark skipped.
inline CSourceMap* DemoTopo50OrSkip(benchmark::State& p_state)
{
    static std::string s_strError;
    static std::unique_ptr<CSourceMap> s_pSeries = scenerender::LoadSeries(OROGRAF_DEMO_MAPS, "Demo Topo50", s_strError);
    if (!s_pSeries)
        p_state.SkipWithError(s_strError.c_str());
    return s_pSeries.get();
}

// Looking north-west over the summit from 2500 m.
inline scenerender::SCamera DemoCamera()
{
    scenerender::SCamera camera;
    camera.ptLookAt.Set(1690000, 5650000);
    camera.nClearance = 2500;
    camera.vDirectionToEye = C3DVector(0.3, 0.5, -0.8, 1);
    return camera;
}

// The reference of frame benchmarks: frames of one quad over the view with
// a view-sized texture of noise, kept.
inline void TexturedQuadFrames(benchmark::State& p_state, scenerender::CScenePainter& p_painter, int p_nWidth,
                               int p_nHeight)
{
    std::vector<uint8_t> aby(static_cast<size_t>(p_nWidth) * p_nHeight * 4);
    bench::CRandom random;
    for (uint8_t& b : aby)
        b = static_cast<uint8_t>(random.Next());
    for (auto _ : p_state) {
        p_painter.DrawTexturedQuad(aby, p_nWidth, p_nHeight);
        p_painter.Finish();
    }
    p_state.counters["fps"] = benchmark::Counter(static_cast<double>(p_state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace bench3d
