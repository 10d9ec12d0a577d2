/*
 * Implements the stream over a realloc-managed buffer whose capacity may exceed its length, or
 * over foreign memory after Attach. Writes and resizes call MakeOwned first, so foreign bytes are
 * copied into an owned buffer before anything changes them. Writes go through Reserve, which grows
 * the buffer and moves the position past the reserved bytes; fixed-size values are stored byte by
 * byte in little-endian order, and reads go through the streamreading helpers. Strings, arrays and
 * nested streams are written as an int32 count followed by their data. Compress puts the
 * uncompressed size in four little-endian bytes before an LZO1X-1 block, and Uncompress checks
 * that size before decompressing.
 */
#include "foundation/ByteStream.h"

#include "foundation/FileMapper.h"
#include "foundation/FilePrimitives.h"
#include "foundation/StreamReading.h"
#include "foundation/StringX.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <lzo/lzo1x.h>
#include <memory>
#include <new>
#include <vector>

namespace {

bool InitialiseLzo()
{
    // A function-local static runs lzo_init once, on first use, and later calls return the stored
    // result.
    static const bool s_bReady = lzo_init() == LZO_E_OK;
    return s_bReady;
}

// Every block LZO1X can turn into n bytes is longer than n / 255: its longest
// instruction, a match with a run of zero length bytes, yields at most 255
// bytes per input byte. A stated size beyond that is damage, not data.
constexpr int64_t kMaxLzoExpansion = 255;

// A size past int range becomes std::bad_alloc, so a sum computed in 64 bits can never wrap into a
// negative int.
int ToInt(int64_t p_n)
{
    if (p_n > INT_MAX)
        throw std::bad_alloc();
    return static_cast<int>(p_n);
}

}  // namespace

IStreamReader::~IStreamReader() = default;

CByteStream::CByteStream()
    : m_nPosition(0), m_nLength(0), m_nCapacity(0), m_pData(nullptr), m_bOwnsData(true)
{
}

CByteStream::CByteStream(int p_nCapacity) : CByteStream()
{
    if (p_nCapacity > 0)
        Reallocate(p_nCapacity);
}

CByteStream::CByteStream(CByteStream const& p_stream) : CByteStream()
{
    if (p_stream.m_nLength > 0) {
        Reallocate(p_stream.m_nLength);
        memcpy(m_pData, p_stream.m_pData, static_cast<size_t>(p_stream.m_nLength));
    }
    m_nLength = p_stream.m_nLength;
    // The copy's buffer holds exactly the source length, and the position is clamped into it.
    m_nPosition = std::clamp(p_stream.m_nPosition, 0, m_nLength);
}

CByteStream::~CByteStream()
{
    // Memory adopted by Attach belongs to someone else and is never freed here.
    if (m_bOwnsData)
        free(m_pData);
}

CByteStream& CByteStream::operator=(CByteStream const& p_stream)
{
    if (this != &p_stream) {
        Clear();
        Write(p_stream.m_pData, p_stream.m_nLength);
        // Write leaves the position at the end, so the source's position is restored afterwards,
        // clamped to the copied length.
        m_nPosition = std::clamp(p_stream.m_nPosition, 0, m_nLength);
    }
    return *this;
}

// realloc on a null buffer allocates fresh memory; on failure the old buffer stays in place and is
// still owned, and the call throws.
void CByteStream::Reallocate(int p_nCapacity)
{
    void* p = realloc(m_pData, static_cast<size_t>(p_nCapacity));
    if (!p)
        throw std::bad_alloc();
    m_pData = static_cast<unsigned char*>(p);
    m_nCapacity = p_nCapacity;
}

void CByteStream::MakeOwned()
{
    if (m_bOwnsData)
        return;
    unsigned char* pForeign = m_pData;
    // The foreign pointer is dropped before Reallocate, so realloc starts from null instead of
    // resizing memory it did not allocate; the new capacity is exactly the length.
    m_pData = nullptr;
    m_bOwnsData = true;
    m_nCapacity = 0;
    if (m_nLength > 0) {
        Reallocate(m_nLength);
        memcpy(m_pData, pForeign, static_cast<size_t>(m_nLength));
    }
}

void CByteStream::SetSize(int p_nSize)
{
    MakeOwned();
    if (p_nSize < 0)
        p_nSize = 0;
    if (m_nPosition > p_nSize)
        m_nPosition = p_nSize;
    if (p_nSize > m_nCapacity) {
        // Growth adds max(256, length / 2) and caps the result at INT_MAX: with capacity 1000 and
        // length 1000, SetSize(1001) reallocates to 1500. Bytes gained by growth are not zeroed.
        int64_t nCapacity = static_cast<int64_t>(m_nCapacity) + std::max(256, m_nLength / 2);
        if (nCapacity < p_nSize)
            nCapacity = p_nSize;
        Reallocate(static_cast<int>(std::min<int64_t>(nCapacity, INT_MAX)));
    } else if (p_nSize < m_nLength) {
        // Shrinking reallocates to exactly the new size; size 0 keeps the block but records
        // capacity 0.
        if (p_nSize > 0)
            Reallocate(p_nSize);
        else
            m_nCapacity = 0;
    }
    m_nLength = p_nSize;
}

void CByteStream::SetPosition(int p_nPosition)
{
    m_nPosition = std::clamp(p_nPosition, 0, m_nLength);
}

// An owned buffer and its capacity stay for reuse; a foreign one is dropped without being freed.
void CByteStream::Clear()
{
    if (!m_bOwnsData) {
        m_pData = nullptr;
        m_nCapacity = 0;
        m_bOwnsData = true;
    }
    m_nLength = 0;
    m_nPosition = 0;
}

void CByteStream::Assign(CByteStream* p_pStream)
{
    if (p_pStream == this)
        return;
    Clear();
    SetSize(p_pStream->m_nLength);
    if (m_nLength > 0)
        memcpy(m_pData, p_pStream->m_pData, static_cast<size_t>(m_nLength));
    m_nPosition = std::clamp(p_pStream->m_nPosition, 0, m_nLength);
}

bool CByteStream::IsIdentical(CByteStream const& p_stream) const
{
    // memcmp is skipped at length 0, where the data pointer may be null.
    return m_nLength == p_stream.m_nLength
        && (m_nLength == 0 || memcmp(m_pData, p_stream.m_pData, static_cast<size_t>(m_nLength)) == 0);
}

void CByteStream::Attach(unsigned char* p_pBlock)
{
    if (m_bOwnsData)
        free(m_pData);
    m_bOwnsData = false;
    m_nPosition = 0;
    int32_t nLength = 0;
    // The length prefix is assembled from byte 3 down to byte 0, so bytes 10 00 00 00 give 16; a
    // negative result counts as 0.
    for (int i = 3; i >= 0; --i)
        nLength = static_cast<int32_t>((static_cast<uint32_t>(nLength) << 8) | p_pBlock[i]);
    m_nLength = std::max(nLength, 0);
    m_nCapacity = m_nLength;
    m_pData = p_pBlock + 4;
}

void CByteStream::RemoveStart(int p_nCount)
{
    if (p_nCount <= 0)
        return;
    if (p_nCount < m_nLength) {
        MakeOwned();
        memmove(m_pData, m_pData + p_nCount, static_cast<size_t>(m_nLength - p_nCount));
        m_nLength -= p_nCount;
    } else {
        // A count at or beyond the length empties the stream.
        Clear();
    }
}

unsigned char* CByteStream::Reserve(int p_nCount)
{
    MakeOwned();
    const int nEnd = ToInt(static_cast<int64_t>(m_nPosition) + p_nCount);
    // When the new end still fits inside the capacity, only the length moves, with no
    // reallocation. The returned pointer is valid only until the next resize.
    if (nEnd >= m_nLength) {
        if (nEnd < m_nCapacity)
            m_nLength = nEnd;
        else
            SetSize(nEnd);
    }
    unsigned char* p = m_pData + m_nPosition;
    m_nPosition = nEnd;
    return p;
}

void CByteStream::Write(void const* p_pSource, int p_nCount)
{
    if (p_nCount <= 0)
        return;
    memcpy(Reserve(p_nCount), p_pSource, static_cast<size_t>(p_nCount));
}

template <typename T> void CByteStream::WriteLittleEndian(T p_value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    // Copying the value into a 64-bit integer and shifting yields little-endian bytes whatever the
    // host order; T is at most 8 bytes wide here.
    uint64_t nBits = 0;
    memcpy(&nBits, &p_value, sizeof(T));
    unsigned char* p = Reserve(sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<unsigned char>(nBits >> (8 * i));
}

template <typename T> T CByteStream::ReadLittleEndian()
{
    return streamreading::ReadLittleEndian<T>(*this);
}

void CByteStream::WriteInteger(int p_n) { WriteLittleEndian<int32_t>(p_n); }
void CByteStream::WriteShort(short p_n) { WriteLittleEndian<int16_t>(p_n); }
void CByteStream::WriteChar(char p_ch) { WriteLittleEndian<char>(p_ch); }
void CByteStream::WriteBool(bool p_b) { WriteLittleEndian<unsigned char>(p_b ? 1 : 0); }
void CByteStream::WriteDouble(double p_d) { WriteLittleEndian<double>(p_d); }

void CByteStream::WriteString(char const* p_sz)
{
    // The length prefix is followed by the bytes with no NUL; a null text writes a 0 count.
    const int n = p_sz ? ToInt(static_cast<int64_t>(strlen(p_sz))) : 0;
    WriteInteger(n);
    Write(p_sz, n);
}

void CByteStream::WriteString(CStringX& p_str)
{
    // Takes ownership of the array GetCString returns and releases it with delete[].
    std::unique_ptr<char[]> sz(p_str.GetCString());
    WriteString(sz.get());
}

void CByteStream::WriteString(CAsciiString* p_pstr)
{
    // The whole length, so a text read with embedded zero bytes goes back as it came.
    const int n = p_pstr ? p_pstr->GetLength() : 0;
    WriteInteger(n);
    if (n)
        Write(static_cast<char const*>(*p_pstr), n);
}

void CByteStream::WriteChars(char const* p_sz)
{
    if (p_sz)
        Write(p_sz, ToInt(static_cast<int64_t>(strlen(p_sz))));
}

void CByteStream::WriteRawMBSString(char const* p_sz)
{
    // Writes the text with its terminating zero; a null text writes a single zero byte.
    const int n = p_sz ? ToInt(static_cast<int64_t>(strlen(p_sz))) : 0;
    Write(p_sz ? p_sz : "", n + 1);
}

void CByteStream::WriteULongArray(CULongArray& p_array)
{
    WriteInteger(p_array.GetSize());
    for (int i = 0; i < p_array.GetSize(); ++i)
        WriteLittleEndian<uint64_t>(p_array.GetAt(i));
}

int CByteStream::WriteByteStream(CByteStream& p_source, int p_nMaximum)
{
    // Write may reallocate m_pData, which would leave a pointer into the same stream dangling.
    if (&p_source == this) {
        // Nesting a stream in itself: take the bytes from a copy made first.
        CByteStream copy(*this);
        return WriteByteStream(copy, p_nMaximum);
    }
    // With source length 10, position 4 and maximum 3, the call writes bytes 4 to 6 and leaves the
    // source position at 7.
    const int nStart = std::max(p_source.m_nPosition, 0);
    int n = std::max(p_source.m_nLength - nStart, 0);
    if (p_nMaximum >= 0 && p_nMaximum < n)
        n = p_nMaximum;
    WriteInteger(n);
    if (n > 0)
        Write(p_source.m_pData + nStart, n);
    p_source.m_nPosition = nStart + n;
    return n;
}

int CByteStream::Read(void* p_pDestination, int p_nCount)
{
    return streamreading::CopyOut(m_pData, m_nLength, m_nPosition, p_pDestination, p_nCount);
}

int CByteStream::ReadInteger() { return ReadLittleEndian<int32_t>(); }
short CByteStream::ReadShort() { return ReadLittleEndian<int16_t>(); }
unsigned short CByteStream::ReadUnsignedShort() { return ReadLittleEndian<uint16_t>(); }
char CByteStream::ReadChar() { return ReadLittleEndian<char>(); }
unsigned char CByteStream::ReadByte() { return ReadLittleEndian<unsigned char>(); }
bool CByteStream::ReadBool() { return ReadLittleEndian<unsigned char>() != 0; }
double CByteStream::ReadDouble() { return ReadLittleEndian<double>(); }

CAsciiString* CByteStream::ReadString()
{
    // At the end of the stream an empty text comes back and nothing is consumed.
    if (Position() >= Length())
        return new CAsciiString();
    std::unique_ptr<char[]> buffer;
    const int nRead = streamreading::ReadCountedBytes(*this, buffer);
    return nRead > 0 ? new CAsciiString(buffer.get(), nRead) : new CAsciiString();  // embedded 0 bytes kept
}

CAsciiString* CByteStream::ReadNullTerminatedString()
{
    if (m_nPosition < 0 || m_nPosition >= m_nLength)
        return new CAsciiString();
    char const* pStart = reinterpret_cast<char const*>(m_pData + m_nPosition);
    const int nLeft = m_nLength - m_nPosition;
    char const* pNul = static_cast<char const*>(memchr(pStart, 0, static_cast<size_t>(nLeft)));
    // A last text without its NUL ends at the end of the stream.
    const int n = pNul ? static_cast<int>(pNul - pStart) : nLeft;
    m_nPosition += pNul ? n + 1 : n;
    return new CAsciiString(pStart, n);
}

char const* CByteStream::ReadAsciiString()
{
    if (m_nPosition < 0 || m_nPosition >= m_nLength)
        return nullptr;
    char const* pStart = reinterpret_cast<char const*>(m_pData + m_nPosition);
    const int nLeft = m_nLength - m_nPosition;
    char const* pNul = static_cast<char const*>(memchr(pStart, 0, static_cast<size_t>(nLeft)));
    if (!pNul) {
        // Handing out an unterminated text would let the caller read past the end.
        m_nPosition = m_nLength;
        return nullptr;
    }
    m_nPosition += static_cast<int>(pNul - pStart) + 1;
    return pStart;
}

void CByteStream::ReadULongArray(CULongArray& p_array)
{
    p_array.RemoveAll();
    const int nCount = ReadInteger();
    // Stops once fewer than 8 bytes remain, so a damaged count cannot drive reads past the data.
    for (int i = 0; i < nCount && Length() - Position() >= 8; ++i)
        p_array.Add(ReadLittleEndian<uint64_t>());
}

int CByteStream::ReadByteStream(CByteStream& p_target)
{
    const int n = ReadInteger();
    // A negative or oversized count, or a stream read into itself, returns the count unread; the 4
    // count bytes stay consumed.
    if (n < 0 || n > Length() - Position() || &p_target == this)
        return n;
    const int64_t nEnd = static_cast<int64_t>(std::max(p_target.m_nPosition, 0)) + n;
    if (nEnd > INT_MAX)
        return n;
    // The target is sized to exactly its position plus n, so any bytes it held beyond that are cut
    // off.
    p_target.SetSize(static_cast<int>(nEnd));
    const int nStart = std::max(p_target.m_nPosition, 0);
    const int nRead = n > 0 ? Read(p_target.m_pData + nStart, n) : 0;
    p_target.m_nPosition = nStart + nRead;
    return nRead;
}

// These match the written layouts: a 4-byte count, then the text's bytes or 8 bytes per value.
int CByteStream::StreamLength(CAsciiString* p_pstr)
{
    return 4 + (p_pstr ? p_pstr->GetLength() : 0);
}

int CByteStream::StreamLength(CULongArray& p_array)
{
    return 4 + 8 * p_array.GetSize();
}

void CByteStream::LoadFromFile(char const* p_szPath)
{
    Clear();
    CFileMapper file(p_szPath);
    // An empty file leaves the stream empty.
    if (file.Length() > 0) {
        SetSize(file.Length());
        memcpy(m_pData, file.Memory(), static_cast<size_t>(file.Length()));
    }
    m_nPosition = 0;
}

bool CByteStream::SaveToFile(char const* p_szPath)
{
    return ReplaceFileContent(p_szPath, m_pData, static_cast<size_t>(m_nLength));
}

bool CByteStream::Compress(CByteStream* p_pTarget)
{
    if (!p_pTarget || p_pTarget == this || !InitialiseLzo())
        return false;
    const int n = m_nLength;
    if (n <= 0) {
        p_pTarget->Clear();
        return true;
    }
    // LZO1X-1's worst case for n bytes, with room for the size in front.
    const int64_t nBound = static_cast<int64_t>(n) + 4 + (static_cast<int64_t>(n - 1) / 1024 + 1) * 16 + 128;
    if (nBound > INT_MAX)
        return false;
    p_pTarget->SetSize(static_cast<int>(nBound));
    unsigned char* pOut = p_pTarget->m_pData;
    for (int i = 0; i < 4; ++i)
        pOut[i] = static_cast<unsigned char>(static_cast<uint32_t>(n) >> (8 * i));
    std::unique_ptr<unsigned char[]> work(new unsigned char[LZO1X_1_MEM_COMPRESS]);
    lzo_uint nCompressed = 0;
    const int nResult = lzo1x_1_compress(m_pData, static_cast<lzo_uint>(n), pOut + 4, &nCompressed, work.get());
    // A result longer than the bound would already have overrun the target, so it is treated as a
    // failure and the target is cleared.
    if (nResult != LZO_E_OK || nCompressed > static_cast<lzo_uint>(nBound - 4)) {
        p_pTarget->Clear();
        return false;
    }
    // The target is trimmed to the size prefix plus the compressed bytes and rewound for reading.
    p_pTarget->SetSize(static_cast<int>(4 + nCompressed));
    p_pTarget->m_nPosition = 0;
    return true;
}

bool CByteStream::Uncompress(CByteStream* p_pTarget)
{
    if (!p_pTarget || p_pTarget == this || !InitialiseLzo())
        return false;
    // The size prefix is read from offset 0, whatever the earlier position was.
    m_nPosition = 0;
    if (m_nLength == 0) {
        p_pTarget->SetSize(0);
        return true;
    }
    if (m_nLength < 4)
        return false;
    const int n = ReadInteger();
    const int64_t nCompressed = m_nLength - 4;
    // With 10 compressed bytes, a stated size above 10 * 255 = 2550 is rejected before any
    // allocation.
    if (n < 0 || n > nCompressed * kMaxLzoExpansion)
        return false;
    p_pTarget->SetSize(n);
    unsigned char bDummy = 0;
    lzo_uint nOut = static_cast<lzo_uint>(n);
    const int nResult = lzo1x_decompress_safe(m_pData + 4, static_cast<lzo_uint>(nCompressed),
        n > 0 ? p_pTarget->m_pData : &bDummy, &nOut, nullptr);
    return nResult == LZO_E_OK && nOut == static_cast<lzo_uint>(n);
}
