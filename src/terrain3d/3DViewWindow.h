#pragma once
// C3DViewWindow: the 3D view of the main window, behind the main view's 3D
// seam. While 3D runs it lays an OpenGL view over the 2D view (mouse, wheel
// and keys still reach the 2D view's host and so the main view), owns the 3D
// viewport and drives it from a 0.03-second frame timer on the main thread,
// which draws a frame only when there is something new to show. At rest the
// frame timer stops (a one-shot timer waits for the tile clean-up alone);
// the seam's calls and the viewport's threads start it again.

#include "app/ViewCompanions.h"
#include "platform/gl/GLView.h"
#include "terrain3d/3DOrografViewPort.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class OrografView;
class QWidget;

class C3DViewWindow : public I3DViewCompanion {
public:
    // Whether a context of the format can be made, and its GL_EXTENSIONS.
    using FormatProbe = std::function<bool(const platform::SGLFormat&, std::string*)>;

    static constexpr int kFrameMilliseconds = 30;
    static constexpr const char* kszStateName = "3DState";
    static constexpr const char* kszTextureRectangle = "GL_EXT_texture_rectangle";
    static constexpr short kInitialClearance = 3000;
    // Why 3D did not start.
    static constexpr const char* kszNo3DSeries = "The map series shown has no heights.";
    static constexpr const char* kszNoOpenGL = "This display makes no OpenGL context.";
    static constexpr const char* kszNoOpenGLView = "The OpenGL view could not be made on this display.";

    // The first-choice format (four samples, a 32-bit depth buffer, double
    // buffered) and the fallback (16-bit depth).
    static platform::SGLFormat FirstChoiceFormat();
    static platform::SGLFormat FallbackFormat();

    // p_pHost is the widget of the 2D view: the 3D view covers it.
    C3DViewWindow(OrografView& p_view, QWidget* p_pHost);
    // Stops 3D (saving its camera) while the view is still there.
    ~C3DViewWindow() override;
    C3DViewWindow(const C3DViewWindow&) = delete;
    C3DViewWindow& operator=(const C3DViewWindow&) = delete;

    // Replaces the window system's answer (tests), and asks it at once.
    void SetFormatProbe(FormatProbe p_probe);
    // The OpenGL view over the host, made when 3D first starts and kept,
    // hidden while 3D does not run; false when no context can be made.
    bool MakeGLView();
    // The first format a context can be made of, with its extensions.
    std::optional<platform::SGLFormat> PixelFormat(std::string* p_pstrExtensions = nullptr);

    // ------------------------------------------------------------ the seam
    bool Running() const override { return m_bRunning && m_pViewPort; }
    bool CanDo3D() const override;
    bool Flying() const override { return m_pViewPort && m_pViewPort->Flying(); }
    void InvalidateFeatureRect(const CProjectedRect& p_rect) override;
    void RefreshAllSegments() override;
    void Move(int p_nDx, int p_nDy) override;
    CProjectedPoint Center() const override;
    void SetCenter(CProjectedPoint p_pt, short p_nClearance, bool p_bMark) override;
    void ChangePitch(int p_nDx, int p_nDy) override;
    void Rotate(platform::CPoint2D p_ptFrom, platform::CPoint2D p_ptTo) override;
    void MoveEyeDistance(int p_n) override;
    void Cancel() override;
    void FinishMovingMap() override;
    int HitTest(platform::CPoint2D p_pt) override;
    bool ClientToProjected(platform::CPoint2D p_pt, CProjectedPoint& p_ptOut) override;
    bool ProjectedToClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptOut) override;
    void FlyFeature(CUserFeature* p_pFeature, int p_nFrom, int p_nTo) override;
    void FlyToPoint(CProjectedPoint p_pt) override;
    void ReloadUserFeatures() override;
    void SetViewUserFeatures(bool p_b) override;
    void SetViewHiddenFeatures(bool p_b) override;
    CBaseOrografViewPort* ViewPort3D() const override { return m_pViewPort.get(); }
    bool Start3D() override;
    std::string Start3DFailure() const override { return m_strStartFailure; }
    void Stop3D() override;
    void SaveState() override;
    void RefreshCanDo3D() override;
    void PaintDirection3D(platform::CGraphicsContext* p_pContext) override;
    CProjectedPoint PositionPoint() const override;
    void MarksChanged() override { Wake(); }

    // ------------------------------------------------------------ frames
    // Each tick: a new picture when there is something new to show, the
    // toolbar, the 3D preview once the camera rests, the tile clean-up
    // (with the view's context current); then, when nothing moves and
    // nothing is due, the frame timer stops.
    void On3DTimer();
    // Starts the frame timer while 3D runs (main thread).
    void Wake();
    // Whether the frame timer runs.
    bool FrameTimerActive() const { return m_timer.isActive(); }
    C3DOrografViewPort* ViewPort() const { return m_pViewPort.get(); }
    platform::CGLView* GLView() const { return m_pGLView; }
    // How many frames were drawn.
    int FramesDrawn() const { return m_nFrames; }

private:
    class CHostFilter;
    void Create3DViewPort(bool p_bTextureRectangles);
    void Paint(int p_nWidth, int p_nHeight);
    void FollowHost();
    // The view's spot is not where the last frame drew it.
    bool SpotMoved() const;
    // Wake from any thread: one queued call to the main thread at a time.
    void WakeSoon();
    // After a tick that asked for no frame: stops the frame timer when
    // nothing moves and nothing is due, leaving the clean-up timer set for
    // the tile data nobody holds; false when something moves or is due.
    bool RestIfIdle();
    // Runs the function with the OpenGL view's context current (or without
    // one when it has none yet).
    void WithContext(const std::function<void()>& p_function);

    OrografView& m_view;
    QWidget* m_pHost;
    FormatProbe m_probe;
    // Whether the display makes a context of either format; not asked yet
    // when empty (3D is offered until it is).
    std::optional<bool> m_bFormatFound;
    std::string m_strStartFailure;
    bool m_bRunning = false;
    bool m_bTextureRectangles = false;
    std::unique_ptr<C3DOrografViewPort> m_pViewPort;
    platform::CGLView* m_pGLView = nullptr;
    std::unique_ptr<CHostFilter> m_pFilter;
    QTimer m_timer;
    QTimer m_timerCleanup;
    std::atomic<bool> m_bWakePosted{false};
    int m_nFrames = 0;
    // The viewport's changes as the last frame drawn showed them.
    unsigned m_nDrawnChanges = 0;
    // The view's spot as the last frame drew it over the picture.
    CProjectedPoint m_ptDrawnSpot;
};

// Puts a 3D window behind the view's 3D seam, over the view's host widget,
// keeping the other companions; it leaves the seam when it goes.
std::unique_ptr<C3DViewWindow> Install3DView(OrografView& p_view);
