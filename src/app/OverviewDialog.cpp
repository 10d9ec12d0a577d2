/*
 * Creates the overview window, attaches the overview view to the host widget the layout names, and
 * sends both clicks and the closing notice to the main view.
 */
#include "app/OverviewDialog.h"

#include "app/OrografView.h"
#include "platform/ui/QtViewHost.h"
#include "platform/ui/QtWindowSystem.h"

bool OverviewDialog::Create(const std::string& p_strNib, platform::IWindow* p_pParent)
{
    if (!DialogController::Create(p_strNib, p_pParent))
        return false;
    // Without that host the view stays unattached, but Create still succeeds.
    if (QWidget* pWidget = platform::WidgetOf(m_pWindow.get()))
        if (auto* pHost = pWidget->findChild<platform::CQtViewHost*>(kViewName))
            m_pvwOverview.SetHost(pHost);
    return true;
}

void OverviewDialog::SetView(OrografView* p_pView)
{
    m_pmvw = p_pView;
    m_pListener = p_pView;
    m_pvwOverview.SetView(p_pView);
}

void OverviewDialog::SaveDialogData(bool)
{
    if (m_pListener)
        m_pListener->NotifyClosing(this);
}
