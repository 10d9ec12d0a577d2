/*
 * Builds Qt menus and a toolbar from item models and keeps each item's enabled state, check mark
 * and title in step with a validator. CQtMenus rebuilds the whole menu bar from the stored model
 * and maps each command action to a copy of its model item. It revalidates all of them when a
 * top-level menu shows, after input events seen by an application event filter, and after each
 * command; an action that fires is validated once more before the target gets the command. Context
 * menus are filled the same way into a temporary map and return the chosen item instead of sending
 * it. CQtToolbar turns toolbar items into actions named by identifier and, on each resize or
 * change, hides the items that do not fit and lists them in an overflow menu filled each time it
 * opens.
 */
#include "platform/ui/QtMenus.h"

#include "platform/text/QtText.h"
#include "platform/ui/RunLoopModes.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace platform {
namespace {

QString MenuText(const std::string& p_str)
{
    // "&" would make a mnemonic.
    return ToQString(p_str).replace("&", "&&");
}

// Depth-first through the actions' submenus, in menu order, so the first menu with the title wins;
// callers pass the title already escaped by MenuText, because Qt keeps the escaped text.
QMenu* FindMenu(QWidget* p_pIn, const QString& p_strTitle)
{
    for (QAction* pAction : p_pIn->actions()) {
        QMenu* pMenu = pAction->menu();
        if (!pMenu)
            continue;
        if (pMenu->title() == p_strTitle)
            return pMenu;
        if (QMenu* pFound = FindMenu(pMenu, p_strTitle))
            return pFound;
    }
    return nullptr;
}

// Only submenu entries can match: an item with children, or one with neither a selector nor a
// separator flag, which Fill also turns into a menu. The search is depth-first and returns the
// first match.
SMenuItem* FindItem(std::vector<SMenuItem>& p_aItems, const std::string& p_strTitle)
{
    for (SMenuItem& item : p_aItems) {
        if (!item.aSubmenu.empty() || (item.strSelector.empty() && !item.bSeparator)) {
            if (item.strTitle == p_strTitle)
                return &item;
            if (SMenuItem* pFound = FindItem(item.aSubmenu, p_strTitle))
                return pFound;
        }
    }
    return nullptr;
}

// A shown menu takes the run loop out of its default mode: default-mode
// timers wait until it closes.
void Track(QMenu* p_pMenu)
{
    // Each show enters tracking and each hide leaves it, so the calls stay paired for nested
    // submenus too.
    QObject::connect(p_pMenu, &QMenu::aboutToShow, [] { CRunLoopModes::EnterTracking(); });
    QObject::connect(p_pMenu, &QMenu::aboutToHide, [] { CRunLoopModes::LeaveTracking(); });
}

}  // namespace

CQtMenus::CQtMenus() = default;

CQtMenus::~CQtMenus()
{
    // The application object may already be gone when this object is destroyed; then there is no
    // filter left to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

void CQtMenus::SetMenuBar(QMenuBar* p_pBar)
{
    m_pBar = p_pBar;
    // Any earlier installation is removed first, so a null bar leaves no filter and a new bar
    // leaves exactly one.
    qApp->removeEventFilter(this);
    if (p_pBar)
        qApp->installEventFilter(this);
    // Build needs both the bar and the model, so SetMenuBar and SetMainMenu can come in either
    // order: the second call builds the menus.
    Build();
}

void CQtMenus::SetMainMenu(const std::vector<SMenuItem>& p_aMenus, IMenuValidator* p_pValidator,
                           ICommandTarget* p_pTarget)
{
    m_aMenus = p_aMenus;
    m_pValidator = p_pValidator;
    m_pTarget = p_pTarget;
    Build();
}

void CQtMenus::Build()
{
    // The map is emptied even without a bar, so Validate, Fire and Action find nothing until a bar
    // exists.
    m_mapItems.clear();
    if (!m_pBar)
        return;
    m_pBar->clear();
    for (const SMenuItem& menu : m_aMenus) {
        QMenu* pMenu = m_pBar->addMenu(MenuText(menu.strTitle));
        Track(pMenu);
        // Validate covers every entry in m_mapItems, so opening any top-level menu refreshes the
        // whole menu bar, not just that one menu.
        QObject::connect(pMenu, &QMenu::aboutToShow, this, [this] { Validate(); });
        Fill(pMenu, menu.aSubmenu, m_mapItems, true);
    }
    Validate();
}

void CQtMenus::Fill(QMenu* p_pMenu, const std::vector<SMenuItem>& p_aItems, std::map<QAction*, SMenuItem>& p_map,
                    bool p_bMain)
{
    p_pMenu->clear();
    for (const SMenuItem& item : p_aItems) {
        if (item.bSeparator) {
            p_pMenu->addSeparator();
            continue;
        }
        // An item with no selector becomes a submenu even when it has no children: an empty
        // placeholder that SetSubmenu can fill later.
        if (!item.aSubmenu.empty() || item.strSelector.empty()) {
            QMenu* pSub = p_pMenu->addMenu(MenuText(item.strTitle));
            Track(pSub);
            Fill(pSub, item.aSubmenu, p_map, p_bMain);
            continue;
        }
        QAction* pAction = p_pMenu->addAction(MenuText(item.strTitle));
        // This is the name that Action() looks up.
        pAction->setObjectName(QString::fromStdString(ActionName(item.strSelector)));
        const std::string strKeys = KeySequenceText(item.strKey, item.nKeyModifiers);
        if (!strKeys.empty()) {
            // ApplicationShortcut lets the key equivalent fire from any window of the application,
            // not only from the window holding the bar.
            pAction->setShortcut(QKeySequence(QString::fromStdString(strKeys), QKeySequence::PortableText));
            pAction->setShortcutContext(Qt::ApplicationShortcut);
        }
        // Only a check mark shows a box: a plain command shows none.
        pAction->setCheckable(item.bChecked);
        pAction->setChecked(item.bChecked);
        pAction->setEnabled(item.bEnabled);
        // The stored copy keeps the model's values; each validation starts again from it, so a
        // title or check mark set by the validator never builds up from one validation to the
        // next.
        p_map[pAction] = item;
        // Only main-menu actions send commands; a context menu's chosen action comes back from
        // exec() instead.
        if (p_bMain)
            QObject::connect(pAction, &QAction::triggered, this, [this, pAction] { Fire(pAction); });
    }
}

bool CQtMenus::ValidateAction(QAction* p_pAction, const SMenuItem& p_item, IMenuValidator* p_pValidator,
                              SMenuItem* p_pValidated)
{
    // The validator edits a copy, so its changes reach the action and p_pValidated but never the
    // stored item.
    SMenuItem item = p_item;
    bool bEnabled = item.bEnabled;
    // An item that the model disables stays off without the validator being asked; without a
    // validator, the model's flag decides.
    if (bEnabled && p_pValidator)
        bEnabled = p_pValidator->ValidateMenuItem(item);
    p_pAction->setEnabled(bEnabled);
    // The check box follows the mark: an item validated as unchecked shows no box at all.
    p_pAction->setCheckable(item.bChecked);
    p_pAction->setChecked(item.bChecked);
    p_pAction->setText(MenuText(item.strTitle));
    if (p_pValidated)
        *p_pValidated = item;
    return bEnabled;
}

void CQtMenus::Validate()
{
    for (auto& [pAction, item] : m_mapItems)
        ValidateAction(pAction, item, m_pValidator, nullptr);
}

void CQtMenus::ScheduleValidation()
{
    // Coalescing: a mouse release and a key release handled in the same pass of the event loop
    // start one timer and give one Validate.
    if (m_bScheduled)
        return;
    m_bScheduled = true;
    // A zero-delay timer runs once control returns to the event loop, that is, after the current
    // event has been handled.
    QTimer::singleShot(0, this, [this] {
        m_bScheduled = false;
        Validate();
    });
}

void CQtMenus::Fire(QAction* p_pAction)
{
    const auto it = m_mapItems.find(p_pAction);
    if (it == m_mapItems.end())
        return;
    // The state may have changed since the last validation (a key
    // equivalent fires without the menu showing): ask again.
    SMenuItem item;
    // A disabled item sends nothing and schedules no validation.
    if (!ValidateAction(p_pAction, it->second, m_pValidator, &item))
        return;
    // The target gets the validated copy, with any title the validator set.
    if (m_pTarget)
        m_pTarget->DoCommand(item);
    // The command may change what is enabled, so validation follows it.
    ScheduleValidation();
}

QAction* CQtMenus::Action(const std::string& p_strName) const
{
    // Linear search over the map; if two actions share a name, the one whose pointer sorts first
    // in the map is returned.
    for (const auto& [pAction, item] : m_mapItems)
        if (pAction->objectName().toStdString() == p_strName)
            return pAction;
    return nullptr;
}

bool CQtMenus::SetSubmenu(const std::string& p_strTitle, const std::vector<SMenuItem>& p_aItems)
{
    // The model is updated even without a bar or a matching Qt menu, so the next Build shows the
    // new items; false comes only when the model has no such submenu.
    SMenuItem* pItem = FindItem(m_aMenus, p_strTitle);
    if (!pItem)
        return false;
    pItem->aSubmenu = p_aItems;
    if (!m_pBar)
        return true;
    QMenu* pMenu = FindMenu(m_pBar, MenuText(p_strTitle));
    if (!pMenu)
        return true;
    // The actions of the old items (at any depth) go with the menu's clear().
    std::erase_if(m_mapItems, [pMenu](const auto& p_pair) {
        // An action belongs to the replaced menu when the menu is among its ancestors; this
        // catches actions in nested submenus, whose menus Fill parents into it.
        for (QObject* p = p_pair.first->parent(); p; p = p->parent())
            if (p == pMenu)
                return true;
        return false;
    });
    // Fill clears the menu before adding the new items, and the new actions go into m_mapItems so
    // they fire and validate like the rest.
    Fill(pMenu, p_aItems, m_mapItems, true);
    Validate();
    return true;
}

std::optional<SMenuItem> CQtMenus::PopUp(const std::vector<SMenuItem>& p_aItems, SScreenPoint p_point,
                                         IMenuValidator* p_pValidator)
{
    // The menu lives on the stack, so its actions exist only during this call, and the map is
    // thrown away with it.
    QMenu menu;
    std::map<QAction*, SMenuItem> map;
    Fill(&menu, p_aItems, map, false);
    for (auto& [pAction, item] : map)
        ValidateAction(pAction, item, p_pValidator, nullptr);
    QAction* pChosen = nullptr;
    {
        // The scope covers only the nested loop that exec() runs and ends before the chosen item
        // is validated.
        CRunLoopModes::CScope scope;
        pChosen = menu.exec(QPoint(p_point.x, p_point.y));
    }
    // exec() gives null when the menu is dismissed; null, and any action not in the map, yields
    // nothing.
    const auto it = map.find(pChosen);
    if (it == map.end())
        return std::nullopt;
    SMenuItem item;
    // Validated again, as in Fire: the state may have changed while the menu was open.
    if (!ValidateAction(pChosen, it->second, p_pValidator, &item))
        return std::nullopt;
    return item;
}

bool CQtMenus::eventFilter(QObject* p_pObject, QEvent* p_pEvent)
{
    // Only button and key releases and wheel turns schedule validation; a press on its own does
    // not.
    switch (p_pEvent->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        ScheduleValidation();
        break;
    default:
        break;
    }
    // The filter only watches: every event goes on to its receiver.
    return QObject::eventFilter(p_pObject, p_pEvent);
}

CQtToolbar::CQtToolbar(QToolBar* p_pBar) : m_pBar(p_pBar)
{
    if (!m_pBar)
        return;
    // Resizes of the bar arrive here and redo the arrangement.
    m_pBar->installEventFilter(this);
    // The overflow menu is created once, parented to the bar, and reused each time the overflow
    // button is recreated.
    m_pOverflowMenu = new QMenu(m_pBar);
    // The menu is rebuilt at each show, so it always lists the items hidden at that moment.
    QObject::connect(m_pOverflowMenu, &QMenu::aboutToShow, this, [this] { FillOverflowMenu(); });
}

bool CQtToolbar::eventFilter(QObject* p_pObject, QEvent* p_pEvent)
{
    if (p_pObject == m_pBar && p_pEvent->type() == QEvent::Resize)
        Arrange();
    return QObject::eventFilter(p_pObject, p_pEvent);
}

const SToolbarItem* CQtToolbar::ItemOf(const QAction* p_pAction) const
{
    // Matches by identifier against the action's object name; separators never match, and with
    // duplicate identifiers the first item wins.
    for (const SToolbarItem& item : m_aItems)
        if (!item.bSeparator && QString::fromStdString(item.strIdentifier) == p_pAction->objectName())
            return &item;
    return nullptr;
}

void CQtToolbar::Arrange()
{
    // m_bArranging blocks re-entry: adding the overflow widget or hiding actions can resize the
    // bar, which calls Arrange through the event filter.
    if (!m_pBar || m_bArranging)
        return;
    m_bArranging = true;
    std::vector<QAction*> apItems;
    for (QAction* pAction : m_pBar->actions())
        if (pAction != m_pOverflowAction)
            apItems.push_back(pAction);
    // As the bar's layout counts: each item's own width, and the spacing
    // between two.
    const int nSpacing = m_pBar->layout()->spacing();
    const auto width = [this](QAction* p_pAction) {
        const QWidget* pWidget = m_pBar->widgetForAction(p_pAction);
        return pWidget ? pWidget->sizeHint().width() : 0;
    };
    const auto keptInSight = [this](QAction* p_pAction) {
        const SToolbarItem* pItem = ItemOf(p_pAction);
        return pItem && pItem->bKeepInSight;
    };
    const QMargins margins = m_pBar->layout()->contentsMargins();
    const int nRoom = m_pBar->width() - margins.left() - margins.right();
    // Starting at minus one spacing counts n-1 gaps for n items: widths 40, 50 and 30 with spacing
    // 6 give -6+46+56+36 = 132 = 120+12.
    int nAll = -nSpacing;
    for (QAction* pAction : apItems)
        nAll += width(pAction) + nSpacing;
    // The overflow is on the bar only while an item is in it. A bar not
    // shown yet has no width of its own: every item stays, and gives the bar
    // its height.
    const bool bOverflow = m_pBar->isVisible() && nAll > nRoom;
    // The overflow button is added at the bar's end when first needed and removed once everything
    // fits again.
    if (bOverflow && !m_pOverflowAction) {
        m_pOverflowButton = new QToolButton;
        m_pOverflowButton->setObjectName("Overflow");
        m_pOverflowButton->setText(QString::fromUtf8("\u00BB"));
        m_pOverflowButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_pOverflowButton->setPopupMode(QToolButton::InstantPopup);
        m_pOverflowButton->setAutoRaise(true);
        m_pOverflowButton->setMenu(m_pOverflowMenu);
        m_pOverflowAction = m_pBar->addWidget(m_pOverflowButton);
        m_pOverflowAction->setObjectName("Overflow");
    } else if (!bOverflow && m_pOverflowAction) {
        m_pBar->removeAction(m_pOverflowAction);
        m_pOverflowAction->deleteLater();
        m_pOverflowAction = nullptr;
    }
    // Every item starts shown, so when nothing overflows, items hidden by an earlier pass come
    // back.
    std::vector<bool> abShown(apItems.size(), true);
    if (bOverflow) {
        // The items kept in sight first, then the others in their order
        // while they fit: none after one that went.
        int nLeft = nRoom - width(m_pOverflowAction);
        for (QAction* pAction : apItems)
            if (keptInSight(pAction))
                nLeft -= width(pAction) + nSpacing;
        bool bFull = false;
        // Example: room 200 and overflow 20 leave 180; a kept-in-sight item of 40 with spacing 6
        // leaves 134; three more items of 50 take 56 each, leaving 78 and then 22, and the third
        // no longer fits and is hidden.
        for (size_t i = 0; i < apItems.size(); ++i) {
            if (keptInSight(apItems[i]))
                continue;
            // bFull never resets, so a smaller item after a hidden one is hidden too and the bar
            // keeps its order; separators are measured and hidden like any item.
            bFull = bFull || width(apItems[i]) + nSpacing > nLeft;
            abShown[i] = !bFull;
            if (!bFull)
                nLeft -= width(apItems[i]) + nSpacing;
        }
    }
    // Kept-in-sight items keep their initial true and are never hidden here.
    for (size_t i = 0; i < apItems.size(); ++i)
        apItems[i]->setVisible(abShown[i]);
    m_bArranging = false;
}

void CQtToolbar::FillOverflowMenu()
{
    m_pOverflowMenu->clear();
    if (!m_pBar)
        return;
    for (QAction* pAction : m_pBar->actions()) {
        // Hidden separators are left out, so the overflow menu holds commands only.
        if (pAction == m_pOverflowAction || pAction->isVisible() || pAction->isSeparator())
            continue;
        QAction* pEntry = m_pOverflowMenu->addAction(pAction->icon(), pAction->text());
        // A hidden action answers disabled whatever its item says.
        const SToolbarItem* pItem = ItemOf(pAction);
        pEntry->setEnabled(pItem && pItem->bEnabled);
        // The entry triggers the bar's hidden action, whose own connection sends the command to
        // the target.
        QObject::connect(pEntry, &QAction::triggered, pAction, &QAction::trigger);
    }
}

void CQtToolbar::SetItems(const std::vector<SToolbarItem>& p_aItems, ICommandTarget* p_pTarget)
{
    // The items are stored even without a bar, so Identifiers still answers.
    m_aItems = p_aItems;
    if (!m_pBar)
        return;
    // The bar's own actions go with their items (clear() would keep them as
    // children for ever, one set per mode change), the overflow's too. Later:
    // a command sent by one of them may be rebuilding the bar.
    m_pOverflowAction = nullptr;
    for (QAction* pAction : m_pBar->actions()) {
        m_pBar->removeAction(pAction);
        // Only actions the bar owns are deleted; any other action is just taken off the bar.
        if (pAction->parent() == m_pBar)
            pAction->deleteLater();
    }
    for (const SToolbarItem& item : p_aItems) {
        if (item.bSeparator) {
            m_pBar->addSeparator();
            continue;
        }
        QAction* pAction = item.strImage.empty()
                               ? m_pBar->addAction(QString::fromStdString(item.strLabel))
                               : m_pBar->addAction(QIcon(QString::fromStdString(item.strImage)),
                                                   QString::fromStdString(item.strLabel));
        pAction->setObjectName(QString::fromStdString(item.strIdentifier));
        pAction->setToolTip(QString::fromStdString(item.strToolTip));
        pAction->setEnabled(item.bEnabled);
        // The command is captured by value when the bar is built, so a later UpdateItems label
        // does not change the title sent.
        SMenuItem command;
        command.strTitle = item.strLabel;
        command.strSelector = item.strSelector;
        command.nTag = item.nTag;
        QObject::connect(pAction, &QAction::triggered, [p_pTarget, command] {
            if (p_pTarget)
                p_pTarget->DoCommand(command);
        });
    }
    Arrange();
}

void CQtToolbar::UpdateItems(const std::vector<SToolbarItem>& p_aItems)
{
    for (const SToolbarItem& item : p_aItems) {
        for (SToolbarItem& kept : m_aItems)
            if (!kept.bSeparator && kept.strIdentifier == item.strIdentifier) {
                kept.bEnabled = item.bEnabled;
                kept.strLabel = item.strLabel;
            }
        if (!m_pBar)
            continue;
        const QString strName = QString::fromStdString(item.strIdentifier);
        // Every action with that name is updated; the bar adds or removes none.
        for (QAction* pAction : m_pBar->actions())
            if (pAction->objectName() == strName) {
                pAction->setEnabled(item.bEnabled);
                pAction->setText(QString::fromStdString(item.strLabel));
            }
    }
    // A label of another width ("View normal").
    Arrange();
}

std::vector<std::string> CQtToolbar::Identifiers() const
{
    return ToolbarIdentifiers(m_aItems);
}

}  // namespace platform
