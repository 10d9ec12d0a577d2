#include "terrain3d/3DViewWindow.h"

#include "app/OrografView.h"
#include "foundation/ByteStream.h"
#include "features/OrografObjectManager.h"
#include "foundation/StateManager.h"
#include "mapdata/SourceMap.h"
#include "platform/gl/GL.h"

#include <QEvent>
#include <QWidget>

#include <sstream>

namespace {

// The camera of a first start: looking north from the south, about 38.7
// degrees down.
const C3DVector kInitialDirection{0, 400, -500, 0};

bool HasToken(const std::string& p_strList, const char* p_szToken)
{
    std::istringstream stream(p_strList);
    std::string strToken;
    while (stream >> strToken)
        if (strToken == p_szToken)
            return true;
    return false;
}

}  // namespace

// Keeps the OpenGL view over the whole host.
class C3DViewWindow::CHostFilter : public QObject {
public:
    explicit CHostFilter(C3DViewWindow& p_window) : m_window(p_window) {}

protected:
    bool eventFilter(QObject* p_pObject, QEvent* p_pEvent) override
    {
        if (p_pEvent->type() == QEvent::Resize)
            m_window.FollowHost();
        return QObject::eventFilter(p_pObject, p_pEvent);
    }

private:
    C3DViewWindow& m_window;
};

platform::SGLFormat C3DViewWindow::FirstChoiceFormat()
{
    platform::SGLFormat format;
    format.nDepthBits = 32;
    format.nSamples = 4;
    return format;
}

platform::SGLFormat C3DViewWindow::FallbackFormat()
{
    platform::SGLFormat format;
    format.nDepthBits = 16;
    format.nSamples = 0;
    return format;
}

C3DViewWindow::C3DViewWindow(OrografView& p_view, QWidget* p_pHost)
    : m_view(p_view), m_pHost(p_pHost), m_probe(&platform::CGLView::Probe)
{
    m_timer.setInterval(kFrameMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { On3DTimer(); });
    m_timerCleanup.setSingleShot(true);
    QObject::connect(&m_timerCleanup, &QTimer::timeout, [this] { On3DTimer(); });
}

bool C3DViewWindow::MakeGLView()
{
    if (m_pGLView)
        return true;
    std::string strExtensions;
    const std::optional<platform::SGLFormat> format = PixelFormat(&strExtensions);
    if (!m_pHost || !format)
        return false;
    m_bTextureRectangles = HasToken(strExtensions, kszTextureRectangle);
    m_pGLView = new platform::CGLView(*format, m_pHost);
    if (!m_pGLView->HasOpenGL()) {
        delete m_pGLView;
        m_pGLView = nullptr;
        return false;
    }
    // The host keeps the mouse, the wheel and the keys: the main view
    // handles them in 3D as in 2D.
    m_pGLView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pGLView->setFocusPolicy(Qt::NoFocus);
    m_pGLView->SetPaintCallback([this](int p_nWidth, int p_nHeight) { Paint(p_nWidth, p_nHeight); });
    m_pGLView->SetOverlayCallback([this](platform::CGraphicsContext* p_pContext) {
        m_ptDrawnSpot = m_view.Spot();
        if (p_pContext)
            m_view.Draw2DStuff3D(*p_pContext);
    });
    m_pGLView->hide();
    m_pFilter = std::make_unique<CHostFilter>(*this);
    m_pHost->installEventFilter(m_pFilter.get());
    return true;
}

C3DViewWindow::~C3DViewWindow()
{
    Stop3D();
    if (m_pHost && m_pFilter)
        m_pHost->removeEventFilter(m_pFilter.get());
    delete m_pGLView;
    SViewCompanions companions = m_view.Companions();
    if (companions.p3D == this) {
        companions.p3D = nullptr;
        m_view.SetCompanions(companions);
    }
}

void C3DViewWindow::SetFormatProbe(FormatProbe p_probe)
{
    m_probe = std::move(p_probe);
    m_bFormatFound = PixelFormat().has_value();
}

std::optional<platform::SGLFormat> C3DViewWindow::PixelFormat(std::string* p_pstrExtensions)
{
    for (const platform::SGLFormat& format : {FirstChoiceFormat(), FallbackFormat()})
        if (m_probe && m_probe(format, p_pstrExtensions))
            return format;
    return std::nullopt;
}

void C3DViewWindow::RefreshCanDo3D()
{
    // Asking the display loads the OpenGL driver, which costs more than the
    // rest of the start-up: it is asked when 3D first starts, and again here
    // only once it has been asked.
    if (m_bFormatFound)
        m_bFormatFound = PixelFormat().has_value();
}

bool C3DViewWindow::CanDo3D() const
{
    CBaseOrografViewPort* p2D = m_view.ViewPort();
    if (!p2D || !p2D->SourceMap() || !p2D->SourceMap()->Is3D())
        return false;
    return m_bFormatFound.value_or(true);
}

// ------------------------------------------------------------------ start and stop

bool C3DViewWindow::Start3D()
{
    m_strStartFailure.clear();
    if (Running())
        return true;
    CBaseOrografViewPort* p2D = m_view.ViewPort();
    if (!m_pHost || !p2D || !p2D->SourceMap() || !p2D->SourceMap()->Is3D()) {
        m_strStartFailure = kszNo3DSeries;
        return false;
    }
    std::string strExtensions;
    m_bFormatFound = PixelFormat(&strExtensions).has_value();
    if (!*m_bFormatFound) {
        m_strStartFailure = kszNoOpenGL;
        return false;
    }
    if (!MakeGLView()) {
        m_strStartFailure = kszNoOpenGLView;
        return false;
    }
    m_bTextureRectangles = HasToken(strExtensions, kszTextureRectangle);
    m_pGLView->setGeometry(m_pHost->rect());
    m_pGLView->show();

    m_bRunning = true;
    Create3DViewPort(m_bTextureRectangles);
    m_timer.start();
    return true;
}

void C3DViewWindow::Create3DViewPort(bool p_bTextureRectangles)
{
    CBaseOrografViewPort* p2D = m_view.ViewPort();
    // Power-of-two textures exactly when rectangle textures are missing.
    m_pViewPort = std::make_unique<C3DOrografViewPort>(p2D->SourceMap(), !p_bTextureRectangles);
    m_pViewPort->SetWaker([this] { WakeSoon(); });
    m_pViewPort->SetOptions(m_view.Options());
    m_pViewPort->SetCGViewPort(platform::CRect2D(0, 0, m_pHost->width(), m_pHost->height()));
    m_pViewPort->SetUserFeatures(m_view.UserFeatureMemoryTable());
    m_pViewPort->SetObjectManager(m_view.ObjectManager());
    m_pViewPort->SetViewHiddenFeatures(m_view.ViewHiddenFeatures());
    C3DVector direction = kInitialDirection;
    CStateManager* pStates = m_view.StateStore();
    CByteStream* pState = pStates ? pStates->GetState(kszStateName) : nullptr;
    m_pViewPort->SetInitialScene(p2D->Center(), kInitialClearance, &direction, pState);
    if (m_pGLView)
        m_pGLView->Update();
}

void C3DViewWindow::Stop3D()
{
    if (!Running()) {
        m_bRunning = false;
        return;
    }
    m_timer.stop();
    m_timerCleanup.stop();
    m_pViewPort->Cancel();
    SaveState();
    if (CBaseOrografViewPort* p2D = m_view.ViewPort())
        p2D->SetCenter(m_pViewPort->Center());
    m_bRunning = false;
    // Tile textures live in the view's context: they go with it current.
    WithContext([this] { m_pViewPort.reset(); });
    m_pViewPort.reset();
    m_pGLView->hide();
    if (platform::IViewHost* pHost = m_view.Host())
        pHost->InvalidateAll();
}

void C3DViewWindow::SaveState()
{
    CStateManager* pStates = m_view.StateStore();
    if (!Running() || !pStates)
        return;
    CByteStream* pStream = pStates->GetState(kszStateName);
    pStream->Clear();
    m_pViewPort->SaveState(pStream);
    pStates->SaveState(kszStateName);
}

// ------------------------------------------------------------------ frames

void C3DViewWindow::WithContext(const std::function<void()>& p_function)
{
    if (!m_pGLView || !m_pGLView->RunWithContext(p_function))
        p_function();
}

void C3DViewWindow::FollowHost()
{
    if (m_pGLView && m_pHost)
        m_pGLView->setGeometry(m_pHost->rect());
}

void C3DViewWindow::Paint(int p_nWidth, int p_nHeight)
{
    if (!m_pViewPort)
        return;
    glViewport(0, 0, p_nWidth, p_nHeight);
    // A new size: the context stays, the scene is built again for it.
    const platform::CRect2D rect(0, 0, m_pHost->width(), m_pHost->height());
    const platform::CRect2D& rectNow = m_pViewPort->CGViewPort();
    if (rect.Width() != rectNow.Width() || rect.Height() != rectNow.Height()) {
        m_pViewPort->UnbindTextures();
        m_pViewPort->SetCGViewPort(rect);
        m_pViewPort->RebuildCurrentScene();
    }
    if (!m_pViewPort->Render3D()) {
        glClearColor(C3DOrografViewPort::kBackgroundGrey, C3DOrografViewPort::kBackgroundGrey,
                     C3DOrografViewPort::kBackgroundGrey, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // What this frame shows, names drawn onto the tiles by it included.
    m_nDrawnChanges = m_pViewPort->Changes();
    ++m_nFrames;
}

void C3DViewWindow::On3DTimer()
{
    // A frame only when it would show something new: drawing the same
    // picture again kept the processor busy while nothing moved. The window
    // system asks for frames itself when the view is exposed or resized.
    bool bFrameAsked = false;
    if (m_pGLView && Running() && (m_pViewPort->NeedsRender(m_nDrawnChanges) || SpotMoved())) {
        m_pGLView->Update();
        bFrameAsked = true;
    }
    m_view.ValidateToolbar();
    if (!Running()) {
        m_timer.stop();
        m_timerCleanup.stop();
        return;
    }
    IPrintPreviewCompanion* pPrint = m_view.Companions().pPrint;
    if (m_pViewPort->SceneChangingHasPaused() && pPrint && pPrint->PreviewOpen())
        pPrint->Refresh3DPreview();
    WithContext([this] { m_pViewPort->ManageSegmentData(); });
    // The frame asked for is drawn after this tick: the next one looks
    // again, also after a tick of the clean-up timer.
    if (bFrameAsked || !RestIfIdle())
        Wake();
}

bool C3DViewWindow::RestIfIdle()
{
    // Waking 33 times a second with nothing to do kept the processor busy
    // at rest. An open preview waits for the scenes to pause.
    IPrintPreviewCompanion* pPrint = m_view.Companions().pPrint;
    const bool bPreviewDue = pPrint && pPrint->PreviewOpen() && m_pViewPort->ScenesChanging();
    if (bPreviewDue || SpotMoved() || !m_pViewPort->AtRest(m_nDrawnChanges))
        return false;
    m_timer.stop();
    const double dCleanup = m_pViewPort->SecondsToCleanup();
    if (dCleanup < 0) {
        m_timerCleanup.stop();
        return true;
    }
    // A little late rather than early: the clean-up drops only what idled
    // long enough.
    m_timerCleanup.start(static_cast<int>(dCleanup * 1000) + kFrameMilliseconds);
    return true;
}

void C3DViewWindow::Wake()
{
    if (Running() && !m_timer.isActive())
        m_timer.start();
}

void C3DViewWindow::WakeSoon()
{
    // A call already on its way wakes the timer after whatever comes now.
    if (m_bWakePosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        &m_timer,
        [this] {
            m_bWakePosted = false;
            Wake();
        },
        Qt::QueuedConnection);
}

bool C3DViewWindow::SpotMoved() const
{
    const CProjectedPoint pt = m_view.Spot();
    return pt.East() != m_ptDrawnSpot.East() || pt.North() != m_ptDrawnSpot.North();
}

// ------------------------------------------------------------------ the seam, forwarded

void C3DViewWindow::InvalidateFeatureRect(const CProjectedRect& p_rect)
{
    if (m_pViewPort)
        m_pViewPort->InvalidateFeatureRect(p_rect);
    Wake();
}

void C3DViewWindow::RefreshAllSegments()
{
    if (m_pViewPort)
        m_pViewPort->RefreshAllSegments();
    Wake();
}

void C3DViewWindow::Move(int p_nDx, int p_nDy)
{
    if (m_pViewPort)
        m_pViewPort->Move(p_nDx, p_nDy);
    Wake();
}

CProjectedPoint C3DViewWindow::Center() const
{
    return m_pViewPort ? m_pViewPort->Center() : CProjectedPoint();
}

void C3DViewWindow::SetCenter(CProjectedPoint p_pt, short p_nClearance, bool p_bMark)
{
    if (m_pViewPort)
        m_pViewPort->SetCenter(p_pt, p_nClearance, p_bMark);
    Wake();
}

void C3DViewWindow::ChangePitch(int p_nDx, int p_nDy)
{
    if (m_pViewPort)
        m_pViewPort->ChangePitch(p_nDx, p_nDy);
    Wake();
}

void C3DViewWindow::Rotate(platform::CPoint2D p_ptFrom, platform::CPoint2D p_ptTo)
{
    if (m_pViewPort)
        m_pViewPort->Rotate(p_ptFrom, p_ptTo);
    Wake();
}

void C3DViewWindow::MoveEyeDistance(int p_n)
{
    if (m_pViewPort)
        m_pViewPort->MoveEyeDistance(p_n);
    Wake();
}

void C3DViewWindow::Cancel()
{
    if (m_pViewPort)
        m_pViewPort->Cancel();
    Wake();
}

void C3DViewWindow::FinishMovingMap()
{
    if (m_pViewPort)
        m_pViewPort->FinishMovingMap();
    Wake();
}

int C3DViewWindow::HitTest(platform::CPoint2D p_pt)
{
    return m_pViewPort ? static_cast<int>(m_pViewPort->HitTest(p_pt)) : 0;
}

bool C3DViewWindow::ClientToProjected(platform::CPoint2D p_pt, CProjectedPoint& p_ptOut)
{
    return m_pViewPort && m_pViewPort->ClientToProjected(p_ptOut, p_pt);
}

bool C3DViewWindow::ProjectedToClient(CProjectedPoint p_pt, platform::CPoint2D& p_ptOut)
{
    if (!m_pViewPort || !m_pViewPort->CurrentScene())
        return false;
    m_pViewPort->ProjectedToClient(p_pt, p_ptOut);
    return true;
}

void C3DViewWindow::FlyFeature(CUserFeature* p_pFeature, int p_nFrom, int p_nTo)
{
    if (m_pViewPort)
        m_pViewPort->FlyFeature(p_pFeature, p_nFrom, p_nTo);
    Wake();
}

void C3DViewWindow::FlyToPoint(CProjectedPoint p_pt)
{
    if (m_pViewPort)
        m_pViewPort->FlyToPoint(p_pt);
    Wake();
}

void C3DViewWindow::ReloadUserFeatures()
{
    if (m_pViewPort)
        m_pViewPort->ReloadUserFeatures();
    Wake();
}

void C3DViewWindow::SetViewUserFeatures(bool p_b)
{
    if (m_pViewPort)
        m_pViewPort->SetViewUserFeatures(p_b);
    Wake();
}

void C3DViewWindow::SetViewHiddenFeatures(bool p_b)
{
    if (m_pViewPort)
        m_pViewPort->SetViewHiddenFeatures(p_b);
    Wake();
}

void C3DViewWindow::PaintDirection3D(platform::CGraphicsContext* p_pContext)
{
    if (m_pViewPort)
        m_pViewPort->PaintDirection3D(p_pContext);
}

CProjectedPoint C3DViewWindow::PositionPoint() const
{
    return m_pViewPort ? m_pViewPort->PositionPoint() : CProjectedPoint();
}

// ------------------------------------------------------------------ wiring

std::unique_ptr<C3DViewWindow> Install3DView(OrografView& p_view)
{
    // The OpenGL view is made when 3D first starts: a window holding one is
    // composed through OpenGL, which a user who never looks at 3D should
    // not wait for.
    auto pWindow = std::make_unique<C3DViewWindow>(p_view, dynamic_cast<QWidget*>(p_view.Host()));
    SViewCompanions companions = p_view.Companions();
    companions.p3D = pWindow.get();
    p_view.SetCompanions(companions);
    return pWindow;
}
