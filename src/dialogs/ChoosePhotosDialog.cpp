/*
 * Edits a working copy of a caller's list of photo paths, shown in a one-column table, and copies
 * it back into the caller's list only when the dialog ends with OK. The dialog is the table's data
 * source from LoadDialogData until SaveDialogData or the destructor detaches it, and NumberOfRows
 * and CellText read the working copy. Each edit changes the copy, reloads the table and calls
 * DoEnableDisable. DoEnableDisable also runs on every selection change and matches the Up, Down,
 * Delete and Show buttons to the selection.
 */
#include "dialogs/ChoosePhotosDialog.h"

#include "dialogs/PictureDialog.h"
#include "foundation/StringLists.h"
#include "platform/ui/WindowSystem.h"

namespace {

constexpr const char* kszUp = "m_btnUp";
constexpr const char* kszDelete = "m_btnDelete";
constexpr const char* kszDown = "m_btnDown";
constexpr const char* kszShowPhoto = "m_btnShowPhoto";

}  // namespace

ChoosePhotosDialog::ChoosePhotosDialog() = default;

// The table is detached here as well, so a table that is still alive never calls NumberOfRows or
// CellText on a destroyed controller.
ChoosePhotosDialog::~ChoosePhotosDialog()
{
    // The window may outlive this part of the controller by a moment.
    if (platform::ITable* pTable = Table())
        pTable->SetDataSource(nullptr);
}

void ChoosePhotosDialog::SetPhotoPaths(CAsciiStringVector* p_pasvPaths)
{
    // SetPhotoPaths must come before the dialog runs: until then the working list is null, the
    // table shows no rows and every edit handler returns at once.
    m_pasvPathsCaller = p_pasvPaths;
    // Duplicates are looked for without regard to case.
    m_pasvPathsLocal = std::make_unique<CAsciiStringVector>(false);
    // A null caller list gives an empty working list, and SaveDialogData then has nowhere to
    // write.
    if (p_pasvPaths)
        m_pasvPathsLocal->Assign(p_pasvPaths);
}

platform::ITable* ChoosePhotosDialog::Table() const
{
    return m_pWindow ? m_pWindow->Table(kszTable) : nullptr;
}

void ChoosePhotosDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    if (platform::ITable* pTable = Table()) {
        pTable->SetColumns({{kszPathColumn, "Photo", 480}});
        pTable->SetAllowsMultipleSelection(true);
        pTable->SetDataSource(this);
        pTable->ReloadData();
    }
    DoEnableDisable();
}

void ChoosePhotosDialog::SaveDialogData(bool p_bOk)
{
    // On Cancel the caller's list keeps its old contents, whatever was edited.
    if (p_bOk && m_pasvPathsCaller && m_pasvPathsLocal)
        m_pasvPathsCaller->Assign(m_pasvPathsLocal.get());
    if (platform::ITable* pTable = Table())
        pTable->SetDataSource(nullptr);
    DialogController::SaveDialogData(p_bOk);
}

void ChoosePhotosDialog::OnAction(const std::string& p_strAction)
{
    if (p_strAction == "OnAdd")
        OnAdd();
    else if (p_strAction == "OnDelete")
        OnDelete();
    else if (p_strAction == "OnUp")
        OnUp();
    else if (p_strAction == "OnDown")
        OnDown();
    else if (p_strAction == "OnShowPhoto")
        OnShowPhoto();
    else
        DialogController::OnAction(p_strAction);
}

void ChoosePhotosDialog::DoEnableDisable()
{
    if (!m_pWindow)
        return;
    platform::ITable* pTable = Table();
    // r is the selected row, or -1 when nothing is selected. With three rows and r = 2, Up, Delete
    // and Show are enabled and Down is not, because 2 < 3 - 1 is false.
    const int r = pTable && !pTable->SelectedRows().empty() ? pTable->SelectedRow() : -1;
    const int nCount = NumberOfRows();
    m_pWindow->Button(kszUp)->SetEnabled(r > 0);
    m_pWindow->Button(kszDelete)->SetEnabled(r >= 0);
    m_pWindow->Button(kszShowPhoto)->SetEnabled(r >= 0);
    m_pWindow->Button(kszDown)->SetEnabled(r >= 0 && r < nCount - 1);
}

void ChoosePhotosDialog::OnAdd()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pasvPathsLocal)
        return;
    platform::SFilePanel panel;
    panel.strTitle = "Choose photos";
    panel.bMultiple = true;
    panel.bCanCreateFolders = true;
    const std::vector<std::string> astrChosen = pSystem->FilePanels().RunOpen(panel, m_pWindow.get());
    // Each chosen path is added at the end unless IndexOf already finds it, so choosing a listed
    // photo again adds nothing.
    for (const std::string& strPath : astrChosen)
        if (m_pasvPathsLocal->IndexOf(strPath.c_str()) < 0)
            m_pasvPathsLocal->AddString(strPath.c_str());
    if (platform::ITable* pTable = Table())
        pTable->ReloadData();
    DoEnableDisable();
}

void ChoosePhotosDialog::OnDelete()
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pasvPathsLocal)
        return;
    const std::vector<int> aiRows = pTable->SelectedRows();
    // Rows are deleted from the highest index down, so each deletion leaves the lower indices
    // still to delete where they were: with rows 1 and 3 selected, row 3 goes first, then row 1.
    for (auto it = aiRows.rbegin(); it != aiRows.rend(); ++it)
        if (*it < m_pasvPathsLocal->Count())
            m_pasvPathsLocal->DeleteAt(*it);
    // The rows that stay are other photos: none of them is selected.
    pTable->DeselectAll();
    pTable->ReloadData();
    DoEnableDisable();
}

void ChoosePhotosDialog::Swap(int p_i, int p_j)
{
    CAsciiString* pstr = m_pasvPathsLocal->GetAt(p_i);
    m_pasvPathsLocal->SetAt(p_i, m_pasvPathsLocal->GetAt(p_j));
    m_pasvPathsLocal->SetAt(p_j, pstr);
}

void ChoosePhotosDialog::OnUp()
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pasvPathsLocal)
        return;
    const int r = pTable->SelectedRow();
    // Row 0 cannot move up, and a selection past the end of the list is ignored.
    if (r <= 0 || r >= m_pasvPathsLocal->Count())
        return;
    Swap(r, r - 1);
    pTable->ReloadData();
    // The selection follows the moved path, so that the next Delete or Up
    // acts on it and not on another photo.
    pTable->SelectRow(r - 1, false);
    pTable->ScrollRowToVisible(r - 1);
    DoEnableDisable();
}

void ChoosePhotosDialog::OnDown()
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pasvPathsLocal)
        return;
    const int r = pTable->SelectedRow();
    // The last row, Count - 1, cannot move down.
    if (r < 0 || r >= m_pasvPathsLocal->Count() - 1)
        return;
    Swap(r, r + 1);
    pTable->ReloadData();
    pTable->SelectRow(r + 1, false);
    pTable->ScrollRowToVisible(r + 1);
    DoEnableDisable();
}

void ChoosePhotosDialog::OnShowPhoto()
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pasvPathsLocal)
        return;
    // One window at a time, in row order; the next opens when one closes.
    for (int iRow : pTable->SelectedRows()) {
        if (iRow >= m_pasvPathsLocal->Count())
            continue;
        // Each photo gets a fresh PictureDialog that shares the view given to SetView.
        PictureDialog dialog;
        dialog.SetView(m_pmvw);
        dialog.SetPicturePath(m_pasvPathsLocal->GetAtConst(iRow));
        dialog.DoModal(PictureDialog::kLayout, m_pWindow.get());
    }
}

int ChoosePhotosDialog::NumberOfRows()
{
    return m_pasvPathsLocal ? m_pasvPathsLocal->Count() : 0;
}

std::string ChoosePhotosDialog::CellText(const std::string&, int p_iRow)
{
    // Rows outside the working list read as empty text.
    if (!m_pasvPathsLocal || p_iRow < 0 || p_iRow >= m_pasvPathsLocal->Count())
        return {};
    return m_pasvPathsLocal->GetAtConst(p_iRow);
}
