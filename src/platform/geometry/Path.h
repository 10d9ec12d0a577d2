#pragma once
// A drawing path: subpaths of straight and cubic segments, built with the
// operations a drawing context offers, plus the flattening and dashing that
// stroking needs. Angles are radians measured counter-clockwise from +x
// with y pointing up; "clockwise" is meant in that y-up space.

#include "platform/geometry/AffineTransform.h"

#include <cstdint>
#include <vector>

namespace platform {

class CPath {
public:
    enum class EElement : uint8_t { kMoveTo, kLineTo, kCurveTo, kClose };

    // Starts a new subpath at the point.
    void MoveTo(double p_dX, double p_dY);
    // A straight segment from the current point; starts a subpath when there is none.
    void LineTo(double p_dX, double p_dY);
    // A cubic Bézier segment from the current point with two control points.
    void CurveTo(double p_dC1x, double p_dC1y, double p_dC2x, double p_dC2y, double p_dX, double p_dY);
    // A quadratic Bézier segment (stored as the equivalent cubic).
    void QuadTo(double p_dCx, double p_dCy, double p_dX, double p_dY);
    // Closes the current subpath back to its first point; the current point becomes that point.
    void Close();
    // Moves to the first point, then lines to each further point (an open polyline).
    void AddLines(const CPoint2D* p_pPoints, int p_nCount);
    // A closed subpath: origin, (maxX, minY), (maxX, maxY), (minX, maxY), close.
    void AddRect(const CRect2D& p_rect);
    // A circular arc around (x, y) from one angle to another. With a current
    // point a line joins it to the arc's start, else the arc starts a subpath.
    // An angle difference of 2π or more draws the whole circle.
    void AddArc(double p_dX, double p_dY, double p_dRadius, double p_dStart, double p_dEnd, bool p_bClockwise);
    // A closed ellipse inscribed in the rectangle, clockwise, starting at (maxX, midY).
    void AddEllipse(const CRect2D& p_rect);
    // Appends every element of the other path, mapped by the transform.
    void AddPath(const CPath& p_other, const CAffineTransform& p_transform = {});

    void Clear();
    bool IsEmpty() const { return m_aElements.empty(); }
    bool HasCurrentPoint() const { return !m_aElements.empty(); }
    CPoint2D CurrentPoint() const { return m_ptCurrent; }
    // Bounding box of the points and control points; Null for an empty path.
    CRect2D Bounds() const;
    CPath Transformed(const CAffineTransform& p_transform) const;
    void Transform(const CAffineTransform& p_transform);

    const std::vector<EElement>& Elements() const { return m_aElements; }
    // Points in element order: one per move or line, three per curve, none per close.
    const std::vector<CPoint2D>& Points() const { return m_aPoints; }

    // Subpaths as polylines; curves are cut into chords no farther than the
    // tolerance from the curve. A closed subpath ends with its first point
    // and is flagged closed.
    struct SPolyline {
        std::vector<CPoint2D> aPoints;
        bool bClosed = false;
    };
    std::vector<SPolyline> Flatten(double p_dTolerance) const;

    bool operator==(const CPath&) const = default;

private:
    void EnsureSubpath();

    std::vector<EElement> m_aElements;
    std::vector<CPoint2D> m_aPoints;
    CPoint2D m_ptCurrent;
    CPoint2D m_ptSubpathStart;
    bool m_bOpenSubpath = false;
};

// The "on" pieces of a dash pattern laid along each subpath: lengths
// alternate drawn and left out, the phase skips into the pattern, and every
// subpath starts the pattern afresh. Pieces that pass a corner keep it, so
// joins are drawn inside a dash. A pattern that cannot be laid out leaves
// the path unchanged: no positive length, a negative or non-finite one, a
// period beyond the largest double, or dashes too fine for the path's length.
CPath DashPath(const CPath& p_path, const std::vector<double>& p_adLengths, double p_dPhase, double p_dTolerance);

}  // namespace platform
