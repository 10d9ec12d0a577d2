#pragma once
// Picture files as a camera or an image editor would leave them: with some
// detail, so that most of a JPEG file is picture data (a cut file then loses
// rows, not its header). Needs Qt Gui.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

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
    QImage image(p_nWidth, p_nHeight, QImage::Format_RGB32);
    for (int y = 0; y < p_nHeight; ++y)
        for (int x = 0; x < p_nWidth; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, p_szFormat));
    return bytes.toStdString();
}

}  // namespace testsupport
