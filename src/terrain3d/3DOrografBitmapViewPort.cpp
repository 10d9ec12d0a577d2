/*
 * Renders the 3D scene off screen into a picture. DrawBitmap sizes the picture from the view
 * rectangle and the bitmap scale, capped by the off-screen renderer's largest side. It renders in
 * a fresh off-screen GL context, reads the pixels back as BGRA, and paints the direction overlay
 * over those bytes with a bitmap context. The bytes are then wrapped in an image, which Draw
 * copies into a rectangle.
 */
#include "terrain3d/3DOrografBitmapViewPort.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/OffscreenGLContext.h"
#include "platform/graphics/BitmapContext.h"

#include <QImage>

C3DOrografBitmapViewPort::C3DOrografBitmapViewPort(CSourceMap* p_pSourceMap, bool p_bPow2Required)
    : C3DOrografViewPort(p_pSourceMap, p_bPow2Required),
      m_sizeLimit([] { return platform::QueryOffscreenOpenGLLimits().MaxPictureSide(); })
{
    SetTextureObjects(false);
}

C3DOrografBitmapViewPort::~C3DOrografBitmapViewPort() = default;

bool C3DOrografBitmapViewPort::DrawBitmap()
{
    // The image is cleared before the pixels it wraps, so a failure leaves no picture and no
    // dangling buffer.
    m_image = platform::CImage();
    m_abyPixels.clear();
    m_nWidth = m_nHeight = 0;

    // The limit of the renderer that draws the picture, not of whatever
    // context the caller has current (none gave 0: a picture of no size).
    const int m = m_sizeLimit ? m_sizeLimit() : 0;
    double dScale = BitmapScale();
    const double W = m_rectCGViewPort.Width(), H = m_rectCGViewPort.Height();
    int w = static_cast<int>(W * dScale), h = static_cast<int>(H * dScale);
    // Shrinks the scale to fit the limit while keeping the shape. For example, 600×400 at scale 4
    // is 2400×1600; a limit of 2048 gives a scale of 3.413, so the picture becomes 2048×1365.
    if (m > 0 && w > m) {
        dScale = dScale * m / w;
        h = static_cast<int>(H * dScale);
        w = m;
    }
    if (m > 0 && h > m) {
        dScale = dScale * m / h;
        w = static_cast<int>(W * dScale);
        h = m;
    }
    // The reduced scale is stored even when rendering then fails.
    CBaseOrografViewPort::SetBitmapScale(dScale);
    if (w < 1 || h < 1)
        return false;

    // An on-screen context left current would keep ours from being made current.
    platform::ReleaseOnScreenGLContext();
    std::unique_ptr<platform::COffscreenGLContext> pContext = platform::COffscreenGLContext::Create(w, h);
    if (!pContext || !pContext->MakeCurrent())
        return false;
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const bool bDrawn = Render3D();
    std::vector<uint8_t> aby(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const bool bRead = bDrawn && pContext->ReadPixels(aby.data(), w * 4, GL_BGRA);
    pContext->DoneCurrent();
    pContext.reset();
    if (!bRead)
        return false;
    // The clear colour leaves alpha at 0. Forcing 255 makes every pixel opaque for the
    // premultiplied bitmap context.
    for (size_t i = 3; i < aby.size(); i += 4)
        aby[i] = 255;
    m_abyPixels.swap(aby);
    m_nWidth = w;
    m_nHeight = h;
    {
        // The scope ends the bitmap context before the image is built over the same bytes.
        platform::CBitmapContext bitmap(m_abyPixels.data(), w, h, w * 4, platform::EPixelFormat::kPremultipliedARGB);
        bitmap.SetInterpolationQuality(platform::EInterpolation::kHigh);
        bitmap.SetShouldAntialias(true);
        PaintDirection3D(&bitmap);
    }
    // QImage wraps this buffer without copying it, so m_abyPixels must live as long as m_image.
    m_image = platform::CImage(QImage(m_abyPixels.data(), w, h, w * 4, QImage::Format_RGB32));
    return true;
}

void C3DOrografBitmapViewPort::Draw(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect)
{
    if (p_pContext && HasImage())
        p_pContext->DrawImage(p_rect, m_image);
}
