// Percentages for progress bars: a job's count of steps never gives a value
// past 0 … 100, and a value no bar can show stops a debug build (it is the
// job's own error) while a release build shows the nearest the bar has.
#include "foundation/Progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Progress, StepsDoneGiveAPercentageWithinTheBar)
{
    const struct {
        int64_t nDone, nTotal;
        double dPercent;
    } aCases[] = {
        {0, 200, 0},
        {50, 200, 25},
        {200, 200, 100},
        // More steps than counted at the start: a file that grew while copied.
        {201, 200, 100},
        {INT64_MAX, 1, 100},
        {-3, 200, 0},
        {0, 0, 0},
        {5, -1, 0},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(ProgressPercent(c.nDone, c.nTotal), c.dPercent) << c.nDone << " of " << c.nTotal;
}

TEST(Progress, ValuesABarCannotShowAreClamped)
{
    const struct {
        double dReported, dShown;
    } aCases[] = {
        {0, 0},
        {42.5, 42.5},
        {100, 100},
        {kProgressUnknown, kProgressUnknown},
        {100.5, 100},
        {std::numeric_limits<double>::infinity(), 100},
        {-0.5, kProgressUnknown},
        {-250, kProgressUnknown},
        {std::nan(""), kProgressUnknown},
    };
    for (auto const& c : aCases) {
        EXPECT_EQ(ClampedProgress(c.dReported), c.dShown) << c.dReported;
        if (c.dReported == c.dShown)
            EXPECT_EQ(CheckedProgress(c.dReported), c.dShown) << c.dReported;
    }
    EXPECT_DEBUG_DEATH(CheckedProgress(100.5), "a progress of 100.5 is not a percentage from 0 to 100");
    EXPECT_DEBUG_DEATH(CheckedProgress(-0.5), "is not a percentage");
}
