// The orograf program itself on a private X server, its options naming the
// CUPS test queue: the print preview and the navigator opened from the
// File menu with the mouse and keys as a user would, beside the map where
// their saved frames put them, both drawn (the map in the preview, the map
// and the page outlined green in the navigator) in a grab of the screen,
// which is kept in $OROGRAF_GRAB_DIR when that is set.

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/StateManager.h"
#include "geodesy/Projection.h"
#include "geodesy/WorldPoint.h"

#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::kMapArea;
using apptest::WaitForWindow;
using apptest::WindowGeometry;
using apptest::Xdotool;

namespace {

// Distinct colours inside a rectangle of the grab.
size_t Colours(const QImage& p_image, const QRect& p_rect)
{
    std::set<QRgb> set;
    const QRect r = p_rect.intersected(p_image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            set.insert(p_image.pixel(x, y) & 0xFFFFFF);
    return set.size();
}

size_t Count(const QImage& p_image, const QRect& p_rect, QRgb p_rgb)
{
    size_t n = 0;
    const QRect r = p_rect.intersected(p_image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (p_image.pixel(x, y) & 0xFFFFFF) == (p_rgb & 0xFFFFFF);
    return n;
}

// An item of the File menu, counted up from its last (Quit), chosen with
// the keyboard once the menu is opened with the mouse.
void ChooseFromFileMenu(int p_nUp)
{
    ASSERT_TRUE(apptest::OpenMenuBarMenu(0));
    QStringList astrKeys{"key"};
    for (int i = 0; i < p_nUp; ++i)
        astrKeys << "Up";
    astrKeys << "Return";
    Xdotool(astrKeys);
}

// The options name the test queue and A4; right of the 1000-point main
// window the preview lies at the top (its bottom 560 points above the
// screen's), the navigator below it.
void SetUpPrinting(CAppHome& p_home, const char* p_szQueue, int p_nNavigatorWidth = 300)
{
    CStateManager states;
    COrografOptions options;
    options.SetMapPrinterName(p_szQueue);
    options.SetMapPrinterPaperSize("A4");
    options.SetAddGrid(true);
    CByteStream* pStream = states.GetState("Options");
    pStream->Clear();
    options.SaveToByteStream(pStream);
    states.SaveState("Options");
    p_home.WriteState("MapPreviewPortrait", {{"Width", "333"}, {"Left", "1010"}, {"Bottom", "560"}});
    p_home.WriteState("PreviewNavigator",
                      {{"Width", std::to_string(p_nNavigatorWidth)}, {"Left", "1010"}, {"Bottom", "100"}});
}

const char* TestQueue()
{
    const char* szQueue = std::getenv("OROGRAF_CUPS_QUEUE");
    return szQueue && *szQueue ? szQueue : nullptr;
}

#define SKIP_WITHOUT_QUEUE()                                                                                   \
    if (!TestQueue())                                                                                          \
    GTEST_SKIP() << "no CUPS queue: scripts/test makes one when it runs as root with cups and "               \
                    "printer-driver-cups-pdf installed"

// The columns of a window from its left edge over that share of its width.
QRect LeftPart(const QRect& p_window, double p_dShare)
{
    return QRect(p_window.left(), p_window.top(), static_cast<int>(p_window.width() * p_dShare),
                 p_window.height());
}

// Ground beyond the series as the printed page shows it: white, with at
// most the black grid labels and ticks over it (grey where smoothed); no map
// colour, and no black fill.
void ExpectPlainGround(const QImage& p_screen, const QRect& p_rect, const char* p_szWhere)
{
    size_t nWhite = 0, nColoured = 0, nAll = 0;
    const QRect r = p_rect.intersected(p_screen.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb rgb = p_screen.pixel(x, y);
            ++nAll;
            nWhite += apptest::IsWhite(rgb);
            const int nMax = std::max({qRed(rgb), qGreen(rgb), qBlue(rgb)});
            const int nMin = std::min({qRed(rgb), qGreen(rgb), qBlue(rgb)});
            nColoured += nMax - nMin > 24;
        }
    ASSERT_GT(nAll, 1000u) << p_szWhere;
    EXPECT_EQ(nColoured, 0u) << p_szWhere;
    EXPECT_GT(nWhite, nAll * 9 / 10) << p_szWhere;
}

// The bounds of the pure green pixels: the outlines of the pages to print.
QRect GreenBounds(const QImage& p_screen, const QRect& p_rect)
{
    QRect bounds;
    const QRect r = p_rect.intersected(p_screen.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((p_screen.pixel(x, y) & 0xFFFFFF) == 0x00FF00)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// File: Print Preview and Print Navigator, eighth and seventh from the
// bottom (below them: Save Map as PDF, E-mail Map, Print Legend, Manage Map
// Images, Options, Quit); the X windows that open.
void OpenPreviewAndNavigator(CProgram& p_program, QString& p_strPreview, QString& p_strNavigator)
{
    ASSERT_NO_FATAL_FAILURE(ChooseFromFileMenu(8));
    p_strPreview = WaitForWindow("^Print preview screen centered$");
    ASSERT_FALSE(p_strPreview.isEmpty()) << p_program.Errors();
    // The program draws the preview's pages before it takes the next click
    // on its menu bar: on a loaded machine that takes seconds.
    const QRect rectPreview = WindowGeometry(p_strPreview);
    apptest::GrabUntil("orograf-preview-opened",
                       [&](const QImage& p_screen) { return Colours(p_screen, rectPreview) > 100; });
    ASSERT_NO_FATAL_FAILURE(ChooseFromFileMenu(7));
    p_strNavigator = WaitForWindow("^Print navigator$");
    ASSERT_FALSE(p_strNavigator.isEmpty()) << p_program.Errors();
}

}  // namespace

TEST(PrintWindowsProgram, PreviewAndNavigatorBesideTheMap)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    SKIP_WITHOUT_QUEUE();
    CAppHome home;
    home.InstallSeries({"Topo50"});
    SetUpPrinting(home, TestQueue());

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    QString strPreview, strNavigator;
    ASSERT_NO_FATAL_FAILURE(OpenPreviewAndNavigator(program, strPreview, strNavigator));

    QRect preview, navigator;
    QImage screen;
    // The windows map and paint a moment after they open.
    for (int i = 0; i < 50; ++i) {
        QThread::msleep(200);
        preview = WindowGeometry(strPreview);
        navigator = WindowGeometry(strNavigator);
        screen = Grab("orograf-print-windows");
        if (Colours(screen, preview) > 100 && Count(screen, navigator, qRgb(0, 255, 0)) > 40)
            break;
    }
    ASSERT_FALSE(screen.isNull());
    // Where their states put them, beside the map; the preview has the A4
    // printable area's shape, the navigator is square.
    EXPECT_EQ(preview.left(), 1010);
    EXPECT_EQ(preview.bottom() + 1, 1080 - 560);
    EXPECT_EQ(preview.width(), 333);
    EXPECT_NEAR(static_cast<double>(preview.height()) / preview.width(), 842.0 / 595, 0.06);
    EXPECT_EQ(navigator, QRect(1010, 1080 - 100 - 300, 300, 300));
    EXPECT_FALSE(preview.intersects(kMapArea));
    EXPECT_FALSE(navigator.intersects(kMapArea));
    EXPECT_FALSE(preview.intersects(navigator));
    EXPECT_GT(Colours(screen, kMapArea), 100u) << "the map";
    EXPECT_GT(Colours(screen, preview), 100u) << "the preview shows the map";
    EXPECT_GT(Colours(screen, navigator), 100u) << "the navigator shows the map";
    EXPECT_GT(Count(screen, navigator, qRgb(0, 255, 0)), 40u) << "the page to print, outlined green";

    // Quitting keeps the windows' frames.
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    EXPECT_EQ(home.StateValue("PreviewNavigator", "Left"), "1010");
    EXPECT_EQ(home.StateValue("PreviewNavigator", "Width"), "300");
    EXPECT_EQ(home.StateValue("MapPreviewPortrait", "Width"), "333");
}

// At the 33 % step the page and the navigator reach beyond the demo
// series: there they are white, as the printed page is, before and after
// the main map is dragged 200 points east (6 km of ground), which the
// preview and the navigator follow.
TEST(PrintWindowsProgram, GroundBeyondTheSeriesIsWhiteInThePreviewAndTheNavigator)
{
    SKIP_WITHOUT_QUEUE();
    CAppHome home;
    home.InstallSeries({"Topo50"});
    SetUpPrinting(home, TestQueue());
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    // View: its first item, 33 %.
    ASSERT_TRUE(apptest::OpenMenuBarMenu(3));
    Xdotool({"key", "Return"});
    QString strPreview, strNavigator;
    ASSERT_NO_FATAL_FAILURE(OpenPreviewAndNavigator(program, strPreview, strNavigator));
    ASSERT_TRUE(apptest::MovePointerTo(1400, 1000));
    const QRect preview = WindowGeometry(strPreview), navigator = WindowGeometry(strNavigator);
    ASSERT_EQ(navigator.size(), QSize(300, 300));

    // The page, 28.5 km wide at 1:150 000, centred 10 km east of the
    // series' west edge: its west seventh lies beyond it.
    QImage screen = apptest::GrabSettled("orograf-edge-preview", preview.united(navigator));
    ExpectPlainGround(screen, LeftPart(preview, 0.1), "preview");
    EXPECT_GT(Colours(screen, preview.adjusted(preview.width() / 2, 0, 0, 0)), 100u) << "the preview shows the map";
    EXPECT_GT(Colours(screen, navigator), 100u) << "the navigator shows the map";

    // 6 km further west the page's west third lies beyond the series, and a
    // quarter of the navigator's 19.2 km.
    ASSERT_TRUE(apptest::DragPointer({500, 400}, {700, 400}));
    ASSERT_TRUE(apptest::MovePointerTo(1400, 1000));
    screen = apptest::GrabSettled("orograf-edge-preview-dragged", preview.united(navigator));
    ExpectPlainGround(screen, LeftPart(preview, 0.3), "preview, dragged");
    ExpectPlainGround(screen, LeftPart(navigator, 0.22), "navigator, dragged");
    EXPECT_GT(Colours(screen, preview.adjusted(preview.width() / 2, 0, 0, 0)), 100u) << "the preview shows the map";
    EXPECT_GT(Colours(screen, navigator.adjusted(navigator.width() / 2, 0, 0, 0)), 100u)
        << "the navigator shows the map";
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}

// A page dragged about 100 points in the navigator is outlined once, at its
// new place (snapped to the 1 km grid, 23 points here); nothing is left
// where it was, on the map or beyond the series' west edge, which the page
// straddles. The navigator is 450 points wide, so that the page has room.
TEST(PrintWindowsProgram, ADraggedPageIsOutlinedOnceAtItsNewPlace)
{
    SKIP_WITHOUT_QUEUE();
    CAppHome home;
    home.InstallSeries({"Topo50"});
    SetUpPrinting(home, TestQueue(), 450);
    // The map centred 4 km east of the series' west edge.
    CWorldPoint wpt;
    ASSERT_TRUE(wpt.SetFromProjectedCoordinates(1684000, 5650000, 0, 0, eProjNZTM));
    home.WriteState("MapCenterDemo", {{"WLongitude", std::to_string(wpt.Longitude())},
                                      {"WLatitude", std::to_string(wpt.Latitude())}});
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    ChooseFromFileMenu(7);
    const QString strNavigator = WaitForWindow("^Print navigator$");
    ASSERT_FALSE(strNavigator.isEmpty()) << program.Errors();
    ASSERT_TRUE(apptest::MovePointerTo(1400, 1000));
    const QRect navigator = WindowGeometry(strNavigator);
    QImage screen = apptest::GrabSettled("orograf-navigator", navigator);
    // 19.2 km across, 9.6 km west of the centre: the west 5.6 km lie beyond.
    ExpectPlainGround(screen, LeftPart(navigator, 0.2), "navigator");
    const QRect page = GreenBounds(screen, navigator);
    // A4 at 1:50 000: about half the navigator wide.
    ASSERT_GT(page.width(), 100);
    ASSERT_TRUE(navigator.contains(page));

    ASSERT_TRUE(apptest::DragPointer(page.center(), page.center() + QPoint(100, 0)));
    ASSERT_TRUE(apptest::MovePointerTo(1400, 1000));
    screen = apptest::GrabSettled("orograf-navigator-dragged", navigator);
    const QRect moved = GreenBounds(screen, navigator);
    EXPECT_NEAR(moved.left(), page.left() + 100, 12) << "the page outlined where it was dropped";
    EXPECT_NEAR(moved.width(), page.width(), 2) << "one outline: none left where the page was";
    EXPECT_NEAR(moved.height(), page.height(), 2);
    EXPECT_NEAR(moved.top(), page.top(), 2);
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
