#include "app/TimeGapDialog.h"

#include "platform/system/NumberText.h"

namespace {
constexpr const char* kField = "m_tfTimeGap";
}

bool TimeGapDialog::ValidateDialogData()
{
    platform::ITextField* pField = Window()->TextField(kField);
    if (!ValidateDecimalTextField(pField))
        return false;
    // An empty field or no gap at all would split at every time step.
    if (platform::ParseDoublePrefix(pField->Text().c_str()) > 0)
        return true;
    DisplayMessage("Error", "A time gap greater than 0 hours is required", pField);
    pField->Focus();
    return false;
}

void TimeGapDialog::SaveDialogData(bool p_bOk)
{
    if (p_bOk && Window())
        m_dTimeGap = platform::ParseDoublePrefix(Window()->TextField(kField)->Text().c_str());
}
