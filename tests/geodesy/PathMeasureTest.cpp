// Path measurement: distances to the path, lengths, bounds, scan-line
// crossings, enclosed area and direction, in metres of NZTM.
#include "geodesy/WorldPath.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

using namespace geodesytest;

constexpr int kE = 1600000, kN = 5000000;  // NZTM, on the central meridian

CWorldPath Grid(std::initializer_list<std::array<int, 2>> p_offsets)
{
    CWorldPath path;
    path.SetProjection(eProjNZTM);
    for (const auto& o : p_offsets) {
        CWorldPoint pt;
        EXPECT_TRUE(pt.SetFromProjectedCoordinates(kE + o[0], kN + o[1], 0, 0, eProjNZTM));
        path.Add(pt);
    }
    return path;
}

TEST(PathMeasure, DistanceAndClosestPosition)
{
    struct {
        std::array<int, 2> q;
        int64_t nSqrd;
        std::array<int, 2> closest;
        int nIndex;
    } const aCases[] = {
        {{150, 40}, 50 * 50 + 40 * 40, {100, 0}, 1},  // beyond the end
        {{50, 30}, 900, {50, 0}, 0},                   // beside the middle
        {{-30, -40}, 2500, {0, 0}, 0},                 // behind the start
    };
    CWorldPath path = Grid({{0, 0}, {100, 0}});
    for (const auto& c : aCases) {
        CProjectedPoint q(kE + c.q[0], kN + c.q[1]);
        EXPECT_EQ(path.ProjectedDistanceSqrd(q), c.nSqrd);
        EXPECT_DOUBLE_EQ(path.ProjectedDistance(q), std::sqrt(double(c.nSqrd)));
        int i = 99;
        EXPECT_EQ(path.ClosestPointTo(q, i), CProjectedPoint(kE + c.closest[0], kN + c.closest[1]));
        EXPECT_EQ(i, c.nIndex);
    }

    // An oblique segment: the foot is truncated, the distance is |p|² - floor(dot²/r).
    CWorldPath oblique = Grid({{0, 0}, {100, 30}});
    CProjectedPoint q(kE + 50, kN + 50);
    EXPECT_EQ(oblique.ProjectedDistanceSqrd(q), 5000 - 42250000 / 10900);
    int i = 99;
    EXPECT_EQ(oblique.ClosestPointTo(q, i), CProjectedPoint(kE + 59, kN + 17));
    EXPECT_EQ(i, 0);

    CWorldPath empty;
    EXPECT_EQ(empty.ProjectedDistanceSqrd(q), 1000000000000000LL);
    EXPECT_EQ(empty.ClosestPointTo(q, i), CProjectedPoint(0, 0));
    EXPECT_EQ(i, -1);

    // Without a projection there is nothing to measure against.
    CWorldPath unprojected;
    unprojected.Add(path[0]);
    unprojected.Add(path[1]);
    ASSERT_TRUE(unprojected.SetProjection(eProjNone));
    EXPECT_EQ(unprojected.ProjectedDistanceSqrd(q), std::numeric_limits<int64_t>::max());
}

TEST(PathMeasure, LengthsAndSpacing)
{
    CWorldPath path = Grid({{0, 0}, {30, 40}, {30, 140}});
    EXPECT_DOUBLE_EQ(path.ProjectedLength(), 150);
    EXPECT_DOUBLE_EQ(path.MaxPointSpacing(), 100);
    EXPECT_DOUBLE_EQ(path.MinPointSpacing(), 50);
    EXPECT_DOUBLE_EQ(path.AveragePointSpacing(), 75);
    EXPECT_DOUBLE_EQ(path.ProjectedDistanceSqrd(0, 2), 30 * 30 + 140 * 140);
    EXPECT_THROW(path.ProjectedDistanceSqrd(0, 3), std::out_of_range);
    // A chord on the sphere, not the grid: NZTM's scale is 0.9996 here.
    EXPECT_NEAR(path.SemiCircleLength(), 150 / 0.9996, 0.5);

    CWorldPath single = Grid({{0, 0}});
    EXPECT_DOUBLE_EQ(single.MinPointSpacing(), std::sqrt(5e12));
    EXPECT_EQ(single.MaxPointSpacing(), 0);
    EXPECT_EQ(single.AveragePointSpacing(), 0);
    EXPECT_EQ(single.ProjectedLength(), 0);
}

TEST(PathMeasure, BoundsAcrossTheDateLine)
{
    CWorldPath path;
    path.Add(Semi(-44), Semi(179), 0, 0);
    path.Add(Semi(-43), Semi(-179), 0, 0);
    path.Add(Semi(-45), Semi(178), 0, 0);
    long nNorth = 1, nWest = 2, nSouth = 3, nEast = 4;
    path.CalcBounds(nNorth, nWest, nSouth, nEast);
    EXPECT_EQ(nNorth, Semi(-43));
    EXPECT_EQ(nWest, Semi(178));
    EXPECT_EQ(nSouth, Semi(-45));
    EXPECT_EQ(nEast, Semi(-179));

    CWorldPath empty;
    empty.CalcBounds(nNorth, nWest, nSouth, nEast);
    EXPECT_EQ(nNorth, Semi(-43));  // left as they were

    const CWorldBounds bounds = path.WorldBounds();
    EXPECT_EQ(bounds.Left(), Semi(178));
    EXPECT_EQ(bounds.Right(), Semi(-179));
    EXPECT_EQ(bounds.Top(), Semi(-43));
    EXPECT_EQ(bounds.Bottom(), Semi(-45));
}

TEST(PathMeasure, BoundsRectEnclosesTheDegreeExtent)
{
    CWorldPath path = Grid({{-500, -500}, {500, -500}, {500, 500}, {-500, 500}, {-500, -500}});
    const CProjectedRect rect = path.BoundsRect();
    EXPECT_EQ(rect.Projection(), eProjNZTM);
    EXPECT_LE(rect.Left(), kE - 500);
    EXPECT_GE(rect.Left(), kE - 501);
    EXPECT_GE(rect.Right(), kE + 500);
    EXPECT_LE(rect.Right(), kE + 501);
    EXPECT_GE(rect.Top(), kN + 500);
    EXPECT_LE(rect.Top(), kN + 501);
    EXPECT_LE(rect.Bottom(), kN - 500);
    EXPECT_GE(rect.Bottom(), kN - 501);

    CWorldPath empty;
    empty.SetProjection(eProjNZTM);
    EXPECT_EQ(empty.BoundsRect().Projection(), eProjNZTM);
    EXPECT_EQ(empty.BoundsRect().Width(), 0);
}

TEST(PathMeasure, AreaEnclosed)
{
    // 1000 m square: spacing 3 (1 000 000 m² is not over 1 000 000), 333 scan
    // lines of which the first lies half a spacing above the top and crosses
    // nothing: 332 lines x 1000 m x 3 m.
    CWorldPath square = Grid({{-500, -500}, {500, -500}, {500, 500}, {-500, 500}, {-500, -500}});
    EXPECT_DOUBLE_EQ(square.AreaEnclosed(), 332 * 1000 * 3 / 10000.0);

    // A 12 m by 1150 km sliver scans at 10 m spacing: over 100 000 lines, so 0.
    CWorldPath sliver = Grid({{-6, -400000}, {6, -400000}, {6, 750000}, {-6, 750000}, {-6, -400000}});
    EXPECT_EQ(sliver.AreaEnclosed(), 0);
    CWorldPath shorter = Grid({{-6, -400000}, {6, -400000}, {6, 0}, {-6, 0}, {-6, -400000}});
    EXPECT_NEAR(shorter.AreaEnclosed(), 12 * 400000 / 10000.0, 1);

    CWorldPath empty;
    EXPECT_EQ(empty.AreaEnclosed(), 0);
}

std::vector<double> Crossings(const CWorldPath& p_path, int p_nNorth)
{
    CDoubleArray array;
    array.Add(42);  // cleared first
    p_path.Intersections(&array, kN + p_nNorth);
    std::vector<double> ad;
    for (int i = 0; i < array.GetSize(); ++i)
        ad.push_back(array.GetAt(i) - kE);
    return ad;
}

TEST(PathMeasure, ScanLineCrossings)
{
    // Not closed: the ring wraps from the last point to the first.
    CWorldPath diamond = Grid({{0, -10}, {10, 0}, {0, 10}, {-10, 0}});
    EXPECT_EQ(Crossings(diamond, 5), (std::vector<double>{-5, 5}));
    // Through two vertices where the ring passes to the other side: one
    // crossing each, at the vertex.
    EXPECT_EQ(Crossings(diamond, 0), (std::vector<double>{-10, 10}));
    // Touching the top vertex and turning back: none.
    EXPECT_EQ(Crossings(diamond, 10), (std::vector<double>{}));

    // A horizontal edge on the line, passed through: one crossing.
    CWorldPath step = Grid({{0, -10}, {0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, -10}});
    EXPECT_EQ(Crossings(step, 0), (std::vector<double>{10, 20}));
    // A horizontal edge the ring only touches: none.
    CWorldPath cup = Grid({{0, 10}, {0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(Crossings(cup, 0), (std::vector<double>{}));

    CDoubleArray array;
    EXPECT_THROW(array.GetAt(0), std::out_of_range);
    EXPECT_THROW(array.SetAt(0, 1), std::out_of_range);
}

TEST(PathMeasure, PointInPolygon)
{
    CWorldPath square = Grid({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    struct {
        int x, y;
        bool bInside;
    } const aCases[] = {
        {50, 50, true}, {150, 50, false}, {-1, 50, false}, {50, 101, false}, {100, 100, true},  // a vertex
    };
    for (const auto& c : aCases)
        EXPECT_EQ(square.PointInPolygon(kE + c.x, kN + c.y), c.bInside) << c.x << "," << c.y;
}

TEST(PathMeasure, Angle)
{
    struct {
        std::vector<std::array<int, 2>> aPoints;
        bool bEnd;
        double dAngle;
    } const aCases[] = {
        {{{0, 0}, {10, 10}, {20, 20}}, false, 0.7853981633974483},
        {{{0, 0}, {0, 10}}, false, 1.570796326794895},
        {{{0, 10}, {0, 0}}, false, 1.570796326794895},
        {{{0, 0}}, false, 0},
        // Only the first five, or the last five.
        {{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 50}}, false, 0},
        {{{0, 0}, {10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}, {60, 60}}, true, 0.7853981633974483},
    };
    for (const auto& c : aCases) {
        CWorldPath path;
        path.SetProjection(eProjNZTM);
        for (const auto& o : c.aPoints) {
            CWorldPoint pt;
            pt.SetFromProjectedCoordinates(kE + o[0], kN + o[1], 0, 0, eProjNZTM);
            path.Add(pt);
        }
        EXPECT_DOUBLE_EQ(path.Angle(c.bEnd), c.dAngle) << c.aPoints.size();
    }
}

}  // namespace
