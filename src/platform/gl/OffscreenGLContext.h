#pragma once
// An OpenGL compatibility-profile context without a window: EGL on a
// surfaceless display, drawing into a framebuffer object of a fixed size
// whose pixels can be read back. Lets 3D drawing run and be checked without
// a display.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class COffscreenGLContext {
public:
    // A context whose framebuffer has RGBA8 colour and a 32-bit depth
    // buffer of the given size. Null, with the reason in p_pstrError, when
    // EGL, the driver or the framebuffer is not available.
    static std::unique_ptr<COffscreenGLContext> Create(int p_nWidth, int p_nHeight,
                                                       std::string* p_pstrError = nullptr);
    ~COffscreenGLContext();
    COffscreenGLContext(const COffscreenGLContext&) = delete;
    COffscreenGLContext& operator=(const COffscreenGLContext&) = delete;

    // Makes the context current on the calling thread with its framebuffer
    // bound for drawing and reading. False when another thread holds it.
    bool MakeCurrent();
    // Releases the context from the calling thread.
    void DoneCurrent();
    bool IsCurrent() const;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // GL_VERSION of the context, e.g. "4.5 (Compatibility Profile) Mesa ...".
    const std::string& Version() const { return m_strVersion; }

    // Copies the framebuffer into p_pBuffer, rows from the top, 4 bytes a
    // pixel in p_uFormat (GL_RGBA or GL_BGRA). The context must be current.
    bool ReadPixels(void* p_pBuffer, int p_nBytesPerRow, unsigned p_uFormat) const;
    // The framebuffer as dense RGBA bytes, rows from the top; empty when the
    // context is not current.
    std::vector<uint8_t> ReadPixels() const;

private:
    COffscreenGLContext() = default;
    bool MakeFramebuffer(std::string& p_strError);

    void* m_pContext = nullptr;
    unsigned m_uFramebuffer = 0;
    unsigned m_uColourBuffer = 0;
    unsigned m_uDepthBuffer = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::string m_strVersion;
};

}  // namespace platform
