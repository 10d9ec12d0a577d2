/*
 * Runs one exchange's window as a window-modal session that the exchange advances step by step.
 * Show opens the session once, each PumpOnce runs it one step and turns any stop into
 * cancellation, and Close ends the session before it closes the window. m_bSession keeps the
 * session from opening twice or being ended when it never began.
 */
#include "app/CommunicatorDialog.h"

#include "platform/ui/WindowSystem.h"

CommunicatorDialog::CommunicatorDialog()
{
    // Keeps WindowWillClose from scheduling deletion, so the owner's pointer stays valid after the
    // window closes.
    SetDontAutoRelease(true);
}

void CommunicatorDialog::Show()
{
    if (m_bSession || !m_pWindow)
        return;
    // Window-modal over the main window: the rest of the program waits.
    m_pWindow->BeginModalSession(m_pwndParent, true);
    m_bSession = true;
    m_bVisible = true;
}

bool CommunicatorDialog::PumpOnce()
{
    // Once cancelled, the session is no longer stepped. Any result other than kRunContinues marks
    // it cancelled, including the stop that Cancel requests.
    if (m_bSession && !m_bCancelled && m_pWindow->RunModalSessionOnce() != platform::kRunContinues)
        m_bCancelled = true;
    return !m_bCancelled;
}

void CommunicatorDialog::SetProgressText(char const* p_szText)
{
    if (!m_pWindow)
        return;
    if (platform::ILabel* pLabel = m_pWindow->Label("m_lblPackets"))
        pLabel->SetText(p_szText ? p_szText : "");
}

void CommunicatorDialog::Alert(char const* p_szTitle, char const* p_szMessage, char const* p_szButton)
{
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Alerts().Run({p_szTitle ? p_szTitle : "", p_szMessage ? p_szMessage : "", {p_szButton ? p_szButton : "OK"}},
                              m_pwndParent);
}

void CommunicatorDialog::Cancel()
{
    m_bCancelled = true;
    if (m_bSession && m_pWindow)
        m_pWindow->StopModal(0);
}

void CommunicatorDialog::WindowWillClose()
{
    // A close outside a session is not treated as cancellation.
    if (m_bSession)
        m_bCancelled = true;
    DialogController::WindowWillClose();
}

void CommunicatorDialog::Close()
{
    if (m_bSession) {
        m_bSession = false;
        // The session ends before the window closes.
        m_pWindow->EndModalSession();
    }
    if (m_pWindow && m_bVisible) {
        m_bVisible = false;
        m_pWindow->Close();
    }
}
