// The 3D view on a GL without rectangle textures, as some drivers are: Mesa
// is told to hide them from this process, so a rectangle texture draws
// nothing here. The view then asks for power-of-two tiles, and its pictures
// must be the checked-in ones drawn with rectangle textures (ScenePicture),
// within what resampling the tiles to other sizes changes.
#include "ScenePainter.h"

#include "DisplayTestSupport.h"
#include "ScenePictureSupport.h"
#include "mapdata/MapSegment.h"
#include "mapdata/SourceMap.h"
#include "platform/gl/GL.h"
#include "platform/graphics/BitmapContext.h"
#include "terrain3d/3DScene.h"
#include "terrain3d/3DSegmentData.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Mesa reads this once, when the process makes its first GL context: before
// main, so before any test.
const bool g_bRectanglesHidden =
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_rectangle -GL_EXT_texture_rectangle -GL_NV_texture_rectangle",
           1) == 0;

constexpr int kWidth = scenepicture::kSceneWidth, kHeight = scenepicture::kSceneHeight;

bool IsPowerOfTwo(int p_n)
{
    return p_n > 0 && (p_n & (p_n - 1)) == 0;
}

// How far two pictures of one size are apart: the mean difference of a
// channel (0 to 255) and the share of pixels that differ by more than 64 in
// some channel, as a map drawn coarser differs from itself and an untextured
// or misplaced tile does not.
struct SDistance {
    double dMeanChannel = 0;
    double dShareFar = 0;
};

SDistance Distance(const QImage& p_a, const QImage& p_b)
{
    const QImage a = p_a.convertToFormat(QImage::Format_RGBX8888), b = p_b.convertToFormat(QImage::Format_RGBX8888);
    SDistance distance;
    if (a.size() != b.size() || a.isNull())
        return {255, 1};
    double dSum = 0;
    int nFar = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x, pa += 4, pb += 4) {
            int nMost = 0;
            for (int c = 0; c < 3; ++c) {
                const int n = std::abs(pa[c] - pb[c]);
                dSum += n;
                nMost = std::max(nMost, n);
            }
            nFar += nMost > 64;
        }
    }
    const double dPixels = static_cast<double>(a.width()) * a.height();
    distance.dMeanChannel = dSum / (3 * dPixels);
    distance.dShareFar = nFar / dPixels;
    return distance;
}

class CScenePowerOfTwoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_bRectanglesHidden);
        std::string strWhyNot;
        m_pPainter = scenerender::CScenePainter::Create(kWidth, kHeight, strWhyNot);
        if (!m_pPainter)
            GTEST_SKIP() << "no off-screen OpenGL: " << strWhyNot;
        m_pSeries = displaytest::DemoSeries("Demo Topo50");
    }

    std::unique_ptr<scenerender::CScenePainter> m_pPainter;
    std::unique_ptr<CSourceMap> m_pSeries;
};

}  // namespace

TEST_F(CScenePowerOfTwoTest, WithoutRectangleTexturesTheViewDrawsThePicturesOfTheRectangleOnes)
{
    // The GL really has none: it names none and refuses the target.
    const auto* szExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(szExtensions, nullptr);
    EXPECT_EQ(std::strstr(szExtensions, "texture_rectangle"), nullptr);
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_TEXTURE_RECTANGLE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));

    // What the 3D window makes of that answer.
    C3DOrografViewPort view(m_pSeries.get(), true);
    view.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    for (const scenepicture::SPicture& picture : scenepicture::kPictures) {
        SCOPED_TRACE(picture.szName);
        std::unique_ptr<C3DScene> pScene(scenerender::BuildScene(view, picture.camera));
        ASSERT_GT(pScene->Count(), 0);
        pScene->StartSegmentLoading();
        m_pPainter->DrawScene(*pScene, true);
        for (int i = 0; i < pScene->Count(); ++i) {
            C3DSegmentData* pTile = pScene->FetchLoadedSegment(i);
            CMapSegment* pMapTile = pTile ? pTile->MapSegment() : nullptr;
            if (!pMapTile || pMapTile->Blank())
                continue;
            ASSERT_NE(pMapTile->BitmapContext(), nullptr);
            EXPECT_TRUE(IsPowerOfTwo(pMapTile->BitmapContext()->Width()) &&
                        IsPowerOfTwo(pMapTile->BitmapContext()->Height()))
                << pMapTile->BitmapContext()->Width() << " x " << pMapTile->BitmapContext()->Height();
        }
        const std::vector<uint8_t> aby = m_pPainter->Pixels();
        const QImage drawn(aby.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888);
        const std::string strNew = scenepicture::OutputFolder() + "/power-of-two-" + picture.szName + ".png";
        ASSERT_TRUE(drawn.save(QString::fromStdString(strNew), "PNG"));
        const QImage rectangles(
            QString::fromStdString(testsupport::Fixture(std::string("terrain3d/scene-") + picture.szName + ".png")));
        ASSERT_FALSE(rectangles.isNull());
        // The tiles are half their size here (the view's rule for power-of-two
        // sides), so lines and letters blur: a channel differs by under 3 of
        // 255 on the mean and hardly a pixel by more than 64. Untextured
        // tiles differ by 110 and in 99 % of the pixels.
        const SDistance distance = Distance(drawn, rectangles);
        EXPECT_LT(distance.dMeanChannel, 6.0) << strNew;
        EXPECT_LT(distance.dShareFar, 0.01) << strNew;
    }
}
