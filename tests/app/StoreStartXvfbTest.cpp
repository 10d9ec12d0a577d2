// The program's start on its feature store, on its own X server: one copy
// per settings folder, and a second start brings the first copy's window to
// the front.

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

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
