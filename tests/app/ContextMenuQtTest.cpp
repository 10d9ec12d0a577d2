// The map's right-click menu in the real window over Qt's widgets
// (offscreen), the buttons sent through the window as the window system
// sends them. A program of its own: the window reads the program's one
// state store, which must start empty.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts the context-menu events that reach a widget.
class CContextMenuEvents : public QObject {
public:
    bool eventFilter(QObject* p_pObject, QEvent* p_pEvent) override
    {
        if (p_pEvent->type() == QEvent::ContextMenu)
            ++nCount;
        return QObject::eventFilter(p_pObject, p_pEvent);
    }
    int nCount = 0;
};

}  // namespace

// The press opens nothing, and its context-menu event does not reach the
// window (whose own menu lists the toolbars); the release opens the menu of
// the track under the mouse, and choosing "Split" there reaches the command.
TEST(ContextMenuQt, TheReleaseOpensTheMenuAndSplitReachesItsCommand)
{
    apptest::CAppHome home;
    home.InstallSeries({"Topo50"});
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass());
        window.resize(640, 480);
        window.show();
        window.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        OrografView& view = window.View();
        ASSERT_TRUE(view.InitSucceeded());
        auto* pHost = window.findChild<platform::CQtViewHost*>();
        ASSERT_NE(pHost, nullptr);

        // A stored track across the middle of the view, the closest feature.
        const QPoint ptWidget(pHost->width() / 2, pHost->height() / 2);
        CProjectedPoint ptMiddle;
        view.ViewPort()->ClientToProjected(pHost->FromWidget(ptWidget), ptMiddle);
        auto* pTrack = new CUserFeature;
        pTrack->AddRef();
        pTrack->SetType(eFeatureTrack);
        for (int nDEast : {-500, 500}) {
            CWorldPoint wpt;
            wpt.SetFromProjectedCoordinates(ptMiddle.East() + nDEast, ptMiddle.North(), 0, 0, eProjNZTM);
            if (nDEast < 0)
                pTrack->SetRoot(wpt);
            pTrack->AddPathPoint(wpt);
        }
        pTrack->SetProjection(eProjNZTM);
        ASSERT_TRUE(view.MaintainUserFeature(pTrack));
        view.SetClosestFeature(pTrack);
        pTrack->Release();

        std::vector<std::string> astrCalled;
        view.SetCommand("OnSplit:", [&](const platform::SMenuItem& p_item) { astrCalled.push_back(p_item.strTitle); });
        std::vector<QStringList> aSeen;
        bool bChoose = false;
        bool bCheckBoxes = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!pMenu)
                return;
            QStringList astrTitles;
            QAction* pSplit = nullptr;
            for (QAction* pAction : pMenu->actions()) {
                astrTitles << pAction->text();
                bCheckBoxes = bCheckBoxes || pAction->isCheckable();
                if (pAction->text() == "Split")
                    pSplit = pAction;
            }
            aSeen.push_back(astrTitles);
            if (bChoose && pSplit) {
                pMenu->setActiveAction(pSplit);
                QTest::keyClick(pMenu, Qt::Key_Return);
            } else {
                pMenu->close();
            }
        });
        watch.start();

        CContextMenuEvents windowEvents;
        window.installEventFilter(&windowEvents);
        const QPoint ptWindow = pHost->mapTo(&window, ptWidget);
        QTest::mousePress(window.windowHandle(), Qt::RightButton, Qt::NoModifier, ptWindow);
        QTest::qWait(100);
        EXPECT_TRUE(aSeen.empty());
        EXPECT_EQ(windowEvents.nCount, 0);

        bChoose = true;
        QTest::mouseRelease(window.windowHandle(), Qt::RightButton, Qt::NoModifier, ptWindow);
        QTest::qWait(100);
        ASSERT_EQ(aSeen.size(), 1u);
        EXPECT_TRUE(aSeen[0].contains("Split")) << aSeen[0].join("|").toStdString();
        EXPECT_TRUE(aSeen[0].contains("Delete Track"));
        // Nothing in the menu is checked: no item shows a check box.
        EXPECT_FALSE(bCheckBoxes);
        EXPECT_EQ(astrCalled, std::vector<std::string>{"Split"});
        watch.stop();
        window.removeEventFilter(&windowEvents);
        window.close();
    }
    platform::SetWindowSystem(pPrevious);
}
