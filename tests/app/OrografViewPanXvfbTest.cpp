// The program's window on an X server with the demo 1:50 000 raster series,
// driven by mouse, wheel and key events as the window system sends them: a
// drag keeps the ground under the pointer, a drag step scrolls the pixels and
// paints only the uncovered strips (which match a full repaint), a wheel
// notch pans 8 points, the right arrow a quarter of the width, and the
// distance readout stays at the top centre while the map pans under it.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/StateManager.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

class PanXvfb : public ::testing::Test {
protected:
    PanXvfb()
    {
        home.InstallSeries({"Topo50"});
        CStateManager::StateManager()->GetState("Options")->Clear();
        RegisterAppLayouts();
        m_pPrevious = platform::SetWindowSystem(&system);
        pWindow = std::make_unique<MainWindow>(system, std::vector<std::string>{}, UserFeatureClass());
        pWindow->setGeometry(50, 50, 700, 520);
        pWindow->show();
        pWindow->Start();
        pHost = pWindow->findChild<platform::CQtViewHost*>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
        Settle();
    }
    ~PanXvfb() override
    {
        pWindow.reset();
        platform::SetWindowSystem(m_pPrevious);
    }

    OrografView& View() { return pWindow->View(); }
    // Lets the tile loaders finish and the window paint.
    void Settle()
    {
        for (int i = 0; i < 10; ++i)
            QTest::qWait(50);
    }
    void Send(QEvent::Type p_eType, QPoint p_pt, Qt::MouseButton p_eButton, Qt::MouseButtons p_buttons,
              Qt::KeyboardModifiers p_mods = Qt::NoModifier)
    {
        QMouseEvent event(p_eType, QPointF(p_pt), QPointF(pHost->mapToGlobal(p_pt)), p_eButton, p_buttons, p_mods);
        QApplication::sendEvent(pHost, &event);
    }
    void Press(QPoint p_pt, Qt::KeyboardModifiers p_mods = Qt::NoModifier)
    {
        Send(QEvent::MouseButtonPress, p_pt, Qt::LeftButton, Qt::LeftButton, p_mods);
    }
    void DragTo(QPoint p_pt, Qt::KeyboardModifiers p_mods = Qt::NoModifier)
    {
        Send(QEvent::MouseMove, p_pt, Qt::NoButton, Qt::LeftButton, p_mods);
    }
    void Release(QPoint p_pt) { Send(QEvent::MouseButtonRelease, p_pt, Qt::LeftButton, Qt::NoButton); }
    // The map widget's pixels as the screen shows them.
    QImage Grab()
    {
        const QPoint origin = pHost->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), pHost->width(), pHost->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    CProjectedPoint GroundAt(QPoint p_pt)
    {
        CProjectedPoint pt;
        View().ViewPort()->ClientToProjected(pHost->FromWidget(QPointF(p_pt)), pt);
        return pt;
    }
    QPointF WidgetPointOf(CProjectedPoint p_pt)
    {
        platform::CPoint2D pt;
        View().ViewPort()->ProjectedToClient(p_pt, pt);
        return {pt.x, pHost->height() - pt.y};
    }

    apptest::CAppHome home;
    platform::CQtWindowSystem system;
    std::unique_ptr<MainWindow> pWindow;
    platform::CQtViewHost* pHost = nullptr;

private:
    platform::IWindowSystem* m_pPrevious = nullptr;
};

// Share of the pixels of the rectangle that differ by more than a little.
double Differing(const QImage& p_a, QPoint p_offsetA, const QImage& p_b, const QRect& p_rect)
{
    int nDiffer = 0;
    int nAll = 0;
    for (int y = p_rect.top(); y <= p_rect.bottom(); ++y)
        for (int x = p_rect.left(); x <= p_rect.right(); ++x) {
            const QPoint ptA(x + p_offsetA.x(), y + p_offsetA.y());
            if (!p_a.rect().contains(ptA) || !p_b.rect().contains(x, y))
                continue;
            const QRgb a = p_a.pixel(ptA);
            const QRgb b = p_b.pixel(x, y);
            ++nAll;
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
                ++nDiffer;
        }
    return nAll ? static_cast<double>(nDiffer) / nAll : 1;
}

// The tool tip box shown over the map (one at a time in these tests).
const QWidget* VisibleTip(const QWidget* p_pHost)
{
    const QWidget* pTip = nullptr;
    for (const QWidget* p : p_pHost->findChildren<QWidget*>())
        if (p->isVisible())
            pTip = p;
    return pTip;
}

// The tips' pale yellow fill.
void ExpectTipFill(QRgb p_rgb)
{
    EXPECT_GE(qRed(p_rgb), 250) << std::hex << p_rgb;
    EXPECT_GE(qGreen(p_rgb), 250) << std::hex << p_rgb;
    EXPECT_NEAR(qBlue(p_rgb), 179, 3) << std::hex << p_rgb;
}

TEST_F(PanXvfb, ADragKeepsTheGroundUnderThePointerAndPaintsOnlyTheStrip)
{
    ASSERT_TRUE(pHost);
    ASSERT_TRUE(View().InitSucceeded());
    // The keys go to the map.
    EXPECT_EQ(pWindow->focusWidget(), pHost);
    const QPoint ptStart(200, 180);
    const CProjectedPoint ground = GroundAt(ptStart);
    const QImage before = Grab();

    Press(ptStart);
    const QPoint ptEnd(237, 203);
    // Several steps, as a real drag sends them.
    for (int i = 1; i <= 4; ++i)
        DragTo(ptStart + (ptEnd - ptStart) * i / 4);
    const QPointF ptGround = WidgetPointOf(ground);
    EXPECT_NEAR(ptGround.x(), ptEnd.x(), 1);
    EXPECT_NEAR(ptGround.y(), ptEnd.y(), 1);

    // Mid-drag: the earlier picture shifted, plus the uncovered strips.
    QTest::qWait(30);
    const QImage during = Grab();
    // The status texts a drag writes never widen the window.
    EXPECT_EQ(pWindow->width(), 700);
    const QPoint shift = ptEnd - ptStart;
    const int nW = pHost->width();
    const int nH = pHost->height();
    const QRect kept(shift.x() + 2, shift.y() + 2, nW - shift.x() - 4, nH - shift.y() - 4);
    EXPECT_LT(Differing(before, -shift, during, kept), 0.01) << "the scrolled part";
    pHost->repaint();
    const QImage full = Grab();
    EXPECT_LT(Differing(during, {0, 0}, full, QRect(0, 0, shift.x(), nH)), 0.05) << "the left strip";
    EXPECT_LT(Differing(during, {0, 0}, full, QRect(0, 0, nW, shift.y())), 0.05) << "the top strip";
    Release(ptEnd);
    QTest::qWait(20);
    const QPointF ptAfter = WidgetPointOf(ground);
    EXPECT_NEAR(ptAfter.x(), ptEnd.x(), 1);
    EXPECT_NEAR(ptAfter.y(), ptEnd.y(), 1);
    if (const char* szOut = std::getenv("OROGRAF_PAN_SHOTS")) {
        before.save(QString(szOut) + "/before.png");
        during.save(QString(szOut) + "/during.png");
    }
}

TEST_F(PanXvfb, AWheelNotchPansEightPointsAndTheRightArrowAQuarterWidth)
{
    ASSERT_TRUE(pHost);
    const CProjectedPoint centre = View().ViewPort()->Center();
    const QPoint pt(100, 100);
    QWheelEvent wheel(QPointF(pt), QPointF(pHost->mapToGlobal(pt)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pHost, &wheel);
    // Up a notch: the map moves down 8 points, 80 m at this scale.
    EXPECT_EQ(View().ViewPort()->Center().North() - centre.North(), 80);
    EXPECT_EQ(View().ViewPort()->Center().East(), centre.East());

    QTest::keyClick(pHost, Qt::Key_Right);
    EXPECT_EQ(View().ViewPort()->Center().East() - centre.East(), (pHost->width() / 4) * 10);
}

TEST_F(PanXvfb, TheReadoutStaysAtTheTopCentreDuringACommandPan)
{
    ASSERT_TRUE(pHost);
    View().SetDistanceDialog(12345);
    QTest::qWait(30);
    const QWidget* pReadout = VisibleTip(pHost);
    ASSERT_TRUE(pReadout);
    const QRect before = pReadout->geometry();
    EXPECT_NEAR(before.center().x(), pHost->width() / 2, 1);
    const QPoint ptInside(before.left() + 2, before.center().y());
    const QRgb pixelBefore = Grab().pixel(ptInside) & 0xFFFFFF;
    ExpectTipFill(pixelBefore);

    Press(QPoint(300, 300), Qt::ControlModifier);
    DragTo(QPoint(340, 330), Qt::ControlModifier);
    DragTo(QPoint(380, 360), Qt::ControlModifier);
    QTest::qWait(30);
    EXPECT_EQ(pReadout->geometry(), before);
    // On the screen too: the readout's pixels did not scroll with the map.
    EXPECT_EQ(Grab().pixel(ptInside) & 0xFFFFFF, pixelBefore);
    Release(QPoint(380, 360));
}

TEST_F(PanXvfb, HoveringAFeatureWithAPopupFileShowsTheFilesTextBesideThePointer)
{
    ASSERT_TRUE(pHost);
    const std::string strPopup = home.Root() + "/popup.rtf";
    std::ofstream(strPopup) << "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard Caf\\'e9 at the "
                               "hut\\par Bunks: 12}";
    const QPoint ptHut(300, 200);
    auto* pHut = new CUserFeature;
    pHut->AddRef();
    pHut->SetType(eFeatureHut);
    pHut->SetName("Popup hut");
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(GroundAt(ptHut), 0, 0, static_cast<EProjection>(View().Projection()));
    pHut->SetRoot(wpt);
    pHut->SetPopupFile(strPopup.c_str());
    ASSERT_TRUE(View().MaintainUserFeature(pHut));
    pHut->Release();

    Send(QEvent::MouseMove, ptHut, Qt::NoButton, Qt::NoButton);
    QTest::qWait(30);
    const QWidget* pTip = VisibleTip(pHost);
    ASSERT_TRUE(pTip);
    // The file's box above the pointer, 10 points right of it.
    EXPECT_EQ(pTip->geometry().left(), ptHut.x() + 10);
    EXPECT_NEAR(pTip->geometry().bottom() + 1, ptHut.y() - 20, 1);
    ExpectTipFill(Grab().pixel(pTip->geometry().left() + 1, pTip->geometry().top() + 1) & 0xFFFFFF);
}

}  // namespace
