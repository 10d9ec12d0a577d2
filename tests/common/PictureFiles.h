#pragma once
// Picture files as a camera or an image editor would leave them: with some
// detail, so that most of a JPEG file is picture data (a cut file then loses
// rows, not its header). And files whose header claims a size their data
// never holds, as a hostile or damaged file would. Needs Qt Gui.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <cstdint>
#include <string>

namespace testsupport {

inline QImage DetailedPicture(int p_nWidth, int p_nHeight)
{
    QImage image(p_nWidth, p_nHeight, QImage::Format_RGB32);
    for (int y = 0; y < p_nHeight; ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < p_nWidth; ++x)
            pLine[x] = qRgb((x * 7 + y * 3) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF);
    }
    return image;
}

// White with a red square in the middle (the middle third across, the
// middle half down): where the picture lies in a window shows in a grab.
inline QImage RedSquareOnWhite(int p_nWidth, int p_nHeight)
{
    QImage image(p_nWidth, p_nHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = p_nHeight / 4; y < p_nHeight * 3 / 4; ++y)
        for (int x = p_nWidth / 3; x < p_nWidth * 2 / 3; ++x)
            image.setPixel(x, y, qRgb(220, 0, 0));
    return image;
}

inline std::string PictureBytes(int p_nWidth, int p_nHeight, const char* p_szFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(DetailedPicture(p_nWidth, p_nHeight).save(&buffer, p_szFormat));
    return bytes.toStdString();
}

// A camera's JPEG, written progressively (as image editors save for the web)
// or not.
inline std::string CameraJpeg(int p_nWidth, int p_nHeight, bool p_bProgressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(p_bProgressive);
    EXPECT_TRUE(writer.write(DetailedPicture(p_nWidth, p_nHeight)));
    return bytes.toStdString();
}

namespace detail {

inline void Append16(std::string& p_str, int p_n)
{
    p_str.push_back(static_cast<char>((p_n >> 8) & 0xFF));
    p_str.push_back(static_cast<char>(p_n & 0xFF));
}

inline uint32_t Crc32(const std::string& p_str)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : p_str) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

}  // namespace detail

// A JPEG of headers and no picture data: a frame of the size with
// p_nComponents components (each sampled 1 x 1), baseline or progressive,
// of p_nScans scans (the first over every component, each further one
// refining the first component). A decoder that believes the header
// allocates for the whole frame before it finds the data missing.
inline std::string JpegClaiming(int p_nWidth, int p_nHeight, int p_nComponents, bool p_bProgressive, int p_nScans = 1)
{
    using detail::Append16;
    std::string str("\xFF\xD8", 2);
    str += std::string("\xFF\xDB", 2);  // one quantisation table
    Append16(str, 67);
    str.push_back(0);
    str += std::string(64, '\x10');
    str += p_bProgressive ? std::string("\xFF\xC2", 2) : std::string("\xFF\xC0", 2);
    Append16(str, 8 + 3 * p_nComponents);
    str.push_back(8);
    Append16(str, p_nHeight);
    Append16(str, p_nWidth);
    str.push_back(static_cast<char>(p_nComponents));
    for (int i = 0; i < p_nComponents; ++i)
        str += {static_cast<char>(i + 1), '\x11', '\0'};
    for (const char cClass : {'\x00', '\x10'}) {  // a DC and an AC table of one code each
        str += std::string("\xFF\xC4", 2);
        Append16(str, 3 + 16 + 1);
        str.push_back(cClass);
        str.push_back(1);
        str += std::string(15, '\0');
        str.push_back(0);
    }
    for (int nScan = 0; nScan < p_nScans; ++nScan) {
        const int nComponents = nScan == 0 ? p_nComponents : 1;
        str += std::string("\xFF\xDA", 2);
        Append16(str, 6 + 2 * nComponents);
        str.push_back(static_cast<char>(nComponents));
        for (int i = 0; i < nComponents; ++i)
            str += {static_cast<char>(i + 1), '\0'};
        const bool bDc = p_bProgressive && nScan == 0;
        str += {bDc ? '\0' : static_cast<char>(nScan == 0 ? 0 : 1), bDc ? '\0' : '\x3F', '\0'};
    }
    str += std::string("\xFF\xD9", 2);
    return str;
}

// A small PNG whose header claims the size (and bit depth), its checksum right.
inline std::string PngClaiming(int p_nWidth, int p_nHeight, int p_nBitDepth = 8)
{
    std::string str = PictureBytes(4, 4, "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height at 16 and 20, bit depth at 24.
    for (int i = 0; i < 4; ++i) {
        str[static_cast<size_t>(16 + i)] = static_cast<char>((p_nWidth >> (24 - 8 * i)) & 0xFF);
        str[static_cast<size_t>(20 + i)] = static_cast<char>((p_nHeight >> (24 - 8 * i)) & 0xFF);
    }
    str[24] = static_cast<char>(p_nBitDepth);
    const uint32_t nCrc = detail::Crc32(str.substr(12, 17));
    for (int i = 0; i < 4; ++i)
        str[static_cast<size_t>(29 + i)] = static_cast<char>((nCrc >> (24 - 8 * i)) & 0xFF);
    return str;
}

}  // namespace testsupport
