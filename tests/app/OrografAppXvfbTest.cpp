// The orograf program itself on a private X server (no window manager), in a
// temporary home whose map folder holds the demo installation: the map in a
// grab of the root window after the first-paint line, the states written in
// order on SIGTERM and SIGINT, the same picture on the next start, the same
// feature lines at a zoom step reached by zooming in, by zooming out and by a
// restart, and a broken store whose alert is answered with xdotool.

#include "AppTestSupport.h"
#include "DemoMaps.h"
#include "ProgramUnderXvfb.h"

#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/StateManager.h"
#include "geodesy/WorldPoint.h"

#include <QElapsedTimer>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::GrabShownMap;
using apptest::kMapArea;
using apptest::WaitForWindow;
using apptest::WindowGeometry;

namespace {

// What a map looks like: many colours, and no block of one colour (nothing
// left unpainted).
void ExpectMap(const QImage& p_image)
{
    const QImage map = p_image.copy(kMapArea);
    std::set<QRgb> setAll;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            setAll.insert(map.pixel(x, y));
    EXPECT_GT(setAll.size(), 1000u);
    for (int y0 = 0; y0 + 50 <= map.height(); y0 += 50)
        for (int x0 = 0; x0 + 50 <= map.width(); x0 += 50) {
            std::set<QRgb> setBlock;
            for (int y = y0; y < y0 + 50; ++y)
                for (int x = x0; x < x0 + 50; ++x)
                    setBlock.insert(map.pixel(x, y));
            EXPECT_GT(setBlock.size(), 1u) << "a blank block at " << x0 << "," << y0 + kMapArea.top();
        }
}

}  // namespace

TEST(OrografProgram, OpensOnTheDemoMapSavesItsStatesOnSignalsAndComesBackThere)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    fs::create_directories(home.SettingsFolder() + "/Demo");
    QImage first;
    {
        CProgram program(home);
        ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
        EXPECT_NE(program.Errors().find("(map)"), std::string::npos) << program.Errors();
        first = GrabShownMap("orograf-first");
        ExpectMap(first);
        apptest::CStateWriteOrder order(home.SettingsFolder());
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
        EXPECT_EQ(order.Names(), (std::vector<std::string>{"ViewData", "Demo/Topo50", "MapCenterDemo"}));
    }
    const std::string strLat = home.StateValue("MapCenterDemo", "WLatitude");
    const std::string strLon = home.StateValue("MapCenterDemo", "WLongitude");
    ASSERT_FALSE(strLat.empty());
    EXPECT_EQ(home.StateValue("ViewData", "CurrentMap"), "Demo Topo50");

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QImage second = GrabShownMap("orograf-second");
    EXPECT_TRUE(first.copy(kMapArea) == second.copy(kMapArea)) << "the second start shows another picture";
    apptest::CStateWriteOrder order(home.SettingsFolder());
    EXPECT_EQ(program.Signal(SIGINT), 0) << program.Errors();
    EXPECT_EQ(order.Names(), (std::vector<std::string>{"ViewData", "Demo/Topo50", "MapCenterDemo"}));
    EXPECT_LT(apptest::SemicircleDistance(std::stoi(strLat), std::stoi(strLon),
                                          std::stoi(home.StateValue("MapCenterDemo", "WLatitude")),
                                          std::stoi(home.StateValue("MapCenterDemo", "WLongitude"))),
              1.0);
}

// A program started from a terminal that is then closed gets SIGHUP: it saves
// as on SIGTERM. OROGRAF_FIRST_PAINT=0 is off: no first-paint line.
TEST(OrografProgram, HangUpSavesWhereTheMapIs)
{
    CAppHome home;
    fs::create_directories(home.SettingsFolder() + "/Demo");
    // Started with the hang-up signal's default, whatever this test inherited
    // (under nohup the program keeps ignoring it).
    struct sigaction dflt = {}, before = {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &dflt, &before), 0);
    CProgram program(home, {}, {{"OROGRAF_FIRST_PAINT", "0"}});
    ASSERT_EQ(sigaction(SIGHUP, &before, nullptr), 0);
    ASSERT_TRUE(apptest::MapShown(apptest::GrabShownMap("orograf-hangup"))) << program.Errors();
    ASSERT_TRUE(program.Running()) << program.Errors();
    apptest::CStateWriteOrder order(home.SettingsFolder());
    EXPECT_EQ(program.Signal(SIGHUP), 0) << program.Errors();
    EXPECT_EQ(order.Names(), (std::vector<std::string>{"ViewData", "Demo/Topo50", "MapCenterDemo"}));
    EXPECT_FALSE(home.StateValue("MapCenterDemo", "WLatitude").empty());
    EXPECT_EQ(program.Errors().find("first paint"), std::string::npos) << program.Errors();
}

TEST(OrografProgram, ABrokenStoreIsReportedAndLeftAsItWas)
{
    CAppHome home;
    fs::create_directories(home.DatabaseFolder());
    const std::string strBytes = testsupport::RandomBytes(8192, 7);
    testsupport::WriteWholeFile(home.StoreFile(), strBytes);

    {
        // A signal while the alert waits ends the program all the same.
        CProgram program(home);
        ASSERT_FALSE(WaitForWindow("^Error$").isEmpty());
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    }
    CProgram program(home);
    // The alert comes before the first paint; a user presses Return.
    const QString strWindow = WaitForWindow("^Error$");
    ASSERT_FALSE(strWindow.isEmpty());
    const QImage alert = Grab("orograf-store-alert");
    EXPECT_FALSE(alert.isNull());
    // No window manager: the focus is given straight, and the key goes
    // through the X test extension as a real key press does.
    EXPECT_EQ(QProcess::execute("xdotool", {"windowfocus", "--sync", strWindow}), 0);
    EXPECT_EQ(QProcess::execute("xdotool", {"key", "Return"}), 0);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    ExpectMap(GrabShownMap("orograf-memory-store"));
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    EXPECT_EQ(testsupport::ReadWholeFile(home.StoreFile()), strBytes);
}

TEST(OrografProgram, TheDemoFeaturesAreDrawnOverTheMap)
{
    CAppHome home;
    bool bMade = false;
    std::string strError;
    ASSERT_TRUE(demo::WriteDemoFeatures(home.DatabaseFolder().c_str(), home.ResourceFolder().c_str(), bMade, strError))
        << strError;
    QImage shown;
    {
        CProgram program(home);
        ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
        shown = Grab("orograf-features").copy(kMapArea);
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    }
    // The same view with the features hidden on screen.
    COrografOptions options;
    {
        CStateManager states;
        options.LoadFromByteStream(states.GetState("Options"));
        options.SetShowUserFeaturesOnScreen(false);
        CByteStream* pStream = states.GetState("Options");
        pStream->Clear();
        options.SaveToByteStream(pStream);
        states.SaveState("Options");
    }
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QImage grabHidden = Grab("orograf-no-features");
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    ExpectMap(grabHidden);
    const QImage hidden = grabHidden.copy(kMapArea);

    int nDiffering = 0, nWalk = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb rgb = shown.pixel(x, y) & 0xFFFFFF;
            if (rgb == (hidden.pixel(x, y) & 0xFFFFFF))
                continue;
            ++nDiffering;
            // The walk's red, smoothed at its edges.
            nWalk += qRed(rgb) > 180 && qGreen(rgb) < 100 && qBlue(rgb) < 100;
        }
    EXPECT_GT(nDiffering, 1000);
    EXPECT_GT(nWalk, 300);
}

namespace {

// The zoom items' key equivalents (View > Zoom out, Zoom in), and a place
// for the pointer off the window (a tip or the cursor over the map would
// differ from grab to grab).
const char* const kZoomOut = "ctrl+minus";
const char* const kZoomIn = "ctrl+equal";
const QPoint kAside(1250, 1000);

QImage SettledMap(const std::string& p_strName)
{
    EXPECT_TRUE(apptest::MovePointerTo(kAside.x(), kAside.y()));
    return apptest::GrabSettled(p_strName, kMapArea).copy(kMapArea);
}

// The map after a zoom key, once it has changed from the one before and
// settled.
QImage ZoomWith(const char* p_szKeys, const QImage& p_before, const std::string& p_strName)
{
    EXPECT_TRUE(apptest::FocusMainWindow());
    EXPECT_TRUE(apptest::Xdotool({"key", p_szKeys}));
    apptest::GrabUntil(p_strName, [&](const QImage& p_screen) { return p_screen.copy(kMapArea) != p_before; });
    return apptest::GrabSettled(p_strName, kMapArea).copy(kMapArea);
}

// Where the demo walk (red) and route (blue) lie on the map, with a margin
// for their smoothed edges and names.
QRect FeatureLines(const QImage& p_map)
{
    QRect rect;
    for (int y = 0; y < p_map.height(); ++y)
        for (int x = 0; x < p_map.width(); ++x) {
            const QRgb rgb = p_map.pixel(x, y);
            const bool bRed = qRed(rgb) > 180 && qGreen(rgb) < 100 && qBlue(rgb) < 100;
            const bool bBlue = qBlue(rgb) > 150 && qRed(rgb) < 60 && qGreen(rgb) < 60;
            if (bRed || bBlue)
                rect |= QRect(x, y, 1, 1);
        }
    return rect.adjusted(-12, -12, 12, 12).intersected(p_map.rect());
}

int Differing(const QImage& p_a, const QImage& p_b, const QRect& p_rect)
{
    int n = 0;
    for (int y = p_rect.top(); y <= p_rect.bottom(); ++y)
        for (int x = p_rect.left(); x <= p_rect.right(); ++x)
            n += (p_a.pixel(x, y) & 0xFFFFFF) != (p_b.pixel(x, y) & 0xFFFFFF);
    return n;
}

}  // namespace

TEST(OrografProgram, TheFeatureLinesLookTheSameWhicheverRoadLedToTheirZoomStep)
{
    CAppHome home;
    bool bMade = false;
    std::string strError;
    ASSERT_TRUE(demo::WriteDemoFeatures(home.DatabaseFolder().c_str(), home.ResourceFolder().c_str(), bMade, strError))
        << strError;
    QImage opened;
    {
        CProgram program(home);
        ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
        // It opens at 100 %: out step by step to 50 % and in again.
        opened = SettledMap("orograf-road-100");
        const QImage out75 = ZoomWith(kZoomOut, opened, "orograf-road-75-out");
        const QImage at50 = ZoomWith(kZoomOut, out75, "orograf-road-50");
        const QImage in75 = ZoomWith(kZoomIn, at50, "orograf-road-75-in");
        const QImage in100 = ZoomWith(kZoomIn, in75, "orograf-road-100-in");
        const struct {
            const QImage& out;
            const QImage& in;
            const char* szStep;
        } aSteps[] = {{opened, in100, "100 %"}, {out75, in75, "75 %"}};
        for (const auto& step : aSteps) {
            const QRect rectLines = FeatureLines(step.out);
            EXPECT_GT(rectLines.width(), 100) << step.szStep << ": the walk and the route are on the map";
            EXPECT_EQ(Differing(step.out, step.in, rectLines), 0)
                << step.szStep << ": the picture depends on the road to it";
        }
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    }
    // Started again where it was left: the picture it opened with.
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    EXPECT_EQ(Differing(opened, SettledMap("orograf-road-restarted"), FeatureLines(opened)), 0)
        << "the picture after a restart differs";
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}

namespace {

CProjectedPoint SavedCentre(const CAppHome& p_home)
{
    CWorldPoint wpt;
    wpt.Set(std::stoi(p_home.StateValue("MapCenterDemo", "WLatitude")),
            std::stoi(p_home.StateValue("MapCenterDemo", "WLongitude")), 0, 0);
    wpt.SetProjection(eProjNZMG);
    return wpt.ProjectedPoint();
}

}  // namespace

TEST(OrografProgram, TheOverviewOpensBesideTheMapWithItsSpotAtTheCentreAndAClickMovesTheMap)
{
    CAppHome home;
    fs::create_directories(home.SettingsFolder() + "/Demo");
    // The home's resources hold the tables only; the overview needs its picture.
    fs::copy_file(fs::path(OROGRAF_PROGRAM).parent_path() / "resources/Overview.png",
                  home.ResourceFolder() + "/Overview.png");
    {
        CProgram program(home);
        ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
        EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    }
    const CProjectedPoint ptCentre = SavedCentre(home);

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QString strWindow = WaitForWindow("^Overview$");
    ASSERT_FALSE(strWindow.isEmpty());
    QRect rectWindow;
    std::optional<QPointF> centre;
    QImage screen;
    // The window maps and paints a moment after the main window.
    for (int i = 0; i < 50 && !centre; ++i) {
        rectWindow = WindowGeometry(strWindow);
        screen = Grab("orograf-overview");
        centre = apptest::PureRedCentre(screen.copy(rectWindow));
        if (!centre)
            QThread::msleep(200);
    }
    ASSERT_EQ(rectWindow.size(), QSize(208, 300));
    EXPECT_FALSE(rectWindow.intersects(kMapArea)) << "the overview lies over the map";
    ASSERT_TRUE(centre) << "no spot";
    ExpectMap(screen);
    // The picture under the spot: its sea in the top-left corner.
    const QImage overview = screen.copy(rectWindow);
    EXPECT_EQ(QColor(overview.pixel(10, 5)), QColor(196, 222, 236));

    // The spot is centred on the centre's position.
    const int nX = static_cast<int>(std::lround(centre->x()));
    const int nTop = static_cast<int>(std::lround(centre->y()));
    EXPECT_EQ(nX, static_cast<int>((ptCentre.East() - 2000000.0) / 1040000 * 208));
    EXPECT_EQ(300 - nTop, 300 - static_cast<int>((6800000.0 - ptCentre.North()) / 1500000 * 300));

    // A click on its middle centres the map on that pixel corner's
    // position, within a pixel (5 km) of the old centre.
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "--window", strWindow, QString::number(nX),
                                            QString::number(nTop), "click", "1"}),
              0);
    // The centre is saved as the program ends: only once the map has moved
    // has the program taken the click.
    const QImage moved = apptest::GrabUntil("orograf-overview-clicked", [&](const QImage& p) {
        return apptest::MapChangedOutside(screen, p, rectWindow);
    });
    EXPECT_TRUE(apptest::MapChangedOutside(screen, moved, rectWindow)) << "the map did not move";
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    const CProjectedPoint ptClicked = SavedCentre(home);
    EXPECT_NEAR(ptClicked.East(), 2000000 + nX * 5000, 2);
    EXPECT_NEAR(ptClicked.North(), 6800000 - nTop * 5000, 2);
    EXPECT_NEAR(ptClicked.East(), ptCentre.East(), 5000);
    EXPECT_NEAR(ptClicked.North(), ptCentre.North(), 5000);
    EXPECT_FALSE(ptClicked == ptCentre);
}
