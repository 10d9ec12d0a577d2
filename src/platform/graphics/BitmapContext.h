#pragma once
// A drawing context over a 4-byte-a-pixel bitmap in memory, row 0 at the
// top: its own zeroed buffer, or one the caller owns.

#include "platform/graphics/PainterContext.h"

#include <cstdint>
#include <vector>

namespace platform {

enum class EPixelFormat {
    kRGBX,               // bytes R, G, B, 255
    kPremultipliedARGB,  // a 32-bit little-endian word A,R,G,B premultiplied: bytes B, G, R, A
};

namespace detail {
// Holds the buffer and its image so both exist before the context is built.
struct CBitmapStore {
    CBitmapStore(int p_nWidth, int p_nHeight, EPixelFormat p_eFormat);
    CBitmapStore(void* p_pData, int p_nWidth, int p_nHeight, int p_nBytesPerRow, EPixelFormat p_eFormat);
    std::vector<uint8_t> m_aOwned;
    QImage m_image;
};
}  // namespace detail

class CBitmapContext : private detail::CBitmapStore, public CPainterContext {
public:
    // Owned, zeroed pixels. Sizes below 1 give a context that draws nothing.
    CBitmapContext(int p_nWidth, int p_nHeight, EPixelFormat p_eFormat);
    // The caller's pixels, which must outlive the context.
    CBitmapContext(void* p_pData, int p_nWidth, int p_nHeight, int p_nBytesPerRow, EPixelFormat p_eFormat);
    ~CBitmapContext() override;

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    int BytesPerRow() const { return static_cast<int>(m_image.bytesPerLine()); }
    // The pixels, with everything drawn so far.
    const uint8_t* Data();
    // A copy of the pixels as an image, with everything drawn so far.
    CImage Image();
    // The pixels as an image without a copy, with everything drawn so far. It
    // reads the context's pixels: valid only while they live, and it shows
    // whatever is drawn into them later.
    CImage ImageView();
    // The context's own pixels handed to an image without a copy; the context
    // draws nothing afterwards. Over the caller's pixels: a copy, and the
    // context goes on drawing.
    CImage TakeImage();
};

}  // namespace platform
