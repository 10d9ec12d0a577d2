// The 3D view rendered off screen for printing: pictures of the demo Topo50
// and of the demo Vector50 database (names drawn onto the tiles) equal their
// checked-in PNGs, the same on a second run and whatever LP_NUM_THREADS is
// (ctest runs this program with 1 and with 8); the map part equals the
// lightless scene of the same camera (rows from the top, blue-green-red);
// the screen view, keeping texture objects, shows the names once they are
// drawn; the size follows the renderer's limit.
#include "terrain3d/3DOrografBitmapViewPort.h"

#include "ScenePainter.h"

#include "DisplayTestSupport.h"
#include "ScenePictureSupport.h"
#include "mapdata/SourceMap.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/OffscreenGLContext.h"
#include "platform/graphics/BitmapContext.h"
#include "terrain3d/3DSceneDrawing.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct SCamera {
    const char* szName;
    CProjectedPoint ptCentre;
    short nClearance;
    C3DVector vDirection;
};

const SCamera kCameras[] = {
    {"steep", CProjectedPoint(1692000, 5648000), 4000, C3DVector(0.05, 1, -0.1, 1)},
    {"oblique", CProjectedPoint(1690000, 5652000), 2000, C3DVector(-0.4, 0.35, -0.8, 1)},
    {"edge", CProjectedPoint(1692000, 5658000), 2500, C3DVector(0.2, 0.5, -0.8, 1)},
};

struct SSeries {
    const char* szSeries;
    const char* szShort;
};

const SSeries kSeries[] = {{"Demo Topo50", "topo50"}, {"Demo Vector50 Database", "vector50db"}};

// The north arrow's corner of a picture of the view height at that scale.
QRect ArrowCorner(double p_dScale = 1)
{
    const int d = static_cast<int>(kHeight * p_dScale / 16);
    return QRect(0, 0, 3 * d, 3 * d);
}

bool HaveOffscreenGL(std::string& p_strWhyNot)
{
    return platform::COffscreenGLContext::Create(1, 1, &p_strWhyNot) != nullptr;
}

class C3DBitmapViewPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strWhyNot;
        if (!HaveOffscreenGL(strWhyNot))
            GTEST_SKIP() << "no off-screen OpenGL: " << strWhyNot;
    }

    std::unique_ptr<C3DOrografBitmapViewPort> View(CSourceMap* p_pSeries, double p_dWidth = kWidth,
                                                   double p_dHeight = kHeight, double p_dScale = 1)
    {
        auto pView = std::make_unique<C3DOrografBitmapViewPort>(p_pSeries, false);
        pView->SetPrinterViewPort(true);
        pView->SetCGViewPort(platform::CRect2D(0, 0, p_dWidth, p_dHeight));
        pView->SetBitmapScale(p_dScale);
        pView->SetCacheSegments(true);
        pView->SetViewHiddenFeatures(false);
        return pView;
    }

    static QImage Picture(C3DOrografBitmapViewPort& p_view, const SCamera& p_camera)
    {
        C3DVector vDirection = p_camera.vDirection;
        p_view.SetInitialScene(p_camera.ptCentre, p_camera.nClearance, &vDirection, nullptr);
        if (!p_view.DrawBitmap())
            return QImage();
        return QImage(p_view.Pixels().data(), p_view.ImageWidth(), p_view.ImageHeight(), p_view.ImageWidth() * 4,
                      QImage::Format_RGB32)
            .copy();
    }
};

}  // namespace

TEST_F(C3DBitmapViewPortTest, PicturesEqualTheCheckedInOnesRunAfterRun)
{
    for (const SSeries& series : kSeries) {
        std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries(series.szSeries);
        std::unique_ptr<C3DOrografBitmapViewPort> pView = View(pSeries.get());
        for (const SCamera& camera : kCameras) {
            const std::string strName = std::string("bitmap-") + series.szShort + "-" + camera.szName;
            SCOPED_TRACE(strName);
            const QImage picture = Picture(*pView, camera);
            ASSERT_FALSE(picture.isNull());
            scenepicture::ExpectCheckedInPicture(picture, strName);
        }
    }
}

TEST_F(C3DBitmapViewPortTest, TheMapPartIsTheLightlessSceneOfTheSameCamera)
{
    std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries("Demo Topo50");
    std::unique_ptr<C3DOrografBitmapViewPort> pView = View(pSeries.get());
    const QImage picture = Picture(*pView, kCameras[1]);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(pView->Pixels()[3], 255);

    // The same camera through the scene painter, which draws as the view
    // does without lights: the lights change nothing on the decal texture.
    std::unique_ptr<C3DScene> pLast = pView->LastScene();
    ASSERT_NE(pLast, nullptr);
    std::string strError;
    std::unique_ptr<scenerender::CScenePainter> pPainter = scenerender::CScenePainter::Create(kWidth, kHeight, strError);
    ASSERT_NE(pPainter, nullptr) << strError;
    C3DOrografViewPort screen(pSeries.get(), false);
    screen.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    C3DVector vDirection = pLast->DirectionToEye();
    std::unique_ptr<C3DScene> pScene(screen.CreateScene(pLast->ProjectedLookAt(), nullptr, pLast->BaseAltitude(),
                                                        pLast->Clearance(), &vDirection));
    pScene->StartSegmentLoading();
    pPainter->DrawScene(*pScene, false);
    const std::vector<uint8_t> aby = pPainter->Pixels();
    const QImage lightless(aby.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888);
    EXPECT_EQ(scenepicture::DifferingPixels(picture, lightless, ArrowCorner()), 0);
    // The arrow is drawn, white, in the top left corner.
    EXPECT_GT(scenepicture::DifferingPixels(picture, lightless), 20);
    EXPECT_EQ(scenepicture::DifferingPixels(picture.copy(ArrowCorner()), lightless.copy(ArrowCorner())),
              scenepicture::DifferingPixels(picture, lightless));
}

TEST_F(C3DBitmapViewPortTest, TheScreenViewShowsNamesDrawnAfterItsTexturesWereMade)
{
    // The database series draws its names onto the tiles once no scene
    // waits. Two scenes of one camera: the first frame makes the tiles'
    // texture objects without names, the second draws the names onto the
    // same tiles, and the textures must follow: the frame equals the next
    // one drawn from textures made anew.
    std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries("Demo Vector50 Database");
    std::string strError;
    std::unique_ptr<platform::COffscreenGLContext> pContext =
        platform::COffscreenGLContext::Create(kWidth, kHeight, &strError);
    ASSERT_NE(pContext, nullptr) << strError;
    ASSERT_TRUE(pContext->MakeCurrent());
    double dNow = 100;
    auto pScreen = std::make_unique<C3DOrografViewPort>(pSeries.get(), false);
    pScreen->SetClock([&dNow] { return dNow; });
    pScreen->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    ASSERT_TRUE(pScreen->TextureObjects());
    const SCamera& camera = kCameras[1];
    C3DVector vDirection = camera.vDirection;
    pScreen->SetInitialScene(camera.ptCentre, camera.nClearance, &vDirection, nullptr);
    std::unique_ptr<C3DScene> pLast = pScreen->LastScene();
    C3DVector vSame = pLast->DirectionToEye();
    ASSERT_TRUE(pScreen->QueueScene(
        pScreen->CreateScene(pLast->ProjectedLookAt(), nullptr, pLast->BaseAltitude(), pLast->Clearance(), &vSame)));
    std::vector<QImage> frames;
    for (int i = 0; i < 3; ++i) {
        if (i == 2)
            pScreen->UnbindTextures();
        EXPECT_TRUE(pScreen->Render3D());
        EXPECT_EQ(pScreen->NamesDirty(), i == 0);
        const std::vector<uint8_t> aby = pContext->ReadPixels();
        frames.push_back(QImage(aby.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888).copy());
        dNow += 1;
    }
    // The names lie far off on this camera, some 80 pixels of them; every
    // other pixel of the two frames is alike, a pattern's cells included.
    EXPECT_GT(scenepicture::DifferingPixels(frames[1], frames[0]), 40) << "no names drawn";
    EXPECT_EQ(scenepicture::DifferingPixels(frames[1], frames[2]), 0) << "the names came with new textures only";
    // The view goes while its context is current: its textures go with it.
    pScreen->UnbindTextures();
    pScreen.reset();
    pContext->DoneCurrent();
}

TEST_F(C3DBitmapViewPortTest, ThePictureFitsTheRenderersLimitKeepingItsShape)
{
    std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries("Demo Topo50");
    struct {
        double dWidth, dHeight, dScale;
        int nLimit;
        int nWidth, nHeight;
        double dScaleAfter;
    } const cases[] = {
        {500, 300, 4.0, 8192, 2000, 1200, 4.0},
        {3000, 1000, 4.0, 8192, 8192, 2730, 4.0 * 8192 / 12000},
        {300, 1000, 0.5, 256, 76, 256, 0.5 * 256 / 500},
        {400, 100, 1.0, 0, 400, 100, 1.0},  // 0: no limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dWidth << " x " << c.dHeight << " limit " << c.nLimit);
        std::unique_ptr<C3DOrografBitmapViewPort> pView = View(pSeries.get(), c.dWidth, c.dHeight, c.dScale);
        pView->SetSizeLimit([&c] { return c.nLimit; });
        Picture(*pView, kCameras[0]);
        ASSERT_TRUE(pView->HasImage());
        EXPECT_EQ(pView->ImageWidth(), c.nWidth);
        EXPECT_EQ(pView->ImageHeight(), c.nHeight);
        EXPECT_DOUBLE_EQ(pView->BitmapScale(), c.dScaleAfter);
        EXPECT_EQ(pView->Image().Width(), c.nWidth);
    }
}

TEST_F(C3DBitmapViewPortTest, TheRealLimitLeavesAPagePictureAtFullScale)
{
    // No context is current: the limit comes from an off-screen one, twice.
    ASSERT_FALSE(platform::HasCurrentGLContext());
    EXPECT_GE(platform::QueryOffscreenOpenGLLimits().MaxPictureSide(), 2000);
    std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries("Demo Topo50");
    std::unique_ptr<C3DOrografBitmapViewPort> pView = View(pSeries.get(), 500, 300, 4.0);

    // Before any picture, drawing draws nothing.
    platform::CBitmapContext page(100, 100, platform::EPixelFormat::kRGBX);
    pView->Draw(&page, platform::CRect2D(0, 0, 100, 100));
    EXPECT_EQ(page.Data()[0], 0);

    for (int i = 0; i < 2; ++i) {
        Picture(*pView, kCameras[0]);
        ASSERT_TRUE(pView->HasImage());
        EXPECT_EQ(pView->ImageWidth(), 2000);
        EXPECT_EQ(pView->ImageHeight(), 1200);
        EXPECT_EQ(pView->BitmapScale(), 4.0);
        EXPECT_FALSE(platform::HasCurrentGLContext());
    }
    pView->Draw(&page, platform::CRect2D(0, 0, 100, 100));
    EXPECT_NE(page.Data()[0], 0);
}

TEST_F(C3DBitmapViewPortTest, PrecisePicksMeetTheGroundAsDrawn)
{
    // The ground under 9 x 9 client points as the depth buffer has it, and
    // as picking over the loaded tiles finds it.
    std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries("Demo Topo50");
    std::string strError;
    std::unique_ptr<platform::COffscreenGLContext> pContext =
        platform::COffscreenGLContext::Create(kWidth, kHeight, &strError);
    ASSERT_NE(pContext, nullptr) << strError;
    ASSERT_TRUE(pContext->MakeCurrent());
    C3DOrografViewPort view(pSeries.get(), false);
    view.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    const SCamera& camera = kCameras[2];
    C3DVector vDirection = camera.vDirection;
    view.SetInitialScene(camera.ptCentre, camera.nClearance, &vDirection, nullptr);
    ASSERT_TRUE(view.Render3D());
    C3DScene* pScene = view.CurrentScene();
    std::vector<float> afDepth(static_cast<size_t>(kWidth) * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, afDepth.data());
    // OpenGL's own projection of the frame, to take depths back to the world.
    GLdouble adProjection[16];
    Push3DSceneCamera(*pScene, kWidth, kHeight);
    glGetDoublev(GL_PROJECTION_MATRIX, adProjection);
    Pop3DSceneCamera();
    view.UnbindTextures();
    pContext->DoneCurrent();
    C3DMatrix M;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            M(i, j) = adProjection[i * 4 + j];
    const C3DMatrix inverse = M.Inverse();
    const C3DVector eye = pScene->InverseView().Row(3);

    int nGround = 0, nSky = 0;
    double dWorst = 0;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            const int x = (2 * i + 1) * kWidth / 18, y = (2 * j + 1) * kHeight / 18;  // from the bottom
            const platform::CPoint2D pt{x + 0.5, y + 0.5};
            CProjectedPoint q;
            const bool bHit = view.ClientToProjected(q, pt);
            const double d = afDepth[static_cast<size_t>(y) * kWidth + x];
            SCOPED_TRACE(testing::Message() << "client " << x << ", " << y << " depth " << d);
            // Nothing drawn there: sky, or ground past the scene's tiles.
            if (d >= 1) {
                ++nSky;
                continue;
            }
            ASSERT_TRUE(bHit);
            C3DVector v = C3DVector(2 * pt.x / kWidth - 1, 2 * pt.y / kHeight - 1, 2 * d - 1, 1) * inverse;
            const double dEast = v.X() / v.W(), dNorth = -v.Z() / v.W();
            const double dRange = std::hypot(dEast - eye.X(), dNorth - eye.Z());
            const double dMiss = std::hypot(q.East() - dEast, q.North() - dNorth);
            // Within 2 m, or a 500th of the range further off.
            EXPECT_LE(dMiss, std::max(2.0, dRange / 500)) << "range " << dRange;
            dWorst = std::max(dWorst, dMiss / std::max(2.0, dRange / 500));
            ++nGround;
        }
    std::cout << nGround << " ground picks (" << nSky << " points show no tile); worst " << dWorst
              << " of the allowance\n";
    EXPECT_GT(nGround, 50);
}
