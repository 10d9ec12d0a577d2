/*
 * On load, fills the field from the named state; SaveRemembered writes the field back and replaces
 * the state's whole contents. Neither does anything when the window has no such field.
 */
#include "dialogs/RememberedFieldDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"

platform::ITextField* RememberedFieldDialog::Field() const
{
    return Window() ? Window()->TextField(m_szField) : nullptr;
}

void RememberedFieldDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    platform::ITextField* pField = Field();
    if (!pField)
        return;
    CByteStream* pStream = StateManager()->GetState(m_strSaveDataName.c_str());
    // An empty state, as on first use, leaves the layout's text in place.
    if (pStream->GetSize() == 0)
        return;
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    // Without the key the layout's text stays.
    if (const char* szText = block.AsString(m_szKey))
        pField->SetText(szText);
}

void RememberedFieldDialog::SaveRemembered()
{
    platform::ITextField* pField = Field();
    if (!pField)
        return;
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(m_strSaveDataName.c_str());
    // Cleared first so that the stream holds only this one key.
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsString(m_szKey, pField->Text().c_str());
    }
    psm->SaveState(m_strSaveDataName.c_str());
}
