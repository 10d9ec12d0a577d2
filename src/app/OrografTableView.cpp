/*
 * Marks a window so it is shown without being activated and never takes keyboard focus.
 */
#include "app/OrografTableView.h"

void MakeDisabledWindow(QWidget* p_pWindow)
{
    p_pWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    p_pWindow->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}
