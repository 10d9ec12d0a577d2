#pragma once
// NavRouteFeatureDialog: the property dialog of a navigation route. Besides
// what tracks have (GPS colour, line style, fly-through, start and finish,
// statistics) it lists the route points with each leg's length and grid
// bearing, and reorders and removes them in a working copy of the route's
// point list that reaches the route only with OK. A point's own properties,
// or several points' at once, are edited (and stored) by their own dialogs.

#include "dialogs/UserFeatureDialog.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Table.h"

#include <memory>
#include <string>
#include <vector>

class CDatabaseObjectCollection;

class NavRouteFeatureDialog : public UserFeatureDialog, public platform::ITableDataSource {
public:
    static constexpr const char* kLayout = "NavRouteFeatureDialog";
    static constexpr const char* kTableLayoutState = "NavRoutePropertiesTableLayout";

    NavRouteFeatureDialog();
    ~NavRouteFeatureDialog() override;

    std::string AutoSaveName() override { return "NavRouteFeatureProperties"; }
    std::string HelpPage() override { return "NewNavigationRoute"; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    void ShowPosition();
    void OnUp();
    void OnDown();
    // Removes the selected points from the route (never from the store).
    void OnLeft();
    void OnProperties();
    void OnGoto();
    void DoEnableDisable();

    // The leg from the row's previous point to its point, in the options'
    // distance units; empty for row 0, a row out of range, units the options
    // do not know, or a point that does not load.
    std::string GetLegLength(int p_iRow);
    // Its grid bearing, degrees clockwise from grid north ("%5.1f").
    std::string GetBearing(int p_iRow);
    // What the context menu offers for the current selection.
    std::vector<platform::SMenuItem> ContextMenu();
    // The route points as edited so far; null before load.
    CDatabaseObjectCollection* WorkingCopy() const { return m_pdboclNavigationPoints.get(); }

    // The table's rows: one per route point.
    int NumberOfRows() override;
    std::string CellText(const std::string& p_strColumn, int p_iRow) override;
    void OnTableSelectionChanged() override { DoEnableDisable(); }
    void OnTableContextClick(int p_iRow, platform::SScreenPoint p_point) override;

private:
    platform::ITable* Table() const;
    // The row's point, loaded and in the route's grid; null when it does not load.
    CUserFeature* RowPoint(int p_iRow);
    // Moves the one selected row's point by p_nBy places; the selection follows it.
    void MoveSelected(int p_nBy);
    void Detach();

    std::unique_ptr<CDatabaseObjectCollection> m_pdboclNavigationPoints;
};
