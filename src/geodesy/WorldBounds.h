#pragma once
// A latitude/longitude box in semicircles that grows point by point and
// understands the 180° meridian: a box grown across it has west > east.

#include "geodesy/ProjectedRect.h"
#include "geodesy/WorldPoint.h"

class CWorldBounds {
public:
    CWorldBounds() = default;
    // Note the order: west, north, east, south.
    CWorldBounds(int p_nWest, int p_nNorth, int p_nEast, int p_nSouth)
        : m_nWest(p_nWest), m_nEast(p_nEast), m_nNorth(p_nNorth), m_nSouth(p_nSouth)
    {
    }
    explicit CWorldBounds(CWorldPoint& p_pt)
        : m_nWest(p_pt.Longitude()), m_nEast(p_pt.Longitude()), m_nNorth(p_pt.Latitude()), m_nSouth(p_pt.Latitude())
    {
    }

    int Left() const { return m_nWest; }
    int Right() const { return m_nEast; }
    int Top() const { return m_nNorth; }
    int Bottom() const { return m_nSouth; }

    // Plain comparisons, edges inclusive, no allowance for the 180° meridian.
    bool Contains(CWorldPoint& p_pt) const;
    void Expand(CWorldPoint& p_pt);
    void ExpandLatitude(int p_nLatitude);
    void ExpandLongitude(int p_nLongitude);
    void Inflate(int p_n);
    void InflateLatitude(int p_n);
    void InflateLongitude(int p_n);

    CWorldPoint TopLeft() const { return Corner(m_nNorth, m_nWest); }
    CWorldPoint TopRight() const { return Corner(m_nNorth, m_nEast); }
    CWorldPoint BottomRight() const { return Corner(m_nSouth, m_nEast); }
    CWorldPoint BottomLeft() const { return Corner(m_nSouth, m_nWest); }

    // The grid rectangle around the four corners; a corner the grid cannot
    // take counts as 0, 0.
    CProjectedRect ProjectedRect(EProjection p_proj) const;

private:
    static CWorldPoint Corner(int p_nLatitude, int p_nLongitude);

    int m_nWest = 0;
    int m_nEast = 0;
    int m_nNorth = 0;
    int m_nSouth = 0;
};
