#pragma once
// CommunicatorDialog: the window of one exchange with a receiver (the
// serial or USB layout): the progress text and Cancel, in a modal session
// over the main window while the exchange pumps it. The close box counts as
// Cancel, and so does Cancel(), with which quitting ends an exchange. Its
// owner keeps it: closing the window does not delete it.

#include "app/DialogController.h"
#include "gps/CommunicatorWindow.h"

class CommunicatorDialog : public DialogController, public ICommunicatorWindow {
public:
    static constexpr const char* kSerialLayout = "SerialCommunicatorDialog";
    static constexpr const char* kUSBLayout = "USBCommunicatorDialog";

    CommunicatorDialog();

    std::string AutoSaveName() override { return m_strNib; }

    // ICommunicatorWindow
    void Show() override;
    bool PumpOnce() override;
    void SetProgressText(char const* p_szText) override;
    void Alert(char const* p_szTitle, char const* p_szMessage, char const* p_szButton) override;
    void Close() override;

    // Ends the exchange at its next pump, as the Cancel button does.
    void Cancel();
    bool Cancelled() const { return m_bCancelled; }

    void OnCancel() override { Cancel(); }
    void WindowWillClose() override;

private:
    bool m_bSession = false;
    bool m_bCancelled = false;
};
