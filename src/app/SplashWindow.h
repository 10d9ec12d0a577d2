#pragma once
// SplashDialog: the window shown while the program starts, centred in the
// primary screen's usable area and closed by a one-shot 2.5-second timer.
// Its frame is never saved. Modeless: it deletes itself once closed.
//
// OrografApp: the application's delegate. Once the event loop runs it shows
// the splash and the help start page; quitting (the Quit item, the session's
// end, a signal) asks the main view, which saves its state once.

#include "app/DialogController.h"

#include <functional>
#include <memory>

class OrografView;

namespace platform {
class ITimer;
}

class SplashDialog : public DialogController {
public:
    static constexpr double kShowSeconds = 2.5;
    static constexpr const char* kLayout = "SplashDialog";

    SplashDialog() = default;

    // Centres the window, shows it and starts the hide timer.
    void Show();
    // The timer's action: closes the window (the controller then goes).
    void DoHide();
    // Told once when the window closes (the controller goes right after).
    void SetClosingHandler(std::function<void()> p_fn) { m_fnClosing = std::move(p_fn); }
    platform::ITimer* Timer() const { return m_timer.get(); }

    std::string AutoSaveName() override { return {}; }
    void WindowWillClose() override;

private:
    // Owned here so that it cannot fire once the dialog is gone.
    std::unique_ptr<platform::ITimer> m_timer;
    std::function<void()> m_fnClosing;
};

class OrografApp {
public:
    explicit OrografApp(OrografView* p_pmvw) : m_pmvw(p_pmvw) {}
    // Deletes a splash that has not closed yet.
    ~OrografApp();
    OrografApp(const OrografApp&) = delete;
    OrografApp& operator=(const OrografApp&) = delete;

    void ApplicationDidFinishLaunching();
    bool ApplicationShouldTerminate();
    // The splash until its window closes, else null.
    SplashDialog* Splash() const { return m_pSplash; }

private:
    OrografView* m_pmvw;
    SplashDialog* m_pSplash = nullptr;
};
