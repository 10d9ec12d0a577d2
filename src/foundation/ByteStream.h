#pragma once
// CByteStream: the growable little-endian byte buffer with one read/write
// position behind every binary form the system keeps or exchanges, including
// the LZO1X-1 compressed block. IStreamReader is the sequential reader that the
// stream and the whole-file reader (CFileMapper) share.

#include "foundation/AsciiString.h"

#include <cstddef>
#include <vector>

class CStringX;

// Position arithmetic for Skip: unchecked for the caller's sake, but saturating
// instead of overflowing when a damaged count is skipped.
inline int SkippedPosition(int p_nPosition, int p_nCount)
{
    const long long n = static_cast<long long>(p_nPosition) + p_nCount;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : (n < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<int>(n));
}

class IStreamReader {
public:
    virtual ~IStreamReader();
    // Strings are new objects that the caller deletes.
    virtual CAsciiString* ReadString() = 0;
    virtual CAsciiString* ReadNullTerminatedString() = 0;
    virtual int ReadInteger() = 0;
    virtual short ReadShort() = 0;
    virtual double ReadDouble() = 0;
    virtual bool ReadBool() = 0;
    virtual int Read(void* p_pDestination, int p_nCount) = 0;
    virtual int Position() = 0;
    virtual int Length() = 0;
    virtual unsigned char* Current() = 0;
    virtual void Skip(int p_nCount) = 0;
};

// A list of unsigned 64-bit values with its own stream form.
class CULongArray {
public:
    int GetSize() const { return static_cast<int>(m_vn.size()); }
    // Throws std::out_of_range outside the list.
    unsigned long GetAt(int p_i) const { return m_vn.at(static_cast<size_t>(p_i)); }
    void Add(unsigned long p_n) { m_vn.push_back(p_n); }
    void RemoveAll() { m_vn.clear(); }

private:
    std::vector<unsigned long> m_vn;
};

class CByteStream : public IStreamReader {
public:
    CByteStream();
    explicit CByteStream(int p_nCapacity);
    CByteStream(CByteStream const& p_stream);
    ~CByteStream() override;
    CByteStream& operator=(CByteStream const& p_stream);

    unsigned char* GetData() { return m_pData; }
    int GetSize() const { return m_nLength; }
    void SetSize(int p_nSize);
    void SetPosition(int p_nPosition);
    int Position() override { return m_nPosition; }
    int Length() override { return m_nLength; }
    unsigned char* Current() override { return m_pData + m_nPosition; }
    void Skip(int p_nCount) override { m_nPosition = SkippedPosition(m_nPosition, p_nCount); }
    void Clear();
    void Assign(CByteStream* p_pStream);
    bool IsIdentical(CByteStream const& p_stream) const;
    // A read-only view of a block in foreign memory that starts with its int32
    // length; the memory must outlive the stream. Writing or sizing the stream
    // afterwards first copies the bytes into a buffer of its own.
    void Attach(unsigned char* p_pBlock);
    void RemoveStart(int p_nCount);
    unsigned char operator[](int p_i) const { return m_pData[p_i]; }

    void Write(void const* p_pSource, int p_nCount);
    void WriteInteger(int p_n);
    void WriteShort(short p_n);
    void WriteChar(char p_ch);
    void WriteBool(bool p_b);
    void WriteDouble(double p_d);
    void WriteString(char const* p_sz);
    void WriteString(CStringX& p_str);
    void WriteString(CAsciiString* p_pstr);
    void WriteChars(char const* p_sz);
    void WriteRawMBSString(char const* p_sz);
    void WriteULongArray(CULongArray& p_array);
    // Writes at most p_nMaximum (all when negative) of the bytes after the
    // source's position as a nested stream; returns the count written.
    int WriteByteStream(CByteStream& p_source, int p_nMaximum);

    int Read(void* p_pDestination, int p_nCount) override;
    int ReadInteger() override;
    short ReadShort() override;
    unsigned short ReadUnsignedShort();
    char ReadChar();
    unsigned char ReadByte();
    bool ReadBool() override;
    double ReadDouble() override;
    CAsciiString* ReadString() override;
    CAsciiString* ReadNullTerminatedString() override;
    // Points into the stream's own buffer; null at the end, or when the text
    // has no NUL before the end of the stream.
    char const* ReadAsciiString();
    void ReadULongArray(CULongArray& p_array);
    int ReadByteStream(CByteStream& p_target);

    static int StreamLength(CAsciiString* p_pstr);
    static int StreamLength(CULongArray& p_array);

    void LoadFromFile(char const* p_szPath);
    bool SaveToFile(char const* p_szPath);
    bool Compress(CByteStream* p_pTarget);
    bool Uncompress(CByteStream* p_pTarget);

private:
    void Reallocate(int p_nCapacity);
    void MakeOwned();
    unsigned char* Reserve(int p_nCount);
    template <typename T> T ReadLittleEndian();
    template <typename T> void WriteLittleEndian(T p_value);

    int m_nPosition;
    int m_nLength;
    int m_nCapacity;
    unsigned char* m_pData;
    bool m_bOwnsData;
};
