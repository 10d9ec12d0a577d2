#pragma once
// Latitude/longitude between the NZGD49 and NZGD2000 datums: bilinear
// interpolation in the LINZ distortion grid "grid.dat" of the resources folder,
// and a fixed polynomial for callers that fall back when the grid cannot serve.
// Degrees throughout, latitude first.

#include <string>
#include <vector>

// The distortion grid: 141 x 141 nodes at 0.1° from (-48°, 166°) to (-34°, 180°),
// numbered row by row from the south and within a row from the east. Node k
// keeps its latitude shift (arc-seconds, positive north) at float 2k and its
// longitude shift (arc-seconds, positive west) at float 2k - 1.
class CDatumGrid {
public:
    static constexpr int kNodesPerRow = 141;
    static constexpr int kCells = 140;
    // Floats a complete grid holds: up to the latitude shift of the last node.
    static constexpr int kFloatCount = 2 * (kNodesPerRow * kNodesPerRow - 1) + 1;

    // Replaces the values with the file's little-endian float32 values (length / 4
    // of them). A missing file leaves the grid empty; false then.
    bool Load(const std::string& p_strPath);
    void Assign(std::vector<float> p_asValues) { m_asGrid = std::move(p_asValues); }
    size_t Count() const { return m_asGrid.size(); }

    // The interpolated shifts in arc-seconds; false, outputs untouched, outside
    // the cells or where the values needed lie beyond those loaded.
    bool CalcOffset(double p_dLat, double p_dLon, double& p_dLatShift, double& p_dLonShift) const;

private:
    std::vector<float> m_asGrid;
};

// Where the datum grid is installed.
std::string DatumGridPath();

// Loads the process-wide grid from DatumGridPath() on first use, once, whichever
// thread comes first.
void LoadGrid();

// The process-wide grid's interpolated shifts in arc-seconds.
bool GridCalcOffset(double p_dLat, double p_dLon, double& p_dLatShift, double& p_dLonShift);

// By the grid. False, with the inputs copied to the outputs, outside
// ValidNZCoords or the grid's cells.
bool NZGD49ToNZGD2000(double p_dLat, double p_dLon, double& p_dLat2000, double& p_dLon2000);
bool NZGD2000ToNZGD49(double p_dLat, double p_dLon, double& p_dLat49, double& p_dLon49);

// By the grid where it serves, else by the polynomial: the shift the map
// grid's conversions and the one-line position text make.
void ShiftNZGD49ToNZGD2000(double p_dLat, double p_dLon, double& p_dLat2000, double& p_dLon2000);
void ShiftNZGD2000ToNZGD49(double p_dLat, double p_dLon, double& p_dLat49, double& p_dLon49);

// By the polynomial; no window.
void NZGD49ToWGS84(double p_dLat, double p_dLon, double& p_dLatW, double& p_dLonW);
void WGS84ToNZGD49(double p_dLat, double p_dLon, double& p_dLat49, double& p_dLon49);

// The polynomial's shifts in arc-seconds at a position (both are added going
// NZGD49 to WGS84).
void PolynomialShift(double p_dLat, double p_dLon, double& p_dLatShift, double& p_dLonShift);
