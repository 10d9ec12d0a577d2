/*
 * Computes distances and directions between grid points from wrapped 32-bit coordinate
 * differences, and formats a point as text.
 */
#include "geodesy/ProjectedPoint.h"

#include <cmath>

double GridAngle(double p_dEast, double p_dNorth)
{
    // atan of the absolute slope gives the first-quadrant angle. A west vector mirrors it to π - d
    // and a south vector negates it, so (-1, -1) gives -3π/4 and (-1, 0) gives π.
    double d = p_dEast == 0 ? 1.570796326794895 : std::atan(dabs(p_dNorth / p_dEast));
    if (p_dEast < 0)
        d = 3.14159265358979 - d;
    if (p_dNorth < 0)
        d = -d;
    return d;
}

double CProjectedPoint::Distance(CProjectedPoint const& p_pt) const
{
    const double dE = Difference32(m_nEast, p_pt.m_nEast);
    const double dN = Difference32(m_nNorth, p_pt.m_nNorth);
    return std::sqrt(dE * dE + dN * dN);
}

int64_t CProjectedPoint::DistanceSqrd(CProjectedPoint const& p_pt) const
{
    return SquaredLength(Difference32(m_nEast, p_pt.m_nEast), Difference32(m_nNorth, p_pt.m_nNorth));
}

double CProjectedPoint::Angle(CProjectedPoint const& p_pt) const
{
    return GridAngle(Difference32(p_pt.m_nEast, m_nEast), Difference32(p_pt.m_nNorth, m_nNorth));
}

CAsciiString CProjectedPoint::FriendlyCoords(char const* p_szPrefix) const
{
    CAsciiString str(p_szPrefix);
    str.Format(" E%.7u N%.7u", m_nEast, m_nNorth);
    return str;
}
