#pragma once
// OverviewDialog: the modeless overview window of the main view. It holds an
// OverviewView whose clicks move the main map; the view tells it the map's
// centre. When its window closes it tells the view.

#include "app/DialogController.h"
#include "app/OverviewView.h"

#include <string>

class OrografView;

class OverviewDialog : public DialogController {
public:
    static constexpr const char* kLayout = "OverViewDialog";
    // The overview view's host in the layout.
    static constexpr const char* kViewName = "m_pvwOverview";
    // The name its frame is kept under.
    static constexpr const char* kAutosaveName = "OverviewDialog";

    // Makes the window and puts the overview view into its host.
    bool Create(const std::string& p_strNib, platform::IWindow* p_pParent);
    // The view clicks go to, and who hears of the window closing.
    void SetView(OrografView* p_pView);
    void SetListener(IDialogClosingListener* p_pListener) { m_pListener = p_pListener; }
    void SetPosition(CWorldPoint p_wpt) { m_pvwOverview.SetPosition(p_wpt); }
    OverviewView& View() { return m_pvwOverview; }

    std::string AutoSaveName() override { return kAutosaveName; }
    void SaveDialogData(bool p_bOk) override;

private:
    OverviewView m_pvwOverview;
    OrografView* m_pmvw = nullptr;
    IDialogClosingListener* m_pListener = nullptr;
};
