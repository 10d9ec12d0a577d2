/*
 * Checks the geometry of CDigitalMapPath and CDigitalMapPoint on integer grid coordinates: whether
 * a point lies in a ring, whether and where two segments meet, whether rings overlap or contain
 * each other, offset paths, thinning, centroid, bounds, assignment, and point distance, angle and
 * nearness. PathOf builds a path of a given size and sets each point, and PointsOf reads it back
 * as (east, north) pairs so that results compare as plain vectors. Cases sit in tables run in
 * loops, and each failure message names the input.
 */
#include "mapdata/DigitalMapPath.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

using VPoints = std::vector<std::pair<int, int>>;

// The path is sized first and then filled point by point with SetPoint; the returned pointer owns
// it.
std::unique_ptr<CDigitalMapPath> PathOf(VPoints const& p_v)
{
    auto pPath = std::make_unique<CDigitalMapPath>(static_cast<int>(p_v.size()));
    for (size_t i = 0; i < p_v.size(); ++i)
        pPath->SetPoint(static_cast<int>(i), p_v[i].first, p_v[i].second);
    return pPath;
}

VPoints PointsOf(CDigitalMapPath const& p_path)
{
    VPoints v;
    for (int i = 0; i < p_path.Count(); ++i)
        v.emplace_back(p_path.East(i), p_path.North(i));
    return v;
}

TEST(DigitalMapPath, PointInPolygonEdgesAndVertices)
{
    const VPoints square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const VPoints wedge = {{0, 0}, {10, 5}, {0, 10}};
    // A ring with a run of vertices along the scan line north = 5.
    const VPoints step = {{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 10}, {0, 10}};
    // On the boundary the outcome depends on the edge: for the square, the right edge and the
    // corners (0,0) and (10,10) count as inside, while the other three edges do not.
    struct SCase {
        VPoints const* m_pRing;
        int m_nEast, m_nNorth;
        bool m_bInside;
    } const acases[] = {
        {&square, 5, 5, true},
        {&square, 15, 5, false},
        {&square, 10, 10, true},
        {&square, 0, 0, true},
        {&square, 5, 0, false},  // bottom edge
        {&square, 5, 10, false}, // top edge
        {&square, 0, 5, false},  // left edge: two crossings
        {&square, 10, 5, true},  // right edge
        {&wedge, 5, 5, true},    // vertex 1 on the scan line
        {&wedge, -5, 5, false},
        {&wedge, 15, 5, false},
        {&step, 5, 5, true},
        {&step, 15, 5, false},   // on the horizontal run, which is not the first vertex
        {&step, 15, 7, true},
        {&step, 25, 5, false},
        {&step, -1, 5, false},
    };
    for (SCase const& c : acases) {
        auto pRing = PathOf(*c.m_pRing);
        EXPECT_EQ(c.m_bInside, pRing->PointInPolygon(c.m_nEast, c.m_nNorth))
            << c.m_pRing->size() << "-point ring, " << c.m_nEast << ", " << c.m_nNorth;
    }
    EXPECT_FALSE(PathOf({{0, 0}, {10, 10}})->PointInPolygon(5, 5)) << "two points hold nothing";
    EXPECT_FALSE(PathOf({{0, 5}, {10, 5}, {20, 5}})->PointInPolygon(15, 5)) << "a ring lying on the scan line";
}

TEST(DigitalMapPath, SegmentTests)
{
    // Each row holds two segments, (x1,y1)-(x2,y2) and (x3,y3)-(x4,y4); touching at an end point
    // counts as meeting, while collinear overlap does not.
    struct SCase {
        int m_an[8];
        bool m_bMeet;
    } const acases[] = {
        {{0, 0, 10, 0, 10, 0, 10, 10}, true},   // a shared end point
        {{0, 0, 10, 0, 5, 0, 15, 0}, false},    // parallel and overlapping
        {{0, 0, 10, 10, 0, 10, 10, 0}, true},
        {{0, 0, 10, 0, 11, -5, 11, 5}, false},
        {{0, 0, 10, 0, 5, 1, 5, 9}, false},
        // Grid coordinates a continent apart: the products need more than 32 bits.
        {{1000000, 4000000, 2000000, 6000000, 1000000, 6000000, 2000000, 4000000}, true},
        {{-2000000000, -2000000000, 2000000000, 2000000000, -2000000000, 2000000000, 2000000000, -2000000000}, true},
    };
    // In the last row the coordinate differences reach 4 000 000 000, beyond the int range even
    // before any product is formed.
    for (SCase const& c : acases) {
        int const* n = c.m_an;
        EXPECT_EQ(c.m_bMeet, CDigitalMapPath::SegmentIntersects(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]))
            << n[0] << "," << n[1] << " " << n[2] << "," << n[3] << " / " << n[4] << "," << n[5] << " " << n[6] << ","
            << n[7];
    }
}

TEST(DigitalMapPath, SegmentIntersection)
{
    struct SCase {
        VPoints m_v;
        std::pair<int, int> m_crossing;
    } const acases[] = {
        {{{0, 0}, {10, 0}, {5, -5}, {5, 5}}, {5, 0}},
        {{{0, 0}, {10, 0}, {3, 5}, {9, 5}}, {6, 2}},    // parallel: the midpoint of p2 and p3 (6.5, 2.5 cut)
        {{{0, 0}, {10, 0}, {10, 0}, {10, 7}}, {10, 0}}, // p2 equals p3
        {{{0, 0}, {0, 10}, {-5, 3}, {5, 3}}, {0, 3}},   // y from the line with the larger east extent
        {{{1000000, 4000000}, {2000000, 6000000}, {1000000, 6000000}, {2000000, 4000000}}, {1500000, 5000000}},
    };
    for (SCase const& c : acases) {
        CDigitalMapPoint a[4];
        for (int i = 0; i < 4; ++i)
            a[i].Set(c.m_v[static_cast<size_t>(i)].first, c.m_v[static_cast<size_t>(i)].second);
        // SegmentIntersection returns a new point, which the unique_ptr takes over and deletes. In
        // the last row the diagonals of the box from (1 000 000, 4 000 000) to (2 000 000, 6 000
        // 000) cross at its centre.
        std::unique_ptr<CDigitalMapPoint> p(CDigitalMapPath::SegmentIntersection(&a[0], &a[1], &a[2], &a[3]));
        EXPECT_EQ(c.m_crossing, std::make_pair(p->East(), p->North())) << c.m_v[2].first << "," << c.m_v[2].second;
    }
}

TEST(DigitalMapPath, RingOverlap)
{
    auto pOuter = PathOf({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    auto pInner = PathOf({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
    auto pCross = PathOf({{-10, 50}, {110, 50}, {110, 60}, {-10, 60}});
    auto pBeside = PathOf({{100, 0}, {150, -10}, {150, -20}});
    // pBeside shares only the corner (100,0) with pOuter.
    auto pFar = PathOf({{200, 200}, {300, 200}, {300, 300}});
    EXPECT_TRUE(pOuter->Intersects(pInner.get())) << "one inside the other, no edges crossing";
    EXPECT_TRUE(pInner->Intersects(pOuter.get()));
    EXPECT_TRUE(pOuter->Intersects(pCross.get())) << "edges crossing, no vertex inside";
    EXPECT_TRUE(pOuter->Intersects(pBeside.get())) << "a shared vertex";
    EXPECT_FALSE(pOuter->Intersects(pFar.get()));
    // As the PointCountIn checks show, all four vertices of pInner lie inside pOuter and none of
    // pCross do; only pInner is contained, and an empty path is contained as well.
    EXPECT_TRUE(pOuter->Contains(pInner.get()));
    EXPECT_FALSE(pOuter->Contains(pCross.get()));
    EXPECT_TRUE(pOuter->Contains(std::make_unique<CDigitalMapPath>(0).get()));
    EXPECT_EQ(0, pCross->PointCountIn(pOuter.get()));
    EXPECT_EQ(4, pInner->PointCountIn(pOuter.get()));
}

TEST(DigitalMapPath, OffsetPaths)
{
    // A positive distance moves the path to the right of its direction of travel: eastward
    // segments move south and northward ones move east, while a negative distance moves it left.
    // At distance 5 the bend's offset ends (100,-5) and (105,0) are about 7.1 apart, so their
    // midpoint (102.5,-2.5) is used, cut to (102,-2). At distance 20 the ends are about 28 apart,
    // so the crossing (120,-20) is used.
    struct SCase {
        VPoints m_vPath;
        int m_nDistance;
        VPoints m_vOffset;
    } const acases[] = {
        {{{0, 0}, {100, 0}, {100, 100}}, 20, {{0, -20}, {120, -20}, {120, 100}}},  // the joint is the crossing
        {{{0, 0}, {100, 0}, {100, 100}}, 5, {{0, -5}, {102, -2}, {105, 100}}},     // ends within 10 m: the midpoint
        {{{0, 0}, {100, 0}}, 5, {{0, -5}, {100, -5}}},
        {{{0, 0}, {100, 0}}, -5, {{0, 5}, {100, 5}}},
        {{{0, 0}, {0, 50}, {0, 100}}, 10, {{10, 0}, {10, 50}, {10, 100}}},          // straight on
        // Repeated points share their offset point instead of having no direction.
        {{{0, 0}, {0, 0}, {100, 0}, {100, 0}, {100, 100}}, 20,
            {{0, -20}, {0, -20}, {120, -20}, {120, -20}, {120, 100}}},
        {{{7, 7}, {7, 7}}, 20, {{7, 7}, {7, 7}}},
        {{{7, 7}}, 20, {{7, 7}}},
    };
    for (SCase const& c : acases) {
        std::unique_ptr<CDigitalMapPath> pOffset(PathOf(c.m_vPath)->CreateOffsetPath(c.m_nDistance));
        EXPECT_EQ(c.m_vOffset, PointsOf(*pOffset)) << c.m_vPath.size() << " points at " << c.m_nDistance;
    }
    // Each segment gives one point, its midpoint moved 10 to the right: (0,0)-(100,0) gives
    // (50,-10), and the westward (100,100)-(-1,100) gives (49.5,110), cut to (49,110). The
    // zero-length segment keeps (100,100), and a single point has no segment, so it gives an empty
    // path.
    std::unique_ptr<CDigitalMapPath> pMid(PathOf({{0, 0}, {100, 0}, {100, 100}, {100, 100}, {-1, 100}})->CreateMidpointOffsetPath(10));
    EXPECT_EQ((VPoints{{50, -10}, {110, 50}, {100, 100}, {49, 110}}), PointsOf(*pMid));
    std::unique_ptr<CDigitalMapPath> pNone(PathOf({{3, 3}})->CreateMidpointOffsetPath(10));
    EXPECT_EQ(0, pNone->Count());
}

TEST(DigitalMapPath, TrimCentroidAndBounds)
{
    // Points within 10 of the last kept point are dropped: (5,0) goes and (20,0) stays, while the
    // final (22,0) is kept although it lies only 2 past (20,0).
    std::unique_ptr<CDigitalMapPath> pTrimmed(PathOf({{0, 0}, {5, 0}, {20, 0}, {22, 0}})->TrimDetails(10));
    EXPECT_EQ((VPoints{{0, 0}, {20, 0}, {22, 0}}), PointsOf(*pTrimmed));

    // The vertices average (6/3, 1/3) = (2, 0.33), stored as whole numbers; the mirrored triangle
    // gives (-2, -0.33), cut to (-2, 0) rather than rounded down to (-2, -1).
    const CProjectedPoint centroid = PathOf({{0, 0}, {3, 0}, {3, 1}})->Centroid();
    EXPECT_EQ(2, centroid.East());
    EXPECT_EQ(0, centroid.North());
    const CProjectedPoint negative = PathOf({{0, 0}, {-3, 0}, {-3, -1}})->Centroid();
    EXPECT_EQ(-2, negative.East()) << "cut toward zero";
    EXPECT_EQ(0, negative.North());

    CDigitalMapPath path(0);
    CProjectedRect rect;
    // Set takes left, top, right and bottom; Assign turns the rectangle into its four corners,
    // starting at top-left and going clockwise.
    rect.Set(0, 10, 20, 0, eProjNone);
    path.Assign(rect);
    EXPECT_EQ((VPoints{{0, 10}, {20, 10}, {20, 0}, {0, 0}}), PointsOf(path));
    CProjectedRect* pBounds = path.ProjectedBounds();
    EXPECT_EQ(0, pBounds->Left());
    EXPECT_EQ(10, pBounds->Top());
    EXPECT_EQ(20, pBounds->Right());
    EXPECT_EQ(0, pBounds->Bottom());
    // The smaller side of the 20 by 10 rectangle.
    EXPECT_EQ(10, path.MinDimension());
    path.Assign(PathOf({{0, 0}, {3, 1}}).get());
    EXPECT_EQ(10, path.MinDimension()) << "the smallest side is kept once known";

    CProjectedPath projected;
    projected.AddPoint(5, 6);
    projected.AddPoint(-7, 8);
    // After assigning from a CProjectedPath, the points and bounds follow the new points, so Left
    // becomes -7.
    path.Assign(&projected);
    EXPECT_EQ((VPoints{{5, 6}, {-7, 8}}), PointsOf(path));
    EXPECT_EQ(-7, path.ProjectedBounds()->Left());

    CDigitalMapPath copy(path);
    EXPECT_EQ(PointsOf(path), PointsOf(copy));
}

TEST(DigitalMapPath, PointDistancesAnglesAndNearness)
{
    CDigitalMapPoint origin(0, 0);
    CDigitalMapPoint p(3, -4), far(100000, 0), diagonal(-1, -1);
    // 3² + 4² = 25. For (100000, 0) the square is 10 000 000 000, which is past INT_MAX, while
    // Distance still gives the exact 100000.
    EXPECT_EQ(25, origin.DistanceSqrd(&p));
    EXPECT_EQ(5.0, origin.Distance(&p));
    EXPECT_EQ(INT_MAX, origin.DistanceSqrd(&far)) << "beyond the int range the square is held";
    EXPECT_EQ(100000.0, origin.Distance(&far));
    // (-1,-1) lies at -3π/4 as seen from the origin; the origin itself gives π/2, and a point due
    // east gives 0.
    EXPECT_EQ(-(3.14159265358979 - std::atan(1.0)), origin.Angle(&diagonal));
    EXPECT_EQ(1.570796326794895, origin.Angle(&origin));
    EXPECT_EQ(0.0, origin.Angle(&far));

    CDigitalMapPoint one(1, 1), two(2, 0), min(INT_MIN, 0), max(INT_MAX, 0);
    // (1,1) is near at tolerance 1 although its straight distance is about 1.41, while (2,0) is
    // not near, and tolerance 0 rejects even (1,1). INT_MIN and INT_MAX differ by more than an int
    // holds, and they must still not count as near.
    EXPECT_TRUE(origin.Nearby(&one, 1));
    EXPECT_FALSE(origin.Nearby(&two, 1));
    EXPECT_FALSE(origin.Nearby(&one, 0));
    EXPECT_FALSE(min.Nearby(&max, 1));
    EXPECT_TRUE(one == one);
    EXPECT_FALSE(one == two);
}

}  // namespace
