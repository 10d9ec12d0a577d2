// Loading a vector tile of 5 000 feature records, side by side in one run
// with the floor under it: the same compressed block through raw
// lzo1x_decompress_safe and a memcpy of the payload.
#include "foundation/ByteStream.h"
#include "mapdata/DigitalMapFeature.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <lzo/lzo1x.h>
#include <vector>

namespace {

// Also sizes the reserve of the feature pointer vector in the loading benchmark.
constexpr int kFeatures = 5000;

using bench::CRandom;

// Writes the float's four bytes straight from memory, in host byte order.
void WriteFloat(CByteStream& p_stream, float p_f)
{
    p_stream.Write(&p_f, 4);
}

// One path of p_nPoints around (p_nEast, p_nNorth) with small steps.
void WritePath(CByteStream& p_stream, CRandom& p_random, int p_nPoints, int p_nEncoding, int p_nEast, int p_nNorth)
{
    // Each path is written as: a point count as a short, an encoding byte, the first point as two
    // absolute ints, then count − 1 relative steps.
    p_stream.WriteShort(static_cast<short>(p_nPoints));
    p_stream.WriteChar(static_cast<char>(p_nEncoding));
    p_stream.WriteInteger(p_nEast);
    p_stream.WriteInteger(p_nNorth);
    for (int i = 1; i < p_nPoints; ++i) {
        // Encoding 0 stores each step as two signed chars in −60..60, well inside a char's range.
        // Any other encoding stores shorts in −400..400. A one-point path, as for points, writes
        // no steps at all.
        if (p_nEncoding == 0) {
            p_stream.WriteChar(static_cast<char>(p_random.Between(-60, 60)));
            p_stream.WriteChar(static_cast<char>(p_random.Between(-60, 60)));
        } else {
            p_stream.WriteShort(static_cast<short>(p_random.Between(-400, 400)));
            p_stream.WriteShort(static_cast<short>(p_random.Between(-400, 400)));
        }
    }
}

// A format-1 tile as the series ship them: mostly lines (contours, tracks,
// streams), some polygons with a hole, and named points.
CByteStream MakeTilePayload()
{
    static char const* const kaszNames[] = {"Mount Aspiring", "Dart River", "Cascade Saddle", "Aspiring Hut", "Rob Roy Stream"};
    CRandom random;
    CByteStream stream;
    stream.WriteInteger(kFeatures);
    for (int i = 0; i < kFeatures; ++i) {
        // nKind picks the kind of feature: below 12 is a line, 12..16 a polygon, and 17 and above
        // a point.
        const int nKind = random.Between(0, 19);
        const bool bPolygon = nKind >= 12 && nKind < 17;
        const bool bPoint = nKind >= 17;
        stream.WriteInteger(i + 1);
        // Points get class 4001 and polygons 3001. Lines get 2001..2004 from nKind % 4; for
        // example, nKind 6 gives 2003.
        stream.WriteShort(static_cast<short>(bPoint ? 4001 : bPolygon ? 3001 : 2001 + nKind % 4));
        stream.WriteBool(bPolygon);
        stream.WriteBool(bPolygon);
        stream.WriteChar(1);
        stream.WriteChar(bPoint || bPolygon ? 1 : 0);
        stream.WriteShort(4000);
        WriteFloat(stream, static_cast<float>(nKind));
        // The name block is written only for points and polygons, which are exactly the records
        // whose flag byte just above is 1.
        if (bPoint || bPolygon) {
            stream.WriteShort(1123);
            stream.WriteRawMBSString(kaszNames[random.Between(0, 4)]);
        }
        stream.WriteRawMBSString(bPoint ? "Hut\t12 bunks" : "");
        const int nEast = 1250000 + random.Between(0, 20000), nNorth = 5030000 + random.Between(0, 20000);
        // After the path count come the paths. A polygon writes an outer ring of 20..80 points and
        // then a second ring of 4..12 points starting 100 m east and north of the outer ring's
        // start.
        if (bPoint) {
            stream.WriteShort(1);
            WritePath(stream, random, 1, 2, nEast, nNorth);
        } else if (bPolygon) {
            stream.WriteShort(2);
            WritePath(stream, random, random.Between(20, 80), 1, nEast, nNorth);
            WritePath(stream, random, random.Between(4, 12), 1, nEast + 100, nNorth + 100);
        } else {
            stream.WriteShort(1);
            WritePath(stream, random, random.Between(10, 120), 0, nEast, nNorth);
        }
    }
    // The stream is returned with its position at the end, so every reader sets the position back
    // to 0 first.
    return stream;
}

// m_payload is declared before m_compressed and filled by its default initialiser, so it is
// complete before the constructor body compresses it. Reordering these members would not change
// that, but moving the compression into a member initialiser placed above m_payload would.
struct STile {
    CByteStream m_payload = MakeTilePayload();
    CByteStream m_compressed;
    STile() { m_payload.Compress(&m_compressed); }
};

// Built once on first use. Both benchmarks then read the same compressed block, and building it
// falls outside their timed loops.
STile& Tile()
{
    static STile s_tile;
    return s_tile;
}

void BM_Tile_lzo1x_decompress_safe_memcpy_Reference(benchmark::State& state)
{
    // LZO must be initialised before any of its other calls.
    lzo_init();
    STile& tile = Tile();
    const int nPayload = tile.m_payload.GetSize();
    // Both buffers hold the full payload, so the decompressed output always has room.
    std::vector<unsigned char> vbOut(static_cast<size_t>(nPayload)), vbCopy(static_cast<size_t>(nPayload));
    for (auto _ : state) {
        lzo_uint nOut = static_cast<lzo_uint>(nPayload);
        // The raw call is given the compressed block without its first four bytes. nOut goes in as
        // the buffer's capacity and comes back as the number of bytes actually written.
        lzo1x_decompress_safe(tile.m_compressed.GetData() + 4, static_cast<lzo_uint>(tile.m_compressed.GetSize() - 4),
            vbOut.data(), &nOut, nullptr);
        // Copies only the length that was reported back, not the whole buffer.
        memcpy(vbCopy.data(), vbOut.data(), nOut);
        benchmark::DoNotOptimize(vbCopy.data());
        // Forces all pending writes to count as observed, so neither the decompression nor the
        // copy can be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * nPayload);
}
BENCHMARK(BM_Tile_lzo1x_decompress_safe_memcpy_Reference)->Unit(benchmark::kMicrosecond);

// The timed part is the uncompress step plus one LoadFromStream per record, read as record format
// 1, the layout MakeTilePayload writes.
void BM_Tile_UncompressAndLoadFeatures(benchmark::State& state)
{
    STile& tile = Tile();
    std::vector<CDigitalMapFeature*> vpFeatures;
    vpFeatures.reserve(kFeatures);
    int64_t nPoints = 0;
    // The payload buffer is reused, as the reference's is.
    CByteStream payload;
    for (auto _ : state) {
        tile.m_compressed.Uncompress(&payload);
        // Uncompress leaves the position at the end, and the record count sits at offset 0.
        payload.SetPosition(0);
        const int nCount = payload.ReadInteger();
        for (int i = 0; i < nCount; ++i) {
            auto* pFeature = new CDigitalMapFeature();
            pFeature->LoadFromStream(&payload, 1);
            vpFeatures.push_back(pFeature);
        }
        // Counting points and deleting the features run with the timer paused. Allocation with new
        // is timed, but freeing is not.
        state.PauseTiming();
        // Reset on each pass, so the reported counter is the point count of the last iteration
        // alone.
        nPoints = 0;
        for (CDigitalMapFeature* pFeature : vpFeatures) {
            for (int i = 0; i < pFeature->PathCount(); ++i)
                nPoints += pFeature->Path(i)->Count();
            delete pFeature;
        }
        vpFeatures.clear();
        state.ResumeTiming();
    }
    // Uses the uncompressed payload size, so the rate compares with the reference, which counts
    // the same bytes.
    state.SetBytesProcessed(state.iterations() * tile.m_payload.GetSize());
    state.counters["points"] = static_cast<double>(nPoints);
}
BENCHMARK(BM_Tile_UncompressAndLoadFeatures)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main and runs both benchmarks in one process.
BENCHMARK_MAIN();
