/*
 * Loads a regular file whole into a heap buffer with one extra 0 byte, then serves every read from
 * that buffer by position. Fixed-size little-endian values go through the streamreading helpers
 * over Read, and strings are cut straight out of the buffer. The constructor is the only place the
 * file is touched; the destructor frees the buffer.
 */
#include "foundation/FileMapper.h"

#include "foundation/StreamReading.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

CFileMapper::CFileMapper(char const* p_szPath) : m_pMemory(nullptr), m_nLength(0), m_nPosition(0)
{
    if (!p_szPath || !*p_szPath)
        return;
    const int fd = open(p_szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // Lengths are int32 and the buffer holds one byte more than the file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size >= INT_MAX) {
        close(fd);
        return;
    }
    const size_t nSize = static_cast<size_t>(st.st_size);
    // With nothrow, a failed allocation leaves a null buffer and an empty reader instead of
    // throwing.
    m_pMemory = new (std::nothrow) unsigned char[nSize + 1];
    if (!m_pMemory) {
        close(fd);
        return;
    }
    // read() may return less than asked; keep going until the size or the end.
    size_t nDone = 0;
    bool bFailed = false;
    while (nDone < nSize) {
        const ssize_t n = read(fd, m_pMemory + nDone, nSize - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bFailed = true;
            break;
        }
        if (n == 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    close(fd);
    // On a read error the terminator goes at 0 and the length stays 0. A file that ends early
    // keeps what was read: 40 of 100 bytes gives length 40, with the 0 at index 40.
    m_pMemory[bFailed ? 0 : nDone] = 0;
    if (!bFailed)
        m_nLength = static_cast<int>(nDone);
}

CFileMapper::~CFileMapper()
{
    delete[] m_pMemory;
}

int CFileMapper::Read(void* p_pDestination, int p_nCount)
{
    return streamreading::CopyOut(m_pMemory, m_nLength, m_nPosition, p_pDestination, p_nCount);
}

int CFileMapper::ReadInteger() { return streamreading::ReadLittleEndian<int32_t>(*this); }
short CFileMapper::ReadShort() { return streamreading::ReadLittleEndian<int16_t>(*this); }
bool CFileMapper::ReadBool() { return streamreading::ReadLittleEndian<unsigned char>(*this) != 0; }
double CFileMapper::ReadDouble() { return streamreading::ReadLittleEndian<double>(*this); }
float CFileMapper::ReadFloat() { return streamreading::ReadLittleEndian<float>(*this); }

CAsciiString* CFileMapper::ReadString()
{
    // At or past the end, an empty string is returned without trying to read a count.
    if (Position() >= Length())
        return new CAsciiString();
    std::unique_ptr<char[]> buffer;
    const int nRead = streamreading::ReadCountedBytes(*this, buffer);
    return nRead > 0 ? new CAsciiString(buffer.get()) : new CAsciiString();  // ends at the first 0 byte
}

CAsciiString* CFileMapper::ReadNullTerminatedString()
{
    if (m_nPosition < 0 || m_nPosition >= m_nLength)
        return new CAsciiString();
    // The 0 byte after the content ends the last text at the latest.
    char const* pStart = reinterpret_cast<char const*>(m_pMemory + m_nPosition);
    const int n = static_cast<int>(strlen(pStart));
    // Moves past the text and its 0 byte, clamped so the position never passes the length.
    m_nPosition = std::min(m_nPosition + n + 1, m_nLength);
    return new CAsciiString(pStart, n);
}

CAsciiString CFileMapper::ReadLn()
{
    if (m_nPosition < 0 || m_nPosition >= m_nLength)
        return CAsciiString();
    const int nStart = m_nPosition;
    for (int i = nStart; i < m_nLength; ++i) {
        const unsigned char ch = m_pMemory[i];
        if (ch == '\r' || ch == 0) {
            // A CR followed by LF consumes both: for "ab\r\ncd" the first call returns "ab" and
            // leaves the position at 4, on "c".
            m_nPosition = (i + 1 < m_nLength && m_pMemory[i + 1] == '\n') ? i + 2 : i + 1;
            return CAsciiString(reinterpret_cast<char const*>(m_pMemory + nStart), i - nStart);
        }
    }
    // With no terminator before the end, the rest of the buffer is the last line.
    m_nPosition = m_nLength;
    return CAsciiString(reinterpret_cast<char const*>(m_pMemory + nStart), m_nLength - nStart);
}
