// Scenes over the demo Topo50 drawn off screen as the 3D view draws them (no
// lights): each picture must equal its checked-in PNG byte for byte; a new
// picture is written beside the build for a look, with where it differs.
// And the OpenGL camera agrees with the scene's total transform: a marker
// drawn at a ground point lies within a pixel of where the matrix puts it.
#include "ScenePainter.h"

#include "DemoMaps.h"
#include "DisplayTestSupport.h"
#include "ScenePictureSupport.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = scenepicture::kSceneWidth, kHeight = scenepicture::kSceneHeight;
using scenepicture::Camera;
using scenepicture::kPictures;
using scenepicture::SPicture;

class CScenePictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strWhyNot;
        m_pPainter = scenerender::CScenePainter::Create(kWidth, kHeight, strWhyNot);
        if (!m_pPainter)
            GTEST_SKIP() << "no off-screen OpenGL: " << strWhyNot;
        m_pSeries = displaytest::DemoSeries("Demo Topo50");
        m_pView = std::make_unique<C3DOrografViewPort>(m_pSeries.get(), false);
        m_pView->SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    }

    std::unique_ptr<C3DScene> Draw(const scenerender::SCamera& p_camera)
    {
        std::unique_ptr<C3DScene> pScene(scenerender::BuildScene(*m_pView, p_camera));
        pScene->StartSegmentLoading();
        m_pPainter->DrawScene(*pScene, true);
        return pScene;
    }

    // The painter's picture equals the checked-in "scene-NAME.png"; the new
    // one is written beside the build for a look.
    void ExpectCheckedInPicture(const char* p_szName);

    std::unique_ptr<scenerender::CScenePainter> m_pPainter;
    std::unique_ptr<CSourceMap> m_pSeries;
    std::unique_ptr<C3DOrografViewPort> m_pView;
};

void CScenePictureTest::ExpectCheckedInPicture(const char* p_szName)
{
    const std::vector<uint8_t> aby = m_pPainter->Pixels();
    const QImage picture(aby.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888);
    scenepicture::ExpectCheckedInPicture(picture, std::string("scene-") + p_szName);
}

}  // namespace

TEST_F(CScenePictureTest, PicturesEqualTheCheckedInOnes)
{
    for (const SPicture& picture : kPictures) {
        SCOPED_TRACE(picture.szName);
        std::unique_ptr<C3DScene> pScene = Draw(picture.camera);
        EXPECT_GT(pScene->Count(), 0);
        ExpectCheckedInPicture(picture.szName);
    }
}

TEST_F(CScenePictureTest, TheDemoWalkLiesOverTheTerrain)
{
    // The demo features (the walk between three huts, the points beside it
    // and the route through them), stored as the demo installation stores them.
    testsupport::CTempFolder folder;
    bool bMade = false;
    std::string strError;
    ASSERT_TRUE(demo::WriteDemoFeatures(folder.Path().c_str(), std::getenv("OROGRAF_RESOURCES"), bMade, strError))
        << strError;
    scenerender::CSceneFeatures features;
    ASSERT_TRUE(features.Open(folder.Path().c_str(), *m_pView, strError)) << strError;
    EXPECT_GT(features.Count(), 3);
    // From the south-east over the walk's last leg, down from its middle hut.
    std::unique_ptr<C3DScene> pScene = Draw(Camera(1692600, 5649500, 3000, 0.5, 0.55, -0.7));
    ExpectCheckedInPicture("walk");

    // Without the features the tiles are the plain map.
    const std::vector<uint8_t> abyWalk = m_pPainter->Pixels();
    pScene->SetViewFeatures(false);
    pScene->StartSegmentLoading();
    m_pPainter->DrawScene(*pScene, false);
    EXPECT_NE(m_pPainter->Pixels(), abyWalk);
}

TEST_F(CScenePictureTest, MarkerLiesWhereTheTotalTransformPutsIt)
{
    std::unique_ptr<C3DScene> pScene = Draw(kPictures[1].camera);
    const CProjectedPoint ptLookAt = pScene->ProjectedLookAt();
    const C3DVector aGround[] = {
        {static_cast<double>(ptLookAt.East()), static_cast<double>(pScene->BaseAltitude()),
         static_cast<double>(ptLookAt.North()), 1},
        {ptLookAt.East() - 700.0, 300.0, ptLookAt.North() + 900.0, 1},
        {ptLookAt.East() + 400.0, 800.0, ptLookAt.North() - 300.0, 1},
    };
    for (const C3DVector& v : aGround) {
        Draw(kPictures[1].camera);
        m_pPainter->DrawMarker(*pScene, v);
        const std::vector<uint8_t> aby = m_pPainter->Pixels();
        double dSumX = 0, dSumY = 0;
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &aby[(static_cast<size_t>(y) * kWidth + x) * 4];
                if (p[0] == 255 && p[1] == 0 && p[2] == 0) {
                    dSumX += x + 0.5;
                    dSumY += y + 0.5;
                    ++n;
                }
            }
        ASSERT_GT(n, 0) << v.X() << "," << v.Z();
        const C3DVector c = v * pScene->TotalTransform();
        const double dX = (1 + c.X() / c.W()) / 2 * kWidth;
        const double dYFromTop = kHeight - (1 + c.Y() / c.W()) / 2 * kHeight;
        EXPECT_NEAR(dSumX / n, dX, 1.0);
        EXPECT_NEAR(dSumY / n, dYFromTop, 1.0);
    }
}
