#include "platform/text/TextMeasurer.h"

#include "platform/text/FontSubstitutes.h"
#include "platform/text/QtFont.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

// The reference fonts and their metrics for the last few families and
// traits used on this thread; labels are drawn in a handful of fonts.
struct SReference {
    std::string strFamily;
    bool bBold = false;
    bool bItalic = false;
    QFont font;
    std::unique_ptr<QFontMetricsF> pMetrics;
};

constexpr size_t kReferenceFonts = 8;

const SReference& Reference(const CFont& p_font)
{
    thread_local std::vector<std::unique_ptr<SReference>> t_apRef;  // the latest last
    for (size_t i = t_apRef.size(); i-- > 0;) {
        const SReference& ref = *t_apRef[i];
        if (ref.strFamily == p_font.Family() && ref.bBold == p_font.Bold() && ref.bItalic == p_font.Italic())
            return ref;
    }
    if (t_apRef.size() == kReferenceFonts)
        t_apRef.erase(t_apRef.begin());
    auto pRef = std::make_unique<SReference>();
    pRef->strFamily = p_font.Family();
    pRef->bBold = p_font.Bold();
    pRef->bItalic = p_font.Italic();
    pRef->font = MakeQFont(CFont(p_font.Family(), kReferenceEm, p_font.Bold(), p_font.Italic()));
    pRef->pMetrics = std::make_unique<QFontMetricsF>(pRef->font, &ReferenceDevice());
    t_apRef.push_back(std::move(pRef));
    return *t_apRef.back();
}

// Outlines at the reference em by font and text, for this thread: labels
// repeat within a tile and from tile to tile, and outlining a glyph takes
// the font engine a while. Forgotten all at once when full.
const QPainterPath& ReferenceOutline(const CFont& p_font, std::u16string_view p_str)
{
    constexpr size_t kOutlines = 512;  // some 10 KB each
    thread_local std::unordered_map<std::u16string, QPainterPath> t_outlines;
    std::u16string strKey;
    strKey.reserve(p_font.Family().size() + p_str.size() + 3);
    for (char c : p_font.Family())
        strKey += static_cast<char16_t>(static_cast<unsigned char>(c));
    strKey += u'\0';
    strKey += p_font.Bold() ? u'b' : u'-';
    strKey += p_font.Italic() ? u'i' : u'-';
    strKey += p_str;
    const auto it = t_outlines.find(strKey);
    if (it != t_outlines.end())
        return it->second;
    if (t_outlines.size() >= kOutlines)
        t_outlines.clear();
    QPainterPath qpath;
    qpath.addText(0, 0, Reference(p_font).font, ToQString(p_str));
    return t_outlines.emplace(std::move(strKey), std::move(qpath)).first->second;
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
    const QPainterPath& qpath = ReferenceOutline(p_font, p_str);
    // To the font's size, and from the outline's y-down to y-up. A glyph's
    // contour that comes back to where it began is a closed one (a stroke
    // around it has no ends).
    const double k = p_font.Size() / kReferenceEm;
    QPointF ptStart, ptLast;
    auto closeContour = [&] {
        if (!path.IsEmpty() && ptLast == ptStart)
            path.Close();
    };
    for (int i = 0; i < qpath.elementCount(); ++i) {
        const QPainterPath::Element e = qpath.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeContour();
            path.MoveTo(e.x * k, -e.y * k);
            ptStart = ptLast = e;
            break;
        case QPainterPath::LineToElement:
            path.LineTo(e.x * k, -e.y * k);
            ptLast = e;
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = qpath.elementAt(i + 1);
            const QPainterPath::Element p = qpath.elementAt(i + 2);
            path.CurveTo(e.x * k, -e.y * k, c2.x * k, -c2.y * k, p.x * k, -p.y * k);
            ptLast = p;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    closeContour();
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
