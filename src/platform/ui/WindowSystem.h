#pragma once
// The window system as one object: dialog windows from layouts by name and
// every service. The program installs the Qt one at start-up; tests install
// a scripted fake. Main thread only.

#include "platform/ui/DialogWindow.h"
#include "platform/ui/FrameStore.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Services.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    // A hidden window from the layout of that name; null (after reporting
    // the name) when no layout has it.
    virtual std::unique_ptr<IDialogWindow> CreateDialogWindow(const std::string& p_strLayout) = 0;
    virtual std::unique_ptr<ITimer> CreateTimer() = 0;
    virtual IAlerts& Alerts() = 0;
    virtual IFilePanels& FilePanels() = 0;
    virtual IDesktop& Desktop() = 0;
    virtual IPrinters& Printers() = 0;
    virtual IMenus& Menus() = 0;
    virtual CFrameStore& Frames() = 0;
    // Runs p_do once the event being handled is done (a controller deleting
    // itself after its window's close handler has returned).
    virtual void Defer(std::function<void()> p_do) = 0;
    // The usable area of each present screen.
    virtual std::vector<SFrame> Screens() = 0;
    // The busy pointer over every window (nested: each true is ended by one
    // false), while the program waits without taking events.
    virtual void ShowBusy(bool /*p_bBusy*/) {}
};

// The installed window system; null before one is installed.
IWindowSystem* WindowSystem();
// Installs one (not owned); answers the previous one.
IWindowSystem* SetWindowSystem(IWindowSystem* p_pSystem);

}  // namespace platform
