#pragma once
// One run of the main view for the window tests: a fresh state store (as a
// new process has), the scripted window system with the program's main
// menu, a view host without pixels and the view itself.

#include "AppTestSupport.h"
#include "FakeMainWindow.h"

#include "app/OrografView.h"
#include "app/UserFeatureClass.h"
#include "foundation/StateManager.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace apptest {

// One run of the program: a fresh state store (as a new process has), the
// scripted window system, and the view.
class CRun {
public:
    // p_pGPS: the receiver services the view asks (none by default);
    // p_fnEnvironment changes the view's environment before it is made.
    explicit CRun(CAppHome& p_home, std::vector<std::string> p_astrArguments = {}, IOptionsGPS* p_pGPS = nullptr,
                  const std::function<void(OrografView::SEnvironment&)>& p_fnEnvironment = {})
        : m_system(p_home.Root() + "/Frames")
    {
        m_system.Install();
        m_system.menus.SetMainMenu(OrografView::MainMenu(), nullptr, nullptr);
        host.size = {480, 320};
        OrografView::SEnvironment env;
        env.pHost = &host;
        env.pWindow = &window;
        env.pToolbar = &toolbar;
        env.astrArguments = std::move(p_astrArguments);
        env.pStates = &states;
        env.pGPS = p_pGPS;
        if (p_fnEnvironment)
            p_fnEnvironment(env);
        pView = std::make_unique<OrografView>(env, UserFeatureClass());
        m_system.menus.SetMainMenu(OrografView::MainMenu(), pView.get(), pView.get());
    }
    ~CRun()
    {
        pView.reset();
    }
    // Starts the view; each alert expected answers OK.
    void Start(int p_nAlerts = 0)
    {
        for (int i = 0; i < p_nAlerts; ++i)
            m_system.alerts.Expect(0);
        pView->AwakeFromNib();
    }
    std::vector<platform::SAlert>& Alerts() { return m_system.alerts.aShown; }
    platform::fake::CFakeWindowSystem& System() { return m_system; }
    // The titles of the Map menu's items.
    std::vector<std::string> MapMenu() const
    {
        std::vector<std::string> astr;
        for (const platform::SMenuItem& menu : m_system.menus.aMain)
            if (menu.strTitle == "Map")
                for (const platform::SMenuItem& item : menu.aSubmenu)
                    astr.push_back(item.strTitle);
        return astr;
    }
    // Paints the whole view into pixels; answers the number of colours.
    size_t PaintColours()
    {
        platform::CBitmapContext context(static_cast<int>(host.size.width), static_cast<int>(host.size.height),
                                         platform::EPixelFormat::kRGBX);
        pView->Draw(context, platform::CRect2D(0, 0, host.size.width, host.size.height));
        const uint8_t* p = context.Data();
        std::set<uint32_t> setColours;
        for (int y = 0; y < context.Height(); ++y)
            for (int x = 0; x < context.Width(); ++x) {
                const uint8_t* px = p + y * context.BytesPerRow() + x * 4;
                setColours.insert(px[0] | (px[1] << 8) | (px[2] << 16));
            }
        return setColours.size();
    }

    platform::fake::CViewHost host;
    CFakeMainWindow window;
    platform::fake::CToolbar toolbar;
    CStateManager states;
    std::unique_ptr<OrografView> pView;

private:
    platform::fake::CFakeWindowSystem m_system;
};

}  // namespace apptest
