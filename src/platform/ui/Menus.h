#pragma once
// Menus from a model: the main menu, submenus rebuilt at run time and context
// menus. Each item names the selector it sends ("OnZoomIn:"); the item's
// action in the window system is named after it ("OnZoomIn"). Validation asks
// the validator before a menu shows, after each handled event or command
// (coalesced), and when a key equivalent fires: an item that validates off
// then does nothing.

#include "platform/ui/UiTypes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class IWindow;

struct SMenuItem {
    std::string strTitle;
    std::string strSelector;  // empty for a submenu or a separator
    int nTag = 0;
    // Key equivalent: one character ("z" is Command-Z, "Z" Command-Shift-Z),
    // or a key name ("Left", "Delete", "Escape", "F1"); empty for none.
    std::string strKey;
    unsigned nKeyModifiers = kModCommand;
    bool bEnabled = true;
    bool bChecked = false;
    bool bSeparator = false;
    std::vector<SMenuItem> aSubmenu;

    static SMenuItem Separator()
    {
        SMenuItem item;
        item.bSeparator = true;
        return item;
    }
    // A context-menu command: a title and its selector, no key equivalent.
    static SMenuItem Command(std::string p_strTitle, std::string p_strSelector)
    {
        SMenuItem item;
        item.strTitle = std::move(p_strTitle);
        item.strSelector = std::move(p_strSelector);
        item.nKeyModifiers = 0;
        return item;
    }
};

// The key sequence text ("Ctrl+Shift+Z") of a key equivalent; empty for none.
std::string KeySequenceText(const std::string& p_strKey, unsigned p_nModifiers);

// Decides whether an item is enabled now; may also set its check mark and
// title. Answering false disables it.
class IMenuValidator {
public:
    virtual ~IMenuValidator() = default;
    virtual bool ValidateMenuItem(SMenuItem& p_item) = 0;
};

// Receives the command of a chosen item.
class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    virtual void DoCommand(const SMenuItem& p_item) = 0;
};

class IMenus {
public:
    virtual ~IMenus() = default;
    // The main menu: one submenu per top-level item.
    virtual void SetMainMenu(const std::vector<SMenuItem>& p_aMenus, IMenuValidator* p_pValidator,
                             ICommandTarget* p_pTarget) = 0;
    // Replaces the items of the main menu's submenu with that title, at any
    // depth (the list of map series); false when there is none.
    virtual bool SetSubmenu(const std::string& p_strTitle, const std::vector<SMenuItem>& p_aItems) = 0;
    // Runs a context menu at the screen point; answers the chosen item
    // (already validated on), or nothing. The command is not sent.
    virtual std::optional<SMenuItem> PopUp(const std::vector<SMenuItem>& p_aItems, SScreenPoint p_point,
                                           IMenuValidator* p_pValidator) = 0;
    // Validates every main menu item now.
    virtual void Validate() = 0;
    // Validates once the current event has been handled (coalesced).
    virtual void ScheduleValidation() = 0;
};

// A toolbar item by its identifier; the toolbar is rebuilt for each mode.
struct SToolbarItem {
    std::string strIdentifier;
    std::string strLabel;
    std::string strToolTip;
    std::string strImage;     // path of the image file; empty for none
    std::string strSelector;  // sent to the command target
    int nTag = 0;
    bool bEnabled = true;
    bool bSeparator = false;
    // Stays on the bar while others go into its overflow menu (the item
    // that ends the mode the bar was built for).
    bool bKeepInSight = false;
};

// The identifiers of the items, separators left out.
std::vector<std::string> ToolbarIdentifiers(const std::vector<SToolbarItem>& p_aItems);

class IToolbar {
public:
    virtual ~IToolbar() = default;
    virtual void SetItems(const std::vector<SToolbarItem>& p_aItems, ICommandTarget* p_pTarget) = 0;
    // Sets the enabled state and the label of the items present, matched by
    // identifier; adds and removes none (the window system never validates
    // toolbar items by itself: the owner refreshes them).
    virtual void UpdateItems(const std::vector<SToolbarItem>& p_aItems) = 0;
    virtual std::vector<std::string> Identifiers() const = 0;
};

}  // namespace platform
