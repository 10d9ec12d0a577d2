/*
 * A scripted tab view for tests: each added tab gets its own fake view host, owned by the tab and
 * sized to the content size at the moment it is added. Adding the first tab selects it; tests then
 * read the labels back and find a tab's host by its label.
 */
#pragma once
// The scripted tab view: each tab a fake view host of a fixed size.

#include "platform/ui/TabView.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <memory>
#include <vector>

namespace platform::fake {

struct CTabView : ITabView {
    struct STab {
        std::string strLabel;
        std::unique_ptr<CViewHost> pHost;
    };
    std::vector<STab> aTabs;
    int nSelected = -1;
    CSize2D contentSize{600, 400};

    IViewHost* AddTab(const std::string& p_strLabel) override
    {
        aTabs.push_back({p_strLabel, std::make_unique<CViewHost>()});
        // The size is copied now, so changing contentSize later leaves existing hosts as they are.
        aTabs.back().pHost->size = contentSize;
        if (nSelected < 0)
            nSelected = 0;
        return aTabs.back().pHost.get();
    }
    int Count() const override { return static_cast<int>(aTabs.size()); }
    // Out-of-range indexes throw through vector::at.
    std::string Label(int p_i) const override { return aTabs.at(static_cast<size_t>(p_i)).strLabel; }
    IViewHost* ViewHost(int p_i) const override { return aTabs.at(static_cast<size_t>(p_i)).pHost.get(); }
    int SelectedIndex() const override { return nSelected; }
    // An index out of range is ignored and the selection stays.
    void SelectIndex(int p_i) override { nSelected = p_i >= 0 && p_i < Count() ? p_i : nSelected; }
    CSize2D ContentSize() const override { return contentSize; }
    // The test's side: the labels in order, the host of a label (null: none).
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> a;
        for (const STab& tab : aTabs)
            a.push_back(tab.strLabel);
        return a;
    }
    // The first tab with that label wins when labels repeat.
    CViewHost* Host(const std::string& p_strLabel) const
    {
        for (const STab& tab : aTabs)
            if (tab.strLabel == p_strLabel)
                return tab.pHost.get();
        return nullptr;
    }
};

}  // namespace platform::fake
