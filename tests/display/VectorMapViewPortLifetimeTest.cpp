// Vector views built, drawn, dragged, zoomed and destroyed two hundred times
// while their preloaders are still filling the ring around the view: no
// loader or preloader may outlive its view, nor touch a tile its view has
// let go. scripts/tsan runs this program under ThreadSanitizer too.

#include "display/NameManager.h"
#include "display/VectorMapViewPort.h"

#include "DemoMaps.h"
#include "mapdata/MapSegmentManager.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/TextMeasurer.h"

#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::CRect2D;

namespace {

// A few lines, areas and names over the demo area: tiles of its own that
// load fast, written without the demo generator.
demo::SDemoWorld SmallWorld()
{
    demo::SDemoWorld world;
    int nId = 0;
    for (int k = 0; k < 12; ++k) {
        demo::SDemoFeature line;
        line.nId = ++nId;
        line.nClass = 23;  // contour
        for (int e = demo::kAreaWest; e <= demo::kAreaEast; e += 500)
            line.vPaths.resize(1), line.vPaths[0].push_back({e, 5641000 + 1500 * k + (e / 500 % 3) * 100});
        world.vFeatures.push_back(line);
        demo::SDemoFeature lake;
        lake.nId = ++nId;
        lake.nClass = 330;
        lake.bPolygon = true;
        const int e0 = demo::kAreaWest + 1000 + 1900 * k, n0 = 5643000 + 1300 * k;
        lake.vPaths.push_back({{e0, n0}, {e0 + 600, n0}, {e0 + 600, n0 - 400}, {e0, n0 - 400}});
        world.vFeatures.push_back(lake);
        demo::SDemoFeature name;
        name.nId = ++nId;
        name.nClass = 4002;
        name.vText.emplace_back(1123, "Lake " + std::to_string(k));
        name.vPaths.push_back({{e0, n0 + 300}, {e0 + 2500, n0 + 300}, {e0 + 2500, n0 + 100}, {e0, n0 + 100}});
        world.vLabelFeatures.push_back(name);
    }
    return world;
}

}  // namespace

TEST(VectorMapViewPortLifetime, TwoHundredViewsDestroyedWhilePreloading)
{
    testsupport::CTempFolder folder;
    std::unique_ptr<CSourceMap> pMap = displaytest::DemoSeries("Demo Vector50 Database", folder.Path());
    std::string strError;
    ASSERT_TRUE(demo::WriteVectorSeries(*pMap, SmallWorld(), strError)) << strError;
    const platform::CFixedTextMeasurer measurer;
    platform::SetProcessorCountForTesting(4);
    platform::CBitmapContext picture(120, 80, platform::EPixelFormat::kRGBX);
    int nPreloads = 0;
    for (int i = 0; i < 200; ++i) {
        CVectorMapViewPort view(pMap.get());
        view.SetTextMeasurer(&measurer);
        view.SetCGViewPort(CRect2D(0, 0, 120, 80));
        view.SetScale(i % 2 ? eScaling10 : eScaling20, true);
        view.SetCenter(CProjectedPoint(1682000 + 1000 * (i % 20), 5658000 - 1500 * (i % 12)));
        view.Draw(&picture, false, CRect2D(0, 0, 120, 80));
        nPreloads += view.SegmentManager()->PreloadersStarted();
        view.Move(37, -21);
        view.FinishMovingMap();
        view.Draw(&picture, false, CRect2D(0, 0, 120, 80));
        if (i % 3 == 0) {
            view.SetScale(eScaling15, false);
            view.Draw(&picture, false, CRect2D(0, 0, 120, 80));
        }
        ASSERT_NE(view.NameManager(), nullptr);
        // Destroyed here, its ring possibly still loading.
    }
    EXPECT_GT(nPreloads, 0);
    platform::SetProcessorCountForTesting(0);
}
