// The main window over Qt's widgets (offscreen): closing it ends the event
// loop even while another window is open, and so does the Quit item; each
// road saves the view state once, in order. On the vector series of the tile
// database it shows what the vector view drew.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "display/VectorMapViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

TEST(MainWindow, ClosingTheWindowOrQuittingEndsTheProgramAfterSavingTheViewState)
{
    apptest::CAppHome home;
    fs::create_directories(home.SettingsFolder() + "/Demo");
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::vector<std::string> astrExpected = {"ViewData", "Demo/Topo50", "MapCenterDemo"};

    struct SRoad {
        const char* szName;
        std::function<void(MainWindow&, platform::CQtWindowSystem&)> end;
    };
    const SRoad aRoads[] = {
        {"close box", [](MainWindow& p_window, platform::CQtWindowSystem&) { p_window.close(); }},
        {"Quit item", [](MainWindow&, platform::CQtWindowSystem& p_system) {
             auto& menus = dynamic_cast<platform::CQtMenus&>(p_system.Menus());
             ASSERT_NE(menus.Action("OnQuit"), nullptr);
             menus.Action("OnQuit")->trigger();
         }},
    };
    for (const SRoad& road : aRoads) {
        SCOPED_TRACE(road.szName);
        MainWindow window(system, {}, UserFeatureClass());
        window.show();
        window.Start();
        ASSERT_TRUE(window.View().InitSucceeded());
        EXPECT_EQ(window.View().ViewPort()->CGViewPort().size.width, window.centralWidget()->width());
        QDialog other;
        other.show();
        apptest::CStateWriteOrder order(home.SettingsFolder());
        QTimer::singleShot(0, [&] { road.end(window, system); });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(other.isVisible());
        EXPECT_EQ(order.Names(), astrExpected);
        // Whatever follows (the window's own close as it goes) writes nothing more.
        window.close();
        EXPECT_TRUE(order.Names().empty());
    }
    platform::SetWindowSystem(pPrevious);
}

// The window on the vector series of the tile database shows exactly the
// vector view's full bitmap (map, features and names), before and after a
// drag step that ends like a drag.
TEST(MainWindow, OnTheDatabaseSeriesTheViewShowsTheVectorViewsFullBitmap)
{
    apptest::CAppHome home;
    home.InstallSeries({"Vector50.sqlite"});
    // The program's states stay in memory once read: the options of an
    // earlier test's home would name its map folder.
    CStateManager::StateManager()->GetState("Options")->Clear();
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass());
        window.resize(640, 480);
        window.show();
        window.Start();
        ASSERT_TRUE(window.View().InitSucceeded());
        EXPECT_STREQ(window.View().CurrentMapName(), "Demo Vector50 Database");
        auto* pViewPort = dynamic_cast<CVectorMapViewPort*>(window.View().ViewPort());
        ASSERT_NE(pViewPort, nullptr);
        EXPECT_EQ(pViewPort->BitmapScale(), 1.0);
        auto* pHost = window.findChild<platform::CQtViewHost*>();
        ASSERT_NE(pHost, nullptr);

        const auto expectGrabIsFullBitmap = [&](const char* p_szWhen) {
            SCOPED_TRACE(p_szWhen);
            const QImage grab = pHost->grab().toImage().convertToFormat(QImage::Format_RGBX8888);
            ASSERT_EQ(grab.width(), pViewPort->BitmapWidth());
            ASSERT_EQ(grab.height(), pViewPort->BitmapHeight());
            const uint8_t* pFull = pViewPort->FullBits();
            ASSERT_NE(pFull, nullptr);
            const size_t nRowBytes = static_cast<size_t>(grab.width()) * 4;
            int nDifferentRows = 0;
            for (int y = 0; y < grab.height(); ++y)
                if (std::memcmp(grab.constScanLine(y), pFull + static_cast<size_t>(y) * nRowBytes, nRowBytes) != 0)
                    ++nDifferentRows;
            EXPECT_EQ(nDifferentRows, 0);
            // A map, not a blank.
            std::set<QRgb> setColours;
            for (int y = 0; y < grab.height(); y += 3)
                for (int x = 0; x < grab.width(); x += 3)
                    setColours.insert(grab.pixel(x, y));
            EXPECT_GT(setColours.size(), 20u);
        };
        expectGrabIsFullBitmap("first paint");
        // A drag step as the view's pan makes it, then its end.
        pViewPort->Move(37, -21);
        pViewPort->FinishMovingMap();
        pHost->InvalidateAll();
        expectGrabIsFullBitmap("after a drag");
    }
    platform::SetWindowSystem(pPrevious);
}

TEST(MainWindow, TheMapSegmentShortensItsSheetNeverItsScaleAndZoom)
{
    apptest::CAppHome home;
    CStateManager::StateManager()->GetState("Options")->Clear();
    CStateManager::StateManager()->GetState("ViewData")->Clear();
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass());
        window.show();
        window.Start();
        ASSERT_TRUE(window.View().InitSucceeded());
        // The window as it first opens.
        ASSERT_EQ(window.width(), 1000);
        CStatusSegment* pSegment = window.StatusSegment(1);
        auto* pHost = window.findChild<platform::CQtViewHost*>();
        ASSERT_NE(pHost, nullptr);
        for (const char* szSeries : {"Demo Topo50 Enciphered", "Demo Vector50 Database"}) {
            SCOPED_TRACE(szSeries);
            CSourceMaps* pSeries = window.View().MapSeries();
            int nTag = -1;
            for (int i = 0; i < pSeries->GetSize(); ++i)
                if (std::strcmp(pSeries->GetAt(i)->SeriesName(), szSeries) == 0)
                    nTag = i;
            window.View().OnMap(nTag);
            ASSERT_STREQ(window.View().CurrentMapName(), szSeries);
            platform::SMouseEvent mouse;
            mouse.point = {pHost->width() / 2.0, pHost->height() / 2.0};
            window.View().MouseMoved(mouse);
            QApplication::processEvents();
            const std::string strScale = window.View().ViewPort()->StatusBarScale();
            const QString strWhole = pSegment->WholeText();
            // On a sheet: its number, its name and the series come first.
            EXPECT_TRUE(strWhole.startsWith("DM0")) << strWhole.toStdString();
            EXPECT_TRUE(strWhole.endsWith(QString::fromStdString(strScale))) << strWhole.toStdString();
            const QString strShown = pSegment->text();
            EXPECT_TRUE(strShown.endsWith(QString::fromStdString(strScale))) << strShown.toStdString();
            EXPECT_TRUE(strShown.startsWith("DM0")) << strShown.toStdString();
            EXPECT_LE(pSegment->fontMetrics().horizontalAdvance(strShown), pSegment->contentsRect().width())
                << strShown.toStdString();
            // Wide enough, the whole text shows; narrower again, it is cut.
            window.resize(1600, window.height());
            QApplication::processEvents();
            EXPECT_EQ(pSegment->text(), strWhole);
            window.resize(1000, window.height());
            QApplication::processEvents();
            EXPECT_EQ(pSegment->text(), strShown);
        }
    }
    platform::SetWindowSystem(pPrevious);
}
