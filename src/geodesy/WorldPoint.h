#pragma once
// A position on the earth: NZGD2000/WGS84 latitude and longitude in int32
// semicircles, the same position in integer metres of one map grid, an
// altitude and a time. The system's value type for every position.

#include "geodesy/ProjectedPoint.h"
#include "geodesy/Projection.h"

#include <cmath>
#include <cstdint>

// A point's time is a day count since 1899-12-30; counts of this many days or
// fewer mean "no time" (the stored files' convention).
constexpr double kNoTimeLimit = 30000;

// Whether a day count is a time: a number above kNoTimeLimit.
inline bool IsTime(double p_dDays)
{
    return std::isfinite(p_dDays) && p_dDays > kNoTimeLimit;
}

class COrografOptions;
enum EDisplayFormat : int32_t;
class CXmlObject;
class CXmlObjectCollection;

class CWorldPoint {
public:
    // Display names of the projections, by EProjection value.
    static char const* const FriendlyProjection[5];

    int North() const { return m_nNorth; }
    int East() const { return m_nEast; }
    int Altitude() const { return m_nAltitude; }
    int Longitude() const { return m_nLongitude; }
    int Latitude() const { return m_nLatitude; }
    EProjection Projection() const { return m_proj; }
    // Days since 1899-12-30; see IsTime for the counts that mean no time.
    double Time() const { return m_dTime; }
    bool HasTime() const { return IsTime(m_dTime); }
    void SetAltitude(int p_nAltitude) { m_nAltitude = p_nAltitude; }
    void SetTime(double p_dTime) { m_dTime = p_dTime; }
    CProjectedPoint ProjectedPoint() const { return CProjectedPoint(m_nEast, m_nNorth); }

    // Latitude first; the point has no projection afterwards (east = north = 0).
    void Set(int p_nLatitude, int p_nLongitude, int p_nAltitude, double p_dTime);
    void Set(CWorldPoint const& p_pt) { *this = p_pt; }
    // The midpoint of two points in the first one's grid (and their mean
    // altitude and time), through SetFromProjectedCoordinates.
    void Set(CWorldPoint& p_pt1, CWorldPoint& p_pt2);

    // Derives east and north in p_proj from latitude and longitude. A position
    // outside the grid's window leaves the point without projection, at 0, 0.
    bool SetProjection(EProjection p_proj);
    // Derives latitude and longitude from grid coordinates. Altitude and time
    // are stored whatever happens; on refusal nothing else changes.
    bool SetFromProjectedCoordinates(int p_nEast, int p_nNorth, int p_nAltitude, double p_dTime, EProjection p_proj);
    bool SetFromProjectedCoordinates(CProjectedPoint p_pt, int p_nAltitude, double p_dTime, EProjection p_proj)
    {
        return SetFromProjectedCoordinates(p_pt.East(), p_pt.North(), p_nAltitude, p_dTime, p_proj);
    }
    // Moves the point in its grid; refused without a projection.
    bool OffsetProjected(int p_nDEast, int p_nDNorth);

    // Straight line through a sphere of radius 6378135 m (not the arc), squared.
    double SemiCircleDistanceSqrd(CWorldPoint const& p_pt) const;
    double SemiCircleDistance(CWorldPoint const& p_pt) const;
    // In the grid; the two projections are not compared.
    double ProjectedDistance(CWorldPoint const& p_pt) const;
    double ProjectedDistance(CProjectedPoint const& p_pt) const;
    // The largest int64 when this point has no projection.
    int64_t ProjectedDistanceSqrd(CProjectedPoint const& p_pt) const;
    int64_t ProjectedDistanceSqrd(CWorldPoint const& p_pt) const;
    double Angle(CWorldPoint const& p_pt) const;
    // The true bearing to the point: the azimuth here of the geodesic on
    // the GRS80 ellipsoid, in degrees clockwise from true north, in
    // [0, 360); 0 for the same place (Geodesic.cpp).
    double TrueBearing(CWorldPoint const& p_pt) const;
    // Less than 10 semicircles apart in latitude and in longitude.
    bool VeryClose(CWorldPoint const& p_pt) const;
    double LatitudeAsDegrees() const { return SemiCirclesToDegrees(m_nLatitude); }
    double LongitudeAsDegrees() const { return SemiCirclesToDegrees(m_nLongitude); }

    // The XML form: a "Point" collection of one object, owned by the caller;
    // the grid name has no effect.
    CXmlObjectCollection* AsXmlObjectCollection(char const* p_szGrid) const;
    // An empty or missing collection leaves the point unchanged.
    void LoadFromXmlObjectCollection(CXmlObjectCollection* p_pCollection, EProjection p_proj);
    // With a projection, "E" and "N" are read as grid coordinates; without,
    // "LA" and "LO" in degrees, and east and north stay as they were. False
    // when the position is refused (outside the grid, beyond ±90° or ±180°,
    // or not a number).
    bool LoadFromXmlObject(CXmlObject* p_pObject, EProjection p_proj);

    // Display texts (CoordinateDisplay.cpp). The grid form: the projection's
    // name and " E%.7d N%.7d"; empty without a projection.
    CAsciiString FriendlyCoords() const;
    // Longitude and latitude on one line after the datum word, in the
    // options' latitude/longitude format.
    CAsciiString EllipsoidFriendlyCoords(COrografOptions const* p_pOptions) const;
    // Longitude and latitude as two fields, NZGD49 values for NZMG; both empty
    // when the datum grid cannot shift the position.
    void EllipsoidCoordsToString(EProjection p_proj, CAsciiString* p_pstrLon, CAsciiString* p_pstrLat,
                                 COrografOptions const* p_pOptions) const;
    // The two fields of a display format; a grid format moves this point into
    // that grid. Fields are left as they were where there is nothing to show:
    // outside the format's window, so every text written reads back.
    void ConvertToDisplay(EDisplayFormat p_format, CAsciiString* p_pstrEast, CAsciiString* p_pstrNorth,
                          COrografOptions const* p_pOptions);
    // The status-bar line; the caller owns the new text.
    CAsciiString* StatusBarText(int p_nAltitude, COrografOptions const* p_pOptions) const;

private:
    int m_nNorth = 0;
    int m_nEast = 0;
    int m_nAltitude = 0;
    double m_dTime = 0;
    int m_nLongitude = 0;
    int m_nLatitude = 0;
    EProjection m_proj = eProjNone;
};

// Orders two semicircle angles by sign of the result, the short way round:
// across the 180° meridian, 179° E comes before 179° W.
long CompareSemiCircles(long p_a, long p_b);
