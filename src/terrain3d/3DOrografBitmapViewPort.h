#pragma once
// C3DOrografBitmapViewPort: the 3D view rendered off screen into a picture of
// a chosen size (printing and the print preview): one scene, all its tiles
// loaded, drawn in a context of its own, read back with the north arrow
// painted over it.

#include "platform/graphics/Image.h"
#include "terrain3d/3DOrografViewPort.h"

#include <cstdint>
#include <functional>
#include <vector>

class C3DOrografBitmapViewPort : public C3DOrografViewPort {
public:
    // The largest side of a picture in pixels; 0 for no limit.
    using SizeLimit = std::function<int()>;

    // Tiles upload their pictures for each draw: the rendering context lives
    // for one DrawBitmap only.
    C3DOrografBitmapViewPort(CSourceMap* p_pSourceMap, bool p_bPow2Required);
    ~C3DOrografBitmapViewPort() override;

    // Picture pixels per view point.
    void SetBitmapScale(double p_d) { CBaseOrografViewPort::SetBitmapScale(p_d); }
    // The default asks an off-screen context for its limits.
    void SetSizeLimit(SizeLimit p_limit) { m_sizeLimit = std::move(p_limit); }

    // Renders the queued scene into a new picture of the view rectangle
    // times the bitmap scale, made smaller (keeping its shape, and the
    // smaller scale) when a side passes the limit. False, and no picture,
    // when no off-screen context or framebuffer could be made.
    bool DrawBitmap();
    // The picture into the rectangle; nothing before a successful DrawBitmap.
    void Draw(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect);
    using C3DOrografViewPort::Draw;

    bool HasImage() const { return !m_image.IsNull(); }
    // Blue, green, red, 255 per pixel, rows from the top.
    const std::vector<uint8_t>& Pixels() const { return m_abyPixels; }
    int ImageWidth() const { return m_nWidth; }
    int ImageHeight() const { return m_nHeight; }
    const platform::CImage& Image() const { return m_image; }

private:
    std::vector<uint8_t> m_abyPixels;
    platform::CImage m_image;
    int m_nWidth = 0;
    int m_nHeight = 0;
    SizeLimit m_sizeLimit;
};
