// The main window over Qt's widgets (offscreen): closing it ends the event
// loop even while another window is open, and so does the Quit item; each
// road saves the view state once, in order.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "platform/ui/QtWindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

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
