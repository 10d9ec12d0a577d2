/*
 * Turns a map feature's paths into drawing calls on a graphics context. The line and per-ring fill
 * functions walk the feature's non-empty paths through ForEachPath and AddPolyline. The even-odd
 * fill instead gathers every ring into one CPath through ClosedRings, so that inner rings cut
 * holes. The disc and the lettering are anchored at the first point of the first path; the
 * lettering also takes its rotation and fading from two numeric attributes. Each function sets the
 * colours, widths and modes it needs before drawing, and only the dash pattern is put back
 * afterwards.
 */
#include "mapdata/FeatureDrawing.h"

#include "mapdata/DigitalMapFeature.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

using platform::CAffineTransform;
using platform::CColor;
using platform::CGraphicsContext;
using platform::ETextDrawingMode;

namespace {

// Paths without points are left out: they have no first point to move to.
template <typename TVisit>
void ForEachPath(const CDigitalMapFeature* p_pFeature, TVisit p_visit)
{
    // Paths are fetched by index. A null path or an empty one is skipped without ending the walk,
    // so the paths after it still draw.
    for (int i = 0; i < p_pFeature->PathCount(); ++i) {
        CDigitalMapPath* pPath = p_pFeature->Path(i);
        if (pPath && pPath->Count() > 0)
            p_visit(*pPath);
    }
}

// Precondition: the path has at least one point, which ForEachPath ensures. A one-point path gives
// a bare move with no segment.
void AddPolyline(CGraphicsContext* p_pContext, const CDigitalMapPath& p_path)
{
    p_pContext->MoveToPoint(p_path.East(0), p_path.North(0));
    for (int i = 1; i < p_path.Count(); ++i)
        p_pContext->AddLineToPoint(p_path.East(i), p_path.North(i));
}

}  // namespace

void DrawLines(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext)
{
    // Each path is begun and stroked on its own, so paths are never linked to one another; a
    // feature with three paths makes three stroke calls.
    ForEachPath(p_pFeature, [&](const CDigitalMapPath& path) {
        p_pContext->BeginPath();
        AddPolyline(p_pContext, path);
        p_pContext->StrokePath();
    });
}

void DrawLines(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, unsigned p_nColour, double p_dWidth,
               const double* p_adDashes, int p_nCount)
{
    // A dash pattern is set only when both a count and an array are given.
    if (p_nCount > 0 && p_adDashes)
        p_pContext->SetLineDash(0, std::vector<double>(p_adDashes, p_adDashes + p_nCount));
    p_pContext->SetStrokeColor(CColor::FromBGR(p_nColour));
    p_pContext->SetLineWidth(p_dWidth);
    DrawLines(p_pFeature, p_pContext);
    // The same test undoes the pattern, so later strokes do not inherit it, and a solid call
    // leaves any dash set by its caller alone.
    if (p_nCount > 0 && p_adDashes)
        p_pContext->SetLineDash(0, {});
}

void DrawAlphaLines(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, unsigned p_nColour, double p_dWidth)
{
    // The top byte scales to opacity: a top byte of 0xFF gives 1, 0x80 gives about 0.5, and 0
    // gives fully transparent.
    p_pContext->SetStrokeColor(CColor::FromBGR(p_nColour, static_cast<float>(p_nColour >> 24) / 255.0f));
    p_pContext->SetLineWidth(p_dWidth);
    DrawLines(p_pFeature, p_pContext);
}

void FillPolygons(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, unsigned p_nColour)
{
    // Each ring is closed and filled separately with the non-zero rule, so overlapping rings paint
    // over each other instead of cutting holes.
    ForEachPath(p_pFeature, [&](const CDigitalMapPath& path) {
        p_pContext->BeginPath();
        AddPolyline(p_pContext, path);
        p_pContext->ClosePath();
        p_pContext->SetFillColor(CColor::FromBGR(p_nColour));
        p_pContext->FillPath(platform::EFillRule::kNonZero);
    });
}

platform::CPath ClosedRings(const CDigitalMapFeature* p_pFeature)
{
    platform::CPath path;
    // Every ring goes into the same path object as its own closed subpath, so a later fill sees
    // all of them together.
    ForEachPath(p_pFeature, [&](const CDigitalMapPath& ring) {
        path.MoveTo(ring.East(0), ring.North(0));
        for (int i = 1; i < ring.Count(); ++i)
            path.LineTo(ring.East(i), ring.North(i));
        path.Close();
    });
    return path;
}

void FillPolygonWithVoids(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, unsigned p_nColour,
                          double p_dAlpha)
{
    p_pContext->BeginPath();
    // Adding all rings at once lets the even-odd rule leave unfilled any point that lies inside
    // two rings.
    p_pContext->AddPath(ClosedRings(p_pFeature));
    p_pContext->SetFillColor(CColor::FromBGR(p_nColour, p_dAlpha));
    p_pContext->FillPath(platform::EFillRule::kEvenOdd);
}

void DrawCircularArea(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, unsigned p_nFill,
                      unsigned p_nStroke, double p_dRadius, double p_dWidth)
{
    // The centre is the first point of the first path, so that path must exist and hold a point;
    // its other points and any other paths are not used.
    if (p_pFeature->PathCount() < 1 || !p_pFeature->Path(0) || p_pFeature->Path(0)->Count() < 1)
        return;
    const CDigitalMapPoint* pCentre = p_pFeature->Path(0)->Start();
    p_pContext->BeginPath();
    p_pContext->AddArc(pCentre->East(), pCentre->North(), p_dRadius, 0, kFullCircle, true);
    p_pContext->SetFillColor(CColor::FromBGR(p_nFill));
    // A width of zero or less means fill only, and the stroke colour and width are then left as
    // they were.
    if (p_dWidth > 0) {
        p_pContext->SetStrokeColor(CColor::FromBGR(p_nStroke));
        p_pContext->SetLineWidth(p_dWidth);
        p_pContext->DrawPath(platform::EPathDrawingMode::kFillStroke);
    } else {
        p_pContext->DrawPath(platform::EPathDrawingMode::kFill);
    }
}

void DrawFeatureText(CDigitalMapFeature* p_pFeature, CGraphicsContext* p_pContext, char const* p_szText,
                     unsigned p_nColour, bool p_bItalic, int p_nHalo, bool p_bCentred, bool p_bDark)
{
    // Only a feature with exactly one path gets lettering.
    if (!p_szText || p_pFeature->PathCount() != 1)
        return;
    const CDigitalMapPath* pPath = p_pFeature->Path(0);
    if (!pPath || pPath->Count() < 1)
        return;
    const CDigitalMapPoint* pStart = pPath->Start();
    const CDigitalMapPoint* pEnd = pPath->End();
    const int x0 = pStart->East();
    const int y0 = pStart->North();

    // The text is split at TAB characters into the feature's own line list, so "High\tStreet"
    // gives two lines.
    CAsciiStringVector& lines = p_pFeature->TextLines();
    lines.SetAsTabDelimitedText(p_szText);
    const int n = lines.Count();
    if (n < 1)
        return;

    // The font size is about 85 % of the first-to-last distance shared among the lines: a 100 m
    // distance with two lines gives about 42.5 each, and the line spacing equals the font size.
    const double dSize = pStart->Distance(pEnd) * static_cast<double>(0.85f) / n;
    // A stored transparency outside 0 … 255 (or not a number) must not give
    // an opacity outside 0 … 1.
    float fAlpha = (255.0f - p_pFeature->NumericAttribute(kAttributeTextTransparency)) / 255.0f;
    // NaN fails every comparison, so it is caught first and drawn fully opaque. A transparency of
    // 300 gives -0.18, clamped to 0, and -45 gives 1.18, clamped to 1.
    fAlpha = std::isnan(fAlpha) ? 1.0f : std::clamp(fAlpha, 0.0f, 1.0f);
    double dAngle = p_pFeature->NumericAttribute(kAttributeTextAngle);
    if (!std::isfinite(dAngle))
        dAngle = 0;
    // Translating, rotating and translating back turns about the first point rather than the
    // origin, so that point stays fixed.
    const CAffineTransform rotation =
        CAffineTransform::MakeTranslation(x0, y0).Rotated(dAngle).Translated(-x0, -y0);

    // A halo of 1 or more strokes the glyph outlines as well as filling them, using the halo value
    // as the line width.
    const ETextDrawingMode eMode = p_nHalo >= 1 ? ETextDrawingMode::kFillStroke : ETextDrawingMode::kFill;
    p_pContext->SetTextDrawingMode(eMode);
    if (p_nHalo >= 1) {
        p_pContext->SetStrokeColor(p_bDark ? CColor{0, 0, 0, 1} : CColor{1, 1, 1, 0.5});
        p_pContext->SetLineWidth(p_nHalo);
    }
    p_pContext->SetFillColor(CColor::FromBGR(p_nColour, fAlpha));
    p_pContext->SelectFont(p_bItalic ? "Verdana Bold Italic" : "Verdana Bold", dSize);

    for (int i = 0; i < n; ++i) {
        char const* szLine = lines.GetAtConst(i);
        double x = x0;
        // Line i sits dSize·(i+1) below the first point: with dSize 20, the first baseline is 20
        // below it and the second 40.
        const double y = y0 - dSize * (i + 1);
        if (p_bCentred) {
            // The centring width is the first segment's length. A one-point path centres on zero
            // width, which moves each line left by half its advance.
            const double dWidth = pPath->Count() > 1 ? pStart->Distance(pPath->Point(1)) : 0;
            // The line is shown invisibly under the identity matrix, so the text position after it
            // gives the unrotated advance; the mode is restored before the visible draw.
            p_pContext->SetTextDrawingMode(ETextDrawingMode::kInvisible);
            p_pContext->SetTextMatrix(CAffineTransform::Identity());
            p_pContext->ShowText(szLine, platform::ETextEncoding::kMapLettering);
            const double dAdvance = p_pContext->TextPosition().x;
            // Example: a 60-wide segment and a 40-wide line move x right by 10.
            x += (dWidth - dAdvance) / 2;
            p_pContext->SetTextDrawingMode(eMode);
        }
        // The anchor is rotated by the same matrix that becomes the text matrix, so both the
        // baseline origin and the glyphs turn about the first point.
        const platform::CPoint2D pt = rotation.Apply(platform::CPoint2D{x, y});
        p_pContext->SetTextMatrix(rotation);
        p_pContext->ShowTextAtPoint(pt.x, pt.y, szLine, platform::ETextEncoding::kMapLettering);
    }
}
