#pragma once
// Shared by the OpenGL tests: an off-screen context current for the test
// (or the test skipped when the machine has no EGL driver) and pixel access.

#include "platform/gl/GL.h"
#include "platform/gl/OffscreenGLContext.h"

#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace gltest {

using CRgba = std::array<int, 4>;

// Makes a current off-screen context of the given size; the caller skips
// the test when it is null.
inline std::unique_ptr<platform::COffscreenGLContext> MakeCurrentContext(int p_nWidth, int p_nHeight,
                                                                        std::string& p_strWhyNot)
{
    auto pContext = platform::COffscreenGLContext::Create(p_nWidth, p_nHeight, &p_strWhyNot);
    if (pContext && !pContext->MakeCurrent()) {
        p_strWhyNot = "the new off-screen context cannot be made current";
        pContext.reset();
    }
    return pContext;
}

// Pixel (x, y) of dense RGBA rows from the top.
inline CRgba PixelAt(const std::vector<uint8_t>& p_abyPixels, int p_nWidth, int p_nX, int p_nY)
{
    const size_t n = (static_cast<size_t>(p_nY) * p_nWidth + p_nX) * 4;
    return {p_abyPixels[n], p_abyPixels[n + 1], p_abyPixels[n + 2], p_abyPixels[n + 3]};
}

// A BGRA bitmap (little-endian 0xAARRGGBB pixels, as the map bitmaps are)
// of four opaque quadrants: north-west red, north-east green, south-west
// blue, south-east white. Row 0 is the north edge.
inline std::vector<uint8_t> QuadrantBitmap(int p_nSide)
{
    std::vector<uint8_t> aby(static_cast<size_t>(p_nSide) * p_nSide * 4);
    for (int y = 0; y < p_nSide; ++y)
        for (int x = 0; x < p_nSide; ++x) {
            const bool bEast = x >= p_nSide / 2;
            const bool bSouth = y >= p_nSide / 2;
            const int r = (!bSouth && !bEast) || (bSouth && bEast) ? 255 : 0;
            const int g = (!bSouth && bEast) || (bSouth && bEast) ? 255 : 0;
            const int b = bSouth ? 255 : 0;
            uint8_t* p = &aby[(static_cast<size_t>(y) * p_nSide + x) * 4];
            p[0] = static_cast<uint8_t>(b);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(r);
            p[3] = 255;
        }
    return aby;
}

constexpr CRgba kRed{255, 0, 0, 255};
constexpr CRgba kGreen{0, 255, 0, 255};
constexpr CRgba kBlue{0, 0, 255, 255};
constexpr CRgba kWhite{255, 255, 255, 255};

}  // namespace gltest

#define OROGRAF_GL_CONTEXT_OR_SKIP(var, width, height)                                    \
    std::string var##WhyNot;                                                              \
    auto var = gltest::MakeCurrentContext(width, height, var##WhyNot);                    \
    if (!var)                                                                             \
        GTEST_SKIP() << "no off-screen OpenGL on this machine: " << var##WhyNot
