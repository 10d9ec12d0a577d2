// The byte stream's hot paths against their references, side by side in one
// run: typed integer writes and reads against memcpy of the same bytes, and the
// compressed block against raw LZO1X-1 calls on the same tile-like data.
#include "foundation/ByteStream.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <lzo/lzo1x.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBytes = 64 << 20;
constexpr int kInts = kBytes / 4;

// Copies between two vectors that were allocated and filled before the loop, so no page faults are
// timed; it is the lower bound for the reused-stream write.
void BM_Integers_memcpy_Reference(benchmark::State& state)
{
    std::vector<unsigned char> vbSource(kBytes, 1), vbTarget(kBytes);
    for (auto _ : state) {
        memcpy(vbTarget.data(), vbSource.data(), kBytes);
        // DoNotOptimize and ClobberMemory stop the compiler from dropping a copy whose result is
        // never read.
        benchmark::DoNotOptimize(vbTarget.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Integers_memcpy_Reference)->Unit(benchmark::kMillisecond);

// Fresh memory costs page faults whoever writes it; both sides pay them here.
void BM_Integers_memcpy_FreshTarget_Reference(benchmark::State& state)
{
    std::vector<unsigned char> vbSource(kBytes, 1);
    for (auto _ : state) {
        // A new allocation in each iteration, so the first writes to its pages are timed, as they
        // are when a fresh stream grows.
        std::unique_ptr<unsigned char[]> target(new unsigned char[kBytes]);
        memcpy(target.get(), vbSource.data(), kBytes);
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Integers_memcpy_FreshTarget_Reference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Integers_WriteInteger_FreshStream(benchmark::State& state)
{
    for (auto _ : state) {
        // Constructed inside the loop, so allocation, growth and first touches of memory all count
        // in the timed work.
        CByteStream stream;
        for (int i = 0; i < kInts; ++i)
            stream.WriteInteger(i);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Integers_WriteInteger_FreshStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Integers_WriteInteger_ReusedStream(benchmark::State& state)
{
    CByteStream stream;
    stream.SetSize(kBytes);  // the buffer exists and has been touched once
    // Writing every byte before timing makes the loop measure stores into pages that are already
    // mapped, the counterpart of the first memcpy reference.
    memset(stream.GetData(), 0, kBytes);
    for (auto _ : state) {
        stream.Clear();
        for (int i = 0; i < kInts; ++i)
            stream.WriteInteger(i);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Integers_WriteInteger_ReusedStream)->Unit(benchmark::kMillisecond);

void BM_Integers_ReadInteger(benchmark::State& state)
{
    CByteStream stream;
    // Filled once outside the loop, so only the reads are timed.
    for (int i = 0; i < kInts; ++i)
        stream.WriteInteger(i);
    for (auto _ : state) {
        stream.SetPosition(0);
        // The sum of 0 to 16,777,215 is about 1.4e14, far beyond the int32 range, hence int64_t.
        int64_t nSum = 0;
        for (int i = 0; i < kInts; ++i)
            nSum += stream.ReadInteger();
        benchmark::DoNotOptimize(nSum);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Integers_ReadInteger)->Unit(benchmark::kMillisecond);

// A vector tile's feature records: ints, shorts, repeated class codes and
// short names, so the data compresses as tiles do.
std::string TileLike(size_t p_n)
{
    std::string str;
    uint32_t nSeed = 4711;
    while (str.size() < p_n) {
        nSeed = nSeed * 1103515245u + 12345u;
        // Each record is four int32 values, 16 bytes: a code from 1000 to 1015, values in narrow
        // bands above 5,000,000 and 1,700,000, and a value from 0 to 3, so the high bytes repeat
        // and the data compresses.
        const int32_t aRecord[4] = {static_cast<int32_t>(1000 + (nSeed >> 28)), static_cast<int32_t>(5000000 + (nSeed >> 20)),
            static_cast<int32_t>(1700000 + (nSeed >> 22)), static_cast<int32_t>(nSeed >> 30)};
        str.append(reinterpret_cast<char const*>(aRecord), sizeof aRecord);
        // Bits 8 to 11 of the seed are all zero about once in sixteen records, and only then is
        // the repeated name added.
        if ((nSeed & 0xF00) == 0)
            str += "Track";
    }
    // The loop can overshoot by part of a record or name; resize cuts the string to exactly p_n
    // bytes, so it may end mid-record.
    str.resize(p_n);
    return str;
}

// 1 MiB, the input size for both compressors and both decompressors.
constexpr size_t kTileBytes = 1 << 20;

void BM_Compress_lzo1x_1_Reference(benchmark::State& state)
{
    // LZO requires lzo_init before any other LZO call.
    lzo_init();
    const std::string strData = TileLike(kTileBytes);
    // The output buffer holds 1 MiB plus a sixteenth plus 67 bytes, the most LZO1X-1 can produce
    // from this input; the work buffer is the compressor's required scratch memory.
    std::vector<unsigned char> vbOut(kTileBytes + kTileBytes / 16 + 64 + 3), vbWork(LZO1X_1_MEM_COMPRESS);
    lzo_uint nOut = 0;
    for (auto _ : state) {
        lzo1x_1_compress(reinterpret_cast<unsigned char const*>(strData.data()), strData.size(), vbOut.data(), &nOut,
            vbWork.data());
        benchmark::DoNotOptimize(vbOut.data());
    }
    // Computed from the last iteration's nOut; every iteration compresses the same input, so it is
    // the same each time.
    state.counters["ratio"] = static_cast<double>(strData.size()) / static_cast<double>(nOut);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTileBytes));
}
BENCHMARK(BM_Compress_lzo1x_1_Reference)->Unit(benchmark::kMicrosecond);

void BM_Compress_CByteStream(benchmark::State& state)
{
    const std::string strData = TileLike(kTileBytes);
    CByteStream source;
    // The stream holds the whole tile, and each timed Compress reads it into the same target.
    source.Write(strData.data(), static_cast<int>(strData.size()));
    CByteStream target;
    for (auto _ : state) {
        source.Compress(&target);
        benchmark::DoNotOptimize(target.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTileBytes));
}
BENCHMARK(BM_Compress_CByteStream)->Unit(benchmark::kMicrosecond);

void BM_Uncompress_lzo1x_decompress_safe_Reference(benchmark::State& state)
{
    lzo_init();
    const std::string strData = TileLike(kTileBytes);
    std::vector<unsigned char> vbPacked(kTileBytes + kTileBytes / 16 + 64 + 3), vbWork(LZO1X_1_MEM_COMPRESS);
    lzo_uint nPacked = 0;
    // Compressed once before the loop, so only decompression is timed.
    lzo1x_1_compress(reinterpret_cast<unsigned char const*>(strData.data()), strData.size(), vbPacked.data(), &nPacked,
        vbWork.data());
    std::vector<unsigned char> vbOut(kTileBytes);
    for (auto _ : state) {
        // Reset on every pass because lzo1x_decompress_safe reads it as the output capacity and
        // overwrites it with the count written.
        lzo_uint nOut = kTileBytes;
        // LZO1X decompression uses no work memory, hence nullptr.
        lzo1x_decompress_safe(vbPacked.data(), nPacked, vbOut.data(), &nOut, nullptr);
        benchmark::DoNotOptimize(vbOut.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTileBytes));
}
BENCHMARK(BM_Uncompress_lzo1x_decompress_safe_Reference)->Unit(benchmark::kMicrosecond);

void BM_Uncompress_CByteStream(benchmark::State& state)
{
    const std::string strData = TileLike(kTileBytes);
    CByteStream source;
    source.Write(strData.data(), static_cast<int>(strData.size()));
    CByteStream block;
    // Compressed once outside the loop; this block is the input to each timed Uncompress.
    source.Compress(&block);
    CByteStream target;
    for (auto _ : state) {
        block.Uncompress(&target);
        benchmark::DoNotOptimize(target.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTileBytes));
}
BENCHMARK(BM_Uncompress_CByteStream)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
