#include "platform/gl/GLView.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLTexturedMesh.h"
#include "platform/graphics/PainterContext.h"

#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QSurfaceFormat>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace platform {

namespace {

QSurfaceFormat ToSurfaceFormat(const SGLFormat& p_format)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(p_format.nMajor, p_format.nMinor);
    format.setProfile(p_format.bCompatibility ? QSurfaceFormat::CompatibilityProfile : QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(p_format.nDepthBits);
    format.setSamples(p_format.nSamples);
    return format;
}

SGLFormat FromSurfaceFormat(const QSurfaceFormat& p_format)
{
    SGLFormat format;
    format.nMajor = p_format.majorVersion();
    format.nMinor = p_format.minorVersion();
    format.bCompatibility = p_format.profile() != QSurfaceFormat::CoreProfile;
    format.nDepthBits = p_format.depthBufferSize();
    format.nSamples = std::max(0, p_format.samples());
    return format;
}

// Whether a context of the format can be made at all (not on the offscreen
// platform, where QOpenGLWidget cannot work either).
bool CanMakeContext(const QSurfaceFormat& p_format)
{
    QOpenGLContext context;
    context.setFormat(p_format);
    return context.create();
}

// Keeps every library loaded now (the OpenGL driver among them) for the
// life of the process: closing the display would otherwise unload the
// driver, and it is loaded again at the next start of an OpenGL view.
void KeepLoadedLibraries()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    // The names first: the loader's lock is held during the walk.
    std::vector<std::string> astrNames;
    dl_iterate_phdr(
        [](dl_phdr_info* p_pInfo, size_t, void* p_pNames) {
            if (p_pInfo->dlpi_name && *p_pInfo->dlpi_name)
                static_cast<std::vector<std::string>*>(p_pNames)->emplace_back(p_pInfo->dlpi_name);
            return 0;
        },
        &astrNames);
    for (const std::string& strName : astrNames)
        dlopen(strName.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

class CGLView::CSurface : public QOpenGLWidget {
public:
    explicit CSurface(CGLView* p_pView) : QOpenGLWidget(p_pView), m_pView(p_pView) {}

protected:
    void initializeGL() override
    {
        UseGLTextures();
        if (const GLubyte* szVersion = glGetString(GL_VERSION))
            m_pView->m_strVersion = reinterpret_cast<const char*>(szVersion);
    }
    void paintGL() override
    {
        const qreal dRatio = devicePixelRatioF();
        if (m_pView->m_paint)
            m_pView->m_paint(static_cast<int>(width() * dRatio), static_cast<int>(height() * dRatio));
        if (m_pView->m_overlay) {
            // Drawn by the raster engine, as on paper: the OpenGL paint
            // engine smooths edges differently.
            QImage overlay(width(), height(), QImage::Format_ARGB32_Premultiplied);
            overlay.fill(Qt::transparent);
            {
                CPainterContext context(overlay);
                m_pView->m_overlay(&context);
            }
            QPainter painter(this);
            painter.drawImage(0, 0, overlay);
        }
    }

private:
    CGLView* m_pView;
};

CGLView::CGLView(const SGLFormat& p_requested, QWidget* p_pParent) : QWidget(p_pParent), m_requested(p_requested)
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    const QSurfaceFormat format = ToSurfaceFormat(p_requested);
    if (CanMakeContext(format)) {
        m_pSurface = new CSurface(this);
        m_pSurface->setFormat(format);
        pLayout->addWidget(m_pSurface);
        // Qt leaves a view's context current after painting; off-screen
        // drawing of another API lets go of it first.
        SetOnScreenGLContextReleaser([] {
            if (QOpenGLContext* pContext = QOpenGLContext::currentContext())
                pContext->doneCurrent();
        });
    } else {
        m_pNoOpenGL = new QLabel(QString::fromUtf8(kNoOpenGL), this);
        m_pNoOpenGL->setAlignment(Qt::AlignCenter);
        pLayout->addWidget(m_pNoOpenGL);
    }
}

CGLView::~CGLView() = default;

SGLFormat CGLView::GrantedFormat() const
{
    if (m_pSurface && m_pSurface->context())
        return FromSurfaceFormat(m_pSurface->context()->format());
    return m_requested;
}

bool CGLView::Probe(const SGLFormat& p_format, std::string* p_pstrExtensions)
{
    // Asked once a format: the answer does not change while the program
    // runs. The contexts stay, so the driver stays loaded with them.
    struct SProbed {
        SGLFormat format;
        bool bMade;
        std::string strExtensions;
        QOpenGLContext* pContext;
    };
    static auto* s_paProbed = new std::vector<SProbed>();
    std::vector<SProbed>& s_aProbed = *s_paProbed;
    auto it = std::find_if(s_aProbed.begin(), s_aProbed.end(),
                           [&](const SProbed& p_probed) { return p_probed.format == p_format; });
    if (it == s_aProbed.end()) {
        auto* pContext = new QOpenGLContext();
        SProbed probed{p_format, false, {}, pContext};
        pContext->setFormat(ToSurfaceFormat(p_format));
        probed.bMade = pContext->create();
        if (probed.bMade) {
            QOffscreenSurface surface;
            surface.setFormat(pContext->format());
            surface.create();
            QOpenGLContext* pCurrent = QOpenGLContext::currentContext();
            QSurface* pCurrentSurface = pCurrent ? pCurrent->surface() : nullptr;
            if (pContext->makeCurrent(&surface)) {
                if (const GLubyte* sz = glGetString(GL_EXTENSIONS))
                    probed.strExtensions = reinterpret_cast<const char*>(sz);
                pContext->doneCurrent();
            }
            if (pCurrent && pCurrentSurface)
                pCurrent->makeCurrent(pCurrentSurface);
            KeepLoadedLibraries();
        }
        s_aProbed.push_back(probed);
        it = s_aProbed.end() - 1;
    }
    if (p_pstrExtensions)
        *p_pstrExtensions = it->strExtensions;
    return it->bMade;
}

void CGLView::Update()
{
    if (m_pSurface)
        m_pSurface->update();
}

QImage CGLView::Grab()
{
    return m_pSurface ? m_pSurface->grabFramebuffer() : QImage();
}

bool CGLView::RunWithContext(const std::function<void()>& p_function)
{
    if (!m_pSurface || !m_pSurface->context())
        return false;
    m_pSurface->makeCurrent();
    p_function();
    m_pSurface->doneCurrent();
    return true;
}

void CGLView::ReleaseContext()
{
    if (m_pSurface && m_pSurface->context() && QOpenGLContext::currentContext() == m_pSurface->context())
        m_pSurface->doneCurrent();
}

}  // namespace platform
