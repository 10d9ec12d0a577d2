#pragma once
// TextEditorDialog: a modeless text window (the map object's information)
// whose text can be saved as a UTF-8 file.

#include "app/DialogController.h"

class TextEditorDialog : public DialogController {
public:
    void SetView(IDialogClosingListener* p_pView) { m_pClosingListener = p_pView; }
    void AddText(const char* p_szText);
    // Asks for a ".txt" file and writes the text to it; the window closes
    // only once the file is in place, otherwise an "Error" alert names it.
    void Save();

    std::string AutoSaveName() override { return "TextEditorDialog"; }
    void LoadDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    // Which entries the save panel titled p_strPanelTitle shows: in the
    // "Choose file name" panel only ".txt" files (any case) and names
    // without an extension; everything elsewhere.
    static bool ShouldShowFilename(const std::string& p_strPanelTitle, const std::string& p_strPath);

private:
    IDialogClosingListener* m_pClosingListener = nullptr;
};
