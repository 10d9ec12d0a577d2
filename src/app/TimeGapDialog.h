#pragma once
// TimeGapDialog: asks the gap in a track's times, in hours, at which the
// track is split. OK needs a decimal number.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"

#include <string>

class TimeGapDialog : public DialogController, public ITimeGapDialog {
public:
    static constexpr const char* kLayout = "TimeGapDialog";

    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    // What was entered on OK, hours; 0 before.
    double TimeGap() const override { return m_dTimeGap; }

    std::string AutoSaveName() override { return kLayout; }
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;

private:
    double m_dTimeGap = 0;
};
