#pragma once
// The JPEG tile the raster benchmarks decode, and their common reference:
// libjpeg-turbo's own decoder on the same bytes in memory.

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <turbojpeg.h>
#include <vector>

namespace bench {

// A 400 × 400 tile with map-like detail, compressed once.
inline const std::vector<uint8_t>& TileJpeg()
{
    static const std::vector<uint8_t> s_aJpeg = [] {
        const int n = 400;
        std::vector<uint8_t> aRgb(static_cast<size_t>(n) * n * 3);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                uint8_t* p = &aRgb[(static_cast<size_t>(y) * n + x) * 3];
                p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
                p[1] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
                p[2] = static_cast<uint8_t>(((x / 16 + y / 16) % 2) ? 220 : 40);
            }
        tjhandle h = tjInitCompress();
        unsigned char* pOut = nullptr;
        unsigned long nOut = 0;
        tjCompress2(h, aRgb.data(), n, 0, n, TJPF_RGB, &pOut, &nOut, TJSAMP_420, 85, 0);
        std::vector<uint8_t> a(pOut, pOut + nOut);
        tjFree(pOut);
        tjDestroy(h);
        return a;
    }();
    return s_aJpeg;
}

// The reference loop: header, then the whole picture into RGBX, each time
// into a fresh buffer as a tile load gets one.
inline void DecodeWithTurboJpeg(benchmark::State& p_state, const std::vector<uint8_t>& p_aJpeg)
{
    tjhandle h = tjInitDecompress();
    for (auto _ : p_state) {
        int w = 0, hgt = 0, nSub = 0, nSpace = 0;
        tjDecompressHeader3(h, p_aJpeg.data(), p_aJpeg.size(), &w, &hgt, &nSub, &nSpace);
        std::vector<uint8_t> aPixels(static_cast<size_t>(w) * hgt * 4);
        tjDecompress2(h, p_aJpeg.data(), p_aJpeg.size(), aPixels.data(), w, w * 4, hgt, TJPF_RGBX, TJFLAG_LIMITSCANS);
        benchmark::DoNotOptimize(aPixels.data());
    }
    tjDestroy(h);
}

}  // namespace bench
