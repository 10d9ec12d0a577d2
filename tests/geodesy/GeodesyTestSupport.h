#pragma once
// Small helpers the geodesy tests share.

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

// Distance on the ground between two nearby positions, metres.
inline double MetresApart(double p_dLat1, double p_dLon1, double p_dLat2, double p_dLon2)
{
    const double dMetresPerDegree = 111320.0;
    const double dNorth = (p_dLat1 - p_dLat2) * dMetresPerDegree;
    const double dEast = (p_dLon1 - p_dLon2) * dMetresPerDegree * std::cos(p_dLat1 * M_PI / 180.0);
    return std::hypot(dNorth, dEast);
}

}  // namespace geodesytest
