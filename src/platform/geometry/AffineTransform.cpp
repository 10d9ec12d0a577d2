/*
 * Implements the transform operations declared in the header. Translated, Scaled and Rotated build
 * the elementary matrix and concatenate it in front of this one, so the new step acts on points
 * first. Apply maps points with the translation, sizes without it, and rectangles as the bounds of
 * their four mapped corners.
 */
#include "platform/geometry/AffineTransform.h"

#include <cmath>

namespace platform {

CAffineTransform CAffineTransform::MakeRotation(double p_dRadians)
{
    const double s = std::sin(p_dRadians);
    const double co = std::cos(p_dRadians);
    // a = cos, b = sin, c = -sin, d = cos, so x' = x·cos - y·sin and y' = x·sin + y·cos.
    return {co, s, -s, co, 0, 0};
}

CAffineTransform CAffineTransform::Translated(double p_dX, double p_dY) const
{
    // With this a scale by 2, Translated(1, 0) maps (0, 0) first to (1, 0), then to (2, 0).
    return MakeTranslation(p_dX, p_dY).Concat(*this);
}

CAffineTransform CAffineTransform::Scaled(double p_dX, double p_dY) const
{
    return MakeScale(p_dX, p_dY).Concat(*this);
}

CAffineTransform CAffineTransform::Rotated(double p_dRadians) const
{
    return MakeRotation(p_dRadians).Concat(*this);
}

CAffineTransform CAffineTransform::Concat(const CAffineTransform& t) const
{
    // The product with this on the left: for example, a' = a·t.a + b·t.c is the x coefficient of x
    // after both maps.
    return {a * t.a + b * t.c,          a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d,          tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

bool CAffineTransform::IsInvertible() const
{
    const double det = a * d - b * c;
    return det != 0 && std::isfinite(det);
}

CAffineTransform CAffineTransform::Inverted() const
{
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return *this;
    // For a = d = 2 and tx = 4 this gives a = d = 0.5 and tx = -2, undoing x' = 2x + 4.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

bool CAffineTransform::IsIdentity() const
{
    return *this == CAffineTransform();
}

CPoint2D CAffineTransform::Apply(CPoint2D p) const
{
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

CSize2D CAffineTransform::Apply(CSize2D s) const
{
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}

CRect2D CAffineTransform::Apply(const CRect2D& r) const
{
    if (r.IsNull())
        return r;
    // All four corners are needed, since under rotation or negative scale any one of them can end
    // up as the minimum or maximum.
    const CPoint2D p[4] = {Apply(CPoint2D{r.MinX(), r.MinY()}), Apply(CPoint2D{r.MaxX(), r.MinY()}),
                           Apply(CPoint2D{r.MinX(), r.MaxY()}), Apply(CPoint2D{r.MaxX(), r.MaxY()})};
    return CRect2D::BoundsOf(p, 4);
}

}  // namespace platform
