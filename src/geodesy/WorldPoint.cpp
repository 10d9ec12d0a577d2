/*
 * Implements a position held twice: latitude/longitude in semicircles, and east/north in one grid
 * derived from them. Set drops the grid position. SetProjection derives it through the grid
 * conversions. SetFromProjectedCoordinates and OffsetProjected go the other way and update both
 * halves only when the conversion succeeds. Distances are measured on semicircles or in grid
 * metres. CompareSemiCircles orders angles across the 180° meridian.
 */
#include "geodesy/WorldPoint.h"

#include "foundation/Query.h"

#include "geodesy/NZMapGrid.h"
#include "geodesy/TransverseMercator.h"

#include <cmath>
#include <cstdlib>
#include <limits>

char const* const CWorldPoint::FriendlyProjection[5] = {"None", "NZMG", "NZTM", "UTM4", "CITM"};

void CWorldPoint::Set(int p_nLatitude, int p_nLongitude, int p_nAltitude, double p_dTime)
{
    m_nLatitude = p_nLatitude;
    m_nLongitude = p_nLongitude;
    m_nAltitude = p_nAltitude;
    m_dTime = p_dTime;
    // Clearing the projection makes the next SetProjection recompute instead of returning early
    // with a stale grid position.
    m_nEast = m_nNorth = 0;
    m_proj = eProjNone;
}

void CWorldPoint::Set(CWorldPoint& p_pt1, CWorldPoint& p_pt2)
{
    // Sums are widened to 64 bits so two large coordinates cannot overflow; division truncates
    // toward zero, e.g. east 5 and 8 give 6, -5 and -8 give -6.
    const int nEast = static_cast<int>((int64_t(p_pt1.m_nEast) + p_pt2.m_nEast) / 2);
    const int nNorth = static_cast<int>((int64_t(p_pt1.m_nNorth) + p_pt2.m_nNorth) / 2);
    const int nAltitude = static_cast<int>((int64_t(p_pt1.m_nAltitude) + p_pt2.m_nAltitude) / 2);
    const double dTime = (p_pt1.m_dTime + p_pt2.m_dTime) / 2;
    // The midpoint is taken in p_pt1's grid and converted back to semicircles from there.
    SetFromProjectedCoordinates(nEast, nNorth, nAltitude, dTime, p_pt1.m_proj);
}

bool CWorldPoint::SetProjection(EProjection p_proj)
{
    if (p_proj == m_proj)
        return true;
    bool bOk = false;
    switch (p_proj) {
    case eProjNone:
        bOk = true;
        m_nEast = m_nNorth = 0;
        break;
    case eProjNZMG:
        // NZMG and NZTM take east, north, longitude, latitude; UTM4 and CITM take latitude and
        // longitude first and the grid outputs last.
        bOk = SemiCirclesToNZMG(m_nEast, m_nNorth, m_nLongitude, m_nLatitude);
        break;
    case eProjNZTM:
        bOk = SemiCirclesToNZTM(m_nEast, m_nNorth, m_nLongitude, m_nLatitude);
        break;
    case eProjUTM4:
        bOk = SemiCirclesToUTM4(m_nLatitude, m_nLongitude, m_nEast, m_nNorth);
        break;
    case eProjCITM:
        bOk = SemiCirclesToCITM(m_nLatitude, m_nLongitude, m_nEast, m_nNorth);
        break;
    }
    if (bOk) {
        m_proj = p_proj;
        return true;
    }
    // Keeping the old projection here would let a later SetProjection to it
    // report success at 0, 0.
    m_nEast = m_nNorth = 0;
    m_proj = eProjNone;
    return false;
}

bool CWorldPoint::SetFromProjectedCoordinates(int p_nEast, int p_nNorth, int p_nAltitude, double p_dTime,
                                              EProjection p_proj)
{
    m_nAltitude = p_nAltitude;
    m_dTime = p_dTime;
    int nLat = 0, nLon = 0;
    bool bOk = false;
    switch (p_proj) {
    case eProjNZMG:
        bOk = NZMGToSemiCircles(p_nEast, p_nNorth, nLon, nLat);
        break;
    case eProjNZTM:
        bOk = NZTMToSemiCircles(p_nEast, p_nNorth, nLon, nLat);
        break;
    case eProjUTM4:
        bOk = UTM4ToSemiCircles(p_nEast, p_nNorth, nLat, nLon);
        break;
    case eProjCITM:
        bOk = CITMToSemiCircles(p_nEast, p_nNorth, nLat, nLon);
        break;
    // No grid means no conversion: bOk stays false and the position and projection stay as they
    // were.
    case eProjNone:
        break;
    }
    if (!bOk)
        return false;
    m_nLatitude = nLat;
    m_nLongitude = nLon;
    m_nEast = p_nEast;
    m_nNorth = p_nNorth;
    m_proj = p_proj;
    return true;
}

bool CWorldPoint::OffsetProjected(int p_nDEast, int p_nDNorth)
{
    if (m_proj == eProjNone)
        return false;
    return SetFromProjectedCoordinates(Sum32(m_nEast, p_nDEast), Sum32(m_nNorth, p_nDNorth), m_nAltitude, m_dTime,
                                       m_proj);
}

double CWorldPoint::SemiCircleDistanceSqrd(CWorldPoint const& p_pt) const
{
    // One formula for the whole system: the table queries measure proximity with it too.
    return SemiCircleChordDistanceSqrd(m_nLatitude, m_nLongitude, p_pt.m_nLatitude, p_pt.m_nLongitude);
}

double CWorldPoint::SemiCircleDistance(CWorldPoint const& p_pt) const
{
    return std::sqrt(SemiCircleDistanceSqrd(p_pt));
}

double CWorldPoint::ProjectedDistance(CWorldPoint const& p_pt) const
{
    return ProjectedPoint().Distance(p_pt.ProjectedPoint());
}

double CWorldPoint::ProjectedDistance(CProjectedPoint const& p_pt) const
{
    return ProjectedPoint().Distance(p_pt);
}

int64_t CWorldPoint::ProjectedDistanceSqrd(CProjectedPoint const& p_pt) const
{
    // A point without a grid reports the largest int64, so it compares farther than any real
    // squared distance.
    if (m_proj == eProjNone)
        return std::numeric_limits<int64_t>::max();
    return ProjectedPoint().DistanceSqrd(p_pt);
}

int64_t CWorldPoint::ProjectedDistanceSqrd(CWorldPoint const& p_pt) const
{
    return ProjectedPoint().DistanceSqrd(p_pt.ProjectedPoint());
}

double CWorldPoint::Angle(CWorldPoint const& p_pt) const
{
    return ProjectedPoint().Angle(p_pt.ProjectedPoint());
}

bool CWorldPoint::VeryClose(CWorldPoint const& p_pt) const
{
    // Both axes must differ by less than 10 semicircles, e.g. differences of 9 and -9 pass and 10
    // fails.
    return std::llabs(Difference32(m_nLatitude, p_pt.m_nLatitude)) < 10 &&
           std::llabs(Difference32(m_nLongitude, p_pt.m_nLongitude)) < 10;
}

long CompareSemiCircles(long p_a, long p_b)
{
    // Same sign: the plain difference, whose sign gives the order.
    if ((p_a >= 0) == (p_b >= 0))
        return p_a - p_b;
    // Opposite signs: a gap below 2147483648 orders them plainly, negative first; a wider gap
    // means the short way crosses the 180° meridian, so the positive one counts as smaller. E.g.
    // 100 against -100 gives gap 200, result 1; 2000000000 against -2000000000 gives gap
    // 4000000000, result -1.
    const long d = p_a > p_b ? p_a - p_b : p_b - p_a;
    if (d < 2147483648L)
        return p_a < 0 ? -1 : 1;
    return p_a > 0 ? -1 : 1;
}
