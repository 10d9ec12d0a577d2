/*
 * Test helpers that move raw bytes between std::vector and CByteStream and build hand-made records
 * byte by byte: 16- and 32-bit integers and floats in little-endian order, text with an optional
 * terminating zero, runs of one byte, and lines framed with "$", "*" and an XOR checksum. They
 * keep no state; each call appends to or replaces the buffer it is given.
 */
#pragma once
// Helpers of the GPS tests: byte vectors in and out of streams and packets.

#include "foundation/ByteStream.h"
#include "gps/records/GarminPacket.h"

#include <string>
#include <vector>

namespace gpstest {

using Bytes = std::vector<unsigned char>;

inline Bytes BytesOf(CByteStream& p_stream)
{
    // Copies all GetSize() bytes from the start of the stream's data, whatever the stream's
    // current position.
    return Bytes(p_stream.GetData(), p_stream.GetData() + p_stream.GetSize());
}

inline Bytes PayloadOf(CGarminPacketBase& p_packet)
{
    return BytesOf(*p_packet.Payload());
}

inline void Fill(CByteStream& p_stream, Bytes const& p_bytes)
{
    // Clears, writes, then rewinds to position 0 so a following read starts at the first byte; an
    // empty vector skips Write and leaves an empty stream.
    p_stream.Clear();
    if (!p_bytes.empty())
        p_stream.Write(p_bytes.data(), static_cast<int>(p_bytes.size()));
    p_stream.SetPosition(0);
}

// Little-endian pieces for hand-made records.
inline void Put16(Bytes& p_b, int p_n)
{
    // Low byte first: 0x1234 appends 0x34 then 0x12; bits above 16 are dropped.
    p_b.push_back(static_cast<unsigned char>(p_n));
    p_b.push_back(static_cast<unsigned char>(p_n >> 8));
}
inline void Put32(Bytes& p_b, uint32_t p_n)
{
    for (int i = 0; i < 4; ++i)
        p_b.push_back(static_cast<unsigned char>(p_n >> (8 * i)));
}
inline void PutFloat(Bytes& p_b, float p_f)
{
    uint32_t n;
    static_assert(sizeof n == sizeof p_f);
    // Copies the float's bit pattern unchanged, then writes it low byte first through Put32.
    __builtin_memcpy(&n, &p_f, 4);
    Put32(p_b, n);
}
inline void PutText(Bytes& p_b, std::string const& p_str, bool p_bNul = true)
{
    p_b.insert(p_b.end(), p_str.begin(), p_str.end());
    // The terminating zero is added unless p_bNul is false.
    if (p_bNul)
        p_b.push_back(0);
}
inline void PutRepeated(Bytes& p_b, unsigned char p_ch, int p_n)
{
    p_b.insert(p_b.end(), static_cast<size_t>(p_n), p_ch);
}

// "$", the body, "*", its checksum and the line end.
inline std::string WithChecksum(std::string const& p_strBody, char const* p_szEnd = "\r\n")
{
    // The checksum is the XOR of every body character, excluding "$" and "*"; the body "A" (0x41)
    // gives "$A*41\r\n".
    unsigned char n = 0;
    for (char ch : p_strBody)
        n ^= static_cast<unsigned char>(ch);
    static char const kHex[] = "0123456789ABCDEF";
    return "$" + p_strBody + "*" + kHex[n >> 4] + kHex[n & 15] + p_szEnd;
}

}  // namespace gpstest
