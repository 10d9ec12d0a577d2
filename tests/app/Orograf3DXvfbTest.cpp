// The program in 3D on a private X server with the software renderer, as a
// user drives it: View 3D from the toolbar shows lit terrain with the north
// arrow in the top left corner, a drag moves it, and View normal saves the
// camera ("3DState") and centres the 2D map where the 3D view looked. At
// rest after a flight and after a drag the 3D view takes no more processor
// than the 2D view, and its picture stays whole.

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"
#include "ViewFeatures.h"

#include "app/UserFeatureClass.h"

#include <QColor>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::kMapArea;
using apptest::Xdotool;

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

// The north arrow over the map: only the 3D view draws it.
bool ArrowShown(const QImage& p_screen)
{
    return Count(p_screen, kArrowArea, [](QColor c) { return c == Qt::white; }) > 50 &&
           Count(p_screen, kArrowArea, [](QColor c) { return c == Qt::black; }) > 20;
}

// A map in the 3D view, or in the 2D view.
bool Shows3D(const QImage& p_screen)
{
    return apptest::MapShown(p_screen) && ArrowShown(p_screen);
}
bool Shows2D(const QImage& p_screen)
{
    return apptest::MapShown(p_screen) && !ArrowShown(p_screen);
}

// Waits until the map differs from the picture given (the program has
// taken what the test sent) and shows the view wanted, then until three
// grabs a second apart show the same such map. On a busy machine a 3D start
// passes through pictures that are neither: the 2D map under the "Starting
// 3D" window, then a main window the window system has made anew for
// OpenGL, black for seconds with the gone window's pixels still on it,
// until its first frame is composed.
QImage Settled(const std::string& p_strName, const QImage& p_before,
               const std::function<bool(const QImage&)>& p_fnView)
{
    const auto shown = [&](const QImage& p_screen) {
        return p_screen.copy(kMapArea) != p_before.copy(kMapArea) && p_fnView(p_screen);
    };
    QImage last = apptest::GrabUntil(p_strName, shown);
    int nSame = 0;
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(1000);
        QImage next = Grab(p_strName);
        nSame = shown(next) && next.copy(kMapArea) == last.copy(kMapArea) ? nSame + 1 : 0;
        if (nSame == 2)
            return next;
        last = next;
    }
    ADD_FAILURE() << p_strName << " never settled";
    return last;
}

// Clock ticks of processor (user and system) the process has taken: fields
// 14 and 15 of /proc/PID/stat, counted after the command's closing
// parenthesis (the name may hold spaces); -1 when unreadable.
long long ProcessorTicks(qint64 p_nPid)
{
    std::ifstream file("/proc/" + std::to_string(p_nPid) + "/stat");
    std::string strLine;
    std::getline(file, strLine);
    const size_t i = strLine.rfind(')');
    if (i == std::string::npos)
        return -1;
    std::istringstream fields(strLine.substr(i + 1));
    std::string strField;
    long long nTicks = 0;
    for (int n = 3; n <= 15 && fields >> strField; ++n)
        if (n >= 14)
            nTicks += std::stoll(strField);
    return nTicks;
}

// The ticks the program takes over ten seconds with nobody touching it,
// and when: the ticks of each second.
long long TicksAtRest(const CProgram& p_program, std::string& p_strSeconds)
{
    const long long nBefore = ProcessorTicks(p_program.ProcessId());
    long long nLast = nBefore;
    p_strSeconds.clear();
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(1000);
        const long long nNow = ProcessorTicks(p_program.ProcessId());
        p_strSeconds += (i ? " " : "") + std::to_string(nNow - nLast);
        nLast = nNow;
    }
    return nLast - nBefore;
}

// The quietest of up to three ten-second windows, stopping at the first
// under p_nBelow: a view that polls takes dozens of ticks in every window,
// while a busy machine may charge a view at rest a burst in one of them.
long long QuietestTicksAtRest(const CProgram& p_program, long long p_nBelow, std::string& p_strSeconds)
{
    long long nLeast = -1;
    for (int i = 0; i < 3 && (nLeast < 0 || nLeast >= p_nBelow); ++i) {
        std::string str;
        const long long n = TicksAtRest(p_program, str);
        if (nLeast < 0 || n < nLeast) {
            nLeast = n;
            p_strSeconds = str;
        }
    }
    return nLeast;
}

// Waits (two minutes at most) for a second in which the program takes at
// most a few ticks: a flight draws a frame every 30 ms on the software
// renderer, dozens of ticks a second, and its pictures may come seconds
// apart on a busy machine.
bool WaitUntilQuiet(const CProgram& p_program)
{
    constexpr long long kQuietTicks = 5;
    long long nLast = ProcessorTicks(p_program.ProcessId());
    for (int i = 0; i < 120; ++i) {
        QThread::msleep(1000);
        const long long nNow = ProcessorTicks(p_program.ProcessId());
        if (nNow - nLast <= kQuietTicks)
            return true;
        nLast = nNow;
    }
    return false;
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
    const QImage terrain = Settled("orograf-3d-view", map2D, Shows3D);
    EXPECT_FALSE(terrain.copy(kMapArea) == map2D.copy(kMapArea)) << "still the 2D map";
    ExpectTerrain(terrain);
    EXPECT_TRUE(ArrowShown(terrain)) << "no north arrow";

    // A plain drag pans the camera.
    ASSERT_TRUE(apptest::MovePointerTo(apptest::kMapCentreX, apptest::kMapCentreY));
    ASSERT_TRUE(apptest::Xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(apptest::Xdotool({"mousemove", "--sync", QString::number(apptest::kMapCentreX + 15 * i),
                                      QString::number(apptest::kMapCentreY + 8 * i)}));
    ASSERT_TRUE(apptest::Xdotool({"mouseup", "1"}));
    const QImage moved = Settled("orograf-3d-dragged", terrain, Shows3D);
    ExpectTerrain(moved);
    EXPECT_FALSE(moved.copy(kMapArea) == terrain.copy(kMapArea)) << "the drag did not move the terrain";

    // View normal: the camera saved, the 2D map back, centred elsewhere.
    ClickToolbarView3D();
    const QImage back = Settled("orograf-3d-normal", moved, Shows2D);
    EXPECT_FALSE(back.copy(kMapArea) == moved.copy(kMapArea));
    EXPECT_FALSE(back.copy(kMapArea) == map2D.copy(kMapArea)) << "the 2D map did not follow the 3D centre";
    EXPECT_EQ(home.StateValue("3DState", "Clearance"), "3000");
    EXPECT_FALSE(home.StateValue("3DState", "EyeY").empty());
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}

// The 3D view at rest, after a flight and after a drag, wakes no more than
// the 2D view: its frame timer stops once the scene is drawn and no tile,
// name or gesture is on its way. The picture it rests on is whole and stays.
TEST(Orograf3DProgram, AtRestAfterAFlightAndADragThe3DViewTakesNoMoreProcessorThan2D)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    apptest::CentreDemoMapAtDemoPoint(home);
    {
        // A short walk through the map's centre, thick enough to point at.
        COrografObjectManager manager(UserFeatureClass());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        apptest::TFeature pTrack = apptest::NewPoint("Short walk", -1200, -600, eFeatureTrack);
        for (const int nStep : {-2, -1, 0, 1, 2})
            pTrack->AddPathPoint(apptest::DemoPoint(600 * nStep, 300 * nStep));
        pTrack->SetLineStyle(eLineStyleThick);
        ASSERT_NE(apptest::SaveNewFeature(manager, pTrack.get()), 0u);
    }
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    ASSERT_TRUE(apptest::FocusMainWindow());
    const QImage map2D = apptest::GrabSettled("orograf-rest-2d", kMapArea);
    ASSERT_TRUE(apptest::Xdotool({"mousemove", "--sync", "1250", "1000"}));
    QThread::msleep(1000);
    std::string str2D, strFlown, strDragged;
    const long long n2D = TicksAtRest(program, str2D);
    ASSERT_GE(n2D, 0);

    // Advanced > Fly 3D on the walk under the pointer: Advanced ends the
    // map's menu, Fly 3D comes second last in it.
    ASSERT_TRUE(apptest::OpenContextMenuAtMapCentre("orograf-rest-menu"));
    ASSERT_TRUE(Xdotool({"key", "Up", "Right"}));
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"key", "Up", "Up"}));
    QThread::msleep(300);
    Grab("orograf-rest-fly-item");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(apptest::Xdotool({"mousemove", "--sync", "1250", "1000"}));
    // The flight ends where the walk does; then the picture holds still.
    Settled("orograf-rest-flying", map2D, Shows3D);
    ASSERT_TRUE(WaitUntilQuiet(program)) << "the flight never ended";
    const QImage flown = Grab("orograf-rest-flown");
    ExpectTerrain(flown);
    // The tiles the flight passed go 20 s after it left them, at a clean-up
    // every 5 s at most: work that is due, not polling.
    QThread::msleep(25000);
    const long long nFlown = QuietestTicksAtRest(program, 10, strFlown);
    const QImage flownLater = Grab("orograf-rest-flown-later");
    EXPECT_TRUE(flownLater.copy(kMapArea) == flown.copy(kMapArea)) << "the picture changed at rest";

    ASSERT_TRUE(apptest::DragPointer(QPoint(apptest::kMapCentreX, apptest::kMapCentreY),
                                     QPoint(apptest::kMapCentreX + 150, apptest::kMapCentreY + 80)));
    ASSERT_TRUE(apptest::Xdotool({"mousemove", "--sync", "1250", "1000"}));
    Settled("orograf-rest-dragging", flown, Shows3D);
    ASSERT_TRUE(WaitUntilQuiet(program)) << "the drag's scenes never ended";
    const QImage dragged = Grab("orograf-rest-dragged");
    ExpectTerrain(dragged);
    EXPECT_FALSE(dragged.copy(kMapArea) == flown.copy(kMapArea)) << "the drag did not move the terrain";
    const long long nDragged = QuietestTicksAtRest(program, 10, strDragged);
    const QImage draggedLater = Grab("orograf-rest-dragged-later");
    EXPECT_TRUE(draggedLater.copy(kMapArea) == dragged.copy(kMapArea)) << "the picture changed at rest";

    // The 2D view again, at rest as before.
    ClickToolbarView3D();
    Settled("orograf-rest-2d-again", dragged, Shows2D);
    ASSERT_TRUE(WaitUntilQuiet(program));
    std::string str2DAgain;
    const long long n2DAgain = TicksAtRest(program, str2DAgain);

    const std::string strTicks = "ticks in 10 s (each second): 2D " + std::to_string(n2D) + " (" + str2D +
                                 ") and " + std::to_string(n2DAgain) + " (" + str2DAgain + "), 3D after a flight " +
                                 std::to_string(nFlown) + " (" + strFlown + "), after a drag " +
                                 std::to_string(nDragged) + " (" + strDragged + ")";
    RecordProperty("ProcessorTicksAtRest", strTicks);
    std::cout << strTicks << std::endl;
    // Both views wake once a second for the feature cache's collection,
    // which a busy machine charges a varying few ticks (5 to 9 in 10 s at
    // a load of 40): the 3D view may take four more than the busier of the
    // 2D measurements, far below the thirty-odd of a frame timer polling
    // 33 times a second.
    constexpr long long kNoise = 4;
    for (const long long n3D : {nFlown, nDragged}) {
        EXPECT_LT(n3D, 10) << strTicks;
        EXPECT_LE(n3D, std::max(n2D, n2DAgain) + kNoise) << strTicks;
    }
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
