#pragma once
// The print navigator: a square window over the map around the main view's
// centre at 24 metres a pixel, on which the user lays out the pages to
// print. Pages still to print are outlined in green, pages printed in this
// run in yellow; pages are added, dragged (snapping to the grid), turned,
// previewed, printed one or all, and cleared from a context menu.

#include "app/DialogController.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/ProjectedRect.h"
#include "mapdata/Scaling.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <memory>
#include <optional>

class CBaseOrografViewPort;
class CPreviewRectangles;
class COrografOptions;

// What the navigator asks of the main view's print services.
class INavigatorServices {
public:
    virtual ~INavigatorServices() = default;
    virtual CPreviewRectangles* PrintedRectangles() = 0;
    virtual CPreviewRectangles* ToPrintRectangles() = 0;
    // The options' printer page (imageable area, points) and orientation;
    // false when the printer is gone or the area is empty (after an alert).
    virtual bool DefaultPage(double& p_dWidth, double& p_dHeight, bool& p_bLandscape) = 0;
    // "Printed", "Cancelled" or "Failed", as the page went.
    enum class EPrinted { kPrinted, kCancelled, kFailed };
    virtual EPrinted PrintPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape, bool p_bShowPanel) = 0;
    virtual void PreviewPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape) = 0;
    virtual void RefreshPreviewPage(CProjectedPoint p_ptCenter, EScaling p_eScale, bool p_bLandscape) = 0;
    virtual void ScrollPreviewPage(CProjectedPoint p_ptOld, CProjectedPoint p_ptNew) = 0;
    virtual void ClosePreviewPage(CProjectedPoint p_ptCenter) = 0;
    virtual platform::IWindow* MainWindow() = 0;
};

class PrintPreviewNavigatorView : public platform::IViewDelegate {
public:
    static constexpr double kMetresPerPixel = 24;

    PrintPreviewNavigatorView();
    ~PrintPreviewNavigatorView() override;

    void SetParentView(INavigatorServices* p_pServices) { m_pServices = p_pServices; }
    void SetHost(platform::IViewHost* p_pHost);
    void SetScale(EScaling p_eScale) { m_sc = p_eScale; }
    // Builds the navigator's viewport and its first page at the centre;
    // false when the printer has no page (nothing built).
    bool CreateViewPort(CBaseOrografViewPort* p_pSource, CProjectedPoint p_ptCenter, EScaling p_eScale);
    // Follows the main view's centre.
    void SetCenter(const CProjectedPoint* p_ppt);
    // The snapped page rectangle centred on a point.
    CProjectedRect ProjectedRect(CProjectedPoint p_pt) const;
    CProjectedRect Snap(CProjectedRect p_rect) const;
    void InvalidateRect(CProjectedRect p_rect);
    void InvalidateClientRect(const platform::CRect2D& p_rect);

    // The context menu's items at a view point (y up), its commands by
    // selector (the page under the last context point).
    std::vector<platform::SMenuItem> GetContextMenu(platform::CPoint2D p_pt);
    void DoCommand(const std::string& p_strSelector);
    void PrintRect(int p_i, bool p_bShowPanel, INavigatorServices::EPrinted* p_pe = nullptr);
    void OnPrintThis();
    void OnPrintAll();
    void OnPreviewThis();
    void OnDeleteThis();
    void OnToggleLandscape();
    void OnNew();
    void OnClearAll();

    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty) override;
    void MouseDown(const platform::SMouseEvent& p_event) override;
    void MouseDragged(const platform::SMouseEvent& p_event) override;
    void MouseUp(const platform::SMouseEvent& p_event) override;
    void RightMouseUp(const platform::SMouseEvent& p_event) override;
    void ViewResized() override;
    // Told after each resize (the window keeps its shape).
    void SetResizedHandler(std::function<void()> p_f) { m_resized = std::move(p_f); }

    CBaseOrografViewPort* ViewPort() const { return m_pmvp.get(); }
    double ScaleX() const { return m_dScaleX; }
    double ScaleY() const { return m_dScaleY; }
    platform::CSize2D DefaultPageImage() const { return m_nssizeDefaultPageImage; }
    bool LandscapeDefault() const { return m_bLandscapeDefault; }
    EScaling Scale() const { return m_sc; }
    CProjectedPoint ContextPoint() const { return m_gpointContext; }
    bool Moving() const { return m_bMoving; }

private:
    // The view's size over the viewport's, for every size the view takes.
    void UpdateScales();
    CProjectedPoint ToMap(platform::CPoint2D p_pt) const;
    // The first to-print page holding the context point, or -1.
    int ContextPage() const;

    std::unique_ptr<CBaseOrografViewPort> m_pmvp;
    EScaling m_sc = eScaling100;
    CProjectedPoint m_gpointContext;
    // The main view's print services: its page lists, printing and previews.
    INavigatorServices* m_pServices = nullptr;
    platform::CSize2D m_nssizeDefaultPageImage;
    bool m_bLandscapeDefault = false;
    double m_dScaleX = 1;
    double m_dScaleY = 1;
    platform::CRect2D m_cgrectMoving;
    platform::CPoint2D m_cgptMoving;
    bool m_bMoving = false;
    int m_iMoving = -1;
    platform::IViewHost* m_pHost = nullptr;
    std::function<void()> m_resized;
};

class PrintPreviewNavigatorDialog : public DialogController {
public:
    static constexpr const char* kLayout = "PrintPreviewNavigatorDialog";
    static constexpr const char* kNavigatorView = "navigatorView";
    static constexpr const char* kState = "PreviewNavigator";

    void SetView(INavigatorServices* p_pServices, IDialogClosingListener* p_pListener)
    {
        m_pServices = p_pServices;
        m_pListener = p_pListener;
    }
    void CreateViewPort(CBaseOrografViewPort* p_pSource, CProjectedPoint p_ptCenter, EScaling p_eScale);
    void SetCenter(CProjectedPoint p_pt);
    void SetScale(EScaling p_eScale);
    // Whether the navigator was built (a printer page exists).
    bool Built() const { return m_bBuilt; }
    PrintPreviewNavigatorView& View() { return m_view; }

    std::string AutoSaveName() override { return ""; }
    void LoadDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void LoadData();
    void SaveData();

private:
    void KeepSquare();

    PrintPreviewNavigatorView m_view;
    INavigatorServices* m_pServices = nullptr;
    IDialogClosingListener* m_pListener = nullptr;
    CBaseOrografViewPort* m_pmvp = nullptr;
    CProjectedPoint m_gpointCenter;
    EScaling m_sc = eScaling100;
    bool m_bBuilt = false;
    bool m_bKeepingShape = false;
};
