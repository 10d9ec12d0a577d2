// The print preview and the navigator in their layouts over Qt's widgets
// (offscreen), beside the real main window, the printer a scripted one:
// the preview's size and place per orientation, its shape kept when the
// window is resized, only the screen-centred preview following the map;
// the navigator's pages dragged with the mouse and snapped, menus by the
// place clicked (turn, New after a zoom, print), green turning yellow.
// A program of its own: the window reads the program's one state store,
// so the tests share one window.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/PreviewRectangles.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/Options.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/fakes/FakeWindowSystem.h"
#include "printing/PrintCommands.h"
#include "printing/PrintPreviewDialog.h"
#include "printing/PrintPreviewNavigator.h"
#include "printing/PrintingWiring.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Qt's window system with the scripted printer of the print tests (A4,
// 560 x 784 points printable).
class CQtSystemWithPrinter : public platform::CQtWindowSystem {
public:
    CQtSystemWithPrinter() { printers.Add("Fake", "A4", {{595, 842}, platform::CRect2D(17.5, 29, 560, 784)}); }
    platform::IPrinters& Printers() override { return printers; }
    platform::fake::CPrinters printers;
};

// The main window (600 x 400) on the demo Topo50, the printer in its
// options, the print commands beside it.
class CPrintWindows {
public:
    CPrintWindows()
    {
        home.InstallSeries({"Topo50"});
        RegisterAppLayouts();
        RegisterPrintingLayouts();
        pPrevious = platform::SetWindowSystem(&system);
        pWindow = std::make_unique<MainWindow>(system, std::vector<std::string>{}, UserFeatureClass());
        pWindow->resize(600, 400);
        pWindow->show();
        pWindow->Start();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
        EXPECT_TRUE(View().InitSucceeded());
        View().Options()->SetMapPrinterName("Fake");
        View().Options()->SetMapPrinterPaperSize("A4");
        View().Options()->SetAddGrid(true);
        pPrint = std::make_unique<CPrintCommands>(View());
    }
    ~CPrintWindows()
    {
        pPrint.reset();
        pWindow->close();
        pWindow.reset();
        platform::SetWindowSystem(pPrevious);
    }
    OrografView& View() { return pWindow->View(); }

    apptest::CAppHome home;
    CQtSystemWithPrinter system;
    platform::IWindowSystem* pPrevious = nullptr;
    std::unique_ptr<MainWindow> pWindow;
    std::unique_ptr<CPrintCommands> pPrint;
};

QDialog* Dialog(DialogController* p_pController)
{
    return p_pController ? dynamic_cast<QDialog*>(p_pController->Window()) : nullptr;
}

// The window's page or navigator view.
platform::CQtViewHost* Host(DialogController* p_pController, const char* p_szView)
{
    return p_pController && p_pController->Window()
               ? dynamic_cast<platform::CQtViewHost*>(p_pController->Window()->ViewHost(p_szView))
               : nullptr;
}

// The window at the screen's bottom-left corner (offscreen windows have a
// frame of a few points).
void ExpectAtBottomLeft(const QDialog& p_dialog, QSize p_size)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(p_dialog.size(), p_size);
    EXPECT_NEAR(p_dialog.geometry().left(), screen.left(), 4);
    EXPECT_NEAR(p_dialog.geometry().bottom(), screen.bottom(), 4);
}

// The widget point over a map point of the navigator.
QPoint WidgetPoint(PrintPreviewNavigatorView& p_view, platform::CQtViewHost& p_host, CProjectedPoint p_pt)
{
    platform::CPoint2D pt;
    p_view.ViewPort()->ProjectedToClient(p_pt, pt);
    return p_host.ToWidget(platform::CRect2D(pt.x * p_view.ScaleX(), pt.y * p_view.ScaleY(), 0, 0)).topLeft();
}

// Right-clicks the widget point and chooses the titled item of the menu
// that opens ("" closes it); the titles the menu offered.
QStringList ChooseFromMenu(platform::CQtViewHost& p_host, QPoint p_pt, const QString& p_strTitle)
{
    QStringList astrSeen;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!pMenu)
            return;
        QAction* pChosen = nullptr;
        for (QAction* pAction : pMenu->actions()) {
            astrSeen << (pAction->isSeparator() ? QString("-") : pAction->text());
            if (!p_strTitle.isEmpty() && pAction->text() == p_strTitle)
                pChosen = pAction;
        }
        watch.stop();
        if (pChosen) {
            pMenu->setActiveAction(pChosen);
            QTest::keyClick(pMenu, Qt::Key_Return);
        } else {
            pMenu->close();
        }
    });
    watch.start();
    QTest::mousePress(&p_host, Qt::RightButton, Qt::NoModifier, p_pt);
    QTest::mouseRelease(&p_host, Qt::RightButton, Qt::NoModifier, p_pt);
    QTest::qWait(50);
    return astrSeen;
}

// Pixels of exactly the colour in the navigator's picture.
int Pixels(platform::CQtViewHost& p_host, QRgb p_rgb)
{
    const QImage image = p_host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (p_rgb & 0xFFFFFF);
    return n;
}

// One main window for the program's one state store, shared by the tests.
class PrintWindowsQt : public testing::Test {
protected:
    static void SetUpTestSuite() { s_pWindows = new CPrintWindows; }
    static void TearDownTestSuite()
    {
        delete s_pWindows;
        s_pWindows = nullptr;
    }
    static CPrintWindows* s_pWindows;
};
CPrintWindows* PrintWindowsQt::s_pWindows = nullptr;

}  // namespace

TEST_F(PrintWindowsQt, ThePreviewsSizePlaceAndShapePerOrientationAndOnlyTheScreenCentredOneFollows)
{
    CPrintWindows& w = *s_pWindows;
    w.pPrint->RebuildPreview();
    QDialog* pDialog = Dialog(w.pPrint->Preview());
    ASSERT_NE(pDialog, nullptr);
    QTest::qWait(50);
    EXPECT_EQ(pDialog->windowTitle(), "Print preview screen centered");
    // A third of the main window wide, the printable area's shape, at the
    // screen's bottom-left; the page view fills it.
    ExpectAtBottomLeft(*pDialog, QSize(200, 280));
    EXPECT_EQ(Host(w.pPrint->Preview(), PrintPreviewDialog::kPageView)->size(), QSize(200, 280));

    // Resized by the user: the height follows the width.
    pDialog->resize(300, 120);
    QTest::qWait(50);
    EXPECT_EQ(pDialog->size(), QSize(300, 420));
    EXPECT_EQ(Host(w.pPrint->Preview(), PrintPreviewDialog::kPageView)->size(), QSize(300, 420));
    pDialog->setGeometry(QRect(QPoint(40, 30), pDialog->size()));
    QTest::qWait(50);

    // Landscape: its own place, the turned shape.
    w.View().OnToggleLandscape();
    pDialog = Dialog(w.pPrint->Preview());
    ASSERT_NE(pDialog, nullptr);
    QTest::qWait(50);
    ExpectAtBottomLeft(*pDialog, QSize(200, 142));
    // Portrait again: where it was left, as big as it was made.
    w.View().OnToggleLandscape();
    pDialog = Dialog(w.pPrint->Preview());
    ASSERT_NE(pDialog, nullptr);
    QTest::qWait(50);
    EXPECT_EQ(pDialog->geometry(), QRect(40, 30, 300, 420));

    // A navigator page's preview stays on its page when the map moves; the
    // screen-centred one follows the map.
    w.pPrint->RebuildNavigator();
    ASSERT_TRUE(w.pPrint->NavigatorOpen());
    PrintPreviewNavigatorView& nav = w.pPrint->Navigator()->View();
    platform::CQtViewHost* pNavHost = Host(w.pPrint->Navigator(), PrintPreviewNavigatorDialog::kNavigatorView);
    ASSERT_NE(pNavHost, nullptr);
    const CProjectedPoint ptPage = w.View().ToPrintRectangles()->PreviewRectangle(0)->Rectangle().Center();
    ChooseFromMenu(*pNavHost, WidgetPoint(nav, *pNavHost, ptPage), "Preview this");
    ASSERT_NE(w.pPrint->AltPreview(), nullptr);
    const CProjectedPoint ptAlt = w.pPrint->AltPreview()->Center();
    const CProjectedPoint ptCentre = w.View().ViewPort()->Center();
    w.View().Goto(CProjectedPoint(ptCentre.East() + 3000, ptCentre.North() - 2000));
    QTest::qWait(50);
    EXPECT_EQ(w.pPrint->Preview()->Center().East(), ptCentre.East() + 3000);
    EXPECT_EQ(w.pPrint->Preview()->Center().North(), ptCentre.North() - 2000);
    EXPECT_TRUE(w.pPrint->AltPreview()->Center() == ptAlt);
    w.pPrint->ClosePreviewWindows();
}

TEST_F(PrintWindowsQt, NavigatorPagesDragSnapTurnAndPrintByMouseAndMenu)
{
    CPrintWindows& w = *s_pWindows;
    w.pPrint->RebuildNavigator();
    QDialog* pDialog = Dialog(w.pPrint->Navigator());
    ASSERT_NE(pDialog, nullptr);
    QTest::qWait(50);
    // A square a third of the main window wide; kept square when resized.
    EXPECT_EQ(pDialog->size(), QSize(200, 200));
    pDialog->resize(360, 250);
    QTest::qWait(50);
    EXPECT_EQ(pDialog->size(), QSize(360, 360));
    platform::CQtViewHost* pHost = Host(w.pPrint->Navigator(), PrintPreviewNavigatorDialog::kNavigatorView);
    ASSERT_NE(pHost, nullptr);
    EXPECT_EQ(pHost->size(), QSize(360, 360));
    PrintPreviewNavigatorView& nav = w.pPrint->Navigator()->View();
    CPreviewRectangles& toPrint = *w.View().ToPrintRectangles();
    ASSERT_EQ(toPrint.Count(), 1);
    const CProjectedRect rect = toPrint.PreviewRectangle(0)->Rectangle();

    // Menus by the place clicked.
    EXPECT_EQ(ChooseFromMenu(*pHost, WidgetPoint(nav, *pHost, rect.Center()), ""),
              QStringList({"Preview this", "Print this", "Toggle landscape/portrait", "Clear this", "-", "Print all",
                           "New", "Clear all"}));
    const QPoint ptOff = WidgetPoint(nav, *pHost, CProjectedPoint(rect.Right() + 3000, rect.Center().North()));
    EXPECT_EQ(ChooseFromMenu(*pHost, ptOff, ""), QStringList({"Print all", "New", "Clear all"}));

    // Dragged about 1.2 km east and 300 m south: it snaps to the kilometre.
    const QPoint ptFrom = WidgetPoint(nav, *pHost, rect.Center());
    const QPoint ptTo = WidgetPoint(nav, *pHost, CProjectedPoint(rect.Center().East() + 1200, rect.Center().North() - 300));
    QTest::mousePress(pHost, Qt::LeftButton, Qt::NoModifier, ptFrom);
    QTest::mouseMove(pHost, (ptFrom + ptTo) / 2);
    QTest::mouseMove(pHost, ptTo);
    QTest::mouseRelease(pHost, Qt::LeftButton, Qt::NoModifier, ptTo);
    QTest::qWait(50);
    EXPECT_FALSE(nav.Moving());
    const CProjectedRect moved = toPrint.PreviewRectangle(0)->Rectangle();
    EXPECT_EQ(moved.Left(), rect.Left() + 1000);
    EXPECT_EQ(moved.Bottom(), rect.Bottom());

    // Turned from its menu, about its bottom-left corner.
    ChooseFromMenu(*pHost, WidgetPoint(nav, *pHost, moved.Center()), "Toggle landscape/portrait");
    const CPreviewRectangle& turned = *toPrint.PreviewRectangle(0);
    EXPECT_TRUE(turned.Landscape());
    EXPECT_EQ(turned.Rectangle().Left(), moved.Left());
    EXPECT_EQ(turned.Rectangle().Bottom(), moved.Bottom());
    EXPECT_EQ(turned.Rectangle().Width(), moved.Height());

    // After a zoom, New lays a page out at the new scale.
    w.View().Zoom(eScaling200);
    QTest::qWait(50);
    const CProjectedRect turnedRect = turned.Rectangle();
    ChooseFromMenu(*pHost, WidgetPoint(nav, *pHost, CProjectedPoint(turnedRect.Right() + 5000, turnedRect.Top() + 5000)),
                   "New");
    ASSERT_EQ(toPrint.Count(), 2);
    EXPECT_EQ(toPrint.PreviewRectangle(1)->Scale(), eScaling200);
    EXPECT_EQ(toPrint.PreviewRectangle(1)->Rectangle().Width(), 4940);

    // Green while to print; printed from its menu, yellow.
    pHost->repaint();
    const QRgb green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0);
    EXPECT_GT(Pixels(*pHost, green), 100);
    EXPECT_EQ(Pixels(*pHost, yellow), 0);
    ChooseFromMenu(*pHost, WidgetPoint(nav, *pHost, toPrint.PreviewRectangle(1)->Rectangle().Center()), "Print this");
    ChooseFromMenu(*pHost, WidgetPoint(nav, *pHost, toPrint.PreviewRectangle(0)->Rectangle().Center()), "Print this");
    EXPECT_EQ(w.system.printers.aJobs.size(), 2u);
    EXPECT_EQ(toPrint.Count(), 0);
    EXPECT_EQ(w.View().PrintedRectangles()->Count(), 2);
    pHost->repaint();
    EXPECT_EQ(Pixels(*pHost, green), 0);
    EXPECT_GT(Pixels(*pHost, yellow), 100);
    w.pPrint->ClosePreviewWindows();
}
