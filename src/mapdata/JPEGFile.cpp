/*
 * Holds the process-wide tile cipher pair and the reader that loads raster tiles. The pair lives
 * in a function-local static guarded by a mutex. SetTileCipher and LoadTileCipher replace it,
 * GetTileCipher copies it out, and TileKey turns a copy into a CBC key for both EncipherTile and
 * deciphering. A tile is read whole into m_vData by one of the two public Open calls, which hand
 * over to Open(bool) to decipher in place and split off any trailer. read, ReadShort and CopyJpeg
 * then serve bytes from that buffer using m_nPosition, m_nJpegSize and m_nFileSize.
 */
#include "mapdata/JPEGFile.h"

#include "foundation/ByteStream.h"
#include "foundation/FileMapper.h"
#include "foundation/ParameterStreamer.h"
#include "mapdata/DesCipher.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>

namespace {

// One enciphered block in every 256 (one 8-byte block per 2048 bytes).
constexpr unsigned long long kCipherStride = 256;

// Eight key bytes and eight initialisation-vector bytes, the sizes ParseCipherHex fills.
struct STileCipher {
    unsigned char m_abKey[8];
    unsigned char m_abIV[8];
};

// Every replacement of the shared pair and the copy in GetTileCipher take this lock.
std::mutex g_cipherMutex;

// Relies on both default strings parsing as 16 hex digits.
STileCipher DefaultTileCipher()
{
    STileCipher cipher;
    ParseCipherHex(kszDefaultTileCipherKey, cipher.m_abKey);
    ParseCipherHex(kszDefaultTileCipherIV, cipher.m_abIV);
    return cipher;
}

STileCipher& CurrentTileCipher()
{
    // A function-local static is initialised once, even under concurrent first calls; all later
    // access goes through g_cipherMutex.
    static STileCipher s_cipher = DefaultTileCipher();
    return s_cipher;
}

// Returns the value of one hex digit in either case, or -1 for any other character, which makes
// ParseCipherHex fail.
int HexDigit(char p_ch)
{
    if (p_ch >= '0' && p_ch <= '9')
        return p_ch - '0';
    if (p_ch >= 'a' && p_ch <= 'f')
        return p_ch - 'a' + 10;
    if (p_ch >= 'A' && p_ch <= 'F')
        return p_ch - 'A' + 10;
    return -1;
}

}  // namespace

// ------------------------------------------------------------------ the setting

bool ParseCipherHex(const char* p_sz, unsigned char* p_pBytes)
{
    if (!p_sz)
        return false;
    // Only blanks and tabs are skipped before the digits; after them, line ends are accepted too,
    // so " 0123456789abcdef\r\n" parses.
    while (*p_sz == ' ' || *p_sz == '\t')
        ++p_sz;
    unsigned char ab[8];
    // Digits are taken in pairs, high nibble first: "3F" gives 0x3F. A shorter string meets its
    // terminator, which HexDigit rejects, so reading stops at the end.
    for (int i = 0; i < 16; ++i) {
        const int n = HexDigit(p_sz[i]);
        if (n < 0)
            return false;
        if (i % 2 == 0)
            ab[i / 2] = static_cast<unsigned char>(n << 4);
        else
            ab[i / 2] = static_cast<unsigned char>(ab[i / 2] | n);
    }
    for (const char* p = p_sz + 16; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    // The result is built in a local first, so a failure anywhere leaves p_pBytes unchanged.
    memcpy(p_pBytes, ab, sizeof(ab));
    explicit_bzero(ab, sizeof(ab));
    return true;
}

bool SetTileCipher(const char* p_szKeyHex, const char* p_szIVHex)
{
    // Starting from the defaults lets each rejected value fall back on its own: a good key with a
    // bad IV installs the new key with the default IV and returns false.
    STileCipher cipher = DefaultTileCipher();
    const bool bKey = ParseCipherHex(p_szKeyHex, cipher.m_abKey);
    const bool bIV = ParseCipherHex(p_szIVHex, cipher.m_abIV);
    {
        std::lock_guard<std::mutex> lock(g_cipherMutex);
        // The pair is replaced even when a value failed; the result only reports whether both were
        // taken.
        CurrentTileCipher() = cipher;
    }
    explicit_bzero(&cipher, sizeof(cipher));
    return bKey && bIV;
}

bool LoadTileCipher(CParameterStreamer* p_pParameters)
{
    // Without a settings block, both values go back to their defaults and the call returns false.
    if (!p_pParameters)
        return SetTileCipher(nullptr, nullptr);
    return SetTileCipher(p_pParameters->AsString(kszTileCipherKeyName),
                         p_pParameters->AsString(kszTileCipherIVName));
}

void GetTileCipher(unsigned char* p_pKey, unsigned char* p_pIV)
{
    std::lock_guard<std::mutex> lock(g_cipherMutex);
    const STileCipher& cipher = CurrentTileCipher();
    memcpy(p_pKey, cipher.m_abKey, sizeof(cipher.m_abKey));
    memcpy(p_pIV, cipher.m_abIV, sizeof(cipher.m_abIV));
}

namespace {

// The pair in force as a key in CBC mode; the copies of its bytes are wiped.
std::unique_ptr<CDesKey> TileKey()
{
    unsigned char abKey[8], abIV[8];
    GetTileCipher(abKey, abIV);
    // A fresh key is built per call, so a later SetTileCipher affects only tiles opened or
    // enciphered after it.
    auto pKey = std::make_unique<CDesKey>(abKey);
    pKey->SetMode(eModeCBC);
    pKey->SetInitialisationVector(abIV);
    explicit_bzero(abKey, sizeof(abKey));
    explicit_bzero(abIV, sizeof(abIV));
    return pKey;
}

}  // namespace

void EncipherTile(unsigned char* p_pData, uint64_t p_nSize)
{
    // Null or empty input does nothing; otherwise the same stride as the deciphering in Open(bool)
    // is used.
    if (p_pData && p_nSize > 0)
        TileKey()->Encrypt(p_pData, p_nSize, kCipherStride);
}

// ------------------------------------------------------------------ CJPEGFile

CJPEGFile::CJPEGFile(bool p_bEncrypted)
    : m_nPosition(0), m_nFileSize(0), m_nJpegSize(0), m_bEncrypted(p_bEncrypted)
{
}

CJPEGFile::~CJPEGFile() = default;

void CJPEGFile::Reset()
{
    // Swapping with an empty vector releases the buffer's memory, not just its contents.
    std::vector<unsigned char>().swap(m_vData);
    m_nPosition = 0;
    m_nFileSize = 0;
    m_nJpegSize = 0;
}

bool CJPEGFile::Open(const char* p_szPath, bool p_bTrailer)
{
    // Resetting first means a failed open leaves an empty reader rather than the previous tile.
    Reset();
    CFileMapper file(p_szPath);
    if (!file.Memory())
        return false;
    const int n = file.Length();
    // A zero-length file yields an empty buffer and still returns true.
    if (n > 0)
        m_vData.assign(file.Memory(), file.Memory() + n);
    m_nFileSize = static_cast<uint64_t>(m_vData.size());
    Open(p_bTrailer);
    return true;
}

bool CJPEGFile::Open(CByteStream* p_pStream, bool p_bTrailer)
{
    Reset();
    // A null stream reads as empty and still succeeds.
    const int nLength = p_pStream ? p_pStream->Length() : 0;
    if (nLength > 0) {
        m_vData.resize(static_cast<size_t>(nLength));
        // A stream that does not stand at its start gives fewer bytes: the
        // tile is what was read, never the unread rest of the buffer.
        const int nRead = p_pStream->Read(m_vData.data(), nLength);
        m_vData.resize(static_cast<size_t>(std::max(nRead, 0)));
    }
    m_nFileSize = static_cast<uint64_t>(m_vData.size());
    Open(p_bTrailer);
    return true;
}

void CJPEGFile::Open(bool p_bTrailer)
{
    // The file size is capped at the buffer size before deciphering, so Decrypt never runs past
    // the data.
    if (m_nFileSize > m_vData.size())
        m_nFileSize = m_vData.size();
    if (m_bEncrypted && m_nFileSize > 0)
        TileKey()->Decrypt(m_vData.data(), m_nFileSize, kCipherStride);
    m_nJpegSize = m_nFileSize;
    // The last four bytes are read as a little-endian JPEG length. They count as a trailer only
    // when that length is below the file size and the file does not end in FF D9: a 10000-byte
    // file ending 10 25 00 00 gives 9488 JPEG bytes.
    if (p_bTrailer && m_nFileSize >= 4) {
        const unsigned char* pEnd = m_vData.data() + m_nFileSize;
        const uint32_t nLength = static_cast<uint32_t>(pEnd[-4]) | (static_cast<uint32_t>(pEnd[-3]) << 8)
                                 | (static_cast<uint32_t>(pEnd[-2]) << 16) | (static_cast<uint32_t>(pEnd[-1]) << 24);
        const bool bEndOfImage = pEnd[-2] == 0xFF && pEnd[-1] == 0xD9;
        if (nLength < m_nFileSize && !bEndOfImage) {
            m_nJpegSize = nLength;
            // The four length bytes are dropped from the file size, so the trailer runs from the
            // JPEG size up to them; in the example above, 9996.
            m_nFileSize -= 4;
        }
    }
}

int CJPEGFile::read(unsigned char* p_pTarget, int p_nCount, bool* p_pbAtEnd)
{
    // The JPEG size never exceeds the buffer; a position beyond it reads nothing.
    const uint64_t nEnd = std::min<uint64_t>(m_nJpegSize, m_vData.size());
    // Counts the JPEG bytes left after the position; a position at or past the end leaves none.
    uint64_t n = m_nPosition < nEnd ? nEnd - m_nPosition : 0;
    if (p_nCount <= 0 || !p_pTarget)
        n = 0;
    else if (n > static_cast<uint64_t>(p_nCount))
        n = static_cast<uint64_t>(p_nCount);
    // End is reported whenever nothing is copied, including for a null target or a count of zero
    // or less.
    if (n == 0) {
        if (p_pbAtEnd)
            *p_pbAtEnd = true;
        return 0;
    }
    memcpy(p_pTarget, m_vData.data() + m_nPosition, static_cast<size_t>(n));
    m_nPosition += n;
    if (p_pbAtEnd)
        *p_pbAtEnd = false;
    return static_cast<int>(n);
}

int16_t CJPEGFile::ReadShort()
{
    // Testing by subtraction avoids overflowing the position. The check is against the whole
    // buffer, so trailer bytes can be read.
    if (m_nPosition >= m_vData.size() || m_vData.size() - m_nPosition < 2)
        return 0;
    const unsigned char* p = m_vData.data() + m_nPosition;
    m_nPosition += 2;
    // Low byte first: the bytes 34 12 give 0x1234.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void CJPEGFile::CopyJpeg(CByteStream* p_pTarget)
{
    // Nothing happens when there is no trailer (the JPEG size equals the file size) or the sizes
    // do not fit the buffer.
    if (!p_pTarget || m_nJpegSize >= m_nFileSize || m_nFileSize > m_vData.size())
        return;
    p_pTarget->Clear();
    p_pTarget->Write(m_vData.data() + m_nJpegSize, static_cast<int>(m_nFileSize - m_nJpegSize));
    p_pTarget->SetPosition(0);
}
