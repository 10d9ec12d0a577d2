#pragma once
// TrackProfileDialog: the modeless window of the profiles of lines, one
// chart a tab (altitude, speed and distance against distance or time), one
// series a feature. Its view owns it and hears of its closing.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "dialogs/GraphView.h"

#include <memory>
#include <vector>

class CGraph;

class TrackProfileDialog : public DialogController, public ITrackProfileDialog, public IGraphViewOwner {
public:
    static constexpr const char* kLayout = "TrackProfileDialog";

    void SetView(OrografView* p_pView) override { m_pmvw = p_pView; }
    void SetDontAutoRelease(bool p_b) override { DialogController::SetDontAutoRelease(p_b); }
    bool Create(const std::string& p_strNib, platform::IWindow* p_pParent) override;
    void CreateTrackProfiles(CDatabaseObjectCollection* p_pFeatures) override;
    void Show(bool p_bShow) override { DialogController::Show(p_bShow); }
    DialogController* Controller() override { return this; }

    // A tab with the chart (which passes to its view).
    void AddGraph(CGraph* p_pGraph, const char* p_szTitle);
    void RebuildSeries(int p_nId) override;

    std::string AutoSaveName() override { return kLayout; }
    void SaveDialogData(bool p_bOk) override;

    int TabCount() const { return static_cast<int>(m_apViews.size()); }
    GraphView* Tab(int p_i) const { return m_apViews.at(static_cast<size_t>(p_i)).get(); }

private:
    OrografView* m_pmvw = nullptr;
    platform::ITabView* m_tabview = nullptr;
    std::vector<std::unique_ptr<GraphView>> m_apViews;
};
