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

#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>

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

}  // namespace

TEST(PrintWindowsProgram, PreviewAndNavigatorBesideTheMap)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    const char* szQueue = std::getenv("OROGRAF_CUPS_QUEUE");
    if (!szQueue || !*szQueue)
        GTEST_SKIP() << "no CUPS queue: scripts/test makes one when it runs as root with cups and "
                        "printer-driver-cups-pdf installed";
    CAppHome home;
    home.InstallSeries({"Topo50"});
    {
        CStateManager states;
        COrografOptions options;
        options.SetMapPrinterName(szQueue);
        options.SetMapPrinterPaperSize("A4");
        options.SetAddGrid(true);
        CByteStream* pStream = states.GetState("Options");
        pStream->Clear();
        options.SaveToByteStream(pStream);
        states.SaveState("Options");
    }
    // Right of the 1000-point main window: the preview at the top (its
    // bottom 560 points above the screen's), the navigator below it.
    home.WriteState("MapPreviewPortrait", {{"Width", "333"}, {"Left", "1010"}, {"Bottom", "560"}});
    home.WriteState("PreviewNavigator", {{"Width", "300"}, {"Left", "1010"}, {"Bottom", "100"}});

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    // File: Print Preview and Print Navigator, eighth and seventh from the
    // bottom (below them: Save Map as PDF, E-mail Map, Print Legend, Manage
    // Map Images, Options, Quit).
    ChooseFromFileMenu(8);
    const QString strPreview = WaitForWindow("^Print preview screen centered$");
    ASSERT_FALSE(strPreview.isEmpty()) << program.Errors();
    ChooseFromFileMenu(7);
    const QString strNavigator = WaitForWindow("^Print navigator$");
    ASSERT_FALSE(strNavigator.isEmpty()) << program.Errors();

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
