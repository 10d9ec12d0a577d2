/*
 * Checks that an NTv2 file is the one-sub-grid NZGD49 to NZGD2000 grid of 141 by 141 nodes, then
 * turns its node records into a flat float array, and writes such an array out as bytes.
 * ConvertNTv2 reads every header field through CReader, which decodes little-endian values at
 * fixed 16-byte record positions. It stops at the first mismatch with a message naming the field.
 * GridBytes serialises the array that a successful ConvertNTv2 produced.
 */
#include "NTv2Grid.h"

#include "platform/system/NumberText.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace gridconvert {
namespace {

// An NTv2 header is a run of 16-byte records: an 8-character field name and
// an 8-byte value (int32 + padding, double or text).
constexpr size_t kRecord = 16;
constexpr int kHeaderRecords = 11;
// Two headers of 11 records each: 2 × 11 × 16 = 352 bytes before the first node record.
constexpr size_t kDataOffset = 2 * kHeaderRecords * kRecord;
// From the expected extent: (−34 − −48) × 3600 / 360 = 140 steps of 0.1°, so 141 nodes along each
// side.
constexpr int kNodesPerRow = 141;
constexpr int kNodes = kNodesPerRow * kNodesPerRow;

struct TExpected {
    const char* szName;
    double dValue;
};

// The LINZ grid, in NTv2's seconds with longitude positive west.
constexpr TExpected kSubGridFields[] = {
    {"S_LAT", -48.0 * 3600}, {"N_LAT", -34.0 * 3600}, {"E_LONG", -180.0 * 3600},
    {"W_LONG", -166.0 * 3600}, {"LAT_INC", 360.0},    {"LONG_INC", 360.0},
};

class CReader {
public:
    explicit CReader(const std::vector<unsigned char>& p_ab) : m_ab(p_ab) {}

    bool Has(size_t p_nOffset, size_t p_nLength) const
    {
        // The offset is tested first so that the subtraction cannot wrap. With a 100-byte file and
        // offset 352 the result is false without computing 100 − 352.
        return p_nOffset <= m_ab.size() && p_nLength <= m_ab.size() - p_nOffset;
    }
    std::string Name(size_t p_nRecord) const
    {
        std::string str(reinterpret_cast<const char*>(&m_ab[p_nRecord * kRecord]), 8);
        // Trailing spaces are trimmed. A field of only spaces gives npos + 1 = 0 and so an empty
        // string.
        return str.substr(0, str.find_last_not_of(' ') + 1);
    }
    uint32_t U32(size_t p_nOffset) const
    {
        const unsigned char* pb = &m_ab[p_nOffset];
        // Assembled byte by byte, so the little-endian file reads the same on any host byte order.
        return uint32_t(pb[0]) | uint32_t(pb[1]) << 8 | uint32_t(pb[2]) << 16 | uint32_t(pb[3]) << 24;
    }
    int32_t Int(size_t p_nRecord) const { return int32_t(U32(p_nRecord * kRecord + 8)); }
    double Double(size_t p_nRecord) const
    {
        const size_t n = p_nRecord * kRecord + 8;
        // The low word is the first four bytes, so the 8-byte value is little-endian as a whole.
        return std::bit_cast<double>(uint64_t(U32(n)) | uint64_t(U32(n + 4)) << 32);
    }
    std::string Text(size_t p_nRecord) const
    {
        std::string str(reinterpret_cast<const char*>(&m_ab[p_nRecord * kRecord + 8]), 8);
        return str.substr(0, str.find_last_not_of(' ') + 1);
    }
    float Float(size_t p_nOffset) const { return std::bit_cast<float>(U32(p_nOffset)); }

private:
    // Only a reference is held: the vector must outlive the reader.
    const std::vector<unsigned char>& m_ab;
};

// Returns false so callers can report and fail in one return statement.
bool Fail(std::string& p_strError, const std::string& p_strField, const std::string& p_strWhat)
{
    p_strError = "NTv2 field " + p_strField + ": " + p_strWhat;
    return false;
}

std::string Number(double p_d)
{
    return platform::FormatNumber("%.15g", p_d);
}

}  // namespace

bool ConvertNTv2(const std::vector<unsigned char>& p_abGsb, std::vector<float>& p_asGrid, std::string& p_strError)
{
    CReader reader(p_abGsb);
    if (!reader.Has(0, kDataOffset))
        return Fail(p_strError, "NUM_OREC", "the file is shorter than the two NTv2 headers");

    // Overview header, then the one sub-grid header.
    const char* const aszNames[2 * kHeaderRecords] = {
        "NUM_OREC", "NUM_SREC", "NUM_FILE", "GS_TYPE", "VERSION", "SYSTEM_F", "SYSTEM_T", "MAJOR_F",
        "MINOR_F",  "MAJOR_T",  "MINOR_T",  "SUB_NAME", "PARENT", "CREATED",  "UPDATED",  "S_LAT",
        "N_LAT",    "E_LONG",   "W_LONG",   "LAT_INC", "LONG_INC", "GS_COUNT"};
    // Names are checked before any values, so a file with another layout is reported by the first
    // field out of place.
    for (int i = 0; i < 2 * kHeaderRecords; ++i)
        if (reader.Name(i) != aszNames[i])
            return Fail(p_strError, aszNames[i], "expected here, found \"" + reader.Name(i) + "\"");

    if (reader.Int(0) != kHeaderRecords)
        return Fail(p_strError, "NUM_OREC", Number(reader.Int(0)) + ", expected 11");
    if (reader.Int(1) != kHeaderRecords)
        return Fail(p_strError, "NUM_SREC", Number(reader.Int(1)) + ", expected 11");
    if (reader.Int(2) != 1)
        return Fail(p_strError, "NUM_FILE", Number(reader.Int(2)) + " sub-grids, expected 1");
    if (reader.Text(3) != "SECONDS")
        return Fail(p_strError, "GS_TYPE", "\"" + reader.Text(3) + "\", expected SECONDS");
    if (reader.Text(5) != "NZGD49")
        return Fail(p_strError, "SYSTEM_F", "\"" + reader.Text(5) + "\", expected NZGD49");
    if (reader.Text(6) != "NZGD2000")
        return Fail(p_strError, "SYSTEM_T", "\"" + reader.Text(6) + "\", expected NZGD2000");
    // Records 15 to 20 are S_LAT to LONG_INC, in the same order as kSubGridFields, and are
    // compared exactly.
    for (int i = 0; i < 6; ++i) {
        const double d = reader.Double(15 + i);
        if (d != kSubGridFields[i].dValue)
            return Fail(p_strError, kSubGridFields[i].szName,
                        Number(d) + ", expected " + Number(kSubGridFields[i].dValue));
    }
    if (reader.Int(21) != kNodes)
        return Fail(p_strError, "GS_COUNT", Number(reader.Int(21)) + ", expected 19881");
    // The node records need 19881 × 16 = 318096 bytes, so the file must be at least 318448 bytes
    // long.
    if (!reader.Has(kDataOffset, size_t(kNodes) * kRecord))
        return Fail(p_strError, "GS_COUNT", "the file ends before the 19881 grid records");

    // The records run from the south-east corner westward, rows going north:
    // record k is node k of the datum grid.
    p_asGrid.assign(2 * (kNodes - 1) + 1, 0.0f);
    for (int k = 0; k < kNodes; ++k) {
        const size_t n = kDataOffset + size_t(k) * kRecord;
        p_asGrid[2 * k] = reader.Float(n);
        // Record k's first float goes to entry 2k and its second to entry 2k − 1. Record 0's
        // second float is not kept. For k = 1, entry 2 reads offset 368 and entry 1 reads offset
        // 372, and the last entry is 39760.
        if (k > 0)
            p_asGrid[2 * k - 1] = reader.Float(n + 4);
    }
    return true;
}

std::vector<unsigned char> GridBytes(const std::vector<float>& p_asGrid)
{
    std::vector<unsigned char> ab;
    ab.reserve(4 * p_asGrid.size());
    for (float f : p_asGrid) {
        // Written lowest byte first, four bytes per value, so 39761 floats give 159044 bytes.
        const uint32_t n = std::bit_cast<uint32_t>(f);
        for (int i = 0; i < 4; ++i)
            ab.push_back(static_cast<unsigned char>(n >> (8 * i)));
    }
    return ab;
}

}  // namespace gridconvert
