#pragma once
// ProximityDialog: asks the radius, in whole kilometres, of the nearby-features
// commands. The radius typed last is remembered in the state the command
// names, so that commands sharing a name share their radius.

#include "app/FeatureDialogs.h"
#include "dialogs/RememberedFieldDialog.h"

#include <string>

class ProximityDialog : public RememberedFieldDialog, public IProximityDialog {
public:
    static constexpr const char* kLayout = "ProximityDialog";

    ProximityDialog() : RememberedFieldDialog("m_tfProximity", "Proximity") {}

    void SetSaveDataName(const std::string& p_strName) override { SetSaveName(p_strName); }
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    // The radius typed, on OK; 0 before.
    int Proximity() const override { return m_nProximity; }

    std::string AutoSaveName() override { return kLayout; }
    std::string HelpPage() override { return "NearbyFeatures"; }
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

private:
    int m_nProximity = 0;
};
