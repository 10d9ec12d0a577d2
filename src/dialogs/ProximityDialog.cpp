/*
 * On OK, remembers the radius field's text and keeps its integer value for Proximity.
 */
#include "dialogs/ProximityDialog.h"

bool ProximityDialog::ValidateDialogData()
{
    return DialogController::ValidateDialogData() && ValidateIntegerTextField(Field());
}

void ProximityDialog::SaveDialogData(bool p_bOk)
{
    DialogController::SaveDialogData(p_bOk);
    if (!p_bOk || !Field())
        return;
    // The text is stored as typed, before it is read as a number.
    SaveRemembered();
    m_nProximity = FieldIntegerValue(Field()->Text());
}
