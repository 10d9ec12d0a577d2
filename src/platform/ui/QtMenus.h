#pragma once
// Menus and the toolbar over Qt: QActions named after their selectors, key
// equivalents as shortcuts, validation before a menu shows, after each
// handled input event or command (coalesced) and again when an item fires.

#include "platform/ui/Menus.h"

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <map>

class QAction;
class QMenu;
class QToolButton;

namespace platform {

class CQtMenus : public QObject, public IMenus {
public:
    CQtMenus();
    ~CQtMenus() override;

    void SetMenuBar(QMenuBar* p_pBar);
    void SetMainMenu(const std::vector<SMenuItem>& p_aMenus, IMenuValidator* p_pValidator,
                     ICommandTarget* p_pTarget) override;
    bool SetSubmenu(const std::string& p_strTitle, const std::vector<SMenuItem>& p_aItems) override;
    std::optional<SMenuItem> PopUp(const std::vector<SMenuItem>& p_aItems, SScreenPoint p_point,
                                   IMenuValidator* p_pValidator) override;
    void Validate() override;
    void ScheduleValidation() override;

    // The main menu's action of that name ("OnZoomIn"), or null.
    QAction* Action(const std::string& p_strName) const;

protected:
    bool eventFilter(QObject* p_pObject, QEvent* p_pEvent) override;

private:
    void Build();
    void Fill(QMenu* p_pMenu, const std::vector<SMenuItem>& p_aItems, std::map<QAction*, SMenuItem>& p_map,
              bool p_bMain);
    static bool ValidateAction(QAction* p_pAction, const SMenuItem& p_item, IMenuValidator* p_pValidator,
                               SMenuItem* p_pValidated);
    void Fire(QAction* p_pAction);

    QPointer<QMenuBar> m_pBar;
    std::vector<SMenuItem> m_aMenus;
    IMenuValidator* m_pValidator = nullptr;
    ICommandTarget* m_pTarget = nullptr;
    std::map<QAction*, SMenuItem> m_mapItems;
    bool m_bScheduled = false;
};

// Where the bar is too narrow for every item, the items that do not fit go
// into its own overflow menu ("»"), the items kept in sight first staying
// on the bar; the overflow shows only while an item is in it.
class CQtToolbar : public QObject, public IToolbar {
public:
    explicit CQtToolbar(QToolBar* p_pBar);
    void SetItems(const std::vector<SToolbarItem>& p_aItems, ICommandTarget* p_pTarget) override;
    void UpdateItems(const std::vector<SToolbarItem>& p_aItems) override;
    std::vector<std::string> Identifiers() const override;

protected:
    bool eventFilter(QObject* p_pObject, QEvent* p_pEvent) override;

private:
    // Decides which items the bar shows and which the overflow holds.
    void Arrange();
    void FillOverflowMenu();
    // The item an action of the bar stands for; null for a separator.
    const SToolbarItem* ItemOf(const QAction* p_pAction) const;

    QPointer<QToolBar> m_pBar;
    std::vector<SToolbarItem> m_aItems;
    QPointer<QToolButton> m_pOverflowButton;
    QAction* m_pOverflowAction = nullptr;
    QMenu* m_pOverflowMenu = nullptr;
    bool m_bArranging = false;
};

}  // namespace platform
