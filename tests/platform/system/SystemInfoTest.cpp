#include "platform/system/SystemInfo.h"

#include <ctime>
#include <gtest/gtest.h>

TEST(SystemInfo, ProcessorCountCanBeInjected)
{
    const int nReal = platform::ProcessorCount();
    EXPECT_GE(nReal, 1);
    platform::SetProcessorCountForTesting(3);
    EXPECT_EQ(platform::ProcessorCount(), 3);
    platform::SetProcessorCountForTesting(0);
    EXPECT_EQ(platform::ProcessorCount(), nReal);
}

TEST(SystemInfo, AbsoluteTimeCountsFrom2001)
{
    const double dNow = platform::AbsoluteTimeNow();
    const double dUnix = static_cast<double>(time(nullptr));
    EXPECT_NEAR(dNow + platform::kAbsoluteTimeEpochOffset, dUnix, 2.0);
    const double d1 = platform::MonotonicSeconds();
    const double d2 = platform::MonotonicSeconds();
    EXPECT_LE(d1, d2);
}
