#include "platform/ui/QtMenus.h"

#include "platform/text/QtText.h"
#include "platform/ui/RunLoopModes.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace platform {
namespace {

QString MenuText(const std::string& p_str)
{
    // "&" would make a mnemonic.
    return ToQString(p_str).replace("&", "&&");
}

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
    QObject::connect(p_pMenu, &QMenu::aboutToShow, [] { CRunLoopModes::EnterTracking(); });
    QObject::connect(p_pMenu, &QMenu::aboutToHide, [] { CRunLoopModes::LeaveTracking(); });
}

}  // namespace

CQtMenus::CQtMenus() = default;

CQtMenus::~CQtMenus()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void CQtMenus::SetMenuBar(QMenuBar* p_pBar)
{
    m_pBar = p_pBar;
    qApp->removeEventFilter(this);
    if (p_pBar)
        qApp->installEventFilter(this);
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
    m_mapItems.clear();
    if (!m_pBar)
        return;
    m_pBar->clear();
    for (const SMenuItem& menu : m_aMenus) {
        QMenu* pMenu = m_pBar->addMenu(MenuText(menu.strTitle));
        Track(pMenu);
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
        if (!item.aSubmenu.empty() || item.strSelector.empty()) {
            QMenu* pSub = p_pMenu->addMenu(MenuText(item.strTitle));
            Track(pSub);
            Fill(pSub, item.aSubmenu, p_map, p_bMain);
            continue;
        }
        QAction* pAction = p_pMenu->addAction(MenuText(item.strTitle));
        pAction->setObjectName(QString::fromStdString(ActionName(item.strSelector)));
        const std::string strKeys = KeySequenceText(item.strKey, item.nKeyModifiers);
        if (!strKeys.empty()) {
            pAction->setShortcut(QKeySequence(QString::fromStdString(strKeys), QKeySequence::PortableText));
            pAction->setShortcutContext(Qt::ApplicationShortcut);
        }
        // Only a check mark shows a box: a plain command shows none.
        pAction->setCheckable(item.bChecked);
        pAction->setChecked(item.bChecked);
        pAction->setEnabled(item.bEnabled);
        p_map[pAction] = item;
        if (p_bMain)
            QObject::connect(pAction, &QAction::triggered, this, [this, pAction] { Fire(pAction); });
    }
}

bool CQtMenus::ValidateAction(QAction* p_pAction, const SMenuItem& p_item, IMenuValidator* p_pValidator,
                              SMenuItem* p_pValidated)
{
    SMenuItem item = p_item;
    bool bEnabled = item.bEnabled;
    if (bEnabled && p_pValidator)
        bEnabled = p_pValidator->ValidateMenuItem(item);
    p_pAction->setEnabled(bEnabled);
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
    if (m_bScheduled)
        return;
    m_bScheduled = true;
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
    if (!ValidateAction(p_pAction, it->second, m_pValidator, &item))
        return;
    if (m_pTarget)
        m_pTarget->DoCommand(item);
    ScheduleValidation();
}

QAction* CQtMenus::Action(const std::string& p_strName) const
{
    for (const auto& [pAction, item] : m_mapItems)
        if (pAction->objectName().toStdString() == p_strName)
            return pAction;
    return nullptr;
}

bool CQtMenus::SetSubmenu(const std::string& p_strTitle, const std::vector<SMenuItem>& p_aItems)
{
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
        for (QObject* p = p_pair.first->parent(); p; p = p->parent())
            if (p == pMenu)
                return true;
        return false;
    });
    Fill(pMenu, p_aItems, m_mapItems, true);
    Validate();
    return true;
}

std::optional<SMenuItem> CQtMenus::PopUp(const std::vector<SMenuItem>& p_aItems, SScreenPoint p_point,
                                         IMenuValidator* p_pValidator)
{
    QMenu menu;
    std::map<QAction*, SMenuItem> map;
    Fill(&menu, p_aItems, map, false);
    for (auto& [pAction, item] : map)
        ValidateAction(pAction, item, p_pValidator, nullptr);
    QAction* pChosen = nullptr;
    {
        CRunLoopModes::CScope scope;
        pChosen = menu.exec(QPoint(p_point.x, p_point.y));
    }
    const auto it = map.find(pChosen);
    if (it == map.end())
        return std::nullopt;
    SMenuItem item;
    if (!ValidateAction(pChosen, it->second, p_pValidator, &item))
        return std::nullopt;
    return item;
}

bool CQtMenus::eventFilter(QObject* p_pObject, QEvent* p_pEvent)
{
    switch (p_pEvent->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        ScheduleValidation();
        break;
    default:
        break;
    }
    return QObject::eventFilter(p_pObject, p_pEvent);
}

void CQtToolbar::SetItems(const std::vector<SToolbarItem>& p_aItems, ICommandTarget* p_pTarget)
{
    m_aItems = p_aItems;
    if (!m_pBar)
        return;
    // The bar's own actions go with their items (clear() would keep them as
    // children for ever, one set per mode change). Later: a command sent by
    // one of them may be rebuilding the bar.
    for (QAction* pAction : m_pBar->actions()) {
        m_pBar->removeAction(pAction);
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
        SMenuItem command;
        command.strTitle = item.strLabel;
        command.strSelector = item.strSelector;
        command.nTag = item.nTag;
        QObject::connect(pAction, &QAction::triggered, [p_pTarget, command] {
            if (p_pTarget)
                p_pTarget->DoCommand(command);
        });
    }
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
        for (QAction* pAction : m_pBar->actions())
            if (pAction->objectName() == strName) {
                pAction->setEnabled(item.bEnabled);
                pAction->setText(QString::fromStdString(item.strLabel));
            }
    }
}

std::vector<std::string> CQtToolbar::Identifiers() const
{
    return ToolbarIdentifiers(m_aItems);
}

}  // namespace platform
