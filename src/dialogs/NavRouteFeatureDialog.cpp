/*
 * Edits the ordered point list of a navigation route in a dialog. Loading fills a working
 * collection, m_pdboclNavigationPoints, from the route's points. The table, the up, down and
 * remove buttons and the context menu change only that collection; only a save with OK assigns it
 * back to the route and rebuilds the route's path. The dialog is the table's data source from
 * LoadDialogData until SaveDialogData or the destructor calls Detach. Line properties and the
 * start and finish display come from TrackFeatureDialog's static helpers, and commands arrive at
 * OnAction either as button names or as menu selectors with a trailing colon.
 */
#include "dialogs/NavRouteFeatureDialog.h"

#include "app/OrografView.h"
#include "dialogs/BulkUserFeaturesDialog.h"
#include "dialogs/TrackFeatureDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/Options.h"
#include "platform/system/NumberText.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>

namespace {

constexpr const char* kTable = "m_tv";
constexpr const char* kUp = "m_btnUp";
constexpr const char* kRemove = "m_btnLeft";
constexpr const char* kDown = "m_btnDown";

constexpr const char* kName = "Name";
constexpr const char* kEast = "East";
constexpr const char* kNorth = "North";
constexpr const char* kLegLength = "Leg length";
constexpr const char* kBearing = "Bearing (true)";

const std::vector<platform::STableColumn> kaColumns = {
    {kName, "Name", 200},
    {kEast, "East", 80, true},
    {kNorth, "North", 80, true},
    {kLegLength, "Leg length", 90, true},
    {kBearing, "Bearing (true)", 90, true},
};

platform::SMenuItem Item(const char* p_szTitle, const char* p_szSelector)
{
    return platform::SMenuItem::Command(p_szTitle, p_szSelector);
}

}  // namespace

NavRouteFeatureDialog::NavRouteFeatureDialog() = default;

NavRouteFeatureDialog::~NavRouteFeatureDialog()
{
    // The table's data source is cleared before the dialog goes, so the table never calls a freed
    // object.
    Detach();
}

platform::ITable* NavRouteFeatureDialog::Table() const
{
    // With no window there is no table, and callers that get null skip their work.
    return Window() ? Window()->Table(kTable) : nullptr;
}

void NavRouteFeatureDialog::Detach()
{
    if (platform::ITable* pTable = Table())
        pTable->SetDataSource(nullptr);
}

// ---- Load, check, save ------------------------------------------------------

void NavRouteFeatureDialog::LoadDialogData()
{
    UserFeatureDialog::LoadDialogData();
    platform::IDialogWindow* pWindow = Window();
    if (!pWindow || !m_puf)
        return;
    TrackFeatureDialog::LoadLineProperties(pWindow, m_puf);

    CDatabaseObjectCollection* pPoints = m_puf->NavigationPoints();
    COrografObjectManager* pom = m_pmvw ? m_pmvw->ObjectManager() : nullptr;
    // The working collection comes from the view's object manager when there is one, and otherwise
    // is a plain collection of the same class and manager as the route's points.
    m_pdboclNavigationPoints.reset(pom ? pom->NewUserFeatureCollection()
                                       : new CDatabaseObjectCollection(pPoints->RuntimeClass(), pPoints->ObjectManager()));
    m_pdboclNavigationPoints->Assign(*pPoints);

    platform::ITable* pTable = Table();
    // The columns are set before the saved layout is loaded so the layout can apply to them, and
    // the data source is set before ReloadData.
    pTable->SetColumns(kaColumns);
    pTable->SetAllowsMultipleSelection(true);
    LoadTableViewLayout(pTable->Columns(), kTableLayoutState);
    pTable->SetDataSource(this);
    pTable->ReloadData();
    // Columns as wide as what they show, unless the saved layout gave
    // their widths.
    pTable->SizeColumnsToContents();
    DoEnableDisable();
    // Runs after the table is filled, because the start and finish are read from its first and
    // last rows.
    ShowPosition();
}

void NavRouteFeatureDialog::ShowPosition()
{
    const int n = NumberOfRows();
    // With a single row, the start and the finish are the same point. A row whose point does not
    // load passes a null end.
    CUserFeature* pStart = n > 0 ? RowPoint(0) : nullptr;
    CUserFeature* pFinish = n > 0 ? RowPoint(n - 1) : nullptr;
    // Without both ends there is no start and finish to show.
    CWorldPoint wptStart = pStart ? pStart->Root() : CWorldPoint();
    CWorldPoint wptFinish = pFinish ? pFinish->Root() : CWorldPoint();
    TrackFeatureDialog::ShowEnds(Window(), m_puf, pStart ? &wptStart : nullptr, pFinish ? &wptFinish : nullptr,
                                 Options());
}

bool NavRouteFeatureDialog::ValidateDialogData()
{
    // The line properties are checked only once the base checks pass.
    return UserFeatureDialog::ValidateDialogData() && TrackFeatureDialog::ValidateLineProperties(*this, Window());
}

void NavRouteFeatureDialog::SaveDialogData(bool p_bOk)
{
    UserFeatureDialog::SaveDialogData(p_bOk);
    platform::IDialogWindow* pWindow = Window();
    if (!pWindow)
        return;
    if (p_bOk && m_puf && m_pdboclNavigationPoints) {
        TrackFeatureDialog::SaveLineProperties(pWindow, m_puf);
        m_puf->NavigationPoints()->Assign(*m_pdboclNavigationPoints);
        // The bounds are marked invalid, so they are recomputed for the changed point list before
        // the path is rebuilt.
        m_puf->SetBoundsValid(false);
        m_puf->BuildNavigationPath();
    }
    // The column layout is saved on cancel as well as on OK.
    if (platform::ITable* pTable = Table(); pTable && m_pdboclNavigationPoints)
        SaveTableViewLayout(pTable->Columns(), kTableLayoutState);
    Detach();
}

void NavRouteFeatureDialog::OnAction(const std::string& p_strAction)
{
    // The buttons send their names, the context menu its selectors.
    std::string str = p_strAction;
    // "OnUp:" from the menu becomes "OnUp", matching the button name. An unknown action reaches
    // the base class with its colon intact.
    if (!str.empty() && str.back() == ':')
        str.pop_back();
    if (str == "OnUp")
        OnUp();
    else if (str == "OnDown")
        OnDown();
    else if (str == "OnLeft")
        OnLeft();
    else if (str == "OnProperties")
        OnProperties();
    else if (str == "OnGoto")
        OnGoto();
    else
        UserFeatureDialog::OnAction(p_strAction);
}

// ---- The table ----------------------------------------------------------------

int NavRouteFeatureDialog::NumberOfRows()
{
    // Zero before LoadDialogData has made the working collection.
    return m_pdboclNavigationPoints ? m_pdboclNavigationPoints->Count() : 0;
}

CUserFeature* NavRouteFeatureDialog::RowPoint(int p_iRow)
{
    // Null for a row whose point does not load, and such a row shows empty cells.
    return m_puf ? m_puf->RoutePointIn(m_pdboclNavigationPoints.get(), p_iRow) : nullptr;
}

std::string NavRouteFeatureDialog::CellText(const std::string& p_strColumn, int p_iRow)
{
    CUserFeature* pPoint = RowPoint(p_iRow);
    if (!pPoint)
        return {};
    if (p_strColumn == kName)
        return pPoint->Name() ? pPoint->Name() : "";
    if (p_strColumn == kEast)
        return std::to_string(pPoint->Root().East());
    if (p_strColumn == kNorth)
        return std::to_string(pPoint->Root().North());
    if (p_strColumn == kLegLength)
        return GetLegLength(p_iRow);
    if (p_strColumn == kBearing)
        return GetBearing(p_iRow);
    return {};
}

std::string NavRouteFeatureDialog::GetLegLength(int p_iRow)
{
    double dLength = 0, dBearing = 0;
    // When LegDetailsIn fails, the cell stays empty. Without options, the distance units default
    // to 0.
    if (!m_puf || !m_puf->LegDetailsIn(m_pdboclNavigationPoints.get(), p_iRow, dLength, dBearing))
        return {};
    COrografOptions* popt = Options();
    return OrografView::DistanceText(popt ? popt->DistanceUnits() : 0, dLength);
}

std::string NavRouteFeatureDialog::GetBearing(int p_iRow)
{
    double dLength = 0, dBearing = 0;
    if (!m_puf || !m_puf->LegDetailsIn(m_pdboclNavigationPoints.get(), p_iRow, dLength, dBearing))
        return {};
    // The bearing is shown with one decimal in a field at least five wide: 45 gives " 45.0".
    return platform::FormatNumber("%5.1f", dBearing);
}

void NavRouteFeatureDialog::DoEnableDisable()
{
    platform::IDialogWindow* pWindow = Window();
    platform::ITable* pTable = Table();
    if (!pWindow || !pTable)
        return;
    const std::vector<int> ai = pTable->SelectedRows();
    const bool bOne = ai.size() == 1;
    // Up needs one selected row that is not the first, and Down needs one that is not the last;
    // Remove takes any selection.
    pWindow->Button(kUp)->SetEnabled(bOne && ai.front() != 0);
    pWindow->Button(kRemove)->SetEnabled(!ai.empty());
    pWindow->Button(kDown)->SetEnabled(bOne && ai.front() != NumberOfRows() - 1);
}

// ---- Reordering and removal ----------------------------------------------------

void NavRouteFeatureDialog::MoveSelected(int p_nBy)
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pdboclNavigationPoints)
        return;
    const std::vector<int> ai = pTable->SelectedRows();
    if (ai.size() != 1)
        return;
    const int r = ai.front();
    const int iTo = r + p_nBy;
    // A move past either end is ignored.
    if (iTo < 0 || iTo >= NumberOfRows())
        return;
    // The element itself moves, so a point that does not load keeps its place
    // in the route too.
    m_pdboclNavigationPoints->Move(r, iTo);
    pTable->ReloadData();
    // The selection follows the moved row, and the buttons are re-enabled for its new place.
    pTable->SelectRow(iTo, false);
    pTable->ScrollRowToVisible(iTo);
    DoEnableDisable();
}

void NavRouteFeatureDialog::OnUp()
{
    MoveSelected(-1);
}

void NavRouteFeatureDialog::OnDown()
{
    MoveSelected(1);
}

void NavRouteFeatureDialog::OnLeft()
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pdboclNavigationPoints)
        return;
    const std::vector<int> ai = pTable->SelectedRows();
    if (ai.empty())
        return;
    // Rows are removed from the last selected back, so with rows listed in ascending order each
    // removal leaves the indices still to remove unchanged.
    for (auto it = ai.rbegin(); it != ai.rend(); ++it)
        if (*it >= 0 && *it < NumberOfRows())
            m_pdboclNavigationPoints->RemoveAt(*it);
    // The selection is cleared before the reload, so no stale indices stay selected.
    pTable->DeselectAll();
    pTable->ReloadData();
    DoEnableDisable();
}

// ---- The points' own properties, going there ------------------------------------

void NavRouteFeatureDialog::OnProperties()
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pmvw)
        return;
    const std::vector<int> ai = pTable->SelectedRows();
    // One row opens that point's own properties. Two or more open the modal bulk dialog over a new
    // collection of their ids; rows whose point does not load are included by id.
    if (ai.size() == 1) {
        if (CUserFeature* pPoint = RowPoint(ai.front()))
            m_pmvw->OnFeatureProperties(pPoint, Window());
    } else if (ai.size() >= 2 && m_pmvw->ObjectManager()) {
        std::unique_ptr<CDatabaseObjectCollection> c(m_pmvw->ObjectManager()->NewUserFeatureCollection());
        for (int i : ai)
            c->AddDefinition(m_pdboclNavigationPoints->ItemId(i));
        BulkUserFeaturesDialog dialog;
        dialog.SetView(m_pmvw);
        dialog.SetUserFeatures(c.get());
        dialog.DoModal(BulkUserFeaturesDialog::kLayout, Window());
    }
    // Reloaded afterwards, because names or positions may have changed in the dialog.
    pTable->ReloadData();
}

void NavRouteFeatureDialog::OnGoto()
{
    platform::ITable* pTable = Table();
    if (!pTable || !m_pmvw)
        return;
    const std::vector<int> ai = pTable->SelectedRows();
    if (ai.empty())
        return;
    // SelectedRow is preferred when it is set; otherwise the first of the selected rows is used.
    if (CUserFeature* pPoint = RowPoint(pTable->SelectedRow() >= 0 ? pTable->SelectedRow() : ai.front()))
        m_pmvw->Goto(pPoint->Root().ProjectedPoint());
}

// ---- Context menu ---------------------------------------------------------------

std::vector<platform::SMenuItem> NavRouteFeatureDialog::ContextMenu()
{
    std::vector<platform::SMenuItem> a;
    a.push_back(Item("Properties", "OnProperties:"));
    // Properties and Remove are always offered. Go to and the moves appear only for a single row,
    // with the moves hidden at the ends as the buttons are.
    const std::vector<int> ai = Table() ? Table()->SelectedRows() : std::vector<int>();
    if (ai.size() == 1) {
        a.push_back(Item("Go to", "OnGoto:"));
        a.push_back(platform::SMenuItem::Separator());
        if (ai.front() != 0)
            a.push_back(Item("Move up", "OnUp:"));
        if (ai.front() != NumberOfRows() - 1)
            a.push_back(Item("Move Down", "OnDown:"));
    }
    a.push_back(Item("Remove from route", "OnLeft:"));
    return a;
}

void NavRouteFeatureDialog::OnTableContextClick(int p_iRow, platform::SScreenPoint p_point)
{
    platform::ITable* pTable = Table();
    if (!pTable)
        return;
    if (p_iRow >= 0 && p_iRow < NumberOfRows()) {
        const std::vector<int> ai = pTable->SelectedRows();
        // A right-click on a row outside the selection selects that row first, so the menu is
        // built for it; a click inside the selection keeps the selection.
        if (std::find(ai.begin(), ai.end(), p_iRow) == ai.end()) {
            pTable->SelectRow(p_iRow, false);
            DoEnableDisable();
        }
    }
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem)
        return;
    // The chosen item's selector goes through OnAction, the same way the buttons' names do; a
    // dismissed menu does nothing.
    if (std::optional<platform::SMenuItem> chosen = pSystem->Menus().PopUp(ContextMenu(), p_point, nullptr))
        OnAction(chosen->strSelector);
}
