/*
 * Sets, moves, grows and tests north-up grid rectangles. Moving and inflating wrap in 32-bit
 * arithmetic like point offsets, while the containment, intersection and expansion tests compare
 * plain signed values.
 */
#include "geodesy/ProjectedRect.h"

#include "geodesy/WorldPoint.h"

#include <algorithm>

void CProjectedRect::Set(int p_nLeft, int p_nTop, int p_nRight, int p_nBottom, EProjection p_proj)
{
    m_nLeft = p_nLeft;
    m_nTop = p_nTop;
    m_nRight = p_nRight;
    m_nBottom = p_nBottom;
    m_proj = p_proj;
}

void CProjectedRect::Set(int p_nEast, int p_nNorth)
{
    Set(p_nEast, p_nNorth, p_nEast, p_nNorth, eProjNone);
}

void CProjectedRect::Set(CWorldPoint& p_pt1, CWorldPoint& p_pt2)
{
    Set(p_pt1.East(), p_pt1.North(), p_pt2.East(), p_pt2.North(), p_pt2.Projection());
}

CProjectedPoint CProjectedRect::Center() const
{
    // The sum is taken in 64 bits so it cannot overflow. Halving truncates toward zero, so left -3
    // and right 0 give a centre east of -1.
    return CProjectedPoint(static_cast<int>((int64_t(m_nLeft) + m_nRight) / 2),
                           static_cast<int>((int64_t(m_nTop) + m_nBottom) / 2));
}

void CProjectedRect::MoveBy(int p_nDEast, int p_nDNorth)
{
    m_nLeft = Sum32(m_nLeft, p_nDEast);
    m_nRight = Sum32(m_nRight, p_nDEast);
    m_nTop = Sum32(m_nTop, p_nDNorth);
    m_nBottom = Sum32(m_nBottom, p_nDNorth);
}

void CProjectedRect::InflateRect(int p_nWidth, int p_nHeight)
{
    // With north up, widening moves left and bottom outward and right and top upward. A width of 5
    // moves each side by 2, so the width grows by 4.
    m_nLeft = Difference32(m_nLeft, p_nWidth / 2);
    m_nRight = Sum32(m_nRight, p_nWidth / 2);
    m_nTop = Sum32(m_nTop, p_nHeight / 2);
    m_nBottom = Difference32(m_nBottom, p_nHeight / 2);
}

bool CProjectedRect::PointInRect(CProjectedPoint& p_pt) const
{
    return m_nLeft <= p_pt.East() && p_pt.East() < m_nRight && m_nBottom < p_pt.North() && p_pt.North() <= m_nTop;
}

bool CProjectedRect::RectInRect(CProjectedRect& p_rect) const
{
    return p_rect.m_nLeft >= m_nLeft && p_rect.m_nRight <= m_nRight && p_rect.m_nTop <= m_nTop &&
           p_rect.m_nBottom >= m_nBottom;
}

bool CProjectedRect::IntersectRect(CProjectedRect& p_rect) const
{
    return m_nLeft <= p_rect.m_nRight && m_nRight >= p_rect.m_nLeft && m_nTop >= p_rect.m_nBottom &&
           m_nBottom <= p_rect.m_nTop;
}

void CProjectedRect::ExpandRect(CProjectedRect p_rect)
{
    // Only the edges change; this rectangle keeps its own projection.
    m_nLeft = std::min(m_nLeft, p_rect.m_nLeft);
    m_nRight = std::max(m_nRight, p_rect.m_nRight);
    m_nTop = std::max(m_nTop, p_rect.m_nTop);
    m_nBottom = std::min(m_nBottom, p_rect.m_nBottom);
}

void CProjectedRect::ExpandRect(int p_nEast, int p_nNorth)
{
    if (p_nEast < m_nLeft)
        m_nLeft = p_nEast;
    else if (p_nEast > m_nRight)
        m_nRight = p_nEast;
    if (p_nNorth > m_nTop)
        m_nTop = p_nNorth;
    else if (p_nNorth < m_nBottom)
        m_nBottom = p_nNorth;
}

void CProjectedRect::ExpandRect(CWorldPoint& p_pt)
{
    ExpandRect(p_pt.East(), p_pt.North());
}

void CProjectedRect::ExpandInvalidRect(CWorldPoint& p_pt)
{
    const int nEast = p_pt.East(), nNorth = p_pt.North();
    // Only the edge the point passes moves, and it lands 10 m beyond the point: east 500 against
    // left 510 makes left 490.
    if (nEast < m_nLeft)
        m_nLeft = Difference32(nEast, 10);
    else if (nEast > m_nRight)
        m_nRight = Sum32(nEast, 10);
    if (nNorth > m_nTop)
        m_nTop = Sum32(nNorth, 10);
    else if (nNorth < m_nBottom)
        m_nBottom = Difference32(nNorth, 10);
}
