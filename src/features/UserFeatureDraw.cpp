// Drawing a user feature on a view, and the rectangles its drawing covers.
// Every size is a ground distance (metres at 1:50 000, scaled by the series'
// scale and the draw layer) turned into pixels by the view.
#include "features/UserFeature.h"

#include "display/BaseOrografViewPort.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/TextEncoding.h"
#include "platform/text/TextMeasurer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A line is stroked in batches of at most this many points.
constexpr int kLineBatch = 60;
// Radius in bitmap pixels of the red end marker. It is used directly, so it is not scaled by the
// series or the layer.
constexpr double kEndMarkerRadius = 6;
// Used when the port has no options or the options give a null or empty font name.
constexpr char kDefaultFeatureFont[] = "Verdana";

// Symbol factor S and line factor L of a draw layer.
struct SLayerFactors {
    double dSymbol;
    double dLine;
};

// Layer 0 draws largest, at six times the 1:50 000 size, down to 0.4 for symbols and 0.3 for lines
// on layer 4. Any other layer gives 0 for both.
SLayerFactors LayerFactors(EDrawLayer p_eLayer)
{
    switch (static_cast<int>(p_eLayer)) {
    case 0: return {6, 6};
    case 1: return {3, 3};
    case 2: return {1, 1};
    case 3: return {0.7, 0.5};
    case 4: return {0.4, 0.3};
    default: return {0, 0};
    }
}

// The series' scale denominator R.
int64_t RealScale(CBaseOrografViewPort* p_pPort)
{
    // Without a source map the scale counts as 50000, which makes Scaled and NameFontMetres return
    // their 1:50 000 values unchanged.
    return p_pPort->SourceMap() ? p_pPort->SourceMap()->RealScale() : 50000;
}

// k(n): a ground distance that is n metres at 1:50 000, in whole metres.
int64_t Scaled(CBaseOrografViewPort* p_pPort, int64_t p_n)
{
    // Multiplies before dividing, so small distances survive the integer division. For example, at
    // 1:250 000, Scaled(20) = 250000 × 20 / 50000 = 100; at 1:25 000 it is 10.
    return RealScale(p_pPort) * p_n / 50000;
}

// The size a name is drawn at, in metres: its stored size, at least 60, at
// 1:50 000, scaled with the series. In 64 bits: font sizes come from
// imported files.
double NameFontMetres(int p_nFontSize, CBaseOrografViewPort* p_pPort)
{
    // For example, a stored size of 40 is raised to 60, and at 1:250 000 gives 60 × 250000 / 50000
    // = 300 metres. The division is an integer one, done before the conversion to double.
    return static_cast<double>(static_cast<int64_t>(std::max(p_nFontSize, 60)) * RealScale(p_pPort) / 50000);
}

// Metres to bitmap pixels, and to client points.
int Px(CBaseOrografViewPort* p_pPort, double p_dMetres)
{
    // Both Px and Cpx convert every length through the Y scale, horizontal widths included.
    return p_pPort->ProjectedToBitmapClientY(p_dMetres);
}

int Cpx(CBaseOrografViewPort* p_pPort, double p_dMetres)
{
    return p_pPort->ProjectedToClientY(p_dMetres);
}

platform::CColor Colour(uint32_t p_nColour, int p_nAlpha)
{
    // In 64 bits: a stored alpha may be any int.
    return platform::CColor::FromBGR(p_nColour, static_cast<float>(255 - static_cast<int64_t>(p_nAlpha)) / 255.0f);
}

// The base line width of a style (a dashed style has its solid twin's).
int BaseLineWidth(ELineStyle p_eStyle)
{
    // Values of 4 or more are reduced by 4 once before the switch, so dashed style 6 gets style
    // 2's width, 21. Style −1 gives 0, and any unlisted value gives 14.
    int i = p_eStyle;
    if (i >= 4)
        i -= 4;
    switch (i) {
    case -1: return 0;
    case 0: case 4: return 14;
    case 1: case 5: return 8;
    case 2: case 6: return 21;
    case 3: case 7: return 28;
    case 8: return 0;
    default: return 14;
    }
}

// The gap between the anchor and the name, by type, in metres at 1:50 000.
int NameGap(TFeatureType p_nType)
{
    switch (p_nType) {
    case eFeatureHut: case eFeatureCampSite: case eFeatureBivvyRock: case eFeaturePlace: case eFeatureInformation:
        return 50;
    case eFeatureTrack: case eFeatureRoute: case eFeatureNavigationRoute:
        return 20;
    case eFeatureRiverCrossing: case eFeatureBridge:
        return 80;
    default:
        return 100;
    }
}

// The two corners a name adds to a feature's extent, as fractions of the
// name's width W and height H, by layout: (x1, y1) and (x2, y2) with
// x = E + fx × W and y = N + fy × H.
struct SNameCorners {
    double dX1, dY1, dX2, dY2;
};

SNameCorners NameCorners(ELayout p_eLayout)
{
    switch (p_eLayout) {
    // Example for the right-level layout: with W 1000 and H 300 the name spans x from E to E +
    // 1000 and y from N − 200 to N + 100. An unknown layout gives all zeros, so both corners fall
    // on the anchor.
    case eLayoutRightLevel: return {0, 1.0 / 3, 1, -2.0 / 3};
    case eLayoutRightUp: return {0, 5.0 / 6, 1, -1.0 / 6};
    case eLayoutRightDown: return {0, -1.0 / 6, 1, -7.0 / 6};
    case eLayoutCentreUp: return {-0.5, 1, 0.5, 0};
    case eLayoutCentreDown: return {-0.5, 0, 0.5, -1};
    case eLayoutLeftLevel: return {-1, 1.0 / 3, 0, -2.0 / 3};
    case eLayoutLeftUp: return {-1, 5.0 / 6, 0, -1.0 / 6};
    case eLayoutLeftDown: return {-1, -1.0 / 6, 0, -7.0 / 6};
    default: return {0, 0, 0, 0};
    }
}

int Truncated(double p_d)
{
    return pathmath::Truncate(p_d);
}

platform::ITextMeasurer const& MeasurerOf(CBaseOrografViewPort* p_pPort)
{
    // Outside a draw there is no current context, so names are measured with the platform's font
    // measurer instead.
    return p_pPort->CurrentContext() ? p_pPort->CurrentContext()->TextMeasurer() : platform::FontMeasurer();
}

char const* FeatureFontName(CBaseOrografViewPort* p_pPort)
{
    char const* sz = p_pPort->Options() ? p_pPort->Options()->FeatureFontName() : nullptr;
    return sz && *sz ? sz : kDefaultFeatureFont;
}

}  // namespace

void CUserFeature::MatchProjection(EProjection p_proj)
{
    // Changes the projection only while holding m_csFeature.
    CLocker lock(&m_csFeature);
    SetProjection(p_proj);
}

// ---------------------------------------------------------------- Draw

void CUserFeature::Draw(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext)
{
    // A feature whose anchor has no projection is not drawn at all, its name included.
    if (m_wpointRoot.Projection() == eProjNone)
        return;
    const SLayerFactors factors = LayerFactors(p_pPort->DrawLayer());
    // Line and symbol share the track colour and the feature's alpha; DrawName later sets its own
    // fill colour for the text.
    const platform::CColor colour = Colour(m_nTrackColor, m_nAlpha);
    p_pContext->SetFillColor(colour);
    p_pContext->SetStrokeColor(colour);
    // Tracks and navigation routes are drawn as a line, every other type as a symbol at the
    // anchor. The name comes last, on top of either.
    if (IsTrackOrNavRoute())
        DrawLine(p_pPort, p_pContext, factors.dLine);
    else
        DrawSymbol(p_pPort, p_pContext, factors.dSymbol, factors.dLine);
    DrawName(p_pPort, p_pContext);
}

void CUserFeature::DrawSymbol(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext, double p_dS,
                              double p_dL)
{
    platform::CPoint2D c;
    p_pPort->WorldToBitmapClient(m_wpointRoot, c);
    const double cx = c.x, cy = c.y;
    // Only begins the path and adds the points; each caller then closes, fills or strokes it.
    auto polygon = [p_pContext](std::initializer_list<platform::CPoint2D> p_points) {
        p_pContext->BeginPath();
        bool bFirst = true;
        for (platform::CPoint2D const& pt : p_points) {
            if (bFirst)
                p_pContext->MoveToPoint(pt.x, pt.y);
            else
                p_pContext->AddLineToPoint(pt.x, pt.y);
            bFirst = false;
        }
    };
    // This width is shared by the river-crossing and bridge strokes, and is never below one pixel.
    const int nLineWidth = std::max(1, Px(p_pPort, 20 * p_dL));
    switch (m_nType) {
    case eFeatureHut: {
        // p is half the square's side: Scaled(20) metres times S, in pixels. The fifth vertex lies
        // 7p/4 from the centre on the +y side, beyond the square's p edge; for example, p = 8
        // gives 14.
        const int p = Px(p_pPort, static_cast<double>(Scaled(p_pPort, 20)) * p_dS);
        polygon({{cx - p, cy + p}, {cx - p, cy - p}, {cx + p, cy - p}, {cx + p, cy + p}, {cx, cy + static_cast<double>(7 * static_cast<int64_t>(p) / 4)},
                 {cx - p, cy + p}});
        p_pContext->FillPath();
        break;
    }
    case eFeatureCampSite: {
        // The outline is stroked, so ClosePath is needed to draw the triangle's third side.
        p_pContext->SetLineWidth(std::max(1, Px(p_pPort, 15 * p_dS)));
        const int p = Px(p_pPort, static_cast<double>(Scaled(p_pPort, 20)) * p_dS);
        polygon({{cx, cy + p}, {cx - p, cy - p}, {cx + p, cy - p}});
        p_pContext->ClosePath();
        p_pContext->StrokePath();
        break;
    }
    case eFeatureBivvyRock: {
        const int p = Px(p_pPort, static_cast<double>(Scaled(p_pPort, 20)) * p_dS);
        // p / 3 is an integer division, so p = 10 shifts the right-angled triangle by 3 pixels in
        // each axis.
        const double x = cx - p / 3, y = cy - p / 3;
        polygon({{x - p, y + p}, {x + p, y + p}, {x + p, y - p}});
        p_pContext->FillPath();
        break;
    }
    case eFeaturePlace:
    case eFeatureInformation: {
        // s / 2 and 2s / 3 are integer divisions. For example, s = 9 puts the 9 × 9 square's
        // corner at cx − 4, cy − 6.
        const int s = Px(p_pPort, static_cast<double>(Scaled(p_pPort, 30)) * p_dS);
        p_pContext->FillRect(
            platform::CRect2D(cx - s / 2, cy - static_cast<double>(2 * static_cast<int64_t>(s) / 3), s, s));
        break;
    }
    case eFeatureRiverCrossing: {
        const int p = Px(p_pPort, static_cast<double>(Scaled(p_pPort, 20)) * p_dS);
        p_pContext->SetLineWidth(nLineWidth);
        polygon({{cx - p, cy}, {cx + p, cy}});
        p_pContext->StrokePath();
        break;
    }
    case eFeatureBridge: {
        // d is the bridge's full span. The deck ends sit d / 2.0 from the centre, but the wing
        // offsets d / 2 are integer divisions: d = 9 gives deck ends 4.5 out and wings 4 long.
        const int d = Px(p_pPort, static_cast<double>(Scaled(p_pPort, 50)) * p_dS);
        p_pContext->SetLineWidth(nLineWidth);
        const double xl = cx - d / 2.0, xr = cx + d / 2.0;
        polygon({{xl - d / 2, cy + d / 2}, {xl, cy}, {xl - d / 2, cy - d / 2}});
        p_pContext->StrokePath();
        polygon({{xl, cy}, {xr, cy}});
        p_pContext->StrokePath();
        polygon({{xr + d / 2, cy + d / 2}, {xr, cy}, {xr + d / 2, cy - d / 2}});
        p_pContext->StrokePath();
        break;
    }
    case eFeatureGeocache: {
        const int r = Px(p_pPort, static_cast<double>(Scaled(p_pPort, 25)) * p_dS);
        p_pContext->BeginPath();
        p_pContext->AddArc(cx, cy, r, 0, 2 * kPi, false);
        p_pContext->FillPath();
        break;
    }
    // Other types draw no symbol, but Draw still draws their name.
    default:
        break;
    }
}

void CUserFeature::DrawLine(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext, double p_dL)
{
    // The navigation path is built before m_path is read.
    BuildNavigationPath();
    const double dR = static_cast<double>(RealScale(p_pPort));
    // For example, style 0 (14 metres) on layer 2 (L = 1) at 1:250 000 gives 14 × 1 × 5 = 70
    // metres, then at least 1 pixel.
    const int w = std::max(1, Px(p_pPort, BaseLineWidth(m_nLineStyle) * p_dL * dR / 50000));
    if (m_nLineStyle >= 4) {
        // Dash and gap are R × 50 and R × 40 divided by 500 times the view's scale percent, with
        // the percent floored at 75. For example, at 1:50 000 and 100 percent: dPercent = 50000,
        // giving a 50 m dash and a 40 m gap.
        const double dPercent = 500 * std::max(p_pPort->ScalePercent(), 75.0);
        const int64_t nR = RealScale(p_pPort);
        p_pContext->SetLineDash(0, {static_cast<double>(Px(p_pPort, static_cast<double>(nR * 50) / dPercent)),
                                    static_cast<double>(Px(p_pPort, static_cast<double>(nR * 40) / dPercent))});
    }
    COrografOptions* pOptions = p_pPort->Options();
    // Wide spacing is marked only when the option is on, only on screen rather than a printer
    // port, and never for navigation routes.
    const bool bMarkDubious =
        pOptions && pOptions->ShowDubiousSpacing() && !p_pPort->PrinterViewPort() && !IsNavigationRoute();
    // In 64 bits: the spacing comes from the options' state file.
    const int64_t nThreshold =
        bMarkDubious ? static_cast<int64_t>(pOptions->DubiousTrackSpacing()) * pOptions->DubiousTrackSpacing() : 0;

    std::array<platform::CPoint2D, kLineBatch> apt;
    int i = 0;
    bool bWide = false;
    // Strokes the first i points, then keeps the last one as the next batch's first, so
    // consecutive batches join without a gap.
    auto stroke = [&](int64_t p_nWidth) {
        p_pContext->SetLineWidth(static_cast<double>(p_nWidth));
        p_pContext->BeginPath();
        p_pContext->AddLines(apt.data(), i);
        p_pContext->StrokePath();
        apt[0] = apt[static_cast<size_t>(i - 1)];
        i = 1;
    };
    const int n = m_path.Count();
    for (int j = 0; j < n; ++j) {
        CWorldPoint const& pt = m_path.Item(static_cast<unsigned long>(j));
        if (j > 0 && bMarkDubious) {
            const int64_t nDistance = pt.ProjectedDistanceSqrd(m_path.Item(static_cast<unsigned long>(j - 1)));
            // The check runs before the current point is added. The points so far are therefore
            // stroked at the old width, and the segment that crosses the threshold starts the new
            // batch at the new width.
            if (nDistance > nThreshold && !bWide) {
                if (i > 1)
                    stroke(w);
                bWide = true;
            } else if (nDistance <= nThreshold && bWide) {
                if (i > 1)
                    stroke(2 * static_cast<int64_t>(w));
                bWide = false;
            }
        }
        p_pPort->WorldToBitmapClient(pt, apt[static_cast<size_t>(i)]);
        ++i;
        // A full batch of 60 is stroked. The carried point leaves room for 59 new points in each
        // following batch.
        if (i == kLineBatch)
            stroke(bWide ? 2 * static_cast<int64_t>(w) : w);
    }
    // A path of a single point leaves i at 1, so no line is drawn.
    if (i > 1)
        stroke(bWide ? 2 * static_cast<int64_t>(w) : w);
    // Clearing the dash keeps the end markers and the name solid.
    p_pContext->SetLineDash(0, {});

    // While drawing, both ends are marked; otherwise m_nJoinEnd 1 marks the first point and 2 the
    // last. n > 0 keeps First and Last off an empty path.
    if ((m_bDrawing || m_nJoinEnd != 0) && n > 0) {
        // The markers are always opaque red, whatever the feature's colour.
        p_pContext->SetFillColor(platform::CColor{1, 0, 0, 1});
        auto marker = [&](CWorldPoint const& p_pt) {
            platform::CPoint2D c;
            p_pPort->WorldToBitmapClient(p_pt, c);
            p_pContext->FillEllipseInRect(platform::CRect2D(c.x - kEndMarkerRadius, c.y - kEndMarkerRadius,
                                                            2 * kEndMarkerRadius, 2 * kEndMarkerRadius));
        };
        if (m_bDrawing || m_nJoinEnd == 1)
            marker(m_path.First());
        if (m_bDrawing || m_nJoinEnd == 2)
            marker(m_path.Last());
    }
}

void CUserFeature::DrawName(CBaseOrografViewPort* p_pPort, platform::CGraphicsContext* p_pContext)
{
    if (m_bDontShowNameOnMap || p_pPort->NameManager())
        return;
    // An identity text matrix keeps any earlier text transform from skewing the name.
    p_pContext->SetTextMatrix(platform::CAffineTransform::Identity());
    const platform::CRect2D rect = NameClientRect(p_pPort, p_pContext->TextMeasurer());
    p_pContext->SetFont(platform::CFont::FromName(FeatureFontName(p_pPort), Px(p_pPort, NameFontMetres(m_nFontSize, p_pPort))));
    p_pContext->SetTextDrawingMode(platform::ETextDrawingMode::kFill);
    p_pContext->SetFillColor(Colour(m_nFontColor, m_nAlpha));
    // The text is drawn at the origin of the rectangle NameClientRect placed, measured with this
    // context's own measurer.
    p_pContext->ShowTextAtPoint(rect.origin.x, rect.origin.y, Name(), platform::ETextEncoding::kUtf8);
}

// ---------------------------------------------------------------- names

platform::CRect2D CUserFeature::NameRect(CBaseOrografViewPort* p_pPort, platform::ITextMeasurer const& p_measurer)
{
    // Measured at the size the name is drawn at, so that the rectangle it is
    // placed, hit-tested and redrawn by is the drawn name's: on 1:250 000 a
    // name is drawn five times its 1:50 000 size, and one laid out to the
    // left would otherwise run back over its own point.
    const platform::CFont font =
        platform::CFont::FromName(FeatureFontName(p_pPort), Cpx(p_pPort, NameFontMetres(m_nFontSize, p_pPort)));
    // The stored UTF-8 name is decoded to UTF-16 for the measurer.
    const std::u16string strName = platform::DecodeText(Name(), platform::ETextEncoding::kUtf8);
    // The rectangle sits at 0, 0 and only its size matters: width is the advance, height the
    // ascent alone. Callers place it.
    return platform::CRect2D(0, 0, p_measurer.Advance(font, strName), p_measurer.Metrics(font).dAscent);
}

platform::CRect2D CUserFeature::GetNameRect(CBaseOrografViewPort* p_pPort)
{
    return NameRect(p_pPort, MeasurerOf(p_pPort));
}

platform::CRect2D CUserFeature::NameClientRect(CBaseOrografViewPort* p_pPort,
                                               platform::ITextMeasurer const& p_measurer)
{
    // Integer divisions as ints truncate them, in 64 bits: sizes read from
    // damaged rows can reach the ends of the int range.
    const int64_t g = Cpx(p_pPort, static_cast<double>(Scaled(p_pPort, NameGap(m_nType))));
    platform::CPoint2D a;
    p_pPort->WorldToClient(m_wpointRoot, a);
    const platform::CRect2D rectName = NameRect(p_pPort, p_measurer);
    const int64_t w = Truncated(rectName.size.width), h = Truncated(rectName.size.height);
    int64_t dx = 0, dy = 0;
    // Worked example, right-up with g = 10 and h = 12: dx = 10 and dy = 6, so the top is at a.y +
    // 6 − 6 = a.y. (−h) / 2 truncates toward zero, so h = 13 gives −6.
    switch (m_nLayout) {
    case eLayoutRightLevel: dx = g; break;
    case eLayoutRightUp: dx = g; dy = h / 2; break;
    case eLayoutRightDown: dx = g / 2; dy = (-h) / 2 - g / 2; break;
    case eLayoutCentreUp: dx = (-w) / 2; dy = h / 2 + g; break;
    case eLayoutCentreDown: dx = (-w) / 2; dy = (-h) / 2 - g; break;
    case eLayoutLeftLevel: dx = -w - g; break;
    case eLayoutLeftUp: dx = -w - g / 2; dy = h / 2 + g / 2; break;
    case eLayoutLeftDown: dx = -w - g / 2; dy = (-h) / 2 - g / 2; break;
    default: break;
    }
    // Subtracting h / 2 makes dy the offset of the name's middle, so the level layouts centre the
    // name on the anchor's y.
    return platform::CRect2D(a.x + static_cast<double>(dx), a.y + static_cast<double>(dy - h / 2),
                             static_cast<double>(w), static_cast<double>(h));
}

platform::CRect2D CUserFeature::GetNameClientRect(CBaseOrografViewPort* p_pPort)
{
    return NameClientRect(p_pPort, MeasurerOf(p_pPort));
}

CProjectedRect CUserFeature::GetNameProjectedRect(CBaseOrografViewPort* p_pPort)
{
    CProjectedRect rect;
    p_pPort->ClientToProjected(GetNameClientRect(p_pPort), rect);
    return rect;
}

// ---------------------------------------------------------------- extents

void CUserFeature::GetDrawingBounds(CProjectedRect& p_rect)
{
    // Without a port the bounds are the path's alone, with neither the anchor nor the name.
    p_rect = m_path.BoundsRect();
}

void CUserFeature::GetDrawingBounds(CProjectedRect& p_rect, CBaseOrografViewPort* p_pPort)
{
    // A navigation route is built and given the feature's projection before its bounds are read.
    if (IsNavigationRoute()) {
        BuildNavigationPath();
        m_path.SetProjection(m_proj);
    }
    // A point feature, or a feature with an empty path, starts from its anchor alone.
    if (IsPointFeature() || m_path.Count() == 0) {
        p_rect.Set(m_wpointRoot.East(), m_wpointRoot.North());
        p_rect.SetProjection(m_proj);
    } else {
        p_rect = m_path.BoundsRect();
        p_rect.ExpandRect(m_wpointRoot);
    }
    const platform::CRect2D rectName = GetNameRect(p_pPort);
    const double H = p_pPort->ClientYToProjected(Truncated(rectName.size.height));
    // The name's width gets 90 extra projected units, and InflateRect then pads the whole
    // rectangle by 200 and 100. An unknown layout only re-adds the anchor.
    const double W = p_pPort->ClientXToProjected(Truncated(rectName.size.width)) + 90;
    const SNameCorners corners = NameCorners(m_nLayout);
    const double E = m_wpointRoot.East(), N = m_wpointRoot.North();
    p_rect.ExpandRect(Truncated(E + corners.dX1 * W), Truncated(N + corners.dY1 * H));
    p_rect.ExpandRect(Truncated(E + corners.dX2 * W), Truncated(N + corners.dY2 * H));
    p_rect.InflateRect(200, 100);
}

void CUserFeature::GetWorldBounds(CWorldBounds& p_bounds, CBaseOrografViewPort* p_pPort)
{
    if (IsNavigationRoute()) {
        BuildNavigationPath();
        m_path.SetProjection(m_proj);
    }
    if (IsPointFeature() || m_path.Count() == 0) {
        p_bounds = CWorldBounds(m_wpointRoot);
    } else {
        p_bounds = m_path.WorldBounds();
        p_bounds.Expand(m_wpointRoot);
    }
    const platform::CRect2D rectName = GetNameRect(p_pPort);
    const double H = p_pPort->ClientYToProjected(Truncated(rectName.size.height)) * 1569;
    const double W = (p_pPort->ClientXToProjected(Truncated(rectName.size.width)) + 90) * 1569;
    const SNameCorners corners = NameCorners(m_nLayout);
    const double dLatitude = m_wpointRoot.Latitude(), dLongitude = m_wpointRoot.Longitude();
    // Unlike GetDrawingBounds, a layout outside this range adds no name corners here at all.
    if (m_nLayout >= eLayoutRightLevel && m_nLayout <= eLayoutLeftDown) {
        p_bounds.ExpandLatitude(Truncated(dLatitude + corners.dY1 * H));
        p_bounds.ExpandLatitude(Truncated(dLatitude + corners.dY2 * H));
        p_bounds.ExpandLongitude(Truncated(dLongitude + corners.dX1 * W));
        p_bounds.ExpandLongitude(Truncated(dLongitude + corners.dX2 * W));
    }
    p_bounds.InflateLatitude(31380);
    p_bounds.InflateLongitude(235350);
}

// The margin is a base by type times a layer factor, truncated. For example, a hut on layer 3
// gives 40 × 0.5 = 20, and a river crossing on layer 4 gives 100 × 0.25 = 25. Other types, and
// unknown layers, give 0.
int CUserFeature::GetMargin(EDrawLayer p_eLayer) const
{
    int nBase = 0;
    switch (m_nType) {
    case eFeatureHut: case eFeatureBivvyRock: nBase = 40; break;
    case eFeatureCampSite: case eFeatureBridge: case eFeatureGeocache: nBase = 50; break;
    case eFeaturePlace: case eFeatureInformation: nBase = 30; break;
    case eFeatureRiverCrossing: nBase = 100; break;
    default: break;
    }
    double dFactor = 0;
    switch (static_cast<int>(p_eLayer)) {
    case 0: dFactor = 4; break;
    case 1: dFactor = 2; break;
    case 2: dFactor = 1; break;
    case 3: dFactor = 0.5; break;
    case 4: dFactor = 0.25; break;
    default: break;
    }
    return static_cast<int>(nBase * dFactor);
}

int64_t CUserFeature::ProjectedDistanceSqrd(CProjectedPoint p_pt)
{
    // Takes the squared distance to whichever is nearer, the anchor or the path.
    int64_t nDistance = m_wpointRoot.ProjectedDistanceSqrd(p_pt);
    CWorldPath* pPath = Path();
    if (pPath->Count() > 0)
        nDistance = std::min(nDistance, pPath->ProjectedDistanceSqrd(p_pt));
    // The distances are squared, so weights 16 and 9 make navigation routes count four times, and
    // drawable features three times, as far away as they are.
    const int64_t nWeight = IsNavigationRoute() ? 16 : (CanDraw() ? 9 : 1);
    // A point without projection is infinitely far: the weight must not wrap it.
    if (nDistance > std::numeric_limits<int64_t>::max() / nWeight)
        return std::numeric_limits<int64_t>::max();
    return nDistance * nWeight;
}
