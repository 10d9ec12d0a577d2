/*
 * Checks the time gap typed in the dialog's remembered field, and on OK stores the gap and
 * remembers what was typed.
 */
#include "dialogs/TimeGapDialog.h"

#include "platform/system/NumberText.h"

bool TimeGapDialog::ValidateDialogData()
{
    if (!DialogController::ValidateDialogData())
        return false;
    platform::ITextField* pField = Field();
    if (!ValidateDecimalTextField(pField))
        return false;
    // An empty field or no gap at all would split at every time step.
    if (platform::ParseDouble(pField->Text().c_str()) > 0)
        return true;
    // The message names the field, which then takes the focus so it can be corrected.
    DisplayMessage("Error", "A time gap greater than 0 hours is required", pField);
    pField->Focus();
    return false;
}

void TimeGapDialog::SaveDialogData(bool p_bOk)
{
    DialogController::SaveDialogData(p_bOk);
    // Cancel leaves m_dTimeGap as it was.
    if (!p_bOk || !Field())
        return;
    SaveRemembered();
    m_dTimeGap = platform::ParseDouble(Field()->Text().c_str());
}
