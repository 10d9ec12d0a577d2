// The print preview and the navigator beside the main window on an X
// server, the options naming the CUPS queue: both drawn (a map in the
// preview, the page outline in the navigator) in a grab of the screen.
#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "foundation/Options.h"
#include "platform/ui/QtWindowSystem.h"
#include "printing/PrintCommands.h"
#include "printing/PrintPreviewDialog.h"
#include "printing/PrintPreviewNavigator.h"
#include "printing/PrintingWiring.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace {

// Distinct colours inside a rectangle of the grab.
size_t Colours(const QImage& p_image, const QRect& p_rect)
{
    std::set<QRgb> set;
    const QRect r = p_rect.intersected(p_image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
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

QRect Rect(const platform::SFrame& p_frame)
{
    return QRect(p_frame.x, p_frame.y, p_frame.width, p_frame.height);
}

}  // namespace

TEST(PrintWindowsXvfb, PreviewAndNavigatorBesideTheMap)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    const char* szQueue = std::getenv("OROGRAF_CUPS_QUEUE");
    if (!szQueue || !*szQueue)
        GTEST_SKIP() << "no CUPS queue: scripts/test makes one when it runs as root with cups and "
                        "printer-driver-cups-pdf installed";
    apptest::CAppHome home;
    home.InstallSeries({"Topo50"});
    RegisterAppLayouts();
    RegisterPrintingLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    QApplication::setQuitOnLastWindowClosed(false);
    testsupport::CTempFolder tmp;
    const char* szKeep = std::getenv("OROGRAF_GRAB_DIR");
    const std::string strGrab = (szKeep && *szKeep ? std::string(szKeep) : tmp.Path()) + "/print-windows.png";
    {
        MainWindow window(system, {}, UserFeatureClass());
        CPrintCommands print(window.View());
        window.setGeometry(0, 0, 1000, 700);
        window.show();
        window.Start();
        ASSERT_TRUE(window.View().InitSucceeded());
        window.View().Options()->SetMapPrinterName(szQueue);
        window.View().Options()->SetMapPrinterPaperSize("A4");
        print.RebuildPreview();
        print.RebuildNavigator();
        ASSERT_TRUE(print.PreviewOpen());
        ASSERT_TRUE(print.NavigatorOpen());
        // Beside the map, not over it.
        platform::SFrame preview = print.Preview()->Window()->Frame();
        platform::SFrame navigator = print.Navigator()->Window()->Frame();
        print.Preview()->Window()->SetFrame({1010, 0, preview.width, preview.height});
        print.Navigator()->Window()->SetFrame({1010, preview.height + 40, navigator.width, navigator.height});
        QTest::qWait(1500);
        preview = print.Preview()->Window()->Frame();
        navigator = print.Navigator()->Window()->Frame();
        EXPECT_NEAR(static_cast<double>(preview.height) / preview.width, 842.0 / 595, 0.02);
        EXPECT_EQ(navigator.width, navigator.height);
        ASSERT_EQ(QProcess::execute(OROGRAF_SCREENGRAB, {QString::fromStdString(strGrab)}), 0);
        const QImage image(QString::fromStdString(strGrab));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(Colours(image, Rect(preview)), 20u) << "the preview shows the map";
        EXPECT_GT(Colours(image, Rect(navigator)), 20u) << "the navigator shows the map";
        EXPECT_GT(Count(image, Rect(navigator), qRgb(0, 255, 0)), 40u) << "the page to print, outlined green";
        print.ClosePreviewWindows();
        window.close();
    }
    platform::SetWindowSystem(pPrevious);
}
