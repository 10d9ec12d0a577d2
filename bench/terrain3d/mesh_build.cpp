// Building the terrain mesh of demo Topo50 tiles (41 x 41 altitude samples)
// at mesh steps 2 and 4, side by side with decoding the same tiles (the
// 400 x 400 JPEG picture and its altitude trailer read into a new tile).
#include "Terrain3DBenchSupport.h"

#include "BenchSupport.h"
#include "mapdata/MapSegment.h"

#include <vector>

namespace {

// Nine tiles around the middle of the area.
std::vector<CProjectedPoint> TilePoints()
{
    std::vector<CProjectedPoint> apt;
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r)
            apt.emplace_back(1682000 + 4000 * c, 5658000 - 4000 * r);
    return apt;
}

std::vector<std::unique_ptr<CMapSegment>> NewTiles(CSourceMap& p_series)
{
    std::vector<std::unique_ptr<CMapSegment>> apTiles;
    for (const CProjectedPoint& pt : TilePoints())
        apTiles.emplace_back(p_series.MapSegment(pt, CSize(400, 400), false, false, false, kDrawLayer2));
    return apTiles;
}

void BuildMeshes(benchmark::State& p_state, int p_nStep)
{
    CSourceMap* pSeries = bench3d::DemoTopo50OrSkip(p_state);
    if (!pSeries)
        return;
    std::vector<std::unique_ptr<CMapSegment>> apTiles = NewTiles(*pSeries);
    for (auto& p : apTiles)
        p->Load3D(p_nStep, false);
    for (auto _ : p_state)
        for (auto& p : apTiles) {
            p->BuildMesh(p_nStep);
            benchmark::DoNotOptimize(p->Mesh().m_afVertices.data());
        }
    p_state.counters["vertices"] = static_cast<double>(apTiles[0]->Mesh().m_afVertices.size() / 3);
}

void BM_BuildMeshStep2(benchmark::State& p_state)
{
    BuildMeshes(p_state, 2);
}

void BM_BuildMeshStep4(benchmark::State& p_state)
{
    BuildMeshes(p_state, 4);
}

// The reference: the same tiles decoded afresh.
void BM_ReferenceDecodeTiles(benchmark::State& p_state)
{
    CSourceMap* pSeries = bench3d::DemoTopo50OrSkip(p_state);
    if (!pSeries)
        return;
    for (auto _ : p_state) {
        std::vector<std::unique_ptr<CMapSegment>> apTiles = NewTiles(*pSeries);
        for (auto& p : apTiles) {
            p->Load(true, false);
            benchmark::DoNotOptimize(p->Image());
        }
    }
}

}  // namespace

BENCHMARK(BM_ReferenceDecodeTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildMeshStep2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildMeshStep4)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    bench::RunGuiBenchmarks(argc, argv);
    return 0;
}
