/*
 * Keeps a text view that AddText appends to. The "Save" action runs a save panel limited to .txt
 * files, writes the view's text through ReplaceFileContent and closes the window only after that
 * succeeds. Every close, OK or not, tells the listener given by SetView, after the base class has
 * saved its data.
 */
#include "app/TextEditorDialog.h"

#include "foundation/FilePrimitives.h"
#include "platform/ui/WindowSystem.h"

#include <strings.h>

namespace {

constexpr const char* kSavePanelTitle = "Choose file name";

}  // namespace

void TextEditorDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    // Each load empties the text and sets the font size to 12, so AddText always appends to a
    // fresh view.
    if (platform::ITextView* pText = m_pWindow->TextView("m_tvText")) {
        pText->SetText("");
        pText->SetControlFont(12);
    }
}

void TextEditorDialog::AddText(const char* p_szText)
{
    if (m_pWindow && p_szText)
        if (platform::ITextView* pText = m_pWindow->TextView("m_tvText"))
            pText->AppendText(p_szText);
}

bool TextEditorDialog::ShouldShowFilename(const std::string& p_strPanelTitle, const std::string& p_strPath)
{
    if (p_strPanelTitle != kSavePanelTitle)
        return true;
    const size_t nSlash = p_strPath.find_last_of('/');
    const std::string strName = nSlash == std::string::npos ? p_strPath : p_strPath.substr(nSlash + 1);
    const size_t nDot = strName.find_last_of('.');
    // A name with no dot, or whose last dot is its first character, has no extension and is shown:
    // "notes" and ".profile" both pass.
    if (nDot == std::string::npos || nDot == 0)
        return true;
    // For "/home/a/Report.TXT" the name is "Report.TXT", its last dot is at 6, and "TXT" matches
    // case-blind; "map.gpx" is hidden.
    return strcasecmp(strName.c_str() + nDot + 1, "txt") == 0;
}

void TextEditorDialog::Save()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pWindow)
        return;
    platform::SFilePanel panel;
    panel.strTitle = kSavePanelTitle;
    panel.astrTypes = {"txt"};
    panel.bAllowOtherTypes = false;
    panel.bCanCreateFolders = true;
    panel.shouldShow = [](const std::string& p_strPath) { return ShouldShowFilename(kSavePanelTitle, p_strPath); };
    const std::optional<std::string> strPath = pSystem->FilePanels().RunSave(panel, m_pWindow.get());
    if (!strPath)
        return;
    const platform::ITextView* pText = m_pWindow->TextView("m_tvText");
    const std::string strText = pText ? pText->Text() : std::string();
    // A temporary file renamed over the old one: a failed write leaves the
    // old file whole, and the window stays open with its text.
    if (!ReplaceFileContent(strPath->c_str(), strText.data(), strText.size())) {
        pSystem->Alerts().Run({"Error", "Could not write the text\nFile: " + *strPath, {"OK"}}, m_pWindow.get());
        return;
    }
    m_pWindow->Close();
}

void TextEditorDialog::OnAction(const std::string& p_strAction)
{
    if (p_strAction == "Save")
        Save();
    else
        DialogController::OnAction(p_strAction);
}

void TextEditorDialog::SaveDialogData(bool p_bOk)
{
    DialogController::SaveDialogData(p_bOk);
    // Runs after the base class, on OK and Cancel alike.
    if (m_pClosingListener)
        m_pClosingListener->NotifyClosing(this);
}
