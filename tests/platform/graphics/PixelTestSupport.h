#pragma once
// Reading drawn pixels in the drawing layer's own coordinates (y up).

#include "platform/graphics/BitmapContext.h"

#include <QImage>

namespace graphicstest {

// A white, opaque canvas in premultiplied ARGB.
inline void Clear(platform::CBitmapContext& p_context)
{
    p_context.SaveGState();
    p_context.SetFillColor({1, 1, 1, 1});
    p_context.FillRect({0, 0, static_cast<double>(p_context.Width()), static_cast<double>(p_context.Height())});
    p_context.RestoreGState();
}

// Colour of the pixel whose bottom-left corner is (x, y), y counted from the bottom row.
inline QColor PixelAt(const QImage& p_image, int p_nX, int p_nY)
{
    return p_image.pixelColor(p_nX, p_image.height() - 1 - p_nY);
}

inline bool IsDark(const QColor& p_c)
{
    return p_c.red() < 64 && p_c.green() < 64 && p_c.blue() < 64;
}

inline bool IsWhite(const QColor& p_c)
{
    return p_c.red() > 250 && p_c.green() > 250 && p_c.blue() > 250;
}

// Bounding box (y up) of the pixels that are not white; empty when none.
struct SInk {
    int nMinX = 0, nMinY = 0, nMaxX = -1, nMaxY = -1, nCount = 0;
    int Width() const { return nMaxX - nMinX + 1; }
    int Height() const { return nMaxY - nMinY + 1; }
};

inline SInk InkOf(const QImage& p_image)
{
    SInk ink;
    bool bAny = false;
    for (int y = 0; y < p_image.height(); ++y)
        for (int x = 0; x < p_image.width(); ++x) {
            if (IsWhite(PixelAt(p_image, x, y)))
                continue;
            ++ink.nCount;
            if (!bAny) {
                ink.nMinX = ink.nMaxX = x;
                ink.nMinY = ink.nMaxY = y;
                bAny = true;
            }
            ink.nMinX = std::min(ink.nMinX, x);
            ink.nMaxX = std::max(ink.nMaxX, x);
            ink.nMinY = std::min(ink.nMinY, y);
            ink.nMaxY = std::max(ink.nMaxY, y);
        }
    return ink;
}

}  // namespace graphicstest
