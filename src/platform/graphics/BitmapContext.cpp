/*
 * Gives a drawing context a QImage over 4-byte pixels, held either in a zeroed vector the store
 * owns or in the caller's memory. The store base is built before CPainterContext, so the painter
 * receives an image that already exists. Each reader calls Flush first, so pending drawing reaches
 * the pixels.
 */
#include "platform/graphics/BitmapContext.h"

namespace platform {

namespace {

QImage::Format ToQFormat(EPixelFormat p_e)
{
    // Any format other than kRGBX maps to premultiplied ARGB32.
    return p_e == EPixelFormat::kRGBX ? QImage::Format_RGBX8888 : QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

namespace detail {

CBitmapStore::CBitmapStore(int p_nWidth, int p_nHeight, EPixelFormat p_eFormat)
{
    // Sizes below 1 leave m_image null.
    if (p_nWidth < 1 || p_nHeight < 1)
        return;
    // Rows are packed with no padding: a 3x2 bitmap gets 24 zero bytes.
    m_aOwned.assign(static_cast<size_t>(p_nWidth) * 4 * static_cast<size_t>(p_nHeight), 0);
    m_image = QImage(m_aOwned.data(), p_nWidth, p_nHeight, static_cast<qsizetype>(p_nWidth) * 4, ToQFormat(p_eFormat));
}

CBitmapStore::CBitmapStore(void* p_pData, int p_nWidth, int p_nHeight, int p_nBytesPerRow, EPixelFormat p_eFormat)
{
    // Rows shorter than width * 4 bytes are refused, so width 10 needs at least 40.
    if (!p_pData || p_nWidth < 1 || p_nHeight < 1 || p_nBytesPerRow < p_nWidth * 4)
        return;
    m_image = QImage(static_cast<uchar*>(p_pData), p_nWidth, p_nHeight, p_nBytesPerRow, ToQFormat(p_eFormat));
}

}  // namespace detail

CBitmapContext::CBitmapContext(int p_nWidth, int p_nHeight, EPixelFormat p_eFormat)
    : CBitmapStore(p_nWidth, p_nHeight, p_eFormat), CPainterContext(m_image)
{
}

CBitmapContext::CBitmapContext(void* p_pData, int p_nWidth, int p_nHeight, int p_nBytesPerRow,
                               EPixelFormat p_eFormat)
    : CBitmapStore(p_pData, p_nWidth, p_nHeight, p_nBytesPerRow, p_eFormat), CPainterContext(m_image)
{
}

CBitmapContext::~CBitmapContext()
{
    Flush();
}

const uint8_t* CBitmapContext::Data()
{
    Flush();
    return m_image.constBits();
}

CImage CBitmapContext::Image()
{
    Flush();
    return CImage(m_image.copy());
}

CImage CBitmapContext::ImageView()
{
    Flush();
    if (m_image.isNull())
        return CImage();
    // Built over constant bits: the image never writes them, and a change
    // made through it would go to a copy of its own.
    return CImage(QImage(m_image.constBits(), m_image.width(), m_image.height(), m_image.bytesPerLine(),
                         m_image.format()));
}

CImage CBitmapContext::TakeImage()
{
    Flush();
    // Over the caller's pixels, or when nothing was allocated, a copy is returned.
    if (m_aOwned.empty() || m_image.isNull())
        return Image();
    // The vector goes to the heap so that the image's cleanup function can free it once the image
    // no longer needs it.
    auto* pPixels = new std::vector<uint8_t>(std::move(m_aOwned));
    m_aOwned.clear();
    const QImage image(
        pPixels->data(), m_image.width(), m_image.height(), m_image.bytesPerLine(), m_image.format(),
        [](void* p_pPixels) { delete static_cast<std::vector<uint8_t>*>(p_pPixels); }, pPixels);
    // A null device: later drawing begins no painter.
    m_image = QImage();
    return CImage(image);
}

}  // namespace platform
