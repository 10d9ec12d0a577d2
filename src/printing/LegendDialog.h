#pragma once
// LegendDialog: the legend window. It shows a legend series scaled to the
// width of its content, keeps the legend's shape when resized, and keeps its
// own frame in the state "Legend" ("Width", "Left", "Bottom").

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "platform/ui/ViewHost.h"
#include "printing/LegendView.h"

#include <memory>

class LegendDialog : public DialogController, public ILegendDialog, public platform::IViewDelegate {
public:
    static constexpr const char* kLayout = "LegendDialog";
    static constexpr const char* kLegendView = "legendView";
    static constexpr const char* kState = "Legend";
    // The content's first size and its shape.
    static constexpr double kContentWidth = 256;
    static constexpr double kContentHeight = 470;

    LegendDialog();
    ~LegendDialog() override;

    // ILegendDialog
    void SetTitle(const std::string& p_strTitle) override { DialogController::SetTitle(p_strTitle); }
    void SetView(OrografView* p_pView) override;
    void SetDontAutoRelease(bool p_b) override { DialogController::SetDontAutoRelease(p_b); }
    bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::Create(p_strNib, p_pParent);
    }
    void Show(bool p_bShow) override { DialogController::Show(p_bShow); }
    // Keeps the series; forwards to the view and redraws.
    void SetupViewPort(std::unique_ptr<CSourceMap> p_psmapLegend, COrografOptions* p_popt) override;
    std::string LegendName() const override;
    DialogController* Controller() override { return this; }

    // Prints the view when it was prepared for printing (it never is here).
    void PrintLegend();

    std::string AutoSaveName() override { return ""; }
    void LoadDialogData() override;
    // Saves the state, then tells the main view.
    void SaveDialogData(bool p_bOk) override;
    void LoadData();
    void SaveData();

    // The legend view.
    void Draw(platform::CGraphicsContext& p_context, const platform::CRect2D& p_rectDirty) override;
    // The window system locks no shape: the height follows the width.
    void ViewResized() override;

    LegendView& View() { return m_mvwLegend; }
    platform::IViewHost* Host() const { return m_pHost; }
    CSourceMap* Series() const { return m_psmapLegend.get(); }

private:
    platform::CSize2D m_nssize{kContentWidth, kContentHeight};
    LegendView m_mvwLegend;
    IDialogClosingListener* m_pClosingListener = nullptr;
    // The legend series drawn; the viewports point into it.
    std::unique_ptr<CSourceMap> m_psmapLegend;
    platform::IViewHost* m_pHost = nullptr;
    bool m_bKeepingShape = false;
};
