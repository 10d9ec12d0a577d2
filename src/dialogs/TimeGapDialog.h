#pragma once
// TimeGapDialog: asks the gap in a track's times, in hours, at which the
// track is split. OK needs a decimal number greater than 0. The gap typed
// last is remembered in the state the caller names (the split names none:
// the state of the empty name).

#include "app/FeatureDialogs.h"
#include "dialogs/RememberedFieldDialog.h"

#include <string>

class TimeGapDialog : public RememberedFieldDialog, public ITimeGapDialog {
public:
    static constexpr const char* kLayout = "TimeGapDialog";

    TimeGapDialog() : RememberedFieldDialog("m_tfTimeGap", "TimeGap") {}

    void SetSaveDataName(const std::string& p_strName) override { SetSaveName(p_strName); }
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    // What was entered on OK, hours; 0 before.
    double TimeGap() const override { return m_dTimeGap; }

    std::string AutoSaveName() override { return kLayout; }
    std::string HelpPage() override { return "SplitTrackAtTimeGaps"; }
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

private:
    double m_dTimeGap = 0;
};
