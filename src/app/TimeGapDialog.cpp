#include "app/TimeGapDialog.h"

#include "platform/system/NumberText.h"

namespace {
constexpr const char* kField = "m_tfTimeGap";
}

bool TimeGapDialog::ValidateDialogData()
{
    return ValidateDecimalTextField(Window()->TextField(kField));
}

void TimeGapDialog::SaveDialogData(bool p_bOk)
{
    if (p_bOk && Window())
        m_dTimeGap = platform::ParseDoublePrefix(Window()->TextField(kField)->Text().c_str());
}
