/*
 * Lists the features of an import in a table, finds which ones duplicate stored features, and
 * hands the picked rows to SImportWriter. LoadDialogData fills the notes, the table's columns and
 * the group combo boxes. OnDialogVisible then runs SetupData under a progress window: it looks up
 * each imported feature's stored duplicate, gives the feature that duplicate's id or 0, builds one
 * row per feature, sorts the rows and makes this object the table's data source. Every row action
 * maps a table row back to its feature through the row's record index into the collection.
 * OnImport asks the overwrite question at most once, runs the writer, then rebuilds the rows and
 * reports the counts.
 */
#include "dialogs/ImportUserFeaturesDialog.h"

#include "dialogs/ImportWriter.h"

#include "app/OrografView.h"
#include "app/ProgressDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/FeatureRef.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Services.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <vector>

namespace {

// The review table's columns: identifiers, titles, widths.
const std::vector<platform::STableColumn> kColumns = {
    {"Name", "Name", 180}, {"Type", "Type", 90},  {"Dist", "Dist", 60},      {"East", "East", 80},
    {"North", "North", 80}, {"Group 1", "Group 1", 100}, {"Group 2", "Group 2", 100},
};


// Every column but the name as wide as what it shows, a wider saved width
// kept: a layout saved after an import of nearby huts would cut the types
// and distances of a far route. A name column as wide as the longest name (a
// hundred characters) would push the others out of the window: it takes
// the room they leave, and never less than its own width.
void FitColumns(platform::ITable* p_pTable)
{
    // Widths are first grown to the contents of the first rows, so the sum taken below measures
    // what the other columns really need.
    p_pTable->WidenColumnsToContents(platform::ITable::kFirstOpeningRows);
    const int nRoom = p_pTable->Width();
    platform::ITableColumns* pColumns = p_pTable->Columns();
    // Without a usable width or a columns object, the widths stay as widened.
    if (nRoom <= 0 || !pColumns)
        return;
    // iName stays -1 if no column is named "Name". nOthers is the sum of the widths of every other
    // column.
    int iName = -1, nOthers = 0;
    for (int i = 0; i < pColumns->Count(); ++i) {
        if (pColumns->Identifier(i) == "Name")
            iName = i;
        else
            nOthers += pColumns->Width(i);
    }
    // Example: room 700 and others 400 give the name 300; others 560 would give 140, raised to the
    // name column's own 180.
    if (iName >= 0)
        pColumns->SetWidth(iName, std::max(kColumns.front().nWidth, nRoom - nOthers));
}

}  // namespace

// Created here so that NumberOfRows and the row lookups have a list to read before SetupData has
// run.
ImportUserFeaturesDialog::ImportUserFeaturesDialog() : m_pild(std::make_unique<CImportListData>()) {}

ImportUserFeaturesDialog::~ImportUserFeaturesDialog()
{
    // SetupData made this object the table's source, and the table must not keep it once it is
    // destroyed.
    if (platform::ITable* pTable = Table())
        pTable->SetDataSource(nullptr);
}

platform::ITable* ImportUserFeaturesDialog::Table() const
{
    // Null before the window exists, or when the window has no table named kTable.
    return m_pWindow ? m_pWindow->Table(kTable) : nullptr;
}

CUserFeature* ImportUserFeaturesDialog::FeatureOfRow(int p_iRow)
{
    CImportListDataItem* pRow = m_pild->GetAt(p_iRow);
    // The record index is the feature's position in the collection, so sorting the rows never
    // breaks this mapping. An index at or past the count, or an item that is not a CUserFeature,
    // gives null.
    if (!pRow || !m_pdboclUserFeatures || pRow->RecordIndex() >= m_pdboclUserFeatures->Count())
        return nullptr;
    return dynamic_cast<CUserFeature*>(m_pdboclUserFeatures->Item(pRow->RecordIndex()));
}

void ImportUserFeaturesDialog::SetButtonsEnabled(bool p_b)
{
    if (!m_pWindow)
        return;
    // Both Import and Close are switched together; a button the window lacks is skipped.
    for (const char* szButton : {kImportButton, kCloseButton})
        if (platform::IButton* pButton = m_pWindow->Button(szButton))
            pButton->SetEnabled(p_b);
}

void ImportUserFeaturesDialog::LoadDialogData()
{
    if (platform::ILabel* pNote = m_pWindow->Label(kPartialNote))
        pNote->SetText(m_strPartialNote);
    if (platform::ITable* pTable = Table()) {
        pTable->SetColumns(kColumns);
        pTable->SetAllowsMultipleSelection(true);
    }
    if (platform::ILabel* pNotes = m_pWindow->Label(kNotes)) {
        // Without a collection, the notes keep their default values.
        SImportNotes notes;
        if (m_pdboclUserFeatures) {
            notes = m_pdboclUserFeatures->ImportNotes();
            // Whatever road a feature came by (file or receiver), a name cut
            // to the length a feature keeps is told.
            for (int i = 0; i < m_pdboclUserFeatures->Count(); ++i)
                if (auto* pFeature = dynamic_cast<CUserFeature*>(m_pdboclUserFeatures->Item(i));
                    pFeature && pFeature->NameShortened())
                    ++notes.nNamesShortened;
        }
        pNotes->SetText(notes.Text());
    }
    // The distinct groups of the stored features, case ignored in the order.
    CMemoryTable* pSummary = m_pmvw ? m_pmvw->UserFeatureMemoryTable() : nullptr;
    // Each combo box is filled from the field of the same name in the stored features' summary
    // table.
    for (auto [szField, szCombo] : {std::pair{"Group 1", kGroup1}, {"Group 2", kGroup2}}) {
        platform::IComboBox* pCombo = m_pWindow->ComboBox(szCombo);
        if (!pCombo || !pSummary)
            continue;
        CAsciiStringVector list(true);
        const int iField = pSummary->FieldIndexOf(szField);
        for (int r = 0; iField >= 0 && r < pSummary->Count(); ++r) {
            const char* sz = pSummary->AsConstString(r, iField);
            // Null, empty and already listed values are skipped, so each group appears once.
            if (sz && *sz && list.IndexOf(sz) < 0)
                list.AddString(sz);
        }
        list.Sort();
        for (int i = 0; i < list.Count(); ++i)
            pCombo->AddItem(list.GetAtConst(i));
    }
}

void ImportUserFeaturesDialog::OnDialogVisible()
{
    // The scoped progress window gets the address of m_dlgProgress, which SetupData uses, after a
    // null check, to report its steps.
    CScopedProgress progress(m_pWindow.get(), "Searching for duplicates", false, &m_dlgProgress);
    SetupData();
}

void ImportUserFeaturesDialog::SaveDialogData(bool p_bOk)
{
    // The column layout is saved under kTableLayoutState; SetupData loads it back before fitting
    // the columns.
    if (platform::ITable* pTable = Table())
        SaveTableViewLayout(pTable->Columns(), kTableLayoutState);
    DialogController::SaveDialogData(p_bOk);
}

void ImportUserFeaturesDialog::OnAction(const std::string& p_strAction)
{
    // These selectors are the same ones the context menu hands back; any other action goes to the
    // base class.
    if (p_strAction == "OnImport:")
        OnImport();
    else if (p_strAction == "OnSelectAll:")
        OnSelectAll();
    else if (p_strAction == "OnSelectNew:")
        OnSelectNew();
    else if (p_strAction == "OnGoto:")
        OnGoto();
    else if (p_strAction == "OnProperties:")
        OnProperties();
    else
        DialogController::OnAction(p_strAction);
}

void ImportUserFeaturesDialog::SetupData()
{
    platform::ITable* pTable = Table();
    // The table is detached before m_pild is replaced, which frees the old rows, so the table
    // never reads freed rows.
    if (pTable)
        pTable->SetDataSource(nullptr);
    m_pild = std::make_unique<CImportListData>();
    const int nCount = m_pdboclUserFeatures ? m_pdboclUserFeatures->Count() : 0;
    for (int i = 0; i < nCount; ++i) {
        auto* pFeature = dynamic_cast<CUserFeature*>(m_pdboclUserFeatures->Item(i));
        if (!pFeature)
            continue;
        CUserFeature* pStored = nullptr;
        // Routes are matched by name, drawable features (tracks) by name through a track lookup,
        // and all others by the feature itself. Without a view, every feature counts as new.
        if (m_pmvw) {
            if (pFeature->IsNavigationRoute())
                pStored = m_pmvw->GetExistingRouteFeature(pFeature->Name());
            else if (pFeature->CanDraw())
                pStored = m_pmvw->GetExistingTrackFeature(pFeature->Name());
            else
                pStored = m_pmvw->GetExistingFeature(pFeature);
        }
        if (pStored) {
            // The stored id is what marks a duplicate for OnSelectNew, OnProperties, the context
            // menu and the writer. The lookup's reference is released once the id is taken.
            pFeature->SetId(pStored->Id());
            pStored->Release();
            pFeature->SetDuplicateImport(true);
        } else {
            // The id is reset so that it reflects only this search, also on a rerun after an
            // import.
            pFeature->SetId(0);
        }
        auto* pRow = new CImportListDataItem;
        // i is the collection index the row keeps as its record index.
        pRow->Set(pFeature, m_wpointReference, i);
        m_pild->Add(pRow);
        // Progress is reported at i = 0 and then at every kProgressStep features.
        if (m_dlgProgress && i % kProgressStep == 0)
            m_dlgProgress->Progress("Searching for duplicates", ProgressPercent(i, nCount));
    }
    // Each rebuild starts from the default sort, whatever header was clicked before.
    m_sort = SColumnSort();
    m_pild->Sort(m_sort.strColumn.c_str(), m_sort.bDescending);
    if (pTable) {
        LoadTableViewLayout(pTable->Columns(), kTableLayoutState);
        pTable->SetDataSource(this);
        // The flag is the ascending state, as in OnTableHeaderClick, where it is the negation of
        // bDescending.
        pTable->SetSortIndicator(m_sort.strColumn, true);
        pTable->ReloadData();
        // The columns are fitted after the reload, so the widening to contents sees the new rows.
        FitColumns(pTable);
        if (m_pild->Count() > 0)
            pTable->ScrollRowToVisible(m_pild->Count() - 1);
    }
}

int ImportUserFeaturesDialog::NumberOfRows()
{
    return m_pild->Count();
}

std::string ImportUserFeaturesDialog::CellText(const std::string& p_strColumn, int p_iRow)
{
    return m_pild->AsConstString(p_strColumn.c_str(), p_iRow);
}

void ImportUserFeaturesDialog::OnTableHeaderClick(const std::string& p_strColumn)
{
    // SColumnSort decides whether the click changes the sort; when it does not, the rows are left
    // as they are.
    if (!m_sort.HeaderClicked(p_strColumn, m_pild->Count()))
        return;
    m_pild->Sort(m_sort.strColumn.c_str(), m_sort.bDescending);
    if (platform::ITable* pTable = Table()) {
        pTable->SetSortIndicator(m_sort.strColumn, !m_sort.bDescending);
        pTable->ReloadData();
    }
}

CUserFeature* ImportUserFeaturesDialog::OneSelected()
{
    platform::ITable* pTable = Table();
    if (!pTable)
        return nullptr;
    const std::vector<int> aiRows = pTable->SelectedRows();
    // No selection or several selected rows give null.
    return aiRows.size() == 1 ? FeatureOfRow(aiRows.front()) : nullptr;
}

void ImportUserFeaturesDialog::OnProperties()
{
    CUserFeature* pFeature = OneSelected();
    // Only a duplicate has a stored feature. The properties shown are those of the stored feature,
    // fetched by id, not those of the imported copy.
    if (!pFeature || pFeature->Id() == 0 || !m_pmvw || !m_pmvw->ObjectManager())
        return;
    TFeatureRef pStored(m_pmvw->ObjectManager()->UserFeatureFactory(pFeature->Id()));
    if (pStored)
        m_pmvw->OnFeatureProperties(pStored.get(), m_pWindow.get());
}

void ImportUserFeaturesDialog::OnGoto()
{
    CUserFeature* pFeature = OneSelected();
    if (!pFeature || !m_pmvw)
        return;
    CWorldPoint wpt = pFeature->Root();
    // The feature's root is put in the view's projection before the view is moved to it.
    wpt.SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
    m_pmvw->Goto(wpt.ProjectedPoint());
}

// Both select in one step: a row at a time, each step would select every
// row chosen before it again, a number of steps that grows with the square
// of the rows.
void ImportUserFeaturesDialog::OnSelectAll()
{
    if (platform::ITable* pTable = Table())
        pTable->SelectAll();
}

void ImportUserFeaturesDialog::OnSelectNew()
{
    platform::ITable* pTable = Table();
    if (!pTable)
        return;
    std::vector<int> aiNew;
    // New rows are those whose feature has id 0, listed in the table's row order.
    for (int i = 0; i < m_pild->Count(); ++i)
        if (CUserFeature* pFeature = FeatureOfRow(i); pFeature && pFeature->Id() == 0)
            aiNew.push_back(i);
    pTable->SelectRows(aiNew);
}

void ImportUserFeaturesDialog::OnTableContextClick(int p_iRow, platform::SScreenPoint p_point)
{
    platform::ITable* pTable = Table();
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (p_iRow < 0 || p_iRow >= m_pild->Count() || !pTable || !pSystem)
        return;
    // The clicked row is selected before the menu opens, because the menu's actions read the
    // selection.
    pTable->SelectRow(p_iRow, false);
    auto item = [](const char* p_szTitle, const char* p_szSelector) {
        platform::SMenuItem menuItem;
        menuItem.strTitle = p_szTitle;
        menuItem.strSelector = p_szSelector;
        menuItem.nKeyModifiers = 0;
        return menuItem;
    };
    std::vector<platform::SMenuItem> aItems;
    // Properties is offered only where OnProperties would act, on a duplicate.
    if (CUserFeature* pFeature = FeatureOfRow(p_iRow); pFeature && pFeature->Id() != 0)
        aItems.push_back(item("Properties", "OnProperties:"));
    aItems.push_back(item("Go to", "OnGoto:"));
    aItems.push_back(item("Import", "OnImport:"));
    aItems.push_back(platform::SMenuItem::Separator());
    aItems.push_back(item("Select all", "OnSelectAll:"));
    aItems.push_back(item("Select new", "OnSelectNew:"));
    // The chosen item runs through OnAction by its selector, the same path the dialog's buttons
    // take.
    if (const std::optional<platform::SMenuItem> chosen = pSystem->Menus().PopUp(aItems, p_point, nullptr))
        OnAction(chosen->strSelector);
}

void ImportUserFeaturesDialog::OnImport()
{
    platform::ITable* pTable = Table();
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!m_pmvw || !pTable || !m_pmvw->ObjectManager() || !m_pmvw->Options())
        return;
    // On every way out: the progress window closed, the buttons back.
    SetButtonsEnabled(false);
    // The destructor turns the buttons back on at every return, including a cancelled alert.
    struct SEnd {
        ImportUserFeaturesDialog* pDialog;
        ~SEnd() { pDialog->SetButtonsEnabled(true); }
    } end{this};
    // Declared after end, so the progress window is destroyed first and closes before the buttons
    // come back.
    CScopedProgress progress(m_pWindow.get(), "Saving to database", false, &m_dlgProgress);

    const std::vector<int> aiSelected = pTable->SelectedRows();
    SImportWriter writer;
    // One question for the whole import, when a picked row has a stored duplicate.
    for (int iRow : aiSelected) {
        CUserFeature* pFeature = FeatureOfRow(iRow);
        if (!pFeature || pFeature->Id() == 0)
            continue;
        platform::SAlert alert;
        alert.strTitle = "Choose";
        alert.strMessage = "You have selected import features that could overwrite existing features.\n"
                           "Choose whether to overwrite or make new possibly duplicate features";
        alert.astrButtons = {"Overwrite", "New features", "Cancel"};
        const int nAnswer = pSystem ? pSystem->Alerts().Run(alert, m_pWindow.get()) : -1;
        // 0 means overwrite and 1 means new features. Cancel, or -1 when there is no window
        // system, returns before anything is written.
        if (nAnswer != 0 && nAnswer != 1)
            return;
        writer.bOverwrite = nAnswer == 0;
        break;
    }
    // An empty combo text lets ApplyGroups keep the imported feature's own group.
    writer.strGroup1 = m_pWindow->ComboBox(kGroup1) ? m_pWindow->ComboBox(kGroup1)->Text() : "";
    writer.strGroup2 = m_pWindow->ComboBox(kGroup2) ? m_pWindow->ComboBox(kGroup2)->Text() : "";
    std::vector<CUserFeature*> apPicked;
    // Holds the last selected row, in selection order, that maps to a feature; the table is
    // scrolled back to it after the rebuild.
    int iLastRow = -1;
    for (int iRow : aiSelected)
        if (CUserFeature* pFeature = FeatureOfRow(iRow)) {
            apPicked.push_back(pFeature);
            iLastRow = iRow;
        }
    // Features that fail the row lookup are left out, so the writer sees only real imported
    // features.
    const SImportResult result = writer.Run(*m_pmvw, apPicked);

    if (result.nNew != 0 || result.nReplaced != 0) {
        std::string strMessage;
        // Example: 2 new and 1 replaced give "2 new feature(s) imported", a line break, then "1
        // replacement feature(s) imported".
        if (result.nNew != 0)
            strMessage += std::to_string(result.nNew) + " new feature(s) imported";
        if (result.nNew != 0 && result.nReplaced != 0)
            strMessage += "\n";
        if (result.nReplaced != 0)
            strMessage += std::to_string(result.nReplaced) + " replacement feature(s) imported";
        // The rebuild shows the ids the writer gave. The progress window is closed before the
        // message appears.
        SetupData();
        progress.Close();
        if (iLastRow >= 0)
            pTable->ScrollRowToVisible(iLastRow);
        DisplayMessage("Import information", strMessage, nullptr);
    } else if (result.bFailed) {
        // The store's error has been shown; nothing was written.
        progress.Close();
    } else {
        progress.Close();
        DisplayMessage("Import information", "No features were selected for import", nullptr);
    }
}
