#pragma once
// OrografTableView, the table of the dialogs, lives with the window system
// (platform/ui/QtTable.h); this header keeps its old place for layouts.

#include "platform/ui/QtTable.h"

// DisabledWindow: a window that never becomes the key window (it takes no
// keyboard focus and is shown without being activated).
void MakeDisabledWindow(QWidget* p_pWindow);
