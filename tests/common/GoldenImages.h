#pragma once
// Comparing a rendered picture with a checked-in golden one: font
// rasterising and antialiasing move edges by a shade, not a colour, so a
// pixel differs only when a channel differs by more than the tolerance.

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace testsupport {

// The symbology goldens' tolerance, shared by every picture golden.
inline constexpr int kGoldenChannelTolerance = 80;

// Calls p_onDiffering(x, y) for every pixel (row 0 at the top) whose red,
// green or blue differs by more than the tolerance; returns how many. Both
// pictures in Format_RGBX8888 and of one size.
template <typename TOnDiffering>
int CompareGolden(QImage const& p_image, QImage const& p_expected, TOnDiffering p_onDiffering)
{
    int nDiffering = 0;
    for (int y = 0; y < p_image.height(); ++y) {
        const uint8_t* pA = p_image.constScanLine(y);
        const uint8_t* pE = p_expected.constScanLine(y);
        for (int x = 0; x < p_image.width(); ++x) {
            int nMax = 0;
            for (int c = 0; c < 3; ++c)
                nMax = std::max(nMax, std::abs(pA[4 * x + c] - pE[4 * x + c]));
            if (nMax > kGoldenChannelTolerance) {
                ++nDiffering;
                p_onDiffering(x, y);
            }
        }
    }
    return nDiffering;
}

}  // namespace testsupport
