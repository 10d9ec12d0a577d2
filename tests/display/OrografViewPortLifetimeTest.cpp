// Raster views made, drawn and destroyed a thousand times with cold tiles
// on four loader threads: no loader may outlive its paint or its view.
// scripts/tsan runs this program under ThreadSanitizer too.

#include "display/OrografViewPort.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/system/SystemInfo.h"

#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::CRect2D;

namespace {

// A 16 x 16 JPEG: cold tiles that load fast.
std::string SmallJpeg()
{
    std::vector<unsigned char> aRgb(16 * 16 * 3, 90);
    return displaytest::RgbJpeg(aRgb, 16, 16, 90);
}

}  // namespace

TEST(OrografViewPortLifetime, AThousandViewsMadeDrawnAndDestroyedWithColdTiles)
{
    displaytest::CTileCopies series(SmallJpeg());
    platform::SetProcessorCountForTesting(4);
    platform::CBitmapContext picture(96, 64, platform::EPixelFormat::kRGBX);
    for (int i = 0; i < 1000; ++i) {
        COrografViewPort view(series.Map());
        view.SetCGViewPort(CRect2D(0, 0, 72, 40));
        view.SetScale(eScaling10, true);  // 40-point tiles: 2 x 1 to 3 x 2 of them
        view.SetCenter(CProjectedPoint(1700000 + 4000 * (i % 20), 5600000 - 4000 * (i % 10)));
        view.Draw(&picture, false, CRect2D(0, 0, 72, 40));
        ASSERT_GE(view.CacheCount(), 2);
    }
    platform::SetProcessorCountForTesting(0);
}
