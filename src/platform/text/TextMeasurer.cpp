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
    // Advances of single characters, and whether two characters shaped
    // together advance as far as each alone (no ligature, no joining form,
    // no mark placed over the other): see ReferenceAdvance.
    mutable std::unordered_map<char16_t, double> mapCharAdvances;
    mutable std::unordered_map<uint32_t, bool> mapPairsAdd;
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

// A key of family, traits and text for the caches below (the size is the
// reference em's).
std::u16string TextKey(const CFont& p_font, std::u16string_view p_str)
{
    std::u16string strKey;
    strKey.reserve(p_font.Family().size() + p_str.size() + 3);
    for (char c : p_font.Family())
        strKey += static_cast<char16_t>(static_cast<unsigned char>(c));
    strKey += u'\0';
    strKey += p_font.Bold() ? u'b' : u'-';
    strKey += p_font.Italic() ? u'i' : u'-';
    strKey += p_str;
    return strKey;
}

// A thread's memory of values by font and text, and what it holds in bytes.
template <typename T>
struct SRemembered {
    std::unordered_map<std::u16string, T> map;
    size_t nBytes = 0;
};

// A value by font and text from a thread's memory, computed when not there.
// The memory is forgotten all at once when it would pass p_nMost values or
// p_nMostBytes (keys, entries and each value's own cost, p_cost): a damaged
// tile's names can be of any length, and an outline costs by its glyphs, so
// a count alone bounds nothing.
template <typename T, typename FCompute, typename FCost>
const T& Remembered(SRemembered<T>& p_memory, size_t p_nMost, size_t p_nMostBytes, const CFont& p_font,
                    std::u16string_view p_str, FCompute p_compute, FCost p_cost)
{
    std::u16string strKey = TextKey(p_font, p_str);
    const auto it = p_memory.map.find(strKey);
    if (it != p_memory.map.end())
        return it->second;
    T value = p_compute();
    const size_t nBytes = sizeof(std::pair<const std::u16string, T>) + strKey.size() * sizeof(char16_t) + p_cost(value);
    if (p_memory.map.size() >= p_nMost || p_memory.nBytes + nBytes > p_nMostBytes) {
        p_memory.map.clear();
        p_memory.nBytes = 0;
    }
    p_memory.nBytes += nBytes;
    return p_memory.map.emplace(std::move(strKey), std::move(value)).first->second;
}

// Outlines at the reference em by font and text, for this thread: labels
// repeat within a tile and from tile to tile, and outlining a glyph takes
// the font engine a while. Forgotten all at once when full.
const QPainterPath& ReferenceOutline(const CFont& p_font, std::u16string_view p_str)
{
    constexpr size_t kOutlines = 512;               // some 10 KB each
    constexpr size_t kOutlineBytes = size_t{8} << 20;  // a long name's outline alone may take more
    thread_local SRemembered<QPainterPath> t_outlines;
    return Remembered(
        t_outlines, kOutlines, kOutlineBytes, p_font, p_str,
        [&] {
            QPainterPath qpath;
            qpath.addText(0, 0, Reference(p_font).font, ToQString(p_str));
            return qpath;
        },
        [](const QPainterPath& p_qpath) {
            return static_cast<size_t>(p_qpath.elementCount()) * sizeof(QPainterPath::Element);
        });
}

double CharAdvance(const SReference& p_ref, char16_t p_c)
{
    const auto it = p_ref.mapCharAdvances.find(p_c);
    if (it != p_ref.mapCharAdvances.end())
        return it->second;
    const double d = p_ref.pMetrics->horizontalAdvance(QString(QChar(p_c)));
    p_ref.mapCharAdvances.emplace(p_c, d);
    return d;
}

bool PairAdds(const SReference& p_ref, char16_t p_a, char16_t p_b)
{
    const uint32_t nKey = static_cast<uint32_t>(p_a) << 16 | p_b;
    const auto it = p_ref.mapPairsAdd.find(nKey);
    if (it != p_ref.mapPairsAdd.end())
        return it->second;
    const QChar ac[] = {QChar(p_a), QChar(p_b)};
    const bool bAdds = p_ref.pMetrics->horizontalAdvance(QString(ac, 2)) == CharAdvance(p_ref, p_a) + CharAdvance(p_ref, p_b);
    // Texts of every script could meet billions of pairs: forgotten all at
    // once when full.
    constexpr size_t kPairs = 1 << 16;
    if (p_ref.mapPairsAdd.size() >= kPairs)
        p_ref.mapPairsAdd.clear();
    p_ref.mapPairsAdd.emplace(nKey, bAdds);
    return bAdds;
}

// The advance of a text at the reference em, for this thread. Shaping a
// text at the reference em loads every glyph from the font file each time
// (the font engine keeps no glyphs that large), and a command over many
// features measures each name for its summary and for the places it
// redraws. Kerning is off, so where each neighbouring pair of characters
// shapes to the advances of the two alone, the text's advance is the sum
// of its characters' (advances are whole 64ths of a pixel: the sum is
// exact). Other texts (ligatures, joined or combined scripts, characters
// outside the basic plane) are shaped whole and remembered, forgotten all
// at once when full.
double ReferenceAdvance(const CFont& p_font, std::u16string_view p_str)
{
    const SReference& ref = Reference(p_font);
    double dSum = 0;
    bool bAdds = true;
    for (size_t i = 0; bAdds && i < p_str.size(); ++i) {
        const char16_t c = p_str[i];
        bAdds = c >= 0x20 && (c < 0xD800 || c > 0xDFFF) && (i == 0 || PairAdds(ref, p_str[i - 1], c));
        if (bAdds)
            dSum += CharAdvance(ref, c);
    }
    if (bAdds)
        return dSum;
    constexpr size_t kAdvances = 1 << 15;              // some 100 bytes each
    constexpr size_t kAdvanceBytes = size_t{4} << 20;  // the texts are the keys
    thread_local SRemembered<double> t_advances;
    return Remembered(
        t_advances, kAdvances, kAdvanceBytes, p_font, p_str,
        [&] { return ref.pMetrics->horizontalAdvance(ToQString(p_str)); }, [](double) { return size_t{0}; });
}

class CQtFontMeasurer : public ITextMeasurer {
public:
    double Advance(const CFont& p_font, std::u16string_view p_str) const override
    {
        if (p_str.empty())
            return 0;
        return ReferenceAdvance(p_font, p_str) * p_font.Size() / kReferenceEm;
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
