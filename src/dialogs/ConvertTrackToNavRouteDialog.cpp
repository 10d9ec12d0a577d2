/*
 * Puts the caller's two numbers into their fields, accepts only nonzero integers within each
 * field's range, and on OK stores both numbers and the check box's state for the getters.
 */
#include "dialogs/ConvertTrackToNavRouteDialog.h"

#include "platform/system/NumberText.h"

namespace {
constexpr const char* kMaxPointsField = "m_tfTrackConvertMaxPoints";
constexpr const char* kDeviationField = "m_tfTrackConvertTargetDeviation";
constexpr const char* kShowNamesBox = "m_btnShowPointNames";
}  // namespace

void ConvertTrackToNavRouteDialog::LoadDialogData()
{
    if (!Window())
        return;
    Window()->TextField(kMaxPointsField)->SetText(platform::FormatNumber("%d", m_nMaxPoints));
    Window()->TextField(kDeviationField)->SetText(platform::FormatNumber("%d", m_nTargetDeviation));
    // The check box always starts unchecked, whatever ShowPointNames returned after an earlier
    // run.
    Window()->Button(kShowNamesBox)->SetChecked(false);
}

bool ConvertTrackToNavRouteDialog::ValidateInRange(const char* p_szField, int p_nMin, int p_nMax)
{
    platform::ITextField* pField = Window()->TextField(p_szField);
    if (!ValidateIntegerRangeTextField(pField, p_nMin, p_nMax))
        return false;
    // The shared check lets 0 and an empty field through as "no value";
    // both numbers are needed here.
    if (FieldIntegerValue(pField->Text()) != 0)
        return true;
    // For the points field holding "0", this reads: Integer value between 2 and 1000 is required.
    DisplayMessage("Error", platform::FormatNumber("Integer value between %d and %d is required", p_nMin, p_nMax),
                   pField);
    pField->Focus();
    return false;
}

bool ConvertTrackToNavRouteDialog::ValidateDialogData()
{
    // The deviation field is checked only after the points field passes, so at most one message is
    // shown.
    return ValidateInRange(kMaxPointsField, kMinPoints, kMaxPoints) &&
           ValidateInRange(kDeviationField, kMinDeviation, kMaxDeviation);
}

void ConvertTrackToNavRouteDialog::SaveDialogData(bool p_bOk)
{
    // On Cancel the members keep the values the caller set.
    if (!p_bOk || !Window())
        return;
    m_nMaxPoints = FieldIntegerValue(Window()->TextField(kMaxPointsField)->Text());
    m_nTargetDeviation = FieldIntegerValue(Window()->TextField(kDeviationField)->Text());
    m_bShowPointNames = Window()->Button(kShowNamesBox)->IsChecked();
}
