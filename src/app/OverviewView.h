#pragma once
// OverviewView: a small picture of the whole country ("/Overview.png", which
// spans a fixed rectangle of NZMG metres) with a red spot at a position.
// Clicking it moves the main map there, when it has a main view; the search
// dialogs show it without one. It draws through its view host (y up).

#include "geodesy/ProjectedPoint.h"
#include "geodesy/WorldPoint.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewHost.h"

#include <functional>
#include <optional>

class OrografView;

class OverviewView : public platform::IViewDelegate {
public:
    // The NZMG rectangle the picture spans.
    static constexpr int kWest = 2000000;
    static constexpr int kEastSpan = 1040000;
    static constexpr int kNorth = 6800000;
    static constexpr int kNorthSpan = 1500000;
    // The spot's radius; its rectangle is twice that wide and high.
    static constexpr int kSpotRadius = 4;

    // Loads the picture once; without a readable one only the spot is drawn.
    OverviewView();
    ~OverviewView() override;
    OverviewView(const OverviewView&) = delete;
    OverviewView& operator=(const OverviewView&) = delete;

    // The host it draws into and takes clicks from (not owned).
    void SetHost(platform::IViewHost* p_pHost);
    // Where clicks go; null: clicks do nothing.
    void SetView(OrografView* p_pView);
    // What a click calls with the clicked NZMG position (the view's
    // GotoWorldPoint once it has a view).
    void SetClickHandler(std::function<void(CWorldPoint)> p_fn) { m_fnClick = std::move(p_fn); }

    // Moves the spot to a position (converted to NZMG; one that cannot be
    // converted lies at 0, 0, outside the picture).
    void SetPosition(CWorldPoint p_wpt);
    // Moves the spot to an NZMG position.
    void SetProjectedPoint(CProjectedPoint p_pt);
    // The spot's rectangle (view points, y up) at the host's size now: all
    // zeros before a position.
    platform::CRect2D SpotRect() const;
    // What drawing a spot at the rectangle may colour, stroke and
    // antialiasing included: the part to redraw when it moves.
    static platform::CRect2D DrawnRect(const platform::CRect2D& p_rectSpot);
    const platform::CImage& Picture() const { return m_cgimg; }

    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty) override;
    void MouseDown(const platform::SMouseEvent& p_event) override;

private:
    platform::CSize2D Size() const;

    platform::IViewHost* m_pHost = nullptr;
    std::function<void(CWorldPoint)> m_fnClick;
    platform::CImage m_cgimg;
    // The spot's NZMG position: the host may change its size after it is
    // set (a dialog's view is laid out when the dialog shows).
    std::optional<CProjectedPoint> m_ptSpot;
};
