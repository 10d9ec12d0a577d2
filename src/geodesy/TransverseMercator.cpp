/*
 * Projects latitude and longitude onto transverse Mercator grids and back, using series on the
 * GRS80 ellipsoid, and builds the NZTM, CITM and UTM4 conversions on them. WGS84ToTM and TMToWGS84
 * take degrees plus a central meridian in radians. The wrappers supply each grid's central
 * meridian, false origin and scale, test a window of accepted coordinates, and go through
 * DegreesToSemiCircles when semicircles are wanted. NZMG is reached through geographic
 * coordinates, in either direction.
 */
#include "geodesy/TransverseMercator.h"

#include "geodesy/NZMapGrid.h"
#include "geodesy/Projection.h"

#include <cmath>

namespace {

// GRS80.
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.006694380022900787;
constexpr double kA1MinusE2 = 6335439.327083875;
constexpr double kA0 = 0.9983242984445848;
constexpr double kA2 = 0.00251460707284482;
constexpr double kA4 = 2.6390466202308984e-6;
constexpr double kA6 = 3.4180461367752128e-9;
constexpr double kG = 6367449.145771047;
constexpr double kFoot2 = 0.0025188265967581894;
constexpr double kFoot4 = 3.700949071964019e-6;
constexpr double kFoot6 = 7.44781387721115e-9;
constexpr double kFoot8 = 1.703599357318598e-11;
constexpr double kRadiansToDegrees = 57.29577951308238;

constexpr double kNZTMCentralMeridian = 173.0 * 3.14159265358979 / 180.0;
constexpr int kNZTMFalseEasting = 1600000;
constexpr int kNZTMFalseNorthing = 10000000;
constexpr double kNZTMK0 = 0.9996;

constexpr double kUTM4CentralMeridian = -159.0 * 3.14159265358979 / 180.0;
constexpr int kUTM4FalseEasting = 500000;
constexpr int kUTM4FalseNorthing = 10000000;
constexpr double kUTM4K0 = 0.9996;

// These are the inclusive NZTM bounds the inverse accepts; coordinates outside are refused before
// any series runs.
bool InNZTMInverseWindow(int p_nEast, int p_nNorth)
{
    return p_nEast >= 883000 && p_nEast <= 2330000 && p_nNorth >= 4510000 && p_nNorth <= 6280000;
}

}  // namespace

void WGS84ToTM(double p_dLat, double p_dLon, int& p_nEast, int& p_nNorth, double p_dCentralMeridian,
               int p_nFalseEasting, int p_nFalseNorthing, double p_dK0)
{
    const double phi = p_dLat / kRadiansToDegrees;
    // w is the longitude from the central meridian in radians, so the central meridian must be in
    // radians while the inputs are in degrees.
    const double w = p_dLon / kRadiansToDegrees - p_dCentralMeridian;
    const double s = std::sin(phi), c = std::cos(phi), t = s / c;
    const double d = 1.0 - kE2 * s * s;
    const double nu = kA / std::sqrt(d);
    // ν/ρ = (1 - e²s²)/(1 - e²), without forming ρ.
    const double psi = d * (kA / kA1MinusE2);
    // sin 2φ, sin 4φ and sin 6φ from sin φ and cos φ: three fewer sine calls
    // on the hottest path of every map view, equal to within a few ulps.
    const double sin2 = 2 * s * c, cos2 = c * c - s * s;
    const double sin4 = 2 * sin2 * cos2, cos4 = cos2 * cos2 - sin2 * sin2;
    const double sin6 = sin4 * cos2 + cos4 * sin2;
    // m is the meridian distance from the equator to φ, and it is negative in the south.
    const double m = kA * (kA0 * phi - kA2 * sin2 + kA4 * sin4 - kA6 * sin6);

    const double w2 = w * w, w4 = w2 * w2, w6 = w4 * w2, w8 = w4 * w4;
    const double c2 = c * c, c3 = c2 * c, c4 = c2 * c2, c5 = c4 * c, c6 = c4 * c2, c7 = c6 * c;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;

    // The factorials as reciprocals: multiplications instead of divisions.
    constexpr double k1_2 = 1.0 / 2, k1_6 = 1.0 / 6, k1_24 = 1.0 / 24, k1_120 = 1.0 / 120, k1_720 = 1.0 / 720,
                     k1_5040 = 1.0 / 5040, k1_40320 = 1.0 / 40320;
    // Easting is odd in w and northing is even. On the central meridian w is 0, so east is exactly
    // the false easting (1600000 for NZTM) and north is k0·m plus the false northing, which is
    // below 10,000,000 south of the equator.
    const double dEast =
        p_dK0 * nu * w * c *
        (1 + w2 * k1_6 * c2 * (psi - t2) +
         w4 * k1_120 * c4 * (4 * psi3 * (1 - 6 * t2) + psi2 * (1 + 8 * t2) - 2 * psi * t2 + t4) +
         w6 * k1_5040 * c6 * (61 - 479 * t2 + 179 * t4 - t6));
    const double dNorth =
        p_dK0 *
        (m + nu * s *
                 (w2 * k1_2 * c + w4 * k1_24 * c3 * (4 * psi2 + psi - t2) +
                  w6 * k1_720 * c5 *
                      (8 * psi4 * (11 - 24 * t2) - 28 * psi3 * (1 - 6 * t2) + psi2 * (1 - 32 * t2) - 2 * psi * t2 + t4) +
                  w8 * k1_40320 * c7 * (1385 - 3111 * t2 + 543 * t4 - t6)));
    // The false origin is added in double before rounding, so sums beyond int32 reach
    // RoundGridCoordinate's clamp.
    p_nEast = RoundGridCoordinate(p_nFalseEasting + dEast);
    p_nNorth = RoundGridCoordinate(p_nFalseNorthing + dNorth);
}

void TMToWGS84(int p_nEast, int p_nNorth, double& p_dLat, double& p_dLon, double p_dCentralMeridian,
               int p_nFalseEasting, int p_nFalseNorthing, double p_dK0)
{
    // Differences in 64 bits: any two int32 values may meet here.
    const double dE = double(int64_t(p_nEast) - p_nFalseEasting);
    const double dN = double(int64_t(p_nNorth) - p_nFalseNorthing);
    // sigma is the scaled-back northing divided by kG, an angle in radians. The sine series turns
    // it into phi1, the latitude the corrections below are taken from.
    const double sigma = dN / p_dK0 / kG;
    const double phi1 = sigma + kFoot2 * std::sin(2 * sigma) + kFoot4 * std::sin(4 * sigma) +
                        kFoot6 * std::sin(6 * sigma) + kFoot8 * std::sin(8 * sigma);
    const double s = std::sin(phi1), t = std::tan(phi1);
    const double d = 1.0 - kE2 * s * s;
    const double nu = kA / std::sqrt(d);
    const double rho = kA1MinusE2 / (d * std::sqrt(d));
    const double psi = nu / rho;
    // x is the easting in units of k0·ν. At the false easting dE and x are 0, so phi equals phi1
    // and the longitude is the central meridian.
    const double x = dE / (p_dK0 * nu);

    const double x2 = x * x, x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2;
    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;

    const double phi =
        phi1 - (t / (p_dK0 * rho)) * dE *
                   (x / 2 - x3 / 24 * (-4 * psi2 + 9 * psi * (1 - t2) + 12 * t2) +
                    x5 / 720 *
                        (8 * psi4 * (11 - 24 * t2) - 12 * psi3 * (21 - 71 * t2) + 15 * psi2 * (15 - 98 * t2 + 15 * t4) +
                         180 * psi * (5 * t2 - 3 * t4) + 360 * t4) -
                    x7 / 40320 * (1385 + 3633 * t2 + 4095 * t4 + 1575 * t6));
    const double lambda =
        p_dCentralMeridian +
        1.0 / std::cos(phi1) *
            (x - x3 / 6 * (psi + 2 * t2) +
             x5 / 120 * (-4 * psi3 * (1 - 6 * t2) + psi2 * (9 - 68 * t2) + 72 * psi * t2 + 24 * t4) -
             x7 / 5040 * (61 + 662 * t2 + 1320 * t4 + 720 * t6));
    // Results are in degrees and are not checked here; callers test a window first or the values
    // afterward.
    p_dLat = phi * kRadiansToDegrees;
    p_dLon = lambda * kRadiansToDegrees;
}

void NZGD2000ToNZTM(double p_dLon, double p_dLat, int& p_nEast, int& p_nNorth)
{
    // Longitude comes first here but latitude first in WGS84ToTM. A position ValidNZCoords refuses
    // yields east and north of 0.
    if (!ValidNZCoords(p_dLat, p_dLon)) {
        p_nEast = p_nNorth = 0;
        return;
    }
    WGS84ToTM(p_dLat, p_dLon, p_nEast, p_nNorth, kNZTMCentralMeridian, kNZTMFalseEasting, kNZTMFalseNorthing,
              kNZTMK0);
}

bool NZTMToNZDG2000(int p_nEast, int p_nNorth, double& p_dLon, double& p_dLat)
{
    // Outside the window, false is returned and the outputs stay untouched.
    if (!InNZTMInverseWindow(p_nEast, p_nNorth))
        return false;
    TMToWGS84(p_nEast, p_nNorth, p_dLat, p_dLon, kNZTMCentralMeridian, kNZTMFalseEasting, kNZTMFalseNorthing,
              kNZTMK0);
    return true;
}

bool SemiCirclesToNZTM(int& p_nEast, int& p_nNorth, int p_nLon, int p_nLat)
{
    const double dLon = SemiCirclesToDegrees(p_nLon);
    const double dLat = SemiCirclesToDegrees(p_nLat);
    if (!ValidNZCoords(dLat, dLon))
        return false;
    NZGD2000ToNZTM(dLon, dLat, p_nEast, p_nNorth);
    return true;
}

bool NZTMToSemiCircles(int p_nEast, int p_nNorth, int& p_nLon, int& p_nLat)
{
    double dLon, dLat;
    if (!NZTMToNZDG2000(p_nEast, p_nNorth, dLon, dLat))
        return false;
    // The inverse result can still be refused here if it is non-finite or beyond ±90°; otherwise
    // the longitude is wrapped into (-180°, 180°].
    return DegreesToSemiCircles(dLat, dLon, p_nLat, p_nLon);
}

void NZMGToNZTM(int p_nEast, int p_nNorth, int& p_nNZEast, int& p_nNZNorth)
{
    double dLon, dLat;
    NZMGToWGS84(p_nEast, p_nNorth, dLon, dLat);
    // NZGD2000ToNZTM's check decides the outcome, and a position it refuses gives 0, 0.
    NZGD2000ToNZTM(dLon, dLat, p_nNZEast, p_nNZNorth);
}

void NZTMToNZMG(int p_nEast, int p_nNorth, int& p_nMGEast, int& p_nMGNorth)
{
    double dLon, dLat, dEast, dNorth;
    // Failure in either step gives 0, 0; on success the NZMG doubles are rounded with the same
    // rule as the other grids.
    if (!NZTMToNZDG2000(p_nEast, p_nNorth, dLon, dLat) || !WGS84ToNZMG(dEast, dNorth, dLon, dLat)) {
        p_nMGEast = p_nMGNorth = 0;
        return;
    }
    p_nMGEast = RoundGridCoordinate(dEast);
    p_nMGNorth = RoundGridCoordinate(dNorth);
}

bool NZGD2000ToCITM(double p_dLon, double p_dLat, int& p_nEast, int& p_nNorth)
{
    // No window is tested here and true is returned in every case; SemiCirclesToCITM tests its
    // window first.
    WGS84ToTM(p_dLat, p_dLon, p_nEast, p_nNorth, dCITMOriginLong, nCITMFalseEasting, nCITMFalseNorthing, dCITMK0);
    return true;
}

bool CITMToNZGD2000(int p_nEast, int p_nNorth, double& p_dLon, double& p_dLat)
{
    double dLat, dLon;
    TMToWGS84(p_nEast, p_nNorth, dLat, dLon, dCITMOriginLong, nCITMFalseEasting, nCITMFalseNorthing, dCITMK0);
    // The outputs are written only when the inverse gives finite values and a latitude within
    // ±90°.
    if (!std::isfinite(dLat) || !std::isfinite(dLon) || std::fabs(dLat) > 90.0)
        return false;
    p_dLat = dLat;
    p_dLon = dLon;
    return true;
}

bool SemiCirclesToCITM(int p_nLat, int p_nLon, int& p_nEast, int& p_nNorth)
{
    const double dLat = SemiCirclesToDegrees(p_nLat);
    const double dLon = SemiCirclesToDegrees(p_nLon);
    // A position outside these inclusive degree bounds (west longitudes negative) returns false
    // with the outputs untouched.
    if (!(dLat >= -45.0 && dLat <= -42.0 && dLon >= -178.0 && dLon <= -174.0))
        return false;
    return NZGD2000ToCITM(dLon, dLat, p_nEast, p_nNorth);
}

bool CITMToSemiCircles(int p_nEast, int p_nNorth, int& p_nLat, int& p_nLon)
{
    double dLon, dLat;
    if (!CITMToNZGD2000(p_nEast, p_nNorth, dLon, dLat))
        return false;
    return DegreesToSemiCircles(dLat, dLon, p_nLat, p_nLon);
}

bool SemiCirclesToUTM4(int p_nLat, int p_nLon, int& p_nEast, int& p_nNorth)
{
    const double dLat = SemiCirclesToDegrees(p_nLat);
    const double dLon = SemiCirclesToDegrees(p_nLon);
    // UTM4 follows the same pattern: outside latitude -23 to -17 or longitude -161 to -155, it
    // returns false without touching the outputs.
    if (!(dLat >= -23.0 && dLat <= -17.0 && dLon >= -161.0 && dLon <= -155.0))
        return false;
    WGS84ToTM(dLat, dLon, p_nEast, p_nNorth, kUTM4CentralMeridian, kUTM4FalseEasting, kUTM4FalseNorthing, kUTM4K0);
    return true;
}

bool UTM4ToSemiCircles(int p_nEast, int p_nNorth, int& p_nLat, int& p_nLon)
{
    // The inverse accepts eastings from 0 to 1,000,000 and northings from 7,000,000 to 8,000,000.
    // With a false northing of 10,000,000, these northings lie south of the equator.
    if (!(p_nEast >= 0 && p_nEast <= 1000000 && p_nNorth >= 7000000 && p_nNorth <= 8000000))
        return false;
    double dLat, dLon;
    TMToWGS84(p_nEast, p_nNorth, dLat, dLon, kUTM4CentralMeridian, kUTM4FalseEasting, kUTM4FalseNorthing, kUTM4K0);
    return DegreesToSemiCircles(dLat, dLon, p_nLat, p_nLon);
}
