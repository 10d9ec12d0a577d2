#pragma once
// GraphView: one profile chart in a tab of the track profile window. It
// paints the chart over the whole view, shows the tip of the track point
// under the mouse and offers a context menu there: go to the point, make a
// point feature at it, or split the line at it.

#include "app/ToolTipView.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/ViewHost.h"

#include <memory>

class CGraph;
class CSeries;
class CUserFeature;
class OrografView;

// What the chart view asks of the window that holds it.
class IGraphViewOwner {
public:
    virtual ~IGraphViewOwner() = default;
    // Every tab rebuilds the series of the feature from the stored one.
    virtual void RebuildSeries(int p_nId) = 0;
};

class GraphView : public platform::IViewDelegate {
public:
    // Pixels within which a track point is found.
    static constexpr double kTipOffset = 10;
    // The feature type of a new point feature (a place).
    static constexpr int kPlaceType = 6;

    // Becomes the host's delegate, with its tip over the host.
    explicit GraphView(platform::IViewHost* p_pHost);
    ~GraphView() override;
    GraphView(const GraphView&) = delete;
    GraphView& operator=(const GraphView&) = delete;

    // The chart passes to the view.
    void SetGraph(CGraph* p_pGraph);
    CGraph* Graph() const { return m_pgraph.get(); }
    void SetView(OrografView* p_pView) { m_pmvw = p_pView; }
    void SetController(IGraphViewOwner* p_pOwner) { m_dlgOwner = p_pOwner; }
    ToolTipView& ToolTip() { return m_ttv; }

    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty) override;
    void MouseMoved(const platform::SMouseEvent& p_event) override;
    void MouseEntered(const platform::SMouseEvent& p_event) override;
    void MouseExited(const platform::SMouseEvent& p_event) override;
    void RightMouseUp(const platform::SMouseEvent& p_event) override;

    void OnGoto();
    void OnNewPointFeature();
    void OnSplit();
    void HideToolTip() { m_ttv.HideToolTip(); }
    void ShowToolTip(CUserFeature* p_pFeature, platform::CPoint2D p_pt, const CWorldPoint& p_wpoint);
    // Refills the series of the feature from the stored feature.
    void RebuildSeries(int p_nId);

private:
    // The stored feature of the series (null: none), in the view's projection.
    CUserFeature* LoadFeature(int p_nId);
    // The track point in the view's current projection.
    CProjectedPoint ViewPoint(const CWorldPoint& p_wpoint) const;
    bool LocateContext(CWorldPoint& p_wpoint, CSeries*& p_pSeries);

    platform::IViewHost* m_pHost;
    std::unique_ptr<CGraph> m_pgraph;
    OrografView* m_pmvw = nullptr;
    platform::CPoint2D m_cgptContext;
    CWorldPoint m_wpointContext;
    ToolTipView m_ttv;
    IGraphViewOwner* m_dlgOwner = nullptr;
};
