/*
 * Converts latitude and longitude between NZGD49 and NZGD2000 by bilinear interpolation in a
 * distortion grid, with a polynomial as the fallback. CDatumGrid holds the floats and
 * interpolates. LoadGrid fills the single shared instance under std::call_once, and GridCalcOffset
 * loads before every lookup, so callers need no set-up order. The grid is indexed by NZGD49
 * positions, so the forward shift takes one lookup and the reverse shift takes two. The Shift
 * functions try the grid and use the polynomial wherever the grid refuses.
 */
#include "geodesy/DatumShift.h"

#include "foundation/FileMapper.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/NZMapGrid.h"
#include "geodesy/Projection.h"

#include <memory>
#include <mutex>

namespace {

// The grid's south-west node; with kSpacing these turn a position into fractional row and column
// numbers.
constexpr double kSouthLat = -48.0;
constexpr double kWestLon = 166.0;
constexpr double kSpacing = 0.1;
// Floats between a node and the node one row north: two per node, 141 nodes a row.
constexpr int kRowStride = 2 * CDatumGrid::kNodesPerRow;

// The single process-wide grid, written only inside the call_once in LoadGrid.
CDatumGrid g_grid;
std::once_flag g_gridLoaded;

}  // namespace

bool CDatumGrid::Load(const std::string& p_strPath)
{
    CFileMapper file(p_strPath.c_str());
    // One float per four bytes; bytes past the last multiple of four are dropped.
    m_asGrid.assign(file.Length() / 4, 0.0f);
    for (float& f : m_asGrid)
        f = file.ReadFloat();
    // Reports whether the file was mapped, not whether it held a complete grid; CalcOffset checks
    // the length it needs on every call.
    return file.Memory() != nullptr;
}

bool CDatumGrid::CalcOffset(double p_dLat, double p_dLon, double& p_dLatShift, double& p_dLonShift) const
{
    // Truncation toward zero: a position just south or west of the grid still
    // uses row or column 0 and is extrapolated.
    const double y = (p_dLat - kSouthLat) / kSpacing;
    const double x = (p_dLon - kWestLon) / kSpacing;
    if (!TruncatedWithin(y, 0, kCells - 1) || !TruncatedWithin(x, 0, kCells - 1))
        return false;
    // Example: (-41.25, 174.78) gives y = 67.5 and x about 87.8, so r = 67, c = 87, fy = 0.5 and
    // fx about 0.8.
    const int r = static_cast<int>(y);
    const int c = static_cast<int>(x);
    const double fy = y - r;
    const double fx = x - c;
    // Nodes are numbered from the east within a row, so column c is node 140 - c of row r; in the
    // example n = 141·67 + 53 = 9500.
    const long n = long(CDatumGrid::kNodesPerRow) * r + (kCells - c);
    // The east column's longitude shift of cell (0, 139) would be the float
    // before the first; a short file lacks the northern values.
    if (2 * n - 3 < 0 || 2 * n + kRowStride >= long(m_asGrid.size()))
        return false;
    const float* F = m_asGrid.data();
    // i is the latitude shift of node n; i - 2 is the node one column east (c + 1) and i +
    // kRowStride the node one row north.
    const long i = 2 * n;
    // Bilinear blend: the west node weighs 1 - fx and the east node fx, then the south pair weighs
    // 1 - fy and the north pair fy.
    p_dLatShift = (double(F[i]) * (1 - fx) + double(F[i - 2]) * fx) * (1 - fy) +
                  (double(F[i + kRowStride]) * (1 - fx) + double(F[i + kRowStride - 2]) * fx) * fy;
    // Each longitude shift sits one float before its node's latitude shift.
    p_dLonShift = (double(F[i - 1]) * (1 - fx) + double(F[i - 3]) * fx) * (1 - fy) +
                  (double(F[i + kRowStride - 1]) * (1 - fx) + double(F[i + kRowStride - 3]) * fx) * fy;
    return true;
}

std::string DatumGridPath()
{
    // The caller owns the returned string; unique_ptr frees it.
    std::unique_ptr<CAsciiString> pstrFolder(GetResourcePath());
    return std::string(static_cast<char const*>(*pstrFolder)) + "/grid.dat";
}

void LoadGrid()
{
    // Load reports failure by returning false rather than throwing, so the flag is set and the
    // load is not retried; an empty grid then makes every CalcOffset return false.
    std::call_once(g_gridLoaded, [] { g_grid.Load(DatumGridPath()); });
}

bool GridCalcOffset(double p_dLat, double p_dLon, double& p_dLatShift, double& p_dLonShift)
{
    LoadGrid();
    return g_grid.CalcOffset(p_dLat, p_dLon, p_dLatShift, p_dLonShift);
}

bool NZGD49ToNZGD2000(double p_dLat, double p_dLon, double& p_dLat2000, double& p_dLon2000)
{
    double dLatShift, dLonShift;
    if (!ValidNZCoords(p_dLat, p_dLon) || !GridCalcOffset(p_dLat, p_dLon, dLatShift, dLonShift)) {
        p_dLat2000 = p_dLat;
        p_dLon2000 = p_dLon;
        return false;
    }
    // Shifts are arc-seconds: the latitude shift is positive north and added, the longitude shift
    // positive west and so subtracted.
    p_dLat2000 = p_dLat + dLatShift / 3600.0;
    p_dLon2000 = p_dLon - dLonShift / 3600.0;
    return true;
}

bool NZGD2000ToNZGD49(double p_dLat, double p_dLon, double& p_dLat49, double& p_dLon49)
{
    double dLatShift1, dLonShift1, dLatShift2, dLonShift2;
    // The grid is indexed by NZGD49 positions: the shift at the NZGD2000 point gives a first
    // NZGD49 estimate, and the shift looked up at that estimate is the one applied.
    if (!ValidNZCoords(p_dLat, p_dLon) || !GridCalcOffset(p_dLat, p_dLon, dLatShift1, dLonShift1) ||
        !GridCalcOffset(p_dLat - dLatShift1 / 3600.0, p_dLon + dLonShift1 / 3600.0, dLatShift2, dLonShift2)) {
        p_dLat49 = p_dLat;
        p_dLon49 = p_dLon;
        return false;
    }
    p_dLat49 = p_dLat - dLatShift2 / 3600.0;
    p_dLon49 = p_dLon + dLonShift2 / 3600.0;
    return true;
}

void PolynomialShift(double p_dLat, double p_dLon, double& p_dLatShift, double& p_dLonShift)
{
    // u and v are zero at (-41°, 173°) and grow with distance from it.
    const double u = 0.15707963 * (p_dLat + 41.0);
    const double v = 0.15707963 * (p_dLon - 173.0);
    const double u2 = u * u, u3 = u2 * u, u5 = u3 * u2, u9 = u5 * u3 * u;
    const double v2 = v * v, v3 = v2 * v, v6 = v3 * v3;
    p_dLatShift = 6.18012 + 0.18236 * u + 0.10785 * v - 0.15566 * u * v + 1.36545 * u3 - 0.44813 * u * v2 +
                  0.16518 * v3 - 1.66408 * u5 + 0.44854 * u9;
    p_dLonShift = 0.55131 + 0.18193 * u + 0.29501 * v - 0.36522 * u * v - 0.12613 * u3 - 1.1355 * u2 * v2 +
                  3.31705 * u3 * v3 + 3.40098 * u9 * v6;
}

void NZGD49ToWGS84(double p_dLat, double p_dLon, double& p_dLatW, double& p_dLonW)
{
    double dLatShift, dLonShift;
    PolynomialShift(p_dLat, p_dLon, dLatShift, dLonShift);
    p_dLatW = p_dLat + dLatShift / 3600.0;
    p_dLonW = p_dLon + dLonShift / 3600.0;
}

void WGS84ToNZGD49(double p_dLat, double p_dLon, double& p_dLat49, double& p_dLon49)
{
    double dLatShift, dLonShift;
    PolynomialShift(p_dLat, p_dLon, dLatShift, dLonShift);
    p_dLat49 = p_dLat - dLatShift / 3600.0;
    p_dLon49 = p_dLon - dLonShift / 3600.0;
}

void ShiftNZGD49ToNZGD2000(double p_dLat, double p_dLon, double& p_dLat2000, double& p_dLon2000)
{
    // On failure the outputs already hold copies of the inputs; the polynomial then overwrites
    // them.
    if (!NZGD49ToNZGD2000(p_dLat, p_dLon, p_dLat2000, p_dLon2000))
        NZGD49ToWGS84(p_dLat, p_dLon, p_dLat2000, p_dLon2000);
}

void ShiftNZGD2000ToNZGD49(double p_dLat, double p_dLon, double& p_dLat49, double& p_dLon49)
{
    if (!NZGD2000ToNZGD49(p_dLat, p_dLon, p_dLat49, p_dLon49))
        WGS84ToNZGD49(p_dLat, p_dLon, p_dLat49, p_dLon49);
}
