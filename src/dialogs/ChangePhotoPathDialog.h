#pragma once
// ChangePhotoPathDialog: asks for an old and a new folder prefix of photo
// paths, each typed or chosen in a folder panel; OK needs both.

#include "app/DialogController.h"

#include <optional>
#include <string>

class ChangePhotoPathDialog : public DialogController {
public:
    static constexpr const char* kLayout = "ChangePhotoPathDialog";

    std::string HelpPage() override { return "ChangePhotoPath"; }
    std::string AutoSaveName() override { return "ChangePhotoPath"; }
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    void OnChooseOldPath();
    void OnChooseNewPath();
    // A folder from a panel with that title; nullopt when cancelled.
    std::optional<std::string> BrowseForPath(const std::string& p_strTitle);

    // Valid after the run has ended with OK.
    const std::string& OldPath() const { return m_strOldPath; }
    const std::string& NewPath() const { return m_strNewPath; }

private:
    std::string m_strOldPath;
    std::string m_strNewPath;
};
