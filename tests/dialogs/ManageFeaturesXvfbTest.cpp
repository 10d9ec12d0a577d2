// The manage window in the real program on its own X server, driven with
// xdotool: File > Manage Features..., OK lists the stored features; a right
// click on a row, Delete, Yes removes that feature from the store.
#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ProgramUnderXvfb.h"
#include "ViewFeatures.h"

#include "app/UserFeatureClass.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::Xdotool;

namespace {

// The window's top-left on the screen.
QPoint WindowOrigin(const QString& p_strWindow)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowgeometry", "--shell", p_strWindow});
    xdotool.waitForFinished(10000);
    QPoint pt;
    for (const QString& strLine : QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n')) {
        if (strLine.startsWith("X="))
            pt.setX(strLine.mid(2).toInt());
        else if (strLine.startsWith("Y="))
            pt.setY(strLine.mid(2).toInt());
    }
    return pt;
}

}  // namespace

TEST(ManageFeaturesProgram, ManageListsTheStoredFeaturesAndDeletesOne)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    {
        COrografObjectManager manager(UserFeatureClass());
        ASSERT_TRUE(manager.InitDatabase(home.DatabaseFolder().c_str()));
        int nDEast = 0;
        for (const char* szName : {"Aorere Hut", "Brown Hut", "Cobb Hut"}) {
            auto* pHut = dynamic_cast<CUserFeature*>(UserFeatureClass().CreateObject());
            pHut->SetType(eFeatureHut);
            pHut->SetName(szName);
            pHut->SetRoot(apptest::DemoPoint(nDEast += 400, 0));
            ASSERT_NE(apptest::SaveNewFeature(manager, pHut), 0u);
        }
    }
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QString strMain = WaitForWindow("^Orograf");
    ASSERT_FALSE(strMain.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strMain}));
    // File > Manage Features... (after Import..., the receiver's import and
    // three capture items, and Backup All Features...).
    ASSERT_TRUE(apptest::OpenMenuBarMenu(0));
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}));
    const QString strSelect = WaitForWindow("^Select Features$");
    ASSERT_FALSE(strSelect.isEmpty()) << program.Errors();
    QThread::msleep(300);
    Grab("orograf-select-features");
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strSelect}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    const QString strManage = WaitForWindow("^Manage Features$");
    ASSERT_FALSE(strManage.isEmpty()) << program.Errors();
    QThread::msleep(800);
    const QImage list = Grab("orograf-manage-features");
    ASSERT_FALSE(list.isNull());
    // The first row (sorted by name: Aorere Hut) lies under the toolbar and
    // the header; a right click there selects it and opens the menu.
    const QPoint ptWindow = WindowOrigin(strManage);
    const int nRowY = ptWindow.y() + 78;
    ASSERT_TRUE(apptest::MovePointerTo(ptWindow.x() + 60, nRowY));
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"click", "3"}));
    QThread::msleep(500);
    Grab("orograf-manage-context-menu");
    // Go to, Properties, Delete.
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Return"}));
    const QString strVerify = WaitForWindow("^Verify$");
    ASSERT_FALSE(strVerify.isEmpty()) << program.Errors();
    QThread::msleep(300);
    Grab("orograf-manage-delete-question");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    QThread::msleep(1500);
    Grab("orograf-manage-after-delete");
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures ORDER BY Name"),
              "Brown Hut\nCobb Hut\n");
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
