// NZTM forward and NZMG through the datum grid, ours against PROJ on the same
// positions in one run (PROJ is linked into this benchmark only). PROJ gets
// radians directly, so it pays for no unit conversion.
#include "geodesy/NZMapGrid.h"
#include "geodesy/TransverseMercator.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr double kDegToRad = M_PI / 180.0;

struct TPositions {
    // The two vectors are parallel: index i in both is the same position.
    std::vector<double> adLat, adLon;
};

const TPositions& Positions()
{
    static const TPositions positions = [] {
        TPositions p;
        // The fixed seed gives the same 4096 positions on every run. PROJ and our code are then
        // timed on identical inputs.
        std::mt19937 random(20261212);
        std::uniform_real_distribution<double> lat(-46.5, -35.0), lon(167.0, 178.0);
        for (int i = 0; i < 4096; ++i) {
            p.adLat.push_back(lat(random));
            p.adLon.push_back(lon(random));
        }
        return p;
    }();
    return positions;
}

// A definition that PROJ rejects stops the whole run with a message. No benchmark is run on a null
// PJ.
PJ* MakeProj(const char* p_szDefinition)
{
    PJ* pj = proj_create(PJ_DEFAULT_CTX, p_szDefinition);
    if (!pj) {
        std::fprintf(stderr, "PROJ refused %s\n", p_szDefinition);
        std::abort();
    }
    return pj;
}

// The conversion to radians sits inside the timed loop because proj_trans_generic overwrites adX
// and adY in place with the projected coordinates. Each pass must therefore refill both arrays
// from the degree positions before transforming again.
void RunProj(benchmark::State& state, const char* p_szDefinition)
{
    PJ* pj = MakeProj(p_szDefinition);
    const TPositions& p = Positions();
    const size_t n = p.adLat.size();
    std::vector<double> adX(n), adY(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            adX[i] = p.adLon[i] * kDegToRad;
            adY[i] = p.adLat[i] * kDegToRad;
        }
        // X and Y each use a stride of one double and n values. Z and time are passed as null with
        // zero counts, so only the horizontal pair is transformed.
        proj_trans_generic(pj, PJ_FWD, adX.data(), sizeof(double), n, adY.data(), sizeof(double), n, nullptr, 0, 0,
                           nullptr, 0, 0);
        benchmark::DoNotOptimize(adX.data());
        benchmark::DoNotOptimize(adY.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    // The PJ lives for the whole benchmark and is released only after the loop has finished.
    proj_destroy(pj);
}

void BM_NZTMForward_PROJ_Reference(benchmark::State& state)
{
    RunProj(state, "+proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=GRS80");
}

void BM_NZTMForward_Ours(benchmark::State& state)
{
    const TPositions& p = Positions();
    const size_t n = p.adLat.size();
    std::vector<int> anEast(n), anNorth(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            NZGD2000ToNZTM(p.adLon[i], p.adLat[i], anEast[i], anNorth[i]);
        benchmark::DoNotOptimize(anEast.data());
        benchmark::DoNotOptimize(anNorth.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_NZMGWithShift_PROJ_Reference(benchmark::State& state)
{
    // The pipeline applies the horizontal grid shift in its inverse direction and then NZMG on the
    // international ellipsoid. The named grid file must be where PROJ looks for grids, or
    // proj_create fails and MakeProj aborts.
    RunProj(state, "+proj=pipeline +step +inv +proj=hgridshift +grids=nzgd2kgrid0005.gsb "
                   "+step +proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl");
}

void BM_NZMGWithShift_Ours(benchmark::State& state)
{
    const TPositions& p = Positions();
    const size_t n = p.adLat.size();
    std::vector<double> adEast(n), adNorth(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            WGS84ToNZMG(adEast[i], adNorth[i], p.adLon[i], p.adLat[i]);
        benchmark::DoNotOptimize(adEast.data());
        benchmark::DoNotOptimize(adNorth.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

// Registration order is the order of the report, so each PROJ reference prints just above its
// counterpart.
BENCHMARK(BM_NZTMForward_PROJ_Reference);
BENCHMARK(BM_NZTMForward_Ours);
BENCHMARK(BM_NZMGWithShift_PROJ_Reference);
BENCHMARK(BM_NZMGWithShift_Ours);

}  // namespace

BENCHMARK_MAIN();
