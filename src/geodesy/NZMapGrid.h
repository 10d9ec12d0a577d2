#pragma once
// The New Zealand Map Grid (NZGD49, International 1924 ellipsoid) in both
// directions, the validity windows of the New Zealand grids, and the chains
// between NZMG metres and the NZGD2000 semicircles of a stored position.
// Latitude and longitude are degrees; argument orders differ per function.

#include "geodesy/Projection.h"

// A complex number for the NZMG power series.
class TComplex {
public:
    constexpr TComplex(double p_dReal, double p_dImaginary) : m_dReal(p_dReal), m_dImag(p_dImaginary) {}

    constexpr void Multiply(TComplex const& p_c)
    {
        const double dReal = m_dReal * p_c.m_dReal - m_dImag * p_c.m_dImag;
        m_dImag = m_dReal * p_c.m_dImag + m_dImag * p_c.m_dReal;
        m_dReal = dReal;
    }
    constexpr void Add(TComplex const& p_c)
    {
        m_dReal += p_c.m_dReal;
        m_dImag += p_c.m_dImag;
    }
    // No test for a zero divisor: the series' denominators stay near B1.
    constexpr TComplex operator/(TComplex const& p_c) const
    {
        const double dDen = p_c.m_dReal * p_c.m_dReal + p_c.m_dImag * p_c.m_dImag;
        return TComplex((m_dReal * p_c.m_dReal + m_dImag * p_c.m_dImag) / dDen,
                        (m_dImag * p_c.m_dReal - m_dReal * p_c.m_dImag) / dDen);
    }
    constexpr double Real() const { return m_dReal; }
    constexpr double Imag() const { return m_dImag; }

private:
    double m_dReal;
    double m_dImag;
};

constexpr TComplex operator*(double p_d, TComplex const& p_c)
{
    return TComplex(p_d * p_c.Real(), p_d * p_c.Imag());
}

// -49 <= lat <= -33 and 164 <= lon <= 179, edges inclusive.
bool ValidNZCoords(double p_dLat, double p_dLon);

// The grid windows (edges inclusive); None and CITM accept anything, an
// unknown projection nothing.
bool ValidProjectedCoords(int p_nEast, int p_nNorth, EProjection p_proj);

// The grid rectangle of NZMG, NZTM or UTM4; other projections write nothing.
void GetValidBounds(int& p_nLeft, int& p_nTop, int& p_nRight, int& p_nBottom, EProjection p_proj);

// NZGD49 to NZMG, not rounded; false (outputs untouched) outside ValidNZCoords.
bool NZGD49ToNZMG(double& p_dEast, double& p_dNorth, double p_dLon, double p_dLat);

// NZMG to NZGD49; outside the NZMG window both outputs are 0.
void NZMGToNZGD49(double p_dEast, double p_dNorth, double& p_dLon, double& p_dLat);

// NZGD2000 to NZMG through the datum shift (grid, else polynomial). False,
// outputs untouched, when the position or its NZGD49 equivalent is outside
// the New Zealand window.
bool WGS84ToNZMG(double& p_dEast, double& p_dNorth, double p_dLon, double p_dLat);

// NZMG to NZGD2000 through the datum shift; outside the NZMG window both outputs are 0.
void NZMGToWGS84(double p_dEast, double p_dNorth, double& p_dLon, double& p_dLat);

// Semicircles to rounded NZMG metres; false, outputs untouched, when refused.
bool SemiCirclesToNZMG(int& p_nEast, int& p_nNorth, int p_nLon, int p_nLat);

// NZMG metres to semicircles; false, outputs untouched, outside the NZMG window.
bool NZMGToSemiCircles(int p_nEast, int p_nNorth, int& p_nLon, int& p_nLat);
