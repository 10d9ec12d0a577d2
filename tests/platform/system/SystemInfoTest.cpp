/*
 * These tests check ProcessorCount against the thread's affinity mask and against a count injected
 * for tests, which 0 clears. They also check that AbsoluteTimeNow counts from its epoch offset,
 * that MonotonicSeconds never goes back, and which values turn an environment switch on.
 */
#include "platform/system/SystemInfo.h"

#include "TestSupport.h"

#include <ctime>
#include <gtest/gtest.h>
#include <thread>

TEST(SystemInfo, ProcessorCountCanBeInjected)
{
    const int nReal = platform::ProcessorCount();
    EXPECT_GE(nReal, 1);
    // Any nonzero count overrides the real one, and 0 restores it.
    platform::SetProcessorCountForTesting(3);
    EXPECT_EQ(platform::ProcessorCount(), 3);
    platform::SetProcessorCountForTesting(0);
    EXPECT_EQ(platform::ProcessorCount(), nReal);
}

TEST(SystemInfo, ProcessorCountFollowsTheAffinityMask)
{
    // As under taskset -c 0,1: the processors the thread may use, not those
    // online; a thread started meanwhile inherits the mask.
    const int nBefore = platform::ProcessorCount();
    for (int nWanted : {1, 2}) {
        testsupport::CScopedAffinity affinity(nWanted);
        ASSERT_GT(affinity.Allowed(), 0);
        EXPECT_EQ(platform::ProcessorCount(), affinity.Allowed());
        int nInThread = 0;
        // A thread started under the narrowed mask inherits it and sees the same count.
        std::thread([&] { nInThread = platform::ProcessorCount(); }).join();
        EXPECT_EQ(nInThread, affinity.Allowed());
        // An injected count still wins.
        platform::SetProcessorCountForTesting(3);
        EXPECT_EQ(platform::ProcessorCount(), 3);
        platform::SetProcessorCountForTesting(0);
    }
    EXPECT_EQ(platform::ProcessorCount(), nBefore);
}

TEST(SystemInfo, AbsoluteTimeCountsFrom2001)
{
    const double dNow = platform::AbsoluteTimeNow();
    const double dUnix = static_cast<double>(time(nullptr));
    // Adding the offset turns the value into Unix time. Two seconds of slack allows for second
    // boundaries between the calls.
    EXPECT_NEAR(dNow + platform::kAbsoluteTimeEpochOffset, dUnix, 2.0);
    const double d1 = platform::MonotonicSeconds();
    const double d2 = platform::MonotonicSeconds();
    EXPECT_LE(d1, d2);
}

TEST(SystemInfo, EnvironmentSwitchesAreOnForAnyValueButEmptyOrZero)
{
    const struct {
        const char* szValue;
        bool bOn;
    } aCases[] = {
        {nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true},
    };
    for (auto const& c : aCases) {
        testsupport::CScopedEnv env("OROGRAF_TEST_SWITCH", c.szValue);
        // Only an unset variable, an empty value or "0" counts as off.
        EXPECT_EQ(platform::EnvironmentSwitch("OROGRAF_TEST_SWITCH"), c.bOn) << (c.szValue ? c.szValue : "unset");
    }
}
