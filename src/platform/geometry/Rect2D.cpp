/*
 * Rectangle arithmetic where a width or height may be negative and Null is marked by an infinite
 * origin. The Min and Max accessors turn either sign into edges. Intersection, Union, Integral and
 * the Contains methods work from those edges, so their results come out standardised. Null returns
 * itself or Null from the other operations, is skipped by Union and contains nothing. Overlap
 * settles the touching cases of intersection one axis at a time.
 */
#include "platform/geometry/Rect2D.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

CRect2D CRect2D::Null()
{
    // The infinite origin alone makes the rectangle Null, since IsNull reads only the origin; the
    // zero size makes it read as empty as well.
    return CRect2D(kInf, kInf, 0, 0);
}

CRect2D CRect2D::FromPoints(CPoint2D p_a, CPoint2D p_b)
{
    // Example: points (3, 5) and (1, 2) give (1, 2, 2, 3), whichever point comes first.
    return CRect2D(std::min(p_a.x, p_b.x), std::min(p_a.y, p_b.y), std::fabs(p_b.x - p_a.x),
                   std::fabs(p_b.y - p_a.y));
}

CRect2D CRect2D::BoundsOf(const CPoint2D* p_pPoints, size_t p_nCount)
{
    // With no points there is no first point to seed the bounds; otherwise the pointer must hold
    // p_nCount points.
    if (p_nCount == 0)
        return Null();
    double x0 = p_pPoints[0].x, x1 = x0, y0 = p_pPoints[0].y, y1 = y0;
    for (size_t i = 1; i < p_nCount; ++i) {
        x0 = std::min(x0, p_pPoints[i].x);
        x1 = std::max(x1, p_pPoints[i].x);
        y0 = std::min(y0, p_pPoints[i].y);
        y1 = std::max(y1, p_pPoints[i].y);
    }
    return CRect2D(x0, y0, x1 - x0, y1 - y0);
}

bool CRect2D::IsNull() const
{
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool CRect2D::IsEmpty() const
{
    return IsNull() || size.width == 0 || size.height == 0;
}

CRect2D CRect2D::Standardized() const
{
    if (IsNull())
        return *this;
    CRect2D r = *this;
    // Example: (10, 0, -4, 3) becomes (6, 0, 4, 3), covering the same area.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double CRect2D::MinX() const { return std::min(origin.x, origin.x + size.width); }
double CRect2D::MinY() const { return std::min(origin.y, origin.y + size.height); }
double CRect2D::MaxX() const { return std::max(origin.x, origin.x + size.width); }
double CRect2D::MaxY() const { return std::max(origin.y, origin.y + size.height); }
double CRect2D::Width() const { return std::fabs(size.width); }
double CRect2D::Height() const { return std::fabs(size.height); }

namespace {

// Overlap of [a0, a1] and [b0, b1]; false when the intervals are apart or
// only touch while both have extent.
bool Overlap(double p_a0, double p_a1, double p_b0, double p_b1, double& p_lo, double& p_hi)
{
    p_lo = std::max(p_a0, p_b0);
    p_hi = std::min(p_a1, p_b1);
    // Example: [0, 10] and [10, 20] meet only at 10 while both have extent, so the second test
    // rejects them; a zero-width [5, 5] against [0, 10] gives lo = hi = 5 and is kept.
    if (p_hi < p_lo)
        return false;
    if (p_hi == p_lo && p_a1 > p_a0 && p_b1 > p_b0)
        return false;
    return true;
}

}  // namespace

CRect2D CRect2D::Intersection(const CRect2D& p_other) const
{
    if (IsNull() || p_other.IsNull())
        return Null();
    double x0, x1, y0, y1;
    if (!Overlap(MinX(), MaxX(), p_other.MinX(), p_other.MaxX(), x0, x1) ||
        !Overlap(MinY(), MaxY(), p_other.MinY(), p_other.MaxY(), y0, y1))
        return Null();
    return CRect2D(x0, y0, x1 - x0, y1 - y0);
}

bool CRect2D::Intersects(const CRect2D& p_other) const
{
    return !Intersection(p_other).IsNull();
}

CRect2D CRect2D::Union(const CRect2D& p_other) const
{
    if (IsNull())
        return p_other.Standardized();
    if (p_other.IsNull())
        return Standardized();
    const double x0 = std::min(MinX(), p_other.MinX());
    const double y0 = std::min(MinY(), p_other.MinY());
    // Example: (0, 0, 2, 2) with (5, -1, 1, 1) gives x0 = 0, y0 = -1, width 6 and height 2 - (-1)
    // = 3.
    return CRect2D(x0, y0, std::max(MaxX(), p_other.MaxX()) - x0, std::max(MaxY(), p_other.MaxY()) - y0);
}

CRect2D CRect2D::Inset(double p_dX, double p_dY) const
{
    if (IsNull())
        return *this;
    const CRect2D r = Standardized();
    // Example: (0, 0, 10, 4) inset by 2 and 1 gives (2, 1, 6, 2); inset by 3 and 3 the height is
    // -2, so the result is Null.
    const double w = r.size.width - 2 * p_dX;
    const double h = r.size.height - 2 * p_dY;
    if (w < 0 || h < 0)
        return Null();
    return CRect2D(r.origin.x + p_dX, r.origin.y + p_dY, w, h);
}

CRect2D CRect2D::Offset(double p_dX, double p_dY) const
{
    if (IsNull())
        return *this;
    return CRect2D(origin.x + p_dX, origin.y + p_dY, size.width, size.height);
}

CRect2D CRect2D::Integral() const
{
    if (IsNull())
        return *this;
    const double x0 = std::floor(MinX());
    const double y0 = std::floor(MinY());
    // Example: (0.5, 1.2, 2, 1) spans x 0.5..2.5 and y 1.2..2.2, which widen to (0, 1, 3, 2).
    return CRect2D(x0, y0, std::ceil(MaxX()) - x0, std::ceil(MaxY()) - y0);
}

bool CRect2D::Contains(CPoint2D p_point) const
{
    if (IsNull())
        return false;
    return p_point.x >= MinX() && p_point.x < MaxX() && p_point.y >= MinY() && p_point.y < MaxY();
}

bool CRect2D::Contains(const CRect2D& p_other) const
{
    if (IsNull() || p_other.IsNull())
        return false;
    return p_other.MinX() >= MinX() && p_other.MaxX() <= MaxX() && p_other.MinY() >= MinY() &&
           p_other.MaxY() <= MaxY();
}

bool CRect2D::operator==(const CRect2D& p_other) const
{
    // Null rectangles are equal to each other whatever their size fields. Other rectangles compare
    // fields as stored, so (0, 0, -2, -2) differs from (-2, -2, 2, 2) although both cover the same
    // area.
    if (IsNull() || p_other.IsNull())
        return IsNull() && p_other.IsNull();
    return origin == p_other.origin && size == p_other.size;
}

}  // namespace platform
