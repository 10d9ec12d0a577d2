/*
 * Adapts a QTabWidget to the tab-view interface. Each added tab gets a new CQtViewHost as its
 * page, and lookups by index go straight to the widget. The widget is held in a QPointer, so once
 * Qt destroys it every call gives an empty answer instead of touching it: a null host, count 0,
 * index -1 or a 0×0 size. NewQtTabView gives null for a null widget.
 */
#include "platform/ui/QtTabView.h"

#include "platform/ui/QtViewHost.h"

#include <QPointer>
#include <QTabWidget>

namespace platform {

namespace {

class CQtTabView : public ITabView {
public:
    explicit CQtTabView(QTabWidget* p_pTabs) : m_pTabs(p_pTabs) {}

    IViewHost* AddTab(const std::string& p_strLabel) override
    {
        if (!m_pTabs)
            return nullptr;
        // The QTabWidget takes ownership of the page when it is added, so the caller gets a
        // non-owning pointer whose lifetime follows Qt's widget tree.
        auto* pHost = new CQtViewHost(m_pTabs);
        m_pTabs->addTab(pHost, QString::fromStdString(p_strLabel));
        return pHost;
    }
    int Count() const override { return m_pTabs ? m_pTabs->count() : 0; }
    std::string Label(int p_i) const override
    {
        return m_pTabs ? m_pTabs->tabText(p_i).toStdString() : std::string();
    }
    IViewHost* ViewHost(int p_i) const override
    {
        // The cast yields null for a page that is not a CQtViewHost, and for an index out of
        // range, where widget() itself gives null.
        return m_pTabs ? dynamic_cast<CQtViewHost*>(m_pTabs->widget(p_i)) : nullptr;
    }
    int SelectedIndex() const override { return m_pTabs ? m_pTabs->currentIndex() : -1; }
    void SelectIndex(int p_i) override
    {
        if (m_pTabs)
            m_pTabs->setCurrentIndex(p_i);
    }
    CSize2D ContentSize() const override
    {
        if (!m_pTabs)
            return {0, 0};
        // The current page's geometry is used when there is one; with no tabs, the tab widget's
        // contents rect is used instead.
        const QRect rect = m_pTabs->currentWidget() ? m_pTabs->currentWidget()->geometry() : m_pTabs->contentsRect();
        return {static_cast<double>(rect.width()), static_cast<double>(rect.height())};
    }

private:
    QPointer<QTabWidget> m_pTabs;
};

}  // namespace

std::unique_ptr<ITabView> NewQtTabView(QTabWidget* p_pTabs)
{
    if (!p_pTabs)
        return nullptr;
    return std::make_unique<CQtTabView>(p_pTabs);
}

}  // namespace platform
