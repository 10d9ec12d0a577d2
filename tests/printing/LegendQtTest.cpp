// The legend window through its layout on Qt's widgets (offscreen): its
// first size from the main window's width at the screen's bottom-left, its
// shape kept on resize, its place restored, the tiles drawn to its width,
// and still drawing after an Options OK restarted the view.
#include "AppTestSupport.h"
#include "QtDialogSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "foundation/ByteStream.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/QtMenus.h"
#include "platform/ui/QtWindowSystem.h"
#include "printing/LegendDialog.h"
#include "printing/PrintingWiring.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class LegendQtTest : public testing::Test {
protected:
    LegendQtTest()
    {
        RegisterAppLayouts();
        RegisterPrintingLayouts();
        // The program's store lives as long as the process: nothing of an
        // earlier test's home.
        for (const char* sz : {"Options", LegendDialog::kState})
            CStateManager::StateManager()->GetState(sz)->Clear();
        m_pPrevious = platform::SetWindowSystem(&m_system);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ~LegendQtTest() override { platform::SetWindowSystem(m_pPrevious); }

    // A main window of that width on the demo's Topo50.
    std::unique_ptr<MainWindow> OpenMainWindow(int p_nWidth)
    {
        auto pWindow = std::make_unique<MainWindow>(m_system, std::vector<std::string>{}, UserFeatureClass(),
                                                    nullptr, &FillPrintingDialogs);
        pWindow->resize(p_nWidth, 700);
        pWindow->show();
        pWindow->Start();
        return pWindow;
    }
    void Choose(const char* p_szAction)
    {
        QAction* pAction = dynamic_cast<platform::CQtMenus&>(m_system.Menus()).Action(p_szAction);
        ASSERT_NE(pAction, nullptr) << p_szAction;
        pAction->trigger();
    }
    static QDialog* LegendWindow()
    {
        for (QWidget* p : QApplication::topLevelWidgets())
            if (p->objectName() == LegendDialog::kLayout && p->isVisible())
                return qobject_cast<QDialog*>(p);
        return nullptr;
    }

    apptest::CAppHome m_home;
    platform::CQtWindowSystem m_system;
    platform::IWindowSystem* m_pPrevious = nullptr;
};

// The legend's tiles (two tiles of 512 points, one above the other, stored
// at 2048 pixels for paper), each scaled smoothly to the legend's width in
// one step, as raster tiles are drawn smaller, and cut to the size.
QImage TilesScaled(const std::string& p_strSeriesFolder, QSize p_size)
{
    const QImage top(QString::fromStdString(p_strSeriesFolder + "/000000/000000.jpg"));
    const QImage bottom(QString::fromStdString(p_strSeriesFolder + "/000512/000000.jpg"));
    EXPECT_FALSE(top.isNull() || bottom.isNull());
    const int n = p_size.width();
    QImage whole(n, 2 * n, QImage::Format_RGB32);
    QPainter painter(&whole);
    painter.drawImage(0, 0, top.scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawImage(0, n, bottom.scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return whole.copy(0, 0, p_size.width(), p_size.height());
}

// The mean difference of the channels, 0 to 255.
double MeanDifference(const QImage& p_a, const QImage& p_b)
{
    EXPECT_EQ(p_a.size(), p_b.size());
    if (p_a.size() != p_b.size())
        return 255;
    const QImage a = p_a.convertToFormat(QImage::Format_RGB32), b = p_b.convertToFormat(QImage::Format_RGB32);
    double dSum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            dSum += std::abs(qRed(pa) - qRed(pb)) + std::abs(qGreen(pa) - qGreen(pb)) +
                    std::abs(qBlue(pa) - qBlue(pb));
        }
    return dSum / (3.0 * a.width() * a.height());
}

QImage Picture(QDialog* p_pWindow)
{
    // The view fills its container.
    auto* pView = p_pWindow->findChild<QWidget*>(LegendDialog::kLegendView);
    EXPECT_NE(pView, nullptr);
    return pView ? pView->grab().toImage() : QImage();
}

}  // namespace

TEST_F(LegendQtTest, FirstSizeFollowsTheMainWindowAtTheScreensBottomLeft)
{
    struct SCase {
        int nMainWidth;
        QSize size;
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const SCase& c : {SCase{600, {200, 367}}, SCase{1200, {256, 470}}}) {
        SCOPED_TRACE(c.nMainWidth);
        // Never opened before.
        CStateManager::StateManager()->GetState(LegendDialog::kState)->Clear();
        std::unique_ptr<MainWindow> pMain = OpenMainWindow(c.nMainWidth);
        ASSERT_EQ(pMain->width(), c.nMainWidth);
        Choose("OnViewLegend");
        QDialog* pWindow = LegendWindow();
        ASSERT_NE(pWindow, nullptr);
        EXPECT_EQ(pWindow->geometry().size(), c.size);
        EXPECT_EQ(pWindow->geometry().left(), screen.left());
        EXPECT_EQ(pWindow->geometry().bottom(), screen.bottom());
        EXPECT_EQ(pWindow->windowTitle(), "Demo 1:50 000 legend (synthetic)");
        // The picture is the tiles scaled to the window.
        EXPECT_LT(MeanDifference(Picture(pWindow), TilesScaled(m_home.ResourceFolder() + "/Legend50", c.size)), 4);
        pMain.reset();
    }
}

TEST_F(LegendQtTest, KeepsItsShapeWhenResizedAndOpensAgainWhereItWasLeft)
{
    std::unique_ptr<MainWindow> pMain = OpenMainWindow(1200);
    Choose("OnViewLegend");
    QDialog* pWindow = LegendWindow();
    ASSERT_NE(pWindow, nullptr);
    pWindow->setGeometry(120, 40, 320, 200);
    QApplication::processEvents();
    EXPECT_EQ(pWindow->geometry(), QRect(120, 40, 320, 587));
    // Drawn to the new width.
    EXPECT_LT(MeanDifference(Picture(pWindow), TilesScaled(m_home.ResourceFolder() + "/Legend50", {320, 587})), 4);
    const QImage before = Picture(pWindow);

    // Options OK restarts the view and deletes its legends: the window stays
    // and draws what it drew.
    apptest::WhenModal<QDialog>([](QDialog* pOptions) {
        QTest::mouseClick(pOptions->findChild<QPushButton*>("m_btnOK"), Qt::LeftButton);
    });
    Choose("OnEditOptions");
    ASSERT_EQ(LegendWindow(), pWindow);
    EXPECT_LT(MeanDifference(Picture(pWindow), before), 1);

    // Closed by the toggle, opened again: the same place and size.
    Choose("OnViewLegend");
    QApplication::processEvents();
    EXPECT_EQ(LegendWindow(), nullptr);
    EXPECT_EQ(m_home.StateValue("Legend", "Width"), "320");
    Choose("OnViewLegend");
    ASSERT_NE(LegendWindow(), nullptr);
    EXPECT_EQ(LegendWindow()->geometry(), QRect(120, 40, 320, 587));
}

TEST_F(LegendQtTest, AfterASeriesSwitchItShowsTheNewSeriesLegendOrCloses)
{
    std::unique_ptr<MainWindow> pMain = OpenMainWindow(1200);
    OrografView& view = pMain->View();
    auto Switch = [&](const char* p_szSeries) {
        // The switch rebuilds the list: the tag is found first.
        CSourceMaps* pSeries = view.MapSeries();
        int nTag = -1;
        for (int i = 0; i < pSeries->GetSize(); ++i)
            if (std::string(pSeries->GetAt(i)->SeriesName()) == p_szSeries)
                nTag = i;
        view.OnMap(nTag);
        QApplication::processEvents();
        ASSERT_STREQ(view.CurrentMapName(), p_szSeries);
    };
    Choose("OnViewLegend");
    QDialog* pWindow = LegendWindow();
    ASSERT_NE(pWindow, nullptr);
    const QSize size = pWindow->geometry().size();
    struct SCase {
        const char* szSeries;
        const char* szTitle;
        const char* szTiles;
    };
    for (const SCase& c : {SCase{"Demo Topo50 Enciphered", "Demo 1:50 000 legend (synthetic)", "Legend50"},
                           SCase{"Demo Vector50", "Demo 1:50 000 vector legend (synthetic)", "VectorLegend50"},
                           SCase{"Demo Topo50", "Demo 1:50 000 legend (synthetic)", "Legend50"}}) {
        SCOPED_TRACE(c.szSeries);
        Switch(c.szSeries);
        // The same window, where it was, drawing the legend of the series.
        ASSERT_EQ(LegendWindow(), pWindow);
        EXPECT_EQ(pWindow->windowTitle(), c.szTitle);
        EXPECT_EQ(pWindow->geometry().size(), size);
        EXPECT_LT(MeanDifference(Picture(pWindow), TilesScaled(m_home.ResourceFolder() + "/" + c.szTiles, size)), 4);
    }
    // A series without a legend closes it; the toggle is off and disabled.
    Switch("Demo Topo250");
    EXPECT_EQ(LegendWindow(), nullptr);
    EXPECT_EQ(view.LegendWindow(), nullptr);
    QAction* pToggle = dynamic_cast<platform::CQtMenus&>(m_system.Menus()).Action("OnViewLegend");
    ASSERT_NE(pToggle, nullptr);
    EXPECT_FALSE(pToggle->isChecked());
    EXPECT_FALSE(pToggle->isEnabled());
}
