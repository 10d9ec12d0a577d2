// Painting the main view: the map and the user's features through the
// viewport, then the marks over them; keeping the viewport's rectangle in
// step with the view.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>

namespace {

// The angle unit of the cross-hair, as its drawing has always used it.
constexpr double kPi = 3.1415926535;
// Side of the spot's rectangle before any extra size. SpotRect(p, 0) is 14 by 14, and SpotRect(p,
// kSpotMargin) is 24 by 24.
constexpr int kSpotSize = 14;
// The spot's stroke reaches past its circle. With radius 7 and line width 14 / 3 ≈ 4.67, the outer
// edge is about 9.33 from the centre, inside the 12 that a 24-wide rectangle gives.
constexpr int kSpotMargin = 10;

// Half-transparent black, shared by the rubber-band line and the move outline.
platform::CColor HalfBlack()
{
    return {0, 0, 0, 0.5};
}

}  // namespace

void OrografView::Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty)
{
    if (!m_pmvp) {
        // The widget is opaque: without a map its old pixels would stay.
        p_context.SaveGState();
        // A fixed light grey. The painted callback is then told that no map was drawn.
        p_context.SetFillColor({0.93, 0.93, 0.93, 1});
        p_context.FillRect(p_rectDirty);
        p_context.RestoreGState();
        if (m_fnPainted)
            m_fnPainted(false);
        return;
    }
    // The 3D view covers the map and draws its own marks.
    if (Is3DRunning())
        return;
    // Checked before the viewport draws, so the map is drawn into a viewport rectangle that
    // matches the widget.
    CheckViewResized();
    p_context.SetInterpolationQuality(platform::EInterpolation::kHigh);
    m_pmvp->Draw(&p_context, false, p_rectDirty);
    SayUnreadableTiles();

    // Marks are painted after the map, in this order, each over the ones before. An easting of
    // exactly 0 means "no spot", which is what ClearSpotCircle stores.
    if (m_gpointSpot.East() != 0)
        PaintSpot(p_context, m_gpointSpot);
    if (m_bDrawingLine)
        PaintLine(p_context);
    // OnMoveFeature resets the rectangle to zero width when moving ends, which suppresses the
    // outline.
    if (m_bMoving && m_cgrectMoving.size.width != 0)
        PaintMoveRect(p_context);
    // With the features shown the viewport has drawn these among them,
    // save a measurement kept in memory (a store that cannot be written).
    const bool bFeaturesShown = m_popt && m_popt->ShowUserFeaturesOnScreen();
    if (m_bMeasuringDistance && m_pufDrawing && (!bFeaturesShown || m_pufDrawing->Id() == 0))
        DrawViewFeature(p_context, m_pufDrawing);
    // The live capture feature is painted here only when the viewport is not drawing user features
    // itself.
    if (m_pufLiveCapture && !bFeaturesShown)
        DrawViewFeature(p_context, m_pufLiveCapture);
    // The capture position uses the same zero-easting test as the spot.
    if (m_wpointCapture.East() != 0)
        PaintCrossHair(p_context, m_wpointCapture.ProjectedPoint());

    if (m_fnPainted)
        m_fnPainted(true);
}

void OrografView::SayUnreadableTiles()
{
    if (m_bUnreadableTilesSaid || !m_pmvp || !m_pmvp->SourceMap())
        return;
    const std::string strTile = m_pmvp->SourceMap()->UnreadableTile();
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (strTile.empty() || !pSystem)
        return;
    // The flag is set before the timer starts, and nothing here clears it, so the message is
    // raised at most once per view.
    m_bUnreadableTilesSaid = true;
    // Not within the paint: a modal alert there would paint again inside it.
    m_timerUnreadableTiles = pSystem->CreateTimer();
    // The tile name is captured by value so it outlives this call. The timer is kept in a member
    // of the view.
    m_timerUnreadableTiles->Start(0, false, true, [this, strTile] {
        ShowAlert("Information", "Some map images could not be read whole; what could not be read is left blank. "
                                 "The first: " + strTile + ".");
    });
}

void OrografView::DrawViewFeature(platform::CGraphicsContext& p_context, CUserFeature* p_pFeature)
{
    if (p_pFeature)
        p_pFeature->Draw(m_pmvp, &p_context);
}

platform::CRect2D OrografView::SpotRect(CProjectedPoint p_pt, int p_nSize)
{
    // Without a 3D view or a viewport, ptClient keeps its default value.
    platform::CPoint2D ptClient;
    if (Is3DRunning())
        m_companions.p3D->ProjectedToClient(p_pt, ptClient);
    else if (m_pmvp)
        m_pmvp->ProjectedToClient(p_pt, ptClient);
    // The rectangle stays centred on the point. With p_nSize 10, half is 5, the origin is the
    // point minus 12, and the side is 24. The 7 is half of kSpotSize.
    const int nHalf = p_nSize / 2;
    return {ptClient.x - 7 - nHalf, ptClient.y - 7 - nHalf, static_cast<double>(kSpotSize + p_nSize),
            static_cast<double>(kSpotSize + p_nSize)};
}

void OrografView::PaintSpot(platform::CGraphicsContext& p_context, CProjectedPoint p_pt)
{
    const platform::CRect2D r = SpotRect(p_pt, 0);
    p_context.SaveGState();
    p_context.BeginPath();
    // Radius is half the width (7 for size 0). The circle is filled black and stroked red with a
    // third of the width.
    p_context.AddArc(r.MidX(), r.MidY(), r.size.width / 2, 0, 2 * kPi, false);
    p_context.SetStrokeColor({1, 0, 0, 1});
    p_context.SetFillColor({0, 0, 0, 1});
    p_context.SetLineWidth(r.size.width / 3);
    p_context.DrawPath(platform::EPathDrawingMode::kFillStroke);
    p_context.RestoreGState();
}

void OrografView::PaintCrossHair(platform::CGraphicsContext& p_context, CProjectedPoint p_pt)
{
    const platform::CRect2D r = SpotRect(p_pt, 0);
    const double dX = r.MidX();
    const double dY = r.MidY();
    const double dH = r.size.height;
    // Angles add the map bearing. x uses sine and y uses cosine. At bearing 0 with dH 14, 180
    // degrees gives (dX, dY − 28), 135 degrees about (dX + 9.9, dY − 9.9), and 225 degrees about
    // (dX − 9.9, dY − 9.9).
    auto End = [&](double p_dLength, int p_nDegrees) {
        const double dAngle = (m_nBearing + p_nDegrees) * kPi / 180;
        return platform::CPoint2D{dX + p_dLength * std::sin(dAngle), dY + p_dLength * std::cos(dAngle)};
    };
    const platform::CPoint2D aEnds[] = {End(2 * dH, 180), End(dH, 135), End(dH, 225)};
    // The options hold the colour as a BGR integer. Without options it is 0.
    const unsigned nColour = m_popt ? m_popt->CapturePointerColor() : 0;
    p_context.SaveGState();
    p_context.SetStrokeColor(platform::CColor::FromBGR(nColour, 1));
    p_context.SetLineWidth(r.size.width / 4);
    // A silent receiver: only a ring where it was last, no direction.
    if (m_bCaptureSilent) {
        p_context.BeginPath();
        p_context.AddArc(dX, dY, dH, 0, 2 * kPi, false);
        p_context.StrokePath();
        p_context.RestoreGState();
        return;
    }
    for (const platform::CPoint2D& pt : aEnds) {
        p_context.BeginPath();
        p_context.MoveToPoint(dX, dY);
        p_context.AddLineToPoint(pt.x, pt.y);
        p_context.StrokePath();
    }
    p_context.RestoreGState();
}

void OrografView::PaintLine(platform::CGraphicsContext& p_context)
{
    if (!m_pmvp)
        return;
    p_context.SetStrokeColor(HalfBlack());
    p_context.SetLineWidth(2);
    p_context.BeginPath();
    // The ends are already in context coordinates and are drawn without conversion.
    p_context.MoveToPoint(m_cgpointLineStart.x, m_cgpointLineStart.y);
    p_context.AddLineToPoint(m_cgpointLineEnd.x, m_cgpointLineEnd.y);
    p_context.StrokePath();
}

void OrografView::PaintMoveRect(platform::CGraphicsContext& p_context)
{
    if (!m_pmvp)
        return;
    const platform::CRect2D& r = m_cgrectMoving;
    p_context.SetStrokeColor(HalfBlack());
    p_context.SetLineWidth(2);
    p_context.BeginPath();
    // The four sides are drawn as one open path that returns to the origin, then stroked.
    p_context.MoveToPoint(r.origin.x, r.origin.y);
    p_context.AddLineToPoint(r.MaxX(), r.origin.y);
    p_context.AddLineToPoint(r.MaxX(), r.MaxY());
    p_context.AddLineToPoint(r.origin.x, r.MaxY());
    p_context.AddLineToPoint(r.origin.x, r.origin.y);
    p_context.StrokePath();
}

void OrografView::DrawSpotCircle(CProjectedPoint p_pt)
{
    // The 3D view draws the spot over its next frame.
    if (Is3DRunning()) {
        // In 3D only the point is stored. The 3D view is told the marks changed, and nothing is
        // invalidated here.
        m_gpointSpot = p_pt;
        m_companions.p3D->MarksChanged();
        return;
    }
    if (m_gpointSpot.East() != 0 && m_env.pHost)
        m_env.pHost->Invalidate(SpotRect(m_gpointSpot, kSpotMargin));
    m_gpointSpot = p_pt;
    if (m_gpointSpot.East() != 0 && m_env.pHost)
        m_env.pHost->Invalidate(SpotRect(m_gpointSpot, kSpotMargin));
}

void OrografView::ClearSpotCircle()
{
    if (m_gpointSpot.East() != 0 && m_env.pHost)
        m_env.pHost->Invalidate(SpotRect(m_gpointSpot, kSpotMargin));
    // Resets to the zero-easting value that Draw and DrawSpotCircle treat as "no spot".
    m_gpointSpot = CProjectedPoint(0, 0);
    if (Is3DRunning())
        m_companions.p3D->MarksChanged();
}

void OrografView::CheckViewResized()
{
    if (!m_env.pHost)
        return;
    const platform::CSize2D size = m_env.pHost->Size();
    // A zero or negative size, such as before layout, changes nothing.
    if (size.width <= 0 || size.height <= 0)
        return;
    // Updated on every valid call, even without a viewport.
    m_cgrectCurrentView = platform::CRect2D(0, 0, size.width, size.height);
    if (!m_pmvp)
        return;
    const platform::CRect2D rectViewPort = m_pmvp->CGViewPort();
    // The rest runs only when the size actually changed, so repeated paints do not reload
    // features.
    if (rectViewPort.size.width == size.width && rectViewPort.size.height == size.height)
        return;
    m_pmvp->SetCGViewPort(m_cgrectCurrentView);
    ReloadViewPortFeatures();
    if (m_env.pWindow)
        m_env.pWindow->SetStatusSegmentWidths(50 * size.width / 100, 50 * size.width / 100);
    m_env.pHost->InvalidateAll();
    // The window delivers mouse-moved events to the view again.
    m_env.pHost->SetMouseMovedEvents(true);
}
