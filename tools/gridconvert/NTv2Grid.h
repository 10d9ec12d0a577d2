#pragma once
// Converts the LINZ NZGD49 -> NZGD2000 NTv2 distortion grid into the datum grid
// layout the application reads ("grid.dat": little-endian float32, node k's
// latitude shift at float 2k and its longitude shift at float 2k - 1).

#include <string>
#include <vector>

namespace gridconvert {

// The NTv2 file's bytes to the grid's floats. Only the one LINZ grid is
// accepted (one sub-grid, seconds, 141 x 141 nodes at 0.1° over -48°…-34°,
// 166°…180°); otherwise false with a message naming the offending field.
bool ConvertNTv2(const std::vector<unsigned char>& p_abGsb, std::vector<float>& p_asGrid, std::string& p_strError);

// The floats as the file's bytes.
std::vector<unsigned char> GridBytes(const std::vector<float>& p_asGrid);

}  // namespace gridconvert
