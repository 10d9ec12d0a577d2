/*
 * Runs a type-ahead search dialog over a memory table. Each edit of the search or proximity box
 * reruns a word-start query, narrowed when a proximity is set to records near the map view's
 * centre. The hits go into a CSearchListData, which the table reads through NumberOfRows and
 * CellText. LoadDialogData must run first: it creates the row list and builds the columns, then
 * restores the saved history, proximity and sort and reruns the latest search. Sorting selects row
 * 0, and SelectionChanged turns the selected row into m_gpointFound and m_strNameFound, which Go
 * there, Pan map and New point feature act on.
 */
#include "dialogs/SearchDialog.h"

#include "app/OrografView.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/Query.h"
#include "foundation/StateManager.h"
#include "geodesy/WorldPoint.h"
#include "platform/system/NumberText.h"
#include "platform/text/TextEncoding.h"

namespace {

// The width a table gets when the window system cannot tell its own.
constexpr int kDefaultTableWidth = 560;

}  // namespace

SearchDialog::SearchDialog() = default;

// Detaches the table's data source and the overview's host, so neither keeps pointing at this
// dialog once it is destroyed.
SearchDialog::~SearchDialog()
{
    if (platform::ITable* pTable = Table())
        pTable->SetDataSource(nullptr);
    m_ov.SetHost(nullptr);
}

std::string SearchDialog::AutoSaveName()
{
    // With no table set this is the layout name alone. The same name keys the saved settings in
    // LoadData and SaveData, and with "List" appended it keys the column layout.
    return m_strNib + (m_pmt ? m_pmt->Title() : "");
}

platform::ITable* SearchDialog::Table() const
{
    return m_pWindow ? m_pWindow->Table(kTable) : nullptr;
}

platform::IComboBox* SearchDialog::SearchBox() const
{
    return m_pWindow ? m_pWindow->ComboBox(kSearchText) : nullptr;
}

std::string SearchDialog::SearchText() const
{
    platform::IComboBox* pCombo = SearchBox();
    return pCombo ? pCombo->Text() : std::string();
}

int SearchDialog::ProximityValue() const
{
    platform::ITextField* pField = m_pWindow ? m_pWindow->TextField(kProximity) : nullptr;
    // A missing proximity field reads as 0, which ProcessSearchChange treats as no proximity.
    return pField ? FieldIntegerValue(pField->Text()) : 0;
}

void SearchDialog::SetStatus(const std::string& p_strStatus)
{
    if (platform::ILabel* pLabel = m_pWindow ? m_pWindow->Label(kStatus) : nullptr)
        pLabel->SetText(p_strStatus);
}

void SearchDialog::RefreshTable()
{
    if (platform::ITable* pTable = Table())
        pTable->ReloadData();
}

int SearchDialog::ViewProjection() const
{
    return m_pmvw ? m_pmvw->Projection() : 0;
}

CProjectedPoint SearchDialog::ReferencePoint() const
{
    return m_pmvw && m_pmvw->ViewPort() ? m_pmvw->ViewPort()->Center() : CProjectedPoint();
}

int SearchDialog::TableWidth() const
{
    platform::ITable* pTable = Table();
    const int nWidth = pTable ? pTable->Width() : 0;
    // A width of 0 or less, and the no-table case, fall back to 560 so the column arithmetic in
    // SetupTableView and LoadDialogData still gives positive widths.
    return nWidth > 0 ? nWidth : kDefaultTableWidth;
}

void SearchDialog::AddColumn(const std::string& p_strName, int p_nWidth, bool p_bRightAligned)
{
    // The identifier and the title are both the name: LoadDialogData finds "East" by identifier,
    // and CellText and Sort get columns by that same name.
    platform::STableColumn column{p_strName, p_strName, p_nWidth};
    column.bRightAligned = p_bRightAligned;
    m_aColumns.push_back(column);
}

// ---- Loading and saving ----------------------------------------------------

void SearchDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    // A fresh row list on every load, bound to the table so that columns other than the item's own
    // are read from its fields.
    m_psld = std::make_unique<CSearchListData>();
    m_psld->SetMemoryTable(m_pmt);
    m_strNameFound.clear();
    // Reset before LoadData, which restores a saved sort only when the state holds one.
    m_sort = SColumnSort();

    platform::ITable* pTable = Table();
    if (pTable)
        pTable->SetDataSource(this);
    m_aColumns.clear();
    // In this base version the count equals the number of columns added so far, so it is also the
    // zero-based index of the Dist column appended next.
    m_nDistanceColumn = SetupTableView();
    int nEastWidth = 0;
    for (const platform::STableColumn& column : m_aColumns)
        if (column.strIdentifier == "East")
            nEastWidth = column.nWidth;
    // Dist copies the East column's width when there is one; otherwise it gets a tenth of the
    // table, e.g. 56 at the default width of 560.
    AddColumn("Dist", nEastWidth > 0 ? nEastWidth : TableWidth() / 10, true);
    if (pTable) {
        pTable->SetColumns(m_aColumns);
        pTable->SetAllowsMultipleSelection(false);
        // Applied after SetColumns, so a saved layout's widths and order win over the computed
        // ones.
        LoadTableViewLayout(pTable->Columns(), (AutoSaveName() + "List").c_str());
    }
    if (platform::IViewHost* pHost = m_pWindow->ViewHost(kOverview))
        m_ov.SetHost(pHost);
    // LoadData may rerun the last search and replace this status with a hit count.
    SetStatus("Enter search text");
    LoadData();
    // After the last search is back in it: typing replaces that search.
    if (platform::IComboBox* pCombo = SearchBox())
        pCombo->Focus();
}

int SearchDialog::SetupTableView()
{
    if (!m_pmt)
        return 0;
    int nStrings = 0;
    int nVisible = 0;
    for (int i = 0; i < m_pmt->FieldCount(); ++i) {
        if (!m_pmt->FieldVisible(i))
            continue;
        ++nVisible;
        if (m_pmt->FieldType(i) == eftText)
            ++nStrings;
    }
    // Text fields take two units and other fields one. E.g. 560 wide with two visible text fields
    // and one integer field gives 560 / (2 + 3 + 1) = 93, so the text columns are 186 wide and the
    // integer column 93.
    const int nUnit = TableWidth() / (nStrings + nVisible + 1);
    int nColumns = 0;
    for (int i = 0; i < m_pmt->FieldCount(); ++i) {
        if (!m_pmt->FieldVisible(i))
            continue;
        const int nType = m_pmt->FieldType(i);
        AddColumn(m_pmt->FieldName(i), nType == eftText ? 2 * nUnit : nUnit, nType == eftInteger);
        ++nColumns;
    }
    return nColumns;
}

void SearchDialog::LoadData()
{
    // An empty stream means nothing was saved under this name yet, and every setting keeps its
    // default.
    CByteStream* pStream = StateManager()->GetState(AutoSaveName().c_str());
    platform::IComboBox* pCombo = SearchBox();
    if (pStream->GetSize() != 0) {
        pStream->SetPosition(0);
        CParameterStreamer block(pStream, eParameterRead);
        LoadComboData(pCombo, &block, "SearchList");
        // Each key is read only when AsString finds it, so a state that lacks a key leaves that
        // setting as it is.
        if (block.AsString("Proximity")) {
            // No proximity shows as an empty box, as it was typed.
            const int nProximity = block.AsInt("Proximity");
            if (platform::ITextField* pField = m_pWindow->TextField(kProximity))
                pField->SetText(nProximity > 0 ? platform::FormatNumber("%d", nProximity) : std::string());
        }
        if (block.AsString("SortDescending"))
            m_sort.bDescending = block.AsBool("SortDescending");
        // An empty saved column name keeps the default sort column.
        if (const char* sz = block.AsString("SortColumn"); sz && *sz)
            m_sort.strColumn = sz;
    }
    // The most recent search runs again, as a pick from the history would.
    if (pCombo && pCombo->Count() > 0)
        OnSearchHistoryPicked();
}

void SearchDialog::SaveData()
{
    const std::string strState = AutoSaveName();
    CStateManager* psm = StateManager();
    CByteStream* pStream = psm->GetState(strState.c_str());
    // Cleared so the new block replaces the earlier state rather than following it.
    pStream->Clear();
    {
        CParameterStreamer block(pStream, eParameterWrite);
        SaveComboData(SearchBox(), &block, "SearchList");
        // The proximity of the last search that ran, not necessarily the text now in the box.
        block.WriteAsInt("Proximity", static_cast<unsigned>(m_nProximity));
        block.WriteAsBool("SortDescending", m_sort.bDescending);
        block.WriteAsString("SortColumn", m_sort.strColumn.c_str());
    }
    psm->SaveState(strState.c_str());
}

void SearchDialog::SaveDialogData(bool p_bOk)
{
    // Runs whether the dialog closes with OK or not, because p_bOk is only passed on to the base
    // class.
    SaveData();
    if (platform::ITable* pTable = Table())
        SaveTableViewLayout(pTable->Columns(), (AutoSaveName() + "List").c_str());
    DialogController::SaveDialogData(p_bOk);
}

bool SearchDialog::ValidateDialogData()
{
    if (!DialogController::ValidateDialogData())
        return false;
    // The proximity box must hold an integer; the base class's checks run first.
    return ValidateIntegerTextField(m_pWindow->TextField(kProximity));
}

// ---- Actions ---------------------------------------------------------------

void SearchDialog::OnAction(const std::string& p_strAction)
{
    // Unknown actions, such as the dialog's own buttons, go to the base class.
    if (p_strAction == kGoThere)
        OnGoThere();
    else if (p_strAction == kPanMap)
        OnPanMap();
    else if (p_strAction == kNewPointFeature)
        OnNewPointFeature();
    else if (p_strAction == kHistoryPicked)
        OnSearchHistoryPicked();
    else if (p_strAction == kApplySearch)
        OnApplySearch();
    else
        DialogController::OnAction(p_strAction);
}

void SearchDialog::ControlTextDidChange(const std::string& p_strField)
{
    // Every edit of either box reruns the search; edits in other fields are ignored.
    if (p_strField == kSearchText || p_strField == kProximity)
        ProcessSearchChange();
}

void SearchDialog::OnSearchHistoryPicked()
{
    // The picked entry is the box's text already; the search runs on it.
    ProcessSearchChange();
}

void SearchDialog::OnApplySearch()
{
    // A proximity that is no number is said so now, not first at Go there.
    if (!ValidateIntegerTextField(m_pWindow->TextField(kProximity)))
        return;
    // The list searches as the user types: Return over a list of the text's
    // hits goes to the one chosen, as the default button does; over
    // anything else it searches.
    if (m_bSomethingSelected && SearchedNow() == m_strSearched) {
        OnGoThere();
        return;
    }
    ProcessSearchChange();
}

std::string SearchDialog::SearchedNow() const
{
    const platform::ITextField* pProximity = m_pWindow ? m_pWindow->TextField(kProximity) : nullptr;
    // The newline keeps text and proximity apart: "ab" with "1" gives "ab\n1", which differs from
    // "a" with "b1".
    return SearchText() + '\n' + (pProximity ? pProximity->Text() : std::string());
}

bool SearchDialog::CheckSomethingSelected()
{
    if (m_bSomethingSelected)
        return true;
    DisplayMessage("Error", "Please select an item first", nullptr);
    return false;
}

void SearchDialog::RememberSearchText()
{
    AddCurrentItemToCombo(SearchBox());
}

void SearchDialog::GotoFound()
{
    if (m_pmvw)
        m_pmvw->Goto(m_gpointFound);
}

void SearchDialog::OnGoThere()
{
    if (!CheckSomethingSelected())
        return;
    // Unlike Pan map, this does not validate here; it leaves that and the closing to the base
    // dialog's OK path.
    OnOk();
}

void SearchDialog::OnPanMap()
{
    if (!ValidateDialogData() || !CheckSomethingSelected())
        return;
    RememberSearchText();
    // The dialog stays open, so another hit can be picked and shown.
    GotoFound();
}

void SearchDialog::OnNewPointFeature()
{
    if (!ValidateDialogData() || !CheckSomethingSelected())
        return;
    RememberSearchText();
    if (m_pmvw) {
        // The found name becomes the new feature's name at the found point.
        m_pmvw->MakePointFeature(m_strNameFound.c_str(), "", &m_gpointFound);
        GotoFound();
    }
}

void SearchDialog::OnTableDoubleClick(int /*p_iRow*/, platform::SScreenPoint /*p_point*/)
{
    // Acts on the current selection, not on the row index passed in.
    OnGoThere();
}

// ---- Search ----------------------------------------------------------------

void SearchDialog::ProcessSearchChange()
{
    if (!m_psld)
        return;
    // The list is cleared and the selection dropped before any early return, so no earlier hit can
    // still be acted on.
    m_psld->Clear();
    m_bSomethingSelected = false;
    m_strSearched = SearchedNow();
    platform::ITextField* pProximity = m_pWindow->TextField(kProximity);
    const std::string strText = SearchText();
    // The search is refused when there is no table, or when the proximity box is empty, the text
    // has fewer than 2 UTF-8 characters and the table holds more than 1000 records. E.g. "a" over
    // 5000 records is refused, "a" with proximity 10 runs, and "a" over 800 records runs.
    if (!m_pmt || ((!pProximity || pProximity->Text().empty()) && platform::Utf8CharacterCount(strText) < 2 &&
                   m_pmt->Count() > kMaxRecordsWithoutText)) {
        SetStatus("More text needed");
        RefreshTable();
        return;
    }
    m_nProximity = ProximityValue();
    const int iEast = m_pmt->FieldIndexOf("East");
    const int iNorth = m_pmt->FieldIndexOf("North");
    CWorldPoint wptReference;
    // The map view's centre, in the view's projection, becomes the point that distances and the
    // proximity are measured from.
    wptReference.SetFromProjectedCoordinates(ReferencePoint(), 0, 0, static_cast<EProjection>(ViewProjection()));

    // The table owns the word query; a proximity narrows a copy the dialog owns.
    CQuery* pQuery = m_pmt->GetQuery(new CSelectCriteria("", strText.c_str(), ecWordStartsWith));
    // The previous narrowed query is released before a new one can take its place.
    m_pqryDistanceRefined.reset();
    if (pQuery && m_nProximity > 0) {
        // Kilometres to metres in double: a large proximity must not wrap.
        const double dMetres = static_cast<double>(m_nProximity) * 1000.0;
        m_pqryDistanceRefined.reset(
            pQuery->Select(new CSelectCriteria(iEast, iNorth, iEast, iNorth, wptReference, dMetres)));
        pQuery = m_pqryDistanceRefined.get();
    }
    const int nHits = pQuery ? pQuery->Count() : 0;
    // With 2000 or more hits no rows are listed; only the count is shown.
    if (nHits >= kMaxHits) {
        SetStatus(platform::FormatNumber("Found %d item(s) - enter more text or set proximity", nHits));
        RefreshTable();
        return;
    }
    const int iHidden = m_pmt->FieldIndexOf("HideOnScreen");
    const auto eProjection = static_cast<EProjection>(ViewProjection());
    for (int i = 0; i < nHits; ++i) {
        const int iRecord = pQuery->RecordIndex(i);
        // Records are skipped only when the option is set and the table has a HideOnScreen field,
        // so the count reported below can be lower than nHits.
        if (m_bHideInvisibles && iHidden >= 0 && m_pmt->AsBool(iRecord, iHidden))
            continue;
        CWorldPoint wpt;
        wpt.Set(m_pmt->AsInt(iRecord, iNorth), m_pmt->AsInt(iRecord, iEast), 0, 0);
        // When the projection fails, East and North are stored as 0, which SetEast and SetNorth
        // show as empty cells.
        const bool bProjected = wpt.SetProjection(eProjection);
        auto pItem = std::make_unique<CSearchListDataItem>();
        // Metres are rounded half up to whole kilometres: 2499 becomes 2 and 2500 becomes 3.
        pItem->SetDistance(static_cast<int>(wpt.SemiCircleDistance(wptReference) / 1000.0 + 0.5));
        pItem->SetEast(bProjected ? wpt.ProjectedPoint().East() : 0);
        pItem->SetNorth(bProjected ? wpt.ProjectedPoint().North() : 0);
        pItem->SetLatitude(wpt.Latitude());
        pItem->SetLongitude(wpt.Longitude());
        pItem->SetRecordIndex(iRecord);
        m_psld->Add(pItem.release());
    }
    // The count after the hidden records were skipped.
    SetStatus(platform::FormatNumber("Found %d item(s)", m_psld->Count()));
    // Sorting also reloads the table and selects row 0; an empty list only reloads.
    if (m_psld->Count() > 0)
        SortUsingCurrentSettings();
    else
        RefreshTable();
}

void SearchDialog::SortUsingCurrentSettings()
{
    m_psld->Sort(m_sort.strColumn.c_str(), m_sort.bDescending);
    platform::ITable* pTable = Table();
    if (!pTable)
        return;
    // The indicator's flag means ascending, hence the negation.
    pTable->SetSortIndicator(m_sort.strColumn, !m_sort.bDescending);
    pTable->ReloadData();
    // Hits that differ only at their ends (a user's many "ACTIVE LOG ..."
    // tracks, seven-figure grid numbers) must be told apart: a column widens
    // to what it shows, unless a saved layout or the user set its width. As
    // the user types the columns keep their widths while the hits fit them,
    // and between them always fill the table.
    pTable->FitColumnsToContentsInTable();
    // SelectionChanged is called directly afterwards, so the found point and name come from row 0
    // and Return then goes there.
    pTable->SelectRow(0, false);
    pTable->ScrollRowToVisible(0);
    SelectionChanged();
}

void SearchDialog::OnTableHeaderClick(const std::string& p_strColumn)
{
    // The list re-sorts only when SColumnSort accepts the click, and it is given the current row
    // count.
    if (!m_psld || !m_sort.HeaderClicked(p_strColumn, m_psld->Count()))
        return;
    SortUsingCurrentSettings();
}

void SearchDialog::SelectionChanged()
{
    platform::ITable* pTable = Table();
    if (!m_psld || !pTable)
        return;
    const int iRow = pTable->SelectedRow();
    // With no row or an out-of-range row, the earlier found point and name stay as they were.
    if (iRow < 0 || iRow >= m_psld->Count())
        return;
    const CSearchListDataItem* pItem = m_psld->GetAt(iRow);
    CWorldPoint wpt;
    wpt.Set(pItem->Latitude(), pItem->Longitude(), 0, 0);
    // When the projection fails, the point becomes 0,0 and the overview is not moved, but the row
    // still counts as selected.
    if (wpt.SetProjection(static_cast<EProjection>(ViewProjection()))) {
        m_gpointFound = wpt.ProjectedPoint();
        m_ov.SetPosition(wpt);
    } else {
        m_gpointFound = CProjectedPoint(0, 0);
    }
    // A row with address text, as set through SetRoad, is named by it; otherwise the record's Name
    // field is used.
    if (pItem->AddressString() && *pItem->AddressString())
        m_strNameFound = pItem->AddressString();
    else if (m_pmt)
        m_strNameFound = m_pmt->AsConstString(pItem->RecordIndex(), "Name");
    // When the table has a Crossroad field it is appended after a blank, e.g. "Main St" becomes
    // "Main St High St".
    if (m_pmt && m_pmt->FieldIndexOf("Crossroad") >= 0) {
        m_strNameFound += ' ';
        m_strNameFound += m_pmt->AsConstString(pItem->RecordIndex(), "Crossroad");
    }
    m_bSomethingSelected = true;
}

// ---- Table source ----------------------------------------------------------

int SearchDialog::NumberOfRows()
{
    // Before LoadDialogData creates the list, the table has no rows.
    return m_psld ? m_psld->Count() : 0;
}

std::string SearchDialog::CellText(const std::string& p_strColumn, int p_iRow)
{
    if (!m_psld)
        return {};
    const char* sz = m_psld->AsConstString(p_strColumn.c_str(), p_iRow);
    // A null cell, such as an unknown column or a row outside the list, shows as empty text.
    return sz ? sz : "";
}
