// The program's start on its feature store, on its own X server: one copy
// per settings folder.

#include "AppTestSupport.h"
#include "ProgramUnderXvfb.h"

#include <QElapsedTimer>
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

    QElapsedTimer timer;
    timer.start();
    CProgram second(home);
    EXPECT_EQ(second.WaitForEnd(10000), 0) << second.Errors();
    EXPECT_LT(timer.elapsed(), 10000);
    apptest::Grab("orograf-second-start");
    EXPECT_TRUE(first.Running()) << first.Errors();
    EXPECT_TRUE(apptest::MapShown(apptest::Grab("orograf-first-after-second")));

    // Another home is another user's settings: its copy runs beside.
    CAppHome other;
    CProgram third(other);
    EXPECT_TRUE(third.WaitForFirstPaint()) << third.Errors();
    EXPECT_EQ(third.Signal(SIGTERM), 0) << third.Errors();
    EXPECT_EQ(first.Signal(SIGTERM), 0) << first.Errors();
}
