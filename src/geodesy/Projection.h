#pragma once
// The map grids a position can be expressed in, and the steps between degrees
// and the int32 semicircles (2^31 is 180°) in which positions are stored.

#include <cstdint>

// Stored as int32 in state files and feature records.
enum EProjection : int32_t {
    eProjNone = 0,
    eProjNZMG = 1,
    eProjNZTM = 2,
    eProjUTM4 = 3,
    eProjCITM = 4,
};

// Degrees per semicircle and semicircles per degree, as every conversion uses them.
constexpr double kDegreesPerSemiCircle = 180.0 / 2147483648.0;
constexpr double kSemiCirclesPerDegree = 11930464.711111112;

inline double SemiCirclesToDegrees(int p_nSemiCircles)
{
    return p_nSemiCircles * kDegreesPerSemiCircle;
}

// Degrees to semicircles, truncated toward zero. The longitude is first wrapped
// into (-180°, 180°] so it cannot overflow int32 (exactly 180° becomes -2^31,
// the same meridian). Refuses, leaving the outputs untouched, a non-finite value
// or a latitude beyond ±90°: the inverse grid series give such values far
// outside their grids.
bool DegreesToSemiCircles(double p_dLat, double p_dLon, int& p_nLat, int& p_nLon);

// A grid coordinate as it leaves a projection: the double + 0.5 truncated toward
// zero. Values an int32 cannot hold are clamped (NaN gives 0); no window lets
// them through.
inline int RoundGridCoordinate(double p_d)
{
    const double d = p_d + 0.5;
    if (d > -2147483648.0 && d < 2147483648.0)
        return static_cast<int>(d);
    return d != d ? 0 : d > 0 ? 2147483647 : -2147483647 - 1;
}

// True when p_d truncated toward zero lies in [p_nLow, p_nHigh]; NaN is outside.
inline bool TruncatedWithin(double p_d, int p_nLow, int p_nHigh)
{
    const bool bLow = p_nLow > 0 ? p_d >= p_nLow : p_d > p_nLow - 1.0;
    const bool bHigh = p_nHigh >= 0 ? p_d < p_nHigh + 1.0 : p_d <= p_nHigh;
    return bLow && bHigh;
}
