#pragma once
// OrografTableView: the table of the dialogs. Its delegate hears of double
// clicks and of context clicks (a right button release, or a single click
// with the Control key, which is Qt's Meta), after the table's own handling.

#include <QTableView>

class OrografTableView;
class QMouseEvent;

class IOrografTableViewDelegate {
public:
    virtual ~IOrografTableViewDelegate() = default;
    virtual void OnTableViewDoubleClick(OrografTableView* /*p_pTable*/, const QMouseEvent& /*p_event*/) {}
    virtual void OnTableViewContextMenu(OrografTableView* /*p_pTable*/, const QMouseEvent& /*p_event*/) {}
};

class OrografTableView : public QTableView {
public:
    explicit OrografTableView(QWidget* p_pParent = nullptr);
    void SetDelegate(IOrografTableViewDelegate* p_pDelegate) { m_pDelegate = p_pDelegate; }

protected:
    void mousePressEvent(QMouseEvent* p_pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* p_pEvent) override;
    void mouseReleaseEvent(QMouseEvent* p_pEvent) override;

private:
    IOrografTableViewDelegate* m_pDelegate = nullptr;
};

// DisabledWindow: a window that never becomes the key window (it takes no
// keyboard focus and is shown without being activated).
void MakeDisabledWindow(QWidget* p_pWindow);
