#pragma once
// The reading rules that the byte stream and the whole-file reader share: a
// bounded copy from a buffer, typed little-endian values read through the
// reader's own Read, and counted strings from possibly damaged data.

#include "foundation/ByteStream.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace streamreading {

// Copies at most what lies between the position and the length; returns the count.
inline int CopyOut(unsigned char const* p_pData, int p_nLength, int& p_nPosition, void* p_pDestination, int p_nCount)
{
    if (p_nPosition < 0 || p_nPosition >= p_nLength || p_nCount <= 0)
        return 0;
    const int n = p_nCount < p_nLength - p_nPosition ? p_nCount : p_nLength - p_nPosition;
    memcpy(p_pDestination, p_pData + p_nPosition, static_cast<size_t>(n));
    p_nPosition += n;
    return n;
}

// Bytes missing at the end stay 0: two bytes left give the low half of an int.
template <typename T> T ReadLittleEndian(IStreamReader& p_reader)
{
    unsigned char ab[sizeof(T)] = {};
    p_reader.Read(ab, sizeof(T));
    uint64_t nBits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        nBits |= static_cast<uint64_t>(ab[i]) << (8 * i);
    T value;
    memcpy(&value, &nBits, sizeof(T));
    return value;
}

// Reads an int32 count and up to that many bytes into p_buffer, followed by a
// 0 byte; returns the number of bytes read. A negative count reads nothing
// more, and a count beyond the end is cut to what is left, so a damaged count
// never allocates more than the data holds.
inline int ReadCountedBytes(IStreamReader& p_reader, std::unique_ptr<char[]>& p_buffer)
{
    const int n = p_reader.ReadInteger();
    const int nLeft = p_reader.Length() - p_reader.Position();
    const int nTake = n < nLeft ? n : nLeft;
    if (nTake <= 0)
        return 0;
    p_buffer.reset(new char[static_cast<size_t>(nTake) + 1]);
    const int nRead = p_reader.Read(p_buffer.get(), nTake);
    p_buffer[static_cast<size_t>(nRead)] = 0;
    return nRead;
}

}  // namespace streamreading
