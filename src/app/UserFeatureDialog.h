#pragma once
// UserFeatureDialog: the property dialog of a point, a track or a navigation
// route (one layout, titled by the kind). It shows the feature's name, short
// name, description, groups and whether it is hidden on screen, and writes
// them back into the feature on OK only. A stored feature is first recorded
// for undo as an edit; the groups chosen are kept for the next new feature.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"

#include <string>

class UserFeatureDialog : public DialogController, public IUserFeatureDialog {
public:
    // Where the groups chosen are kept ("Group1", "Group2").
    static constexpr const char* kState = "UserFeatureDialog";

    void SetUserFeature(CUserFeature* p_pFeature) override { m_pFeature = p_pFeature; }
    void SetView(OrografView* p_pView) override { m_pView = p_pView; }
    // p_strNib names the kind: "PointFeatureDialog", "TrackFeatureDialog" or
    // "NavRouteFeatureDialog"; false at once without a feature.
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override;

    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

private:
    CUserFeature* m_pFeature = nullptr;
    OrografView* m_pView = nullptr;
};
