// Resampling a picture with a border taken from its neighbours: pictures
// enlarged side by side meet as the joined picture enlarged at once; a
// missing neighbour repeats the picture's own edge; reducing leaves the
// border out.

#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using platform::CImage;

// A picture of busy, reproducible pixels (a different value in every
// channel of neighbouring pixels).
QImage Busy(int p_nWidth, int p_nHeight)
{
    QImage image(p_nWidth, p_nHeight, QImage::Format_RGBX8888);
    uint32_t n = 12345;
    for (int y = 0; y < p_nHeight; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < p_nWidth; ++x, p += 4) {
            for (int k = 0; k < 3; ++k) {
                n = n * 1103515245 + 12345;
                p[k] = static_cast<uchar>(n >> 16);
            }
            p[3] = 255;
        }
    }
    return image;
}

bool SamePixels(const QImage& p_a, const QImage& p_b)
{
    if (p_a.size() != p_b.size())
        return false;
    for (int y = 0; y < p_a.height(); ++y)
        if (std::memcmp(p_a.constScanLine(y), p_b.constScanLine(y), static_cast<size_t>(p_a.width()) * 4) != 0)
            return false;
    return true;
}

}  // namespace

// A 3 x 3 grid of 20 x 16 tiles cut from one picture: the middle tile,
// bordered by its eight neighbours and enlarged, is exactly its part of the
// whole picture enlarged at once, at every factor the view zooms in by.
TEST(ImageResampling, TilesEnlargedWithTheirNeighboursBorderMatchTheJoinedPicture)
{
    constexpr int kW = 20, kH = 16;
    const QImage whole = Busy(3 * kW, 3 * kH);
    const auto tile = [&](int c, int r) { return CImage(whole.copy(c * kW, r * kH, kW, kH)); };
    const std::array<CImage, 8> around = {tile(0, 0), tile(1, 0), tile(2, 0), tile(0, 1),
                                          tile(2, 1), tile(0, 2), tile(1, 2), tile(2, 2)};
    const CImage bordered = tile(1, 1).WithBorder(around);
    ASSERT_EQ(bordered.Width(), kW + 2);
    ASSERT_EQ(bordered.Height(), kH + 2);
    EXPECT_TRUE(SamePixels(bordered.Qt(), whole.copy(kW - 1, kH - 1, kW + 2, kH + 2)));
    // The neighbours given as only their row or column next to the tile.
    const auto row = [&](int c, int r, int y) { return CImage(whole.copy(c * kW, r * kH + y, kW, 1)); };
    const auto column = [&](int c, int r, int x) { return CImage(whole.copy(c * kW + x, r * kH, 1, kH)); };
    const std::array<CImage, 8> edges = {row(0, 0, kH - 1), row(1, 0, kH - 1), row(2, 0, kH - 1),
                                         column(0, 1, kW - 1), column(2, 1, 0), row(0, 2, 0),
                                         row(1, 2, 0),         row(2, 2, 0)};
    EXPECT_TRUE(SamePixels(tile(1, 1).WithBorder(edges).Qt(), bordered.Qt()));
    for (int nTimes2 : {3, 4, 6, 8, 12, 16, 24}) {
        SCOPED_TRACE(nTimes2);
        const int w = kW * nTimes2 / 2, h = kH * nTimes2 / 2;
        const CImage enlarged = bordered.Resampled(w, h, 1);
        const CImage joined = CImage(whole).Resampled(3 * w, 3 * h);
        EXPECT_TRUE(SamePixels(enlarged.Qt(), joined.Qt().copy(w, h, w, h)));
    }
}

// Each enlarged byte is its four source bytes weighed by where the target
// pixel's centre falls between their centres (in 256ths each way, rounded
// once at the end), channel by channel: no channel leaks into another.
TEST(ImageResampling, EnlargingInterpolatesEachChannelBetweenItsFourPixels)
{
    const QImage source = Busy(13, 9);
    const auto taps = [](int p_nInner, int p_nTarget, int p_nBorder, int p_i) {
        const double d = std::clamp((p_i + 0.5) * p_nInner / p_nTarget - 0.5 + p_nBorder, 0.0,
                                    p_nInner + 2.0 * p_nBorder - 1);
        const int n0 = static_cast<int>(d);
        return std::array<int, 3>{n0, std::min(n0 + 1, p_nInner + 2 * p_nBorder - 1),
                                  static_cast<int>(std::lround((d - n0) * 256))};
    };
    for (const auto& [w, h, nBorder] : {std::array<int, 3>{26, 18, 0}, {39, 27, 0}, {17, 50, 0}, {33, 21, 1}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << " border " << nBorder);
        const QImage enlarged = CImage(source).Resampled(w, h, nBorder).Qt();
        ASSERT_EQ(enlarged.size(), QSize(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto r = taps(source.height() - 2 * nBorder, h, nBorder, y);
                const auto c = taps(source.width() - 2 * nBorder, w, nBorder, x);
                for (int k = 0; k < 4; ++k) {
                    const auto at = [&](int p_y, int p_x) { return source.constScanLine(p_y)[p_x * 4 + k]; };
                    const int n = (at(r[0], c[0]) * (256 - c[2]) + at(r[0], c[1]) * c[2]) * (256 - r[2]) +
                                  (at(r[1], c[0]) * (256 - c[2]) + at(r[1], c[1]) * c[2]) * r[2];
                    ASSERT_EQ(enlarged.constScanLine(y)[x * 4 + k], (n + (1 << 15)) >> 16) << x << "," << y;
                }
            }
    }
}

// Without neighbours (the series' edge) the tile enlarges as it does alone;
// a neighbour of another size counts as none. Reducing or keeping the size
// ignores the border.
TEST(ImageResampling, MissingNeighboursRepeatTheEdgeAndReducingIgnoresTheBorder)
{
    const CImage tile(Busy(20, 16));
    const CImage odd(Busy(21, 16));
    const CImage bordered = tile.WithBorder({CImage(), odd, CImage(), odd, CImage(), CImage(), odd, CImage()});
    EXPECT_TRUE(SamePixels(bordered.Resampled(50, 40, 1).Qt(), tile.Resampled(50, 40).Qt()));
    EXPECT_TRUE(SamePixels(bordered.Resampled(10, 8, 1).Qt(), tile.Resampled(10, 8).Qt()));
    EXPECT_TRUE(SamePixels(bordered.Resampled(20, 16, 1).Qt(), tile.Qt()));
    EXPECT_TRUE(tile.Resampled(0, 16).IsNull());
    EXPECT_TRUE(CImage(Busy(2, 2)).Resampled(4, 4, 1).IsNull());
}
