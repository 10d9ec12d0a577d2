#pragma once
// CFileMapper: a whole file read into memory at construction (one allocation,
// the file closed again at once) and served as a stream reader. One 0 byte
// follows the content, so text parsers can run over Memory() as a C string.

#include "foundation/ByteStream.h"

class CFileMapper : public IStreamReader {
public:
    // A file that cannot be read gives a reader of length 0 (Memory() is null
    // when it could not even be opened).
    explicit CFileMapper(char const* p_szPath);
    ~CFileMapper() override;
    CFileMapper(CFileMapper const&) = delete;
    CFileMapper& operator=(CFileMapper const&) = delete;

    unsigned char* Memory() { return m_pMemory; }
    int Length() override { return m_nLength; }
    int Position() override { return m_nPosition; }
    unsigned char* Current() override { return m_pMemory + m_nPosition; }
    void Skip(int p_nCount) override { m_nPosition = SkippedPosition(m_nPosition, p_nCount); }

    int Read(void* p_pDestination, int p_nCount) override;
    int ReadInteger() override;
    short ReadShort() override;
    bool ReadBool() override;
    double ReadDouble() override;
    float ReadFloat();
    // Counted string; the text ends at its first 0 byte.
    CAsciiString* ReadString() override;
    CAsciiString* ReadNullTerminatedString() override;
    // The next line; lines end at CR, CR LF or a 0 byte (a lone LF does not
    // end one). An empty line and the end both give "": compare Position()
    // with Length() to tell them apart.
    CAsciiString ReadLn();

private:
    unsigned char* m_pMemory;
    int m_nLength;
    int m_nPosition;
};
