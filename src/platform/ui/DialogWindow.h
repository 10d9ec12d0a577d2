#pragma once
// A top-level window of the window system, and the dialog window a controller
// drives: made from a layout found by name, run modally, in a modal session
// or as a modeless child of its parent, its frame kept under an autosave name.

#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TabView.h"
#include "platform/ui/Table.h"
#include "platform/ui/UiTypes.h"

#include <string>

namespace platform {

class IViewHost;

class IWindow {
public:
    virtual ~IWindow() = default;
    virtual SFrame Frame() const = 0;
    virtual std::string Title() const = 0;
    virtual void SetTitle(const std::string& p_str) = 0;
};

// What a dialog window tells its controller.
class IDialogWindowDelegate {
public:
    virtual ~IDialogWindowDelegate() = default;
    // A button of the layout was pressed: its action's name ("OnOk").
    virtual void OnAction(const std::string& p_strAction) = 0;
    // The window is about to close: the close box, Escape, or Close().
    virtual void WindowWillClose() = 0;
    // The user changed the text of the named text field (typing, pasting,
    // cutting); never sent for a text the program sets.
    virtual void ControlTextDidChange(const std::string& /*p_strField*/) {}
};

class IDialogWindow : public IWindow {
public:
    // The name of the layout the window was made from.
    virtual const std::string& LayoutName() const = 0;
    virtual void SetDelegate(IDialogWindowDelegate* p_pDelegate) = 0;
    virtual bool Resizable() const = 0;
    virtual void SetFrame(const SFrame& p_frame) = 0;
    // While the user resizes the window, its content keeps this width to
    // height (KeepAspectRatio in FrameStore.h); 0 by 0, the default, lets
    // it take any shape.
    virtual void SetContentAspectRatio(int p_nWidth, int p_nHeight) = 0;
    virtual void SetTopLeft(SScreenPoint p_point) = 0;
    // Restores the frame kept under the name (an empty name keeps none) and
    // keeps the frame there from now on, when the window closes.
    virtual void SetAutosaveName(const std::string& p_strName) = 0;
    virtual bool IsVisible() const = 0;

    // Shows the window as a child of p_pParent (may be null) ordered above it.
    virtual void ShowAsChild(IWindow* p_pParent) = 0;
    virtual void RemoveFromParent() = 0;
    // Closes the window as the close box does: the delegate's
    // WindowWillClose, then the window goes. Nothing when already closed.
    virtual void Close() = 0;

    // Shows the window and runs the modal loop until StopModal; answers the
    // code given to it.
    virtual int RunModal(IWindow* p_pParent) = 0;
    // Modal session: the caller's job pumps it one turn at a time. A sheet
    // blocks only its parent window, the others go on.
    virtual void BeginModalSession(IWindow* p_pParent, bool p_bSheet = false) = 0;
    // kRunContinues, or the code given to StopModal since the last turn.
    virtual int RunModalSessionOnce() = 0;
    virtual void EndModalSession() = 0;
    // Ends the modal run, or the session's next turn, with the code.
    virtual void StopModal(int p_nCode) = 0;

    // Controls by their name in the layout; null when there is none of that
    // kind (the controller's fault, reported by the window system).
    virtual ITextField* TextField(const std::string& p_strName) = 0;
    virtual ILabel* Label(const std::string& p_strName) = 0;
    virtual IComboBox* ComboBox(const std::string& p_strName) = 0;
    virtual ITableColumns* TableColumns(const std::string& p_strName) = 0;
    // A table view (OrografTableView) with its rows from a data source.
    virtual ITable* Table(const std::string& p_strName) = 0;
    virtual IProgressIndicator* ProgressIndicator(const std::string& p_strName) = 0;
    virtual IButton* Button(const std::string& p_strName) = 0;
    virtual ITextView* TextView(const std::string& p_strName) = 0;
    // A pop-up button (its items sending the pop-up's action when chosen)
    // or a container of radio buttons.
    virtual IChoice* Choice(const std::string& p_strName) = 0;
    virtual IColorWell* ColorWell(const std::string& p_strName) = 0;
    // A tab view whose tabs hold custom views; null when the layout has none.
    virtual ITabView* TabView(const std::string& /*p_strName*/) { return nullptr; }
    // [manage features: dialog toolbar]
    // The window's toolbar of that name (its items labels only); null when
    // the layout has none.
    virtual IToolbar* Toolbar(const std::string& /*p_strName*/) { return nullptr; }
    // Enables or disables any control by its name, whatever its kind.
    virtual void SetControlEnabled(const std::string& p_strName, bool p_b) = 0;
    virtual bool IsControlEnabled(const std::string& p_strName) const = 0;
    // A custom view filling the layout's container of that name (y-up
    // drawing and events); null when the layout has no such container.
    virtual IViewHost* ViewHost(const std::string& /*p_strName*/) { return nullptr; }
};

}  // namespace platform
