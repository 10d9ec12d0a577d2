#include "app/OrografTableView.h"

#include <QMouseEvent>

OrografTableView::OrografTableView(QWidget* p_pParent) : QTableView(p_pParent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void OrografTableView::mousePressEvent(QMouseEvent* p_pEvent)
{
    QTableView::mousePressEvent(p_pEvent);
    if (m_pDelegate && p_pEvent->button() == Qt::LeftButton && (p_pEvent->modifiers() & Qt::MetaModifier))
        m_pDelegate->OnTableViewContextMenu(this, *p_pEvent);
}

void OrografTableView::mouseDoubleClickEvent(QMouseEvent* p_pEvent)
{
    // Qt sends this in place of the second press.
    QTableView::mouseDoubleClickEvent(p_pEvent);
    if (m_pDelegate && p_pEvent->button() == Qt::LeftButton)
        m_pDelegate->OnTableViewDoubleClick(this, *p_pEvent);
}

void OrografTableView::mouseReleaseEvent(QMouseEvent* p_pEvent)
{
    QTableView::mouseReleaseEvent(p_pEvent);
    if (m_pDelegate && p_pEvent->button() == Qt::RightButton)
        m_pDelegate->OnTableViewContextMenu(this, *p_pEvent);
}

void MakeDisabledWindow(QWidget* p_pWindow)
{
    p_pWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    p_pWindow->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}
