// Positions, grid points, rectangles and bounds: keeping the two forms of a
// position in step, refusals, and the edge rules callers rely on.
#include "geodesy/NZMapGrid.h"
#include "geodesy/TransverseMercator.h"
#include "geodesy/WorldBounds.h"

#include "GeodesyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace geodesytest;

TEST(WorldPoint, SetProjectionToEachGridAndBack)
{
    // Golden values: Wellington, Waitangi and Avarua in the PROJ table test.
    struct {
        double dLat, dLon;
        EProjection proj;
        int nEast, nNorth;
    } const aCases[] = {
        {-41.28576, 174.77666, eProjNZTM, 1748776, 5427998},
        {-41.28576, 174.77666, eProjNZMG, 2658798, 5989710},
        {-43.9535, -176.5597, eProjCITM, 3495208, 5131343},
        {-21.2075, -159.775, eProjUTM4, 419565, 7654691},
    };
    for (const auto& c : aCases) {
        // At builds a point with no grid from degrees, altitude and time.
        CWorldPoint pt = At(c.dLat, c.dLon, 120, 45000.25);
        ASSERT_TRUE(pt.SetProjection(c.proj)) << CWorldPoint::FriendlyProjection[c.proj];
        EXPECT_EQ(pt.Projection(), c.proj);
        EXPECT_EQ(pt.East(), c.nEast);
        EXPECT_EQ(pt.North(), c.nNorth);

        CWorldPoint back;
        back.Set(0, 0, 0, 0);
        // SetFromProjectedCoordinates also sets altitude and time from its arguments, and the
        // position it derives is within a metre of the original.
        ASSERT_TRUE(back.SetFromProjectedCoordinates(pt.ProjectedPoint(), 7, 1.5, c.proj));
        EXPECT_EQ(back.Projection(), c.proj);
        EXPECT_EQ(back.Altitude(), 7);
        EXPECT_EQ(back.Time(), 1.5);
        EXPECT_LT(back.SemiCircleDistance(pt), 1.0);  // rounding to whole metres

        // Dropping the grid zeroes East and North but keeps altitude and time.
        ASSERT_TRUE(pt.SetProjection(eProjNone));
        EXPECT_EQ(pt.East(), 0);
        EXPECT_EQ(pt.North(), 0);
        EXPECT_EQ(pt.Altitude(), 120);
        EXPECT_EQ(pt.Time(), 45000.25);
    }
}

TEST(WorldPoint, FailedSetProjectionLeavesNoProjection)
{
    CWorldPoint pt = At(-41.28576, 174.77666);
    ASSERT_TRUE(pt.SetProjection(eProjNZTM));
    // Wellington is outside UTM zone 4: refused, and the point must not keep
    // claiming NZTM at 0, 0.
    EXPECT_FALSE(pt.SetProjection(eProjUTM4));
    EXPECT_EQ(pt.Projection(), eProjNone);
    EXPECT_EQ(pt.East(), 0);
    EXPECT_EQ(pt.North(), 0);
    // After the refusal, NZTM can be set again and is recomputed from latitude and longitude.
    EXPECT_TRUE(pt.SetProjection(eProjNZTM));
    EXPECT_EQ(pt.East(), 1748776);

    CWorldPoint far = At(-21.2075, -159.775);
    ASSERT_TRUE(far.SetProjection(eProjUTM4));
    EXPECT_FALSE(far.SetProjection(eProjNZMG));
    // A second attempt, now from no grid, is refused the same way.
    EXPECT_FALSE(far.SetProjection(eProjNZMG));
    EXPECT_EQ(far.Projection(), eProjNone);
    // An enum value beyond the known grids is refused.
    EXPECT_FALSE(far.SetProjection(EProjection(9)));

    // Inside the window, outside it once shifted to NZGD49.
    CWorldPoint edge;
    // -48.99999993° lies inside the window in NZGD2000, but the shift to NZGD49 takes it out.
    edge.Set(Semi(-48.99999993), Semi(170.0), 0, 0);
    EXPECT_FALSE(edge.SetProjection(eProjNZMG));
    EXPECT_EQ(edge.Projection(), eProjNone);
    EXPECT_EQ(edge.East(), 0);
}

TEST(WorldPoint, SameProjectionIsNotRecomputed)
{
    CWorldPoint pt = At(-41.28576, 174.77666);
    ASSERT_TRUE(pt.SetProjection(eProjNZTM));
    // This moves the point to a new grid position, so a recompute from latitude and longitude
    // would give different grid values.
    ASSERT_TRUE(pt.SetFromProjectedCoordinates(1600000, 5000000, 0, 0, eProjNZTM));
    const CWorldPoint before = pt;
    // Asking again for the grid the point already has returns true and changes nothing, as the
    // checks show.
    EXPECT_TRUE(pt.SetProjection(eProjNZTM));
    EXPECT_EQ(pt.East(), before.East());
    EXPECT_EQ(pt.Latitude(), before.Latitude());
}

TEST(WorldPoint, RefusedGridCoordinatesKeepThePosition)
{
    struct {
        int nEast, nNorth;
        EProjection proj;
    } const aCases[] = {
        {1799999, 6000000, eProjNZMG}, {2330001, 5000000, eProjNZTM}, {500000, 6999999, eProjUTM4},
        {0, 0, eProjCITM},             {1600000, 5000000, eProjNone}, {1600000, 5000000, EProjection(5)},
    };
    for (const auto& c : aCases) {
        CWorldPoint pt = At(-41.28576, 174.77666, 10, 40000.0);
        ASSERT_TRUE(pt.SetProjection(eProjNZTM));
        const CWorldPoint before = pt;
        EXPECT_FALSE(pt.SetFromProjectedCoordinates(c.nEast, c.nNorth, 99, 41000.5, c.proj)) << int(c.proj);
        EXPECT_EQ(pt.Latitude(), before.Latitude());
        EXPECT_EQ(pt.Longitude(), before.Longitude());
        EXPECT_EQ(pt.East(), before.East());
        EXPECT_EQ(pt.North(), before.North());
        EXPECT_EQ(pt.Projection(), eProjNZTM);
        // Even on refusal, altitude and time take the new values; position, grid values and
        // projection do not.
        EXPECT_EQ(pt.Altitude(), 99);
        EXPECT_EQ(pt.Time(), 41000.5);
    }
}

TEST(WorldPoint, OffsetAndMidpoint)
{
    CWorldPoint pt = At(-41.0, 173.0);
    // OffsetProjected fails on a point without a grid.
    EXPECT_FALSE(pt.OffsetProjected(100, 0));
    ASSERT_TRUE(pt.SetProjection(eProjNZTM));
    const CWorldPoint start = pt;
    ASSERT_TRUE(pt.OffsetProjected(1000, -2000));
    EXPECT_EQ(pt.East(), start.East() + 1000);
    EXPECT_EQ(pt.North(), start.North() - 2000);
    EXPECT_NEAR(pt.SemiCircleDistance(start), std::hypot(1000.0, 2000.0), 10.0);  // sphere against grid scale
    // Angle is taken from the grid difference from pt to start, east -1000 and north +2000.
    EXPECT_EQ(pt.Angle(start), GridAngle(-1000, 2000));

    CWorldPoint a, b, mid;
    ASSERT_TRUE(a.SetFromProjectedCoordinates(1600000, 5000000, 11, 40000.0, eProjNZTM));
    ASSERT_TRUE(b.SetFromProjectedCoordinates(1600003, 5000010, 20, 40001.0, eProjNZTM));
    // (1600000 + 1600003) / 2 = 1600001.5 and (11 + 20) / 2 = 15.5 are expected as 1600001 and 15,
    // while time keeps its half.
    mid.Set(a, b);
    EXPECT_EQ(mid.East(), 1600001);
    EXPECT_EQ(mid.North(), 5000005);
    EXPECT_EQ(mid.Altitude(), 15);
    EXPECT_EQ(mid.Time(), 40000.5);
    EXPECT_EQ(mid.Projection(), eProjNZTM);
}

TEST(WorldPoint, Distances)
{
    CWorldPoint a = At(0.0, 0.0), b = At(1.0, 0.0);
    // The expected value is 2 × 6378135 × sin(0.5°), about 111.3 km for one degree.
    EXPECT_NEAR(a.SemiCircleDistance(b), 2 * 6378135.0 * std::sin(M_PI / 360), 0.01);
    // Without a grid, the squared distance to a grid point is the int64 maximum.
    EXPECT_EQ(a.ProjectedDistanceSqrd(CProjectedPoint(3, 4)), std::numeric_limits<int64_t>::max());

    CWorldPoint c, d;
    ASSERT_TRUE(c.SetFromProjectedCoordinates(1600000, 5000000, 0, 0, eProjNZTM));
    ASSERT_TRUE(d.SetFromProjectedCoordinates(1600003, 5000004, 0, 0, eProjNZTM));
    // Differences of 3 and 4 metres give 5, and 25 squared.
    EXPECT_EQ(c.ProjectedDistance(d), 5.0);
    EXPECT_EQ(c.ProjectedDistanceSqrd(d.ProjectedPoint()), 25);
    EXPECT_EQ(c.ProjectedDistanceSqrd(d), 25);
    EXPECT_EQ(CProjectedPoint(-2147483647 - 1, 0).DistanceSqrd(CProjectedPoint(2147483647, 0)),
              int64_t(1) * 1 * 1);  // 32-bit difference wraps to 1
}

TEST(WorldPoint, VeryCloseIsUnderTenSemiCircles)
{
    CWorldPoint a, b, c;
    a.Set(1000, 2000, 0, 0);
    b.Set(1009, 1991, 0, 0);
    c.Set(1010, 2000, 0, 0);
    // b differs by 9 on each axis and is very close; c differs by 10 in one and is not.
    EXPECT_TRUE(a.VeryClose(b));
    EXPECT_FALSE(a.VeryClose(c));
}

TEST(ProjectedPoint, AngleQuadrants)
{
    struct {
        int nEast, nNorth;
        double dAngle;
    } const aCases[] = {
        {10, 0, 0.0},          {0, 10, 1.570796326794895}, {-10, 0, 3.14159265358979},
        {0, -10, -1.570796326794895}, {0, 0, 1.570796326794895}, {-5, -5, -(3.14159265358979 - M_PI / 4)},
    };
    const CProjectedPoint origin(100, 200);
    for (const auto& c : aCases) {
        CProjectedPoint pt(100 + c.nEast, 200 + c.nNorth);
        EXPECT_NEAR(origin.Angle(pt), c.dAngle, 1e-12) << c.nEast << ", " << c.nNorth;
    }
}

TEST(ProjectedPoint, TextAndBasics)
{
    CProjectedPoint pt;
    EXPECT_TRUE(pt.IsNull());
    pt.Set(123, 5427998);
    // The easting is zero-padded to seven digits.
    EXPECT_STREQ(pt.FriendlyCoords("NZTM"), "NZTM E0000123 N5427998");
    pt.Offset(-123, 2);
    EXPECT_EQ(pt, CProjectedPoint(0, 5428000));
    // A zero easting alone does not make the point null.
    EXPECT_FALSE(pt.IsNull());

    CProjectedPath path;
    path.AddPoint(1, 2);
    path.AddPoint(3, 4);
    EXPECT_EQ(path.Count(), 2);
    EXPECT_EQ(path.East(1), 3);
    EXPECT_EQ(path.North(0), 2);
    // Point(2) is past the end of two points, and East(-1) is negative; both throw.
    EXPECT_THROW(path.Point(2), std::out_of_range);
    EXPECT_THROW(path.East(-1), std::out_of_range);
    path.Clear();
    EXPECT_EQ(path.Count(), 0);
}

TEST(ProjectedRect, EdgesAndGrowth)
{
    CProjectedRect rect;
    // The arguments are left, top, right, bottom. Left and top edges are inside, while right and
    // bottom edges are outside, as the cases show.
    rect.Set(0, 10, 10, 0, eProjNZTM);
    struct {
        int nEast, nNorth;
        bool bIn;
    } const aCases[] = {{0, 10, true}, {10, 5, false}, {5, 0, false}, {9, 1, true}, {-1, 5, false}, {5, 11, false}};
    for (const auto& c : aCases) {
        CProjectedPoint pt(c.nEast, c.nNorth);
        EXPECT_EQ(rect.PointInRect(pt), c.bIn) << c.nEast << ", " << c.nNorth;
    }

    // From 0..10 the sides move out by 2, not 5, so the width grows from 10 to 14.
    rect.InflateRect(5, 5);
    EXPECT_EQ(rect.Left(), -2);
    EXPECT_EQ(rect.Right(), 12);
    EXPECT_EQ(rect.Top(), 12);
    EXPECT_EQ(rect.Bottom(), -2);
    EXPECT_EQ(rect.Width(), 14);
    EXPECT_EQ(rect.Height(), 14);

    CProjectedRect inner, touching, apart;
    inner.Set(-2, 12, 12, -2, eProjNZTM);
    touching.Set(12, 20, 30, 12, eProjNZTM);
    apart.Set(13, 20, 30, 13, eProjNZTM);
    EXPECT_TRUE(rect.RectInRect(inner));
    // touching shares only the edge at 12: it is not contained, but it counts as intersecting,
    // while apart at 13 does not.
    EXPECT_FALSE(rect.RectInRect(touching));
    EXPECT_TRUE(rect.IntersectRect(touching));
    EXPECT_FALSE(rect.IntersectRect(apart));

    // ExpandRect grows to the union, keeping the left at -2.
    rect.ExpandRect(apart);
    EXPECT_EQ(rect.Right(), 30);
    EXPECT_EQ(rect.Top(), 20);
    EXPECT_EQ(rect.Left(), -2);

    CProjectedRect one;
    // A rect from a single point has no grid.
    one.Set(5, -3);
    EXPECT_EQ(one.Projection(), eProjNone);
    one.ExpandRect(-2, 4);
    EXPECT_EQ(one.Left(), -2);
    EXPECT_EQ(one.Top(), 4);
    // The span -2..5 by -3..4 has center (1.5, 0.5), and odd's -3..0 gives -1.5, so centers
    // truncate toward zero.
    EXPECT_EQ(one.Center(), CProjectedPoint(1, 0));
    // Moving by (1, -1) shifts the bottom-left from (-2, -3) to (-1, -4).
    one.MoveBy(1, -1);
    EXPECT_EQ(one.BottomLeft(), CProjectedPoint(-1, -4));
    CProjectedRect odd;
    odd.Set(-3, 0, 0, -3, eProjNone);
    EXPECT_EQ(odd.Center(), CProjectedPoint(-1, -1));
}

TEST(ProjectedRect, InvalidRectGrowsTenMetresBeyond)
{
    CWorldPoint a, b;
    ASSERT_TRUE(a.SetFromProjectedCoordinates(1600000, 5000000, 0, 0, eProjNZTM));
    ASSERT_TRUE(b.SetFromProjectedCoordinates(1600500, 4999000, 0, 0, eProjNZTM));
    CProjectedRect rect;
    // The rect takes its projection from the points.
    rect.Set(a, a);
    EXPECT_EQ(rect.Projection(), eProjNZTM);
    // The sides that grow move 10 m past b: right 1600500 + 10 and bottom 4999000 - 10; left and
    // top stay.
    rect.ExpandInvalidRect(b);
    EXPECT_EQ(rect.Left(), 1600000);
    EXPECT_EQ(rect.Right(), 1600510);
    EXPECT_EQ(rect.Top(), 5000000);
    EXPECT_EQ(rect.Bottom(), 4998990);

    CProjectedRect pair;
    // Set keeps the order of its points, so left can exceed right.
    pair.Set(b, a);
    EXPECT_EQ(pair.Left(), 1600500);
    EXPECT_EQ(pair.Right(), 1600000);
}

TEST(WorldBounds, CompareSemiCirclesTakesTheShortWay)
{
    // The result is the signed difference the short way round: 170° and -170° are 20° apart across
    // the meridian, with 170° on the west, giving a negative result; 500 against 200 gives 300.
    EXPECT_LT(CompareSemiCircles(Semi(170.0), Semi(-170.0)), 0);
    EXPECT_GT(CompareSemiCircles(Semi(10.0), Semi(-10.0)), 0);
    EXPECT_LT(CompareSemiCircles(Semi(-10.0), Semi(10.0)), 0);
    EXPECT_EQ(CompareSemiCircles(500, 200), 300);
    EXPECT_EQ(CompareSemiCircles(-500, -200), -300);
}

TEST(WorldBounds, GrowsAcrossTheMeridian)
{
    CWorldPoint a = At(-44.0, 179.0), b = At(-43.0, -179.0);
    CWorldBounds bounds(a);
    bounds.Expand(b);
    // Growing across the meridian leaves the left at 179° and the right at -179°.
    EXPECT_EQ(bounds.Left(), Semi(179.0));
    EXPECT_EQ(bounds.Right(), Semi(-179.0));
    EXPECT_EQ(bounds.Top(), Semi(-43.0));
    EXPECT_EQ(bounds.Bottom(), Semi(-44.0));
    // Plain comparisons: a box across the meridian contains nothing.
    EXPECT_FALSE(bounds.Contains(a));

    // The arguments are left, top, right, bottom.
    CWorldBounds box(10, 40, 30, 20);
    EXPECT_EQ(box.Left(), 10);
    EXPECT_EQ(box.Top(), 40);
    EXPECT_EQ(box.Right(), 30);
    EXPECT_EQ(box.Bottom(), 20);
    CWorldPoint edge;
    edge.Set(20, 30, 0, 0);
    // A point on the bottom-right corner counts as contained.
    EXPECT_TRUE(box.Contains(edge));
    // Every side moves out by 5, so the bottom-right corner becomes latitude 15, longitude 35.
    box.Inflate(5);
    EXPECT_EQ(box.Left(), 5);
    EXPECT_EQ(box.Bottom(), 15);
    CWorldPoint corner = box.BottomRight();
    EXPECT_EQ(corner.Latitude(), 15);
    EXPECT_EQ(corner.Longitude(), 35);
    EXPECT_EQ(corner.Projection(), eProjNone);
}

TEST(WorldBounds, ProjectedRectAroundTheCorners)
{
    CWorldBounds bounds(Semi(174.7), Semi(-41.2), Semi(174.9), Semi(-41.4));
    const CProjectedRect rect = bounds.ProjectedRect(eProjNZTM);
    EXPECT_EQ(rect.Projection(), eProjNZTM);
    // Each corner, projected, must lie inside the rect, edges included.
    for (CWorldPoint pt : {bounds.TopLeft(), bounds.TopRight(), bounds.BottomLeft(), bounds.BottomRight()}) {
        ASSERT_TRUE(pt.SetProjection(eProjNZTM));
        EXPECT_GE(pt.East(), rect.Left());
        EXPECT_LE(pt.East(), rect.Right());
        EXPECT_GE(pt.North(), rect.Bottom());
        EXPECT_LE(pt.North(), rect.Top());
    }
    // A corner outside the grid counts as 0, 0; a failed first corner gives no projection.
    CWorldBounds partly(Semi(163.0), Semi(-41.2), Semi(174.9), Semi(-41.4));
    // The left edge at 163° is outside NZTM, so the first corner fails.
    const CProjectedRect rect2 = partly.ProjectedRect(eProjNZTM);
    EXPECT_EQ(rect2.Projection(), eProjNone);
    EXPECT_EQ(rect2.Left(), 0);
    EXPECT_EQ(rect2.Bottom(), 0);
}

}  // namespace

// The true bearing against PROJ's geod (Debian proj-bin), which solves the
// same geodesic on the same ellipsoid: "geod +ellps=GRS80 -I -f %.9f" on
// "lat1 lon1 lat2 lon2" lines gives the forward azimuth in the first column.
TEST(WorldPoint, TrueBearingIsTheGeodesicsAzimuth)
{
    const struct {
        const char* szPlace;
        double dLat1, dLon1, dLat2, dLon2;
        double dAzimuth;
    } aCases[] = {
        {"a route leg near Okato", -39.27433, 174.03412, -39.28320, 174.05048, 124.904843483},
        {"Cape Reinga", -34.42095, 172.68045, -34.40, 172.70, 37.724243086},
        {"Bluff", -46.6, 168.35, -46.55, 168.40, 34.608056028},
        {"due north at East Cape", -37.68, 178.55, -37.60, 178.55, 0},
        {"the Chatham Islands", -43.95, -176.56, -44.00, -176.50, 139.109099016},
        {"Rarotonga", -21.2367, -159.7777, -21.20, -159.80, 360 - 29.676555338},
        {"a centimetre east", -41.0, 174.0, -41.0, 174.0000001, 90.000000033},
        {"across the antimeridian", -36.0, 179.9, -36.1, -179.9, 121.680001230},
    };
    // Converts degrees to semicircles, expecting the conversion to succeed.
    const auto at = [](double p_dLat, double p_dLon) {
        int nLat = 0, nLon = 0;
        EXPECT_TRUE(DegreesToSemiCircles(p_dLat, p_dLon, nLat, nLon));
        CWorldPoint pt;
        pt.Set(nLat, nLon, 0, 0);
        return pt;
    };
    for (const auto& c : aCases) {
        const CWorldPoint a = at(c.dLat1, c.dLon1), b = at(c.dLat2, c.dLon2);
        // Semicircles hold a position to about a centimetre: a few ten
        // thousandths of a degree over a few kilometres.
        const double dTolerance = c.dLon2 - c.dLon1 < 1e-5 && c.dLon2 > c.dLon1 ? 0.2 : 1e-3;
        EXPECT_NEAR(a.TrueBearing(b), c.dAzimuth, dTolerance) << c.szPlace;
    }
    const CWorldPoint a = at(-41.0, 174.0);
    // A point's bearing to itself is 0.
    EXPECT_EQ(a.TrueBearing(a), 0);
}
