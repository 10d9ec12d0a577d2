/*
 * Collects two folder paths, each typed or picked in a folder-only open panel, refuses OK while
 * either field is empty, and copies both texts into the members that OldPath and NewPath read once
 * the run ends.
 */
#include "dialogs/ChangePhotoPathDialog.h"

#include "platform/ui/WindowSystem.h"

namespace {

constexpr const char* kszOldPath = "m_tfOldPath";
constexpr const char* kszNewPath = "m_tfNewPath";
constexpr const char* kszMustSpecify = "Must specify a path";

}  // namespace

void ChangePhotoPathDialog::OnAction(const std::string& p_strAction)
{
    // Any other action name is passed on to DialogController unchanged.
    if (p_strAction == "OnChooseOldPath")
        OnChooseOldPath();
    else if (p_strAction == "OnChooseNewPath")
        OnChooseNewPath();
    else
        DialogController::OnAction(p_strAction);
}

std::optional<std::string> ChangePhotoPathDialog::BrowseForPath(const std::string& p_strTitle)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    // Without a window system there is no panel to run, and the caller sees the same nullopt as
    // after a cancel.
    if (!pSystem)
        return std::nullopt;
    platform::SFilePanel panel;
    panel.strTitle = p_strTitle;
    panel.bFolders = true;
    panel.bMultiple = false;
    panel.bCanCreateFolders = true;
    const std::vector<std::string> astr = pSystem->FilePanels().RunOpen(panel, m_pWindow.get());
    // An empty result means the panel was cancelled; with bMultiple off, only the first entry is
    // used.
    if (astr.empty())
        return std::nullopt;
    return astr.front();
}

void ChangePhotoPathDialog::OnChooseOldPath()
{
    if (const std::optional<std::string> str = BrowseForPath("Choose old path"))
        m_pWindow->TextField(kszOldPath)->SetText(*str);
}

void ChangePhotoPathDialog::OnChooseNewPath()
{
    if (const std::optional<std::string> str = BrowseForPath("Choose new path"))
        m_pWindow->TextField(kszNewPath)->SetText(*str);
}

bool ChangePhotoPathDialog::ValidateDialogData()
{
    if (!DialogController::ValidateDialogData())
        return false;
    // The old path is checked before the new one, so when both are empty the message and the focus
    // go to the old path's field.
    for (const char* szField : {kszOldPath, kszNewPath}) {
        platform::ITextField* pField = m_pWindow->TextField(szField);
        if (pField->Text().empty()) {
            DisplayMessage("Error", kszMustSpecify, pField);
            pField->Focus();
            return false;
        }
    }
    return true;
}

void ChangePhotoPathDialog::SaveDialogData(bool p_bOk)
{
    // Both texts are copied whatever p_bOk says.
    DialogController::SaveDialogData(p_bOk);
    m_strOldPath = m_pWindow->TextField(kszOldPath)->Text();
    m_strNewPath = m_pWindow->TextField(kszNewPath)->Text();
}
