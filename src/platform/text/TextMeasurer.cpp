#include "platform/text/TextMeasurer.h"

#include "platform/text/FontSubstitutes.h"
#include "platform/text/QtFont.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <memory>
#include <string>

namespace platform {

namespace {

// The reference device every font is sized and measured on: 96 dpi, so a
// point size of size × 72 / 96 gives an em of exactly size pixels.
const QImage& ReferenceDevice()
{
    static const QImage s_image = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return s_image;
}

QString ToQString(std::u16string_view p_str)
{
    return QString(reinterpret_cast<const QChar*>(p_str.data()), static_cast<qsizetype>(p_str.size()));
}

// Fonts are measured and outlined at one reference em and scaled: without
// hinting both scale linearly, fractional sizes (map lettering is sized in
// metres) stay exact, and very large or tiny sizes never reach the font
// engine's own limits.
constexpr double kReferenceEm = 1024;

// The reference font and its metrics for the last family and traits used on
// this thread; labels are drawn in a handful of fonts, one after another.
struct SReference {
    std::string strFamily;
    bool bBold = false;
    bool bItalic = false;
    QFont font;
    std::unique_ptr<QFontMetricsF> pMetrics;
};

const SReference& Reference(const CFont& p_font)
{
    thread_local SReference t_ref;
    if (!t_ref.pMetrics || t_ref.strFamily != p_font.Family() || t_ref.bBold != p_font.Bold() ||
        t_ref.bItalic != p_font.Italic()) {
        t_ref.strFamily = p_font.Family();
        t_ref.bBold = p_font.Bold();
        t_ref.bItalic = p_font.Italic();
        t_ref.font = MakeQFont(CFont(p_font.Family(), kReferenceEm, p_font.Bold(), p_font.Italic()));
        t_ref.pMetrics = std::make_unique<QFontMetricsF>(t_ref.font, &ReferenceDevice());
    }
    return t_ref;
}

class CQtFontMeasurer : public ITextMeasurer {
public:
    double Advance(const CFont& p_font, std::u16string_view p_str) const override
    {
        if (p_str.empty())
            return 0;
        return Reference(p_font).pMetrics->horizontalAdvance(ToQString(p_str)) * p_font.Size() / kReferenceEm;
    }

    SFontMetrics Metrics(const CFont& p_font) const override
    {
        const QFontMetricsF& m = *Reference(p_font).pMetrics;
        const double k = p_font.Size() / kReferenceEm;
        return {m.ascent() * k, m.descent() * k, m.leading() * k, m.capHeight() * k};
    }
};

}  // namespace

QFont MakeQFont(const CFont& p_font)
{
    const QImage& device = ReferenceDevice();
    QFont font(QString::fromStdString(ResolveFontFamily(p_font.Family())));
    font.setPointSizeF(p_font.Size() > 0 ? p_font.Size() * 72.0 / device.logicalDpiY() : 0.01);
    font.setBold(p_font.Bold());
    font.setItalic(p_font.Italic());
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return QFont(font, &device);
}

CPath GlyphOutline(const CFont& p_font, std::u16string_view p_str)
{
    CPath path;
    if (p_str.empty())
        return path;
    QPainterPath qpath;
    qpath.addText(0, 0, Reference(p_font).font, ToQString(p_str));
    // To the font's size, and from the outline's y-down to y-up.
    const double k = p_font.Size() / kReferenceEm;
    for (int i = 0; i < qpath.elementCount(); ++i) {
        const QPainterPath::Element e = qpath.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            path.MoveTo(e.x * k, -e.y * k);
            break;
        case QPainterPath::LineToElement:
            path.LineTo(e.x * k, -e.y * k);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = qpath.elementAt(i + 1);
            const QPainterPath::Element p = qpath.elementAt(i + 2);
            path.CurveTo(e.x * k, -e.y * k, c2.x * k, -c2.y * k, p.x * k, -p.y * k);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return path;
}

const ITextMeasurer& FontMeasurer()
{
    static const CQtFontMeasurer s_measurer;
    return s_measurer;
}

double CFixedTextMeasurer::Advance(const CFont& p_font, std::u16string_view p_str) const
{
    return static_cast<double>(p_str.size()) * m_dAdvancePerEm * p_font.Size();
}

SFontMetrics CFixedTextMeasurer::Metrics(const CFont& p_font) const
{
    return {0.8 * p_font.Size(), 0.2 * p_font.Size(), 0, 0.7 * p_font.Size()};
}

}  // namespace platform
