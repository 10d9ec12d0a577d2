#include "app/HelpAnchors.h"

#include "platform/ui/WindowSystem.h"

void OpenHelpPage(const std::string& p_strAnchor)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return;
    const std::string strAnchor = p_strAnchor.empty() ? help::kStartPage : p_strAnchor;
    pSystem->Desktop().OpenHelp(strAnchor, [](const std::string& p_strWhat) {
        if (platform::IWindowSystem* pNow = platform::WindowSystem())
            pNow->Alerts().Run({"Error", std::string(help::kCannotOpen) + "\n" + p_strWhat, {"OK"}}, nullptr);
    });
}
