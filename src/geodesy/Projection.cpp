/*
 * Converts degrees to stored semicircles, after refusing bad latitudes and wrapping the longitude.
 */
#include "geodesy/Projection.h"

#include <cmath>
#include <limits>

bool DegreesToSemiCircles(double p_dLat, double p_dLon, int& p_nLat, int& p_nLon)
{
    if (!std::isfinite(p_dLat) || !std::isfinite(p_dLon) || p_dLat > 90.0 || p_dLat < -90.0)
        return false;
    if (p_dLon > 180.0 || p_dLon <= -180.0) {
        // fmod keeps the dividend's sign, so 190 becomes -170 and -190 becomes 170 after the
        // adjustment.
        p_dLon = std::fmod(p_dLon, 360.0);
        if (p_dLon > 180.0)
            p_dLon -= 360.0;
        else if (p_dLon <= -180.0)
            p_dLon += 360.0;
    }
    const double dLon = p_dLon * kSemiCirclesPerDegree;
    p_nLat = static_cast<int>(p_dLat * kSemiCirclesPerDegree);
    // 180° is a hair above 2^31 semicircles; it is the meridian of -2^31.
    p_nLon = dLon >= 2147483648.0 ? std::numeric_limits<int>::min() : static_cast<int>(dLon);
    return true;
}
