#pragma once
// A decoder of FIT activity files, as far as the track import needs one:
// the file header and CRCs, chained files, definition and data messages in
// either byte order, compressed-timestamp headers, developer fields (skipped)
// and the position, altitude and time of every record message.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Malformed content met while decoding (a file that passed CheckIntegrity can
// still hold such a message).
class CFitRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record message (global message 20) as its valid fields give it.
struct SFitRecord {
    bool bTimestamp = false;
    uint32_t nTimestamp = 0;  // seconds since 1989-12-31 00:00:00 UTC
    bool bLatitude = false;
    int32_t nLatitude = 0;  // semicircles
    bool bLongitude = false;
    int32_t nLongitude = 0;
    bool bAltitude = false;
    double dAltitude = 0;  // metres
};

class IFitRecordListener {
public:
    virtual void OnRecord(SFitRecord const& p_record) = 0;

protected:
    ~IFitRecordListener() = default;
};

class CFitDecoder {
public:
    static constexpr int kRecordMessage = 20;
    static constexpr int kFieldLatitude = 0;
    static constexpr int kFieldLongitude = 1;
    static constexpr int kFieldAltitude = 2;
    static constexpr int kFieldEnhancedAltitude = 78;
    static constexpr int kFieldTimestamp = 253;
    static constexpr double kAltitudeScale = 5;
    static constexpr double kAltitudeOffset = 500;
    // Day count (since 1899-12-30) of the FIT time origin, 1989-12-31.
    static constexpr double kFitEpochDays = 32873;

    // The FIT CRC-16 of the bytes, continuing from p_nCrc.
    static uint16_t Crc(uint16_t p_nCrc, unsigned char const* p_pData, size_t p_nLength);
    // True when the data is one FIT file or several chained ones, each with
    // a sound header, its data within the bytes and a matching file CRC (and
    // header CRC, unless that is 0), and nothing else after them.
    static bool CheckIntegrity(unsigned char const* p_pData, size_t p_nLength);
    // Decodes every chained file from the start and tells the listener of
    // each record message in order. Throws CFitRuntimeError on malformed
    // content.
    static void Run(unsigned char const* p_pData, size_t p_nLength, IFitRecordListener& p_listener);
};
