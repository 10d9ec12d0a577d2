/*
 * Base for dialogs whose window comes from the window system's layouts. A dialog runs either
 * modally (DoModal) or as a child (Create, then Show). OK, Cancel, Help and the close box all lead
 * through Exit and WindowWillClose. Modal dialogs save their data when RunModal returns. Non-modal
 * ones save when their window closes and then delete themselves through a deferred call, unless
 * told not to. The class also checks text fields, keeps combo-box histories in parameter blocks,
 * and stores column order and widths in the state manager.
 */
#include "app/DialogController.h"

#include "app/HelpAnchors.h"
#include "app/MessageDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "foundation/StringLists.h"
#include "platform/system/NumberText.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <climits>

using platform::IComboBox;
using platform::ITableColumns;
using platform::ITextField;

namespace {

// At most this many distinct, non-empty entries are saved per combo history.
constexpr int kComboHistory = 16;
// A layout with more columns than this is damage.
constexpr int kMaxColumns = 1024;
// On load, saved widths outside 1..kMaxColumnWidth are ignored.
constexpr int kMaxColumnWidth = 65535;

std::string Trimmed(const std::string& p_str, const char* p_szBlanks)
{
    const size_t nStart = p_str.find_first_not_of(p_szBlanks);
    if (nStart == std::string::npos)
        return {};
    // With blanks " ", the text "  ab c " gives "ab c". find_last_not_of cannot return npos here,
    // because nStart already found a non-blank character.
    return p_str.substr(nStart, p_str.find_last_not_of(p_szBlanks) - nStart + 1);
}

std::string Key(const char* p_szFormat, int p_i)
{
    // For example, ("Name%d", 3) gives "Name3", the per-column key used by the table layouts.
    return platform::FormatNumber(p_szFormat, p_i);
}

}  // namespace

DialogController::DialogController() = default;

DialogController::~DialogController()
{
    // After destruction the window no longer holds a delegate pointer to this controller.
    if (m_pWindow)
        m_pWindow->SetDelegate(nullptr);
}

CStateManager* DialogController::StateManager() const
{
    // Falls back to the shared state manager when none was set.
    return m_psm ? m_psm : CStateManager::StateManager();
}

bool DialogController::MakeWindow(const std::string& p_strNib)
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    m_pWindow = pSystem ? pSystem->CreateDialogWindow(p_strNib) : nullptr;
    if (!m_pWindow)
        return false;
    m_pWindow->SetDelegate(this);
    // A title set before the window existed is applied now.
    if (m_strTitle)
        m_pWindow->SetTitle(*m_strTitle);
    return true;
}

bool DialogController::DoModal(const std::string& p_strNib, platform::IWindow* p_pParent)
{
    m_bModal = true;
    m_bClosing = false;
    m_strNib = p_strNib;
    m_pwndParent = p_pParent;
    if (!MakeWindow(p_strNib))
        return false;
    LoadDialogData();
    const std::string strAutosave = AutoSaveName();
    if (!strAutosave.empty())
        m_pWindow->SetAutosaveName(strAutosave);
    if (m_pointPosition)
        m_pWindow->SetTopLeft(*m_pointPosition);
    m_bVisible = true;
    OnDialogVisible();
    // Blocks until StopModal is called. Exit passes 1 for OK and 0 otherwise, so the result is
    // true only for a nonzero stop code.
    const bool bResult = m_pWindow->RunModal(p_pParent) != 0;
    m_bVisible = false;
    SaveDialogData(bResult);
    return bResult;
}

bool DialogController::Create(const std::string& p_strNib, platform::IWindow* p_pParent)
{
    m_bModal = false;
    m_bVisible = false;
    m_bClosing = false;
    // Reset so that a close without Exit(true) saves the data as cancelled.
    m_bExitOK = 0;
    m_strNib = p_strNib;
    if (!MakeWindow(p_strNib))
        return false;
    const std::string strAutosave = AutoSaveName();
    if (!strAutosave.empty())
        m_pWindow->SetAutosaveName(strAutosave);
    m_pwndParent = p_pParent;
    LoadDialogData();
    return true;
}

void DialogController::Show(bool p_bShow)
{
    if (!m_pWindow)
        return;
    if (p_bShow) {
        m_pWindow->ShowAsChild(m_pwndParent);
        m_bVisible = true;
    } else {
        m_pWindow->Close();
        m_bVisible = false;
    }
}

void DialogController::Exit(bool p_bOk)
{
    if (!m_pWindow)
        return;
    if (m_bModal) {
        // Set before Close so that the WindowWillClose it may trigger only clears visibility and
        // does not call Exit again.
        m_bClosing = true;
        m_pWindow->RemoveFromParent();
        m_pWindow->Close();
        m_pWindow->StopModal(p_bOk ? 1 : 0);
    } else {
        // WindowWillClose later saves with this result.
        m_bExitOK = p_bOk ? 1 : 0;
        m_pWindow->Close();
    }
}

void DialogController::OnOk()
{
    // When validation fails, the dialog stays open.
    if (ValidateDialogData())
        Exit(true);
}

void DialogController::OnCancel()
{
    Exit(false);
}

void DialogController::OnHelp()
{
    OpenHelpPage(HelpPage());
}

void DialogController::SetTitle(const std::string& p_strTitle)
{
    m_strTitle = p_strTitle;
    if (m_pWindow)
        m_pWindow->SetTitle(p_strTitle);
}

std::string DialogController::AutoSaveName()
{
    return "Dialog";
}

std::string DialogController::HelpPage()
{
    return {};
}

void DialogController::OnAction(const std::string& p_strAction)
{
    // Action names must match exactly. Any other action is ignored.
    if (p_strAction == "OnOk")
        OnOk();
    else if (p_strAction == "OnCancel")
        OnCancel();
    else if (p_strAction == "OnHelp")
        OnHelp();
}

void DialogController::WindowWillClose()
{
    // The close was started by Exit, which has already done the work.
    if (m_bClosing) {
        m_bVisible = false;
        return;
    }
    m_bClosing = true;
    if (m_bModal) {
        // The close box and Escape count as Cancel.
        Exit(false);
    } else {
        // m_bExitOK is 1 only after Exit(true). Any other close saves as cancelled.
        SaveDialogData(m_bExitOK != 0);
        if (m_pWindow)
            m_pWindow->RemoveFromParent();
        // Deletion is deferred so that this method and its callers finish before the object is
        // freed. Without a window system, nothing is deleted.
        if (!m_bDontAutoRelease)
            DeleteLater(this);
    }
    m_bVisible = false;
}

void DialogController::DeleteLater(DialogController* p_pDialog)
{
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Defer([p_pDialog] { delete p_pDialog; });
}

// ---- Validation ------------------------------------------------------------

int DialogController::FieldIntegerValue(const std::string& p_strText)
{
    // strtol's prefix rules, in the C locale; it saturates at the long range.
    const long n = platform::ParseLong(p_strText.c_str());
    // Where long is wider than int, the clamp matters: "-5000000000" gives INT_MIN.
    return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

bool DialogController::ValidateCharacters(ITextField* p_pField, const char* p_szAllowed, const char* p_szMessage)
{
    if (!p_pField)
        return false;
    const std::string str = Trimmed(p_pField->Text(), " ");
    // Leading and trailing spaces are ignored, and an empty field passes. A space inside the text
    // fails.
    if (str.find_first_not_of(p_szAllowed) == std::string::npos)
        return true;
    DisplayMessage("Error", p_szMessage, p_pField);
    p_pField->Focus();
    return false;
}

bool DialogController::ValidateIntegerTextField(ITextField* p_pField)
{
    // The sign may stand anywhere, any number of times.
    return ValidateCharacters(p_pField, "0123456789-", "Integer value required");
}

bool DialogController::ValidateDecimalTextField(ITextField* p_pField)
{
    // No sign; any number of points.
    return ValidateCharacters(p_pField, "0123456789.", "Decimal value required");
}

bool DialogController::ValidateIntegerRangeTextField(ITextField* p_pField, int p_nMin, int p_nMax,
                                                     bool p_bZeroAlwaysValid)
{
    if (!ValidateIntegerTextField(p_pField))
        return false;
    const std::string strText = Trimmed(p_pField->Text(), " ");
    const int n = FieldIntegerValue(strText);
    const bool bNumber = strText.find_first_of("0123456789") != std::string::npos;
    // strtol's prefix rules make "12-3" read as 12, which passes when it is in range. Text without
    // any digit, such as "" or "--", reads as 0 and passes only when zero is always valid.
    if ((p_bZeroAlwaysValid && n == 0) || (bNumber && p_nMin <= n && n <= p_nMax))
        return true;
    DisplayMessage("Error",
                   "Integer value between " + std::to_string(p_nMin) + " and " + std::to_string(p_nMax) +
                       " is required",
                   p_pField);
    p_pField->Focus();
    return false;
}

void DialogController::DisplayMessage(const std::string& p_strTitle, const std::string& p_strMessage,
                                      ITextField* p_pAnchor)
{
    MessageDialog dialog;
    dialog.SetTitle(p_strTitle);
    dialog.SetMessage(p_strMessage);
    platform::SScreenPoint point;
    // The message appears below the field, otherwise at the centre of the window, otherwise at the
    // default SScreenPoint.
    if (p_pAnchor) {
        point = p_pAnchor->BottomLeftOnScreen();
    } else if (m_pWindow) {
        const platform::SFrame frame = m_pWindow->Frame();
        point = {frame.x + frame.width / 2, frame.y + frame.height / 2};
    }
    dialog.SetPosition(point);
    dialog.DoModal("MessageDialog", m_pWindow.get());
}

// ---- Combo-box histories ---------------------------------------------------

void DialogController::LoadComboData(IComboBox* p_pCombo, CParameterStreamer* p_pBlock, const char* p_szKey)
{
    if (!p_pCombo || !p_pBlock)
        return;
    CAsciiStringVector list;
    p_pBlock->ReadStringVector(p_szKey, &list);
    for (int i = 0; i < list.Count(); ++i)
        p_pCombo->AddItem(list.GetAtConst(i));
    // Items are added in saved order, so the first (most recent) item is selected.
    if (list.Count() > 0)
        p_pCombo->SelectItem(0);
}

void DialogController::AddCurrentItemToCombo(IComboBox* p_pCombo)
{
    if (!p_pCombo)
        return;
    const std::string str = Trimmed(p_pCombo->Text(), " \t\r\n");
    if (str.empty())
        return;
    p_pCombo->InsertItem(0, str);
    // Only the first copy after the new front entry is removed. For example, [b, a] with text "a"
    // becomes [a, b, a] and then [a, b].
    for (int i = 1; i < p_pCombo->Count(); ++i) {
        if (p_pCombo->ItemText(i) == str) {
            p_pCombo->RemoveItem(i);
            break;
        }
    }
}

void DialogController::SaveComboData(IComboBox* p_pCombo, CParameterStreamer* p_pBlock, const char* p_szKey)
{
    if (!p_pCombo || !p_pBlock)
        return;
    // The items are counted after the current text is added, so that an
    // empty history gets its first entry and a short one grows.
    AddCurrentItemToCombo(p_pCombo);
    CAsciiStringVector list;
    std::vector<std::string> astrCollected;
    // Skips empty and repeated texts. When nothing is collected, nothing is written and the
    // previous history stays.
    for (int i = 0; i < p_pCombo->Count() && static_cast<int>(astrCollected.size()) < kComboHistory; ++i) {
        const std::string str = p_pCombo->ItemText(i);
        if (str.empty() || std::find(astrCollected.begin(), astrCollected.end(), str) != astrCollected.end())
            continue;
        astrCollected.push_back(str);
        list.AddString(str.c_str());
    }
    if (list.Count() > 0)
        p_pBlock->WriteAsStringVector(p_szKey, &list);
}

// ---- Table layouts ---------------------------------------------------------

void DialogController::SaveTableViewLayout(ITableColumns* p_pTable, const char* p_szState)
{
    if (!p_pTable)
        return;
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(p_szState);
    // Emptied first so the block holds only this layout.
    pStream->Clear();
    {
        // The block lives in its own scope, so it is destroyed before SaveState runs.
        CParameterStreamer block(pStream, eParameterWrite);
        block.WriteAsInt("Count", static_cast<unsigned>(p_pTable->Count()));
        for (int i = 0; i < p_pTable->Count(); ++i) {
            block.WriteAsString(Key("Name%d", i).c_str(), p_pTable->Identifier(i).c_str());
            // A negative width is saved as 0, which loading ignores.
            block.WriteAsInt(Key("Size%d", i).c_str(), static_cast<unsigned>(std::max(0, p_pTable->Width(i))));
        }
    }
    psm->SaveState(p_szState);
}

void DialogController::LoadTableViewLayout(ITableColumns* p_pTable, const char* p_szState)
{
    if (!p_pTable)
        return;
    CByteStream* pStream = StateManager()->GetState(p_szState);
    // Nothing has been saved yet, so the table keeps its order and widths.
    if (pStream->GetSize() == 0)
        return;
    pStream->SetPosition(0);
    CParameterStreamer block(pStream, eParameterRead);
    // Saved names the table no longer has are skipped without taking a
    // place; the walk stops once every column of the table has its place.
    const int nCount = std::min(block.AsInt("Count"), kMaxColumns);
    int nPlace = 0;
    for (int i = 0; i < nCount && nPlace < p_pTable->Count(); ++i) {
        const char* szName = block.AsString(Key("Name%d", i).c_str());
        if (!szName)
            continue;
        int nFound = -1;
        // The search starts at nPlace because earlier places are already filled. For example,
        // saved [B, A] with table [A, B, C]: B moves to 0, giving [B, A, C], then A is already at
        // 1, and C keeps its place after both.
        for (int j = nPlace; j < p_pTable->Count(); ++j) {
            if (p_pTable->Identifier(j) == szName) {
                nFound = j;
                break;
            }
        }
        if (nFound < 0)
            continue;
        if (nFound != nPlace)
            p_pTable->Move(nFound, nPlace);
        const int nWidth = block.AsInt(Key("Size%d", i).c_str());
        // A width of 0 or a damaged width leaves that column's width as it is.
        if (nWidth > 0 && nWidth <= kMaxColumnWidth)
            p_pTable->SetWidth(nPlace, nWidth);
        ++nPlace;
    }
}
