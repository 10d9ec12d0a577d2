/*
 * Fills the message dialog after the base load: an optional title, then the message.
 */
#include "app/MessageDialog.h"

void MessageDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    if (m_strTitle)
        m_pWindow->SetTitle(*m_strTitle);
    if (platform::ILabel* pLabel = m_pWindow->Label("m_tfMessage"))
        pLabel->SetText(m_strMessage);
}
