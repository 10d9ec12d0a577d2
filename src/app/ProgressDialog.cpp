#include "app/ProgressDialog.h"

#include "platform/ui/WindowSystem.h"

ProgressDialog::ProgressDialog()
{
    // A caller holds its progress window from DoShow to Close and deletes it.
    SetDontAutoRelease(true);
}

void ProgressDialog::SetCaption(const char* p_szCaption)
{
    m_strCaption = p_szCaption ? p_szCaption : "";
    if (m_pWindow)
        if (platform::ILabel* pLabel = m_pWindow->Label("m_lblTitle"))
            pLabel->SetText(m_strCaption);
}

void ProgressDialog::DoShow(bool p_bWithCancel, const char* p_szCaption)
{
    m_bCanceled = false;
    SetCaption(p_szCaption);
    if (!m_pWindow)
        return;
    if (platform::IButton* pCancel = m_pWindow->Button("m_btnCancel"))
        pCancel->SetHidden(!p_bWithCancel);
    m_pWindow->BeginModalSession(m_pwndParent);
    m_bSession = true;
    m_bVisible = true;
    ProcessMessages();
}

void ProgressDialog::Progress(const char* p_szCaption, double p_dPercent)
{
    SetCaption(p_szCaption);
    if (m_pWindow) {
        if (platform::IProgressIndicator* pBar = m_pWindow->ProgressIndicator("m_prog")) {
            if (p_dPercent < 0) {
                pBar->SetIndeterminate(true);
            } else {
                pBar->SetIndeterminate(false);
                pBar->SetValue(p_dPercent);
            }
        }
    }
    ProcessMessages();
}

void ProgressDialog::ProcessMessages()
{
    if (m_bSession && m_pWindow->RunModalSessionOnce() != platform::kRunContinues)
        m_bCanceled = true;
}

void ProgressDialog::OnCancel()
{
    m_bCanceled = true;
    if (m_pWindow)
        m_pWindow->StopModal(0);
}

void ProgressDialog::WindowWillClose()
{
    if (m_bSession)
        m_bCanceled = true;
    DialogController::WindowWillClose();
}

void ProgressDialog::Close()
{
    if (m_bSession) {
        m_pWindow->EndModalSession();
        m_bSession = false;
    }
    if (m_pWindow)
        m_pWindow->Close();
    m_bVisible = false;
    if (m_bCanceled)
        UserCancelled();
}

void ProgressDialog::UserCancelled()
{
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Alerts().Run({m_strCaption, "User cancelled", {"OK"}}, m_pwndParent);
}
