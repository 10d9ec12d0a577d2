#pragma once
// A rectangle in integer metres of one map grid, north up (top is the larger
// northing). Nothing forces left <= right or bottom <= top.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/Projection.h"

class CWorldPoint;

class CProjectedRect {
public:
    int Left() const { return m_nLeft; }
    int Top() const { return m_nTop; }
    int Right() const { return m_nRight; }
    int Bottom() const { return m_nBottom; }
    EProjection Projection() const { return m_proj; }
    void SetLeft(int p_n) { m_nLeft = p_n; }
    void SetTop(int p_n) { m_nTop = p_n; }
    void SetRight(int p_n) { m_nRight = p_n; }
    void SetBottom(int p_n) { m_nBottom = p_n; }
    void SetProjection(EProjection p_proj) { m_proj = p_proj; }

    void Set(int p_nLeft, int p_nTop, int p_nRight, int p_nBottom, EProjection p_proj);
    // The one-point rectangle, without projection.
    void Set(int p_nEast, int p_nNorth);
    void Set(CProjectedPoint& p_pt) { Set(p_pt.East(), p_pt.North()); }
    // Left and top from the first point, right and bottom from the second, in
    // the second's projection; no reordering.
    void Set(CWorldPoint& p_pt1, CWorldPoint& p_pt2);

    int Width() const { return Difference32(m_nRight, m_nLeft); }
    int Height() const { return Difference32(m_nTop, m_nBottom); }
    CProjectedPoint Center() const;
    CProjectedPoint BottomLeft() const { return CProjectedPoint(m_nLeft, m_nBottom); }
    void MoveBy(int p_nDEast, int p_nDNorth);
    // Each side moves by half the amount, rounded toward zero.
    void InflateRect(int p_nWidth, int p_nHeight);

    // The left and top edges belong to the rectangle, the right and bottom do not.
    bool PointInRect(CProjectedPoint& p_pt) const;
    // All edges inclusive.
    bool RectInRect(CProjectedRect& p_rect) const;
    // Overlapping or touching.
    bool IntersectRect(CProjectedRect& p_rect) const;

    void ExpandRect(CProjectedRect p_rect);
    // Grows to take one point; one side per axis is tested, so the rectangle
    // must already hold a point.
    void ExpandRect(int p_nEast, int p_nNorth);
    void ExpandRect(CProjectedPoint& p_pt) { ExpandRect(p_pt.East(), p_pt.North()); }
    void ExpandRect(CWorldPoint& p_pt);
    // As ExpandRect, but a moving edge goes 10 m beyond the point: a redraw
    // area that covers a line being drawn.
    void ExpandInvalidRect(CWorldPoint& p_pt);

private:
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    EProjection m_proj = eProjNone;
};
