// The azimuth of the geodesic between two places, by Vincenty's inverse
// method on the GRS80 ellipsoid (NZGD2000's; WGS84's differs by far less
// than the tenth of a degree bearings are shown in). Where the iteration
// does not settle (places nearly opposite on the globe) the great-circle
// azimuth on the sphere is taken.
#include "geodesy/WorldPoint.h"

#include <cmath>
#include <numbers>

namespace {

// GRS80's flattening.
constexpr double kF = 1 / 298.257222101;
constexpr double kDegree = std::numbers::pi / 180;

double SphericalAzimuth(double p_dLat1, double p_dLat2, double p_dDLon)
{
    return std::atan2(std::sin(p_dDLon) * std::cos(p_dLat2),
                      std::cos(p_dLat1) * std::sin(p_dLat2) - std::sin(p_dLat1) * std::cos(p_dLat2) * std::cos(p_dDLon));
}

// Radians, clockwise from north.
double GeodesicAzimuth(double p_dLat1, double p_dLon1, double p_dLat2, double p_dLon2)
{
    const double dL = std::remainder(p_dLon2 - p_dLon1, 2 * std::numbers::pi);
    const double dU1 = std::atan((1 - kF) * std::tan(p_dLat1));
    const double dU2 = std::atan((1 - kF) * std::tan(p_dLat2));
    const double dSinU1 = std::sin(dU1), dCosU1 = std::cos(dU1);
    const double dSinU2 = std::sin(dU2), dCosU2 = std::cos(dU2);
    double dLambda = dL;
    for (int i = 0; i < 200; ++i) {
        const double dSinLambda = std::sin(dLambda), dCosLambda = std::cos(dLambda);
        const double dSinSigma = std::hypot(dCosU2 * dSinLambda, dCosU1 * dSinU2 - dSinU1 * dCosU2 * dCosLambda);
        if (dSinSigma == 0)
            return 0;  // the same place
        const double dCosSigma = dSinU1 * dSinU2 + dCosU1 * dCosU2 * dCosLambda;
        const double dSigma = std::atan2(dSinSigma, dCosSigma);
        const double dSinAlpha = dCosU1 * dCosU2 * dSinLambda / dSinSigma;
        const double dCos2Alpha = 1 - dSinAlpha * dSinAlpha;
        const double dCos2SigmaM = dCos2Alpha != 0 ? dCosSigma - 2 * dSinU1 * dSinU2 / dCos2Alpha : 0;
        const double dC = kF / 16 * dCos2Alpha * (4 + kF * (4 - 3 * dCos2Alpha));
        const double dLast = dLambda;
        dLambda = dL + (1 - dC) * kF * dSinAlpha *
                           (dSigma + dC * dSinSigma * (dCos2SigmaM + dC * dCosSigma * (-1 + 2 * dCos2SigmaM * dCos2SigmaM)));
        if (std::fabs(dLambda - dLast) < 1e-12)
            return std::atan2(dCosU2 * std::sin(dLambda), dCosU1 * dSinU2 - dSinU1 * dCosU2 * std::cos(dLambda));
    }
    return SphericalAzimuth(p_dLat1, p_dLat2, dL);
}

}  // namespace

double CWorldPoint::TrueBearing(CWorldPoint const& p_pt) const
{
    double dDegrees = GeodesicAzimuth(LatitudeAsDegrees() * kDegree, LongitudeAsDegrees() * kDegree,
                                      p_pt.LatitudeAsDegrees() * kDegree, p_pt.LongitudeAsDegrees() * kDegree) /
                      kDegree;
    if (dDegrees < 0)
        dDegrees += 360;
    return dDegrees >= 360 ? dDegrees - 360 : dDegrees;
}
