#include "app/SplashWindow.h"

#include "app/HelpAnchors.h"
#include "app/OrografView.h"
#include "platform/ui/WindowSystem.h"

#include <utility>

void SplashDialog::Show()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    platform::IDialogWindow* pWindow = Window();
    if (!pSystem || !pWindow)
        return;
    // The first screen is the primary one.
    const std::vector<platform::SFrame> aScreens = pSystem->Screens();
    if (!aScreens.empty()) {
        const platform::SFrame visible = aScreens.front();
        const platform::SFrame frame = pWindow->Frame();
        pWindow->SetTopLeft({visible.x + (visible.width - frame.width) / 2,
                             visible.y + (visible.height - frame.height) / 2});
    }
    DialogController::Show(true);
    m_timer = pSystem->CreateTimer();
    m_timer->Start(kShowSeconds, false, true, [this] { DoHide(); });
}

void SplashDialog::DoHide()
{
    DialogController::Show(false);
}

void SplashDialog::WindowWillClose()
{
    // Closed another way first: the timer has nothing left to do.
    if (m_timer)
        m_timer->Stop();
    if (std::function<void()> fn = std::exchange(m_fnClosing, {}))
        fn();
    DialogController::WindowWillClose();
}

OrografApp::~OrografApp()
{
    if (m_pSplash) {
        m_pSplash->SetClosingHandler({});
        delete m_pSplash;
    }
}

void OrografApp::ApplicationDidFinishLaunching()
{
    auto* pSplash = new SplashDialog;
    if (pSplash->Create(SplashDialog::kLayout, nullptr)) {
        m_pSplash = pSplash;
        pSplash->SetClosingHandler([this] { m_pSplash = nullptr; });
        pSplash->Show();
    } else {
        delete pSplash;
    }
    // Opened unasked at every launch: a desktop without a browser is not
    // worth an alert each time (the Help menu reports it).
    OpenHelpPage(help::kStartPage, false);
}

bool OrografApp::ApplicationShouldTerminate()
{
    return m_pmvw ? m_pmvw->ApplicationShouldTerminate() : true;
}
