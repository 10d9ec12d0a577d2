/*
 * Projects NZGD49 latitude and longitude onto NZMG metres and back with series expansions, and
 * chains these with the datum shift to NZGD2000 degrees and semicircles. The forward path turns
 * the latitude difference into a real series, pairs it with the longitude difference as one
 * complex number and evaluates the complex B series. The real part of the result gives north and
 * the imaginary part east. The inverse starts from the C series, refines it with two Newton steps
 * on the B series, then the real D series recovers latitude. The window constants are shared by
 * the range tests and GetValidBounds.
 */
#include "geodesy/NZMapGrid.h"

#include "geodesy/DatumShift.h"

namespace {

constexpr double kSemiMajorAxis = 6378388.0;
constexpr double kOriginLat = -41.0;
constexpr double kOriginLon = 173.0;
constexpr double kFalseNorthing = 6023150.0;
constexpr double kFalseEasting = 2510000.0;
constexpr double kDegreesToRadians = 0.017453292519943278;
constexpr double kRadiansToDegrees = 57.29577951308238;
// Latitude differences run in units of 10^5 seconds of arc.
constexpr double kDegreesTo1e5Seconds = 0.036;
// The inverse of kDegreesTo1e5Seconds, 1 / 0.036.
constexpr double k1e5SecondsToDegrees = 27.77777777777778;

// The NZMG window, shared by InNZMGWindow, ValidProjectedCoords and GetValidBounds.
constexpr int kNZMGMinEast = 1800000;
constexpr int kNZMGMaxEast = 3100000;
constexpr int kNZMGMinNorth = 5080000;
constexpr int kNZMGMaxNorth = 6840000;

// The published NZMG coefficient tables.
constexpr double adA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                            -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};

// Turns the inverse's real part back into a latitude difference in 10^5-second units.
constexpr double dD[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                          0.007317,     0.01220,      0.00394,     -0.0013};

constexpr TComplex cplxB[6] = {
    TComplex(0.7557853228, 0.0),         TComplex(0.249204646, 0.003371507),
    TComplex(-0.001541739, 0.041058560), TComplex(-0.10162907, 0.01727609),
    TComplex(-0.26623489, -0.36249218),  TComplex(-0.6870983, -1.1651967)};

// n·Bn, the derivative of the B series (Newton denominator).
constexpr TComplex cplxB2[6] = {1.0 * cplxB[0], 2.0 * cplxB[1], 3.0 * cplxB[2],
                                4.0 * cplxB[3], 5.0 * cplxB[4], 6.0 * cplxB[5]};

// B1, then (n - 1)·Bn for n = 2 … 6 (Newton numerator, which skips the first).
constexpr TComplex cplxB1[6] = {cplxB[0],       1.0 * cplxB[1], 2.0 * cplxB[2],
                                3.0 * cplxB[3], 4.0 * cplxB[4], 5.0 * cplxB[5]};

constexpr TComplex cplxC1(1.3231270439, 0.0);
constexpr TComplex cplxC2(-0.577245789, -0.007809598);
constexpr TComplex cplxC3(0.508307513, -0.112208952);
constexpr TComplex cplxC4(-0.15094762, 0.18200602);
constexpr TComplex cplxC5(1.01418179, 1.64497696);
constexpr TComplex cplxC6(1.9660549, 2.5127645);

// Horner evaluation of p_x(c[0] + p_x(c[1] + … + p_x·c[n-1])).
TComplex ComplexSeries(TComplex const& p_x, TComplex const* p_ac, int p_n)
{
    // Computes Σ c[i]·x^(i+1): there is no constant term, and p_n must be at least 1.
    TComplex t = p_ac[p_n - 1];
    t.Multiply(p_x);
    for (int i = p_n - 2; i >= 0; --i) {
        t.Add(p_ac[i]);
        t.Multiply(p_x);
    }
    return t;
}

double RealSeries(double p_x, double const* p_ad, int p_n)
{
    // Same shape for real numbers, Σ a[i]·x^(i+1) with no constant term.
    double d = p_ad[p_n - 1] * p_x;
    for (int i = p_n - 2; i >= 0; --i)
        d = (p_ad[i] + d) * p_x;
    return d;
}

bool InNZMGWindow(double p_dEast, double p_dNorth)
{
    // Takes doubles so an unrounded coordinate can be tested against the same edges as the integer
    // test.
    return TruncatedWithin(p_dEast, kNZMGMinEast, kNZMGMaxEast) &&
           TruncatedWithin(p_dNorth, kNZMGMinNorth, kNZMGMaxNorth);
}

}  // namespace

bool ValidNZCoords(double p_dLat, double p_dLon)
{
    return p_dLat >= -49.0 && p_dLat <= -33.0 && p_dLon >= 164.0 && p_dLon <= 179.0;
}

bool ValidProjectedCoords(int p_nEast, int p_nNorth, EProjection p_proj)
{
    switch (p_proj) {
    case eProjNone:
    case eProjCITM:
        return true;
    case eProjNZMG:
        return p_nEast >= kNZMGMinEast && p_nEast <= kNZMGMaxEast && p_nNorth >= kNZMGMinNorth &&
               p_nNorth <= kNZMGMaxNorth;
    case eProjNZTM:
        return p_nEast >= 883000 && p_nEast <= 2524000 && p_nNorth >= 4510000 && p_nNorth <= 6280000;
    case eProjUTM4:
        return p_nEast >= 0 && p_nEast <= 1000000 && p_nNorth >= 7000000 && p_nNorth <= 8000000;
    }
    return false;
}

void GetValidBounds(int& p_nLeft, int& p_nTop, int& p_nRight, int& p_nBottom, EProjection p_proj)
{
    // Top is the largest north and bottom the smallest; for other projections the outputs keep
    // whatever the caller put in them.
    switch (p_proj) {
    case eProjNZMG:
        p_nLeft = kNZMGMinEast, p_nTop = kNZMGMaxNorth, p_nRight = kNZMGMaxEast, p_nBottom = kNZMGMinNorth;
        break;
    case eProjNZTM:
        p_nLeft = 883000, p_nTop = 6280000, p_nRight = 2330000, p_nBottom = 4510000;
        break;
    case eProjUTM4:
        p_nLeft = 0, p_nTop = 8000000, p_nRight = 1000000, p_nBottom = 7000000;
        break;
    default:
        break;
    }
}

bool NZGD49ToNZMG(double& p_dEast, double& p_dNorth, double p_dLon, double p_dLat)
{
    if (!ValidNZCoords(p_dLat, p_dLon))
        return false;
    // 3600 / 10^5 = 0.036, so latitude -41.5° gives dPhi = -0.5 × 0.036 = -0.018.
    const double dPhi = (p_dLat - kOriginLat) * kDegreesTo1e5Seconds;
    const double dPsi = RealSeries(dPhi, adA, 10);
    const double dLambda = (p_dLon - kOriginLon) * kDegreesToRadians;
    // The latitude series is the real part and the longitude difference in radians the imaginary
    // part; the result is scaled by the semi-major axis and offset by the false origin.
    const TComplex z = ComplexSeries(TComplex(dPsi, dLambda), cplxB, 6);
    p_dNorth = kFalseNorthing + kSemiMajorAxis * z.Real();
    p_dEast = kFalseEasting + kSemiMajorAxis * z.Imag();
    return true;
}

void NZMGToNZGD49(double p_dEast, double p_dNorth, double& p_dLon, double& p_dLat)
{
    if (!InNZMGWindow(p_dEast, p_dNorth)) {
        p_dLon = p_dLat = 0.0;
        return;
    }
    // Same layout as the forward result: north in the real part, east in the imaginary part.
    const TComplex z((p_dNorth - kFalseNorthing) / kSemiMajorAxis, (p_dEast - kFalseEasting) / kSemiMajorAxis);
    static constexpr TComplex acC[6] = {cplxC1, cplxC2, cplxC3, cplxC4, cplxC5, cplxC6};
    TComplex theta = ComplexSeries(z, acC, 6);
    // Two Newton-Raphson steps are within a millimetre over the whole window.
    for (int nStep = 0; nStep < 2; ++nStep) {
        // Newton step for Σ Bn·θ^n = z: θ - f/f' equals (Σ (n-1)·Bn·θ^n + z) / Σ n·Bn·θ^(n-1). The
        // series starts at cplxB1[1] = B2, and the extra multiply by θ lifts its powers to θ^2 …
        // θ^6.
        TComplex num = ComplexSeries(theta, cplxB1 + 1, 5);
        num.Multiply(theta);
        num.Add(z);
        // The derivative: 2B2·θ + … + 6B6·θ^5 from the series, with B1 added as its constant term.
        TComplex den = ComplexSeries(theta, cplxB2 + 1, 5);
        den.Add(cplxB2[0]);
        theta = num / den;
    }
    const double dPhi = RealSeries(theta.Real(), dD, 9);
    p_dLat = kOriginLat + dPhi * k1e5SecondsToDegrees;
    // The imaginary part is already the longitude difference in radians.
    p_dLon = kOriginLon + theta.Imag() * kRadiansToDegrees;
}

bool WGS84ToNZMG(double& p_dEast, double& p_dNorth, double p_dLon, double p_dLat)
{
    if (!ValidNZCoords(p_dLat, p_dLon))
        return false;
    double dLat49, dLon49;
    // The shift takes latitude first, unlike this function's own argument order.
    ShiftNZGD2000ToNZGD49(p_dLat, p_dLon, dLat49, dLon49);
    // The shift can carry a position on the window's edge outside it.
    return NZGD49ToNZMG(p_dEast, p_dNorth, dLon49, dLat49);
}

void NZMGToWGS84(double p_dEast, double p_dNorth, double& p_dLon, double& p_dLat)
{
    if (!InNZMGWindow(p_dEast, p_dNorth)) {
        p_dLon = p_dLat = 0.0;
        return;
    }
    double dLon49, dLat49;
    NZMGToNZGD49(p_dEast, p_dNorth, dLon49, dLat49);
    // NZMGToNZGD49 yields longitude first, while the shift takes latitude first.
    ShiftNZGD49ToNZGD2000(dLat49, dLon49, p_dLat, p_dLon);
}

bool SemiCirclesToNZMG(int& p_nEast, int& p_nNorth, int p_nLon, int p_nLat)
{
    const double dLon = SemiCirclesToDegrees(p_nLon);
    const double dLat = SemiCirclesToDegrees(p_nLat);
    // Tested on the NZGD2000 degrees before any conversion; WGS84ToNZMG then repeats the test on
    // the same degrees and NZGD49ToNZMG on the shifted ones.
    if (!ValidNZCoords(dLat, dLon))
        return false;
    double dEast, dNorth;
    if (!WGS84ToNZMG(dEast, dNorth, dLon, dLat))
        return false;
    // The outputs are written only after both conversions succeed.
    p_nEast = RoundGridCoordinate(dEast);
    p_nNorth = RoundGridCoordinate(dNorth);
    return true;
}

bool NZMGToSemiCircles(int p_nEast, int p_nNorth, int& p_nLon, int& p_nLat)
{
    // The integer window test runs first, so NZMGToWGS84's own window test does not set both
    // outputs to 0 here.
    if (!ValidProjectedCoords(p_nEast, p_nNorth, eProjNZMG))
        return false;
    double dLon, dLat;
    NZMGToWGS84(p_nEast, p_nNorth, dLon, dLat);
    // Its result is this function's result; latitude is passed first.
    return DegreesToSemiCircles(dLat, dLon, p_nLat, p_nLon);
}
