/*
 * Lists the user features that a query picks and runs commands on the selected ones. Show or
 * ShowNearby builds a first query, keeps the code that made it as a step in m_aSteps, and Open
 * puts that query in the feature table's pool and opens the window, whose rows (m_pmld) RefreshAll
 * rebuilds from the query. When FeaturesChanged runs, new features are put through the steps
 * again, features the window showed that reappear come back, and selected rows stay selected by
 * feature id. Toolbar, menu and double-click all lead to Command, which runs only what the toolbar
 * enables now. Detach undoes what Open registered and may run more than once.
 */
#include "dialogs/ManageUserFeaturesDialog.h"

#include "dialogs/BulkUserFeaturesDialog.h"

#include "app/OrografView.h"
#include "app/ProgressDialog.h"
#include "dialogs/ChangePhotoPathDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/FeatureVocabulary.h"
#include "features/FeatureRef.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/Locks.h"
#include "foundation/MemoryTable.h"
#include "foundation/Query.h"
#include "foundation/StringLists.h"
#include "platform/ui/Services.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

// Names of the table, status label and toolbar in the window layout.
constexpr const char* kszTable = "m_tv";
constexpr const char* kszStatus = "m_scStatus";
constexpr const char* kszToolbar = "m_tb";

// Each toolbar item: its identifier (also its label) and the command it sends.
struct SCommand {
    const char* szIdentifier;
    const char* szSelector;
};
// Listed in toolbar order. ToolbarItems enables each item by its selector, and Command refuses a
// selector whose item here is disabled. A selector not listed here, such as "OnChangePhotoPath:",
// passes that check.
constexpr SCommand kaToolbar[] = {
    {"Add more", "OnFeaturesAddMore:"},     {"Exclude", "OnFeaturesExcludeMore:"},
    {"Select all", "OnSelectAll:"},         {"Go to", "OnGoto:"},
    {"URL", "OnUrl:"},                      {"Properties", "OnProperties:"},
    {"Delete", "OnDeleteUserFeatures:"},    {"Export to file", "OnExportToFile:"},
    {"Export to GPS", "OnExportToGPS:"},    {"Email Gpx file", "OnEmailGpxFile:"},
    {"Track profiles", "OnTrackProfiles:"},
};

// Column identifier, heading and width; only the Dist column's heading differs from its
// identifier.
const std::vector<platform::STableColumn> kaColumns = {
    {"Name", "Name", 180},  {"Short name", "Short name", 90}, {"Type", "Type", 90},   {"Group 1", "Group 1", 100},
    {"Group 2", "Group 2", 100}, {"Dist", "Dist (km)", 60},    {"East", "East", 70},  {"North", "North", 70},
};

// Null for an object that is not a CUserFeature; every caller checks for that.
CUserFeature* AsFeature(CDatabaseObject* p_pObject)
{
    return dynamic_cast<CUserFeature*>(p_pObject);
}

platform::SMenuItem Item(const char* p_szTitle, const char* p_szSelector)
{
    return platform::SMenuItem::Command(p_szTitle, p_szSelector);
}

}  // namespace

// An empty list from the start, so row counts and lookups work before the first RefreshAll.
ManageUserFeaturesDialog::ManageUserFeaturesDialog() : m_pmld(std::make_unique<CManageListData>()) {}

ManageUserFeaturesDialog::~ManageUserFeaturesDialog()
{
    // Unregisters from the view and takes the query out of the pool, even when SaveDialogData
    // never ran.
    Detach();
}

void ManageUserFeaturesDialog::SetView(OrografView* p_pView)
{
    m_pmvw = p_pView;
    if (m_pmvw)
        SetStateManager(m_pmvw->States());
}

// Runs the selection dialog and, on OK, stores in *p_pAgain a closure that builds the query again
// and returns its first result, which the caller owns. Returns null without a view or on cancel,
// leaving *p_pAgain as it was.
CQuery* ManageUserFeaturesDialog::RunSelection(FStepQuery* p_pAgain)
{
    if (!m_pmvw)
        return nullptr;
    SelectUserFeaturesDialog dialog;
    dialog.SetView(m_pmvw);
    if (!dialog.DoModal(SelectUserFeaturesDialog::kLayout, m_pmvw->ParentWindow()))
        return nullptr;
    // The distance is from the map centre of this choice, later too.
    std::optional<CWorldPoint> optCentre;
    // Without a viewport the filter gets no centre.
    if (m_pmvw->ViewPort())
        optCentre = m_pmvw->ViewPort()->WorldCenter();
    *p_pAgain = [pView = m_pmvw, criteria = dialog.Criteria(), optCentre] {
        return FilterUserFeatures(*pView, criteria, optCentre);
    };
    return (*p_pAgain)();
}

void ManageUserFeaturesDialog::Show()
{
    FStepQuery again;
    CQuery* pQuery = RunSelection(&again);
    if (!pQuery) {
        // Nobody holds a controller whose window never opened.
        DeleteLater(this);
        return;
    }
    // The first step is an inclusion; added and excluded steps follow in the order the user takes
    // them.
    m_aSteps = {{std::move(again), false}};
    Open(pQuery);
}

void ManageUserFeaturesDialog::ShowNearby(CWorldPoint p_wptCenter, int p_nKm)
{
    if (!m_pmvw) {
        DeleteLater(this);
        return;
    }
    // Copies every record under the table lock, keeps those within p_nKm of p_wptCenter, then
    // those whose HideOnScreen is false.
    FStepQuery nearby = [pView = m_pmvw, p_wptCenter, p_nKm] {
        CMemoryTable* pTable = pView->UserFeatureMemoryTable();
        std::unique_ptr<CQuery> pQuery;
        {
            CLocker lock(pTable->TableLock());
            pQuery.reset(pTable->QueryAll()->Clone());
        }
        pView->FilterQueryByDistance(pQuery.get(), p_nKm, p_wptCenter);
        return pQuery->Select(new CSelectCriteria("HideOnScreen", false, ecEqual));
    };
    CQuery* pQuery = nearby();
    m_aSteps = {{std::move(nearby), false}};
    Open(pQuery);
}

// Callers have checked m_pmvw. If Create fails, Detach undoes the pool entry and the registration
// made here.
void ManageUserFeaturesDialog::Open(CQuery* p_pQuery)
{
    // The pool keeps the query for the window's life and never evicts it;
    // the window takes it out again when it closes.
    p_pQuery->SetLockedInCache(true);
    p_pQuery->SetDontUseForSearch(true);
    m_pmvw->UserFeatureMemoryTable()->AddQueryToPool(p_pQuery);
    m_pqryUserFeatures = p_pQuery;
    m_pmvw->AddManageWindow(this);
    if (!Create(kLayout, m_pmvw->ParentWindow())) {
        Detach();
        DeleteLater(this);
        return;
    }
    // Qualified so the base class shows the window; this class's own Show would run the selection
    // again.
    DialogController::Show(true);
}

// The table stops reading from this object before anything else goes. A second call finds m_pmvw
// null and only clears the data source again.
void ManageUserFeaturesDialog::Detach()
{
    if (platform::ITable* pTable = m_pWindow ? Table() : nullptr)
        pTable->SetDataSource(nullptr);
    if (m_pmvw) {
        m_pmvw->RemoveManageWindow(this);
        if (m_pqryUserFeatures)
            m_pmvw->UserFeatureMemoryTable()->DeleteQueryFromPool(m_pqryUserFeatures);
    }
    m_pqryUserFeatures = nullptr;
    m_pmvw = nullptr;
}

void ManageUserFeaturesDialog::CloseForView()
{
    // Detached first, so hiding the window no longer reaches the view; a window already closing is
    // left alone.
    Detach();
    if (m_pWindow && !Closing())
        DialogController::Show(false);
}

void ManageUserFeaturesDialog::FeaturesChanged()
{
    if (!m_pWindow || !m_pmvw || !m_pqryUserFeatures || !m_pmld)
        return;
    // During a deletion only the flag is set; OnDeleteUserFeatures refreshes afterwards.
    if (m_bOperationInProgress) {
        m_bStale = true;
        return;
    }
    AddNewFeatures();
    // Features the list showed that are stored again (an undo of their
    // deletion) come back into it: the query itself keeps no added records.
    {
        CMemoryTable* pTable = m_pmvw->UserFeatureMemoryTable();
        CLocker lock(pTable->TableLock());
        // Ids already in the query go into setListed first, and insert().second also skips a
        // repeated id. Example: shown {5, 7}, query holds 5, table holds 5, 7 and 9: only the
        // table record of 7 is added, and 9 stays out because it was never shown.
        const int iId = pTable->FieldIndexOf("Id");
        std::unordered_set<uint32_t> setListed;
        for (int i = 0; i < m_pqryUserFeatures->Count(); ++i)
            setListed.insert(static_cast<uint32_t>(m_pqryUserFeatures->AsInt(i, iId)));
        for (int i = 0; iId >= 0 && i < pTable->Count(); ++i)
            if (const auto nId = static_cast<uint32_t>(pTable->AsInt(i, iId));
                m_setShown.count(nId) != 0 && setListed.insert(nId).second)
                m_pqryUserFeatures->AddRecord(i);
    }
    // The rows selected stay selected where their features stay.
    std::unordered_set<uint32_t> setSelected;
    // Ids are taken before RefreshAll, which replaces m_pmld and re-sorts it, so row numbers do
    // not carry over.
    for (int i : SelectedRows())
        if (CManageListDataItem* pItem = m_pmld->GetAt(i))
            setSelected.insert(pItem->Id());
    RefreshAll();
    std::vector<int> aiRows;
    for (int i = 0; i < m_pmld->Count() && !setSelected.empty(); ++i)
        if (setSelected.count(m_pmld->GetAt(i)->Id()) != 0)
            aiRows.push_back(i);
    // With nothing re-selected, RefreshAll has already updated status and toolbar.
    if (!aiRows.empty()) {
        Table()->SelectRows(aiRows);
        UpdateStatus();
        UpdateToolbar();
    }
}

void ManageUserFeaturesDialog::AddNewFeatures()
{
    // m_setKnown holds every id seen in the table since LoadDialogData, and insert marks a new id
    // as known, so each new feature is judged once.
    CMemoryTable* pTable = m_pmvw->UserFeatureMemoryTable();
    std::unordered_set<uint32_t> setNew;
    {
        CLocker lock(pTable->TableLock());
        const int iId = pTable->FieldIndexOf("Id");
        for (int i = 0; iId >= 0 && i < pTable->Count(); ++i)
            if (const auto nId = static_cast<uint32_t>(pTable->AsInt(i, iId)); m_setKnown.insert(nId).second)
                setNew.insert(nId);
    }
    if (setNew.empty())
        return;
    // Each step again, as the user took them, over the new features only.
    std::unordered_set<uint32_t> setChosen;
    // The steps run in order: an inclusion adds the id and an exclusion removes it, so the last
    // matching step wins. Example: steps [A include, B exclude] and new id 9 in both: inserted,
    // then erased, so not listed; in A only, listed.
    for (const SStep& step : m_aSteps) {
        std::unique_ptr<CQuery> pQuery(step.query ? step.query() : nullptr);
        if (!pQuery)
            continue;
        const int iId = pQuery->FieldIndexOf("Id");
        for (int i = 0; iId >= 0 && i < pQuery->Count(); ++i)
            if (const auto nId = static_cast<uint32_t>(pQuery->AsInt(i, iId)); setNew.count(nId) != 0) {
                if (step.bExclude)
                    setChosen.erase(nId);
                else
                    setChosen.insert(nId);
            }
    }
    // Listed from now on as any feature the window showed.
    m_setShown.insert(setChosen.begin(), setChosen.end());
}

platform::ITable* ManageUserFeaturesDialog::Table() const
{
    // Needs an open window; callers check m_pWindow or run only while it exists.
    return m_pWindow->Table(kszTable);
}

void ManageUserFeaturesDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    m_tb = m_pWindow->Toolbar(kszToolbar);
    if (m_tb)
        m_tb->SetItems(ToolbarItems(), this);
    // Sorting starts over at the default each time the window loads.
    m_sort = SColumnSort();
    platform::ITable* pTable = Table();
    pTable->SetColumns(kaColumns);
    pTable->SetAllowsMultipleSelection(true);
    LoadTableViewLayout(pTable->Columns(), kTableState);
    // m_setShown starts as the query's features, and m_setKnown as every feature stored now, so
    // only later features count as new.
    RememberShown(true);
    m_setKnown.clear();
    if (m_pmvw) {
        CMemoryTable* pSummary = m_pmvw->UserFeatureMemoryTable();
        CLocker lock(pSummary->TableLock());
        const int iId = pSummary->FieldIndexOf("Id");
        for (int i = 0; iId >= 0 && i < pSummary->Count(); ++i)
            m_setKnown.insert(static_cast<uint32_t>(pSummary->AsInt(i, iId)));
    }
    // Rows are filled before sizing, so the sizing sees them.
    RefreshAll();
    // Columns as wide as what they show at the top of the list, unless the
    // saved layout gave their widths.
    pTable->SizeColumnsToContents(platform::ITable::kFirstOpeningRows);
}

void ManageUserFeaturesDialog::SaveDialogData(bool p_bOk)
{
    DialogController::SaveDialogData(p_bOk);
    if (m_pWindow)
        SaveTableViewLayout(Table()->Columns(), kTableState);
    // Closing frees the query: a locked query would stay in the pool, and
    // every deletion would walk it, for the rest of the run.
    Detach();
}

// ---- Rows -----------------------------------------------------------------

void ManageUserFeaturesDialog::RefreshAll()
{
    platform::ITable* pTable = Table();
    // The table loses its source before the old list is freed, so it never reads a freed list.
    pTable->SetDataSource(nullptr);
    m_pmld = std::make_unique<CManageListData>();
    // Without view or query the list stays empty but is still sorted and shown.
    if (m_pmvw && m_pqryUserFeatures) {
        CLocker lock(m_pmvw->UserFeatureMemoryTable()->TableLock());
        m_pmld->FillFrom(CManageRowFiller(m_pqryUserFeatures, *m_pmvw), m_pqryUserFeatures->Count());
    }
    m_pmld->Sort(m_sort.strColumn.c_str(), m_sort.bDescending);
    pTable->SetDataSource(this);
    // The indicator takes ascending, the opposite of m_sort.bDescending.
    pTable->SetSortIndicator(m_sort.strColumn, !m_sort.bDescending);
    pTable->ReloadData();
    UpdateStatus();
    UpdateToolbar();
}

void ManageUserFeaturesDialog::RememberShown(bool p_bReplace)
{
    // Both callers pass true, so the set becomes exactly the query's current features.
    if (p_bReplace)
        m_setShown.clear();
    if (!m_pmvw || !m_pqryUserFeatures)
        return;
    CLocker lock(m_pmvw->UserFeatureMemoryTable()->TableLock());
    const int iId = m_pqryUserFeatures->FieldIndexOf("Id");
    for (int i = 0; iId >= 0 && i < m_pqryUserFeatures->Count(); ++i)
        m_setShown.insert(static_cast<uint32_t>(m_pqryUserFeatures->AsInt(i, iId)));
}

void ManageUserFeaturesDialog::RefreshLine(int p_iRow)
{
    // p_iRow counts rows of m_pmld, in its sorted order.
    CManageListDataItem* pItem = m_pmld->GetAt(p_iRow);
    if (!pItem || !m_pmvw || !m_pqryUserFeatures)
        return;
    // The row's record is found by its id: positions move under deletions.
    const int iId = m_pqryUserFeatures->FieldIndexOf("Id");
    int iFound = -1;
    for (int i = 0; i < m_pqryUserFeatures->Count() && iFound < 0; ++i)
        if (static_cast<uint32_t>(m_pqryUserFeatures->AsInt(i, iId)) == pItem->Id())
            iFound = i;
    // A feature no longer in the query keeps its old values in the row.
    if (iFound >= 0)
        CManageRowFiller(m_pqryUserFeatures, *m_pmvw).Fill(*pItem, iFound);
    Table()->ReloadData();
}

int ManageUserFeaturesDialog::NumberOfRows()
{
    return m_pmld->Count();
}

std::string ManageUserFeaturesDialog::CellText(const std::string& p_strColumn, int p_iRow)
{
    return m_pmld->AsConstString(p_strColumn.c_str(), p_iRow);
}

void ManageUserFeaturesDialog::OnTableHeaderClick(const std::string& p_strColumn)
{
    // m_sort decides from the column and row count whether to resort; when it declines, list and
    // indicator stay as they are.
    if (!m_sort.HeaderClicked(p_strColumn, m_pmld->Count()))
        return;
    m_pmld->Sort(m_sort.strColumn.c_str(), m_sort.bDescending);
    Table()->SetSortIndicator(m_sort.strColumn, !m_sort.bDescending);
    Table()->ReloadData();
}

void ManageUserFeaturesDialog::OnTableSelectionChanged()
{
    UpdateStatus();
    UpdateToolbar();
}

void ManageUserFeaturesDialog::OnTableDoubleClick(int, platform::SScreenPoint)
{
    // OnGoto acts only when exactly one row is selected.
    OnGoto();
}

std::vector<int> ManageUserFeaturesDialog::SelectedRows() const
{
    // Empty without a window, so status and toolbar code can run before it opens.
    return m_pWindow ? Table()->SelectedRows() : std::vector<int>{};
}

std::string ManageUserFeaturesDialog::StatusText()
{
    int nPoints = 0, nTracks = 0, nRoutes = 0;
    for (int i : SelectedRows()) {
        CManageListDataItem* pItem = m_pmld->GetAt(i);
        if (!pItem)
            continue;
        // Everything that is neither point nor navigation route counts as a track. Example: two
        // points and one track give "Selected: 2 Points 1 Track".
        switch (FeatureClass(pItem->TypeString())) {
        case eFeatureClassPoint: ++nPoints; break;
        case eFeatureClassNavigationRoute: ++nRoutes; break;
        default: ++nTracks; break;
        }
    }
    if (nPoints + nTracks + nRoutes == 0)
        return "Nothing selected";
    std::string str = "Selected:";
    for (auto [n, szWhat] : {std::pair{nPoints, "Point"}, std::pair{nTracks, "Track"},
                             std::pair{nRoutes, "Navigation route"}})
        if (n > 0)
            str += " " + std::to_string(n) + " " + szWhat + (n > 1 ? "s" : "");
    return str;
}

void ManageUserFeaturesDialog::UpdateStatus()
{
    if (m_pWindow)
        m_pWindow->Label(kszStatus)->SetText(StatusText());
}

// ---- Selection tests ------------------------------------------------------

uint32_t ManageUserFeaturesDialog::OneSelected()
{
    // 0 means not exactly one row selected, and callers treat it as nothing to do.
    const std::vector<int> ai = SelectedRows();
    if (ai.size() != 1)
        return 0;
    CManageListDataItem* pItem = m_pmld->GetAt(ai.front());
    return pItem ? pItem->Id() : 0;
}

bool ManageUserFeaturesDialog::OneURLSelected()
{
    const uint32_t nId = OneSelected();
    if (!nId || !m_pmvw || !m_pmvw->ObjectManager())
        return false;
    TFeatureRef p(m_pmvw->ObjectManager()->UserFeatureFactory(nId));
    // True only for a stored, undeleted feature whose URL is non-empty.
    return p && !p->Deleted() && p->Url() && *p->Url();
}

// Navigation routes count too: only points rule it out. No selection gives false.
bool ManageUserFeaturesDialog::OnlyTracksSelected()
{
    const std::vector<int> ai = SelectedRows();
    if (ai.empty())
        return false;
    for (int i : ai) {
        CManageListDataItem* pItem = m_pmld->GetAt(i);
        if (!pItem || FeatureClass(pItem->TypeString()) == eFeatureClassPoint)
            return false;
    }
    return true;
}

bool ManageUserFeaturesDialog::PhotoFeaturesSelected()
{
    // Loads every selected feature, each time the context menu is built.
    std::unique_ptr<CDatabaseObjectCollection> p = SelectedUserFeatures();
    for (int i = 0; p && i < p->Count(); ++i)
        if (CUserFeature* pFeature = AsFeature(p->Item(i)); pFeature && pFeature->PhotoPaths()->Count() > 0)
            return true;
    return false;
}

// The caller owns the result; null without view or object manager.
std::unique_ptr<CDatabaseObjectCollection> ManageUserFeaturesDialog::SelectedUserFeatures()
{
    if (!m_pmvw || !m_pmvw->ObjectManager())
        return nullptr;
    COrografObjectManager* pom = m_pmvw->ObjectManager();
    std::unique_ptr<CDatabaseObjectCollection> p(pom->NewUserFeatureCollection());
    for (int i : SelectedRows())
        if (CManageListDataItem* pItem = m_pmld->GetAt(i))
            p->AddDefinition(pItem->Id());
    p->Load(0, -1);
    // A row whose feature went (on the map, by undo) names nothing now.
    for (int i = p->Count() - 1; i >= 0; --i) {
        CUserFeature* pFeature = AsFeature(p->Item(i));
        if (!pFeature || pFeature->Deleted())
            p->RemoveAt(i);
        else
            pFeature->SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
    }
    return p;
}

// ---- Toolbar and menu -----------------------------------------------------

std::vector<platform::SToolbarItem> ManageUserFeaturesDialog::ToolbarItems()
{
    const int nSelected = static_cast<int>(SelectedRows().size());
    const bool bRows = m_pmld->Count() > 0;
    std::vector<platform::SToolbarItem> a;
    for (const SCommand& command : kaToolbar) {
        platform::SToolbarItem item;
        item.strIdentifier = item.strLabel = command.szIdentifier;
        item.strSelector = command.szSelector;
        const std::string strSelector = command.szSelector;
        bool b = true;
        if (strSelector == "OnFeaturesExcludeMore:" || strSelector == "OnSelectAll:")
            b = bRows;
        else if (strSelector == "OnGoto:")
            b = nSelected == 1;
        else if (strSelector == "OnUrl:")
            b = nSelected == 1 && OneURLSelected();
        else if (strSelector == "OnTrackProfiles:")
            b = OnlyTracksSelected();
        else if (strSelector != "OnFeaturesAddMore:")
            b = nSelected > 0;
        item.bEnabled = b && !m_bOperationInProgress;
        a.push_back(item);
    }
    return a;
}

void ManageUserFeaturesDialog::UpdateToolbar()
{
    if (m_tb)
        m_tb->UpdateItems(ToolbarItems());
}

// Built anew each time from the current selection; photo paths and Select all can appear without
// the others.
std::vector<platform::SMenuItem> ManageUserFeaturesDialog::ContextMenu()
{
    std::vector<platform::SMenuItem> a;
    const size_t nSelected = SelectedRows().size();
    if (nSelected == 1) {
        a.push_back(Item("Go to", "OnGoto:"));
        if (OneURLSelected())
            a.push_back(Item("URL", "OnUrl:"));
    }
    if (nSelected >= 1) {
        a.push_back(Item("Properties", "OnProperties:"));
        a.push_back(Item("Delete", "OnDeleteUserFeatures:"));
        a.push_back(platform::SMenuItem::Separator());
        a.push_back(Item("Export to GPS", "OnExportToGPS:"));
        a.push_back(Item("Export to file", "OnExportToFile:"));
        a.push_back(Item("Email as Gpx file", "OnEmailGpxFile:"));
        if (OnlyTracksSelected())
            a.push_back(Item("Track profiles", "OnTrackProfiles:"));
        a.push_back(platform::SMenuItem::Separator());
    }
    if (PhotoFeaturesSelected())
        a.push_back(Item("Change photo paths", "OnChangePhotoPath:"));
    if (m_pmld->Count() > 0)
        a.push_back(Item("Select all", "OnSelectAll:"));
    return a;
}

void ManageUserFeaturesDialog::OnTableContextClick(int p_iRow, platform::SScreenPoint p_point)
{
    // A click outside the rows, or during an operation, opens nothing.
    if (m_bOperationInProgress || p_iRow < 0 || p_iRow >= m_pmld->Count())
        return;
    platform::ITable* pTable = Table();
    const std::vector<int> ai = pTable->SelectedRows();
    // A right-click on an unselected row makes it the only selection, so the menu acts on it; on a
    // selected row the whole selection stays.
    if (std::find(ai.begin(), ai.end(), p_iRow) == ai.end()) {
        pTable->SelectRow(p_iRow, false);
        OnTableSelectionChanged();
    }
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return;
    const std::vector<platform::SMenuItem> aItems = ContextMenu();
    if (aItems.empty())
        return;
    if (std::optional<platform::SMenuItem> chosen = pSystem->Menus().PopUp(aItems, p_point, nullptr))
        Command(chosen->strSelector);
}

void ManageUserFeaturesDialog::DoCommand(const platform::SMenuItem& p_item)
{
    Command(p_item.strSelector);
}

void ManageUserFeaturesDialog::Command(const std::string& p_strSelector)
{
    if (m_bOperationInProgress || !m_pmvw)
        return;
    // Only what the toolbar or the menu offers now.
    for (const platform::SToolbarItem& item : ToolbarItems())
        if (item.strSelector == p_strSelector && !item.bEnabled)
            return;
    const std::pair<const char*, void (ManageUserFeaturesDialog::*)()> aCommands[] = {
        {"OnFeaturesAddMore:", &ManageUserFeaturesDialog::OnFeaturesAddMore},
        {"OnFeaturesExcludeMore:", &ManageUserFeaturesDialog::OnFeaturesExcludeMore},
        {"OnSelectAll:", &ManageUserFeaturesDialog::OnSelectAll},
        {"OnGoto:", &ManageUserFeaturesDialog::OnGoto},
        {"OnUrl:", &ManageUserFeaturesDialog::OnUrl},
        {"OnProperties:", &ManageUserFeaturesDialog::OnProperties},
        {"OnDeleteUserFeatures:", &ManageUserFeaturesDialog::OnDeleteUserFeatures},
        {"OnExportToFile:", &ManageUserFeaturesDialog::OnExportToFile},
        {"OnExportToGPS:", &ManageUserFeaturesDialog::OnExportToGPS},
        {"OnEmailGpxFile:", &ManageUserFeaturesDialog::OnEmailGpxFile},
        {"OnTrackProfiles:", &ManageUserFeaturesDialog::OnTrackProfiles},
        {"OnChangePhotoPath:", &ManageUserFeaturesDialog::OnChangePhotoPath},
    };
    for (const auto& [szSelector, pfn] : aCommands)
        if (p_strSelector == szSelector) {
            (this->*pfn)();
            return;
        }
}

// ---- Commands -------------------------------------------------------------

void ManageUserFeaturesDialog::OnGoto()
{
    const uint32_t nId = OneSelected();
    if (!nId || !m_pmvw->ObjectManager())
        return;
    TFeatureRef p(m_pmvw->ObjectManager()->UserFeatureFactory(nId));
    if (!p || p->Deleted())
        return;
    // The view centres on the feature's root point in its own projection.
    p->SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
    m_pmvw->Goto(p->Root().ProjectedPoint());
}

void ManageUserFeaturesDialog::OnUrl()
{
    const uint32_t nId = OneSelected();
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!nId || !pSystem || !m_pmvw->ObjectManager())
        return;
    TFeatureRef p(m_pmvw->ObjectManager()->UserFeatureFactory(nId));
    if (!p || p->Deleted())
        return;
    // As on the map: only a web or mail address, as one argument.
    const std::string strUrl = platform::ExternalUrl(p->Url() ? p->Url() : "");
    if (!strUrl.empty())
        pSystem->Desktop().OpenUrl(strUrl);
}

void ManageUserFeaturesDialog::OnProperties()
{
    const std::vector<int> ai = SelectedRows();
    // One row opens that feature's properties and refreshes its row; two or more open the bulk
    // dialog and refresh each row after it.
    if (ai.size() == 1) {
        const uint32_t nId = OneSelected();
        TFeatureRef p(nId && m_pmvw->ObjectManager() ? m_pmvw->ObjectManager()->UserFeatureFactory(nId) : nullptr);
        if (!p || p->Deleted())
            return;
        p->SetProjection(static_cast<EProjection>(m_pmvw->Projection()));
        m_pmvw->OnFeatureProperties(p.get(), m_pWindow.get());
        RefreshLine(ai.front());
        return;
    }
    if (ai.size() < 2)
        return;
    std::unique_ptr<CDatabaseObjectCollection> c = SelectedUserFeatures();
    if (!c)
        return;
    BulkUserFeaturesDialog dialog;
    dialog.SetView(m_pmvw);
    dialog.SetUserFeatures(c.get());
    dialog.DoModal(BulkUserFeaturesDialog::kLayout, m_pWindow.get());
    c.reset();
    for (auto it = ai.rbegin(); it != ai.rend(); ++it)
        RefreshLine(*it);
}

void ManageUserFeaturesDialog::OnDeleteUserFeatures()
{
    // Set first, so a FeaturesChanged during the deletion only marks the list stale, and Command
    // and the toolbar refuse everything.
    m_bOperationInProgress = true;
    UpdateToolbar();
    std::unique_ptr<CDatabaseObjectCollection> c = SelectedUserFeatures();
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (c && pSystem &&
        pSystem->Alerts().Run({"Verify", "Would you like to delete " + std::to_string(c->Count()) + " user features",
                               {"Yes", "No"}},
                              m_pWindow.get()) == 0) {
        {
            CScopedProgress progress(m_pWindow.get(), "Updating database");
            m_pmvw->DeleteUserFeatures(c.get());
        }
        // This refresh already shows the deletion, so an earlier stale mark is dropped.
        RefreshAll();
        m_bStale = false;
    }
    m_bOperationInProgress = false;
    // After a "No", a change that came in meanwhile is shown now.
    if (std::exchange(m_bStale, false))
        RefreshAll();
    UpdateToolbar();
}

void ManageUserFeaturesDialog::OnFeaturesAddMore()
{
    FStepQuery again;
    std::unique_ptr<CQuery> p(RunSelection(&again));
    if (!p || !m_pqryUserFeatures)
        return;
    // Kept in order so AddNewFeatures replays this inclusion too; a cancelled selection adds no
    // step.
    m_aSteps.push_back({std::move(again), false});
    m_pqryUserFeatures->Include(p.get());
    // Rebuilt from the merged query, so features it no longer holds stop counting as shown.
    RememberShown(true);
    RefreshAll();
}

void ManageUserFeaturesDialog::OnFeaturesExcludeMore()
{
    FStepQuery again;
    std::unique_ptr<CQuery> p(RunSelection(&again));
    if (!p || !m_pqryUserFeatures)
        return;
    // An exclusion step: AddNewFeatures removes new features it matches.
    m_aSteps.push_back({std::move(again), true});
    m_pqryUserFeatures->Exclude(p.get());
    RememberShown(true);
    RefreshAll();
}

void ManageUserFeaturesDialog::OnExportToFile()
{
    if (std::unique_ptr<CDatabaseObjectCollection> c = SelectedUserFeatures(); c && c->Count() > 0)
        m_pmvw->ExportUserFeaturesToFile(m_pWindow.get(), c.get());
}

void ManageUserFeaturesDialog::OnExportToGPS()
{
    if (std::unique_ptr<CDatabaseObjectCollection> c = SelectedUserFeatures(); c && c->Count() > 0)
        m_pmvw->ExportFeaturesToGPS(m_pWindow.get(), c.get());
}

void ManageUserFeaturesDialog::OnEmailGpxFile()
{
    if (std::unique_ptr<CDatabaseObjectCollection> c = SelectedUserFeatures(); c && c->Count() > 0)
        m_pmvw->SendUserFeaturesByEmail(c.get());
}

void ManageUserFeaturesDialog::OnTrackProfiles()
{
    if (std::unique_ptr<CDatabaseObjectCollection> c = SelectedUserFeatures(); c && c->Count() > 0)
        m_pmvw->ShowTrackProfileDialog(c.get(), m_pmvw->ParentWindow());
}

void ManageUserFeaturesDialog::OnSelectAll()
{
    Table()->SelectAll();
    OnTableSelectionChanged();
}

// Returns the path with p_strOld replaced by p_strNew only when p_strOld is a whole leading
// folder. Example with old "/a/Photos" and new "/b/Pics": "/a/Photos/x.jpg" gives "/b/Pics/x.jpg",
// "/a/Photos" gives "/b/Pics", "/a/Photos2019/x.jpg" gives nothing. An empty old path matches
// nothing.
std::optional<std::string> ManageUserFeaturesDialog::RewritePhotoPath(const std::string& p_strPath,
                                                                      const std::string& p_strOld,
                                                                      const std::string& p_strNew)
{
    if (p_strOld.empty() || p_strPath.compare(0, p_strOld.size(), p_strOld) != 0)
        return std::nullopt;
    // "/a/Photos" is the folder, not "/a/Photos2019".
    if (p_strPath.size() > p_strOld.size() && p_strOld.back() != '/' && p_strPath[p_strOld.size()] != '/')
        return std::nullopt;
    return p_strNew + p_strPath.substr(p_strOld.size());
}

void ManageUserFeaturesDialog::OnChangePhotoPath()
{
    std::unique_ptr<CDatabaseObjectCollection> c = SelectedUserFeatures();
    if (!c)
        return;
    ChangePhotoPathDialog dialog;
    dialog.SetStateManager(StateManager());
    if (!dialog.DoModal(ChangePhotoPathDialog::kLayout, m_pWindow.get()))
        return;
    const std::string strOld = dialog.OldPath();
    const std::string strNew = dialog.NewPath();
    auto Matches = [&](CUserFeature* p_pFeature) {
        CAsciiStringVector* pPaths = p_pFeature->PhotoPaths();
        for (int k = 0; k < pPaths->Count(); ++k)
            if (RewritePhotoPath(pPaths->GetAtConst(k), strOld, strNew))
                return true;
        return false;
    };
    // Only features with at least one matching path are left, so ChangeUserFeatures changes just
    // those.
    for (int i = c->Count() - 1; i >= 0; --i)
        if (CUserFeature* pFeature = AsFeature(c->Item(i)); !pFeature || !Matches(pFeature))
            c->RemoveAt(i);
    int nChanged = 0;
    // nChanged counts paths, not features. The cast below cannot yield null, since features that
    // are not CUserFeature were removed above.
    const bool bStored = m_pmvw->ChangeUserFeatures(c.get(), "", emrChangePhotoPaths, [&] {
        for (int i = c->Count() - 1; i >= 0; --i) {
            CAsciiStringVector* pPaths = AsFeature(c->Item(i))->PhotoPaths();
            for (int k = 0; k < pPaths->Count(); ++k)
                if (std::optional<std::string> str = RewritePhotoPath(pPaths->GetAtConst(k), strOld, strNew)) {
                    pPaths->SetString(k, str->c_str());
                    ++nChanged;
                }
        }
    });
    // The count is reported only when the change was stored.
    if (!bStored)
        return;
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Alerts().Run({"Change photo paths", std::to_string(nChanged) + " photo path(s) changed", {"OK"}},
                              m_pWindow.get());
}
