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

const std::string kStoredNames = "SELECT Name FROM UserFeatures ORDER BY Name";

// Pixels dark enough to be text in the rectangle of the screen.
int DarkPixels(const QImage& p_screen, const QRect& p_rect)
{
    int n = 0;
    const QRect rect = p_rect & p_screen.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += qGray(p_screen.pixel(x, y)) < 100;
    return n;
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
    // The first row (sorted by name: Aorere Hut) lies under the toolbar and
    // the header; a right click there selects it and opens the menu, once
    // the window shows the row.
    QPoint ptWindow;
    const auto rowAt = [](QPoint p_ptWindow) { return QRect(p_ptWindow.x() + 10, p_ptWindow.y() + 70, 150, 16); };
    const QImage list = apptest::GrabUntil("orograf-manage-features", [&](const QImage& p_screen) {
        ptWindow = apptest::WindowGeometry(strManage).topLeft();
        return DarkPixels(p_screen, rowAt(ptWindow)) > 30;
    });
    ASSERT_GT(DarkPixels(list, rowAt(ptWindow)), 30) << "no first row";
    const int nRowY = ptWindow.y() + 78;
    ASSERT_TRUE(apptest::MovePointerTo(ptWindow.x() + 60, nRowY));
    const QStringList astrMenus = apptest::ShownMenus();
    ASSERT_TRUE(Xdotool({"click", "3"}));
    ASSERT_TRUE(apptest::WaitForNewMenu(astrMenus));
    Grab("orograf-manage-context-menu");
    // Go to, Properties, Delete.
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down", "Return"}));
    const QString strVerify = WaitForWindow("^Verify$");
    ASSERT_FALSE(strVerify.isEmpty()) << program.Errors();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strVerify}));
    Grab("orograf-manage-delete-question");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    // Deleted once the program has taken the key.
    testsupport::WaitUntil(
        [&] { return featuretest::Sqlite3(home.StoreFile(), kStoredNames) != "Aorere Hut\nBrown Hut\nCobb Hut\n"; });
    Grab("orograf-manage-after-delete");
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), kStoredNames), "Brown Hut\nCobb Hut\n");
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
}
