#include "platform/gl/GLContext.h"

#include "platform/gl/GL.h"

#include <EGL/egl.h>
#include <GL/glx.h>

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
    return limits;
}

}  // namespace platform
