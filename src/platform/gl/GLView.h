#pragma once
// CGLView: a window area drawn with OpenGL by a paint callback, with 2D
// overlays drawn after each frame through a platform context (y up, points),
// a grab of the last frame, and code run with its context current outside
// painting. Where the window system has no OpenGL (the offscreen platform)
// it shows "no OpenGL" instead and draws nothing.

#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QOpenGLWidget;

namespace platform {

// An OpenGL context format as asked for and as granted.
struct SGLFormat {
    int nMajor = 2;
    int nMinor = 1;
    bool bCompatibility = true;
    int nDepthBits = 24;
    int nSamples = 0;
    bool operator==(const SGLFormat&) const = default;
};

class CGLView : public QWidget {
public:
    // The text shown where there is no OpenGL.
    static constexpr const char* kNoOpenGL = "no OpenGL";

    explicit CGLView(const SGLFormat& p_requested, QWidget* p_pParent = nullptr);
    ~CGLView() override;

    // Whether a context of the format can be made here; with it, the
    // context's GL_EXTENSIONS (empty when it lists none).
    static bool Probe(const SGLFormat& p_format, std::string* p_pstrExtensions = nullptr);

    // Whether the window system makes OpenGL contexts here.
    bool HasOpenGL() const { return m_pSurface != nullptr; }
    const SGLFormat& RequestedFormat() const { return m_requested; }
    // What the context was made with; the requested format until then.
    SGLFormat GrantedFormat() const;
    // GL_VERSION of the context once made; empty before and without OpenGL.
    const std::string& Version() const { return m_strVersion; }

    // Draws each frame with the context current, given the drawing area in
    // device pixels; the view's default framebuffer is bound.
    using PaintCallback = std::function<void(int, int)>;
    void SetPaintCallback(PaintCallback p_paint) { m_paint = std::move(p_paint); }
    // Draws over the finished frame, y up, in points.
    using OverlayCallback = std::function<void(CGraphicsContext*)>;
    void SetOverlayCallback(OverlayCallback p_overlay) { m_overlay = std::move(p_overlay); }

    // Draws a new frame soon.
    void Update();
    // The view's picture, drawn anew; null without OpenGL.
    QImage Grab();
    // Runs the function with the view's context current, then releases it;
    // false (and nothing run) when there is no context yet.
    bool RunWithContext(const std::function<void()>& p_function);
    // Lets go of the context if it is current on this thread.
    void ReleaseContext();

private:
    class CSurface;
    friend class CSurface;

    SGLFormat m_requested;
    CSurface* m_pSurface = nullptr;
    QLabel* m_pNoOpenGL = nullptr;
    PaintCallback m_paint;
    OverlayCallback m_overlay;
    std::string m_strVersion;
};

}  // namespace platform
