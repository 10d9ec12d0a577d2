#pragma once
// ConvertTrackToNavRouteDialog: asks how a track becomes a navigation route:
// the most waypoints (2 to 1000), the deviation from the track each leg may
// have (metres, 1 to 1000) and whether the waypoints' names show on the map.
// The two numbers start as the caller sets them, the check box unchecked.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"

#include <string>

class ConvertTrackToNavRouteDialog : public DialogController, public IConvertTrackToNavRouteDialog {
public:
    static constexpr const char* kLayout = "ConvertTrackToNavRouteDialog";
    static constexpr int kMinPoints = 2;
    static constexpr int kMaxPoints = 1000;
    static constexpr int kMinDeviation = 1;
    static constexpr int kMaxDeviation = 1000;

    void SetTrackConvertMaxPoints(int p_n) override { m_nMaxPoints = p_n; }
    void SetTrackConvertTargetDeviation(int p_n) override { m_nTargetDeviation = p_n; }
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    int TrackConvertMaxPoints() const override { return m_nMaxPoints; }
    int TrackConvertTargetDeviation() const override { return m_nTargetDeviation; }
    bool ShowPointNames() const override { return m_bShowPointNames; }

    std::string AutoSaveName() override { return kLayout; }
    std::string HelpPage() override { return "ConvertToNavRoute"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

private:
    // The range check, with 0 and an empty field refused too.
    bool ValidateInRange(const char* p_szField, int p_nMin, int p_nMax);

    int m_nMaxPoints = 0;
    int m_nTargetDeviation = 0;
    bool m_bShowPointNames = false;
};
