/*
 * A modal progress window run as a session that the caller pumps. DoShow begins the session.
 * Progress updates the caption and bar and now and then pumps events. Close ends the session and,
 * after a cancel, shows a "User cancelled" alert. A cancel comes from the button, the window
 * closing or a session step that stops. CScopedProgress opens one for a scope and puts it in a
 * caller's slot, restoring the slot's earlier value when it closes.
 */
#include "app/ProgressDialog.h"

#include "platform/ui/WindowSystem.h"

ProgressDialog::ProgressDialog()
{
    // A caller holds its progress window from DoShow to Close and deletes it.
    SetDontAutoRelease(true);
}

void ProgressDialog::SetCaption(const char* p_szCaption)
{
    // A null caption is kept as empty.
    m_strCaption = p_szCaption ? p_szCaption : "";
    if (m_pWindow)
        if (platform::ILabel* pLabel = m_pWindow->Label("m_lblTitle"))
            pLabel->SetText(m_strCaption);
}

void ProgressDialog::DoShow(bool p_bWithCancel, const char* p_szCaption)
{
    m_bCanceled = false;
    SetCaption(p_szCaption);
    // Without a window no session starts, so ProcessMessages does nothing.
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
    const double dPercent = CheckedProgress(p_dPercent);
    // The window is drawn again only when what it shows changes, or now and
    // then for Cancel: a job reporting every few features would otherwise
    // spend more time drawing the bar than working.
    const int nShown = dPercent == kProgressUnknown ? -1 : static_cast<int>(dPercent);
    const auto now = std::chrono::steady_clock::now();
    const bool bPump = nShown != m_nShown || m_strCaption != (p_szCaption ? p_szCaption : "") ||
                       now - m_lastPump >= kPumpInterval;
    SetCaption(p_szCaption);
    if (m_pWindow) {
        if (platform::IProgressIndicator* pBar = m_pWindow->ProgressIndicator("m_prog")) {
            if (dPercent == kProgressUnknown) {
                pBar->SetIndeterminate(true);
            } else {
                pBar->SetIndeterminate(false);
                pBar->SetValue(dPercent);
            }
        }
    }
    if (!bPump)
        return;
    m_nShown = nShown;
    m_lastPump = now;
    ProcessMessages();
}

void ProgressDialog::ProcessMessages()
{
    // Any result of a session step other than continuing counts as a cancel.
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
    // Closing during a session counts as a cancel, while closing after Close has ended it does
    // not.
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
    // The cancel alert runs only after the session has ended and the window has closed.
    if (m_bCanceled)
        UserCancelled();
}

void ProgressDialog::UserCancelled()
{
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Alerts().Run({m_strCaption, "User cancelled", {"OK"}}, m_pwndParent);
}

CScopedProgress::CScopedProgress(platform::IWindow* p_pParent, const char* p_szCaption, bool p_bWithCancel,
                                 ProgressDialog** p_pSlot)
    : m_pSlot(p_pSlot)
{
    // Without a window system no window is created, so DoShow and Progress only keep the caption.
    if (platform::WindowSystem())
        m_dialog.Create("ProgressDialog", p_pParent);
    m_dialog.DoShow(p_bWithCancel, p_szCaption);
    // Until the job's first step there is no share done to show.
    m_dialog.Progress(p_szCaption, kProgressUnknown);
    if (m_pSlot) {
        m_pBefore = *m_pSlot;
        *m_pSlot = &m_dialog;
    }
}

CScopedProgress::~CScopedProgress()
{
    Close();
}

void CScopedProgress::Close()
{
    // A second Close, such as the destructor's after an explicit one, does nothing.
    if (!m_bOpen)
        return;
    m_bOpen = false;
    // Puts back the value the slot held when this scope opened.
    if (m_pSlot)
        *m_pSlot = m_pBefore;
    m_dialog.Close();
}
