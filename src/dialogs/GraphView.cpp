/*
 * GraphView links a view host to one chart. It makes itself the host's delegate, paints the chart
 * over the host's whole size, and turns mouse positions into track points through CGraph::Locate,
 * which works only after a Draw. Mouse moves show a tip for the located point's feature. A right
 * click stores its position so that each menu action (go to, new point feature, split) locates the
 * same point again. Features are loaded by series id and matched to the viewport's projection.
 * After a split, the owner (or this view alone) refills the series from the stored path.
 */
#include "dialogs/GraphView.h"

#include "app/OrografView.h"
#include "dialogs/Graph.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureRef.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/WindowSystem.h"

#include <QWidget>

namespace {

constexpr double kToolTipFactor = 0.4f;

}  // namespace

GraphView::GraphView(platform::IViewHost* p_pHost) : m_pHost(p_pHost)
{
    // The tip belongs to the host; a Qt tip surface is attached only when the host is a QWidget.
    m_ttv.SetParent(p_pHost);
    m_ttv.SetMaxSizeFactor(static_cast<float>(kToolTipFactor));
    if (auto* pWidget = dynamic_cast<QWidget*>(p_pHost))
        m_ttv.SetSurface(NewQtToolTipSurface(pWidget));
    // The destructor clears this registration, so the host never calls back into a destroyed view.
    if (m_pHost)
        m_pHost->SetDelegate(this);
}

GraphView::~GraphView()
{
    if (m_pHost)
        m_pHost->SetDelegate(nullptr);
}

void GraphView::SetGraph(CGraph* p_pGraph)
{
    m_pgraph.reset(p_pGraph);
}

void GraphView::Draw(platform::CGraphicsContext& p_context, const platform::CRect2D&)
{
    p_context.SetInterpolationQuality(platform::EInterpolation::kHigh);
    // The chart always gets the full host rectangle from the origin, whatever the dirty rectangle,
    // so Locate measures against the same layout the user sees.
    if (m_pgraph && m_pHost)
        m_pgraph->Draw(&p_context, platform::CRect2D({0, 0}, m_pHost->Size()));
    // Mouse-moved events start once a painting exists, because Locate finds nothing before the
    // first Draw.
    if (m_pHost)
        m_pHost->SetMouseMovedEvents(true);
}

void GraphView::MouseEntered(const platform::SMouseEvent&)
{
    if (m_pHost)
        m_pHost->SetMouseMovedEvents(true);
}

// Mouse-moved events run only while the mouse is inside the view.
void GraphView::MouseExited(const platform::SMouseEvent&)
{
    if (m_pHost)
        m_pHost->SetMouseMovedEvents(false);
}

CUserFeature* GraphView::LoadFeature(int p_nId)
{
    // Ids of zero or below have no stored feature, so only positive ids reach the unsigned cast.
    if (!m_pmvw || !m_pmvw->ObjectManager() || p_nId <= 0)
        return nullptr;
    CUserFeature* pFeature = m_pmvw->ObjectManager()->UserFeatureFactory(static_cast<uint32_t>(p_nId));
    // The feature is matched to the viewport's projection before its path or tip text is used;
    // callers hold the result in a TFeatureRef.
    if (pFeature && m_pmvw->ViewPort())
        m_pmvw->ViewPort()->MatchProjection(pFeature);
    return pFeature;
}

CProjectedPoint GraphView::ViewPoint(const CWorldPoint& p_wpoint) const
{
    CWorldPoint wpoint = p_wpoint;
    // A projection of 0 leaves the point in its own projection.
    if (m_pmvw && m_pmvw->Projection() != 0)
        wpoint.SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
    return wpoint.ProjectedPoint();
}

void GraphView::MouseMoved(const platform::SMouseEvent& p_event)
{
    CWorldPoint wpoint;
    CSeries* pSeries = nullptr;
    // Failing to locate means no chart, no Draw yet, or no point within range; the tip is hidden
    // in each case.
    if (!m_pgraph || !m_pgraph->Locate(p_event.point, wpoint, pSeries)) {
        HideToolTip();
        return;
    }
    TFeatureRef feature{LoadFeature(pSeries->Id())};
    if (!feature)
        return;
    ShowToolTip(feature.get(), p_event.point, wpoint);
}

void GraphView::ShowToolTip(CUserFeature* p_pFeature, platform::CPoint2D p_pt, const CWorldPoint& p_wpoint)
{
    if (!p_pFeature || !m_pmvw)
        return;
    std::unique_ptr<CAsciiString> pText(p_pFeature->ToolTipText(ViewPoint(p_wpoint), m_pmvw->Options()));
    // A null text still updates the tip, as an empty string.
    m_ttv.SetToolTipText(pText ? static_cast<const char*>(*pText) : "");
    // The tip sits kTipOffset (10) pixels right of the mouse, at the same height.
    m_ttv.ShowToolTip({p_pt.x + kTipOffset, p_pt.y});
}

bool GraphView::LocateContext(CWorldPoint& p_wpoint, CSeries*& p_pSeries)
{
    // Locating again at the stored right-click position keeps each menu action on the point that
    // was under the click, however the mouse has moved since.
    return m_pgraph && m_pgraph->Locate(m_cgptContext, p_wpoint, p_pSeries);
}

void GraphView::RightMouseUp(const platform::SMouseEvent& p_event)
{
    HideToolTip();
    // The position is stored before locating, so the later menu actions use this click even when
    // the locate here fails.
    m_cgptContext = p_event.point;
    CSeries* pSeries = nullptr;
    if (!LocateContext(m_wpointContext, pSeries))
        return;
    std::vector<platform::SMenuItem> aItems;
    auto item = [](const char* p_szTitle, const char* p_szSelector) {
        platform::SMenuItem menuItem;
        menuItem.strTitle = p_szTitle;
        menuItem.strSelector = p_szSelector;
        menuItem.nKeyModifiers = 0;
        return menuItem;
    };
    aItems.push_back(item("Go to", "OnGoto:"));
    aItems.push_back(item("New point feature", "OnNewPointFeature:"));
    {
        // The feature is loaded only to decide whether Split is offered, and it is released at the
        // end of this block, before the menu opens.
        TFeatureRef feature{LoadFeature(pSeries->Id())};
        if (feature && feature->CanDraw())
            aItems.push_back(item("Split", "OnSplit:"));
    }
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pHost)
        return;
    const std::optional<platform::SMenuItem> chosen =
        pSystem->Menus().PopUp(aItems, m_pHost->ToScreen(p_event.point), nullptr);
    // An empty result means the menu was dismissed.
    if (!chosen)
        return;
    if (chosen->strSelector == "OnGoto:")
        OnGoto();
    else if (chosen->strSelector == "OnNewPointFeature:")
        OnNewPointFeature();
    else if (chosen->strSelector == "OnSplit:")
        OnSplit();
}

void GraphView::OnGoto()
{
    CWorldPoint wpoint;
    CSeries* pSeries = nullptr;
    if (!m_pmvw || !LocateContext(wpoint, pSeries))
        return;
    m_pmvw->Goto(ViewPoint(wpoint));
}

void GraphView::OnNewPointFeature()
{
    CWorldPoint wpoint;
    CSeries* pSeries = nullptr;
    if (!m_pmvw || !LocateContext(wpoint, pSeries))
        return;
    m_pmvw->Goto(ViewPoint(wpoint));
    // The map moves to the point first; then the point is set to the view's projection and becomes
    // a new place-type feature.
    if (m_pmvw->Projection() != 0)
        wpoint.SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
    m_pmvw->NewPointFeature(wpoint, kPlaceType);
}

void GraphView::OnSplit()
{
    CWorldPoint wpoint;
    CSeries* pSeries = nullptr;
    if (!m_pmvw || !LocateContext(wpoint, pSeries))
        return;
    const int nId = pSeries->Id();
    TFeatureRef feature{LoadFeature(nId)};
    if (!feature)
        return;
    m_pmvw->Split(feature.get(), ViewPoint(wpoint));
    // An owner rebuilds the feature's series in every tab; without one, only this view's series is
    // refilled.
    if (m_dlgOwner)
        m_dlgOwner->RebuildSeries(nId);
    else
        RebuildSeries(nId);
}

void GraphView::RebuildSeries(int p_nId)
{
    CSeries* pSeries = m_pgraph ? m_pgraph->SeriesById(p_nId) : nullptr;
    if (!pSeries || !m_pmvw)
        return;
    TFeatureRef feature{LoadFeature(p_nId)};
    if (!feature)
        return;
    // The path is a value copy, so the time sort below leaves the stored feature's path unchanged.
    CWorldPath path = *feature->Path();
    // The time charts were built from the path in time order.
    if (pSeries->PathGraphType() != pgtAltitudeDistance && path.TimeSequenced())
        path.SortAscendingTime();
    // The old points are dropped first because AddToGraph appends.
    pSeries->Clear();
    m_pgraph->AddToGraph(&path, pSeries, pSeries->PathGraphType(), m_pmvw->Options());
    if (m_pHost)
        m_pHost->InvalidateAll();
}
