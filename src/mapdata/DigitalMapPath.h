#pragma once
// The point list of a vector map feature (a line, or one ring of a polygon),
// with the geometry that drawing, hit tests and label placement rely on.
// Coordinates are whole metres east and north of the series' grid.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"

#include <memory>

// A vertex; the values are whole metres kept as doubles.
class CDigitalMapPoint {
public:
    CDigitalMapPoint() : m_dEast(0), m_dNorth(0) {}
    CDigitalMapPoint(int p_nEast, int p_nNorth) : m_dEast(p_nEast), m_dNorth(p_nNorth) {}

    int East() const { return static_cast<int>(m_dEast); }
    int North() const { return static_cast<int>(m_dNorth); }
    void SetEast(int p_nEast) { m_dEast = p_nEast; }
    void SetNorth(int p_nNorth) { m_dNorth = p_nNorth; }
    void Set(int p_nEast, int p_nNorth)
    {
        m_dEast = p_nEast;
        m_dNorth = p_nNorth;
    }

    // dE² + dN²; a square beyond the int range (points more than ~46 km apart)
    // answers INT_MAX instead of wrapping.
    int DistanceSqrd(CDigitalMapPoint const* p_pPoint) const;
    double Distance(CDigitalMapPoint const* p_pPoint) const;
    bool operator==(CDigitalMapPoint const& p_pt) const { return m_dEast == p_pt.m_dEast && m_dNorth == p_pt.m_dNorth; }
    // Radians from east toward north, in (-π, π]; equal points give π/2.
    double Angle(CDigitalMapPoint const* p_pPoint) const;
    // Within a square of ±p_nTolerance metres.
    bool Nearby(CDigitalMapPoint const* p_pPoint, int p_nTolerance) const;

private:
    double m_dEast;
    double m_dNorth;
};

class CDigitalMapPath {
public:
    // Room for p_nCount points at (0, 0), set afterwards with SetPoint.
    explicit CDigitalMapPath(int p_nCount);
    // Copies the points; the bounds are computed again on request.
    CDigitalMapPath(CDigitalMapPath const& p_path);
    CDigitalMapPath& operator=(CDigitalMapPath const&) = delete;
    ~CDigitalMapPath();

    // Indexes are not checked: they must lie in 0 … Count() − 1.
    void SetPoint(int p_i, int p_nEast, int p_nNorth) { m_apt[p_i].Set(p_nEast, p_nNorth); }
    int Count() const { return m_nCount; }
    CDigitalMapPoint* Points() const { return m_apt.get(); }
    CDigitalMapPoint* Point(int p_i) const { return &m_apt[p_i]; }
    CDigitalMapPoint* Start() const { return &m_apt[0]; }
    CDigitalMapPoint* End() const { return &m_apt[m_nCount - 1]; }
    int East(int p_i) const { return m_apt[p_i].East(); }
    int North(int p_i) const { return m_apt[p_i].North(); }

    void Assign(CDigitalMapPath const* p_pSource);
    void Assign(CProjectedPath const* p_pSource);
    // The four corners from the top left, clockwise.
    void Assign(CProjectedRect const& p_rect);

    void CalculateBounds();
    // Computes the bounds first while their width is 0.
    CProjectedRect* ProjectedBounds();
    // The smaller side of the bounds, cached once it is not 0.
    int MinDimension();

    // Even-odd rule on the path taken as a closed ring. A point on a vertex is
    // inside, one on a horizontal edge outside; one on any other edge counts
    // that edge as crossed (the right side of a square is in, the left out).
    bool PointInPolygon(int p_nEast, int p_nNorth) const;
    bool PointInPolygon(CProjectedPoint const& p_pt) const { return PointInPolygon(p_pt.East(), p_pt.North()); }
    // Every point of the other path lies inside this ring.
    bool Contains(CDigitalMapPath const* p_pOther) const;
    // How many points of this path lie inside the other ring.
    int PointCountIn(CDigitalMapPath const* p_pOther) const;
    // Whether the two rings overlap: a vertex inside the other or crossing edges.
    bool Intersects(CDigitalMapPath* p_pOther);
    // Whether two segments meet; touching ends count, parallel ones never do.
    static bool SegmentIntersects(int p_x1, int p_y1, int p_x2, int p_y2, int p_x3, int p_y3, int p_x4, int p_y4);
    // Where the line through p1, p2 crosses the line through p3, p4; parallel
    // lines give the midpoint of p2 and p3. The caller deletes the point.
    static CDigitalMapPoint* SegmentIntersection(CDigitalMapPoint const* p_p1, CDigitalMapPoint const* p_p2,
        CDigitalMapPoint const* p_p3, CDigitalMapPoint const* p_p4);
    // The mean of the vertices (not the centre of the area); (0, 0) when empty.
    CProjectedPoint Centroid() const;

    // New paths that the caller deletes.
    // Drops points closer than p_nTolerance to the last kept one; the first
    // and the last point stay.
    CDigitalMapPath* TrimDetails(int p_nTolerance) const;
    // A parallel line p_nDistance to the right of the direction of travel
    // (left when negative), with one point for each point of this path. Points
    // repeated in a row share one offset point; a path with fewer than two
    // distinct points is copied unchanged.
    CDigitalMapPath* CreateOffsetPath(int p_nDistance) const;
    // One point per segment: its midpoint moved p_nDistance to the right. A
    // segment of length 0 keeps its midpoint where it is.
    CDigitalMapPath* CreateMidpointOffsetPath(int p_nDistance) const;

private:
    void Resize(int p_nCount);

    std::unique_ptr<CDigitalMapPoint[]> m_apt;
    CProjectedRect m_rectBounds;
    int m_nCount;
    int m_nMinDimension;
};
