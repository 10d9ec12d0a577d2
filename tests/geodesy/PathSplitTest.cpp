// Cutting a path and finding positions along it.
#include "geodesy/WorldPath.h"

#include "PathTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace pathtest;

// A single NZTM point at a metre offset, with zero altitude and time.
CWorldPoint Grid(int p_nEast, int p_nNorth)
{
    CWorldPoint pt;
    EXPECT_TRUE(pt.SetFromProjectedCoordinates(kE + p_nEast, kN + p_nNorth, 0, 0, eProjNZTM));
    return pt;
}

std::vector<std::array<int, 2>> Offsets(const CWorldPath& p_path)
{
    std::vector<std::array<int, 2>> a;
    for (int i = 0; i < p_path.Count(); ++i)
        a.push_back({p_path[i].East() - kE, p_path[i].North() - kN});
    return a;
}

using TOffsets = std::vector<std::array<int, 2>>;

TEST(PathSplit, SplitBetweenPoints)
{
    CWorldPath path = Track({{0, 0, 100, 45000}, {100, 0, 200, 45001}, {200, 0, 0, 0}});
    CProjectedPoint q(kE + 50, kN + 30);
    // q lies nearest the first segment, with its foot at (50,0). The source is cut back to end at
    // that foot, and the returned path starts there. The foot's altitude 150 and time 45000.5 are
    // interpolated halfway between the first two fixes, and both parts carry that point.
    std::unique_ptr<CWorldPath> p(path.Split(q));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Offsets(path), (TOffsets{{0, 0}, {50, 0}}));
    EXPECT_EQ(Offsets(*p), (TOffsets{{50, 0}, {100, 0}, {200, 0}}));
    EXPECT_EQ(p->Projection(), eProjNZTM);
    EXPECT_EQ(p->First().Altitude(), 150);
    EXPECT_DOUBLE_EQ(p->First().Time(), 45000.5);
    EXPECT_EQ(path.Last().Altitude(), 150);
}

TEST(PathSplit, SplitAtPointsTwoMetresApart)
{
    // Near a point within 2 m of the next: the parts share no point.
    CWorldPath path = Track({{0, 0}, {100, 0}, {101, 1}, {200, 0}});
    // (100,-5) is nearest (100,0), whose next point lies within 2 m, so the cut falls at (100,0)
    // itself and the source keeps only what precedes it.
    CProjectedPoint q(kE + 100, kN - 5);
    std::unique_ptr<CWorldPath> p(path.Split(q));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Offsets(path), (TOffsets{{0, 0}}));
    EXPECT_EQ(Offsets(*p), (TOffsets{{100, 0}, {101, 1}, {200, 0}}));

    // At the first point that would move the whole track and leave this one
    // empty: refused.
    CWorldPath track = Track({{0, 0}, {1, 1}, {100, 0}});
    CProjectedPoint start(kE - 5, kN);
    // Near the first point, with (1,1) within 2 m: a null result, and the path keeps all three
    // points.
    EXPECT_EQ(track.Split(start), nullptr);
    EXPECT_EQ(track.Count(), 3);
}

TEST(PathSplit, NothingToSplit)
{
    CWorldPath single = Track({{0, 0}});
    CProjectedPoint q(kE, kN);
    // A single point cannot be split; the path is left as it was.
    EXPECT_EQ(single.Split(q), nullptr);
    EXPECT_EQ(single.Count(), 1);
    // Nearest to the last point: nothing follows it.
    CWorldPath path = Track({{0, 0}, {100, 0}});
    CProjectedPoint beyond(kE + 150, kN);
    EXPECT_EQ(path.Split(beyond), nullptr);
    EXPECT_EQ(path.Count(), 2);
}

TEST(PathSplit, PointAtPathDistance)
{
    CWorldPath path = Track({{0, 0}, {100, 0}, {200, 0}});
    CWorldPoint pt = Grid(7, 7);
    int i = -1;
    // Distance is walked from the given start index. 150 m from index 0 is (150,0), and i names
    // the point that ends that segment.
    ASSERT_TRUE(path.PointAtPathDistance(150, 0, pt, i));
    EXPECT_EQ(pt.East(), kE + 150);
    EXPECT_EQ(pt.North(), kN);
    EXPECT_EQ(i, 2);
    // 30 m from index 1 starts at (100,0).
    ASSERT_TRUE(path.PointAtPathDistance(30, 1, pt, i));
    EXPECT_EQ(pt.East(), kE + 130);
    EXPECT_EQ(i, 2);

    const CWorldPoint before = pt;
    // 250 m is past the 200 m length: false, and both pt and i are left untouched.
    EXPECT_FALSE(path.PointAtPathDistance(250, 0, pt, i));
    EXPECT_EQ(pt.East(), before.East());
    EXPECT_EQ(i, 2);
}

TEST(PathSplit, PointAtPathDistanceResumedGivesTheSamePointsAsFromTheStart)
{
    // Uneven segments, a repeated point and odd distances: the resumed walk
    // sums the same segments in the same order.
    CWorldPath path = Track({{0, 0}, {37, 11}, {37, 11}, {90, -42}, {91, 300}, {400, 301}, {13, 17}});
    // iSegment and dCovered are carried across iterations as d rises, so each resumed call can
    // continue from the previous one.
    int iSegment = 0;
    double dCovered = 0;
    for (double d = 0; d < 1400; d += 7.3) {
        CWorldPoint a = Grid(7, 7), b = Grid(7, 7);
        int iA = -1, iB = -1;
        const bool bA = path.PointAtPathDistance(d, 0, a, iA);
        const bool bB = path.PointAtPathDistance(d, iSegment, dCovered, b, iB);
        ASSERT_EQ(bA, bB) << d;
        if (!bA)
            continue;
        EXPECT_EQ(a.East(), b.East()) << d;
        EXPECT_EQ(a.North(), b.North()) << d;
        EXPECT_EQ(iA, iB) << d;
    }
}

TEST(PathSplit, PointAtDirectDistanceFrom)
{
    CWorldPath path = Track({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
    CWorldPoint centre = Grid(150, 0);
    CWorldPoint pt;
    int i = -1;
    // Candidates 75, 88, 94, 97 and 99 m along the segment all fall short:
    // the last one tried is the answer.
    ASSERT_TRUE(path.PointAtDirectDistanceFrom(50, centre, 2, pt, i));
    EXPECT_EQ(pt.East(), kE + 199);
    EXPECT_EQ(pt.North(), kN);
    EXPECT_EQ(i, 2);

    // From a point before the segment: the first whole metre 120 m away.
    CWorldPoint start = Grid(0, 0);
    // From (0,0), 120 m along the line lands on (120,0).
    ASSERT_TRUE(path.PointAtDirectDistanceFrom(120, start, 1, pt, i));
    EXPECT_EQ(pt.East(), kE + 120);
    EXPECT_EQ(i, 2);

    // No point of the path lies 400 m from (0,0).
    EXPECT_FALSE(path.PointAtDirectDistanceFrom(400, start, 1, pt, i));
}

TEST(PathSplit, SignedDistanceFromALine)
{
    const CWorldPoint a = Grid(0, 0), b = Grid(10, 0);
    // The sign tells the side of the line a→b: north of this eastward line is positive and south
    // is negative.
    EXPECT_DOUBLE_EQ(CWorldPath::DistanceSqrd(a, b, Grid(5, 3)), 9);
    EXPECT_DOUBLE_EQ(CWorldPath::DistanceSqrd(a, b, Grid(5, -3)), -9);

    CWorldPath path = Track({{0, 4}, {5, -2}, {8, 3}, {12, -6}});
    double ad[2] = {7, 7};
    // ad[0] takes the most negative and ad[1] the most positive value over points 0..3 inclusive:
    // (12,-6) gives -36 and (0,4) gives 16.
    path.CalcMaxDistanceSqrd(ad, a, b, 0, 3);
    EXPECT_DOUBLE_EQ(ad[0], -36);
    EXPECT_DOUBLE_EQ(ad[1], 16);
    path.CalcMaxDistanceSqrd(ad, a, b, 1, 2);
    EXPECT_DOUBLE_EQ(ad[0], -4);
    EXPECT_DOUBLE_EQ(ad[1], 9);

    CWorldPath onLine = Track({{1, 0}, {4, 0}});
    // Points on the line give 0 at both ends, overwriting the earlier values.
    onLine.CalcMaxDistanceSqrd(ad, a, b, 0, 1);
    EXPECT_EQ(ad[0], 0);
    EXPECT_EQ(ad[1], 0);
    // Index 2 is past the end of a two-point path.
    EXPECT_THROW(onLine.CalcMaxDistanceSqrd(ad, a, b, 0, 2), std::out_of_range);
}

TEST(PathSplit, ProjectALineOntoThePath)
{
    CWorldPath path = Track({{0, 0}, {100, 0}, {200, 0}});
    CProjectedPoint a(kE + 50, kN - 10), b(kE + 50, kN + 10);
    // The vertical line at east 50 crosses the path at (50,0).
    EXPECT_EQ(path.Project(a, b, 0, 2), CProjectedPoint(kE + 50, kN));
    CProjectedPoint c(kE + 150, kN - 10), d(kE + 150, kN + 10);
    // When no searched segment is crossed, the first point passed in comes back unchanged.
    EXPECT_EQ(path.Project(c, d, 0, 1), c);  // only the first segment is searched
    EXPECT_EQ(path.Project(c, d, 0, 2), CProjectedPoint(kE + 150, kN));
    CProjectedPoint e(kE, kN + 10), f(kE + 10, kN + 10);
    EXPECT_EQ(path.Project(e, f, 0, 2), e);  // parallel
}

}  // namespace
