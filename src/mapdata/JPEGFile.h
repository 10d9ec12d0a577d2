#pragma once
// CJPEGFile: the raster tile reader. It takes a whole tile from its file or its
// database record, deciphers an enciphered tile in place, and separates the
// JPEG bytes from an altitude trailer behind them. The tile cipher setting
// (the key and initialisation vector enciphered series are made with) lives
// here too.

#include <cstdint>
#include <vector>

class CByteStream;
class CParameterStreamer;

class CJPEGFile {
public:
    explicit CJPEGFile(bool p_bEncrypted);
    virtual ~CJPEGFile();
    CJPEGFile(const CJPEGFile&) = delete;
    CJPEGFile& operator=(const CJPEGFile&) = delete;

    // The whole file; false, with an empty reader, when it cannot be read.
    bool Open(const char* p_szPath, bool p_bTrailer);
    // The bytes from the stream's position to its end; always true.
    bool Open(CByteStream* p_pStream, bool p_bTrailer);
    // Deciphers the buffer when the tile is enciphered, then measures the JPEG
    // bytes, looking for an altitude trailer when asked to.
    void Open(bool p_bTrailer);

    unsigned char* Data() { return m_vData.empty() ? nullptr : m_vData.data(); }
    uint64_t JpegSize() const { return m_nJpegSize; }
    uint64_t FileSize() const { return m_nFileSize; }
    uint64_t Position() const { return m_nPosition; }
    void SetPosition(uint64_t p_nPosition) { m_nPosition = p_nPosition; }

    // Pulls up to p_nCount JPEG bytes from the position; at the end it returns
    // 0 and sets the flag.
    virtual int read(unsigned char* p_pTarget, int p_nCount, bool* p_pbAtEnd);
    // The little-endian 16-bit value at the position, which advances by 2; 0,
    // without moving, when fewer than 2 bytes remain in the buffer.
    int16_t ReadShort();
    // The trailer's bytes (from the JPEG size to the file size) replace the
    // target's content, position 0; without a trailer the target is untouched.
    void CopyJpeg(CByteStream* p_pTarget);

private:
    void Reset();

    std::vector<unsigned char> m_vData;
    uint64_t m_nPosition;
    uint64_t m_nFileSize;
    uint64_t m_nJpegSize;
    bool m_bEncrypted;
};

// The tile cipher setting: two values of 16 hexadecimal digits each. The
// defaults are the pair the demo series are enciphered with; a series made
// with another pair reads once the setting names it.
inline constexpr const char* kszTileCipherKeyName = "TileCipherKey";
inline constexpr const char* kszTileCipherIVName = "TileCipherIV";
inline constexpr const char* kszDefaultTileCipherKey = "A3517C9E2B86D40F";
inline constexpr const char* kszDefaultTileCipherIV = "6E1D93B4C82A57F0";

// 16 hexadecimal digits (blanks around them allowed) into 8 bytes; false,
// leaving the bytes alone, for anything else.
bool ParseCipherHex(const char* p_sz, unsigned char* p_pBytes);
// Sets the pair every tile reader uses from now on. A value that is null,
// empty or not 16 hexadecimal digits gives its default; true when both given
// values were used.
bool SetTileCipher(const char* p_szKeyHex, const char* p_szIVHex);
// The same, from the two keys of a settings block.
bool LoadTileCipher(CParameterStreamer* p_pParameters);
// The pair in force.
void GetTileCipher(unsigned char* p_pKey, unsigned char* p_pIV);
// Enciphers tile bytes in place with the pair in force, as an enciphered
// series stores them (what opening an enciphered tile undoes): for what
// writes such tiles.
void EncipherTile(unsigned char* p_pData, uint64_t p_nSize);
