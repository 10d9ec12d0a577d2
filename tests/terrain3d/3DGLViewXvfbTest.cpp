// The 3D view in an OpenGL window on a private X server: the window shows
// the picture the off-screen viewport prints (within 0.1 % of the pixels),
// with the north arrow drawn over it; the view's context runs code outside
// painting and is let go of; an off-screen picture is full size while the
// window's context is current. On the offscreen platform the view says
// there is no OpenGL.
#include "terrain3d/3DOrografBitmapViewPort.h"

#include "DisplayTestSupport.h"
#include "mapdata/SourceMap.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <iostream>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 320, kHeight = 240;
const CProjectedPoint kCentre(1690000, 5652000);
constexpr short kClearance = 2000;
const C3DVector kDirection(-0.4, 0.35, -0.8, 1);

std::string OutputFolder()
{
    std::filesystem::create_directories(OROGRAF_PICTURE_OUTPUT);
    return OROGRAF_PICTURE_OUTPUT;
}

bool OnOffscreenPlatform()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

}  // namespace

TEST(C3DGLViewXvfbTest, TheWindowShowsThePrintedPicture)
{
    if (OnOffscreenPlatform())
        GTEST_SKIP() << "needs a display";
    std::unique_ptr<CSourceMap> pSeries = displaytest::DemoSeries("Demo Topo50");
    C3DOrografViewPort screen(pSeries.get(), false);
    screen.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    C3DVector vDirection = kDirection;
    screen.SetInitialScene(kCentre, kClearance, &vDirection, nullptr);

    platform::SGLFormat requested;
    requested.nDepthBits = 24;
    platform::CGLView view(requested);
    ASSERT_TRUE(view.HasOpenGL());
    int nFrames = 0;
    view.SetPaintCallback([&](int p_nWidth, int p_nHeight) {
        EXPECT_EQ(p_nWidth, kWidth);
        EXPECT_EQ(p_nHeight, kHeight);
        EXPECT_TRUE(platform::HasCurrentGLContext());
        screen.Render3D();
        ++nFrames;
    });
    view.SetOverlayCallback([&](platform::CGraphicsContext* p_pContext) { screen.PaintDirection3D(p_pContext); });
    view.setWindowTitle("3D view");
    view.resize(kWidth, kHeight);
    view.move(40, 40);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nFrames > 0; }, 30000)) << "no frame drawn";
    EXPECT_NE(view.Version().find("Mesa"), std::string::npos) << view.Version();
    EXPECT_GE(view.GrantedFormat().nDepthBits, 24);
    EXPECT_TRUE(view.GrantedFormat().bCompatibility);

    const QImage shown = view.Grab().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
    shown.save(QString::fromStdString(OutputFolder() + "/glview-grab.png"));
    // The whole screen as the X server has it, for a look.
    QProcess grab;
    grab.start(QStringLiteral(OROGRAF_SCREENGRAB), {QString::fromStdString(OutputFolder() + "/glview-screen.png")});
    EXPECT_TRUE(grab.waitForFinished(30000));
    EXPECT_EQ(grab.exitCode(), 0);

    // Qt keeps the window's context current after painting: the printed
    // picture lets go of it and comes out at full size.
    C3DOrografBitmapViewPort printed(pSeries.get(), false);
    printed.SetCGViewPort(platform::CRect2D(0, 0, kWidth, kHeight));
    printed.SetBitmapScale(1);
    ASSERT_TRUE(view.RunWithContext([] {}));
    view.Grab();
    vDirection = kDirection;
    printed.SetInitialScene(kCentre, kClearance, &vDirection, nullptr);
    ASSERT_TRUE(printed.DrawBitmap());
    EXPECT_EQ(printed.ImageWidth(), kWidth);
    EXPECT_EQ(printed.BitmapScale(), 1.0);
    const QImage picture(printed.Pixels().data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGB32);
    picture.save(QString::fromStdString(OutputFolder() + "/glview-printed.png"));
    int nDiffering = 0;
    for (int y = 0; y < kHeight; ++y)
        nDiffering += std::memcmp(shown.constScanLine(y), picture.constScanLine(y), kWidth * 4) != 0
                          ? [&] {
                                int n = 0;
                                for (int x = 0; x < kWidth; ++x)
                                    n += (shown.pixel(x, y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
                                return n;
                            }()
                          : 0;
    std::cout << "GL view against the printed picture: " << nDiffering << " of " << kWidth * kHeight
              << " pixels differ\n";
    EXPECT_LE(nDiffering, kWidth * kHeight / 1000);

    // Code runs with the view's context current, and nothing is current after.
    view.ReleaseContext();
    bool bCurrent = false;
    EXPECT_TRUE(view.RunWithContext([&] {
        bCurrent = platform::HasCurrentGLContext();
        screen.UnbindTextures();
    }));
    EXPECT_TRUE(bCurrent);
    EXPECT_FALSE(platform::HasCurrentGLContext());
}

TEST(C3DGLViewXvfbTest, WithNoOpenGLTheViewSaysSo)
{
    if (!OnOffscreenPlatform())
        GTEST_SKIP() << "the offscreen platform has no OpenGL";
    platform::CGLView view(platform::SGLFormat{});
    EXPECT_FALSE(view.HasOpenGL());
    EXPECT_TRUE(view.Grab().isNull());
    EXPECT_FALSE(view.RunWithContext([] { ADD_FAILURE() << "ran without a context"; }));
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QString::fromUtf8(platform::CGLView::kNoOpenGL));
}
