/*
 * Keeps the drawing state and the current path, and turns each drawing call into state changes or
 * calls to the Render hooks (RenderPath, RenderImage, RenderGradient, RenderClear,
 * RenderPatternFill, RenderText), which subclasses override to do the pixels. m_nChanges collects
 * bits for what changed since the renderer last looked, and each new clip takes a fresh generation
 * number. The path is stored in the user space of the CTM in force when its points were added
 * (m_ctmPath), and SyncPathSpace re-expresses it when the CTM has moved on. Pattern fills first
 * record a cell's drawing through a recording subclass, then replay it in every place, under a
 * CCellGuard that restores everything afterwards. When tracing is on, each call also becomes one
 * line of text.
 */
#include "platform/graphics/GraphicsContext.h"

#include "platform/text/QtFont.h"
#include "platform/text/TextBox.h"
#include "platform/text/TextEncoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Any rule other than kEvenOdd reads as "nonzero" in the trace.
const char* RuleName(EFillRule p_e)
{
    return p_e == EFillRule::kEvenOdd ? "evenodd" : "nonzero";
}

// Wraps the text in double quotes as it stands, for trace lines.
std::string Quoted(std::string_view p_str)
{
    std::string str;
    str.reserve(p_str.size() + 2);
    str.push_back('"');
    str.append(p_str);
    str.push_back('"');
    return str;
}

// Pattern fills with more cells than this in view are skipped: a cell that
// small is far below a pixel and would only burn time.
constexpr double kMaxPatternCells = 100000;

}  // namespace

// The measurer starts as FontMeasurer(); SetTextMeasurer may swap it, and falls back to
// FontMeasurer() on null.
CGraphicsContext::CGraphicsContext(CSize2D p_sizeDevice)
    : m_sizeDevice(p_sizeDevice), m_pMeasurer(&FontMeasurer())
{
}

CGraphicsContext::~CGraphicsContext() = default;

// Builds one line, "op arg arg ... text", and hands it to the trace sink; it does nothing unless
// tracing is on. Callers whose text takes work to build check Tracing() themselves first. For
// example, ("TranslateCTM", {-0.0, 2.5}) gives "TranslateCTM 0 2.5".
void CGraphicsContext::Trace(const char* p_szOp, std::initializer_list<double> p_adArgs, std::string_view p_strText)
{
    if (!Tracing())
        return;
    std::string str = p_szOp;
    char sz[32];
    for (double d : p_adArgs) {
        // d == 0 ? 0.0 : d turns -0 into 0, so "-0" never appears in a trace. The shortest form of
        // a double that reads back the same fits in the 32 chars.
        const auto res = std::to_chars(sz, sz + sizeof sz, d == 0 ? 0.0 : d);
        str += ' ';
        str.append(sz, res.ptr);
    }
    if (!p_strText.empty()) {
        str += ' ';
        str += p_strText;
    }
    m_pTrace->Call(str);
}

// --- Graphics state ---

void CGraphicsContext::SaveGState()
{
    // Only m_state is pushed: the current path and the text matrix live outside it, so a later
    // restore leaves them as they are.
    Trace("SaveGState", {});
    m_aSaved.push_back(m_state);
}

void CGraphicsContext::RestoreGState()
{
    Trace("RestoreGState", {});
    // A restore with nothing saved is traced and otherwise ignored.
    if (m_aSaved.empty())
        return;
    // Clip generations are compared so that kChangeClip is raised only when the restored clip
    // differs. Transform, paint and hints are not compared, so they are always flagged.
    const unsigned nOldClip = m_state.nClipGeneration;
    m_state = std::move(m_aSaved.back());
    m_aSaved.pop_back();
    m_nChanges |= kChangeTransform | kChangePaint | kChangeHints;
    if (m_state.nClipGeneration != nOldClip)
        m_nChanges |= kChangeClip;
}

// Puts back a fresh state and drops the saved stack, the path and the text matrix without tracing;
// kChangeAll makes the renderer re-read everything.
void CGraphicsContext::ResetGState()
{
    m_state = SState();
    m_aSaved.clear();
    m_path.Clear();
    m_ctmPath = CAffineTransform();
    m_textMatrix = CAffineTransform();
    m_nChanges = kChangeAll;
}

// --- Transform ---

void CGraphicsContext::TranslateCTM(double p_dX, double p_dY)
{
    Trace("TranslateCTM", {p_dX, p_dY});
    // The current path is not touched here; SyncPathSpace brings it into the new space when it is
    // next extended or used.
    m_state.ctm = m_state.ctm.Translated(p_dX, p_dY);
    m_nChanges |= kChangeTransform;
}

void CGraphicsContext::ScaleCTM(double p_dX, double p_dY)
{
    Trace("ScaleCTM", {p_dX, p_dY});
    m_state.ctm = m_state.ctm.Scaled(p_dX, p_dY);
    m_nChanges |= kChangeTransform;
}

void CGraphicsContext::RotateCTM(double p_dRadians)
{
    Trace("RotateCTM", {p_dRadians});
    m_state.ctm = m_state.ctm.Rotated(p_dRadians);
    m_nChanges |= kChangeTransform;
}

void CGraphicsContext::ConcatCTM(const CAffineTransform& t)
{
    Trace("ConcatCTM", {t.a, t.b, t.c, t.d, t.tx, t.ty});
    m_state.ctm = t.Concat(m_state.ctm);
    m_nChanges |= kChangeTransform;
}

// --- Colours and line settings ---

void CGraphicsContext::SetFillColor(const CColor& c)
{
    Trace("SetFillColor", {c.r, c.g, c.b, c.a});
    m_state.fill = c;
    // A plain colour replaces any fill pattern. SetStrokeColor has no such effect.
    m_state.pFillPattern.reset();
    m_nChanges |= kChangePaint;
}

void CGraphicsContext::SetStrokeColor(const CColor& c)
{
    Trace("SetStrokeColor", {c.r, c.g, c.b, c.a});
    m_state.stroke = c;
    m_nChanges |= kChangePaint;
}

void CGraphicsContext::SetFillPattern(std::shared_ptr<const CPattern> p_pPattern)
{
    if (p_pPattern) {
        const CAffineTransform& m = p_pPattern->matrix;
        Trace("SetFillPattern", {p_pPattern->bounds.origin.x, p_pPattern->bounds.origin.y, p_pPattern->bounds.size.width,
                                 p_pPattern->bounds.size.height, p_pPattern->dXStep, p_pPattern->dYStep, m.a, m.b, m.c,
                                 m.d, m.tx, m.ty});
    } else {
        Trace("SetFillPattern", {}, "none");
    }
    m_state.pFillPattern = std::move(p_pPattern);
    m_nChanges |= kChangePaint;
}

void CGraphicsContext::SetLineWidth(double p_dWidth)
{
    Trace("SetLineWidth", {p_dWidth});
    // Negative widths are stored as 0.
    m_state.dLineWidth = p_dWidth < 0 ? 0 : p_dWidth;
    m_nChanges |= kChangePaint;
}

void CGraphicsContext::SetLineCap(ELineCap p_e)
{
    Trace("SetLineCap", {}, p_e == ELineCap::kButt ? "butt" : p_e == ELineCap::kRound ? "round" : "square");
    m_state.eCap = p_e;
    m_nChanges |= kChangePaint;
}

void CGraphicsContext::SetLineJoin(ELineJoin p_e)
{
    Trace("SetLineJoin", {}, p_e == ELineJoin::kMiter ? "miter" : p_e == ELineJoin::kRound ? "round" : "bevel");
    m_state.eJoin = p_e;
    m_nChanges |= kChangePaint;
}

void CGraphicsContext::SetMiterLimit(double p_dLimit)
{
    Trace("SetMiterLimit", {p_dLimit});
    // Stored unchecked; when a cell recording works out a stroke's reach, it treats a limit below
    // 1 as 1.
    m_state.dMiterLimit = p_dLimit;
    m_nChanges |= kChangePaint;
}

// The lengths are traced as "[a b c]". No change bit is set here, since PaintPath applies the dash
// itself before it calls RenderPath.
void CGraphicsContext::SetLineDash(double p_dPhase, const std::vector<double>& p_adLengths)
{
    if (Tracing()) {
        std::string str;
        char sz[32];
        for (double d : p_adLengths) {
            const auto res = std::to_chars(sz, sz + sizeof sz, d);
            str += str.empty() ? "" : " ";
            str.append(sz, res.ptr);
        }
        Trace("SetLineDash", {p_dPhase}, "[" + str + "]");
    }
    m_state.dDashPhase = p_dPhase;
    m_state.adDash = p_adLengths;
}

void CGraphicsContext::SetShouldAntialias(bool p_b)
{
    Trace("SetShouldAntialias", {p_b ? 1.0 : 0.0});
    m_state.bAntialias = p_b;
    m_nChanges |= kChangeHints;
}

void CGraphicsContext::SetInterpolationQuality(EInterpolation p_e)
{
    Trace("SetInterpolationQuality", {static_cast<double>(p_e)});
    m_state.eInterpolation = p_e;
    m_nChanges |= kChangeHints;
}

void CGraphicsContext::SetAlpha(double p_dAlpha)
{
    Trace("SetAlpha", {p_dAlpha});
    m_state.dAlpha = std::clamp(p_dAlpha, 0.0, 1.0);
    m_nChanges |= kChangePaint;
}

void CGraphicsContext::SetShadow(CSize2D p_offset, double p_dBlur)
{
    // The default shadow is black at one third opacity.
    SetShadowWithColor(p_offset, p_dBlur, CColor{0, 0, 0, 1.0 / 3});
}

void CGraphicsContext::SetShadowWithColor(CSize2D p_offset, double p_dBlur, std::optional<CColor> p_colour)
{
    if (p_colour)
        Trace("SetShadowWithColor", {p_offset.width, p_offset.height, p_dBlur, p_colour->r, p_colour->g, p_colour->b,
                                     p_colour->a});
    else
        Trace("SetShadowWithColor", {p_offset.width, p_offset.height, p_dBlur}, "none");
    // Blur beyond a few hundred pixels is a smear; the bound keeps the
    // shadow's work and memory in proportion.
    const double dBlur = std::isfinite(p_dBlur) ? std::clamp(p_dBlur, 0.0, 512.0) : 0.0;
    // The shadow is kept only with a colour of alpha above 0 and a finite offset; otherwise it is
    // cleared. A non-finite blur becomes 0, and a blur of 1000 becomes 512.
    if (p_colour && p_colour->a > 0 && std::isfinite(p_offset.width) && std::isfinite(p_offset.height))
        m_state.shadow = SShadow{p_offset, dBlur, *p_colour};
    else
        m_state.shadow.reset();
    m_nChanges |= kChangePaint;
}

// --- Current path ---

void CGraphicsContext::SyncPathSpace()
{
    // Points are mapped by the CTM they were added under, then by the inverse of the current CTM,
    // so their device position stays put. For example, with m_ctmPath a scale by 2 and the CTM now
    // a scale by 4, the stored point (10,0), which is (20,0) on the device, becomes (5,0). Under a
    // non-invertible CTM the points stay as they are, but they are then read in the new space.
    if (m_ctmPath == m_state.ctm)
        return;
    if (!m_path.IsEmpty() && m_state.ctm.IsInvertible())
        m_path.Transform(m_ctmPath.Concat(m_state.ctm.Inverted()));
    m_ctmPath = m_state.ctm;
}

void CGraphicsContext::BeginPath()
{
    Trace("BeginPath", {});
    // No sync is needed: the path is emptied anyway.
    m_path.Clear();
}

void CGraphicsContext::MoveToPoint(double p_dX, double p_dY)
{
    Trace("MoveToPoint", {p_dX, p_dY});
    SyncPathSpace();
    m_path.MoveTo(p_dX, p_dY);
}

void CGraphicsContext::AddLineToPoint(double p_dX, double p_dY)
{
    Trace("AddLineToPoint", {p_dX, p_dY});
    SyncPathSpace();
    m_path.LineTo(p_dX, p_dY);
}

void CGraphicsContext::AddCurveToPoint(double p_dC1x, double p_dC1y, double p_dC2x, double p_dC2y, double p_dX,
                                       double p_dY)
{
    Trace("AddCurveToPoint", {p_dC1x, p_dC1y, p_dC2x, p_dC2y, p_dX, p_dY});
    SyncPathSpace();
    m_path.CurveTo(p_dC1x, p_dC1y, p_dC2x, p_dC2y, p_dX, p_dY);
}

void CGraphicsContext::AddLines(const CPoint2D* p_pPoints, int p_nCount)
{
    if (Tracing()) {
        std::string str;
        char sz[32];
        for (int i = 0; i < p_nCount; ++i)
            for (double d : {p_pPoints[i].x, p_pPoints[i].y}) {
                const auto res = std::to_chars(sz, sz + sizeof sz, d);
                str += str.empty() ? "" : " ";
                str.append(sz, res.ptr);
            }
        Trace("AddLines", {static_cast<double>(p_nCount)}, str);
    }
    SyncPathSpace();
    m_path.AddLines(p_pPoints, p_nCount);
}

void CGraphicsContext::AddRect(const CRect2D& r)
{
    Trace("AddRect", {r.origin.x, r.origin.y, r.size.width, r.size.height});
    SyncPathSpace();
    m_path.AddRect(r);
}

void CGraphicsContext::AddArc(double p_dX, double p_dY, double p_dRadius, double p_dStart, double p_dEnd,
                              bool p_bClockwise)
{
    Trace("AddArc", {p_dX, p_dY, p_dRadius, p_dStart, p_dEnd, p_bClockwise ? 1.0 : 0.0});
    SyncPathSpace();
    m_path.AddArc(p_dX, p_dY, p_dRadius, p_dStart, p_dEnd, p_bClockwise);
}

void CGraphicsContext::AddEllipseInRect(const CRect2D& r)
{
    Trace("AddEllipseInRect", {r.origin.x, r.origin.y, r.size.width, r.size.height});
    SyncPathSpace();
    m_path.AddEllipse(r);
}

void CGraphicsContext::AddPath(const CPath& p_path)
{
    Trace("AddPath", {static_cast<double>(p_path.Elements().size())});
    SyncPathSpace();
    m_path.AddPath(p_path);
}

void CGraphicsContext::ClosePath()
{
    Trace("ClosePath", {});
    // No sync: closing adds no point that needs the current space.
    m_path.Close();
}

// Gives the path in the current user space without touching the stored one; under a non-invertible
// CTM it gives the stored points as they are.
CPath CGraphicsContext::CurrentPath() const
{
    if (m_ctmPath == m_state.ctm || !m_state.ctm.IsInvertible())
        return m_path;
    return m_path.Transformed(m_ctmPath.Concat(m_state.ctm.Inverted()));
}

// --- Painting ---

double CGraphicsContext::FlattenTolerance() const
{
    // 0.05 device pixels in user units, with sqrt(|det|) as the CTM's mean scale. A uniform scale
    // by 2 has det 4 and gives 0.025; a degenerate or non-finite scale gives 0.05.
    const double dScale = std::sqrt(std::fabs(m_state.ctm.a * m_state.ctm.d - m_state.ctm.b * m_state.ctm.c));
    return dScale > 0 && std::isfinite(dScale) ? 0.05 / dScale : 0.05;
}

void CGraphicsContext::PaintPath(const CPath& p_path, bool p_bFill, EFillRule p_eRule, bool p_bStroke)
{
    // A pattern fill is painted on its own; the fill is then dropped, so only the stroke, if any,
    // goes on in the stroke colour. A dash turns the stroke into a dashed path first, and
    // RenderPath receives fill and stroke together, null for the part not drawn.
    if (p_path.IsEmpty() || !Draws())
        return;
    if (p_bFill && m_state.pFillPattern) {
        RenderPatternFill(p_path, p_eRule);
        p_bFill = false;
    }
    if (!p_bFill && !p_bStroke)
        return;
    CPath dashed;
    const CPath* pStroke = nullptr;
    if (p_bStroke) {
        pStroke = &p_path;
        if (!m_state.adDash.empty()) {
            dashed = DashPath(p_path, m_state.adDash, m_state.dDashPhase, FlattenTolerance());
            pStroke = &dashed;
        }
    }
    RenderPath(p_bFill ? &p_path : nullptr, p_eRule, pStroke);
}

void CGraphicsContext::FillPath(EFillRule p_eRule)
{
    Trace("FillPath", {}, RuleName(p_eRule));
    SyncPathSpace();
    // A moved-from path is in no known state, so Clear empties it. The path is used up even when
    // Draws() turns the paint down.
    const CPath path = std::move(m_path);
    m_path.Clear();
    PaintPath(path, true, p_eRule, false);
}

void CGraphicsContext::StrokePath()
{
    Trace("StrokePath", {});
    SyncPathSpace();
    const CPath path = std::move(m_path);
    m_path.Clear();
    PaintPath(path, false, EFillRule::kNonZero, true);
}

void CGraphicsContext::DrawPath(EPathDrawingMode p_eMode)
{
    static const char* const s_aszModes[] = {"fill", "evenoddfill", "stroke", "fillstroke", "evenoddfillstroke"};
    // The table is indexed by EPathDrawingMode's value, so its order has to follow the enum's.
    Trace("DrawPath", {}, s_aszModes[static_cast<int>(p_eMode)]);
    SyncPathSpace();
    const CPath path = std::move(m_path);
    m_path.Clear();
    const bool bEvenOdd = p_eMode == EPathDrawingMode::kEvenOddFill || p_eMode == EPathDrawingMode::kEvenOddFillStroke;
    // Every mode but kStroke fills; the even-odd modes only pick the rule.
    const bool bFill = p_eMode != EPathDrawingMode::kStroke;
    const bool bStroke = p_eMode == EPathDrawingMode::kStroke || p_eMode == EPathDrawingMode::kFillStroke ||
                         p_eMode == EPathDrawingMode::kEvenOddFillStroke;
    PaintPath(path, bFill, bEvenOdd ? EFillRule::kEvenOdd : EFillRule::kNonZero, bStroke);
}

void CGraphicsContext::PaintShape(const char* p_szOp, const CRect2D& r, bool p_bEllipse, bool p_bFill)
{
    Trace(p_szOp, {r.origin.x, r.origin.y, r.size.width, r.size.height});
    CPath path;
    if (p_bEllipse)
        path.AddEllipse(r);
    else
        path.AddRect(r);
    // Builds the shape in the current user space without touching the current path, and either
    // fills or strokes it, never both.
    PaintPath(path, p_bFill, EFillRule::kNonZero, !p_bFill);
}

void CGraphicsContext::FillRect(const CRect2D& r)
{
    PaintShape("FillRect", r, false, true);
}

void CGraphicsContext::StrokeRect(const CRect2D& r)
{
    PaintShape("StrokeRect", r, false, false);
}

void CGraphicsContext::FillEllipseInRect(const CRect2D& r)
{
    PaintShape("FillEllipseInRect", r, true, true);
}

void CGraphicsContext::StrokeEllipseInRect(const CRect2D& r)
{
    PaintShape("StrokeEllipseInRect", r, true, false);
}

void CGraphicsContext::ClearRect(const CRect2D& r)
{
    Trace("ClearRect", {r.origin.x, r.origin.y, r.size.width, r.size.height});
    // Goes straight to the renderer, with no check of Draws() and no change to the current path.
    RenderClear(r);
}

// --- Clipping ---

void CGraphicsContext::AddClip(CPath p_devicePath, EFillRule p_eRule)
{
    // Clips pile up, each further limiting the ones before it; the path is in device space. Each
    // gets a new number from m_nNextClipGeneration, so RestoreGState can tell a changed clip from
    // an unchanged one.
    m_state.aClip.push_back({std::move(p_devicePath), p_eRule});
    m_state.nClipGeneration = m_nNextClipGeneration++;
    m_nChanges |= kChangeClip;
}

void CGraphicsContext::Clip(EFillRule p_eRule)
{
    Trace("Clip", {}, RuleName(p_eRule));
    SyncPathSpace();
    CPath path = std::move(m_path);
    m_path.Clear();
    // The clip is fixed in device space now, so later CTM changes do not move it.
    path.Transform(m_state.ctm);
    AddClip(std::move(path), p_eRule);
}

void CGraphicsContext::ClipToRect(const CRect2D& r)
{
    Trace("ClipToRect", {r.origin.x, r.origin.y, r.size.width, r.size.height});
    CPath path;
    path.AddRect(r);
    path.Transform(m_state.ctm);
    AddClip(std::move(path), EFillRule::kNonZero);
}

CRect2D CGraphicsContext::ClipDeviceBounds() const
{
    // Starts from the whole device and intersects the bounds of each clip path: a bound on the
    // clips, not their exact shape. A clip path with null bounds makes the result null.
    CRect2D r(0, 0, m_sizeDevice.width, m_sizeDevice.height);
    for (const SClip& clip : m_state.aClip) {
        const CRect2D b = clip.path.Bounds();
        r = b.IsNull() ? CRect2D::Null() : r.Intersection(b);
        if (r.IsNull())
            break;
    }
    return r;
}

CRect2D CGraphicsContext::ClipBoundingBox() const
{
    const CRect2D r = ClipDeviceBounds();
    // Maps the device bounds back into user space. Under a non-invertible CTM the device rect
    // comes back unchanged.
    if (r.IsNull() || !m_state.ctm.IsInvertible())
        return r;
    return m_state.ctm.Inverted().Apply(r);
}

// --- Gradients and images ---

void CGraphicsContext::DrawLinearGradient(const CGradient& p_gradient, CPoint2D p_start, CPoint2D p_end,
                                          bool p_bExtendStart, bool p_bExtendEnd)
{
    Trace("DrawLinearGradient", {p_start.x, p_start.y, p_end.x, p_end.y, p_bExtendStart ? 1.0 : 0.0,
                                 p_bExtendEnd ? 1.0 : 0.0, static_cast<double>(p_gradient.aStops.size())});
    const double dLength = std::hypot(p_end.x - p_start.x, p_end.y - p_start.y);
    // !(dLength > 0) also catches a NaN length. Zero-length axes, no stops or a singular CTM draw
    // nothing.
    if (!(dLength > 0) || p_gradient.aStops.empty() || !m_state.ctm.IsInvertible())
        return;
    const CRect2D rUser = ClipBoundingBox();
    if (rUser.IsNull())
        return;
    const double ux = (p_end.x - p_start.x) / dLength, uy = (p_end.y - p_start.y) / dLength;
    const double nx = -uy, ny = ux;
    // R, as the area's half-width and the extension past extended ends, reaches beyond the whole
    // clip box from wherever the ends lie. For example, start (0,0), end (10,0) and a clip box
    // from (0,0) to (10,10) give 14.14 + 7.07 + 7.07 + 1 ≈ 29.28.
    const double R = std::hypot(rUser.Width(), rUser.Height()) +
                     std::hypot(p_start.x - rUser.MidX(), p_start.y - rUser.MidY()) +
                     std::hypot(p_end.x - rUser.MidX(), p_end.y - rUser.MidY()) + 1;
    const CPoint2D from = p_bExtendStart ? CPoint2D{p_start.x - ux * R, p_start.y - uy * R} : p_start;
    const CPoint2D to = p_bExtendEnd ? CPoint2D{p_end.x + ux * R, p_end.y + uy * R} : p_end;
    // A rectangle along the axis, from `from` to `to` and R either side of it; an end that is not
    // extended is cut square at its stop.
    CPath area;
    area.MoveTo(from.x + nx * R, from.y + ny * R);
    area.LineTo(to.x + nx * R, to.y + ny * R);
    area.LineTo(to.x - nx * R, to.y - ny * R);
    area.LineTo(from.x - nx * R, from.y - ny * R);
    area.Close();
    RenderGradient(area, p_gradient, p_start, p_end);
}

void CGraphicsContext::DrawImage(const CRect2D& r, const CImage& p_image)
{
    Trace("DrawImage", {r.origin.x, r.origin.y, r.size.width, r.size.height, static_cast<double>(p_image.Width()),
                        static_cast<double>(p_image.Height())});
    // Null images and empty rects draw nothing; the rect is standardized before it goes to the
    // renderer.
    if (p_image.IsNull() || r.IsEmpty())
        return;
    RenderImage(r.Standardized(), p_image);
}

// --- Patterns ---

namespace {

// A pattern cell's drawing kept as what it rendered: each painted path with
// the state it was painted in and its bounds in pattern space (the
// recording's device). A cell that drew anything else (pictures,
// gradients, clears, nested patterns, clipped or shadowed paths) cannot be
// replayed from it.
class CCellRecording final : public CGraphicsContext {
public:
    // One painted path: the fill and the stroke are each present only when the paint had them.
    struct SOp {
        std::optional<CPath> fill;
        EFillRule eRule = EFillRule::kNonZero;
        std::optional<CPath> stroke;
        // The state at paint time; its ctm maps the path into pattern space.
        SState state;
        // In pattern space; a stroke's bounds are widened by its reach.
        CRect2D bounds;
        bool bInside = false;  // within the cell's own place
    };

    // The recording's device is the cell's size, and the cell is drawn into it at once; each paint
    // arrives through the overrides below.
    explicit CCellRecording(const CPattern& p_pattern)
        : CGraphicsContext(p_pattern.bounds.size), m_cell(p_pattern.bounds)
    {
        p_pattern.draw(*this);
    }
    bool Replayable() const { return !m_bOther; }
    const std::vector<SOp>& Ops() const { return m_aOps; }

protected:
    void RenderPath(const CPath* p_pFill, EFillRule p_eRule, const CPath* p_pStroke) override
    {
        const SState& state = State();
        // Clipped or shadowed paints cannot be replayed; marking m_bOther makes the whole
        // recording unusable.
        if (!state.aClip.empty() || state.shadow) {
            m_bOther = true;
            return;
        }
        SOp op;
        op.eRule = p_eRule;
        op.state = state;
        op.bounds = CRect2D::Null();
        if (p_pFill) {
            op.fill = *p_pFill;
            op.bounds = op.bounds.Union(p_pFill->Transformed(state.ctm).Bounds());
        }
        if (p_pStroke) {
            op.stroke = *p_pStroke;
            // Half the width each way, as far as a miter may reach.
            const CAffineTransform& m = state.ctm;
            // Half the width, times the CTM's larger axis scale, times the miter limit (at least
            // 1) for miter joins, or 1.5 for the others. Width 2 at scale 1 with limit 10 reaches
            // 10; with bevel joins, 1.5.
            const double dScale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
            const double dReach = state.dLineWidth / 2 * dScale
                                  * (state.eJoin == ELineJoin::kMiter ? std::max(1.0, state.dMiterLimit) : 1.5);
            op.bounds = op.bounds.Union(p_pStroke->Transformed(m).Bounds().Inset(-dReach, -dReach));
        }
        // Inside when adding the bounds to the cell leaves the cell unchanged.
        op.bInside = m_cell.Union(op.bounds) == m_cell;
        // Paints with null bounds add nothing and are dropped.
        if (!op.bounds.IsNull())
            m_aOps.push_back(std::move(op));
    }
    void RenderImage(const CRect2D&, const CImage&) override { m_bOther = true; }
    void RenderGradient(const CPath&, const CGradient&, CPoint2D, CPoint2D) override { m_bOther = true; }
    void RenderClear(const CRect2D&) override { m_bOther = true; }
    void RenderPatternFill(const CPath&, EFillRule) override { m_bOther = true; }

private:
    CRect2D m_cell;
    std::vector<SOp> m_aOps;
    bool m_bOther = false;
};

// Where a wrapping cell's copies go, in cells: its own place first.
constexpr CPoint2D kaptWrap[9] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

}  // namespace

// Cells draw through the context: everything they may touch is put aside
// and comes back afterwards, whatever the cell did.
class CGraphicsContext::CCellGuard {
public:
    // Copies the state, m_ctmPath and the text matrix, and swaps the saved stack and the path out,
    // so the cell starts with neither; traces are muted meanwhile. m_nNextClipGeneration is not
    // restored, so clip numbers stay unique across cells.
    explicit CCellGuard(CGraphicsContext& p_context)
        : m_context(p_context), m_state(p_context.m_state), m_ctmPath(p_context.m_ctmPath),
          m_textMatrix(p_context.m_textMatrix)
    {
        ++m_context.m_nTraceMute;
        std::swap(m_aSaved, m_context.m_aSaved);
        std::swap(m_path, m_context.m_path);
    }
    ~CCellGuard()
    {
        m_context.m_state = m_state;
        m_context.m_aSaved = std::move(m_aSaved);
        m_context.m_path = std::move(m_path);
        m_context.m_ctmPath = m_ctmPath;
        m_context.m_textMatrix = m_textMatrix;
        // The cell left the renderer in unknown states, so everything is flagged.
        m_context.m_nChanges |= kChangeAll;
        --m_context.m_nTraceMute;
    }
    CCellGuard(const CCellGuard&) = delete;
    CCellGuard& operator=(const CCellGuard&) = delete;

private:
    CGraphicsContext& m_context;
    SState m_state;
    std::vector<SState> m_aSaved;
    CPath m_path;
    CAffineTransform m_ctmPath;
    CAffineTransform m_textMatrix;
};

// Draws a cell clipped to its bounds together with its eight wrapped copies: directly nine times
// when the recording cannot be replayed, otherwise by replaying only the ops that land inside the
// cell. Every copy starts from the clipped cell state.
void CGraphicsContext::DrawWrappedPatternCell(const CPattern& p_pattern)
{
    if (!p_pattern.draw)
        return;
    const CCellGuard guard(*this);
    ClipToRect(p_pattern.bounds);
    const SState stateCell = m_state;
    const CCellRecording recording(p_pattern);
    for (const CPoint2D& ptShift : kaptWrap) {
        const CAffineTransform ctm =
            CAffineTransform::MakeTranslation(ptShift.x * p_pattern.dXStep, ptShift.y * p_pattern.dYStep)
                .Concat(stateCell.ctm);
        if (!recording.Replayable()) {
            m_state = stateCell;
            m_state.ctm = ctm;
            m_nChanges |= kChangeAll;
            p_pattern.draw(*this);
            m_path.Clear();
            m_aSaved.clear();
            continue;
        }
        // An op moved by +shift lands in the cell exactly when its bounds meet the cell moved by
        // -shift. With step 10, a cell from 0 to 10 and shift (1,0), that is the ops touching -10
        // to 0.
        const CRect2D rectShifted = p_pattern.bounds.Offset(-ptShift.x * p_pattern.dXStep, -ptShift.y * p_pattern.dYStep);
        for (const CCellRecording::SOp& op : recording.Ops()) {
            if (!op.bounds.Intersects(rectShifted))
                continue;
            m_state = op.state;
            // Recorded ops had no clip; each takes the cell's clip and generation.
            m_state.aClip = stateCell.aClip;
            m_state.nClipGeneration = stateCell.nClipGeneration;
            m_state.ctm = op.state.ctm.Concat(ctm);
            m_nChanges |= kChangeAll;
            RenderPath(op.fill ? &*op.fill : nullptr, op.eRule, op.stroke ? &*op.stroke : nullptr);
        }
    }
}

// Needs a draw callback, steps above 0 (NaN fails) and an invertible matrix. The filled path
// becomes a device clip inside the guard, so the tiles are cut to it and the clip goes away
// afterwards.
void CGraphicsContext::RenderPatternFill(const CPath& p_path, EFillRule p_eRule)
{
    const std::shared_ptr<const CPattern> pPattern = m_state.pFillPattern;
    if (!pPattern || !pPattern->draw || !(pPattern->dXStep > 0) || !(pPattern->dYStep > 0) ||
        !pPattern->matrix.IsInvertible())
        return;
    const CCellGuard guard(*this);
    AddClip(p_path.Transformed(m_state.ctm), p_eRule);
    const CRect2D rDevice = ClipDeviceBounds();
    // A wrapping cell is drawn once in each place, whole, from a recording
    // of its drawing: what reaches past its edges falls into the places
    // around it, as their wrapped copies would show it. What lies inside
    // its own place is drawn first in every place, what reaches out after
    // that, so that no place's background covers what a neighbour reaches
    // into it.
    std::optional<CCellRecording> recording;
    if (!rDevice.IsEmpty() && pPattern->Wraps())
        recording.emplace(*pPattern);
    // Replay only for wrapping patterns whose recording holds nothing but plain paths; other
    // patterns are drawn through this context.
    const bool bReplay = recording && recording->Replayable();
    if (!rDevice.IsEmpty()) {
        const CRect2D& cell = pPattern->bounds;
        // How far a cell's drawing reaches in pattern space: places whose
        // cell lies outside the area may still reach into it.
        CRect2D reach = cell;
        if (bReplay)
            for (const CCellRecording::SOp& op : recording->Ops())
                reach = reach.Union(op.bounds);
        // The pattern matrix maps pattern space straight to the device here, so the current CTM
        // plays no part in placing tiles.
        const CRect2D box = pPattern->matrix.Inverted().Apply(rDevice);
        // Every place whose reach may meet the box. With the box from 0 to 100 in x, the reach
        // from 0 to 10 and step 10: i0 = floor(-10/10) = -1, i1 = ceil(100/10) = 10, so twelve
        // columns.
        const double i0 = std::floor((box.MinX() - reach.MaxX()) / pPattern->dXStep);
        const double i1 = std::ceil((box.MaxX() - reach.MinX()) / pPattern->dXStep);
        const double j0 = std::floor((box.MinY() - reach.MaxY()) / pPattern->dYStep);
        const double j1 = std::ceil((box.MaxY() - reach.MinY()) / pPattern->dYStep);
        // The count takes in every place in the range, before any place is skipped for missing the
        // area.
        if ((i1 - i0 + 1) * (j1 - j0 + 1) <= kMaxPatternCells) {
            const std::vector<SClip> aClip = m_state.aClip;
            const unsigned nClipGeneration = m_state.nClipGeneration;
            // Each op or copy starts from its own state but keeps the fill's clip; kChangeAll
            // because the previous one may have left anything.
            const auto begin = [&](const SState& p_state, const CAffineTransform& p_ctm) {
                m_state = p_state;
                m_state.aClip = aClip;
                m_state.nClipGeneration = nClipGeneration;
                m_state.ctm = p_ctm;
                m_nChanges |= kChangeAll;
            };
            const int nCopies = pPattern->Wraps() ? 9 : 1;
            // Replayed: first what lies inside each place, then what reaches out.
            for (int nPass = 0; nPass < (bReplay ? 2 : 1); ++nPass) {
                for (double j = j0; j <= j1; ++j) {
                    for (double i = i0; i <= i1; ++i) {
                        const CAffineTransform ctm =
                            CAffineTransform::MakeTranslation(i * pPattern->dXStep, j * pPattern->dYStep)
                                .Concat(pPattern->matrix);
                        // Places whose reach misses the area are skipped.
                        if (!ctm.Apply(reach).Intersects(rDevice))
                            continue;
                        if (bReplay) {
                            for (const CCellRecording::SOp& op : recording->Ops()) {
                                // Pass 0 draws the ops inside the cell, pass 1 those reaching out.
                                if (op.bInside != (nPass == 0) || !ctm.Apply(op.bounds).Intersects(rDevice))
                                    continue;
                                begin(op.state, op.state.ctm.Concat(ctm));
                                RenderPath(op.fill ? &*op.fill : nullptr, op.eRule, op.stroke ? &*op.stroke : nullptr);
                            }
                            continue;
                        }
                        // Drawn through this context: a wrapping cell that
                        // cannot be replayed draws its own figures first,
                        // then what the eight around it reach into it.
                        for (int k = 0; k < nCopies; ++k) {
                            const CPoint2D ptShift = kaptWrap[k];
                            // Starts from a default state on the place's ctm, clips to the cell,
                            // then shifts by the copy's offset; a non-wrapping pattern has one
                            // copy, at (0,0). The traces these calls make are muted by the guard.
                            begin(SState(), ctm);
                            ClipToRect(cell);
                            TranslateCTM(ptShift.x * pPattern->dXStep, ptShift.y * pPattern->dYStep);
                            pPattern->draw(*this);
                            m_path.Clear();
                            m_aSaved.clear();
                        }
                    }
                }
            }
        }
    }
}

// --- Text ---

void CGraphicsContext::SetFont(const CFont& p_font)
{
    Trace("SetFont", {p_font.Size(), p_font.Bold() ? 1.0 : 0.0, p_font.Italic() ? 1.0 : 0.0}, p_font.Family());
    m_state.font = p_font;
}

void CGraphicsContext::SelectFont(std::string_view p_strName, double p_dSize)
{
    Trace("SelectFont", {p_dSize}, p_strName);
    // Muted so that only SelectFont's own line is traced, not the nested SetFont.
    ++m_nTraceMute;
    SetFont(CFont::FromName(p_strName, p_dSize));
    --m_nTraceMute;
}

void CGraphicsContext::SetTextDrawingMode(ETextDrawingMode p_e)
{
    static const char* const s_aszModes[] = {"fill", "stroke", "fillstroke", "invisible"};
    // The table is indexed by ETextDrawingMode's value, so its order has to follow the enum's.
    Trace("SetTextDrawingMode", {}, s_aszModes[static_cast<int>(p_e)]);
    m_state.eTextMode = p_e;
}

void CGraphicsContext::SetTextMatrix(const CAffineTransform& t)
{
    Trace("SetTextMatrix", {t.a, t.b, t.c, t.d, t.tx, t.ty});
    // The text matrix sits outside m_state: saves and restores leave it alone.
    m_textMatrix = t;
}

void CGraphicsContext::SetTextPosition(double p_dX, double p_dY)
{
    Trace("SetTextPosition", {p_dX, p_dY});
    // Only the translation is replaced; scale and rotation stay.
    m_textMatrix.tx = p_dX;
    m_textMatrix.ty = p_dY;
}

void CGraphicsContext::ShowText(std::string_view p_strBytes, ETextEncoding p_eEncoding)
{
    // Decoded before tracing, so the trace shows the text rather than the bytes.
    const std::u16string str = DecodeText(p_strBytes, p_eEncoding);
    if (Tracing())
        Trace("ShowText", {}, Quoted(UnicodeToUtf8(str)));
    ShowGlyphs(str);
}

void CGraphicsContext::ShowTextAtPoint(double p_dX, double p_dY, std::string_view p_strBytes,
                                       ETextEncoding p_eEncoding)
{
    const std::u16string str = DecodeText(p_strBytes, p_eEncoding);
    if (Tracing())
        Trace("ShowTextAtPoint", {p_dX, p_dY}, Quoted(UnicodeToUtf8(str)));
    m_textMatrix.tx = p_dX;
    m_textMatrix.ty = p_dY;
    ShowGlyphs(str);
}

void CGraphicsContext::ShowUnicode(std::u16string_view p_str)
{
    if (Tracing())
        Trace("ShowUnicode", {}, Quoted(UnicodeToUtf8(p_str)));
    ShowGlyphs(p_str);
}

// Fill mode tries RenderText first; if it returns false, and for the stroke modes, the glyph
// outlines are painted as a path in user space. Invisible text, or a Draws() that turns the paint
// down, draws nothing but still moves the origin.
void CGraphicsContext::ShowGlyphs(std::u16string_view p_str)
{
    if (p_str.empty())
        return;
    const ETextDrawingMode eMode = m_state.eTextMode;
    if (eMode != ETextDrawingMode::kInvisible && Draws()
        && !(eMode == ETextDrawingMode::kFill && RenderText(m_state.font, p_str, m_textMatrix))) {
        CPath glyphs = GlyphOutline(m_state.font, p_str);
        glyphs.Transform(m_textMatrix);
        PaintPath(glyphs, eMode == ETextDrawingMode::kFill || eMode == ETextDrawingMode::kFillStroke,
                  EFillRule::kNonZero, eMode == ETextDrawingMode::kStroke || eMode == ETextDrawingMode::kFillStroke);
    }
    const double dAdvance = m_pMeasurer->Advance(m_state.font, p_str);
    // Advances along the text matrix's x axis: with a = 2, b = 0 and an advance of 10, tx grows by
    // 20.
    m_textMatrix.tx += m_textMatrix.a * dAdvance;
    m_textMatrix.ty += m_textMatrix.b * dAdvance;
}

double CGraphicsContext::ShowTextInBox(const CRect2D& p_rect, std::u16string_view p_str, int p_nMaxLines)
{
    if (Tracing())
        Trace("ShowTextInBox", {p_rect.origin.x, p_rect.origin.y, p_rect.size.width, p_rect.size.height,
                                static_cast<double>(p_nMaxLines)},
              Quoted(UnicodeToUtf8(p_str)));
    // Each line starts at the rect's left, its baseline the ascent below the top (y up), then a
    // line height lower for each further line. With MaxY 100, ascent 12 and line height 15, the
    // baselines are 88, 73 and so on.
    const STextBoxLayout layout = LayoutTextBox(*m_pMeasurer, m_state.font, p_str, p_rect.Width(), p_nMaxLines);
    const CAffineTransform matrix = m_textMatrix;
    ++m_nTraceMute;
    for (size_t i = 0; i < layout.astrLines.size(); ++i) {
        m_textMatrix = CAffineTransform::MakeTranslation(
            p_rect.MinX(), p_rect.MaxY() - layout.dAscent - static_cast<double>(i) * layout.dLineHeight);
        ShowGlyphs(layout.astrLines[i]);
    }
    --m_nTraceMute;
    // The text matrix is put back, so the box leaves the text position where it was; the layout's
    // height is returned.
    m_textMatrix = matrix;
    return layout.dHeight;
}

void CGraphicsContext::SetTextMeasurer(const ITextMeasurer* p_pMeasurer)
{
    // Null brings back the default measurer.
    m_pMeasurer = p_pMeasurer ? p_pMeasurer : &FontMeasurer();
}

}  // namespace platform
