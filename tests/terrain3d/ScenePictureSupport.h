#pragma once
// 3D pictures checked byte for byte against checked-in PNGs
// (tests/fixtures/terrain3d/NAME.png); the new picture is written beside the
// build for a look, with where it first differs.

#include "ScenePainter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstring>
#include <filesystem>
#include <string>

namespace scenepicture {

// The checked-in scenes of the demo Topo50 ("scene-NAME.png"), 320 x 240.
constexpr int kSceneWidth = 320, kSceneHeight = 240;

struct SPicture {
    const char* szName;
    scenerender::SCamera camera;
};

inline scenerender::SCamera Camera(int p_nEast, int p_nNorth, short p_nClearance, double p_dX, double p_dY,
                                   double p_dZ)
{
    scenerender::SCamera camera;
    camera.ptLookAt.Set(p_nEast, p_nNorth);
    camera.nClearance = p_nClearance;
    camera.vDirectionToEye = C3DVector(p_dX, p_dY, p_dZ, 1);
    return camera;
}

inline const SPicture kPictures[] = {
    {"steep", Camera(1692000, 5648000, 4000, 0.05, 1, -0.1)},
    {"oblique", Camera(1690000, 5652000, 2000, -0.4, 0.35, -0.8)},
    {"edge", Camera(1692000, 5658000, 2500, 0.2, 0.5, -0.8)},
};

inline std::string OutputFolder()
{
    const std::string strFolder = OROGRAF_PICTURE_OUTPUT;
    std::filesystem::create_directories(strFolder);
    return strFolder;
}

// Pixels that differ between two pictures of one size (RGB only), outside
// the rectangle left out (from the top left, in pixels).
inline int DifferingPixels(const QImage& p_a, const QImage& p_b, QRect p_rectLeftOut = QRect(), int* p_pnFirstX = nullptr,
                           int* p_pnFirstY = nullptr)
{
    const QImage a = p_a.convertToFormat(QImage::Format_RGBX8888), b = p_b.convertToFormat(QImage::Format_RGBX8888);
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int nDiffering = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (p_rectLeftOut.contains(x, y))
                continue;
            if (std::memcmp(a.constScanLine(y) + x * 4, b.constScanLine(y) + x * 4, 3) != 0 && nDiffering++ == 0) {
                if (p_pnFirstX)
                    *p_pnFirstX = x;
                if (p_pnFirstY)
                    *p_pnFirstY = y;
            }
        }
    return nDiffering;
}

// The picture equals the checked-in "NAME.png" of tests/fixtures/terrain3d.
inline void ExpectCheckedInPicture(const QImage& p_picture, const std::string& p_strName)
{
    const std::string strNew = OutputFolder() + "/" + p_strName + ".png";
    ASSERT_TRUE(p_picture.save(QString::fromStdString(strNew), "PNG"));
    const std::string strExpected = testsupport::Fixture("terrain3d/" + p_strName + ".png");
    const QImage expected(QString::fromStdString(strExpected));
    if (expected.isNull()) {
        ADD_FAILURE() << "no picture " << strExpected << "; the new one is " << strNew;
        return;
    }
    ASSERT_EQ(expected.size(), p_picture.size()) << strExpected;
    int nFirstX = -1, nFirstY = -1;
    EXPECT_EQ(DifferingPixels(expected, p_picture, QRect(), &nFirstX, &nFirstY), 0)
        << "first at (" << nFirstX << ", " << nFirstY << ") from the top left; new picture " << strNew
        << ", expected " << strExpected;
}

}  // namespace scenepicture
