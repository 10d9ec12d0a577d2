#pragma once
// Questions about the OpenGL context of the calling thread, whichever kind
// (on-screen or off-screen) made it current.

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
};

// The limits of the current context; all 0 without one.
COpenGLLimits QueryOpenGLLimits();

}  // namespace platform
