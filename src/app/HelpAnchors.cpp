/*
 * Opens a help page through the desktop without waiting, using the start page for an empty anchor,
 * and alerts on failure when asked.
 */
#include "app/HelpAnchors.h"

#include "platform/ui/WindowSystem.h"

void OpenHelpPage(const std::string& p_strAnchor, bool p_bReport)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return;
    const std::string strAnchor = p_strAnchor.empty() ? help::kStartPage : p_strAnchor;
    pSystem->Desktop().OpenHelp(strAnchor, [p_bReport](const std::string& p_strWhat) {
        // The window system is looked up again when the failure arrives, not captured from the
        // call.
        platform::IWindowSystem* pNow = p_bReport ? platform::WindowSystem() : nullptr;
        if (pNow)
            pNow->Alerts().Run({"Error", std::string(help::kCannotOpen) + "\n" + p_strWhat, {"OK"}}, nullptr);
    });
}
