#include "platform/graphics/PictureBudget.h"

#include "platform/graphics/JpegLibrary.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// What decoding costs, measured in a release build on pictures of noise and
// on files that claim vast pictures and hold no data. A JPEG costs per
// sample (in picoseconds) and per byte of entropy-coded data (in
// nanoseconds); a progressive one keeps every coefficient and passes over
// them all once a scan.
constexpr int64_t kPsPerSample = 500;
constexpr int64_t kPsPerProgressiveSample = 1500;
constexpr int64_t kPsPerScanSample = 300;
constexpr int64_t kNsPerJpegByte = 10;
constexpr int64_t kNsPerProgressiveByte = 30;
// A PNG costs per pixel by what it is read into, and per byte inflated.
constexpr int64_t kNsPerScaledPngPixel = 16;
constexpr int64_t kNsPerPngPixel = 24;
constexpr int64_t kNsPerWidePngPixel = 40;
constexpr int64_t kNsPerPngByte = 5;

// Warnings (cut-off data and the like) are the decoder's business.
void Silent(j_common_ptr) {}

// The library's reading up to the first scan; the library's message in
// p_szError when it fails. Only plain data lives in this frame: the error
// handler jumps over it.
bool ReadWithLibrary(const uint8_t* p_pData, size_t p_nSize, SPictureHeader& p_header,
                     char (&p_szError)[JMSG_LENGTH_MAX])
{
    jpeg_decompress_struct info;
    jpeglib::SJpegErrors errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpeglib::JumpBack;
    errors.pub.output_message = Silent;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::memcpy(p_szError, errors.szMessage, sizeof(p_szError));
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, p_pData, static_cast<unsigned long>(p_nSize));
    jpeg_read_header(&info, TRUE);
    p_header.nWidth = static_cast<int>(info.image_width);
    p_header.nHeight = static_cast<int>(info.image_height);
    p_header.nBytesPerPixel = 4;
    p_header.bScalesWhileDecoding = true;
    p_header.nDecoderBytes = jpeglib::DecoderBytes(info);
    // Read in several scans, each scan passes over every coefficient again.
    const int64_t nBlocks = jpeglib::CoefficientBlocks(info);
    const bool bProgressive = jpeg_has_multiple_scans(&info);
    p_header.nDecodeNanoseconds = nBlocks * DCTSIZE2 * (bProgressive ? kPsPerProgressiveSample : kPsPerSample) / 1000 +
                                  static_cast<int64_t>(p_nSize) * (bProgressive ? kNsPerProgressiveByte : kNsPerJpegByte);
    jpeg_destroy_decompress(&info);
    return true;
}

bool IsRestartMarker(uint8_t p_by)
{
    return p_by >= 0xD0 && p_by <= 0xD7;
}

// Start-of-scan markers from the start of image to its end, walked the way
// the decoder walks them: segments by their lengths, entropy-coded data up
// to the next marker (0xFF not followed by a stuffed 0 or a restart).
int CountJpegScans(const uint8_t* p_pData, size_t p_nSize)
{
    int nScans = 0;
    size_t i = 2;
    while (i + 1 < p_nSize) {
        if (p_pData[i] != 0xFF || p_pData[i + 1] == 0xFF) {
            ++i;  // stray bytes and fill bytes before a marker
            continue;
        }
        const uint8_t byMarker = p_pData[i + 1];
        i += 2;
        if (byMarker == 0xD9)
            break;
        if (byMarker == 0x00 || byMarker == 0x01 || IsRestartMarker(byMarker))
            continue;
        if (i + 2 > p_nSize)
            break;
        const size_t nLength = (size_t{p_pData[i]} << 8) | p_pData[i + 1];
        if (nLength < 2)
            break;
        i += nLength;
        if (byMarker != 0xDA)
            continue;
        ++nScans;
        while (i + 1 < p_nSize &&
               !(p_pData[i] == 0xFF && p_pData[i + 1] != 0x00 && !IsRestartMarker(p_pData[i + 1])))
            ++i;
    }
    return nScans;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::string Megabytes(int64_t p_nBytes)
{
    return std::to_string((p_nBytes + (int64_t{1} << 20) - 1) >> 20) + " MB";
}

}  // namespace

bool ReadJpegHeader(const uint8_t* p_pData, size_t p_nSize, SPictureHeader& p_header, std::string* p_pstrError)
{
    p_header = SPictureHeader();
    if (!p_pData || p_nSize == 0) {
        if (p_pstrError)
            *p_pstrError = "no JPEG data";
        return false;
    }
    if (p_nSize > 0xFFFFFFFFu) {
        if (p_pstrError)
            *p_pstrError = "JPEG data too large";
        return false;
    }
    char szError[JMSG_LENGTH_MAX] = "";
    if (!ReadWithLibrary(p_pData, p_nSize, p_header, szError)) {
        if (p_pstrError)
            *p_pstrError = std::string("JPEG header: ") + szError;
        return false;
    }
    p_header.nScans = CountJpegScans(p_pData, p_nSize);
    // Two bytes a sample are kept for a progressive JPEG. (Scans counted just
    // past their limit, which refuses such a picture first.)
    p_header.nDecodeNanoseconds +=
        p_header.nDecoderBytes / 2 * kPsPerScanSample * std::min(p_header.nScans, kMaxJpegScans + 1) / 1000;
    return true;
}

bool ReadPngHeader(const uint8_t* p_pData, size_t p_nSize, SPictureHeader& p_header, std::string* p_pstrError)
{
    p_header = SPictureHeader();
    static const uint8_t s_abySignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, then the IHDR chunk: length 13, type, width, height, bit
    // depth, colour type, compression, filter and interlace methods.
    constexpr size_t kHeaderBytes = 8 + 4 + 4 + 4 + 4 + 5;
    if (!p_pData || p_nSize < kHeaderBytes || std::memcmp(p_pData, s_abySignature, 8) != 0 ||
        BigEndian32(p_pData + 8) != 13 || std::memcmp(p_pData + 12, "IHDR", 4) != 0) {
        if (p_pstrError)
            *p_pstrError = "no PNG header";
        return false;
    }
    const uint32_t nWidth = BigEndian32(p_pData + 16), nHeight = BigEndian32(p_pData + 20);
    // PNG allows up to 2^31 - 1 either way.
    if (nWidth == 0 || nHeight == 0 || nWidth > 0x7FFFFFFFu || nHeight > 0x7FFFFFFFu) {
        if (p_pstrError)
            *p_pstrError = "PNG header: bad size";
        return false;
    }
    p_header.nWidth = static_cast<int>(nWidth);
    p_header.nHeight = static_cast<int>(nHeight);
    const int nBitDepth = p_pData[24], nColourType = p_pData[25];
    const bool bInterlaced = p_pData[28] != 0;
    const bool bColour = nColourType == 2 || nColourType == 4 || nColourType == 6;
    const bool bAlpha = nColourType == 4 || nColourType == 6;
    // Only an 8-bit colour picture read row by row is scaled while it is
    // read; any other is read whole, then converted to be scaled: grey and
    // palette pictures from a byte a pixel into 4, 16-bit ones from 2 or 8
    // bytes into 8, and pictures with alpha into a premultiplied copy.
    p_header.bScalesWhileDecoding = nBitDepth == 8 && bColour && !bInterlaced;
    if (nBitDepth == 16)
        p_header.nBytesPerPixel = bAlpha ? 16 : nColourType == 0 ? 12 : 8;
    else if (bColour)
        p_header.nBytesPerPixel = bAlpha ? 8 : 4;
    else
        p_header.nBytesPerPixel = 9;  // grey or palette, perhaps with transparency
    // (Held just past the pixel budget, which refuses such a picture first:
    // a PNG may claim 2^62 pixels.)
    const int64_t nPixels = std::min(int64_t{nWidth} * nHeight, kMaxPicturePixels + 1);
    p_header.nDecodeNanoseconds =
        nPixels * (p_header.bScalesWhileDecoding ? kNsPerScaledPngPixel
                   : nBitDepth == 16             ? kNsPerWidePngPixel
                                                 : kNsPerPngPixel) +
        static_cast<int64_t>(p_nSize) * kNsPerPngByte;
    return true;
}

std::string PictureOverBudget(const SPictureHeader& p_header, int64_t p_nOutputBytes, int p_nMaxSide)
{
    if (p_header.nWidth < 1 || p_header.nHeight < 1)
        return "it holds no picture";
    const std::string strClaim =
        "it claims " + std::to_string(p_header.nWidth) + " x " + std::to_string(p_header.nHeight) + " pixels";
    if (int64_t{p_header.nWidth} * p_header.nHeight > kMaxPicturePixels)
        return strClaim + ", more than the " + std::to_string(kMaxPicturePixels / 1000000) +
               " million a picture may have";
    if (p_nMaxSide > 0 && (p_header.nWidth > p_nMaxSide || p_header.nHeight > p_nMaxSide))
        return strClaim + ", more than the " + std::to_string(p_nMaxSide) + " either way expected here";
    if (p_header.nScans > kMaxJpegScans)
        return "it is a JPEG of " + std::to_string(p_header.nScans) + " scans, more than the " +
               std::to_string(kMaxJpegScans) + " a picture may have";
    if (p_header.nDecodeNanoseconds > kMaxDecodeNanoseconds)
        return "decoding it would take about " + std::to_string((p_header.nDecodeNanoseconds + 999999999) / 1000000000) +
               " seconds, longer than the " + std::to_string(kMaxDecodeNanoseconds / 1000000000) +
               " seconds a picture may take";
    const int64_t nBytes = p_nOutputBytes + p_header.nDecoderBytes;
    if (nBytes > kMaxPictureBytes)
        return "decoding it would take " + Megabytes(nBytes) + " of memory, more than the " +
               Megabytes(kMaxPictureBytes) + " a picture may take";
    return {};
}

}  // namespace platform
