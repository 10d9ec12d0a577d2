#pragma once
// DialogController: the base of every dialog window. It makes the window from
// the layout of its name, runs it modally or as a modeless child of its
// parent, keeps its frame under an autosave name, validates numeric fields
// with fixed messages, keeps combo-box histories and table layouts in the
// state store, and opens its help page. The window system comes from
// platform::WindowSystem(), so tests drive controllers through a fake.
//
// Ownership: a modal controller belongs to its caller. A modeless one
// deletes itself once its window has closed (after the close handler has
// returned), unless SetDontAutoRelease(true) made its owner responsible.

#include "platform/ui/DialogWindow.h"
#include "platform/ui/UiTypes.h"

#include <memory>
#include <optional>
#include <string>

class CParameterStreamer;
class CStateManager;
class DialogController;

// Told by a modeless dialog when its window closes (the main view).
class IDialogClosingListener {
public:
    virtual ~IDialogClosingListener() = default;
    virtual void NotifyClosing(DialogController* p_pDialog) = 0;
};

class DialogController : public platform::IDialogWindowDelegate {
public:
    DialogController();
    ~DialogController() override;
    DialogController(const DialogController&) = delete;
    DialogController& operator=(const DialogController&) = delete;

    // Runs the dialog modally; true when it ended with OK. False at once when
    // no layout has the name.
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent);
    // Prepares a modeless dialog (not shown); false when no layout has the name.
    bool Create(const std::string& p_strNib, platform::IWindow* p_pParent);
    // Shows the window as a child of the parent, or closes it.
    void Show(bool p_bShow);
    bool Visible() const { return m_bVisible; }
    // The window has begun to close.
    bool Closing() const { return m_bClosing; }

    void Exit(bool p_bOk);
    virtual void OnOk();
    virtual void OnCancel();
    virtual void OnHelp();

    void SetTitle(const std::string& p_strTitle);
    // The screen point (y down) at which a modal window's top-left goes.
    void SetPosition(platform::SScreenPoint p_point) { m_pointPosition = p_point; }
    void SetDontAutoRelease(bool p_b) { m_bDontAutoRelease = p_b; }
    void SetParentWindow(platform::IWindow* p_pParent) { m_pwndParent = p_pParent; }
    // The state store of the layouts (default: the program's).
    void SetStateManager(CStateManager* p_psm) { m_psm = p_psm; }

    // Overridables, in the order a subclass sees them.
    virtual std::string AutoSaveName();
    virtual std::string HelpPage();
    virtual void LoadDialogData() {}
    virtual void OnDialogVisible() {}
    virtual bool ValidateDialogData() { return true; }
    virtual void SaveDialogData(bool /*p_bOk*/) {}

    // Field checks; each shows its message under the field and gives the
    // field the focus when it fails.
    bool ValidateIntegerTextField(platform::ITextField* p_pField);
    bool ValidateDecimalTextField(platform::ITextField* p_pField);
    // With p_bZeroAlwaysValid, 0 (an empty field, "-0", "--") passes
    // whatever the bounds, for fields where 0 means "none"; without, the
    // text must hold a digit and its value lie within the bounds.
    bool ValidateIntegerRangeTextField(platform::ITextField* p_pField, int p_nMin, int p_nMax,
                                       bool p_bZeroAlwaysValid = true);
    // A modal message with its top-left at the anchor's bottom-left, or at
    // the window's centre without an anchor.
    void DisplayMessage(const std::string& p_strTitle, const std::string& p_strMessage,
                        platform::ITextField* p_pAnchor);

    // Combo-box histories: one comma-separated value under the key, the
    // current text first, no repeats, at most 16 entries.
    void LoadComboData(platform::IComboBox* p_pCombo, CParameterStreamer* p_pBlock, const char* p_szKey);
    void SaveComboData(platform::IComboBox* p_pCombo, CParameterStreamer* p_pBlock, const char* p_szKey);
    void AddCurrentItemToCombo(platform::IComboBox* p_pCombo);

    // Column order and widths in the named state ("Count", "Name%d", "Size%d").
    void SaveTableViewLayout(platform::ITableColumns* p_pTable, const char* p_szState);
    void LoadTableViewLayout(platform::ITableColumns* p_pTable, const char* p_szState);

    platform::IDialogWindow* Window() const { return m_pWindow.get(); }
    platform::IWindow* ParentWindow() const { return m_pwndParent; }

    // A field's integer value: its leading integer after blanks, "-" alone
    // 0, saturating at the int range ("1-2" is 1).
    static int FieldIntegerValue(const std::string& p_strText);
    // Deletes a controller once the event being handled is done.
    static void DeleteLater(DialogController* p_pDialog);

    // The window's answers.
    void OnAction(const std::string& p_strAction) override;
    void WindowWillClose() override;

protected:
    bool MakeWindow(const std::string& p_strNib);
    // Valid when the trimmed text is empty or only of the allowed characters.
    bool ValidateCharacters(platform::ITextField* p_pField, const char* p_szAllowed, const char* p_szMessage);
    CStateManager* StateManager() const;

    platform::IWindow* m_pwndParent = nullptr;
    std::string m_strNib;
    std::optional<std::string> m_strTitle;
    std::optional<platform::SScreenPoint> m_pointPosition;
    bool m_bModal = false;
    bool m_bClosing = false;
    bool m_bDontAutoRelease = false;
    bool m_bVisible = false;
    signed char m_bExitOK = 0;
    std::unique_ptr<platform::IDialogWindow> m_pWindow;
    CStateManager* m_psm = nullptr;
};
