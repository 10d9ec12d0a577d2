// The program's start on its feature store, on its own X server: one copy
// per settings folder, and a second start brings the first copy's window to
// the front; whatever its settings and runtime folders, a copy on a store
// another copy works on only reads it.

#include "AppTestSupport.h"
#include "DemoMaps.h"
#include "FeatureStoreTestSupport.h"
#include "ProgramUnderXvfb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using apptest::CAppHome;
using apptest::CProgram;

TEST(StoreStartProgram, ASecondStartOnTheSameHomeEndsAndTheFirstRunsOn)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    CProgram first(home);
    ASSERT_TRUE(first.WaitForFirstPaint()) << first.Errors();

    // Another window covers the map: the second start brings the first
    // copy's window back in front.
    QProcess cover;
    cover.start("xmessage", {"-geometry", "1280x900+0+0", "another window"});
    ASSERT_TRUE(cover.waitForStarted(10000)) << "xmessage (x11-utils) is needed";
    const QString strCover = apptest::WaitForWindow("^xmessage$");
    ASSERT_FALSE(strCover.isEmpty());
    ASSERT_TRUE(apptest::Xdotool({"windowraise", strCover}));
    EXPECT_FALSE(apptest::MapShown(apptest::GrabUntil("orograf-covered",
                                                      [](const QImage& p) { return !apptest::MapShown(p); })));

    QElapsedTimer timer;
    timer.start();
    CProgram second(home);
    EXPECT_EQ(second.WaitForEnd(10000), 0) << second.Errors();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(first.Running()) << first.Errors();
    EXPECT_TRUE(apptest::MapShown(apptest::GrabShownMap("orograf-first-raised")));
    cover.kill();
    cover.waitForFinished(5000);

    // Another home is another user's settings: its copy runs beside.
    CAppHome other;
    CProgram third(other);
    EXPECT_TRUE(third.WaitForFirstPaint()) << third.Errors();
    EXPECT_EQ(third.Signal(SIGTERM), 0) << third.Errors();
    EXPECT_EQ(first.Signal(SIGTERM), 0) << first.Errors();
}

// Two settings folders on one feature store (two users on a shared folder,
// or one user with two), one settings folder spelled another way, and a
// start without the runtime folder the first copy has: the later copy either
// brings the first forward and ends, or says that the store is in use and
// only reads it. The store is never written by it, and the first runs on.
TEST(StoreStartProgram, ACopyOnAStoreAnotherCopyWorksOnNeverWritesIt)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    bool bMade = false;
    std::string strError;
    ASSERT_TRUE(demo::WriteDemoFeatures(home.DatabaseFolder().c_str(), home.ResourceFolder().c_str(), bMade, strError))
        << strError;
    const std::string strRuntime = home.Root() + "/run";
    ASSERT_EQ(mkdir(strRuntime.c_str(), 0700), 0);
    CProgram first(home, {}, {{"XDG_RUNTIME_DIR", strRuntime}});
    ASSERT_TRUE(first.WaitForFirstPaint()) << first.Errors();
    const std::string strRows = featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UserFeatures");
    const std::string strStore = testsupport::ReadWholeFile(home.StoreFile());
    ASSERT_NE(strRows, "");

    struct SCase {
        const char* szName;
        std::vector<std::pair<std::string, std::string>> aEnvironment;
        bool bRaisesTheFirst;
    };
    const SCase aCases[] = {
        {"other-settings", {{"XDG_CONFIG_HOME", home.Root() + "/other/.config"}, {"XDG_RUNTIME_DIR", strRuntime}},
         false},
        {"settings-spelled-otherwise", {{"XDG_CONFIG_HOME", home.Root() + "/home//.config/"},
                                        {"XDG_RUNTIME_DIR", strRuntime}}, true},
        {"no-runtime-folder", {{"XDG_RUNTIME_DIR", ""}}, false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        CProgram second(home, {}, c.aEnvironment);
        if (c.bRaisesTheFirst) {
            EXPECT_EQ(second.WaitForEnd(10000), 0) << second.Errors();
        } else {
            // Said once, before the map shows; a user presses Return.
            const QString strAlert = apptest::WaitForWindow("^Warning$");
            ASSERT_FALSE(strAlert.isEmpty()) << second.Errors();
            apptest::Grab(std::string("storelock-in-use-alert-") + c.szName);
            EXPECT_TRUE(apptest::Xdotool({"windowfocus", "--sync", strAlert}));
            EXPECT_TRUE(apptest::Xdotool({"key", "Return"}));
            ASSERT_TRUE(second.WaitForFirstPaint()) << second.Errors();
            EXPECT_FALSE(apptest::WaitForWindow("^Orograf .*read-only: another copy of Orograf is using it$").isEmpty())
                << apptest::ShownWindows();
            apptest::Grab(std::string("storelock-in-use-title-") + c.szName);
            EXPECT_EQ(second.Signal(SIGTERM), 0) << second.Errors();
        }
        EXPECT_TRUE(first.Running()) << first.Errors();
        EXPECT_EQ(testsupport::ReadWholeFile(home.StoreFile()), strStore) << "the store was written";
    }
    EXPECT_EQ(first.Signal(SIGTERM), 0) << first.Errors();
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UserFeatures"), strRows);
}
