#pragma once
// What the exchange with a receiver needs of its progress window: show it,
// let its modal session turn once (false once the session ended: Cancel or
// the window went), show the progress text, raise an alert, close it. The
// application implements it with a real window; tests with a script.

class ICommunicatorWindow {
public:
    virtual ~ICommunicatorWindow() = default;
    virtual void Show() = 0;
    virtual bool PumpOnce() = 0;
    virtual void SetProgressText(char const* p_szText) = 0;
    virtual void Alert(char const* p_szTitle, char const* p_szMessage, char const* p_szButton) = 0;
    virtual void Close() = 0;
};
