#pragma once
// The Transverse Mercator grids on NZGD2000/WGS84 (GRS80): NZTM, the Chatham
// Islands grid CITM and UTM zone 4 south, by Redfearn's series; and the two
// conversions between NZMG and NZTM metres. Degrees; argument orders differ
// per function (the CITM and UTM4 semicircle functions take latitude first).

// The CITM grid parameters (central meridian in radians).
constexpr int nCITMFalseEasting = 3500000;
constexpr int nCITMFalseNorthing = 10000000;
constexpr double dCITMOriginLong = -176.5 * 3.14159265358979 / 180.0;
constexpr double dCITMK0 = 1.0;

// Forward; each output is the double + 0.5 truncated. No window.
void WGS84ToTM(double p_dLat, double p_dLon, int& p_nEast, int& p_nNorth, double p_dCentralMeridian,
               int p_nFalseEasting, int p_nFalseNorthing, double p_dK0);

// Inverse to degrees, not rounded. No window.
void TMToWGS84(int p_nEast, int p_nNorth, double& p_dLat, double& p_dLon, double p_dCentralMeridian,
               int p_nFalseEasting, int p_nFalseNorthing, double p_dK0);

// NZTM of a position inside ValidNZCoords; elsewhere east = north = 0.
void NZGD2000ToNZTM(double p_dLon, double p_dLat, int& p_nEast, int& p_nNorth);

// False, outputs untouched, outside east 883000 … 2330000, north 4510000 … 6280000.
bool NZTMToNZDG2000(int p_nEast, int p_nNorth, double& p_dLon, double& p_dLat);

bool SemiCirclesToNZTM(int& p_nEast, int& p_nNorth, int p_nLon, int p_nLat);
bool NZTMToSemiCircles(int p_nEast, int p_nNorth, int& p_nLon, int& p_nLat);

// Through NZGD2000; 0, 0 when either step refuses.
void NZMGToNZTM(int p_nEast, int p_nNorth, int& p_nNZEast, int& p_nNZNorth);
void NZTMToNZMG(int p_nEast, int p_nNorth, int& p_nMGEast, int& p_nMGNorth);

// CITM has no window; the inverse refuses only results that are no position
// (non-finite, or latitude beyond ±90°), far outside the grid.
bool NZGD2000ToCITM(double p_dLon, double p_dLat, int& p_nEast, int& p_nNorth);
bool CITMToNZGD2000(int p_nEast, int p_nNorth, double& p_dLon, double& p_dLat);
bool SemiCirclesToCITM(int p_nLat, int p_nLon, int& p_nEast, int& p_nNorth);
bool CITMToSemiCircles(int p_nEast, int p_nNorth, int& p_nLat, int& p_nLon);

bool SemiCirclesToUTM4(int p_nLat, int p_nLon, int& p_nEast, int& p_nNorth);
bool UTM4ToSemiCircles(int p_nEast, int p_nNorth, int& p_nLat, int& p_nLon);
