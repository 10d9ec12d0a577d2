// The main window's real menu bar over Qt's widgets (offscreen). A program
// of its own: the window reads the program's one state store, which must
// start empty.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "platform/ui/QtWindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

// The real menu bar: the Undo item follows the stack, and Ctrl+Z (the key
// equivalent "z") does nothing while a mode limits the menus.
TEST(MainWindow, TheUndoShortcutFollowsTheValidatedMenu)
{
    apptest::CAppHome home;
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass());
        window.show();
        window.Start();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        OrografView& view = window.View();
        auto& menus = dynamic_cast<platform::CQtMenus&>(system.Menus());
        QAction* pUndo = menus.Action("OnEditUndo");
        ASSERT_NE(pUndo, nullptr);
        EXPECT_EQ(pUndo->shortcut(), QKeySequence("Ctrl+Z"));
        EXPECT_EQ(menus.Action("OnEditRedo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));
        EXPECT_FALSE(pUndo->isEnabled());
        EXPECT_EQ(pUndo->text(), "Undo");

        auto* pHut = new CUserFeature;
        pHut->AddRef();
        pHut->SetType(eFeatureHut);
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(1691234, 5651234, 0, 0, static_cast<EProjection>(2));
        pHut->SetRoot(wpt);
        CUndoItem* pItem = view.PushFeatureUndoItem(pHut, emrNew);
        ASSERT_TRUE(view.MaintainUserFeature(pHut));
        pItem->AddAddition(pHut);
        pHut->Release();
        EXPECT_TRUE(pUndo->isEnabled());
        EXPECT_EQ(pUndo->text(), "Undo new hut");

        view.SetMoveRect(true, {});
        EXPECT_FALSE(pUndo->isEnabled());
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(view.UndoStack()->Count(), 1);
        EXPECT_EQ(view.UserFeatureMemoryTable()->Count(), 1);

        view.SetMoveRect(false, {});
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(view.UndoStack()->Count(), 0);
        EXPECT_EQ(view.UserFeatureMemoryTable()->Count(), 0);
        EXPECT_EQ(menus.Action("OnEditRedo")->text(), "Redo new hut");
        window.close();
    }
    platform::SetWindowSystem(pPrevious);
}
