#pragma once
// A synthetic NZGD49 distortion grid whose shifts are linear in the node's row
// and column, so bilinear interpolation must give them exactly; as the
// application's float layout and as the NTv2 file the converter reads.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace synthetic {

constexpr int kNodesPerRow = 141;

// Arc-seconds at node row i (north from -48°) and column j (east from 166°);
// every value is exact in float32.
inline double LatShift(double i, double j) { return 1.0 + 0.25 * i - 0.125 * j; }
inline double LonShift(double i, double j) { return -2.0 + 0.5 * j + 0.0625 * i; }

// The same at a position, in degrees.
inline double LatShiftAt(double p_dLat, double p_dLon) { return LatShift((p_dLat + 48) / 0.1, (p_dLon - 166) / 0.1); }
inline double LonShiftAt(double p_dLat, double p_dLon) { return LonShift((p_dLat + 48) / 0.1, (p_dLon - 166) / 0.1); }

// Node k = 141·i + (140 − j): latitude shift at 2k, longitude shift at 2k − 1.
inline std::vector<float> GridFloats()
{
    std::vector<float> as(2 * (kNodesPerRow * kNodesPerRow - 1) + 1);
    for (int i = 0; i < kNodesPerRow; ++i)
        for (int j = 0; j < kNodesPerRow; ++j) {
            const int k = kNodesPerRow * i + (kNodesPerRow - 1 - j);
            as[2 * k] = float(LatShift(i, j));
            if (k > 0)
                as[2 * k - 1] = float(LonShift(i, j));
        }
    return as;
}

inline void PutRecord(std::string& p_str, const char* p_szName, const void* p_pValue, size_t p_nSize)
{
    char ab[16];
    std::memset(ab, ' ', 8);
    std::memcpy(ab, p_szName, std::strlen(p_szName));
    std::memset(ab + 8, 0, 8);
    std::memcpy(ab + 8, p_pValue, p_nSize);
    p_str.append(ab, 16);
}
inline void PutInt(std::string& p_str, const char* p_szName, int32_t p_n) { PutRecord(p_str, p_szName, &p_n, 4); }
inline void PutDouble(std::string& p_str, const char* p_szName, double p_d) { PutRecord(p_str, p_szName, &p_d, 8); }
inline void PutText(std::string& p_str, const char* p_szName, const char* p_sz)
{
    char ab[8];
    std::memset(ab, ' ', 8);
    std::memcpy(ab, p_sz, std::strlen(p_sz));
    PutRecord(p_str, p_szName, ab, 8);
}

// The LINZ grid's NTv2 layout with the synthetic shifts (little-endian host).
inline std::string NTv2File()
{
    std::string str;
    PutInt(str, "NUM_OREC", 11);
    PutInt(str, "NUM_SREC", 11);
    PutInt(str, "NUM_FILE", 1);
    PutText(str, "GS_TYPE", "SECONDS");
    PutText(str, "VERSION", "TEST");
    PutText(str, "SYSTEM_F", "NZGD49");
    PutText(str, "SYSTEM_T", "NZGD2000");
    PutDouble(str, "MAJOR_F", 6378388.0);
    PutDouble(str, "MINOR_F", 6356911.946);
    PutDouble(str, "MAJOR_T", 6378137.0);
    PutDouble(str, "MINOR_T", 6356752.314);
    PutText(str, "SUB_NAME", "NZNAT");
    PutText(str, "PARENT", "NONE");
    PutText(str, "CREATED", "2026");
    PutText(str, "UPDATED", "2026");
    PutDouble(str, "S_LAT", -172800.0);
    PutDouble(str, "N_LAT", -122400.0);
    PutDouble(str, "E_LONG", -648000.0);
    PutDouble(str, "W_LONG", -597600.0);
    PutDouble(str, "LAT_INC", 360.0);
    PutDouble(str, "LONG_INC", 360.0);
    PutInt(str, "GS_COUNT", kNodesPerRow * kNodesPerRow);
    for (int i = 0; i < kNodesPerRow; ++i)
        for (int j = kNodesPerRow - 1; j >= 0; --j) {
            const float af[4] = {float(LatShift(i, j)), float(LonShift(i, j)), 0.01f, 0.02f};
            str.append(reinterpret_cast<const char*>(af), sizeof af);
        }
    str.append("END     ", 8);
    str.append(8, '\0');
    return str;
}

}  // namespace synthetic
