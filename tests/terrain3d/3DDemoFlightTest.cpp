// A flight along the demo walk over the demo Topo50, shown as the 3D view
// shows it: each frame, on the injected clock, waits until the next scene is
// queued or the flight has ended, then takes it, loads its tiles and draws it
// off screen. The scenes shown equal the checked-in list and three frames
// equal their checked-in PNGs, whatever LP_NUM_THREADS is (ctest runs this
// program with 1 and with 8 too).
#include "terrain3d/3DOrografViewPort.h"

#include "DemoMaps.h"
#include "DisplayTestSupport.h"
#include "ScenePainter.h"
#include "ScenePictureSupport.h"
#include "TestSupport.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "mapdata/SourceMap.h"
#include "platform/gl/OffscreenGLContext.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 320, kHeight = 240;
// The frames kept as pictures: early on the first leg, at the middle hut,
// and on the way down to the last hut.
constexpr int kPictureFrames[] = {40, 260, 480};

std::string SceneLine(C3DScene& p_scene)
{
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << std::fixed;
    const C3DVector v = p_scene.DirectionToEye();
    const CProjectedPoint ptAt = p_scene.PositionPoint();
    line << p_scene.ProjectedLookAt().East() << ' ' << p_scene.ProjectedLookAt().North() << " base "
         << p_scene.BaseAltitude() << " clearance " << p_scene.Clearance() << " eye " << std::setprecision(6) << v.X()
         << ' ' << v.Y() << ' ' << v.Z() << " time " << std::setprecision(4) << p_scene.DisplayTime() << " at "
         << ptAt.East() << ' ' << ptAt.North() << " tiles " << p_scene.Count() << '\n';
    return line.str();
}

}  // namespace

TEST(C3DDemoFlightTest, TheWalksFlightShowsTheSameScenesAndFramesEveryTime)
{
    std::string strError;
    std::unique_ptr<platform::COffscreenGLContext> pContext =
        platform::COffscreenGLContext::Create(kWidth, kHeight, &strError);
    if (!pContext)
        GTEST_SKIP() << "no off-screen OpenGL: " << strError;
    ASSERT_TRUE(pContext->MakeCurrent());

    // The demo features, stored as the demo installation stores them.
    testsupport::CTempFolder folder;
    bool bMade = false;
    ASSERT_TRUE(demo::WriteDemoFeatures(folder.Path().c_str(), std::getenv("OROGRAF_RESOURCES"), bMade, strError))
        << strError;
    COrografObjectManager manager(CUserFeature::Class());
    ASSERT_TRUE(manager.InitDatabase(folder.Path().c_str()));
    CUserFeature* pWalk = demo::FindDemoWalk(manager);
    ASSERT_NE(pWalk, nullptr);
    ASSERT_GT(pWalk->Path()->Count(), 100);

    std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries("Demo Topo50");
    // The walk drawn on the tiles; the options' fly settings (38°, 2000 m,
    // 1000) and no flying back.
    scenerender::CSceneFeatures features;
    double dNow = 1000;
    std::ostringstream shown;
    std::map<int, QImage> pictures;
    {
        auto pView = std::make_unique<C3DOrografViewPort>(pSeries.get(), false);
        ASSERT_TRUE(features.Open(folder.Path().c_str(), *pView, strError)) << strError;
        pView->SetClock([&dNow] { return dNow; });
        pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
        CWorldPoint wptStart = (*pWalk->Path())[0];
        wptStart.SetProjection(pSeries->Projection());
        C3DVector direction(0, 400, -500, 1);
        pView->SetInitialScene(wptStart.ProjectedPoint(), 2000, &direction, nullptr);
        ASSERT_TRUE(pView->Render3D());
        dNow += 1;

        pView->FlyFeature(pWalk, 0, pWalk->Path()->Count() - 1);
        ASSERT_TRUE(pView->Flying());
        const auto tEnd = std::chrono::steady_clock::now() + 300s;
        for (int nFrame = 0;; ++nFrame) {
            // The next scene, or the end of the flight.
            while (pView->WaitingSceneCount() == 0 && pView->Flying()) {
                ASSERT_LT(std::chrono::steady_clock::now(), tEnd) << "the flight never ended";
                std::this_thread::sleep_for(100us);
            }
            if (pView->WaitingSceneCount() == 0)
                break;
            ASSERT_TRUE(pView->Render3D());
            shown << SceneLine(*pView->CurrentScene());
            for (int n : kPictureFrames)
                if (n == nFrame) {
                    const std::vector<uint8_t> aby = pContext->ReadPixels();
                    pictures[n] = QImage(aby.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888).copy();
                }
            // Every scene has had its time by the next frame.
            dNow += 1;
        }
        pView->ReapFlight();
        EXPECT_FALSE(pView->Flying());
        // The tiles' textures go with the view while its context is current.
        pView->UnbindTextures();
    }
    pWalk->Release();

    const std::string strShown = shown.str();
    const std::string strGolden = testsupport::Fixture("terrain3d/demo-flight-scenes.txt");
    if (std::getenv("OROGRAF_WRITE_GOLDEN"))
        testsupport::WriteWholeFile(strGolden, strShown);
    EXPECT_EQ(strShown, testsupport::ReadWholeFile(strGolden));
    ASSERT_EQ(pictures.size(), std::size(kPictureFrames)) << "the flight showed too few scenes";
    for (const auto& [n, picture] : pictures) {
        SCOPED_TRACE(n);
        // Lit, draped terrain: never one flat grey.
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 200u);
        scenepicture::ExpectCheckedInPicture(picture, "demo-flight-" + std::to_string(n));
    }
    pContext->DoneCurrent();
}
