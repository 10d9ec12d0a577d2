/*
 * Makes windowless OpenGL compatibility-profile contexts through EGL, each drawing into its own
 * fixed-size framebuffer object, and reads their pixels back with the top row first.
 * SurfacelessDisplay opens the shared display once. Create checks the size, makes the context with
 * CreateCompatibilityContext and then its framebuffer with MakeFramebuffer, and drops the context
 * if either step fails. CKeepCurrentContext wraps the steps that need the context current outside
 * MakeCurrent, so the caller's EGL binding survives them. MakeCurrent and DoneCurrent bind and
 * unbind the context for drawing.
 */
#include "platform/gl/OffscreenGLContext.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLTexturedMesh.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// The surfaceless display is opened once per process and never terminated:
// terminating it would pull it from under every other context on it.
struct CSurfacelessDisplay {
    EGLDisplay m_display = EGL_NO_DISPLAY;
    std::string m_strError;
};

const CSurfacelessDisplay& SurfacelessDisplay()
{
    static CSurfacelessDisplay s_display;
    static std::once_flag s_once;
    // Decided once, either a display or an error text; a failure here makes every later Create
    // fail with the same text.
    std::call_once(s_once, [] {
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            s_display.m_strError = "no EGL surfaceless display (is a Mesa EGL driver installed?)";
            return;
        }
        EGLint nMajor = 0;
        EGLint nMinor = 0;
        if (!eglInitialize(display, &nMajor, &nMinor)) {
            s_display.m_strError = "eglInitialize failed on the surfaceless display";
            return;
        }
        s_display.m_display = display;
    });
    return s_display;
}

bool HasExtension(EGLDisplay p_display, const char* p_szName)
{
    const char* szList = eglQueryString(p_display, EGL_EXTENSIONS);
    if (!szList)
        return false;
    const size_t nLength = std::strlen(p_szName);
    // A match counts only as a whole token: it must start the list or follow a space, and be
    // followed by a space or the end. Searching again from p + 1 moves past a match that is only
    // part of a longer name.
    for (const char* p = std::strstr(szList, p_szName); p; p = std::strstr(p + 1, p_szName)) {
        if ((p == szList || p[-1] == ' ') && (p[nLength] == ' ' || p[nLength] == '\0'))
            return true;
    }
    return false;
}

EGLContext CreateCompatibilityContext(EGLDisplay p_display, std::string& p_strError)
{
    if (!HasExtension(p_display, "EGL_KHR_surfaceless_context")) {
        p_strError = "the EGL driver cannot make a context current without a surface";
        return EGL_NO_CONTEXT;
    }
    // The bound API is per thread in EGL, so it is set each time on whatever thread calls Create.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        p_strError = "the EGL driver has no desktop OpenGL";
        return EGL_NO_CONTEXT;
    }
    const EGLint anConfig[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                               EGL_NONE};
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint nConfigs = 0;
    // A config is asked for first; the context goes without one only when none fits, which needs
    // the extension checked below.
    if (!eglChooseConfig(p_display, anConfig, &config, 1, &nConfigs) || nConfigs < 1) {
        // The framebuffer object is the only target, so no config at all will do.
        if (!HasExtension(p_display, "EGL_KHR_no_config_context")) {
            p_strError = "no EGL configuration for desktop OpenGL";
            return EGL_NO_CONTEXT;
        }
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint anContext[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                EGL_NONE};
    // No share context is given, so objects are not shared with other contexts.
    EGLContext context = eglCreateContext(p_display, config, EGL_NO_CONTEXT, anContext);
    if (context == EGL_NO_CONTEXT)
        p_strError = "eglCreateContext failed for an OpenGL compatibility profile";
    return context;
}

// Puts back, when it goes, the binding the thread had when it was made; a
// thread that had p_context itself (or nothing) is left with nothing current.
class CKeepCurrentContext {
public:
    explicit CKeepCurrentContext(EGLContext p_context)
        : m_own(p_context), m_display(eglGetCurrentDisplay()), m_context(eglGetCurrentContext()),
          m_draw(eglGetCurrentSurface(EGL_DRAW)), m_read(eglGetCurrentSurface(EGL_READ))
    {
    }
    ~CKeepCurrentContext()
    {
        if (m_context != EGL_NO_CONTEXT && m_context != m_own)
            eglMakeCurrent(m_display, m_draw, m_read, m_context);
        else
            eglMakeCurrent(SurfacelessDisplay().m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    CKeepCurrentContext(const CKeepCurrentContext&) = delete;
    CKeepCurrentContext& operator=(const CKeepCurrentContext&) = delete;

private:
    EGLContext m_own;
    EGLDisplay m_display;
    EGLContext m_context;
    EGLSurface m_draw;
    EGLSurface m_read;
};

}  // namespace

std::unique_ptr<COffscreenGLContext> COffscreenGLContext::Create(int p_nWidth, int p_nHeight, std::string* p_pstrError)
{
    std::string strError;
    std::unique_ptr<COffscreenGLContext> pContext;
    const CSurfacelessDisplay& display = SurfacelessDisplay();
    // The size is checked before the display. The error text is written back on success too, empty
    // then.
    if (p_nWidth < 1 || p_nHeight < 1) {
        strError = "framebuffer size must be at least 1 x 1";
    } else if (display.m_display == EGL_NO_DISPLAY) {
        strError = display.m_strError;
    } else {
        EGLContext context = CreateCompatibilityContext(display.m_display, strError);
        if (context != EGL_NO_CONTEXT) {
            pContext.reset(new COffscreenGLContext);
            pContext->m_pContext = context;
            pContext->m_nWidth = p_nWidth;
            pContext->m_nHeight = p_nHeight;
            // Resetting the pointer runs the destructor, which deletes whatever objects were made
            // and destroys the context.
            if (!pContext->MakeFramebuffer(strError))
                pContext.reset();
            else
                UseGLTextures();
        }
    }
    if (p_pstrError)
        *p_pstrError = strError;
    return pContext;
}

bool COffscreenGLContext::MakeFramebuffer(std::string& p_strError)
{
    // Making a context does not change what the caller has current.
    const CKeepCurrentContext keep(m_pContext);
    // Becoming current with no surface relies on the surfaceless extension checked in
    // CreateCompatibilityContext.
    if (!eglMakeCurrent(SurfacelessDisplay().m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_pContext)) {
        p_strError = "eglMakeCurrent failed for a new context";
        return false;
    }
    if (const GLubyte* szVersion = glGetString(GL_VERSION))
        m_strVersion = reinterpret_cast<const char*>(szVersion);

    // Colour is stored as RGBA8, four bytes a pixel as ReadPixels reads it; depth gets a 32-bit
    // renderbuffer of the same size, and both attach to one framebuffer object.
    glGenRenderbuffers(1, &m_uColourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uColourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_nWidth, m_nHeight);
    glGenRenderbuffers(1, &m_uDepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32, m_nWidth, m_nHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_uFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uColourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthBuffer);
    // The framebuffer stays bound in the context's state; only a complete one gets a viewport
    // covering it.
    const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!bComplete)
        p_strError = "the framebuffer object of " + std::to_string(m_nWidth) + " x " + std::to_string(m_nHeight) +
                     " is not complete";
    else
        glViewport(0, 0, m_nWidth, m_nHeight);
    return bComplete;
}

COffscreenGLContext::~COffscreenGLContext()
{
    const EGLDisplay display = SurfacelessDisplay().m_display;
    {
        const CKeepCurrentContext keep(m_pContext);
        // The objects can only be deleted with the context current; when another
        // thread holds it, destroying the context frees them once it is released.
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_pContext)) {
            // OpenGL ignores zero names, so names still 0 after a failed setup do no harm in these
            // deletes.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_uFramebuffer);
            glDeleteRenderbuffers(1, &m_uColourBuffer);
            glDeleteRenderbuffers(1, &m_uDepthBuffer);
        }
    }
    // The keeper has already restored or cleared the binding, so this context is not current on
    // this thread when it is destroyed.
    eglDestroyContext(display, m_pContext);
}

bool COffscreenGLContext::MakeCurrent()
{
    if (!eglMakeCurrent(SurfacelessDisplay().m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_pContext))
        return false;
    // Framebuffer and viewport are set on each call, since drawing code may have bound others in
    // this context.
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    glViewport(0, 0, m_nWidth, m_nHeight);
    return true;
}

void COffscreenGLContext::DoneCurrent()
{
    // Does nothing when another context is current, so it never unbinds someone else's.
    if (IsCurrent())
        eglMakeCurrent(SurfacelessDisplay().m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool COffscreenGLContext::IsCurrent() const
{
    return m_pContext && eglGetCurrentContext() == m_pContext;
}

bool COffscreenGLContext::ReadPixels(void* p_pBuffer, int p_nBytesPerRow, unsigned p_uFormat) const
{
    // The stride must hold a whole row of 4-byte pixels; example: width 100 needs at least 400
    // bytes a row.
    if (!IsCurrent() || !p_pBuffer || p_nBytesPerRow < m_nWidth * 4 ||
        (p_uFormat != GL_RGBA && p_uFormat != GL_BGRA))
        return false;
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uFramebuffer);
    // Alignment 1 and row length 0 make each one-row read land exactly at its destination with no
    // padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // OpenGL returns the bottom row first; read row by row into place.
    auto* pbyBuffer = static_cast<uint8_t*>(p_pBuffer);
    // Example: with a height of 4, buffer row 0 takes OpenGL row 3 and buffer row 3 takes row 0.
    for (int nRow = 0; nRow < m_nHeight; ++nRow)
        glReadPixels(0, m_nHeight - 1 - nRow, m_nWidth, 1, p_uFormat, GL_UNSIGNED_BYTE,
                     pbyBuffer + static_cast<size_t>(nRow) * p_nBytesPerRow);
    return true;
}

std::vector<uint8_t> COffscreenGLContext::ReadPixels() const
{
    // Tightly packed at width times height times 4 bytes; cleared to empty when the read is
    // refused, for instance when the context is not current.
    std::vector<uint8_t> abyPixels(static_cast<size_t>(m_nWidth) * m_nHeight * 4);
    if (!ReadPixels(abyPixels.data(), m_nWidth * 4, GL_RGBA))
        abyPixels.clear();
    return abyPixels;
}

}  // namespace platform
