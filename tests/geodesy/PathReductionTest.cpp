// Thinning and densifying paths: chord deviation (exact beyond 64 bits), the
// fitted path against a plain rescan of every chord, the rationed path's
// point limit, the smoothed path's corners and evenly spaced insertions.
#include "geodesy/WorldPath.h"

#include "PathTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace pathtest;

// Turns each point back into metre offsets from (kE, kN), so a path compares directly with the
// offsets that built it.
std::vector<std::array<int, 2>> Offsets(const CWorldPath& p_path)
{
    std::vector<std::array<int, 2>> a;
    for (int i = 0; i < p_path.Count(); ++i)
        a.push_back({p_path[i].East() - kE, p_path[i].North() - kN});
    return a;
}

// The fitted path as a rescan of every point since the anchor for each chord.
std::vector<std::array<int, 2>> RescannedFit(const CWorldPath& p_path, int p_nMax, int p_nTolerance)
{
    const int n = p_path.Count();
    std::vector<int> ai{0};
    // Two points or fewer, or a limit under 3, keep only the ends. A single point keeps index 0
    // alone.
    if (n <= 2 || p_nMax < 3) {
        if (n >= 2)
            ai.push_back(n - 1);
    } else {
        int64_t nTolerance = p_nTolerance, nIncrement = 0;
        bool bFirst = true;
        for (;;) {
            int anchor = 0;
            // A sentinel that is not zero, so the first-pass rule cannot fire until some chord
            // since the anchor has had exactly zero deviation.
            int64_t nPrevious = 999999999;
            // j stops at n-2, so no chord ever ends at the last point; the last point is appended
            // after the scan instead.
            for (int j = 2; j <= n - 2; ++j) {
                const int64_t d = p_path.DeviationSqrd(anchor, j);
                // On the first pass only, a chord that jumps from exactly zero deviation to over a
                // quarter of the tolerance also ends the run. With tolerance 400, a kink of 15 m
                // gives 225, which is over 100 but not over 400, so only this rule keeps it.
                if (d > nTolerance || (bFirst && d > nTolerance / 4 && nPrevious == 0)) {
                    ai.push_back(j - 1);
                    anchor = j - 1;
                    nPrevious = 999999999;
                } else {
                    nPrevious = d;
                }
            }
            ai.push_back(n - 1);
            if (static_cast<int>(ai.size()) <= p_nMax)
                break;
            // The increment grows by 8 each round. Once it is non-zero and the result holds over
            // twice p_nMax, it doubles instead. Example: tolerance 400 becomes 408, then with a
            // result still over twice the limit 424 (increment 16).
            nIncrement = static_cast<int>(ai.size()) > 2 * p_nMax && nIncrement != 0 ? nIncrement * 2 : nIncrement + 8;
            ai.assign({0});
            bFirst = false;
            nTolerance += nIncrement;
        }
    }
    std::vector<std::array<int, 2>> a;
    for (int i : ai)
        a.push_back({p_path[i].East() - kE, p_path[i].North() - kN});
    return a;
}

TEST(PathReduction, DeviationSqrd)
{
    // The deviation is the squared distance from the middle point to the chord. When the foot of
    // that point falls outside the chord, it is the distance to the nearer end.
    EXPECT_EQ(Track({{0, 0}, {50, 10}, {100, 0}}).DeviationSqrd(0, 2), 100);
    EXPECT_EQ(Track({{0, 0}, {-30, 0}, {100, 0}}).DeviationSqrd(0, 2), 900);  // behind the start
    EXPECT_EQ(Track({{0, 0}, {130, 40}, {100, 0}}).DeviationSqrd(0, 2), 30 * 30 + 40 * 40);  // beyond the end
    // A chord to the adjacent point has nothing between its ends to deviate.
    EXPECT_EQ(Track({{0, 0}, {50, 10}, {100, 0}}).DeviationSqrd(0, 1), 0);
    EXPECT_EQ(Track({{0, 0}, {50, 10}, {0, 0}}).DeviationSqrd(0, 2), 0);  // ends coincide
    // |p|² - floor(dot²/r) rounds the perpendicular part up: 3² + 1² off a 3:1 slope.
    EXPECT_EQ(Track({{0, 0}, {1, 3}, {30, 10}}).DeviationSqrd(0, 2), 10 - (30 + 30) * (30 + 30) / 1000);
    // A 300 km chord: dot² is 4.5e21, beyond 64 bits.
    EXPECT_EQ(Track({{0, -150000}, {1, 0}, {0, 150000}}).DeviationSqrd(0, 2), 1);
    // Index 1 does not exist on a one-point path.
    EXPECT_THROW(Track({{0, 0}}).DeviationSqrd(0, 1), std::out_of_range);
}

TEST(PathReduction, FittedPathSmallCases)
{
    // A limit of 2 drops the collinear middle point. The fitted path carries the source's
    // projection.
    CWorldPath straight = Track({{0, 0}, {50, 0}, {100, 0}});
    std::unique_ptr<CWorldPath> p(straight.CalcFittedPath(2, 400));
    EXPECT_EQ(Offsets(*p), (std::vector<std::array<int, 2>>{{0, 0}, {100, 0}}));
    EXPECT_EQ(p->Projection(), eProjNZTM);

    CWorldPath two = Track({{0, 0}, {10, 10}});
    // Two points are copied as they are. An empty path gives an empty result, not a null pointer.
    p.reset(two.CalcFittedPath(50, 400));
    EXPECT_EQ(Offsets(*p), Offsets(two));
    p.reset(CWorldPath().CalcFittedPath(50, 400));
    EXPECT_EQ(p->Count(), 0);
}

TEST(PathReduction, FittedPathMatchesARescanOfEveryChord)
{
    // The fixed seed makes the random walk the same on every run.
    std::mt19937 random(7);
    std::vector<std::pair<const char*, CWorldPath>> aTracks;
    std::vector<TFix> afix;
    for (int i = 0; i < 400; ++i)
        afix.push_back({i * 10, (i % 2) * 60});
    aTracks.emplace_back("zigzag", Track(afix));
    afix.clear();
    int e = 0, n = 0;
    std::uniform_int_distribution<int> step(-30, 40);
    for (int i = 0; i < 600; ++i) {
        e += step(random);
        n += step(random);
        afix.push_back({e, n});
    }
    aTracks.emplace_back("random walk", Track(afix));
    afix.clear();
    // Points on a 2000 m circle at 0.05 rad steps, each about 100 m from the next.
    for (int i = 0; i < 300; ++i)
        afix.push_back({static_cast<int>(2000 * std::cos(i * 0.05)), static_cast<int>(2000 * std::sin(i * 0.05))});
    aTracks.emplace_back("spiral arc", Track(afix));
    afix.clear();
    // Straight runs with exact zero deviation, then a kink: the first-pass rule.
    for (int i = 0; i < 200; ++i)
        afix.push_back({i * 10, i % 50 == 49 ? 15 : 0});
    aTracks.emplace_back("kinks", Track(afix));

    for (const auto& [szName, track] : aTracks) {
        for (int nMax : {3, 10, 50, 1000}) {
            for (int nTolerance : {1, 400, 10000}) {
                // The limit 3 is the smallest that reaches the rescan. Tolerance 1 keeps almost
                // every bend.
                std::unique_ptr<CWorldPath> p(track.CalcFittedPath(nMax, nTolerance));
                EXPECT_EQ(Offsets(*p), RescannedFit(track, nMax, nTolerance))
                    << szName << " max " << nMax << " tolerance " << nTolerance;
                // The reference alone does not prove the limit, so it is checked directly.
                EXPECT_LE(p->Count(), nMax);
            }
        }
    }
}

TEST(PathReduction, RationPathKeepsToItsLimit)
{
    // Each fix's altitude is its index, so the altitude of a kept point shows which fix survived.
    auto line = [](int p_n, int p_nSpacing) {
        std::vector<TFix> afix;
        for (int i = 0; i < p_n; ++i)
            afix.push_back({i * p_nSpacing, 0, i});
        return afix;
    };
    CWorldPath five = Track(line(5, 100));
    // Five points under a limit of 10 come back unchanged.
    std::unique_ptr<CWorldPath> p(five.RationPath(10));
    EXPECT_EQ(Offsets(*p), Offsets(five));

    CWorldPath even = Track(line(101, 100));
    // 101 fixes over 10 km ration to 9 or 10 points, keeping both ends (altitudes 0 and 100).
    p.reset(even.RationPath(10));
    EXPECT_LE(p->Count(), 10);
    EXPECT_GE(p->Count(), 9);
    EXPECT_EQ(p->First().Altitude(), 0);
    EXPECT_EQ(p->Last().Altitude(), 100);

    // The last fix repeating the one before used to give one point too many.
    std::vector<TFix> afix = line(101, 100);
    // The duplicate adds a zero-length step at the very end.
    afix.push_back(afix.back());
    CWorldPath repeated = Track(afix);
    for (int nMax : {2, 3, 10, 50, 100}) {
        p.reset(repeated.RationPath(nMax));
        EXPECT_LE(p->Count(), nMax) << nMax;
        EXPECT_EQ(p->Last().Altitude(), 100) << nMax;
    }

    // A stationary track has no length to ration by: both ends only.
    CWorldPath still = Track(line(500, 0));
    p.reset(still.RationPath(250));
    EXPECT_EQ(p->Count(), 2);
    EXPECT_EQ(p->Last().Altitude(), 499);

    // A limit of 1 keeps a single point and a limit of 0 keeps none.
    p.reset(even.RationPath(1));
    EXPECT_EQ(p->Count(), 1);
    p.reset(even.RationPath(0));
    EXPECT_EQ(p->Count(), 0);
}

TEST(PathReduction, SmoothPath)
{
    std::vector<TFix> afix;
    for (int i = 0; i <= 20; ++i)
        afix.push_back({i * 5, 0});
    // Twenty-one points 5 m apart smoothed at 20 m keep every fourth point.
    std::unique_ptr<CWorldPath> p(Track(afix).SmoothPath(20));
    EXPECT_EQ(Offsets(*p), (std::vector<std::array<int, 2>>{{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}}));

    // The corner's neighbour is kept, though only 11.2 m from (20,0).
    afix.clear();
    for (int i = 0; i <= 6; ++i)
        afix.push_back({i * 5, 0});
    for (int i = 1; i <= 6; ++i)
        afix.push_back({30, i * 5});
    p.reset(Track(afix).SmoothPath(20));
    const auto aKept = Offsets(*p);
    ASSERT_GE(aKept.size(), 4u);
    EXPECT_EQ(aKept[0], (std::array<int, 2>{0, 0}));
    EXPECT_EQ(aKept[1], (std::array<int, 2>{20, 0}));
    // The corner (30,0) itself is not the third kept point; its neighbour up the second leg is.
    EXPECT_EQ(aKept[2], (std::array<int, 2>{30, 5}));
    EXPECT_EQ(aKept.back(), (std::array<int, 2>{30, 30}));

    p.reset(CWorldPath().SmoothPath(20));
    EXPECT_EQ(p->Count(), 0);

    EXPECT_FALSE(Track({{0, 0}, {1, 0}}).CanSmooth());  // 2 is not under 1.8
    // The 13-point L is long enough to smooth.
    EXPECT_TRUE(Track(afix).CanSmooth());
}

TEST(PathReduction, AddPointsAfter)
{
    CWorldPath path = Track({{0, 0, 100, 45000}, {100, 0, 200, 45001}, {130, 0, 0, 0}});
    // The 100 m gap over a 30 m limit splits into four 25 m steps, so three points are inserted.
    // Altitude runs 125, 150, 175, and time moves a quarter day each step, both linear between the
    // ends.
    EXPECT_EQ(path.AddPointsAfter(0, 30), 3);
    ASSERT_EQ(path.Count(), 6);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(path[j].East(), kE + 25 * j);
        EXPECT_EQ(path[j].North(), kN);
        EXPECT_EQ(path[j].Altitude(), 100 + 25 * j);
        EXPECT_DOUBLE_EQ(path[j].Time(), 45000 + 0.25 * j);
        EXPECT_EQ(path[j].Projection(), eProjNZTM);
    }
    // Index 4 is the original (100,0); the gap to (130,0) is 30 m, which is not over 30.
    EXPECT_EQ(path.AddPointsAfter(4, 30), 0);  // a 30 m gap
    EXPECT_EQ(path.AddPointsAfter(5, 30), 0);  // the last point
    // Index 6 is past the end; the path is left at six points.
    EXPECT_THROW(path.AddPointsAfter(6, 30), std::out_of_range);
    EXPECT_EQ(path.Count(), 6);
}

}  // namespace
