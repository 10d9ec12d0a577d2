/*
 * Decodes the binary FIT activity format. CheckIntegrity verifies the header and CRCs of each file
 * chained in a buffer, and Run walks the same chain, giving each file's data to a fresh
 * CFileDecoder. Definition messages fill one of 16 local-type slots with a field layout and byte
 * order, and data messages are read against their slot. Only record messages reach the listener,
 * with timestamp, position and altitude, while a timestamp in any message seeds the
 * compressed-header times. Truncated data or an undefined local type throws CFitRuntimeError.
 */
#include "features/FitDecoder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMinHeaderSize = 12;
constexpr size_t kCrcSize = 2;
constexpr int kLocalTypes = 16;
constexpr uint8_t kCompressedHeader = 0x80;
constexpr uint8_t kDefinitionFlag = 0x40;
constexpr uint8_t kDeveloperFlag = 0x20;

uint32_t Little32(unsigned char const* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The header at p_nStart: its size and the size of its data, or false.
bool ReadHeader(unsigned char const* p_pData, size_t p_nLength, size_t p_nStart, size_t& p_nHeader,
                size_t& p_nDataSize)
{
    // Both callers keep p_nStart below p_nLength, so this subtraction cannot wrap.
    if (p_nLength - p_nStart < kMinHeaderSize)
        return false;
    unsigned char const* p = p_pData + p_nStart;
    p_nHeader = p[0];
    // Byte 0 gives the header size, which must fit in what is left; bytes 8 to 11 must read
    // ".FIT", and bytes 4 to 7 hold the little-endian data size.
    if (p_nHeader < kMinHeaderSize || p_nHeader > p_nLength - p_nStart || std::memcmp(p + 8, ".FIT", 4) != 0)
        return false;
    p_nDataSize = Little32(p + 4);
    return true;
}

struct SFieldDefinition {
    uint8_t nNumber;
    uint8_t nSize;
    uint8_t nBaseType;
};

// nSize sums the declared field sizes and nDeveloperBytes the developer field sizes; data messages
// skip the developer bytes unread.
struct SDefinition {
    bool bDefined = false;
    bool bBigEndian = false;
    uint16_t nGlobal = 0;
    std::vector<SFieldDefinition> aFields;
    size_t nDeveloperBytes = 0;
    size_t nSize = 0;
};

// A field's first value as an unsigned number with its invalid marker; false
// for an invalid value or a type the import never reads.
bool FieldValue(unsigned char const* p, SFieldDefinition const& p_field, bool p_bBigEndian, uint64_t& p_nValue,
                bool& p_bSigned)
{
    size_t nSize = 0;
    uint64_t nInvalid = 0;
    p_bSigned = false;
    // The low five bits choose the base type; each case sets the bytes of one value and the value
    // that marks it invalid.
    switch (p_field.nBaseType & 0x1F) {
    case 0: case 2: case 13: nSize = 1; nInvalid = 0xFF; break;   // enum, uint8, byte
    case 1: nSize = 1; nInvalid = 0x7F; p_bSigned = true; break;  // sint8
    case 3: nSize = 2; nInvalid = 0x7FFF; p_bSigned = true; break;
    case 4: nSize = 2; nInvalid = 0xFFFF; break;
    case 5: nSize = 4; nInvalid = 0x7FFFFFFF; p_bSigned = true; break;
    case 6: nSize = 4; nInvalid = 0xFFFFFFFF; break;
    case 10: nSize = 1; nInvalid = 0; break;  // uint8z
    case 11: nSize = 2; nInvalid = 0; break;
    case 12: nSize = 4; nInvalid = 0; break;
    case 14: nSize = 8; nInvalid = 0x7FFFFFFFFFFFFFFF; p_bSigned = true; break;
    case 15: nSize = 8; nInvalid = 0xFFFFFFFFFFFFFFFF; break;
    case 16: nSize = 8; nInvalid = 0; break;
    default: return false;  // strings and floats
    }
    // A field narrower than one value is skipped; a wider one is an array, and only its first
    // value is read.
    if (p_field.nSize < nSize)
        return false;
    uint64_t n = 0;
    for (size_t i = 0; i < nSize; ++i) {
        // Builds the number most significant byte first: little-endian bytes 0x34 0x12 give
        // 0x1234.
        const size_t iByte = p_bBigEndian ? i : nSize - 1 - i;
        n = n << 8 | p[iByte];
    }
    if (n == nInvalid)
        return false;
    p_nValue = n;
    return true;
}

int64_t SignExtend(uint64_t p_n, size_t p_nBytes)
{
    if (p_nBytes >= 8)
        return static_cast<int64_t>(p_n);
    // For two bytes 0xFFFE: the sign bit is 0x8000, 0xFFFE ^ 0x8000 is 0x7FFE, and subtracting
    // 0x8000 wraps to -2; 0x0005 stays 5.
    const uint64_t nSign = uint64_t{1} << (p_nBytes * 8 - 1);
    return static_cast<int64_t>((p_n ^ nSign) - nSign);
}

// This size, not the field's declared size, sets the sign bit for SignExtend; unlisted types count
// as one byte.
size_t BaseSize(uint8_t p_nBaseType)
{
    switch (p_nBaseType & 0x1F) {
    case 3: case 4: case 11: return 2;
    case 5: case 6: case 8: case 12: return 4;
    case 9: case 14: case 15: case 16: return 8;
    default: return 1;
    }
}

class CFileDecoder {
public:
    CFileDecoder(unsigned char const* p_pData, size_t p_nEnd, IFitRecordListener& p_listener)
        : m_pData(p_pData), m_nEnd(p_nEnd), m_listener(p_listener)
    {
    }

    void Decode(size_t p_nPosition)
    {
        m_nPosition = p_nPosition;
        while (m_nPosition < m_nEnd) {
            const uint8_t nHeader = m_pData[m_nPosition++];
            // Bits 5 and 6 pick local type 0 to 3, and bits 0 to 4 replace the low five bits of
            // the last timestamp. With last 0x1234 (low bits 20), offset 3 is smaller, so the time
            // rolls forward: 0x1220 + 3 + 0x20 = 0x1243; offset 25 gives 0x1239.
            if (nHeader & kCompressedHeader) {
                const int nLocal = (nHeader >> 5) & 0x03;
                const uint32_t nOffset = nHeader & 0x1F;
                uint32_t nTimestamp = (m_nLastTimestamp & ~uint32_t{0x1F}) + nOffset;
                if (nOffset < (m_nLastTimestamp & 0x1F))
                    nTimestamp += 0x20;
                m_nLastTimestamp = nTimestamp;
                DataMessage(nLocal, true, nTimestamp);
            } else if (nHeader & kDefinitionFlag) {
                // The low four bits name one of the 16 slots.
                Definition(nHeader & 0x0F, (nHeader & kDeveloperFlag) != 0);
            } else {
                DataMessage(nHeader & 0x0F, false, 0);
            }
        }
    }

private:
    unsigned char const* Take(size_t p_n, char const* p_szWhat)
    {
        // The check is against this file's end, so no message reads into the trailing CRC or the
        // next file, and m_nPosition never passes m_nEnd.
        if (p_n > m_nEnd - m_nPosition)
            throw CFitRuntimeError(std::string(p_szWhat) + " runs past the end of the data");
        unsigned char const* p = m_pData + m_nPosition;
        m_nPosition += p_n;
        return p;
    }

    void Definition(int p_nLocal, bool p_bDeveloper)
    {
        unsigned char const* p = Take(5, "A definition message");
        SDefinition& definition = m_aDefinitions[static_cast<size_t>(p_nLocal)];
        // Resetting the slot makes a later definition of the same local type replace the earlier
        // layout entirely.
        definition = SDefinition();
        // Byte 1 sets the byte order of the global number here and of every field in this slot's
        // data messages.
        definition.bBigEndian = p[1] != 0;
        definition.nGlobal = definition.bBigEndian ? static_cast<uint16_t>(p[2] << 8 | p[3])
                                                   : static_cast<uint16_t>(p[3] << 8 | p[2]);
        const size_t nFields = p[4];
        unsigned char const* pFields = Take(nFields * 3, "A definition message");
        for (size_t i = 0; i < nFields; ++i) {
            // Each field is three bytes: number, size, base type.
            SFieldDefinition field{pFields[i * 3], pFields[i * 3 + 1], pFields[i * 3 + 2]};
            definition.aFields.push_back(field);
            definition.nSize += field.nSize;
        }
        if (p_bDeveloper) {
            const size_t nDeveloper = *Take(1, "A definition message");
            unsigned char const* pDeveloper = Take(nDeveloper * 3, "A definition message");
            for (size_t i = 0; i < nDeveloper; ++i)
                definition.nDeveloperBytes += pDeveloper[i * 3 + 1];
        }
        definition.bDefined = true;
    }

    void DataMessage(int p_nLocal, bool p_bCompressed, uint32_t p_nTimestamp)
    {
        SDefinition const& definition = m_aDefinitions[static_cast<size_t>(p_nLocal)];
        if (!definition.bDefined)
            throw CFitRuntimeError("A data message of local type " + std::to_string(p_nLocal) +
                                   " comes before its definition");
        // The whole message is taken at once, so the field loop reads only checked bytes.
        unsigned char const* p = Take(definition.nSize + definition.nDeveloperBytes, "A data message");
        SFitRecord record;
        if (p_bCompressed) {
            record.bTimestamp = true;
            record.nTimestamp = p_nTimestamp;
        }
        bool bEnhanced = false;
        double dEnhanced = 0;
        for (SFieldDefinition const& field : definition.aFields) {
            uint64_t n = 0;
            bool bSigned = false;
            const bool bValid = FieldValue(p, field, definition.bBigEndian, n, bSigned);
            const int64_t nValue = bSigned ? SignExtend(n, BaseSize(field.nBaseType)) : static_cast<int64_t>(n);
            // p steps by the declared size even past an invalid or unread value, keeping later
            // fields aligned.
            p += field.nSize;
            if (!bValid)
                continue;
            if (field.nNumber == CFitDecoder::kFieldTimestamp) {
                // Any message's time is the base of the compressed ones after it.
                m_nLastTimestamp = static_cast<uint32_t>(nValue);
                record.bTimestamp = true;
                record.nTimestamp = static_cast<uint32_t>(nValue);
            }
            // Other fields count only in record messages; other messages are read just for their
            // timestamps.
            if (definition.nGlobal != CFitDecoder::kRecordMessage)
                continue;
            switch (field.nNumber) {
            case CFitDecoder::kFieldLatitude:
                record.bLatitude = true;
                record.nLatitude = static_cast<int32_t>(nValue);
                break;
            case CFitDecoder::kFieldLongitude:
                record.bLongitude = true;
                record.nLongitude = static_cast<int32_t>(nValue);
                break;
            case CFitDecoder::kFieldAltitude:
                record.bAltitude = true;
                // Altitude is value / kAltitudeScale - kAltitudeOffset, as for the enhanced field.
                record.dAltitude = static_cast<double>(nValue) / CFitDecoder::kAltitudeScale - CFitDecoder::kAltitudeOffset;
                break;
            case CFitDecoder::kFieldEnhancedAltitude:
                bEnhanced = true;
                dEnhanced = static_cast<double>(nValue) / CFitDecoder::kAltitudeScale - CFitDecoder::kAltitudeOffset;
                break;
            default: break;
            }
        }
        if (definition.nGlobal != CFitDecoder::kRecordMessage)
            return;
        // The enhanced altitude is used only when the plain field is absent or invalid.
        if (!record.bAltitude && bEnhanced) {
            record.bAltitude = true;
            record.dAltitude = dEnhanced;
        }
        // A record is delivered even with no valid field; its flags say which values it holds.
        m_listener.OnRecord(record);
    }

    unsigned char const* m_pData;
    size_t m_nEnd;
    size_t m_nPosition = 0;
    IFitRecordListener& m_listener;
    std::array<SDefinition, kLocalTypes> m_aDefinitions;
    uint32_t m_nLastTimestamp = 0;
};

}  // namespace

uint16_t CFitDecoder::Crc(uint16_t p_nCrc, unsigned char const* p_pData, size_t p_nLength)
{
    static constexpr uint16_t kaTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                             0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
    uint16_t nCrc = p_nCrc;
    for (size_t i = 0; i < p_nLength; ++i) {
        const uint8_t b = p_pData[i];
        // Each byte goes in as two four-bit halves, low half first, each through a table look-up
        // on the running value's low four bits.
        uint16_t nTemp = kaTable[nCrc & 0xF];
        nCrc = static_cast<uint16_t>((nCrc >> 4) & 0x0FFF);
        nCrc = static_cast<uint16_t>(nCrc ^ nTemp ^ kaTable[b & 0xF]);
        nTemp = kaTable[nCrc & 0xF];
        nCrc = static_cast<uint16_t>((nCrc >> 4) & 0x0FFF);
        nCrc = static_cast<uint16_t>(nCrc ^ nTemp ^ kaTable[(b >> 4) & 0xF]);
    }
    return nCrc;
}

bool CFitDecoder::CheckIntegrity(unsigned char const* p_pData, size_t p_nLength)
{
    if (!p_pData || p_nLength == 0)
        return false;
    size_t nStart = 0;
    while (nStart < p_nLength) {
        size_t nHeader = 0, nDataSize = 0;
        if (!ReadHeader(p_pData, p_nLength, nStart, nHeader, nDataSize))
            return false;
        unsigned char const* p = p_pData + nStart;
        // The header CRC is only checked in headers of 14 bytes or more, and only when it is not
        // 0.
        if (nHeader >= 14) {
            const uint16_t nHeaderCrc = static_cast<uint16_t>(p[12] | p[13] << 8);
            if (nHeaderCrc != 0 && Crc(0, p, 12) != nHeaderCrc)
                return false;
        }
        const size_t nLeft = p_nLength - nStart;
        // Both the data and the two CRC bytes must fit in what is left, tested by subtraction so
        // large sizes cannot wrap.
        if (nDataSize > nLeft - nHeader || kCrcSize > nLeft - nHeader - nDataSize)
            return false;
        const size_t nFile = nHeader + nDataSize + kCrcSize;
        // The file passes only when the CRC over header, data and its two stored CRC bytes comes
        // to 0.
        if (Crc(0, p, nFile) != 0)
            return false;
        // Files may follow back to back, and any leftover bytes that do not form a whole file fail
        // ReadHeader.
        nStart += nFile;
    }
    return true;
}

void CFitDecoder::Run(unsigned char const* p_pData, size_t p_nLength, IFitRecordListener& p_listener)
{
    size_t nStart = 0;
    while (nStart < p_nLength) {
        size_t nHeader = 0, nDataSize = 0;
        if (!ReadHeader(p_pData, p_nLength, nStart, nHeader, nDataSize))
            throw CFitRuntimeError("Invalid file header");
        if (nDataSize > p_nLength - nStart - nHeader)
            throw CFitRuntimeError("The data runs past the end of the file");
        const size_t nEnd = nStart + nHeader + nDataSize;
        // A fresh decoder per file means definitions and the last timestamp do not carry over; the
        // CRC bytes are skipped unchecked and need not be present.
        CFileDecoder(p_pData, nEnd, p_listener).Decode(nStart + nHeader);
        nStart = nEnd + kCrcSize;
    }
}
