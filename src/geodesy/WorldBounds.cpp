/*
 * Keeps a semicircle latitude/longitude box that grows to take points, widens by a margin on each
 * side and maps to a grid rectangle through its four corners. The Expand methods order values with
 * CompareSemiCircles, so a longitude just across the 180° meridian extends the box the short way
 * round.
 */
#include "geodesy/WorldBounds.h"

bool CWorldBounds::Contains(CWorldPoint& p_pt) const
{
    return m_nSouth <= p_pt.Latitude() && p_pt.Latitude() <= m_nNorth && m_nWest <= p_pt.Longitude() &&
           p_pt.Longitude() <= m_nEast;
}

void CWorldBounds::Expand(CWorldPoint& p_pt)
{
    ExpandLongitude(p_pt.Longitude());
    ExpandLatitude(p_pt.Latitude());
}

void CWorldBounds::ExpandLatitude(int p_nLatitude)
{
    if (CompareSemiCircles(p_nLatitude, m_nNorth) > 0)
        m_nNorth = p_nLatitude;
    if (CompareSemiCircles(p_nLatitude, m_nSouth) < 0)
        m_nSouth = p_nLatitude;
}

void CWorldBounds::ExpandLongitude(int p_nLongitude)
{
    // Example: west = east = 2000000000; expanding by -2000000000 compares as east of 2000000000,
    // so only east moves and west ends greater than east.
    if (CompareSemiCircles(p_nLongitude, m_nWest) < 0)
        m_nWest = p_nLongitude;
    if (CompareSemiCircles(p_nLongitude, m_nEast) > 0)
        m_nEast = p_nLongitude;
}

void CWorldBounds::Inflate(int p_n)
{
    InflateLatitude(p_n);
    InflateLongitude(p_n);
}

void CWorldBounds::InflateLatitude(int p_n)
{
    m_nNorth = Sum32(m_nNorth, p_n);
    m_nSouth = Difference32(m_nSouth, p_n);
}

void CWorldBounds::InflateLongitude(int p_n)
{
    m_nWest = Difference32(m_nWest, p_n);
    m_nEast = Sum32(m_nEast, p_n);
}

CWorldPoint CWorldBounds::Corner(int p_nLatitude, int p_nLongitude)
{
    CWorldPoint pt;
    // Altitude and time are zero, and the point has no projection until ProjectedRect sets one.
    pt.Set(p_nLatitude, p_nLongitude, 0, 0);
    return pt;
}

CProjectedRect CWorldBounds::ProjectedRect(EProjection p_proj) const
{
    CWorldPoint apt[4] = {TopLeft(), TopRight(), BottomLeft(), BottomRight()};
    for (CWorldPoint& pt : apt)
        pt.SetProjection(p_proj);
    CProjectedRect rect;
    // The rectangle starts as the first corner alone and grows by the other three.
    rect.Set(apt[0], apt[0]);
    for (int i = 1; i < 4; ++i)
        rect.ExpandRect(apt[i]);
    return rect;
}
