/*
 * Answers whether an OpenGL context is current on the calling thread and reads size limits from
 * it. It also keeps one process-wide callback that lets go of an on-screen context.
 * QueryOffscreenOpenGLLimits releases any on-screen context through that callback and builds a 1 x
 * 1 off-screen context. It reads the limits through QueryOpenGLLimits once and then puts back the
 * caller's EGL binding.
 */
#include "platform/gl/GLContext.h"

#include "platform/gl/GL.h"
#include "platform/gl/OffscreenGLContext.h"

#include <EGL/egl.h>
#include <GL/glx.h>

#include <algorithm>
#include <mutex>

namespace platform {

bool HasCurrentGLContext()
{
    // The off-screen contexts are EGL ones; an on-screen context may come
    // from either EGL or GLX depending on the windowing integration.
    return eglGetCurrentContext() != EGL_NO_CONTEXT || glXGetCurrentContext() != nullptr;
}

COpenGLLimits QueryOpenGLLimits()
{
    COpenGLLimits limits;
    if (!HasCurrentGLContext())
        return limits;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.m_nMaxTextureSize);
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &limits.m_nMaxRectangleTextureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits.m_nMaxRenderbufferSize);
    GLint anViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, anViewport);
    limits.m_nMaxViewportWidth = anViewport[0];
    limits.m_nMaxViewportHeight = anViewport[1];
    return limits;
}

int COpenGLLimits::MaxPictureSide() const
{
    int n = 0;
    // Zero limits count as unknown and are skipped. Example: a 16384 x 16384 viewport and an 8192
    // renderbuffer give 8192.
    for (int nLimit : {m_nMaxViewportWidth, m_nMaxViewportHeight, m_nMaxRenderbufferSize})
        if (nLimit > 0)
            n = n > 0 ? std::min(n, nLimit) : nLimit;
    return n;
}

COpenGLLimits QueryOffscreenOpenGLLimits()
{
    static COpenGLLimits s_limits;
    static std::once_flag s_once;
    // Runs once per process, so if no context can be made the limits stay all zero for every later
    // call.
    std::call_once(s_once, [] {
        // Making the context and making it current both keep the caller's
        // EGL binding; an on-screen GLX context has to be let go first.
        ReleaseOnScreenGLContext();
        const EGLDisplay display = eglGetCurrentDisplay();
        const EGLContext context = eglGetCurrentContext();
        const EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);
        std::unique_ptr<COffscreenGLContext> pContext = COffscreenGLContext::Create(1, 1);
        if (pContext && pContext->MakeCurrent()) {
            s_limits = QueryOpenGLLimits();
            pContext->DoneCurrent();
        }
        pContext.reset();
        // The binding is restored only when an EGL context was current; a released GLX context
        // stays released.
        if (context != EGL_NO_CONTEXT)
            eglMakeCurrent(display, draw, read, context);
    });
    return s_limits;
}

namespace {

std::mutex g_mxReleaser;
std::function<void()> g_release;

}  // namespace

void SetOnScreenGLContextReleaser(std::function<void()> p_release)
{
    std::lock_guard<std::mutex> lock(g_mxReleaser);
    g_release = std::move(p_release);
}

void ReleaseOnScreenGLContext()
{
    std::function<void()> release;
    {
        std::lock_guard<std::mutex> lock(g_mxReleaser);
        release = g_release;
    }
    // The copy is called outside the lock, so a releaser may register a new releaser without
    // deadlocking.
    if (release)
        release();
}

}  // namespace platform
