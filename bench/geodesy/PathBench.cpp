// Path hot paths, each beside its reference in one run: the path stream with
// NZMG projection against a bare decode of the same bytes; the fitted path
// against the rescan of every chord (the plain reading, quadratic on long
// chords), also alone on a wandering day log that needs many tolerance passes;
// rise and fall against two mean altitudes per segment; the area scan
// against the shoelace formula; rationing and smoothing against one length pass.
#include "foundation/ByteStream.h"
#include "geodesy/WorldPath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kE = 1600000, kN = 5000000;  // NZTM

CWorldPath MakeTrack(int p_n, bool p_bZigzag)
{
    CWorldPath path;
    path.SetProjection(eProjNZTM);
    for (int i = 0; i < p_n; ++i) {
        CWorldPoint pt;
        // About 1 m a fix, as a 1 Hz log at walking pace; the zigzag strays 4 m,
        // inside the default 20 m deviation, so no chord ever breaks.
        const int nNorth = p_bZigzag ? (i % 2) * 4 : 0;
        pt.SetFromProjectedCoordinates(kE + i, kN + i / 2 + nNorth, 100 + (i / 50) % 40, 45000 + i / 86400.0,
                                       eProjNZTM);
        path.Add(pt);
    }
    return path;
}

const CWorldPath& Track(int p_n, bool p_bZigzag)
{
    static std::map<std::pair<int, bool>, CWorldPath> tracks;
    auto it = tracks.find({p_n, p_bZigzag});
    if (it == tracks.end())
        it = tracks.emplace(std::make_pair(p_n, p_bZigzag), MakeTrack(p_n, p_bZigzag)).first;
    return it->second;
}

CByteStream StreamOf(int p_n)
{
    CWorldPath path;
    for (int i = 0; i < p_n; ++i)
        path.Add(static_cast<int>((-41.0 - i * 1e-5) * 11930464.7), static_cast<int>((174.0 + i * 1e-5) * 11930464.7),
                 i % 1000, 45000 + i / 86400.0);
    CByteStream stream;
    path.SaveToByteStream(&stream);
    return stream;
}

void BM_PathStreamLoadSetProjectionNZMG_Ours(benchmark::State& state)
{
    CByteStream stream = StreamOf(100000);
    for (auto _ : state) {
        stream.SetPosition(0);
        CWorldPath path;
        path.LoadFromByteStream(&stream);
        if (!path.SetProjection(eProjNZMG))
            state.SkipWithError("projection refused");
        benchmark::DoNotOptimize(path.Last());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// What a bare decode of the stream costs, with no projection at all.
void BM_PathStreamDecodeOnly_Reference(benchmark::State& state)
{
    CByteStream stream = StreamOf(100000);
    struct TRecord {
        int nLon, nLat, nAlt;
        double dTime;
    };
    for (auto _ : state) {
        const unsigned char* p = stream.GetData() + 4;
        std::vector<TRecord> a(100000);
        for (TRecord& r : a) {
            std::memcpy(&r.nLon, p, 4);
            std::memcpy(&r.nLat, p + 4, 4);
            std::memcpy(&r.nAlt, p + 8, 4);
            std::memcpy(&r.dTime, p + 12, 8);
            p += 20;
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// A day's 1 Hz log wandering over 100 km: the tolerance has to grow to
// square kilometres before 50 points are enough, pass after pass.
const CWorldPath& Wander()
{
    static const CWorldPath path = [] {
        CWorldPath p;
        p.SetProjection(eProjNZTM);
        std::mt19937 random(86400);
        std::normal_distribution<double> turn(0, 0.02);
        double dHeading = 0, dEast = 0, dNorth = 0;
        for (int i = 0; i < 86400; ++i) {
            dHeading += turn(random);
            dEast += 1.2 * std::cos(dHeading);
            dNorth += 1.2 * std::sin(dHeading);
            CWorldPoint pt;
            pt.SetFromProjectedCoordinates(kE + static_cast<int>(dEast), kN + static_cast<int>(dNorth), 0, 0,
                                           eProjNZTM);
            p.Add(pt);
        }
        return p;
    }();
    return path;
}

void BM_CalcFittedPath_Wander_Ours(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<CWorldPath> p(Wander().CalcFittedPath(static_cast<int>(state.range(0)), 400));
        benchmark::DoNotOptimize(p->Count());
    }
    state.SetItemsProcessed(state.iterations() * 86400);
}

void BM_CalcFittedPath_Ours(benchmark::State& state)
{
    const CWorldPath& path = Track(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::unique_ptr<CWorldPath> p(path.CalcFittedPath(50, 400));
        benchmark::DoNotOptimize(p->Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every chord rescans every point since its anchor.
void BM_CalcFittedPath_Rescan_Reference(benchmark::State& state)
{
    const CWorldPath& path = Track(static_cast<int>(state.range(0)), state.range(1) != 0);
    const int n = path.Count();
    for (auto _ : state) {
        int anchor = 0, nKept = 1;
        int64_t nPrevious = 999999999;
        for (int j = 2; j <= n - 2; ++j) {
            const int64_t d = path.DeviationSqrd(anchor, j);
            if (d > 400 || (d > 100 && nPrevious == 0)) {
                anchor = j - 1;
                ++nKept;
                nPrevious = 999999999;
            } else {
                nPrevious = d;
            }
        }
        benchmark::DoNotOptimize(nKept);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RationPath_Ours(benchmark::State& state)
{
    const CWorldPath& path = Track(100000, true);
    for (auto _ : state) {
        std::unique_ptr<CWorldPath> p(path.RationPath(10000));
        benchmark::DoNotOptimize(p->Count());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_SmoothPath_Ours(benchmark::State& state)
{
    const CWorldPath& path = Track(100000, true);
    for (auto _ : state) {
        std::unique_ptr<CWorldPath> p(path.SmoothPath(20));
        benchmark::DoNotOptimize(p->Count());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// One pass of sphere chords over the same points: the floor for rationing.
void BM_SemiCircleLength_Reference(benchmark::State& state)
{
    const CWorldPath& path = Track(100000, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(path.SemiCircleLength());
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_CalculateRiseAndFall_Ours(benchmark::State& state)
{
    const CWorldPath& path = Track(100000, true);
    for (auto _ : state) {
        int nRise = 0, nFall = 0;
        path.CalculateRiseAndFall(nRise, nFall);
        benchmark::DoNotOptimize(nRise + nFall);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// Two mean altitudes per segment, as the plain reading evaluates them.
void BM_CalculateRiseAndFall_TwicePerSegment_Reference(benchmark::State& state)
{
    const CWorldPath& path = Track(100000, true);
    for (auto _ : state) {
        int nRise = 0, nFall = 0;
        for (int i = 0; i + 1 < path.Count(); ++i) {
            const int d = path.AverageAltitude(i + 1) - path.AverageAltitude(i);
            if (d > 0)
                nRise += d;
            else
                nFall -= d;
        }
        benchmark::DoNotOptimize(nRise + nFall);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

CWorldPath Ring(int p_n)
{
    CWorldPath path;
    path.SetProjection(eProjNZTM);
    for (int i = 0; i <= p_n; ++i) {
        const double a = 2 * M_PI * (i % p_n) / p_n;
        CWorldPoint pt;
        pt.SetFromProjectedCoordinates(kE + static_cast<int>(1500 * std::cos(a)),
                                       kN + static_cast<int>(1500 * std::sin(a) * (1 + 0.1 * std::sin(7 * a))), 0,
                                       0, eProjNZTM);
        path.Add(pt);
    }
    return path;
}

void BM_AreaEnclosed_Ours(benchmark::State& state)
{
    const CWorldPath path = Ring(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(path.AreaEnclosed());
    state.SetItemsProcessed(state.iterations() * 10000);
}

// The exact polygon area, one pass.
void BM_AreaShoelace_Reference(benchmark::State& state)
{
    const CWorldPath path = Ring(10000);
    for (auto _ : state) {
        double d = 0;
        for (int i = 0; i + 1 < path.Count(); ++i)
            d += double(path[i].East() - kE) * (path[i + 1].North() - kN) -
                 double(path[i + 1].East() - kE) * (path[i].North() - kN);
        benchmark::DoNotOptimize(std::fabs(d) / 2 / 10000);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

}  // namespace

BENCHMARK(BM_PathStreamLoadSetProjectionNZMG_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathStreamDecodeOnly_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcFittedPath_Ours)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
// 100 000 points would take tens of seconds an iteration here.
BENCHMARK(BM_CalcFittedPath_Rescan_Reference)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcFittedPath_Wander_Ours)->Arg(3)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RationPath_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothPath_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemiCircleLength_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateRiseAndFall_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateRiseAndFall_TwicePerSegment_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaEnclosed_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaShoelace_Reference)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
