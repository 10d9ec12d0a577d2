#include "app/OverviewView.h"

#include "app/OrografView.h"
#include "foundation/SystemUtilities.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>
#include <memory>

OverviewView::OverviewView()
{
    std::unique_ptr<CAsciiString> pstrResources(GetResourcePath());
    QImage image(QString::fromUtf8(static_cast<const char*>(*pstrResources)) + "/Overview.png", "PNG");
    m_cgimg = platform::CImage(std::move(image));
    m_cgimg.SetShouldInterpolate(true);
}

OverviewView::~OverviewView()
{
    if (m_pHost)
        m_pHost->SetDelegate(nullptr);
}

void OverviewView::SetHost(platform::IViewHost* p_pHost)
{
    if (m_pHost)
        m_pHost->SetDelegate(nullptr);
    m_pHost = p_pHost;
    if (m_pHost) {
        m_pHost->SetDelegate(this);
        m_pHost->InvalidateAll();
    }
}

void OverviewView::SetView(OrografView* p_pView)
{
    if (p_pView)
        m_fnClick = [p_pView](CWorldPoint p_wpt) { p_pView->GotoWorldPoint(p_wpt); };
    else
        m_fnClick = nullptr;
}

platform::CSize2D OverviewView::Size() const
{
    return m_pHost ? m_pHost->Size() : platform::CSize2D{};
}

void OverviewView::SetPosition(CWorldPoint p_wpt)
{
    p_wpt.SetProjection(eProjNZMG);
    SetProjectedPoint(p_wpt.ProjectedPoint());
}

void OverviewView::SetProjectedPoint(CProjectedPoint p_pt)
{
    // The old spot, and the new one, with room for the stroke.
    if (m_pHost)
        m_pHost->Invalidate(DrawnRect(SpotRect()));
    m_ptSpot = p_pt;
    if (m_pHost)
        m_pHost->Invalidate(DrawnRect(SpotRect()));
}

platform::CRect2D OverviewView::SpotRect() const
{
    if (!m_ptSpot)
        return {};
    const platform::CSize2D size = Size();
    const double dW = size.width;
    const double dH = size.height;
    const int x = static_cast<int>((static_cast<double>(m_ptSpot->East()) - kWest) / kEastSpan * dW);
    const int y =
        static_cast<int>(dH - static_cast<int>((kNorth - static_cast<double>(m_ptSpot->North())) / kNorthSpan * dH));
    const double dSide = 2 * kSpotRadius;
    // Centred on the position: a click on the spot's middle goes back there.
    return {{static_cast<double>(x) - kSpotRadius, static_cast<double>(y) - kSpotRadius}, {dSide, dSide}};
}

platform::CRect2D OverviewView::DrawnRect(const platform::CRect2D& p_rectSpot)
{
    // The stroke (a line of 1 around the circle) reaches half a pixel past
    // the spot's rectangle on every side, and its antialiased edge colours
    // the whole pixel there: one pixel more on the left and at the bottom,
    // and the room of 5 up and to the right kept as it was.
    return {{p_rectSpot.origin.x - 1, p_rectSpot.origin.y - 1},
            {p_rectSpot.size.width + 6, p_rectSpot.size.height + 6}};
}

void OverviewView::Draw(platform::CGraphicsContext& p_context, const platform::CRect2D&)
{
    const platform::CSize2D size = Size();
    if (!m_cgimg.IsNull())
        p_context.DrawImage({{0, 0}, size}, m_cgimg);
    p_context.SaveGState();
    const platform::CRect2D rectSpot = SpotRect();
    const double dRadius = rectSpot.size.width / 2;
    p_context.BeginPath();
    p_context.AddArc(rectSpot.origin.x + dRadius, rectSpot.origin.y + rectSpot.size.height / 2, dRadius, 0,
                     6.28318530718, false);
    const platform::CColor red{1, 0, 0, 1};
    p_context.SetFillColor(red);
    p_context.SetStrokeColor(red);
    p_context.SetLineWidth(1);
    p_context.DrawPath(platform::EPathDrawingMode::kFillStroke);
    p_context.RestoreGState();
}

void OverviewView::MouseDown(const platform::SMouseEvent& p_event)
{
    if (!m_fnClick)
        return;
    const platform::CSize2D size = Size();
    if (size.width <= 0 || size.height <= 0)
        return;
    const int nEast = static_cast<int>(p_event.point.x / size.width * kEastSpan + kWest);
    const int nNorth = static_cast<int>(kNorth - (size.height - p_event.point.y) / size.height * kNorthSpan);
    CWorldPoint wpt;
    if (!wpt.SetFromProjectedCoordinates(nEast, nNorth, 0, 0, eProjNZMG))
        return;
    m_fnClick(wpt);
}
