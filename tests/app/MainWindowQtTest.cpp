// The main window over Qt's widgets (offscreen): closing it ends the event
// loop even while another window is open, and so does the Quit item; each
// road saves the view state once, in order; a restored frame stays on the
// screen. On the vector series of the tile database it shows what the vector
// view drew. The status bar after menu commands and in a narrow window, and
// the toolbar in a narrow window.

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
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// The main window comes back where it was left, but always whole on a screen
// there is now: a frame kept off every screen, or larger than the screen,
// is brought onto it.
TEST(MainWindow, ARestoredFrameStaysOnTheScreen)
{
    apptest::CAppHome home;
    // The options of an earlier test's home would name its map folder.
    CStateManager::StateManager()->GetState("Options")->Clear();
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    const std::vector<platform::SFrame> aScreens = system.Screens();
    ASSERT_FALSE(aScreens.empty());
    const platform::SFrame screen = aScreens.front();
    ASSERT_GT(screen.width, 400);
    ASSERT_GT(screen.height, 300);
    struct SCase {
        const char* szWhat;
        platform::SFrame saved;
    };
    const SCase aCases[] = {
        {"on the screen", {screen.x + 20, screen.y + 30, 400, 300}},
        {"right of it", {screen.x + screen.width + 8, screen.y + 30, 400, 300}},
        {"above and left of it", {screen.x - 2000, screen.y - 900, 400, 300}},
        {"larger than it", {screen.x, screen.y, screen.width + 300, screen.height + 200}},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        ASSERT_TRUE(system.Frames().Set(OrografView::kFrameAutosaveName, c.saved));
        MainWindow window(system, {}, UserFeatureClass());
        window.Start();
        const QRect rect = window.geometry();
        EXPECT_GE(rect.left(), screen.x);
        EXPECT_GE(rect.top(), screen.y);
        EXPECT_LE(rect.left() + rect.width(), screen.x + screen.width);
        EXPECT_LE(rect.top() + rect.height(), screen.y + screen.height);
        if (c.saved.x >= screen.x && c.saved.x + c.saved.width <= screen.x + screen.width)
            EXPECT_EQ(rect, QRect(c.saved.x, c.saved.y, c.saved.width, c.saved.height));
        window.close();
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

namespace {

// The main window on the demo installation, from a fresh state store.
class CShownWindow {
public:
    CShownWindow()
    {
        CStateManager::StateManager()->GetState("Options")->Clear();
        CStateManager::StateManager()->GetState("ViewData")->Clear();
        RegisterAppLayouts();
        m_pPrevious = platform::SetWindowSystem(&system);
        pWindow = std::make_unique<MainWindow>(system, std::vector<std::string>{}, UserFeatureClass());
        pWindow->show();
        pWindow->Start();
        pHost = pWindow->findChild<platform::CQtViewHost*>();
    }
    ~CShownWindow()
    {
        pWindow.reset();
        platform::SetWindowSystem(m_pPrevious);
    }
    // The item of the main menu with that title.
    QAction* MenuItem(const QString& p_strTitle) const
    {
        for (QMenu* pMenu : pWindow->findChildren<QMenu*>())
            for (QAction* pAction : pMenu->actions())
                if (pAction->text() == p_strTitle)
                    return pAction;
        return nullptr;
    }
    // Both segments' texts, meant and shown.
    std::vector<std::string> Status() const
    {
        std::vector<std::string> astr;
        for (int i = 0; i < 2; ++i)
            astr.insert(astr.end(), {pWindow->StatusSegment(i)->WholeText().toStdString(),
                                     pWindow->StatusSegment(i)->text().toStdString()});
        return astr;
    }
    // The pointer onto a spot of the map, as a moving mouse brings it: into
    // the view, then over it.
    void MovePointer(QPoint p_point)
    {
        QCursor::setPos(pHost->mapToGlobal(p_point));
        QEnterEvent enter(p_point, p_point, pHost->mapToGlobal(p_point));
        QApplication::sendEvent(pHost, &enter);
        QMouseEvent event(QEvent::MouseMove, p_point, pHost->mapToGlobal(p_point), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(pHost, &event);
        QApplication::processEvents();
    }

    apptest::CAppHome home;
    platform::CQtWindowSystem system;
    std::unique_ptr<MainWindow> pWindow;
    platform::CQtViewHost* pHost = nullptr;

private:
    platform::IWindowSystem* m_pPrevious = nullptr;
};

// While it lives, the view gets no pointer events: an open menu has them.
class CPointerHeld : public QObject {
public:
    explicit CPointerHeld(QWidget* p_pView) : m_pView(p_pView) { m_pView->installEventFilter(this); }
    ~CPointerHeld() override { m_pView->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* p_pEvent) override
    {
        const QEvent::Type e = p_pEvent->type();
        return e == QEvent::MouseMove || e == QEvent::Enter || e == QEvent::Leave;
    }

private:
    QWidget* m_pView;
};

}  // namespace

// A menu opening over the map takes the pointer out of the view's events; it
// stands still where the chosen item was. Whatever the command, the status
// bar then describes the place under it, as a move onto it would.
TEST(MainWindow, AfterACommandFromAMenuTheStatusBarDescribesThePlaceUnderTheStillPointer)
{
    CShownWindow shown;
    ASSERT_TRUE(shown.pWindow->View().InitSucceeded());
    const QPoint ptBefore(shown.pHost->width() / 3, shown.pHost->height() / 3);
    const QPoint ptItem(shown.pHost->width() * 2 / 3, shown.pHost->height() * 2 / 3);
    const struct {
        const char* szItem;
        // The command opens a window, closed as a user does.
        bool bOpensWindow;
    } aCases[] = {
        {"Zoom 50%", false},
        {"Demo Topo50 Enciphered", false},
        {"Options...", true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szItem);
        QAction* pItem = shown.MenuItem(c.szItem);
        ASSERT_NE(pItem, nullptr);
        shown.MovePointer(ptBefore);
        const std::vector<std::string> astrBefore = shown.Status();
        // The menu opens: the view sees the pointer leave, and not where
        // it goes while the menu holds it.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(shown.pHost, &leave);
        {
            CPointerHeld held(shown.pHost);
            QCursor::setPos(shown.pHost->mapToGlobal(ptItem));
            QApplication::processEvents();
        }
        ASSERT_TRUE(pItem->isEnabled());
        QTimer closer;
        if (c.bOpensWindow) {
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (QWidget* pModal = QApplication::activeModalWidget())
                    pModal->close();
            });
            closer.start(50);
        }
        pItem->trigger();
        QApplication::processEvents();
        closer.stop();
        const std::vector<std::string> astrAfter = shown.Status();
        EXPECT_NE(astrAfter[0], astrBefore[0]) << "the position before the menu";
        EXPECT_FALSE(astrAfter[0].empty());
        shown.MovePointer(ptItem);
        EXPECT_EQ(astrAfter, shown.Status());
    }
}

// As the window narrows, the sheet gives way first while the position shows
// whole; narrower, whole fields go from the position's end, never a digit of
// one. The widths are found, not assumed, so the case holds with whatever
// fonts the machine has.
TEST(MainWindow, ANarrowStatusBarShortensTheSheetAndLeavesOutWholeFields)
{
    CShownWindow shown;
    ASSERT_TRUE(shown.pWindow->View().InitSucceeded());
    CStatusSegment* pPosition = shown.pWindow->StatusSegment(0);
    CStatusSegment* pMap = shown.pWindow->StatusSegment(1);
    bool bSheetShortened = false, bPositionShortened = false;
    for (int nWidth = 1600; nWidth >= 240 && !bPositionShortened; nWidth -= 16) {
        SCOPED_TRACE(nWidth);
        shown.pWindow->resize(nWidth, shown.pWindow->height());
        QApplication::processEvents();
        if (shown.pWindow->width() > nWidth)
            break;  // the window will not be narrower
        shown.MovePointer(QPoint(shown.pHost->width() / 2, shown.pHost->height() / 2));
        const std::vector<std::string>& astrFields = pPosition->Parts().astrFields;
        ASSERT_EQ(astrFields.size(), 3u) << "grid, latitude and longitude, altitude";
        std::set<QString> setWhole = {QString()};
        std::string strFields;
        for (const std::string& strField : astrFields) {
            setWhole.insert(QString::fromStdString(strFields) + QString::fromUtf8(kStatusOmitted));
            strFields += strField;
        }
        setWhole.insert(QString::fromStdString(strFields));
        ASSERT_TRUE(setWhole.count(pPosition->text())) << pPosition->text().toStdString();
        bPositionShortened = pPosition->text() != pPosition->WholeText();
        if (!bSheetShortened && pMap->text() != pMap->WholeText()) {
            bSheetShortened = true;
            EXPECT_FALSE(bPositionShortened) << "the sheet gives way first";
        }
        const QString strScale = QString::fromStdString(shown.pWindow->View().ViewPort()->StatusBarScale());
        EXPECT_TRUE(pMap->text().endsWith(strScale)) << pMap->text().toStdString();
        for (CStatusSegment* pSegment : {pPosition, pMap})
            EXPECT_LE(pSegment->fontMetrics().horizontalAdvance(pSegment->text()), pSegment->width());
        EXPECT_LT(pPosition->geometry().right(), pMap->geometry().left());
        EXPECT_LE(pMap->geometry().right(), pMap->parentWidget()->width());
    }
    EXPECT_TRUE(bSheetShortened) << "the sheet never gave way";
    EXPECT_TRUE(bPositionShortened) << "the position never gave way";
}

// Where the drawing mode's items do not all fit (the widest such window,
// found, so the case holds with whatever fonts the machine has): its own way
// out stays on the bar; once it ends, every item fits and no overflow shows.
TEST(MainWindow, ANarrowToolbarKeepsTheModesStopItemAndShowsNoEmptyOverflow)
{
    CShownWindow shown;
    OrografView& view = shown.pWindow->View();
    ASSERT_TRUE(view.InitSucceeded());
    auto* pBar = shown.pWindow->findChild<QToolBar*>();
    ASSERT_NE(pBar, nullptr);
    const auto inSight = [pBar](QAction* p_pAction) {
        const QWidget* pButton = pBar->widgetForAction(p_pAction);
        return p_pAction->isVisible() && pButton && pButton->isVisible() &&
               pBar->rect().contains(pButton->geometry());
    };
    const auto item = [pBar](const char* p_szName) {
        for (QAction* pAction : pBar->actions())
            if (pAction->objectName() == p_szName)
                return pAction;
        return static_cast<QAction*>(nullptr);
    };
    const auto qtExtensionShown = [pBar] {
        const QWidget* pExtension = pBar->findChild<QWidget*>("qt_toolbar_ext_button");
        return pExtension && pExtension->isVisible();
    };

    view.SetContextPoint(view.ViewPort()->Center());
    view.OnMeasureDistance();
    QApplication::processEvents();
    for (int nWidth = 1600; nWidth >= 240 && !item("Overflow"); nWidth -= 16) {
        shown.pWindow->resize(nWidth, shown.pWindow->height());
        QApplication::processEvents();
    }
    ASSERT_NE(item("Stop drawing"), nullptr);
    EXPECT_TRUE(inSight(item("Stop drawing")));
    EXPECT_TRUE(inSight(item("Pencil")));
    ASSERT_TRUE(item("Overflow") && inSight(item("Overflow"))) << "every item fits: the case is not shown";
    EXPECT_FALSE(qtExtensionShown());
    // The overflow's menu holds the items off the bar, usable as on it.
    auto* pOverflow = qobject_cast<QToolButton*>(pBar->widgetForAction(item("Overflow")));
    ASSERT_TRUE(pOverflow && pOverflow->menu());
    emit pOverflow->menu()->aboutToShow();
    QStringList astrOff, astrHeld;
    for (QAction* pAction : pBar->actions())
        if (!pAction->isVisible())
            astrOff << pAction->text();
    const QStringList astrTools = {"Pencil", "Eraser", "Nudge", "Line", "Big nudge"};
    for (QAction* pEntry : pOverflow->menu()->actions()) {
        astrHeld << pEntry->text();
        if (astrTools.contains(pEntry->text()))
            EXPECT_TRUE(pEntry->isEnabled()) << pEntry->text().toStdString();
    }
    EXPECT_FALSE(astrHeld.isEmpty());
    EXPECT_EQ(astrHeld, astrOff);

    view.OnStopDrawing();
    QApplication::processEvents();
    EXPECT_EQ(item("Stop drawing"), nullptr);
    for (QAction* pAction : pBar->actions())
        EXPECT_TRUE(inSight(pAction)) << pAction->objectName().toStdString();
    EXPECT_EQ(item("Overflow"), nullptr);
    EXPECT_FALSE(qtExtensionShown());
}
