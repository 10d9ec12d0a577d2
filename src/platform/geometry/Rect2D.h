#pragma once
// Floating-point points, sizes and rectangles of the drawing layer, with the
// rectangle rules drawing code relies on: rectangles are standardised before
// any operation, only overlapping area counts as intersection (rectangles
// that merely touch do not intersect), and containment of a point is
// half-open (the minimum edges belong to a rectangle, the maximum edges not).

#include <cstddef>
#include <limits>

namespace platform {

struct CPoint2D {
    double x = 0;
    double y = 0;
    bool operator==(const CPoint2D&) const = default;
};

struct CSize2D {
    double width = 0;
    double height = 0;
    bool operator==(const CSize2D&) const = default;
};

class CRect2D {
public:
    CRect2D() = default;
    CRect2D(double p_dX, double p_dY, double p_dWidth, double p_dHeight)
        : origin{p_dX, p_dY}, size{p_dWidth, p_dHeight} {}
    CRect2D(CPoint2D p_origin, CSize2D p_size) : origin(p_origin), size(p_size) {}

    // The null rectangle: the result of intersecting disjoint rectangles; it
    // is empty, contains nothing and is the neutral element of Union.
    static CRect2D Null();
    // The rectangle spanning two corner points, whatever their order.
    static CRect2D FromPoints(CPoint2D p_a, CPoint2D p_b);
    // The smallest rectangle holding the points; Null when there are none.
    static CRect2D BoundsOf(const CPoint2D* p_pPoints, size_t p_nCount);

    bool IsNull() const;
    // Null, or zero width or height.
    bool IsEmpty() const;

    // Same rectangle with non-negative width and height.
    CRect2D Standardized() const;
    double MinX() const;
    double MinY() const;
    double MaxX() const;
    double MaxY() const;
    double MidX() const { return (MinX() + MaxX()) / 2; }
    double MidY() const { return (MinY() + MaxY()) / 2; }
    double Width() const;
    double Height() const;

    // Common area; Null when the rectangles do not overlap. Rectangles that
    // only share an edge or a corner give Null; a zero-width rectangle lying
    // inside the other gives itself.
    CRect2D Intersection(const CRect2D& p_other) const;
    // True when Intersection is not Null.
    bool Intersects(const CRect2D& p_other) const;
    // Smallest rectangle holding both; a Null side is ignored.
    CRect2D Union(const CRect2D& p_other) const;
    // Moves every edge inward by dx and dy (outward when negative); Null when
    // the result would have a negative width or height.
    CRect2D Inset(double p_dX, double p_dY) const;
    CRect2D Offset(double p_dX, double p_dY) const;
    // Smallest rectangle of whole numbers holding this one.
    CRect2D Integral() const;
    // MinX <= x < MaxX and MinY <= y < MaxY.
    bool Contains(CPoint2D p_point) const;
    // The other rectangle lies wholly inside this one (edges may coincide).
    bool Contains(const CRect2D& p_other) const;

    bool operator==(const CRect2D& p_other) const;

    CPoint2D origin;
    CSize2D size;
};

}  // namespace platform
