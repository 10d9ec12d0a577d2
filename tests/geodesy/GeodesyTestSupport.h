#pragma once
// Small helpers the geodesy tests share.

#include "geodesy/WorldPoint.h"

#include <cmath>

namespace geodesytest {

// Degrees to semicircles as the system makes them: truncated toward zero.
inline int Semi(double p_dDegrees)
{
    return static_cast<int>(p_dDegrees * 11930464.711111112);
}

inline double Degrees(int p_nSemiCircles)
{
    return p_nSemiCircles * 180.0 / 2147483648.0;
}

// A position by its latitude and longitude in degrees, without a grid point.
inline CWorldPoint At(double p_dLat, double p_dLon, int p_nAltitude = 0, double p_dTime = 0)
{
    CWorldPoint pt;
    pt.Set(Semi(p_dLat), Semi(p_dLon), p_nAltitude, p_dTime);
    return pt;
}

// Distance on the ground between two nearby positions, metres.
inline double MetresApart(double p_dLat1, double p_dLon1, double p_dLat2, double p_dLon2)
{
    const double dMetresPerDegree = 111320.0;
    const double dNorth = (p_dLat1 - p_dLat2) * dMetresPerDegree;
    const double dEast = (p_dLon1 - p_dLon2) * dMetresPerDegree * std::cos(p_dLat1 * M_PI / 180.0);
    return std::hypot(dNorth, dEast);
}

}  // namespace geodesytest
