/*
 * Draws a map feature by its class from a textual style table. Each table row lists class codes
 * and then either "rule n", which hands drawing to one of the functions below, or a sequence of
 * parts. Each part applies to a set of variants and holds drawing operations. CRowReader parses
 * each row once into an SStyle, and CStyleTable maps every listed code to the shared result; rows
 * that do not parse are dropped. Draw looks up the feature's class and evaluates sizes through the
 * layer scales (LineWidth, Radius, DashLength, PictureScale). It then runs the rule, or the
 * operations of the first part covering the variant. Sample features built from a byte record let
 * a class's style be previewed.
 */
#include "mapdata/Symbology.h"

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "mapdata/DigitalMapFeature.h"
#include "mapdata/FeatureDrawing.h"
#include "mapdata/PatternFills.h"
#include "mapdata/SymbologyStyles.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/system/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

using platform::CColor;
using platform::CGraphicsContext;

namespace {

// Attribute types the styles test.
constexpr int kAttributeCategory = 1001;
// The "Alt" types are read only when the feature has no text for the primary type, through
// SDraw::Text with a fallback.
constexpr int kAttributeTraffic = 1008;
constexpr int kAttributeStatus = 1023;
constexpr int kAttributeContents = 1062;
constexpr int kAttributeSupport = 1067;
constexpr int kAttributeSurface = 1080;
constexpr int kAttributeHighway = 1083;
constexpr int kAttributeTemperature = 1094;
constexpr int kAttributeTrackUse = 1101;
constexpr int kAttributeMarking = 1102;
constexpr int kAttributeStatusAlt = 10009;
constexpr int kAttributeSupportAlt = 10019;
constexpr int kAttributeContentsAlt = 10034;
constexpr int kAttributeTrafficAlt = 10038;
constexpr int kAttributeTemperatureAlt = 10046;
constexpr int kAttributeRoadWidth = 4000;

// A stored road width beyond this many metres is not a road: widths read
// from attributes are kept within 0 … this, so a corrupt value cannot ask
// for a line kilometres wide (or a NaN width).
constexpr float kMaxAttributeWidth = 2000;

// Red in the low byte and blue in the third, the order CColor::FromBGR reads: Rgb(255, 0, 0) is
// 0x0000FF.
constexpr unsigned Rgb(unsigned p_nRed, unsigned p_nGreen, unsigned p_nBlue)
{
    return p_nRed | (p_nGreen << 8) | (p_nBlue << 16);
}

// --- The style table, read once ---

enum class ESize : uint8_t { kNumber, kWidth, kWholeWidth, kTripleWidth, kHalfWidth, kRadius, kDash, kPicture, kScale };

// The kind decides how Evaluate turns dValue into a drawing size. For the width, radius and dash
// kinds, dValue is a base truncated to int and scaled by layer.
struct SSize {
    ESize eKind = ESize::kNumber;
    double dValue = 0;
};

// One kind per operation word of the row grammar: line, area, polygons, disc, pattern, text.
enum class EOp : uint8_t { kLine, kArea, kPolygons, kDisc, kPattern, kText };

// Which fields count depends on eOp: line uses size and aDash; disc uses size and the outline
// fields; pattern uses nPattern and size; text uses the halo and flags.
struct SOp {
    EOp eOp = EOp::kLine;
    unsigned nColour = 0;
    SSize size;  // width, radius or pattern scale
    std::vector<SSize> aDash;
    bool bOutline = false;
    unsigned nOutlineColour = 0;
    SSize outlineWidth;
    // A parsed pattern operation always holds an index of 0 or more; an unknown pattern name fails
    // the row.
    int nPattern = -1;
    int nHalo = 0;
    bool bItalic = false;
    bool bCentred = false;
    bool bDark = false;
};

struct SPart {
    uint64_t nVariants = ~uint64_t(0);  // bit v for variant v (0 … 62)
    bool bHigher = true;                // variants 63 and above
    bool bAll = true;                   // no variant list: every variant, negative ones too
    std::vector<SOp> aOps;

    // For the list "1, >=3", bits 1 and 3 … 62 are set and bHigher is true: variant 2 fails,
    // variants 5 and 70 pass, and -1 fails.
    bool Applies(int p_nVariant) const
    {
        if (bAll)
            return true;
        if (p_nVariant < 0)
            return false;
        if (p_nVariant >= 63)
            return bHigher;
        return (nVariants >> p_nVariant) & 1;
    }
};

// A nonzero nRule hands drawing to a coded rule, and the parts are then empty and unused.
struct SStyle {
    int nRule = 0;
    std::vector<SPart> aParts;
};

// Reads one row of the table; false when the row does not follow the grammar.
class CRowReader {
public:
    explicit CRowReader(std::string_view p_str) : m_str(p_str) {}

    // Grammar: codes separated by ", ", then " : ", then either "rule n" or parts separated by ";
    // ". The row must be used up exactly. For example, "5, 6 : line (0, 0, 255) W(10)" gives two
    // codes and one part.
    bool Read(std::vector<int>& p_anCodes, SStyle& p_style)
    {
        do {
            int n = 0;
            if (!Integer(n))
                return false;
            p_anCodes.push_back(n);
        } while (Skip(", "));
        // The separator needs a blank on both sides; a bare ":" after the codes fails the row.
        if (!Skip(" : "))
            return false;
        if (Skip("rule ")) {
            // A rule row ends right after its number; anything more fails it.
            return Integer(p_style.nRule) && AtEnd();
        }
        do {
            SPart part;
            if (!Part(part))
                return false;
            p_style.aParts.push_back(std::move(part));
        } while (Skip("; "));
        return AtEnd();
    }

private:
    bool AtEnd() const { return m_i == m_str.size(); }
    char Peek() const { return m_i < m_str.size() ? m_str[m_i] : '\0'; }
    bool Skip(std::string_view p_str)
    {
        // substr stops at the end of the view, so a Skip near the end just fails rather than
        // reading past it.
        if (m_str.substr(m_i, p_str.size()) != p_str)
            return false;
        m_i += p_str.size();
        return true;
    }
    bool Number(double& p_d)
    {
        // The rest is copied because a string_view need not end in a NUL, and the number parser
        // expects a terminated string.
        const std::string strRest(m_str.substr(m_i));
        char* pEnd = nullptr;
        p_d = platform::ParseDouble(strRest.c_str(), &pEnd);
        // Text with no number at its start fails, and so do infinite or NaN values.
        if (pEnd == strRest.c_str() || !std::isfinite(p_d))
            return false;
        m_i += static_cast<size_t>(pEnd - strRest.c_str());
        return true;
    }
    bool Integer(int& p_n)
    {
        // A digit must come first, so signs and leading blanks are refused. "3.0" reads as 3,
        // while "3.5" fails as not whole.
        if (m_i >= m_str.size() || !(Peek() >= '0' && Peek() <= '9'))
            return false;
        double d = 0;
        if (!Number(d) || d != std::trunc(d))
            return false;
        p_n = static_cast<int>(d);
        return true;
    }
    bool Word(std::string_view& p_str)
    {
        const size_t iStart = m_i;
        // Only ASCII letters make a word; digits and punctuation end it.
        while (m_i < m_str.size() && ((Peek() >= 'A' && Peek() <= 'Z') || (Peek() >= 'a' && Peek() <= 'z')))
            ++m_i;
        p_str = m_str.substr(iStart, m_i - iStart);
        return !p_str.empty();
    }
    bool Colour(unsigned& p_n)
    {
        int r = 0, g = 0, b = 0;
        // The exact form is "(r, g, b)", with ", " between the parts. Negative parts cannot occur,
        // since Integer demands a leading digit.
        if (!(Skip("(") && Integer(r) && Skip(", ") && Integer(g) && Skip(", ") && Integer(b) && Skip(")")))
            return false;
        if (r > 255 || g > 255 || b > 255)
            return false;
        p_n = Rgb(static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b));
        return true;
    }
    // "ka", "a", "a/k" as a factor of a.
    bool ScaleFactor(double& p_d)
    {
        p_d = 1;
        // A leading 'a' means there is no multiplier, so the 1 set above stands.
        if (Peek() != 'a' && !Number(p_d))
            return false;
        if (!Skip("a"))
            return false;
        double dDivisor = 1;
        // A divisor that is missing or zero fails the row instead of producing an infinite factor.
        if (Skip("/") && (!Number(dDivisor) || dDivisor == 0))
            return false;
        p_d /= dDivisor;
        return true;
    }
    bool Size(SSize& p_size, bool p_bDash)
    {
        const auto inner = [&](ESize p_e) {
            p_size.eKind = p_e;
            return Number(p_size.dValue) && Skip(")");
        };
        // "3xW(" is tried before the bare-number case below, which would otherwise read the 3 as a
        // plain number.
        if (Skip("FW("))
            return inner(ESize::kWholeWidth);
        if (Skip("3xW("))
            return inner(ESize::kTripleWidth);
        if (Skip("W(")) {
            if (!inner(ESize::kWidth))
                return false;
            // Inside a dash list, "/" separates dashes, so "W(10)/2" there means two dashes, W(10)
            // and 2, not half a width.
            if (!p_bDash && Skip("/2"))
                p_size.eKind = ESize::kHalfWidth;
            return true;
        }
        if (Skip("R("))
            return inner(ESize::kRadius);
        if (Skip("D("))
            return inner(ESize::kDash);
        if (Skip("P(")) {
            p_size.eKind = ESize::kPicture;
            return ScaleFactor(p_size.dValue) && Skip(")");
        }
        // A number followed by 'a' is a scale factor. The parser rewinds and reads "2a" whole
        // through ScaleFactor; otherwise the number stands as a plain size.
        const size_t iStart = m_i;
        double d = 0;
        if (Peek() != 'a' && !Number(d))
            return false;
        if (Peek() == 'a') {
            m_i = iStart;
            p_size.eKind = ESize::kScale;
            return ScaleFactor(p_size.dValue);
        }
        p_size.eKind = ESize::kNumber;
        p_size.dValue = d;
        return true;
    }
    bool Variants(SPart& p_part)
    {
        // A part leads with its variants when a colon follows a list of them.
        const size_t iColon = m_str.find(':', m_i);
        const size_t iLetter = m_str.find_first_of("abcdefghijklmnopqrstuvwxyz", m_i);
        // The colon counts only when no lowercase letter comes before it. "0, 2: line …" has a
        // variant list, while "line (…)" has none even if a colon appears in a later part.
        if (iColon == std::string_view::npos || (iLetter != std::string_view::npos && iLetter < iColon))
            return true;
        p_part.bAll = false;
        p_part.bHigher = false;
        p_part.nVariants = 0;
        do {
            const bool bAndUp = Skip(">=");
            int n = 0;
            // Indexes above 62 fail, since bit 63 and up are covered by bHigher and the shifts
            // must stay inside 64 bits.
            if (!Integer(n) || n > 62)
                return false;
            if (bAndUp) {
                // ">=n" sets bits n … 63 and marks every variant from 63 up as covered.
                p_part.nVariants |= ~uint64_t(0) << n;
                p_part.bHigher = true;
            } else {
                p_part.nVariants |= uint64_t(1) << n;
            }
        } while (Skip(", "));
        // The list ends with ": " and no blank before the colon, unlike the " : " after the codes.
        return Skip(": ");
    }
    bool Part(SPart& p_part)
    {
        if (!Variants(p_part))
            return false;
        // A "nothing" part matches its variants and draws nothing. Because Draw stops at the first
        // matching part, it keeps later parts from drawing those variants.
        if (Skip("nothing"))
            return true;
        do {
            SOp op;
            if (!Op(op))
                return false;
            p_part.aOps.push_back(std::move(op));
        } while (Skip(" + "));
        return true;
    }
    bool Op(SOp& p_op)
    {
        std::string_view strOp;
        // Every operation word is followed by one blank, then its arguments.
        if (!Word(strOp) || !Skip(" "))
            return false;
        if (strOp == "pattern") {
            std::string_view strName;
            if (!Word(strName) || !Skip(" "))
                return false;
            p_op.eOp = EOp::kPattern;
            // PatternIndex needs a terminated string, so the word is copied; an unknown name gives
            // -1 and fails the row.
            p_op.nPattern = PatternIndex(std::string(strName).c_str());
            return p_op.nPattern >= 0 && Size(p_op.size, false);
        }
        if (!Colour(p_op.nColour))
            return false;
        // Area and polygon fills take a colour only, with nothing after it.
        if (strOp == "area" || strOp == "polygons") {
            p_op.eOp = strOp == "area" ? EOp::kArea : EOp::kPolygons;
            return true;
        }
        if (!Skip(" "))
            return false;
        if (strOp == "line") {
            p_op.eOp = EOp::kLine;
            if (!Size(p_op.size, false))
                return false;
            if (Skip(" dash ")) {
                do {
                    SSize dash;
                    if (!Size(dash, true))
                        return false;
                    p_op.aDash.push_back(dash);
                } while (Skip("/"));
            }
            return true;
        }
        if (strOp == "disc") {
            p_op.eOp = EOp::kDisc;
            if (!Size(p_op.size, false))
                return false;
            if (Skip(" outline ")) {
                p_op.bOutline = true;
                // After the outline colour come one blank and the outline width.
                return Colour(p_op.nOutlineColour) && Skip(" ") && Size(p_op.outlineWidth, false);
            }
            return true;
        }
        if (strOp == "text") {
            p_op.eOp = EOp::kText;
            // "halo n" is required; each optional flag follows one blank.
            if (!Skip("halo ") || !Integer(p_op.nHalo))
                return false;
            while (Skip(" ")) {
                std::string_view strFlag;
                if (!Word(strFlag))
                    return false;
                if (strFlag == "italic")
                    p_op.bItalic = true;
                else if (strFlag == "centred")
                    p_op.bCentred = true;
                else if (strFlag == "dark")
                    p_op.bDark = true;
                else
                    return false;
            }
            return true;
        }
        // Any other operation word fails the row.
        return false;
    }

    std::string_view m_str;
    size_t m_i = 0;
};

class CStyleTable {
public:
    CStyleTable()
    {
        // Every table row is parsed once, when the table is first built.
        for (int i = 0; i < g_nSymbologyRows; ++i) {
            std::vector<int> anCodes;
            auto pStyle = std::make_shared<SStyle>();
            if (!CRowReader(g_aszSymbologyRows[i]).Read(anCodes, *pStyle))
                continue;  // a row the reader cannot follow gives no style: the tests count the codes
            // All codes of a row share one style. When a code appears in more than one row,
            // emplace keeps the first row's style.
            for (int nCode : anCodes)
                m_styles.emplace(nCode, pStyle);
        }
    }

    const SStyle* Find(int p_nClass) const
    {
        const auto it = m_styles.find(p_nClass);
        return it == m_styles.end() ? nullptr : it->second.get();
    }

    std::vector<int> Codes() const
    {
        // std::map iterates in key order, so the codes come out ascending and each appears once.
        std::vector<int> an;
        for (const auto& entry : m_styles)
            an.push_back(entry.first);
        return an;
    }

private:
    std::map<int, std::shared_ptr<const SStyle>> m_styles;
};

const CStyleTable& StyleTable()
{
    // A function-local static, built on first use; C++ runs its construction once, even when
    // threads race to it.
    static const CStyleTable s_table;
    return s_table;
}

// --- Drawing ---

struct SDraw {
    CDigitalMapFeature* pFeature;
    CGraphicsContext* pContext;
    int nVariant;
    EDrawLayer eLayer;
    double dScale;  // the context's x scale, read once

    double W(int n) const { return LineWidth(eLayer, n); }
    // Truncated toward zero: at layer 3, base 15 gives 7.5 and then 7.
    double WholeW(int n) const { return std::trunc(LineWidth(eLayer, n)); }
    double R(int n) const { return Radius(eLayer, n); }
    double D(int n) const { return DashLength(eLayer, n); }

    void Line(unsigned p_nColour, double p_dWidth, std::initializer_list<double> p_adDash = {}) const
    {
        // An empty list passes a null dash array with count 0.
        DrawLines(pFeature, pContext, p_nColour, p_dWidth, p_adDash.size() ? p_adDash.begin() : nullptr,
                  static_cast<int>(p_adDash.size()));
    }
    // Only sets the stroke state; callers then draw with DrawLines without colour arguments.
    void Stroke(unsigned p_nColour, double p_dWidth) const
    {
        pContext->SetStrokeColor(CColor::FromBGR(p_nColour));
        pContext->SetLineWidth(p_dWidth);
    }
    char const* Text(int p_nType) const { return pFeature->StringAttribute(p_nType); }
    // Attribute A, or B when the feature has no text for A.
    char const* Text(int p_nType, int p_nFallback) const
    {
        char const* sz = pFeature->StringAttribute(p_nType);
        return sz ? sz : pFeature->StringAttribute(p_nFallback);
    }
    // Any attribute of the type counts, whatever its value.
    bool Has(int p_nType) const
    {
        for (int i = 0; i < pFeature->AttributeCount(); ++i)
            if (pFeature->Attribute(i) && pFeature->Attribute(i)->Type() == p_nType)
                return true;
        return false;
    }
    // The first point of the first path, when there is one.
    const CDigitalMapPoint* FirstPoint() const
    {
        if (pFeature->PathCount() < 1 || !pFeature->Path(0) || pFeature->Path(0)->Count() < 1)
            return nullptr;
        return pFeature->Path(0)->Start();
    }
    // Numeric attribute 4000 as whole metres within the drawable range.
    int RoadWidth() const
    {
        const float f = pFeature->NumericAttribute(kAttributeRoadWidth);
        // NaN reads as 0, and values are clamped to 0 … 2000 and then truncated: 7.8 gives 7 and
        // -3 gives 0.
        return std::isnan(f) ? 0 : static_cast<int>(std::clamp(f, 0.0f, kMaxAttributeWidth));
    }
};

bool Is(char const* p_sz, char const* p_szLiteral)
{
    return p_sz && strcmp(p_sz, p_szLiteral) == 0;
}

bool IsMultiple(int p_nValue, int p_nOf)
{
    // Callers pass only nonzero constants; negative values work too (-200 is a multiple of 100).
    return p_nValue % p_nOf == 0;
}

double Evaluate(const SSize& p_size, const SDraw& p_draw)
{
    // The layer functions take an int base, so fractional bases are cut here: W(7.9) is read as
    // W(7).
    const int n = static_cast<int>(p_size.dValue);
    switch (p_size.eKind) {
    case ESize::kNumber:
        return p_size.dValue;
    case ESize::kWidth:
        return p_draw.W(n);
    case ESize::kWholeWidth:
        return p_draw.WholeW(n);
    case ESize::kTripleWidth:
        return 3 * p_draw.W(n);
    case ESize::kHalfWidth:
        return p_draw.W(n) / 2;
    case ESize::kRadius:
        return p_draw.R(n);
    case ESize::kDash:
        return p_draw.D(n);
    case ESize::kPicture:
        // A picture scale is the factor times the context's x scale, then scaled again by layer;
        // kScale below skips the layer step.
        return PictureScale(p_draw.eLayer, p_size.dValue * p_draw.dScale);
    case ESize::kScale:
        return p_size.dValue * p_draw.dScale;
    }
    return 0;
}

void RunOp(const SOp& p_op, const SDraw& d)
{
    switch (p_op.eOp) {
    case EOp::kLine: {
        std::vector<double> adDash;
        for (const SSize& dash : p_op.aDash)
            adDash.push_back(Evaluate(dash, d));
        DrawLines(d.pFeature, d.pContext, p_op.nColour, Evaluate(p_op.size, d), adDash.data(),
                  static_cast<int>(adDash.size()));
        break;
    }
    case EOp::kArea:
        // The colour is drawn fully opaque (alpha 1).
        FillPolygonWithVoids(d.pFeature, d.pContext, p_op.nColour, 1);
        break;
    case EOp::kPolygons:
        FillPolygons(d.pFeature, d.pContext, p_op.nColour);
        break;
    case EOp::kDisc:
        DrawCircularArea(d.pFeature, d.pContext, p_op.nColour, p_op.nOutlineColour, Evaluate(p_op.size, d),
                         p_op.bOutline ? Evaluate(p_op.outlineWidth, d) : 0);
        break;
    case EOp::kPattern:
        FillPolygonWithImage(d.pFeature, d.pContext, p_op.nPattern, Evaluate(p_op.size, d));
        break;
    case EOp::kText:
        DrawFeatureText(d.pFeature, d.pContext, d.pFeature->Name(), p_op.nColour, p_op.bItalic, p_op.nHalo,
                        p_op.bCentred, p_op.bDark);
        break;
    }
}

// Class 8: tracks by traffic.
void DrawTrack(const SDraw& d)
{
    // Each variant draws a different subset. Variant 0 draws foot tracks; variants 1 … 5 draw the
    // others; variant 6 draws foot tracks thin; variant 7 draws vehicle tracks; variant 8 draws
    // every track.
    char const* szTraffic = d.Text(kAttributeTraffic, kAttributeTrafficAlt);
    const bool bFoot = Is(szTraffic, "foot traffic");
    const unsigned nColour = Rgb(64, 64, 64);
    // Entries 0 and 1 are never read: variant 1 takes its width from WholeW(45).
    static const double s_adWidths[6] = {0, 0, 120, 250, 500, 1000};
    switch (d.nVariant) {
    case 0:
        if (bFoot)
            d.Line(nColour, d.WholeW(20));
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        if (!bFoot)
            d.Line(nColour, d.nVariant == 1 ? d.WholeW(45) : s_adWidths[d.nVariant]);
        break;
    case 6:
        if (bFoot)
            d.Line(nColour, 4);
        break;
    case 7:
        if (Is(szTraffic, "vehicle"))
            d.Line(nColour, 75);
        break;
    case 8:
        d.Line(nColour, 20);
        break;
    default:
        break;
    }
}

// Classes 22, 53: a plus sign, then the area in red.
void DrawPlusAndArea(const SDraw& d)
{
    const CDigitalMapPoint* pPoint = d.FirstPoint();
    if (!pPoint)
        return;
    const double x = pPoint->East(), y = pPoint->North();
    // Only variant 0 scales by layer; other variants use fixed sizes.
    const double r = d.nVariant == 0 ? d.R(20) : 10;
    d.Stroke(Rgb(0, 0, 0), d.nVariant == 0 ? d.W(10) : 5);
    d.pContext->BeginPath();
    d.pContext->MoveToPoint(x - r, y);
    d.pContext->AddLineToPoint(x + r, y);
    d.pContext->MoveToPoint(x, y - r);
    d.pContext->AddLineToPoint(x, y + r);
    d.pContext->StrokePath();
    // The area is filled after the plus is stroked.
    FillPolygonWithVoids(d.pFeature, d.pContext, Rgb(255, 0, 0), 1);
}

// Contours (classes 26, 5330 and, without the supplementary test, 2009,
// 5331): the second code's divisibility picks the one variant that draws a
// contour, so index contours and intervals come out at each scale.
int ContourVariant(int v, int z, bool p_bSupplementary, bool p_bWater)
{
    // Returns the one variant that should draw a contour of height z, or -1 for none. For example,
    // v = 3 with z = 600 gives 4, since 600 is a multiple of 300, so variant 4 draws it and
    // variant 3 does not. For water, every height under v = 5 or 6 that is not a multiple of 600
    // draws at 5.
    if (v <= 2) {
        const int s = IsMultiple(z, 100) ? 1 : 0;
        return p_bSupplementary ? 2 : s;
    }
    if (v <= 4)
        return IsMultiple(z, 300) ? 4 : IsMultiple(z, 100) ? 3 : -1;
    if (v <= 6) {
        if (IsMultiple(z, 600))
            return 6;
        return (p_bWater || IsMultiple(z, 200)) ? 5 : -1;
    }
    if (v <= 8)
        return IsMultiple(z, 900) ? 8 : 7;
    if (!p_bWater && v >= 11 && v <= 13) {
        const int s = IsMultiple(z, 100) ? 12 : 11;
        return p_bSupplementary ? 13 : s;
    }
    if (!p_bWater && (v == 14 || v == 15))
        return IsMultiple(z, 100) ? 14 : 15;
    // Variants 9 and 10, and every variant not caught above, draw a contour at 10 for multiples of
    // 1000 and at 9 otherwise.
    return IsMultiple(z, 1000) ? 10 : 9;
}

constexpr double kContourWidths[8] = {30, 45, 60, 90, 120, 180, 200, 300};

void DrawContour(const SDraw& d)
{
    const bool bSupplementary = Is(d.Text(kAttributeStatus, kAttributeStatusAlt), "supplementary");
    const int s = ContourVariant(d.nVariant, d.pFeature->SecondCode(), bSupplementary, false);
    // A contour is drawn only in the variant the height selects, so other variants skip it.
    if (s != d.nVariant)
        return;
    const unsigned nBrown = Rgb(190, 140, 50), nLight = Rgb(200, 150, 60), nPale = Rgb(200, 255, 200);
    switch (s) {
    case 0:
        d.Line(nLight, d.W(8));
        break;
    case 1:
        d.Line(nBrown, d.W(14));
        break;
    case 2:
        d.Line(nLight, d.W(8), {d.D(120), d.D(60)});
        break;
    case 11:
        d.Line(nBrown, 5);
        break;
    case 12:
        d.Line(nBrown, 8);
        break;
    case 13:
        d.Line(nBrown, 5, {40, 20});
        break;
    case 14:
        d.Line(nPale, 8);
        break;
    case 15:
        d.Line(nPale, 8, {40, 20});
        break;
    default:
        // Variants 3 … 10 take their width from the table: variant 4 draws 45 wide.
        if (s >= 3 && s <= 10)
            d.Line(nBrown, kContourWidths[s - 3]);
        break;
    }
}

void DrawWaterContour(const SDraw& d)
{
    // With water set and the supplementary test off, variants 2 and 11 … 15 can never be chosen,
    // so only 0, 1 and 3 … 10 draw.
    const int s = ContourVariant(d.nVariant, d.pFeature->SecondCode(), false, true);
    if (s != d.nVariant)
        return;
    const unsigned nColour = Rgb(50, 180, 240);
    if (s == 0)
        d.Line(nColour, d.WholeW(8));
    else if (s == 1)
        d.Line(nColour, d.WholeW(14));
    else if (s >= 3 && s <= 10)
        d.Line(nColour, kContourWidths[s - 3]);
}

// An X centred on the point, each arm reaching r along both axes.
void AddDiagonalCross(CGraphicsContext* p_pContext, double x, double y, double r)
{
    p_pContext->BeginPath();
    p_pContext->MoveToPoint(x - r, y + r);
    p_pContext->AddLineToPoint(x + r, y - r);
    p_pContext->MoveToPoint(x + r, y + r);
    p_pContext->AddLineToPoint(x - r, y - r);
    p_pContext->StrokePath();
}

// Classes 45, 48: a red cross, class 48 ringed.
void DrawCross(const SDraw& d)
{
    const CDigitalMapPoint* pPoint = d.FirstPoint();
    if (!pPoint)
        return;
    const double x = pPoint->East(), y = pPoint->North();
    const double r = d.R(25);
    d.Stroke(Rgb(255, 0, 0), d.W(12));
    AddDiagonalCross(d.pContext, x, y, r);
    if (d.pFeature->Class() == 48) {
        d.pContext->BeginPath();
        // The ring passes through the arm ends, r·√2 from the centre, rounded: r = 25 gives 35.
        d.pContext->AddArc(x, y, std::trunc(r * 1.4142 + 0.5), 0, kFullCircle, true);
        d.pContext->StrokePath();
    }
}

// Class 160: springs, red when hot.
void DrawSpring(const SDraw& d)
{
    const CDigitalMapPoint* pPoint = d.FirstPoint();
    if (!pPoint)
        return;
    const bool bHot = Is(d.Text(kAttributeTemperature, kAttributeTemperatureAlt), "hot");
    d.Stroke(bHot ? Rgb(255, 0, 0) : Rgb(0, 0, 255), d.W(12));
    AddDiagonalCross(d.pContext, pPoint->East(), pPoint->North(), d.R(40));
}

// Class 126: four discs in a cluster.
void DrawDiscCluster(const SDraw& d)
{
    const CDigitalMapPoint* pPoint = d.FirstPoint();
    if (!pPoint)
        return;
    const double x = pPoint->East(), y = pPoint->North();
    const double r = d.R(15);
    d.pContext->SetFillColor(CColor::FromBGR(Rgb(0, 0, 0)));
    // Each disc is centre x, centre y, radius; the last two are offset from the first by amounts
    // proportional to r.
    const double aadDiscs[4][3] = {
        {x, y, r},
        {x + 0.625 * r, y + 0.75 * r, 0.625 * r},
        {x - r / 2, y, r / 2},
        {x - std::trunc(5 * r / 8), y - std::trunc(r / 4), r / 2},
    };
    for (const double* pDisc : aadDiscs) {
        d.pContext->BeginPath();
        d.pContext->AddArc(pDisc[0], pDisc[1], pDisc[2], 0, kFullCircle, true);
        d.pContext->FillPath(platform::EFillRule::kNonZero);
    }
}

// Class 93: pipelines by contents.
void DrawPipeline(const SDraw& d)
{
    // Only variants 0 … 3 draw.
    if (d.nVariant < 0 || d.nVariant > 3)
        return;
    char const* szContents = d.Text(kAttributeContents, kAttributeContentsAlt);
    // Gas is red, water is blue, anything else is black; variant 3 is always pale green.
    unsigned nColour = Is(szContents, "gas") ? Rgb(255, 0, 0) : Is(szContents, "water") ? Rgb(0, 0, 255) : 0;
    if (d.nVariant == 3)
        nColour = Rgb(200, 255, 200);
    // Each row holds width, dash on and dash off for one variant; only variant 0 scales by layer.
    const double aadStyle[4][3] = {{d.W(10), d.D(150), d.D(50)}, {5, 60, 20}, {40, 750, 250}, {5, 60, 20}};
    const double* pStyle = aadStyle[d.nVariant];
    d.pContext->SetLineWidth(pStyle[0]);
    d.pContext->SetStrokeColor(CColor::FromBGR(nColour));
    d.pContext->SetLineDash(0, {pStyle[1], pStyle[2]});
    DrawLines(d.pFeature, d.pContext);
    // The dash is cleared so that later drawing on the context is solid.
    d.pContext->SetLineDash(0, {});
}

// Class 96: power lines; even variants draw lines without poles, odd ones those on poles.
void DrawPowerLine(const SDraw& d)
{
    if (d.nVariant < 0 || d.nVariant > 7)
        return;
    const bool bPole = Is(d.Text(kAttributeSupport, kAttributeSupportAlt), "pole");
    // Even variants draw lines that are not on poles; odd variants draw the poled ones.
    if (bPole != (d.nVariant % 2 == 1))
        return;
    const double adWidths[8] = {d.WholeW(15), d.WholeW(12), 50, 40, 100, 80, 8, 6};
    d.Line(Rgb(96, 96, 96), adWidths[d.nVariant]);
}

// Class 171: tracks by use and marking.
void DrawRoute(const SDraw& d)
{
    char const* szMarking = d.Text(kAttributeMarking);
    char const* szUse = d.Text(kAttributeTrackUse);
    char const* szCategory = d.Text(kAttributeCategory);
    const bool bVehicle = Is(szUse, "vehicle");
    const bool bFoot = Is(szUse, "foot");
    const bool bPoled = Is(szMarking, "poled route");
    bool bPlain = false;
    // A vehicle track whose category lacks "ROAD" in any letter case is plain; a missing category
    // leaves it not plain.
    if (bVehicle && szCategory) {
        CStringX strCategory(szCategory);
        strCategory.MakeUpper();
        bPlain = strCategory.Find("ROAD") < 0;
    }
    // Width base 16 for plain tracks, 17 for other vehicle tracks, 15 for the rest.
    const int nBase = bPlain ? 16 : bVehicle ? 17 : 15;
    double dWidth = d.W(nBase);
    // Variant 1 triples the width and variant 3 halves it.
    if (d.nVariant == 1)
        dWidth *= 3;
    else if (d.nVariant == 3)
        dWidth /= 2;
    // The dash is chosen in order: plain, then poled, then foot, and otherwise a grey dash.
    if (bPlain)
        d.Line(0, dWidth, {d.D(80), d.D(20), d.D(30), d.D(20)});
    else if (bPoled)
        d.Line(0, dWidth, {d.D(30), d.D(100)});
    else if (bFoot)
        d.Line(0, dWidth, {d.D(50), d.D(40)});
    else
        d.Line(Rgb(96, 96, 96), dWidth, {d.D(100), d.D(40)});
}

// Classes 122, 2182, 2183, 5022, 5122, 5222, 5322: streams, the named ones wider.
void DrawStream(const SDraw& d)
{
    // A stream counts as named when it has any category attribute.
    const bool bNamed = d.Has(kAttributeCategory);
    // At the two largest layers, only named streams are drawn.
    if ((d.eLayer == kDrawLayer0 || d.eLayer == kDrawLayer1) && !bNamed)
        return;
    double dWidth;
    // At layer 0, named streams get the narrower widths too.
    if (bNamed && d.eLayer != kDrawLayer0)
        dWidth = d.nVariant == 0 ? d.WholeW(15) : 45;
    else
        dWidth = d.nVariant == 0 ? d.WholeW(10) : 30;
    d.Line(Rgb(64, 128, 255), dWidth);
}

// The colour of a road's centre by its surface.
unsigned RoadColour(bool p_bSealed, bool p_bMetalled, bool p_bHighway)
{
    // Sealed highways are red, and other sealed or metalled roads are orange. Anything else is
    // white.
    if (p_bSealed)
        return p_bHighway ? Rgb(255, 0, 0) : Rgb(230, 80, 10);
    if (p_bMetalled)
        return Rgb(230, 80, 10);
    return Rgb(255, 255, 255);
}

// Class 2014: roads of a stored width, scaled by layer.
void DrawRoad(const SDraw& d)
{
    // w is the full road width and c the casing; each centre stroke is w - c wide.
    const double w = d.WholeW(d.RoadWidth());
    const double c = d.WholeW(15);
    // Round caps are set on the context and left in place after this function.
    d.pContext->SetLineCap(platform::ELineCap::kRound);
    // Variant 3 draws the dark casing at full width for every road.
    if (d.nVariant == 3) {
        d.Line(Rgb(64, 64, 64), w);
        return;
    }
    const bool bHighway = d.Has(kAttributeHighway);
    // Highways draw their centre in variant 1 and other roads in variant 0.
    if (d.nVariant != (bHighway ? 1 : 0))
        return;
    char const* szSurface = d.Text(kAttributeSurface);
    const bool bMetalled = Is(szSurface, "metalled");
    const bool bSealed = Is(szSurface, "sealed");
    // A road no wider than its casing has no centre to draw.
    const bool bCentre = w - c > 0;
    // A metalled road is first stroked solid white, and then orange dashes go over it.
    if (bMetalled) {
        d.Stroke(Rgb(255, 255, 255), w - c);
        if (bCentre)
            DrawLines(d.pFeature, d.pContext);
    }
    d.Stroke(RoadColour(bSealed, bMetalled, bHighway), w - c);
    if (bMetalled) {
        // D(1) scales the dash by layer: at layer 0, 110/90 becomes 550/450.
        d.pContext->SetLineDash(0, {110 * d.D(1), 90 * d.D(1)});
        d.pContext->SetLineCap(platform::ELineCap::kSquare);
        if (bCentre)
            DrawLines(d.pFeature, d.pContext);
        d.pContext->SetLineDash(0, {});
    } else if (bCentre) {
        DrawLines(d.pFeature, d.pContext);
    }
}

// Classes 2051, 2070, 2090, 2120, 2140: roads of a stored width at fixed scales.
void DrawFixedRoad(const SDraw& d)
{
    const int nClass = d.pFeature->Class();
    // k widens the variant-3 casing beyond the stored width, and f divides the metalled dash
    // lengths. Class 2051, and any class not named, keeps 40 and 3.
    double k = 40, f = 3;
    if (nClass == 2070) {
        k = 16;
        f = 1.5;
    } else if (nClass == 2090) {
        k = 70;
        f = 6;
    } else if (nClass == 2120) {
        k = 100;
        f = 10;
    } else if (nClass == 2140) {
        k = 200;
        f = 20;
    }
    const double v = d.RoadWidth();
    d.pContext->SetLineCap(platform::ELineCap::kRound);
    if (d.nVariant == 3) {
        d.Line(Rgb(64, 64, 64), v + k);
        return;
    }
    const bool bHighway = d.Has(kAttributeHighway);
    // Only class 2070 splits highways from other roads by variant; the other classes draw their
    // centre in every variant except 3.
    if (nClass == 2070 && d.nVariant != (bHighway ? 1 : 0))
        return;
    char const* szSurface = d.Text(kAttributeSurface);
    const bool bMetalled = Is(szSurface, "metalled");
    const bool bSealed = Is(szSurface, "sealed");
    if (bMetalled) {
        d.Stroke(Rgb(255, 255, 255), v);
        DrawLines(d.pFeature, d.pContext);
    }
    unsigned nColour = RoadColour(bSealed, bMetalled, bHighway);
    // Class 2070 uses its own pale colours, whatever the surface.
    if (nClass == 2070)
        nColour = bHighway ? Rgb(255, 128, 128) : Rgb(255, 255, 172);
    d.Stroke(nColour, v);
    if (bMetalled)
        d.pContext->SetLineDash(0, {110 / f, 90 / f});
    DrawLines(d.pFeature, d.pContext);
    if (bMetalled)
        d.pContext->SetLineDash(0, {});
}

// Classes 2024, 2025, 2028, 2029, 5335 … 5338: areas with a drop shadow.
void DrawShadowedArea(const SDraw& d)
{
    // Negative variants draw nothing.
    if (d.nVariant < 0)
        return;
    const int nClass = d.pFeature->Class();
    // The deep classes cast a shadow twice as long.
    const bool bDeep = nClass == 2025 || nClass == 2029 || nClass == 5336 || nClass == 5338;
    // Offsets are device pixels; negative y is down.
    d.pContext->SetShadowWithColor({0, bDeep ? -10.0 : -5.0}, 4, CColor{0, 0, 0, 1});
    unsigned nColour = 0;
    double dAlpha = 0;
    // The variant picks the fill's alpha. Variant 3 fills dark grey and the others black; variants
    // above 3 fill with alpha 0.
    switch (d.nVariant) {
    case 0:
        dAlpha = 15.0 / 255;
        break;
    case 1:
        dAlpha = 34.0 / 255;
        break;
    case 2:
        dAlpha = (bDeep ? 45.0 : 40.0) / 255;
        break;
    case 3:
        nColour = Rgb(64, 64, 64);
        dAlpha = 20.0 / 255;
        break;
    default:
        break;
    }
    FillPolygonWithVoids(d.pFeature, d.pContext, nColour, dAlpha);
    // The shadow is cleared so that later drawing casts none.
    d.pContext->SetShadowWithColor({0, 0}, 0, std::nullopt);
}

// Class 2999: a line with a shaded band along its right side.
void DrawBandedLine(const SDraw& d)
{
    const unsigned nColour = Rgb(0, 64, 0);
    d.Line(nColour, d.W(4));
    // The band width is truncated to whole units before the offset path is built.
    const int nDistance = static_cast<int>(d.WholeW(40));
    for (int i = 0; i < d.pFeature->PathCount(); ++i) {
        const CDigitalMapPath* pPath = d.pFeature->Path(i);
        if (!pPath || pPath->Count() < 1)
            continue;
        // The offset path belongs to this loop and is freed at the end of each pass.
        std::unique_ptr<CDigitalMapPath> pOffset(pPath->CreateOffsetPath(nDistance));
        if (!pOffset || pOffset->Count() < 1)
            continue;
        // The band is the offset path traced forward, then the original traced backward, which
        // encloses the strip between them.
        d.pContext->BeginPath();
        d.pContext->MoveToPoint(pOffset->East(0), pOffset->North(0));
        for (int k = 1; k < pOffset->Count(); ++k)
            d.pContext->AddLineToPoint(pOffset->East(k), pOffset->North(k));
        for (int k = pPath->Count() - 1; k >= 0; --k)
            d.pContext->AddLineToPoint(pPath->East(k), pPath->North(k));
        // The band is filled in the line's colour at alpha 96/255.
        d.pContext->SetFillColor(CColor::FromBGR(nColour, 96.0 / 255));
        d.pContext->FillPath(platform::EFillRule::kNonZero);
    }
}

void RunRule(int p_nRule, const SDraw& d)
{
    // Rule numbers are the n of "rule n" in the table; any other number draws nothing.
    switch (p_nRule) {
    case 1:
        DrawTrack(d);
        break;
    case 2:
        DrawPlusAndArea(d);
        break;
    case 3:
        DrawContour(d);
        break;
    case 4:
        DrawWaterContour(d);
        break;
    case 5:
        DrawCross(d);
        break;
    case 6:
        DrawSpring(d);
        break;
    case 7:
        DrawDiscCluster(d);
        break;
    case 8:
        DrawPipeline(d);
        break;
    case 9:
        DrawPowerLine(d);
        break;
    case 10:
        DrawRoute(d);
        break;
    case 11:
        DrawStream(d);
        break;
    case 12:
        DrawRoad(d);
        break;
    case 13:
        DrawFixedRoad(d);
        break;
    case 14:
        DrawShadowedArea(d);
        break;
    case 15:
        DrawBandedLine(d);
        break;
    default:
        break;
    }
}

// Whether the class draws names (in any variant).
bool HasTextStyle(int p_nClass)
{
    // Classes with no style have no text either.
    const SStyle* pStyle = StyleTable().Find(p_nClass);
    if (!pStyle)
        return false;
    for (const SPart& part : pStyle->aParts)
        for (const SOp& op : part.aOps)
            if (op.eOp == EOp::kText)
                return true;
    return false;
}

bool HasPoints(const CDigitalMapFeature* p_pFeature)
{
    // Null paths and empty paths do not count.
    for (int i = 0; i < p_pFeature->PathCount(); ++i)
        if (p_pFeature->Path(i) && p_pFeature->Path(i)->Count() > 0)
            return true;
    return false;
}

}  // namespace

double LineWidth(EDrawLayer p_eLayer, int p_nBase)
{
    // Computed in float: at layer 3, base 15 gives 7.5. An unlisted layer gives the base
    // unchanged.
    const float f = static_cast<float>(p_nBase);
    switch (p_eLayer) {
    case kDrawLayer0:
        return f * 6.0f;
    case kDrawLayer1:
        return f * 3.0f;
    case kDrawLayer2:
        return f;
    case kDrawLayer3:
        return f / 2.0f;
    case kDrawLayer4:
        return f / 4.0f;
    }
    return p_nBase;
}

double Radius(EDrawLayer p_eLayer, int p_nBase)
{
    const float f = static_cast<float>(p_nBase);
    switch (p_eLayer) {
    case kDrawLayer0:
        // Radii are truncated toward zero: at layer 4, base 12 gives 2.
        return std::trunc(f * 5.0f);
    case kDrawLayer1:
        return std::trunc(f * 3.0f);
    case kDrawLayer2:
        return p_nBase;
    case kDrawLayer3:
        return std::trunc(f / 2.0f);
    case kDrawLayer4:
        return std::trunc(f / 5.0f);
    }
    return p_nBase;
}

double DashLength(EDrawLayer p_eLayer, int p_nBase)
{
    switch (p_eLayer) {
    case kDrawLayer0:
        return p_nBase * 5;
    case kDrawLayer1:
        return p_nBase * 3;
    case kDrawLayer2:
        return p_nBase;
    case kDrawLayer3:
        // The two smallest layers may give fractional dashes: base 15 at layer 3 gives 7.5.
        return static_cast<float>(p_nBase) / 2.0f;
    case kDrawLayer4:
        return static_cast<float>(p_nBase) / 4.0f;
    }
    return p_nBase;
}

double PictureScale(EDrawLayer p_eLayer, double p_dBase)
{
    switch (p_eLayer) {
    case kDrawLayer0:
        // The same factors as Radius, but kept fractional.
        return p_dBase * 5;
    case kDrawLayer1:
        return p_dBase * 3;
    case kDrawLayer2:
        return p_dBase;
    case kDrawLayer3:
        return p_dBase / 2;
    case kDrawLayer4:
        return p_dBase / 4;
    }
    return p_dBase;
}

bool HasSymbology(int p_nClass)
{
    // Building the table on first use may happen here.
    return StyleTable().Find(p_nClass) != nullptr;
}

std::vector<int> SymbologyClassCodes()
{
    return StyleTable().Codes();
}

void Draw(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, int p_nVariant, EDrawLayer p_eLayer)
{
    // Null arguments draw nothing.
    if (!p_pFeature || !p_pContext)
        return;
    const SStyle* pStyle = StyleTable().Find(p_pFeature->Class());
    // A feature without any point draws nothing, whether its style is a rule or parts.
    if (!pStyle || !HasPoints(p_pFeature))
        return;
    // The context's x scale is read once here, for the picture-scale and factor sizes.
    const SDraw d{p_pFeature, p_pContext, p_nVariant, p_eLayer, p_pContext->CTM().a};
    // A rule replaces the parts entirely.
    if (pStyle->nRule != 0) {
        RunRule(pStyle->nRule, d);
        return;
    }
    for (const SPart& part : pStyle->aParts) {
        if (!part.Applies(p_nVariant))
            continue;
        for (const SOp& op : part.aOps)
            RunOp(op, d);
        // Only the first part covering the variant runs.
        break;
    }
}

std::unique_ptr<CDigitalMapFeature> MakeSampleFeature(int p_nClass, int p_nSecondCode,
                                                      const std::vector<SSampleAttribute>& p_aAttributes,
                                                      const std::vector<std::vector<std::pair<int, int>>>& p_aPaths)
{
    // Class-coded record: uint16 class, int16 second code, uint16 attribute
    // count, each attribute int16 type, float32 value and its text; then
    // uint16 path count, each path uint16 count, encoding 2 (absolute
    // int32 pairs) and its points.
    constexpr char kEncodingAbsolute = 2;
    CByteStream stream;
    // Values are written as shorts, so anything wider than 16 bits keeps only its low bits.
    stream.WriteShort(static_cast<short>(p_nClass));
    stream.WriteShort(static_cast<short>(p_nSecondCode));
    stream.WriteShort(static_cast<short>(p_aAttributes.size()));
    for (const SSampleAttribute& attribute : p_aAttributes) {
        stream.WriteShort(static_cast<short>(attribute.nType));
        // The float's four bytes are written as they lie in memory.
        stream.Write(&attribute.fValue, 4);
        const char* sz = attribute.szText ? attribute.szText : "";
        // The text goes in with its terminating NUL; a null text is written as an empty one.
        stream.Write(sz, static_cast<int>(strlen(sz)) + 1);
    }
    stream.WriteShort(static_cast<short>(p_aPaths.size()));
    for (const auto& aPoints : p_aPaths) {
        stream.WriteShort(static_cast<short>(aPoints.size()));
        // An empty path is written as its count alone, with no encoding byte.
        if (aPoints.empty())
            continue;
        stream.WriteChar(kEncodingAbsolute);
        for (const auto& point : aPoints) {
            stream.WriteInteger(point.first);
            stream.WriteInteger(point.second);
        }
    }
    // The stream is rewound so that the feature reads from the first byte.
    stream.SetPosition(0);
    auto pFeature = std::make_unique<CDigitalMapFeature>();
    // A record the feature cannot load gives null, and the caller then skips it.
    if (!pFeature->LoadFromStream(&stream, 0))
        return nullptr;
    return pFeature;
}

void DrawStyleSample(CGraphicsContext* p_pContext, int p_nClass, int p_nSecondCode, int p_nVariant,
                     EDrawLayer p_eLayer, double p_dSide, char const* p_szName,
                     const std::vector<SSampleAttribute>& p_aAttributes)
{
    // Fractions of the side are truncated to whole units: with a side of 200, at(0.55) is 110.
    const auto at = [p_dSide](double p_dFraction) { return static_cast<int>(p_dFraction * p_dSide); };
    // The attributes are copied so that the name can be appended for the text sample.
    std::vector<SSampleAttribute> aAttributes = p_aAttributes;
    // The style is tried on three features: an area with a hole, a line and a single point. Each
    // shows whatever the style draws for that shape.
    const std::vector<std::vector<std::vector<std::pair<int, int>>>> aaPaths = {
        // An area with a hole.
        {{{at(0.05), at(0.05)}, {at(0.55), at(0.05)}, {at(0.55), at(0.6)}, {at(0.05), at(0.6)}},
         {{at(0.2), at(0.2)}, {at(0.4), at(0.2)}, {at(0.4), at(0.4)}, {at(0.2), at(0.4)}}},
        // A line.
        {{{at(0.62), at(0.05)}, {at(0.95), at(0.2)}, {at(0.7), at(0.4)}, {at(0.95), at(0.6)}}},
        // A point.
        {{{at(0.78), at(0.8)}}},
    };
    // Caps, dashes, colours and shadows set while drawing are undone by the restore at the end.
    p_pContext->SaveGState();
    for (const auto& aPaths : aaPaths) {
        if (auto pFeature = MakeSampleFeature(p_nClass, p_nSecondCode, aAttributes, aPaths))
            Draw(pFeature.get(), p_pContext, p_nVariant, p_eLayer);
    }
    // The name sample is drawn only for classes whose style has a text operation.
    if (p_szName && *p_szName && HasTextStyle(p_nClass)) {
        aAttributes.push_back({kAttributeName, 0, p_szName});
        // The block of letters hangs below the first point, as tall as the
        // path from its first to its last point.
        if (auto pFeature = MakeSampleFeature(p_nClass, p_nSecondCode, aAttributes,
                                              {{{at(0.05), at(0.95)}, {at(0.55), at(0.95)}, {at(0.05), at(0.85)}}}))
            Draw(pFeature.get(), p_pContext, p_nVariant, p_eLayer);
    }
    p_pContext->RestoreGState();
}
