#pragma once
// Questions about the OpenGL context of the calling thread, whichever kind
// (on-screen or off-screen) made it current.

#include <functional>

namespace platform {

// True when an OpenGL context is current on the calling thread. Code that
// draws with OpenGL does nothing without one.
bool HasCurrentGLContext();

// Sizes the implementation accepts. Code that depends on a limit takes it as
// a value so tests can pass smaller ones than the driver reports.
struct COpenGLLimits {
    int m_nMaxTextureSize = 0;
    int m_nMaxRectangleTextureSize = 0;
    int m_nMaxRenderbufferSize = 0;
    // GL_MAX_VIEWPORT_DIMS.
    int m_nMaxViewportWidth = 0;
    int m_nMaxViewportHeight = 0;

    // The largest side an off-screen picture may have: the least of the
    // viewport and renderbuffer limits; 0 when none is known.
    int MaxPictureSide() const;
};

// The limits of the current context; all 0 without one.
COpenGLLimits QueryOpenGLLimits();

// The limits of an off-screen context, whatever is current on the calling
// thread (which is left as it was); read once a process. All 0 when no
// off-screen context can be made.
COpenGLLimits QueryOffscreenOpenGLLimits();

// An on-screen context left current by a window system (after painting) keeps
// off-screen contexts of another API from being made current on the thread.
// The on-screen view registers how to release its context; off-screen
// drawing calls ReleaseOnScreenGLContext first. Nothing when none registered.
void SetOnScreenGLContextReleaser(std::function<void()> p_release);
void ReleaseOnScreenGLContext();

}  // namespace platform
