#pragma once
// Writes FIT files for tests, byte by byte from the format's public
// description: a header (12 or 14 bytes, its CRC optional), definition and
// data messages in either byte order, compressed-timestamp headers,
// developer fields and chained files, and the file CRC.

#include "features/FitDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fittest {

enum : uint8_t { kEnum = 0x00, kUint8 = 0x02, kSint16 = 0x83, kUint16 = 0x84, kSint32 = 0x85, kUint32 = 0x86 };

struct SField {
    uint8_t nNumber;
    uint8_t nSize;
    uint8_t nBaseType;
};

// The decoder's CRC: its check value is tested on its own, and files it
// made are read by gpsbabel and the FIT SDK in the oracle test.
inline uint16_t Crc(uint16_t p_nCrc, std::string const& p_str)
{
    return CFitDecoder::Crc(p_nCrc, reinterpret_cast<unsigned char const*>(p_str.data()), p_str.size());
}

class CFitBuilder {
public:
    static constexpr uint32_t kRecordMessage = 20;
    // The record message's fields as the tests use them.
    static std::vector<SField> RecordFields()
    {
        return {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16}};
    }

    explicit CFitBuilder(bool p_bBigEndian = false) : m_bBigEndian(p_bBigEndian) {}

    // A definition of a local type; p_anDeveloperSizes adds developer fields.
    void Define(int p_nLocal, uint16_t p_nGlobal, std::vector<SField> const& p_aFields,
                std::vector<uint8_t> const& p_anDeveloperSizes = {})
    {
        m_strData += static_cast<char>(0x40 | (p_anDeveloperSizes.empty() ? 0 : 0x20) | p_nLocal);
        m_strData += '\0';
        m_strData += static_cast<char>(m_bBigEndian ? 1 : 0);
        Put(p_nGlobal, 2);
        m_strData += static_cast<char>(p_aFields.size());
        for (SField const& f : p_aFields) {
            m_strData += static_cast<char>(f.nNumber);
            m_strData += static_cast<char>(f.nSize);
            m_strData += static_cast<char>(f.nBaseType);
        }
        if (!p_anDeveloperSizes.empty()) {
            m_strData += static_cast<char>(p_anDeveloperSizes.size());
            for (size_t i = 0; i < p_anDeveloperSizes.size(); ++i) {
                m_strData += static_cast<char>(i);
                m_strData += static_cast<char>(p_anDeveloperSizes[i]);
                m_strData += '\0';
            }
        }
        m_aDefinitions[p_nLocal] = p_aFields;
    }
    // A data message: one value per defined field (their sizes), then the
    // developer bytes as given.
    void Data(int p_nLocal, std::vector<uint64_t> const& p_anValues, std::string const& p_strDeveloper = "")
    {
        m_strData += static_cast<char>(p_nLocal);
        Values(p_nLocal, p_anValues, p_strDeveloper);
    }
    // A data message with a compressed-timestamp header (local types 0..3).
    void Compressed(int p_nLocal, int p_nOffset, std::vector<uint64_t> const& p_anValues)
    {
        m_strData += static_cast<char>(0x80 | (p_nLocal << 5) | (p_nOffset & 0x1F));
        Values(p_nLocal, p_anValues, "");
    }
    void Raw(std::string const& p_str) { m_strData += p_str; }

    // The whole file: header (with or without its CRC), data, file CRC.
    std::string File(int p_nHeaderSize = 14, bool p_bHeaderCrc = true) const
    {
        std::string str;
        str += static_cast<char>(p_nHeaderSize);
        str += static_cast<char>(0x20);  // protocol 2.0
        str += static_cast<char>(2090 & 0xFF);
        str += static_cast<char>(2090 >> 8);
        const uint32_t nSize = static_cast<uint32_t>(m_strData.size());
        for (int i = 0; i < 4; ++i)
            str += static_cast<char>((nSize >> (8 * i)) & 0xFF);
        str += ".FIT";
        if (p_nHeaderSize >= 14) {
            const uint16_t nCrc = p_bHeaderCrc ? Crc(0, str) : 0;
            str += static_cast<char>(nCrc & 0xFF);
            str += static_cast<char>(nCrc >> 8);
        }
        str += m_strData;
        const uint16_t nCrc = Crc(0, str);
        str += static_cast<char>(nCrc & 0xFF);
        str += static_cast<char>(nCrc >> 8);
        return str;
    }

private:
    void Put(uint64_t p_n, size_t p_nSize)
    {
        for (size_t i = 0; i < p_nSize; ++i) {
            const size_t nShift = 8 * (m_bBigEndian ? p_nSize - 1 - i : i);
            m_strData += static_cast<char>((p_n >> nShift) & 0xFF);
        }
    }
    void Values(int p_nLocal, std::vector<uint64_t> const& p_anValues, std::string const& p_strDeveloper)
    {
        std::vector<SField> const& aFields = m_aDefinitions[p_nLocal];
        for (size_t i = 0; i < aFields.size(); ++i)
            Put(i < p_anValues.size() ? p_anValues[i] : 0, aFields[i].nSize);
        m_strData += p_strDeveloper;
    }

    bool m_bBigEndian;
    std::string m_strData;
    std::vector<SField> m_aDefinitions[16];
};

// Semicircles as a field value (two's complement in 32 bits).
inline uint64_t Sint32(int32_t p_n)
{
    return static_cast<uint32_t>(p_n);
}

// An altitude in metres as the record's uint16 (scale 5, offset 500).
inline uint64_t Altitude(double p_dMetres)
{
    return static_cast<uint64_t>((p_dMetres + 500) * 5 + 0.5);
}

}  // namespace fittest
