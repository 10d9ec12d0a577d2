#pragma once
// PrintPreviewDialog: a window showing one printed page exactly as it would
// print, the page laid out for the screen filling its content, the window
// keeping the page's shape. It remembers its frame per orientation
// ("MapPreviewPortrait", "MapPreviewLandscape").

#include "app/DialogController.h"
#include "printing/PrintedMapView.h"
#include "platform/ui/ViewHost.h"

#include <vector>

class CBaseOrografViewPort;
class CMemoryTable;
class CStateManager;

class PrintPreviewDialog : public DialogController, public platform::IViewDelegate {
public:
    static constexpr const char* kLayout = "PrintPreviewDialog";
    static constexpr const char* kPageView = "pageView";

    PrintPreviewDialog();
    ~PrintPreviewDialog() override;

    // Told when the window closes (the print commands).
    void SetView(IDialogClosingListener* p_pListener) { m_pClosingListener = p_pListener; }
    // The page to lay out when the window is made.
    void CreatePrinterViewPort(bool p_b3D, CProjectedPoint p_ptCenter, EScaling p_eScale, CMemoryTable* p_pSheets,
                               CBaseOrografViewPort* p_pSource);
    // Moves a 2D page to a new centre.
    void SetCenter(CProjectedPoint p_pt);
    CProjectedPoint Center() const { return m_gpointCenter; }
    // A 3D page renders again from the 3D view's last camera.
    void Refresh3D();
    // How the layout went when the window was made.
    PrintedMapView::ELayout Layout() const { return m_eLayout; }
    PrintedMapView& Page() { return m_page; }
    platform::IViewHost* Host() const { return m_pHost; }

    std::string AutoSaveName() override { return ""; }
    void LoadDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void LoadData();
    void SaveData();
    // The state of the page's orientation.
    const char* StateName() const;

    // The page view.
    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty) override;
    // Keeps the page's shape: the height follows the width.
    void ViewResized() override;

private:
    PrintedMapView m_page;
    IDialogClosingListener* m_pClosingListener = nullptr;
    platform::CSize2D m_nssize;
    CBaseOrografViewPort* m_pmvpSource = nullptr;
    CProjectedPoint m_gpointCenter;
    EScaling m_scl = eScaling100;
    CMemoryTable* m_pmtSheets = nullptr;
    bool m_b3D = false;
    PrintedMapView::ELayout m_eLayout = PrintedMapView::ELayout::kNoPrinter;
    platform::IViewHost* m_pHost = nullptr;
    bool m_bKeepingShape = false;
};

// A window's frame state ("Width", "Left", "Bottom"; left and bottom y up
// from the bottom of the first screen) as a content frame on the screens
// (y down): at most a screen in size, the shape (width, height) kept, moved
// onto a screen.
platform::SFrame FrameFromState(int p_nWidth, int p_nLeft, int p_nBottom, platform::CSize2D p_sizeShape,
                                const std::vector<platform::SFrame>& p_aScreens);
// The content frame a print window opens with, from its state in the store:
// the saved width, place and the shape; the page width (or the given one)
// at the screen's bottom-left when the state has no width (or one below 1);
// p_dFirstWidth when there is no state.
platform::SFrame LoadFrameState(CStateManager* p_psm, const char* p_szState, platform::CSize2D p_sizeShape,
                                double p_dPageWidth, double p_dFirstWidth);
// A resized window whose height no longer follows its width with the shape
// gets that height; p_bKeeping is set meanwhile (the resize it causes).
void KeepWindowShape(platform::IDialogWindow* p_pWindow, platform::CSize2D p_sizeShape, bool& p_bKeeping);
// Writes "Width", "Left" and "Bottom" of a content frame into the state.
void SaveFrameState(CStateManager* p_psm, const char* p_szState, const platform::SFrame& p_frame);
