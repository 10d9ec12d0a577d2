// Building the presentation of a 20 000-point track over 500 candidate rows
// (half near the track, half a kilometre off) against the bare loop of the
// same chord distances: every row against every track point until it is
// found. The goal is the presentation within 2 times the loop.
#include "BenchSupport.h"

#include "features/TrackPresentation.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// These constants build the test data. kRows candidate rows are scattered along the kPoints-point
// track, and kRadius is the search radius given to both benchmarks.
constexpr int kPoints = 20000;
constexpr int kRows = 500;
constexpr int kRadius = 50;
constexpr int kEast = 1600000, kNorth = 4900000;

// Converts NZTM projected coordinates into a world point with altitude and time set to 0.
CWorldPoint Nztm(int p_nEast, int p_nNorth)
{
    CWorldPoint pt;
    pt.SetFromProjectedCoordinates(p_nEast, p_nNorth, 0, 0, eProjNZTM);
    return pt;
}

// North along a zigzag, 10 m a point.
CUserFeature& Track()
{
    // Built once on first use and shared by the rows, the table and both benchmarks.
    static std::unique_ptr<CUserFeature> s_p = [] {
        auto p = std::make_unique<CUserFeature>();
        p->SetType(eFeatureTrack);
        p->SetRoot(Nztm(kEast, kNorth));
        p->SetProjection(eProjNZTM);
        for (int i = 0; i < kPoints; ++i)
            p->AddPathPoint(Nztm(kEast + (i % 200 < 100 ? i % 200 : 200 - i % 200) * 5, kNorth + 10 * i));
        return p;
    }();
    return *s_p;
}

struct SRow {
    int nId, nLatitude, nLongitude;
};

const std::vector<SRow>& Rows()
{
    static const std::vector<SRow> s_a = [] {
        bench::CRandom random;
        std::vector<SRow> a;
        CWorldPath* pPath = Track().Path();
        for (int i = 0; i < kRows; ++i) {
            // Each row sits beside a random track point. Even rows are moved −30 to 30 east,
            // within the radius. Odd rows are moved 1000 to 1500 east, outside it.
            const CWorldPoint& at = pPath->Item(static_cast<unsigned long>(random.Between(0, kPoints - 1)));
            const int nOff = i % 2 == 0 ? random.Between(-30, 30) : 1000 + random.Between(0, 500);
            const CWorldPoint pt = Nztm(at.East() + nOff, at.North());
            a.push_back({i + 1, pt.Latitude(), pt.Longitude()});
        }
        return a;
    }();
    return s_a;
}

CMemoryTable& Table()
{
    // The table is loaded once, by the static flag's initializer, so the stream is parsed only on
    // the first call.
    static CMemoryTable s_table("User features");
    static const bool s_bLoaded = [] {
        CByteStream stream;
        stream.WriteInteger(3);
        // This is the header: a field count of 3, then each field's type (3) and name.
        for (const char* szField : {"Id", "East", "North"}) {
            stream.WriteShort(3);
            stream.WriteRawMBSString(szField);
        }
        for (const SRow& row : Rows()) {
            stream.WriteInteger(row.nId);
            // Longitude is written under "East" and latitude under "North", in that field order.
            stream.WriteInteger(row.nLongitude);
            stream.WriteInteger(row.nLatitude);
        }
        stream.SetPosition(0);
        s_table.LoadFromStreamReader(&stream, nullptr);
        return true;
    }();
    (void)s_bLoaded;
    return s_table;
}

void BM_ChordDistances_Reference(benchmark::State& state)
{
    CWorldPath* pPath = Track().Path();
    const double dLimit = static_cast<double>(kRadius) * kRadius;
    int nFound = 0;
    for (auto _ : state) {
        // The found flags are reset on every iteration, so each pass repeats the same work. A row,
        // once found, is skipped against the remaining track points.
        std::vector<char> abFound(Rows().size(), 0);
        nFound = 0;
        for (int i = 0; i < pPath->Count(); ++i) {
            const CWorldPoint& at = pPath->Item(static_cast<unsigned long>(i));
            for (size_t r = 0; r < Rows().size(); ++r) {
                if (abFound[r])
                    continue;
                CWorldPoint pt;
                // The point is built from the row's latitude and longitude, as the presentation
                // reads them from the table.
                pt.Set(Rows()[r].nLatitude, Rows()[r].nLongitude, 0, 0);
                // Squared distances are compared with the squared radius, so no square root is
                // taken.
                if (pt.SemiCircleDistanceSqrd(at) < dLimit) {
                    abFound[r] = 1;
                    ++nFound;
                }
            }
        }
        benchmark::DoNotOptimize(nFound);
    }
    state.counters["found"] = nFound;
}
BENCHMARK(BM_ChordDistances_Reference)->Unit(benchmark::kMillisecond);

void BM_TrackPresentation(benchmark::State& state)
{
    // The query is made once outside the loop, so only the presentation itself is timed.
    CQuery* pQuery = Table().QueryAll();
    int nStops = 0;
    for (auto _ : state) {
        CTrackPresentation present(&Track(), pQuery, kRadius, nullptr);
        nStops = present.Count();
        benchmark::DoNotOptimize(nStops);
    }
    state.counters["stops"] = nStops;
}
BENCHMARK(BM_TrackPresentation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The ratio prints only if both benchmarks ran and reported a time.
    const double dReference = reporter.Time("BM_ChordDistances_Reference");
    if (dReference > 0 && reporter.Time("BM_TrackPresentation") > 0)
        printf("presentation / bare loop = %.2f (goal <= 2)\n", reporter.Time("BM_TrackPresentation") / dReference);
    return 0;
}
