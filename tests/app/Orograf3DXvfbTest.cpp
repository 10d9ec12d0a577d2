// The program in 3D on a private X server with the software renderer, as a
// user drives it: View 3D from the toolbar shows lit terrain with the north
// arrow in the top left corner, a drag moves it, and View normal saves the
// camera ("3DState") and centres the 2D map where the 3D view looked.

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include <QColor>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::kMapArea;

namespace {

// The toolbar's "View 3D" item (its label changes to "View normal").
constexpr int kView3DX = 514, kView3DY = 48;
// The north arrow: white, outlined in black, a sixteenth of the map's
// height from its top left corner.
const QRect kArrowArea(10, 80, 60, 80);

void ClickToolbarView3D()
{
    ASSERT_TRUE(apptest::MovePointerTo(kView3DX, kView3DY));
    ASSERT_TRUE(apptest::Xdotool({"click", "1"}));
    // Off the window: the button's tip would come over the map a moment later.
    ASSERT_TRUE(apptest::Xdotool({"mousemove", "--sync", "1250", "1000"}));
}

int Count(const QImage& p_image, const QRect& p_rect, const std::function<bool(QColor)>& p_test)
{
    int n = 0;
    for (int y = p_rect.top(); y <= p_rect.bottom(); ++y)
        for (int x = p_rect.left(); x <= p_rect.right(); ++x)
            n += p_test(QColor(p_image.pixel(x, y))) ? 1 : 0;
    return n;
}

// Lit terrain: many shades, little of the empty grey background.
void ExpectTerrain(const QImage& p_image)
{
    const QImage map = p_image.copy(kMapArea);
    std::set<QRgb> setColours;
    int nBackground = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            setColours.insert(map.pixel(x, y));
            if (map.pixel(x, y) == qRgb(200, 200, 200))
                ++nBackground;
        }
    EXPECT_GT(setColours.size(), 2000u);
    EXPECT_LT(nBackground, map.width() * map.height() / 10);
}

// Waits until the map differs from the picture given (the program has
// taken what the test sent), then until three grabs a second apart show the
// same map.
QImage Settled(const std::string& p_strName, const QImage& p_before)
{
    QImage last = apptest::GrabUntil(
        p_strName, [&](const QImage& p_screen) { return p_screen.copy(kMapArea) != p_before.copy(kMapArea); });
    int nSame = 0;
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(1000);
        QImage next = Grab(p_strName);
        nSame = next.copy(kMapArea) == last.copy(kMapArea) ? nSame + 1 : 0;
        if (nSame == 2)
            return next;
        last = next;
    }
    ADD_FAILURE() << p_strName << " never settled";
    return last;
}

}  // namespace

TEST(Orograf3DProgram, View3DShowsLitTerrainADragMovesItViewNormalCentresThe2DMap)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    fs::create_directories(home.SettingsFolder() + "/Demo");
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QImage map2D = Grab("orograf-3d-2d");

    ClickToolbarView3D();
    const QImage terrain = Settled("orograf-3d-view", map2D);
    EXPECT_FALSE(terrain.copy(kMapArea) == map2D.copy(kMapArea)) << "still the 2D map";
    ExpectTerrain(terrain);
    EXPECT_GT(Count(terrain, kArrowArea, [](QColor c) { return c == Qt::white; }), 50) << "no north arrow";
    EXPECT_GT(Count(terrain, kArrowArea, [](QColor c) { return c == Qt::black; }), 20) << "no north arrow";

    // A plain drag pans the camera.
    ASSERT_TRUE(apptest::MovePointerTo(apptest::kMapCentreX, apptest::kMapCentreY));
    ASSERT_TRUE(apptest::Xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(apptest::Xdotool({"mousemove", "--sync", QString::number(apptest::kMapCentreX + 15 * i),
                                      QString::number(apptest::kMapCentreY + 8 * i)}));
    ASSERT_TRUE(apptest::Xdotool({"mouseup", "1"}));
    const QImage moved = Settled("orograf-3d-dragged", terrain);
    ExpectTerrain(moved);
    EXPECT_FALSE(moved.copy(kMapArea) == terrain.copy(kMapArea)) << "the drag did not move the terrain";

    // View normal: the camera saved, the 2D map back, centred elsewhere.
    ClickToolbarView3D();
    const QImage back = Settled("orograf-3d-normal", moved);
    EXPECT_FALSE(back.copy(kMapArea) == moved.copy(kMapArea));
    EXPECT_FALSE(back.copy(kMapArea) == map2D.copy(kMapArea)) << "the 2D map did not follow the 3D centre";
    EXPECT_EQ(home.StateValue("3DState", "Clearance"), "3000");
    EXPECT_FALSE(home.StateValue("3DState", "EyeY").empty());
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
