#include "platform/graphics/PainterContext.h"

#include "platform/graphics/PdfTextLayer.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Coverage.h"
#include "platform/graphics/StrokeRaster.h"
#include "platform/text/QtFont.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPagedPaintDevice>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

// Which context holds the painter of each device.
class CPainterRegistry {
public:
    static void Acquire(CPainterContext* p_pContext)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto& holders = Holders();
        const void* pKey = p_pContext->DeviceKey();
        auto it = holders.find(pKey);
        if (it != holders.end() && it->second != p_pContext)
            it->second->Suspend();
        holders[pKey] = p_pContext;
    }

    static void Release(CPainterContext* p_pContext)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto& holders = Holders();
        for (auto it = holders.begin(); it != holders.end();) {
            if (it->second == p_pContext)
                it = holders.erase(it);
            else
                ++it;
        }
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static std::unordered_map<const void*, CPainterContext*>& Holders()
    {
        static std::unordered_map<const void*, CPainterContext*> s_holders;
        return s_holders;
    }
};

namespace {

// The largest pattern cell (pixels a side) kept as a picture.
constexpr double kMaxPatternSide = 2048;

QColor ToQColor(const CColor& c)
{
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)), static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)), static_cast<float>(std::clamp(c.a, 0.0, 1.0)));
}

QTransform ToQTransform(const CAffineTransform& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

// The path for the painter, filled by the rule when it is filled.
void ToQPath(const CPath& p_path, QPainterPath& p_qpath, EFillRule p_eRule = EFillRule::kNonZero)
{
    p_qpath.clear();
    p_qpath.setFillRule(p_eRule == EFillRule::kEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    const auto& aPoints = p_path.Points();
    size_t i = 0;
    for (CPath::EElement e : p_path.Elements()) {
        switch (e) {
        case CPath::EElement::kMoveTo:
            p_qpath.moveTo(aPoints[i].x, aPoints[i].y);
            ++i;
            break;
        case CPath::EElement::kLineTo:
            p_qpath.lineTo(aPoints[i].x, aPoints[i].y);
            ++i;
            break;
        case CPath::EElement::kCurveTo:
            p_qpath.cubicTo(aPoints[i].x, aPoints[i].y, aPoints[i + 1].x, aPoints[i + 1].y, aPoints[i + 2].x,
                            aPoints[i + 2].y);
            i += 3;
            break;
        case CPath::EElement::kClose:
            p_qpath.closeSubpath();
            break;
        }
    }
}

// Three box passes approximate a Gaussian of sigma = blur / 2 on
// premultiplied pixels; outside the image counts as transparent.
void BlurImage(QImage& p_image, double p_dBlur)
{
    const double dSigma = p_dBlur / 2;
    const int r = static_cast<int>(std::floor(std::sqrt(4 * dSigma * dSigma + 1) / 2));
    if (r < 1)
        return;
    const int w = p_image.width(), h = p_image.height();
    const int nWindow = 2 * r + 1;
    std::vector<uint32_t> aLine(static_cast<size_t>(std::max(w, h)));
    // A window's sum to its rounded mean, looked up rather than divided.
    std::vector<uint8_t> aMean(static_cast<size_t>(255 * nWindow + 1));
    for (size_t i = 0; i < aMean.size(); ++i)
        aMean[i] = static_cast<uint8_t>((static_cast<int>(i) + nWindow / 2) / nWindow);
    auto pass = [&](uint32_t* p_pFirst, int p_nCount, int p_nStride) {
        for (int k = 0; k < p_nCount; ++k)
            aLine[k] = p_pFirst[static_cast<ptrdiff_t>(k) * p_nStride];
        int aSum[4] = {0, 0, 0, 0};
        for (int k = 0; k <= std::min(r, p_nCount - 1); ++k)
            for (int c = 0; c < 4; ++c)
                aSum[c] += (aLine[k] >> (8 * c)) & 0xFF;
        for (int k = 0; k < p_nCount; ++k) {
            uint32_t n = 0;
            for (int c = 0; c < 4; ++c)
                n |= static_cast<uint32_t>(aMean[static_cast<size_t>(aSum[c])]) << (8 * c);
            p_pFirst[static_cast<ptrdiff_t>(k) * p_nStride] = n;
            const int nIn = k + r + 1, nOut = k - r;
            for (int c = 0; c < 4; ++c) {
                if (nIn < p_nCount)
                    aSum[c] += (aLine[nIn] >> (8 * c)) & 0xFF;
                if (nOut >= 0)
                    aSum[c] -= (aLine[nOut] >> (8 * c)) & 0xFF;
            }
        }
    };
    auto* pBits = reinterpret_cast<uint32_t*>(p_image.bits());
    const int nStride = static_cast<int>(p_image.bytesPerLine() / 4);
    for (int nPass = 0; nPass < 3; ++nPass) {
        for (int y = 0; y < h; ++y)
            pass(pBits + static_cast<ptrdiff_t>(y) * nStride, w, 1);
        for (int x = 0; x < w; ++x)
            pass(pBits + x, h, nStride);
    }
}

// The clip as one rectangle of whole pixels (y down), when it is one: the
// image's own rectangle when there is no clip.
bool WholePixelClip(const std::vector<CGraphicsContext::SClip>& p_aClip, const QImage& p_image, QRect& p_rect)
{
    p_rect = p_image.rect();
    const double h = p_image.height();
    for (const CGraphicsContext::SClip& clip : p_aClip) {
        const auto& aElements = clip.path.Elements();
        std::vector<CPoint2D> apt = clip.path.Points();
        if (apt.size() == 5 && apt[4] == apt[0])
            apt.pop_back();
        if (apt.size() != 4 || aElements.empty() || aElements[0] != CPath::EElement::kMoveTo)
            return false;
        for (size_t i = 1; i < aElements.size(); ++i)
            if (aElements[i] != CPath::EElement::kLineTo && aElements[i] != CPath::EElement::kClose)
                return false;
        // Sides alternately level and upright, at whole pixels.
        for (size_t i = 0; i < 4; ++i) {
            const CPoint2D& a = apt[i];
            const CPoint2D& b = apt[(i + 1) % 4];
            if (a.x != b.x && a.y != b.y)
                return false;
            if (a.x != std::round(a.x) || a.y != std::round(a.y))
                return false;
        }
        const double x0 = std::min({apt[0].x, apt[1].x, apt[2].x}), x1 = std::max({apt[0].x, apt[1].x, apt[2].x});
        const double y0 = std::min({apt[0].y, apt[1].y, apt[2].y}), y1 = std::max({apt[0].y, apt[1].y, apt[2].y});
        if (std::fabs(x0) > 1e9 || std::fabs(x1) > 1e9 || std::fabs(y0) > 1e9 || std::fabs(y1) > 1e9)
            return false;
        const QRect rect(QPoint(static_cast<int>(x0), static_cast<int>(h - y1)),
                         QPoint(static_cast<int>(x1) - 1, static_cast<int>(h - y0) - 1));
        p_rect = p_rect.intersected(rect);
    }
    return true;
}

}  // namespace

CPainterContext::CPainterContext(CImage& p_image) : CPainterContext(p_image.Qt()) {}

CPainterContext::CPainterContext(QImage& p_image)
    : CGraphicsContext({static_cast<double>(p_image.width()), static_cast<double>(p_image.height())}),
      m_pDevice(&p_image),
      m_pImage(&p_image)
{
}

CPainterContext::CPainterContext(QPaintDevice* p_pDevice, CSize2D p_size)
    : CGraphicsContext(p_size), m_pDevice(p_pDevice), m_pImage(nullptr)
{
}

CPainterContext::~CPainterContext()
{
    Flush();
}

const void* CPainterContext::DeviceKey() const
{
    return m_pImage ? static_cast<const void*>(m_pImage->constBits()) : static_cast<const void*>(m_pDevice);
}

void CPainterContext::Suspend()
{
    if (m_painter.isActive())
        m_painter.end();
}

void CPainterContext::Flush()
{
    CPainterRegistry::Release(this);
    Suspend();
}

bool CPainterContext::NewPage()
{
    auto* pPaged = dynamic_cast<QPagedPaintDevice*>(m_pDevice);
    if (!pPaged || !Begin())
        return false;
    if (!pPaged->newPage())
        return false;
    ++m_nPage;
    ResetGState();
    return true;
}

QTransform CPainterContext::FlipTransform() const
{
    return QTransform(1, 0, 0, -1, 0, DeviceSize().height);
}

QPainter* CPainterContext::Begin()
{
    if (!m_pDevice || (m_pImage && m_pImage->isNull()))
        return nullptr;
    if (!m_painter.isActive()) {
        CPainterRegistry::Acquire(this);
        if (!m_painter.begin(m_pDevice))
            return nullptr;
        // A PDF keeps images as drawn, never re-encoded as JPEG.
        if (!m_pImage)
            m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
        MarkAllChanged();
    }
    Sync();
    return &m_painter;
}

void CPainterContext::Sync()
{
    unsigned nChanges = TakeChanges();
    if (nChanges == 0)
        return;
    const SState& state = State();
    if (nChanges & kChangeClip) {
        m_painter.setTransform(FlipTransform());
        if (state.aClip.empty()) {
            m_painter.setClipping(false);
        } else {
            bool bFirst = true;
            QPainterPath qpath;
            for (const SClip& clip : state.aClip) {
                ToQPath(clip.path, qpath, clip.eRule);
                m_painter.setClipPath(qpath, bFirst ? Qt::ReplaceClip : Qt::IntersectClip);
                bFirst = false;
            }
        }
        nChanges |= kChangeTransform;
    }
    if (nChanges & kChangeTransform)
        m_painter.setTransform(ToQTransform(state.ctm) * FlipTransform());
    if (nChanges & kChangeHints) {
        m_painter.setRenderHint(QPainter::Antialiasing, state.bAntialias);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, state.eInterpolation != EInterpolation::kNone);
    }
    if (nChanges & kChangePaint) {
        m_brush = QBrush(ToQColor(state.fill));
        m_pen = QPen(QBrush(ToQColor(state.stroke)), state.dLineWidth, Qt::SolidLine,
                     state.eCap == ELineCap::kButt    ? Qt::FlatCap
                     : state.eCap == ELineCap::kRound ? Qt::RoundCap
                                                      : Qt::SquareCap,
                     state.eJoin == ELineJoin::kMiter   ? Qt::SvgMiterJoin
                     : state.eJoin == ELineJoin::kRound ? Qt::RoundJoin
                                                        : Qt::BevelJoin);
        // The SVG miter join bevels past the limit (the plain one clips the
        // miter) and measures the limit as miter length over line width, as we do.
        m_pen.setMiterLimit(state.dMiterLimit);
        m_painter.setOpacity(state.dAlpha);
    }
}

QRect CPainterContext::ShadowLayer(const CRect2D& p_rectUser, double p_dOutset) const
{
    const SState& state = State();
    const SShadow& shadow = *state.shadow;
    const CRect2D rDevice = state.ctm.Apply(p_rectUser);
    const double dBlurMargin = std::ceil(shadow.dBlur * 1.5) + 2;
    const double dMargin = dBlurMargin + p_dOutset;
    const double h = DeviceSize().height;
    // The shape in y-down device pixels, and the part of it whose shadow
    // lands on the device (the blur reaching in from beyond it).
    QRectF rShape(rDevice.MinX(), h - rDevice.MaxY(), rDevice.Width(), rDevice.Height());
    rShape.adjust(-dMargin, -dMargin, dMargin, dMargin);
    QRectF rVisible(-shadow.offset.width, shadow.offset.height, DeviceSize().width, h);
    rVisible.adjust(-dBlurMargin, -dBlurMargin, dBlurMargin, dBlurMargin);
    const QRectF r = rShape.intersected(rVisible);
    // Shapes, offsets or blurs past all reason (or not finite) cast no shadow.
    constexpr double kFar = 1e8;
    if (r.isEmpty() || !(std::fabs(r.left()) < kFar && std::fabs(r.right()) < kFar && std::fabs(r.top()) < kFar
                         && std::fabs(r.bottom()) < kFar))
        return QRect();
    const QRect rLayer = r.toAlignedRect();
    return static_cast<double>(rLayer.width()) * rLayer.height() < 64e6 ? rLayer : QRect();
}

void CPainterContext::DrawShadowed(const CRect2D& p_rectUser, double p_dOutset,
                                   const std::function<void(QPainter&)>& p_draw)
{
    const SState& state = State();
    if (state.shadow) {
        const SShadow& shadow = *state.shadow;
        const QRect rLayer = ShadowLayer(p_rectUser, p_dOutset);
        if (!rLayer.isEmpty()) {
            QImage layer(rLayer.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                lp.setRenderHints(m_painter.renderHints());
                lp.setTransform(m_painter.transform() * QTransform::fromTranslate(-rLayer.x(), -rLayer.y()));
                lp.setOpacity(m_painter.opacity());
                p_draw(lp);
                lp.resetTransform();
                lp.setOpacity(1);
                lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                lp.fillRect(layer.rect(), ToQColor(shadow.colour));
            }
            BlurImage(layer, shadow.dBlur);
            const QTransform t = m_painter.transform();
            const qreal dOpacity = m_painter.opacity();
            m_painter.resetTransform();
            m_painter.setOpacity(1);
            m_painter.drawImage(QPointF(rLayer.x() + shadow.offset.width, rLayer.y() - shadow.offset.height), layer);
            m_painter.setTransform(t);
            m_painter.setOpacity(dOpacity);
        }
    }
    p_draw(m_painter);
}

void CPainterContext::RenderPath(const CPath* p_pFill, EFillRule p_eRule, const CPath* p_pStroke)
{
    if (!Begin())
        return;
    // Without a shadow, the fill and then the stroke go straight into the
    // pixels where they can, each through the painter where not.
    auto drawDirectly = [&] {
        if (p_pFill && !FillDirectly(*p_pFill, p_eRule)) {
            ToQPath(*p_pFill, m_qpathFill, p_eRule);
            m_painter.fillPath(m_qpathFill, m_brush);
        }
        if (p_pStroke && !StrokeDirectly(*p_pStroke)) {
            ToQPath(*p_pStroke, m_qpathStroke);
            m_painter.strokePath(m_qpathStroke, m_pen);
        }
    };
    if (DrawsDirectly()) {
        drawDirectly();
        return;
    }
    CRect2D r = CRect2D::Null();
    double dOutset = 0;
    if (State().shadow) {
        r = p_pFill ? p_pFill->Bounds() : CRect2D::Null();
        if (p_pStroke) {
            r = r.Union(p_pStroke->Bounds());
            const CAffineTransform& t = State().ctm;
            const double dScale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
            dOutset = State().dLineWidth * dScale * std::max(State().dMiterLimit, 2.0) / 2 + 1;
        }
        if (ShadowedDirectly(p_pFill, p_eRule, p_pStroke, r, dOutset)) {
            drawDirectly();
            return;
        }
    }
    if (p_pFill) {
        ToQPath(*p_pFill, m_qpathFill, p_eRule);
    }
    if (p_pStroke)
        ToQPath(*p_pStroke, m_qpathStroke);
    auto draw = [&](QPainter& p) {
        if (p_pFill)
            p.fillPath(m_qpathFill, m_brush);
        if (p_pStroke)
            p.strokePath(m_qpathStroke, m_pen);
    };
    if (State().shadow)
        DrawShadowed(r, dOutset, draw);
    else
        draw(m_painter);
}

bool CPainterContext::RenderText(const CFont& p_font, std::u16string_view p_str, const CAffineTransform& p_textMatrix)
{
    if (m_pImage || State().shadow || !(p_font.Size() > 0) || !Begin())
        return false;
    // The font at a whole em of kEm device units, scaled to its size by the
    // transform; glyph space is y up, Qt's text y down.
    constexpr int kEm = 100;
    QFont font = MakeQFont(CFont(p_font.Family(), kEm, p_font.Bold(), p_font.Italic()));
    font.setPixelSize(kEm);
    const double k = p_font.Size() / kEm;
    m_painter.setFont(font);
    m_painter.setPen(QPen(m_brush.color()));
    m_painter.setTransform(QTransform::fromScale(k, -k) * ToQTransform(p_textMatrix) * ToQTransform(State().ctm)
                           * FlipTransform());
    const QString str = QString::fromUtf16(p_str.data(), static_cast<qsizetype>(p_str.size()));
    m_painter.drawText(QPointF(0, 0), str);
    m_painter.setTransform(ToQTransform(State().ctm) * FlipTransform());
    if (m_pTextLayer)
        AddLostCharacters(font, str, CAffineTransform::MakeScale(kEm * k, kEm * k).Concat(p_textMatrix).Concat(State().ctm));
    return true;
}

void CPainterContext::AddLostCharacters(const QFont& p_font, const QString& p_str, const CAffineTransform& p_toPage)
{
    // The text space of p_toPage is the font's size to a unit; the font
    // draws at its pixel size.
    const double dEm = p_font.pixelSize();
    const QFontMetricsF metrics(p_font);
    for (qsizetype i = 0; i < p_str.size();) {
        const qsizetype nLength = p_str[i].isHighSurrogate() && i + 1 < p_str.size() && p_str[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t ch = nLength == 2 ? QChar::surrogateToUcs4(p_str[i], p_str[i + 1]) : p_str[i].unicode();
        if (!PdfTextKeeps(p_font, ch)) {
            const double dStart = metrics.horizontalAdvance(p_str.left(i)) / dEm;
            const double dEnd = metrics.horizontalAdvance(p_str.left(i + nLength)) / dEm;
            m_pTextLayer->Add({m_nPage, ch, CAffineTransform::MakeTranslation(dStart, 0).Concat(p_toPage), dEnd - dStart});
        }
        i += nLength;
    }
}

bool CPainterContext::DrawsDirectly(bool p_bShadowToo) const
{
    // Antialiased shapes in an image, with no shadow, drawn over what is
    // there, by a transform that scales both axes alike.
    const SState& state = State();
    if (!m_pImage || (state.shadow && !p_bShadowToo) || !state.bAntialias
        || m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const CAffineTransform& t = state.ctm;
    const double dXX = t.a * t.a + t.b * t.b, dYY = t.c * t.c + t.d * t.d;
    return !(std::fabs(dXX - dYY) > 1e-9 * std::max(dXX, dYY))
           && !(std::fabs(t.a * t.c + t.b * t.d) > 1e-9 * std::max(dXX, dYY));
}

CAffineTransform CPainterContext::ToDevice() const
{
    const CAffineTransform& t = State().ctm;
    return CAffineTransform(t.a, -t.b, t.c, -t.d, t.tx, DeviceSize().height - t.ty);
}

namespace {

// The colour as the direct drawing takes it: premultiplied, alpha (times
// the context's) in the top byte. Nothing to draw when that alpha is zero.
uint32_t DirectColour(const CColor& p_colour, double p_dAlpha)
{
    const QColor colour = ToQColor(p_colour);
    const int nAlpha = std::clamp(static_cast<int>(std::lround(colour.alpha() * std::clamp(p_dAlpha, 0.0, 1.0))), 0, 255);
    return qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), nAlpha));
}

}  // namespace

bool CPainterContext::FillDirectly(const CPath& p_path, EFillRule p_eRule)
{
    const SState& state = State();
    QRect rectClip;
    if (!WholePixelClip(state.aClip, *m_pImage, rectClip))
        return false;
    const uint32_t nColour = DirectColour(state.fill, state.dAlpha);
    return qAlpha(nColour) == 0 || detail::FillIntoImage(*m_pImage, rectClip, p_path, ToDevice(), p_eRule, nColour);
}

bool CPainterContext::DeviceStrokeStyle(detail::SStrokeStyle& p_style) const
{
    // A line of no width is the painter's thinnest line. (The painter would
    // draw lines up to a pixel wide with a pen of one whole pixel, twice as
    // dark as a half-pixel line covers; here each line covers the area of
    // its own width.)
    const SState& state = State();
    const CAffineTransform& t = state.ctm;
    p_style.dWidth = state.dLineWidth * std::sqrt(t.a * t.a + t.b * t.b);
    p_style.eCap = state.eCap;
    p_style.eJoin = state.eJoin;
    p_style.dMiterLimit = state.dMiterLimit;
    return p_style.dWidth > 0;
}

bool CPainterContext::StrokeDirectly(const CPath& p_path)
{
    const SState& state = State();
    detail::SStrokeStyle style;
    QRect rectClip;
    if (!DeviceStrokeStyle(style) || !WholePixelClip(state.aClip, *m_pImage, rectClip))
        return false;
    const uint32_t nColour = DirectColour(state.stroke, state.dAlpha);
    return qAlpha(nColour) == 0 || detail::StrokeIntoImage(*m_pImage, rectClip, p_path, ToDevice(), style, nColour);
}

bool CPainterContext::ShadowedDirectly(const CPath* p_pFill, EFillRule p_eRule, const CPath* p_pStroke,
                                       const CRect2D& p_rectUser, double p_dOutset)
{
    // As the painter draws it (DrawShadowed): the shape in a layer, made the
    // shadow's colour where it covers, blurred, and laid under the shape at
    // the shadow's offset, here for offsets of whole pixels.
    const SState& state = State();
    const SShadow& shadow = *state.shadow;
    QRect rectClip;
    detail::SStrokeStyle style;
    if (!DrawsDirectly(true) || shadow.offset.width != std::round(shadow.offset.width)
        || shadow.offset.height != std::round(shadow.offset.height) || !(std::fabs(shadow.offset.width) < 1e6)
        || !(std::fabs(shadow.offset.height) < 1e6) || !WholePixelClip(state.aClip, *m_pImage, rectClip)
        || (p_pStroke && !DeviceStrokeStyle(style)))
        return false;
    const QRect rLayer = ShadowLayer(p_rectUser, p_dOutset);
    if (rLayer.isEmpty())
        return true;
    QImage layer(rLayer.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(0);
    const CAffineTransform t = ToDevice();
    const CAffineTransform toLayer(t.a, t.b, t.c, t.d, t.tx - rLayer.x(), t.ty - rLayer.y());
    const uint32_t nFill = DirectColour(state.fill, state.dAlpha), nStroke = DirectColour(state.stroke, state.dAlpha);
    if (p_pFill && qAlpha(nFill) != 0 && !detail::FillIntoImage(layer, layer.rect(), *p_pFill, toLayer, p_eRule, nFill))
        return false;
    if (p_pStroke && qAlpha(nStroke) != 0
        && !detail::StrokeIntoImage(layer, layer.rect(), *p_pStroke, toLayer, style, nStroke))
        return false;
    detail::TintByAlpha(layer, qPremultiply(ToQColor(shadow.colour).rgba()));
    BlurImage(layer, shadow.dBlur);
    const QPoint ptAt(rLayer.x() + static_cast<int>(shadow.offset.width),
                      rLayer.y() - static_cast<int>(shadow.offset.height));
    detail::CompositeLayer(*m_pImage, layer, ptAt, rectClip);
    return true;
}

bool CPainterContext::DrawClippedPart(QPainter& p_painter, const CRect2D& r, const QImage& p_image)
{
    // An opaque picture placed pixel for pixel on an image in another pixel
    // format, clipped to a small part of it (a pan's strip): Qt would fill
    // the clip span by span converting every pixel, at a cost that hardly
    // depends on the strip's size. The visible part alone, converted to the
    // device's format, is copied instead: the same pixels.
    const QImage::Format eImage = p_image.format();
    if (p_image.hasAlphaChannel() || p_image.depth() < 8 || !p_painter.hasClipping() || p_painter.opacity() != 1.0
        || p_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QPaintEngine* pEngine = p_painter.paintEngine();
    const QPaintDevice* pTarget = pEngine ? pEngine->paintDevice() : nullptr;
    if (!pTarget || pTarget->devType() != QInternal::Image)
        return false;
    const QImage::Format eDevice = static_cast<const QImage*>(pTarget)->format();
    // Qt copies Qt's own 32-bit formats onto each other directly.
    const auto direct = [](QImage::Format p_e) {
        return p_e == QImage::Format_RGB32 || p_e == QImage::Format_ARGB32_Premultiplied;
    };
    const auto whole = [](double p_d) { return std::floor(p_d) == p_d; };
    const QTransform t = p_painter.deviceTransform();
    if (eDevice == eImage || (direct(eDevice) && direct(eImage)) || t.type() > QTransform::TxTranslate
        || !whole(t.dx()) || !whole(t.dy()) || !whole(r.MinX()) || !whole(r.MinY()) || r.Width() != p_image.width()
        || r.Height() != p_image.height())
        return false;
    const QRect rectImage(static_cast<int>(r.MinX()), static_cast<int>(r.MinY()), p_image.width(), p_image.height());
    const QRect rectPart = p_painter.clipBoundingRect().toAlignedRect() & rectImage;
    // Most of the picture shown: one conversion costs as much as the fill.
    if (int64_t{rectPart.width()} * rectPart.height() * 2 > int64_t{rectImage.width()} * rectImage.height())
        return false;
    if (!rectPart.isEmpty())
        p_painter.drawImage(rectPart.topLeft(),
                            p_image.copy(rectPart.translated(-rectImage.topLeft())).convertToFormat(eDevice));
    return true;
}

void CPainterContext::RenderImage(const CRect2D& r, const CImage& p_image)
{
    if (!Begin())
        return;
    const bool bSmooth = State().eInterpolation != EInterpolation::kNone && p_image.ShouldInterpolate();
    auto draw = [&](QPainter& p) {
        const QTransform t = p.transform();
        const QTransform tImage = QTransform(1, 0, 0, -1, 0, r.MinY() + r.MaxY()) * t;
        p.setRenderHint(QPainter::SmoothPixmapTransform, bSmooth);
        // On pixels, an upright picture covers whole pixels, each edge
        // rounded on its own: pictures that meet in user space (map tiles)
        // meet on the device without a lighter seam, which half-covered edge
        // pixels, or an origin and a width rounded apart, would leave.
        // Vector devices (PDF) keep the exact place.
        const QPaintEngine* pEngine = p.paintEngine();
        if (pEngine && pEngine->type() == QPaintEngine::Raster && tImage.type() <= QTransform::TxScale
            && tImage.m11() > 0 && tImage.m22() > 0) {
            const QRectF rectExact = tImage.mapRect(QRectF(r.MinX(), r.MinY(), r.Width(), r.Height()));
            const auto edge = [](double p_d) { return static_cast<int>(std::clamp(std::round(p_d), -1.0e9, 1.0e9)); };
            const int x0 = edge(rectExact.left()), x1 = edge(rectExact.right());
            const int y0 = edge(rectExact.top()), y1 = edge(rectExact.bottom());
            p.setTransform(QTransform());
            if (x1 > x0 && y1 > y0 && !DrawClippedPart(p, CRect2D(x0, y0, x1 - x0, y1 - y0), p_image.Qt()))
                p.drawImage(QRect(x0, y0, x1 - x0, y1 - y0), p_image.Qt());
        } else {
            p.setTransform(tImage);
            if (!DrawClippedPart(p, r, p_image.Qt()))
                p.drawImage(QRectF(r.MinX(), r.MinY(), r.Width(), r.Height()), p_image.Qt());
        }
        p.setTransform(t);
        p.setRenderHint(QPainter::SmoothPixmapTransform, State().eInterpolation != EInterpolation::kNone);
    };
    if (State().shadow)
        DrawShadowed(r, 0, draw);
    else
        draw(m_painter);
}

void CPainterContext::RenderGradient(const CPath& p_area, const CGradient& p_gradient, CPoint2D p_start,
                                     CPoint2D p_end)
{
    if (!Begin())
        return;
    QLinearGradient gradient(QPointF(p_start.x, p_start.y), QPointF(p_end.x, p_end.y));
    for (const CGradientStop& stop : p_gradient.aStops)
        gradient.setColorAt(std::clamp(stop.dLocation, 0.0, 1.0), ToQColor(stop.colour));
    gradient.setSpread(QGradient::PadSpread);
    const QBrush brush(gradient);
    ToQPath(p_area, m_qpathFill);
    auto draw = [&](QPainter& p) { p.fillPath(m_qpathFill, brush); };
    if (State().shadow)
        DrawShadowed(p_area.Bounds(), 0, draw);
    else
        draw(m_painter);
}

void CPainterContext::RenderPatternFill(const CPath& p_path, EFillRule p_eRule)
{
    const std::shared_ptr<const CPattern> pPattern = State().pFillPattern;
    if (!m_pImage || !pPattern || !pPattern->draw || !(pPattern->dXStep > 0) || !(pPattern->dYStep > 0)
        || !pPattern->matrix.IsInvertible()) {
        CGraphicsContext::RenderPatternFill(p_path, p_eRule);
        return;
    }
    // The cell's size on the device, in whole pixels. A cell reaching past
    // its step (cells overlapping) or too large to keep as a picture is
    // drawn cell by cell.
    const CPattern& pattern = *pPattern;
    const CAffineTransform& m = pattern.matrix;
    const double dWidth = std::ceil(pattern.dXStep * std::hypot(m.a, m.b));
    const double dHeight = std::ceil(pattern.dYStep * std::hypot(m.c, m.d));
    const CRect2D& bounds = pattern.bounds;
    const bool bInsideStep = bounds.MinX() >= 0 && bounds.MinY() >= 0 && bounds.MaxX() <= pattern.dXStep
                             && bounds.MaxY() <= pattern.dYStep;
    if (!bInsideStep || !(dWidth >= 1 && dHeight >= 1 && dWidth <= kMaxPatternSide && dHeight <= kMaxPatternSide)) {
        CGraphicsContext::RenderPatternFill(p_path, p_eRule);
        return;
    }
    if (!Begin())
        return;
    const int nWidth = static_cast<int>(dWidth), nHeight = static_cast<int>(dHeight);
    CBitmapContext cell(nWidth, nHeight, EPixelFormat::kPremultipliedARGB);
    cell.ScaleCTM(nWidth / pattern.dXStep, nHeight / pattern.dYStep);
    if (pattern.Wraps()) {
        cell.DrawWrappedPatternCell(pattern);
    } else {
        cell.ClipToRect(bounds);
        pattern.draw(cell);
    }
    QBrush brush(cell.Image().Qt());
    // Texture pixels to pattern space (rows from the top), then to the
    // device, then to the painter's pixels (rows from the top).
    const QTransform toPattern(pattern.dXStep / nWidth, 0, 0, -pattern.dYStep / nHeight, 0, pattern.dYStep);
    brush.setTransform(toPattern * ToQTransform(m) * FlipTransform());
    ToQPath(p_path, m_qpathFill, p_eRule);
    // The cells are drawn with the default settings: fully opaque, no shadow.
    const QPainterPath qpathDevice = m_painter.transform().map(m_qpathFill);
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setOpacity(1);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter.fillPath(qpathDevice, brush);
    m_painter.restore();
}

void CPainterContext::RenderClear(const CRect2D& p_rect)
{
    if (!Begin())
        return;
    CPath path;
    path.AddRect(p_rect);
    ToQPath(path, m_qpathFill);
    const QPainter::CompositionMode eMode = m_painter.compositionMode();
    const qreal dOpacity = m_painter.opacity();
    m_painter.setCompositionMode(QPainter::CompositionMode_Clear);
    m_painter.setOpacity(1);
    m_painter.fillPath(m_qpathFill, Qt::black);
    m_painter.setCompositionMode(eMode);
    m_painter.setOpacity(dOpacity);
}

}  // namespace platform
