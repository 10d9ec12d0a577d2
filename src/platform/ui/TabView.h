#pragma once
// A tab view of a dialog window whose tabs each hold one custom view: the
// controller adds a tab with its label and gets the view host that fills it.

#include "platform/geometry/Rect2D.h"

#include <string>

namespace platform {

class IViewHost;

class ITabView {
public:
    virtual ~ITabView() = default;
    // Appends a tab; answers the host of its view (owned by the tab view).
    virtual IViewHost* AddTab(const std::string& p_strLabel) = 0;
    virtual int Count() const = 0;
    virtual std::string Label(int p_i) const = 0;
    virtual IViewHost* ViewHost(int p_i) const = 0;
    // -1 when there is no tab.
    virtual int SelectedIndex() const = 0;
    virtual void SelectIndex(int p_i) = 0;
    // The size of a tab's content area, points.
    virtual CSize2D ContentSize() const = 0;
};

}  // namespace platform
