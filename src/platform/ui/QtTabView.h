#pragma once
// The tab view over a QTabWidget of a layout: each tab a CQtViewHost.

#include "platform/ui/TabView.h"

#include <memory>

class QTabWidget;

namespace platform {

std::unique_ptr<ITabView> NewQtTabView(QTabWidget* p_pTabs);

}  // namespace platform
