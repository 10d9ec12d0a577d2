#pragma once
// LegendView: draws a legend series (a picture of a series' symbols, stored
// as a small raster series of its own) on screen, scaled to the width of its
// window, or prints it on one portrait page of the map printer, centred and
// as large as the printable area allows.

#include "geodesy/ProjectedRect.h"
#include "platform/geometry/Rect2D.h"
#include "platform/ui/Services.h"
#include "platform/ui/ViewHost.h"

#include <memory>
#include <string>

class COrografOptions;
class COrografViewPort;
class CSourceMap;

namespace platform {
class IWindow;
}

class LegendView {
public:
    // The legend picture in points before scaling, and its shape on paper.
    static constexpr double kWidth = 512;
    static constexpr double kHeight = 940;
    static constexpr double kWidthToHeight = 0.5446808510638298;
    // The picture's height in tiles of the series (940 / 512).
    static constexpr double kTilesHigh = 1.8359375;
    static constexpr const char* kJobTitle = "Legend";

    LegendView();
    ~LegendView();
    LegendView(const LegendView&) = delete;
    LegendView& operator=(const LegendView&) = delete;

    // The screen viewport on the series (not owned) with the options.
    void SetupViewPort(CSourceMap* p_psmap, COrografOptions* p_popt);
    // The print viewport and print settings on the options' map printer and
    // paper, portrait; false (after an "Error" alert) when that printer has
    // no such paper or no printable area.
    bool CreatePrinterViewPort(CSourceMap* p_psmap, COrografOptions* p_popt);
    // Prints a view with a print viewport, then lets the screen viewport
    // go; without a print viewport nothing happens.
    void PrintLegend(platform::IWindow* p_pParent, bool p_bFlag);
    // The print panel, then one page; true when the page was printed.
    bool PrintMap(platform::IWindow* p_pParent, bool p_bFlag);
    const char* printJobTitle() const { return kJobTitle; }

    // Draws the dirty rectangle (view points, y up): the print viewport
    // when there is one, else the screen viewport scaled by the view's
    // width (p_dViewWidth, 0 outside a window) over 512.
    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty, double p_dViewWidth);
    // A printed page: its user space is the printable area's.
    bool DrawPage(platform::CGraphicsContext& p_context);

    COrografViewPort* ScreenViewPort() const { return m_pmvpLegend.get(); }
    COrografViewPort* PrintViewPort() const { return m_pmvpPrintLegend.get(); }
    const platform::SPrintSetup& PrintSetup() const { return m_setup; }
    const platform::SPageArea& PageArea() const { return m_area; }
    // The legend's rectangle: x from the paper's edge when the legend is as
    // high as the area, else from the area's; y from the area's bottom.
    platform::CRect2D LegendRect() const { return m_rectLegend; }
    // The view's frame on the paper (points, y up from the paper's bottom).
    platform::CRect2D Frame() const { return m_rectFrame; }
    CProjectedRect PrintedMapRect() const { return m_grectPrinted; }
    bool PrintSucceeded() const { return m_bPrinted; }

private:
    // The print settings of the options: printer, paper, portrait.
    void CreatePrintInfo();
    // The printable area of the print settings; false when there is none.
    bool SetPrintInfoPaperBounds();
    // The legend laid out on the printable area.
    bool LayOutPage();
    void ShowError() const;
    // Places a viewport on the legend: its corner at the series' origin.
    void PlaceViewPort(COrografViewPort& p_view) const;

    std::unique_ptr<COrografViewPort> m_pmvpLegend;
    std::unique_ptr<COrografViewPort> m_pmvpPrintLegend;
    CSourceMap* m_psmap = nullptr;
    CProjectedRect m_grectPrinted;
    COrografOptions* m_popt = nullptr;
    platform::SPrintSetup m_setup;
    platform::SPageArea m_area;
    platform::CRect2D m_rectLegend;
    platform::CRect2D m_rectFrame;
    bool m_bPrinted = false;
};
