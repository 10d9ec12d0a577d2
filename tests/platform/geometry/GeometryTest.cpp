// Rectangle rules, transform composition, arcs and dashing.
#include "platform/geometry/Path.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

using namespace platform;

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(Rect2D, IntersectionCountsOnlyOverlappingArea)
{
    const CRect2D a(0, 0, 10, 10);
    struct SCase {
        const char* szWhat;
        CRect2D other;
        CRect2D expected;
    };
    const SCase aCases[] = {
        {"overlap", {5, 5, 10, 10}, {5, 5, 5, 5}},
        {"inside", {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"shares an edge", {10, 0, 5, 10}, CRect2D::Null()},
        {"shares a corner", {10, 10, 5, 5}, CRect2D::Null()},
        {"apart", {20, 20, 5, 5}, CRect2D::Null()},
        {"negative size is standardised", {15, 15, -10, -10}, {5, 5, 5, 5}},
        {"zero-width inside", {4, 2, 0, 5}, {4, 2, 0, 5}},
        {"null", CRect2D::Null(), CRect2D::Null()},
    };
    for (const SCase& test : aCases) {
        EXPECT_EQ(a.Intersection(test.other), test.expected) << test.szWhat;
        EXPECT_EQ(test.other.Intersection(a), test.expected) << test.szWhat;
        EXPECT_EQ(a.Intersects(test.other), !test.expected.IsNull()) << test.szWhat;
    }
}

TEST(Rect2D, ContainmentUnionAndInset)
{
    const CRect2D r(0, 0, 10, 20);
    EXPECT_TRUE(r.Contains(CPoint2D{0, 0}));    // minimum edges belong to it
    EXPECT_FALSE(r.Contains(CPoint2D{10, 5}));  // maximum edges do not
    EXPECT_FALSE(r.Contains(CPoint2D{5, 20}));
    EXPECT_TRUE(r.Contains(CRect2D(0, 0, 10, 20)));
    EXPECT_FALSE(r.Contains(CRect2D(1, 1, 10, 1)));
    EXPECT_FALSE(CRect2D::Null().Contains(CPoint2D{0, 0}));

    EXPECT_EQ(r.Union(CRect2D(20, -5, 5, 5)), CRect2D(0, -5, 25, 25));
    EXPECT_EQ(r.Union(CRect2D::Null()), r);
    EXPECT_EQ(CRect2D::Null().Union(CRect2D(1, 1, -1, -1)), CRect2D(0, 0, 1, 1));

    EXPECT_EQ(r.Inset(2, 3), CRect2D(2, 3, 6, 14));
    EXPECT_EQ(r.Inset(-1, -1), CRect2D(-1, -1, 12, 22));
    EXPECT_EQ(r.Inset(5, 5), CRect2D(5, 5, 0, 10));  // collapses to a line, not null
    EXPECT_TRUE(r.Inset(6, 0).IsNull());
    EXPECT_TRUE(CRect2D(5, 5, 0, 3).IsEmpty());
    EXPECT_FALSE(CRect2D(5, 5, 0, 3).IsNull());
    EXPECT_EQ(CRect2D(0.5, -0.5, 1, 1).Integral(), CRect2D(0, -1, 2, 2));
    EXPECT_EQ(CRect2D::FromPoints({5, 1}, {2, 7}), CRect2D(2, 1, 3, 6));
}

TEST(AffineTransform, NewStepsApplyFirst)
{
    // Translate then scale as a context does: the scale applies to points first.
    const CAffineTransform t = CAffineTransform::MakeTranslation(10, 20).Scaled(2, 3);
    EXPECT_EQ(t.Apply(CPoint2D{1, 1}), (CPoint2D{12, 23}));
    const CAffineTransform r = CAffineTransform().Rotated(kPi / 2);
    const CPoint2D p = r.Apply(CPoint2D{1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);  // counter-clockwise with y up
    const CAffineTransform m(2, 1, -1, 3, 5, -7);
    const CPoint2D q = m.Inverted().Apply(m.Apply(CPoint2D{3.5, -2}));
    EXPECT_NEAR(q.x, 3.5, 1e-12);
    EXPECT_NEAR(q.y, -2, 1e-12);
    EXPECT_TRUE(m.Concat(m.Inverted()).Apply(CPoint2D{4, 4}) == (CPoint2D{4, 4}));
    const CAffineTransform singular = CAffineTransform::MakeScale(0, 1);
    EXPECT_FALSE(singular.IsInvertible());
    EXPECT_EQ(singular.Inverted(), singular);
    EXPECT_EQ(CAffineTransform::MakeScale(2, 3).Apply(CRect2D(1, 1, 2, 2)), CRect2D(2, 3, 4, 6));
}

TEST(Path, ArcsRunInTheirDirectionInYUpSpace)
{
    struct SCase {
        double dStart, dEnd;
        bool bClockwise;
        double dMidAngle;  // where the arc passes halfway
    };
    const SCase aCases[] = {
        {kPi, 0, true, kPi / 2},            // over the top
        {kPi, 0, false, -kPi / 2},          // under the bottom
        {0, kPi / 2, false, kPi / 4},       // a quarter, counter-clockwise
        {0, kPi / 2, true, -3 * kPi / 4},   // three quarters the other way
        {0, 6.28318530718, true, -kPi},     // a whole circle
        {0, 2 * kPi, false, kPi},           // a whole circle exactly
    };
    for (const SCase& test : aCases) {
        CPath path;
        path.AddArc(0, 0, 10, test.dStart, test.dEnd, test.bClockwise);
        const auto lines = path.Flatten(0.001);
        ASSERT_EQ(lines.size(), 1u);
        const auto& pts = lines[0].aPoints;
        EXPECT_NEAR(pts.front().x, 10 * std::cos(test.dStart), 1e-9);
        EXPECT_NEAR(pts.back().x, 10 * std::cos(test.dEnd), 1e-6);
        const CPoint2D mid = pts[pts.size() / 2];
        EXPECT_NEAR(mid.x, 10 * std::cos(test.dMidAngle), 0.2) << test.dStart << " " << test.dEnd;
        EXPECT_NEAR(mid.y, 10 * std::sin(test.dMidAngle), 0.2) << test.dStart << " " << test.dEnd;
        for (const CPoint2D& q : pts)
            EXPECT_NEAR(std::hypot(q.x, q.y), 10, 0.01);
    }
    // With a current point, a line joins it to the arc's start.
    CPath path;
    path.MoveTo(0, 0);
    path.AddArc(0, 0, 5, 0, kPi / 2, false);
    EXPECT_EQ(path.Elements()[1], CPath::EElement::kLineTo);
    EXPECT_EQ(path.Points()[1], (CPoint2D{5, 0}));
}

TEST(Path, DashesAreCutAlongThePathAndRestartPerSubpath)
{
    CPath path;
    path.MoveTo(0, 0);
    path.LineTo(40, 0);
    path.LineTo(40, 40);  // a corner inside the second dash
    path.MoveTo(100, 0);
    path.LineTo(120, 0);
    const CPath dashed = DashPath(path, {30, 5}, 0, 0.01);
    const auto pieces = dashed.Flatten(0.01);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].aPoints.front(), (CPoint2D{0, 0}));
    EXPECT_EQ(pieces[0].aPoints.back(), (CPoint2D{30, 0}));
    // The second dash turns the corner and keeps it.
    ASSERT_EQ(pieces[1].aPoints.size(), 3u);
    EXPECT_EQ(pieces[1].aPoints[0], (CPoint2D{35, 0}));
    EXPECT_EQ(pieces[1].aPoints[1], (CPoint2D{40, 0}));
    EXPECT_EQ(pieces[1].aPoints[2], (CPoint2D{40, 25}));
    EXPECT_EQ(pieces[2].aPoints.front(), (CPoint2D{40, 30}));
    EXPECT_EQ(pieces[2].aPoints.back(), (CPoint2D{40, 40}));
    // The next subpath starts the pattern afresh.
    EXPECT_EQ(pieces[3].aPoints.front(), (CPoint2D{100, 0}));
    EXPECT_EQ(pieces[3].aPoints.back(), (CPoint2D{120, 0}));

    // Phase, odd patterns, and patterns that are no patterns.
    CPath line;
    line.MoveTo(0, 0);
    line.LineTo(30, 0);
    const auto phased = DashPath(line, {10, 5}, 12, 0.01).Flatten(0.01);
    ASSERT_FALSE(phased.empty());
    EXPECT_EQ(phased[0].aPoints.front(), (CPoint2D{3, 0}));  // 12 into the pattern: 3 units of gap left
    EXPECT_EQ(DashPath(line, {5}, 0, 0.01).Flatten(0.01).size(), 3u);  // on 5, off 5, on 5, ...
    EXPECT_EQ(DashPath(line, {0, 0}, 0, 0.01), line);
    EXPECT_EQ(DashPath(line, {5, -1}, 0, 0.01), line);
    EXPECT_EQ(DashPath(line, {1e-9, 1e-9}, 0, 0.01), line);  // sub-pixel dashes stroke solid
    // Lengths whose period overflows to infinity (an odd pattern is doubled)
    // stroke solid too, whatever the phase.
    constexpr double kHuge = std::numeric_limits<double>::max() / 1.5;
    EXPECT_EQ(DashPath(line, {kHuge}, -1, 0.01), line);
    EXPECT_EQ(DashPath(line, {kHuge, kHuge}, 7, 0.01), line);

    // Coordinates that are not numbers neither hang nor crash.
    CPath broken;
    broken.MoveTo(0, 0);
    broken.LineTo(std::nan(""), 5);
    broken.CurveTo(1, std::nan(""), 2, 2, 3, 3);
    EXPECT_EQ(DashPath(broken, {3, 2}, 0, 0.01).Elements(), broken.Elements());  // left solid
    EXPECT_EQ(broken.Flatten(0.01).size(), 1u);
    EXPECT_EQ(DashPath(line, {5}, std::nan(""), 0.01).Flatten(0.01).size(), 3u);  // as phase 0
}

TEST(Path, RectAndEllipseShapes)
{
    CPath path;
    path.AddRect({1, 2, 3, 4});
    ASSERT_EQ(path.Points().size(), 4u);
    EXPECT_EQ(path.Points()[1], (CPoint2D{4, 2}));
    EXPECT_EQ(path.Elements().back(), CPath::EElement::kClose);
    path.Clear();
    path.AddEllipse({0, 0, 20, 10});
    EXPECT_EQ(path.Points().front(), (CPoint2D{20, 5}));
    EXPECT_EQ(path.Points()[3], (CPoint2D{10, 0}));  // clockwise: down first
    EXPECT_EQ(path.Bounds(), CRect2D(0, 0, 20, 10));
}
