// A path read as a timed track: altitude and time at a position, gradient,
// rise and fall, elapsed time, time order and speed.
#include "geodesy/WorldPath.h"

#include "PathTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace pathtest;

constexpr double kDay = 45000;  // a date with a time

CWorldPath Times(std::vector<double> const& p_adTime)
{
    std::vector<TFix> afix;
    for (size_t i = 0; i < p_adTime.size(); ++i)
        afix.push_back({static_cast<int>(i) * 100, 0, 0, p_adTime[i]});
    return Track(afix);
}

TEST(PathTime, AltitudeAndTimeAtAPosition)
{
    CWorldPath path = Track({{0, 0, 100, kDay}, {1000, 0, 200, kDay + 1.0 / 24}});
    CProjectedPoint q(kE + 500, kN + 40);
    double dTime = -1;
    int nAltitude = -1, nGradient = -1;
    path.CalcAltitudeTime(q, dTime, nAltitude, nGradient);
    EXPECT_EQ(nAltitude, 150);
    EXPECT_DOUBLE_EQ(dTime, kDay + 1.0 / 48);
    // atan2(100, 1000) = 5.71°.
    EXPECT_EQ(nGradient, 5);

    // Beyond an end: that end's values.
    CProjectedPoint beyond(kE + 1500, kN);
    path.CalcAltitudeTime(beyond, dTime, nAltitude, nGradient);
    EXPECT_EQ(nAltitude, 200);
    EXPECT_DOUBLE_EQ(dTime, kDay + 1.0 / 24);

    CWorldPath empty;
    dTime = 7, nAltitude = 7, nGradient = 7;
    empty.CalcAltitudeTime(q, dTime, nAltitude, nGradient);
    EXPECT_EQ(dTime, 7);
    EXPECT_EQ(nAltitude, 7);
    EXPECT_EQ(nGradient, 0);
}

TEST(PathTime, GradientAndMeanAltitude)
{
    // The window over the whole path still gives a gradient when its ends
    // are 100 m apart.
    CWorldPath climb = Track({{0, 0, 0, 0}, {100, 0, 100, 0}});
    EXPECT_EQ(climb.AverageGradient(0), 45);
    EXPECT_EQ(climb.AverageGradient(1), 45);
    CWorldPath descent = Track({{0, 0, 100, 0}, {100, 0, 0, 0}});
    EXPECT_EQ(descent.AverageGradient(0), 45);  // a magnitude
    CWorldPath shortClimb = Track({{0, 0, 0, 0}, {99, 0, 100, 0}});
    EXPECT_EQ(shortClimb.AverageGradient(0), 0);
    EXPECT_EQ(CWorldPath().AverageGradient(0), 0);

    // All within 80 m: each point keeps its own altitude.
    CWorldPath small = Track({{0, 0, 10, 0}, {30, 0, 20, 0}, {60, 0, 60, 0}});
    EXPECT_EQ(small.AverageAltitude(1), 20);
    // Points 20 m apart: the window 1..5 is the first to span 80 m.
    std::vector<TFix> afix;
    for (int i = 0; i < 12; ++i)
        afix.push_back({i * 20, 0, i * i, 0});
    CWorldPath longer = Track(afix);
    EXPECT_EQ(longer.AverageAltitude(3), (1 + 4 + 9 + 16 + 25) / 5);
    EXPECT_THROW(longer.AverageAltitude(12), std::out_of_range);
}

TEST(PathTime, RiseAndFallAndAltitudeBounds)
{
    std::vector<TFix> afix;
    const int anAltitude[] = {100, 100, 100, 100, 300, 300, 300, 300, 300, 200, 200, 200, 200, 200};
    for (int i = 0; i < 14; ++i)
        afix.push_back({i * 50, 0, anAltitude[i], 0});
    CWorldPath path = Track(afix);
    int nRise = -1, nFall = -1;
    path.CalculateRiseAndFall(nRise, nFall);
    // Smoothed over windows of 80 m: totals follow the means, not the steps.
    int nExpectedRise = 0, nExpectedFall = 0;
    for (int i = 0; i + 1 < 14; ++i) {
        const int d = path.AverageAltitude(i + 1) - path.AverageAltitude(i);
        (d > 0 ? nExpectedRise : nExpectedFall) += d > 0 ? d : -d;
    }
    EXPECT_EQ(nRise, nExpectedRise);
    EXPECT_EQ(nFall, nExpectedFall);
    EXPECT_EQ(nRise - nFall, 100);

    int nLow = 999999999, nHigh = 0;
    path.GetAltitudeBounds(nLow, nHigh);
    EXPECT_EQ(nLow, 100);
    EXPECT_EQ(nHigh, 300);

    // A window over the whole path keeps each point's own altitude, so a
    // short track still climbs.
    CWorldPath two = Track({{0, 0, 100, 0}, {200, 0, 300, 0}});
    two.CalculateRiseAndFall(nRise, nFall);
    EXPECT_EQ(nRise, 200);
    EXPECT_EQ(nFall, 0);

    CWorldPath single = Track({{0, 0, 50, 0}});
    single.CalculateRiseAndFall(nRise, nFall);
    EXPECT_EQ(nRise, 0);
    EXPECT_EQ(nFall, 0);
}

TEST(PathTime, ElapsedTimeAndSequencing)
{
    EXPECT_DOUBLE_EQ(Times({0, 40000.5, 40000.75}).Time(), 0.25);
    EXPECT_DOUBLE_EQ(Times({40000.75, 40000.5}).Time(), 0.25);
    EXPECT_EQ(Times({0, 30000, 12}).Time(), 0);
    EXPECT_EQ(Times({30000.5}).Time(), 0);

    struct {
        std::vector<double> adTime;
        int nSequencing;
    } const aCases[] = {
        {{1, 2, 2, 3}, 3}, {{3, 2, 1}, 4}, {{1, 2, 1}, 0}, {{0, 0}, 1},     {{5, 5}, 2},
        {{0}, 1},          {{7}, 2},       {{2, 2, 1}, 4}, {{1, 1, 2, 1}, 0},
    };
    for (const auto& c : aCases) {
        CWorldPath path = Times(c.adTime);
        EXPECT_EQ(path.TimeSequencing(), c.nSequencing) << c.adTime.size() << " " << c.adTime[0];
        EXPECT_EQ(path.TimeSequenced(), c.nSequencing == 3 || c.nSequencing == 4);
    }

    CWorldPath path = Times({3, 1, 2});
    path.SortAscendingTime();
    EXPECT_EQ(path[0].Time(), 1);
    EXPECT_EQ(path[2].Time(), 3);
    EXPECT_TRUE(TimeGreater(path[0], path[1]));
    EXPECT_FALSE(TimeGreater(path[1], path[0]));
}

TEST(PathTime, HorizontalSpeed)
{
    // Days near 45000 carry times to about 1e-11 of a day.
    const double dHour = 1.0 / 24;
    CWorldPath path = Track({{0, 0, 0, kDay}, {1000, 0, 0, kDay + dHour}});
    EXPECT_NEAR(path.HorzSpeed(0), 1, 1e-6);
    EXPECT_NEAR(path.HorzSpeed(1), 1, 1e-6);
    EXPECT_EQ(Times({kDay, kDay, kDay}).HorzSpeed(1), 0);

    // A repeated time looks back to the last different one: 2000 m in 1 h.
    CWorldPath repeated = Track({{0, 0, 0, kDay}, {1000, 0, 0, kDay + dHour}, {2000, 0, 0, kDay + dHour}});
    EXPECT_NEAR(repeated.HorzSpeed(2), 2, 1e-6);
    // Equal first times look forward instead.
    CWorldPath start = Track({{0, 0, 0, kDay}, {1000, 0, 0, kDay}, {3000, 0, 0, kDay + dHour}});
    EXPECT_NEAR(start.HorzSpeed(0), 3, 1e-6);
    EXPECT_THROW(start.HorzSpeed(3), std::out_of_range);

    double dLow = 9999999, dHigh = 0;
    repeated.GetHorzSpeedBounds(dLow, dHigh);
    EXPECT_NEAR(dLow, 1, 1e-6);
    EXPECT_NEAR(dHigh, 2, 1e-6);
    EXPECT_NEAR(repeated.AverageSpeed(1), (1 + 1 + 2) / 3.0, 1e-6);
    repeated.GetVertSpeedBounds(dLow, dHigh);
    EXPECT_EQ(dLow, 0);
    EXPECT_EQ(dHigh, 0);
    EXPECT_EQ(repeated.VertSpeed(1), 0);
}

// The one-pass speeds give what the point-by-point ones give, bit for bit,
// over runs of equal times at the start, inside and at the end, NaN times and
// paths of one time.
TEST(PathTime, SpeedsOfAllPointsMatchEachPoint)
{
    const double h = 1.0 / 24, nan = std::nan("");
    const std::vector<std::vector<double>> aCases = {
        {},
        {kDay},
        {kDay, kDay, kDay},
        {kDay, kDay, kDay + h, kDay + 2 * h},
        {kDay, kDay + h, kDay + h, kDay + h, kDay + 3 * h},
        {kDay, kDay + h, kDay + 2 * h, kDay + 2 * h},
        {kDay + 3 * h, kDay + 2 * h, kDay + 2 * h, kDay},
        {nan, kDay, kDay, kDay + h},
        {kDay, nan, nan, kDay + h, kDay + h},
        {0, 0, kDay, kDay + h},
    };
    for (const std::vector<double>& adTime : aCases) {
        SCOPED_TRACE(::testing::PrintToString(adTime));
        const CWorldPath path = Times(adTime);
        const std::vector<double> adSpeed = path.HorzSpeeds(), adMean = path.AverageSpeeds();
        ASSERT_EQ(adSpeed.size(), adTime.size());
        ASSERT_EQ(adMean.size(), adTime.size());
        for (int i = 0; i < path.Count(); ++i) {
            const double dOne = path.HorzSpeed(i), dMean = path.AverageSpeed(i);
            EXPECT_TRUE(adSpeed[i] == dOne || (std::isnan(dOne) && std::isnan(adSpeed[i]))) << i;
            EXPECT_TRUE(adMean[i] == dMean || (std::isnan(dMean) && std::isnan(adMean[i]))) << i;
        }
    }
}

TEST(PathTime, SmoothSpeedRetimesFromNeighbours)
{
    CWorldPath path = Track({{0, 0, 0, kDay}, {100, 0, 0, kDay + 0.9}, {400, 0, 0, kDay + 1}});
    path.SmoothSpeed(1);
    EXPECT_DOUBLE_EQ(path[1].Time(), kDay + 0.25);
    path.SmoothSpeed(0);
    path.SmoothSpeed(2);
    EXPECT_EQ(path[0].Time(), kDay);
    EXPECT_EQ(path[2].Time(), kDay + 1);

    CWorldPath still = Track({{0, 0, 0, kDay}, {0, 0, 0, kDay + 0.9}, {0, 0, 0, kDay + 1}});
    still.SmoothSpeed(1);
    EXPECT_EQ(still[1].Time(), kDay + 0.9);
}

}  // namespace
