#pragma once
// SearchDialog: finds a place, a road or one of the user's own features by
// name as the user types, within an optional distance of the map centre, and
// goes there. The hits fill a sortable table with their distance from the map
// centre; the selected one is marked on the dialog's own overview picture.
// It searches whichever memory table it is given. The street-address search
// derives from it and replaces the search, the columns, the cells and the new
// point command.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "app/OverviewView.h"
#include "dialogs/ColumnSort.h"
#include "dialogs/SearchListData.h"
#include "geodesy/ProjectedPoint.h"
#include "platform/ui/Table.h"

#include <memory>
#include <string>
#include <vector>

class CMemoryTable;
class CQuery;
class OrografView;

class SearchDialog : public DialogController, public ISearchDialog, public platform::ITableDataSource {
public:
    static constexpr const char* kLayout = "PlaceSearchDialog";
    // The controls of the layout.
    static constexpr const char* kTable = "m_tvPlaces";
    static constexpr const char* kSearchText = "m_combSearchText";
    static constexpr const char* kProximity = "m_tfProximity";
    static constexpr const char* kStatus = "m_tfStatus";
    static constexpr const char* kOverview = "m_ov";
    // The actions of its buttons and of a pick from the search history.
    static constexpr const char* kGoThere = "OnGoThere:";
    static constexpr const char* kPanMap = "OnPanMap:";
    static constexpr const char* kNewPointFeature = "OnNewPointFeature:";
    static constexpr const char* kHistoryPicked = "OnSearchHistoryPicked:";
    // Return in the search box or the proximity box: the search runs on
    // them as they stand; it never goes anywhere.
    static constexpr const char* kApplySearch = "OnApplySearch:";
    // No word search over a larger table on fewer than 2 characters without a
    // proximity; no rows for this many hits or more.
    static constexpr int kMaxRecordsWithoutText = 1000;
    static constexpr int kMaxHits = 2000;

    SearchDialog();
    ~SearchDialog() override;

    // The caller's settings.
    void SetView(OrografView* p_pView) override { m_pmvw = p_pView; }
    void SetMemoryTable(CMemoryTable* p_pTable) override { m_pmt = p_pTable; }
    void SetTitle(const std::string& p_strTitle) override { DialogController::SetTitle(p_strTitle); }
    void SetHelp(const std::string& p_strHelp) override { m_strHelp = p_strHelp; }
    void SetHideInvisibles(bool p_b) override { m_bHideInvisibles = p_b; }
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    CProjectedPoint ProjectedPoint() const override { return m_gpointFound; }

    // The layout's name followed by the table's title: the frame's name, the
    // state of the settings, and with "List" the table layout's.
    std::string AutoSaveName() override;
    std::string HelpPage() override { return m_strHelp; }
    void LoadDialogData() override;
    bool ValidateDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;
    void ControlTextDidChange(const std::string& p_strField) override;

    // The table's source.
    int NumberOfRows() override;
    std::string CellText(const std::string& p_strColumn, int p_iRow) override;
    void OnTableSelectionChanged() override { SelectionChanged(); }
    void OnTableDoubleClick(int p_iRow, platform::SScreenPoint p_point) override;
    void OnTableHeaderClick(const std::string& p_strColumn) override;

    // The result columns; answers how many it made from table fields.
    virtual int SetupTableView();
    // Runs the search for the current text and proximity.
    virtual void ProcessSearchChange();
    // Makes a point feature at the selected hit and goes there.
    virtual void OnNewPointFeature();
    void OnGoThere();
    void OnPanMap();
    void OnSearchHistoryPicked();
    void OnApplySearch();
    void SelectionChanged();
    void SortUsingCurrentSettings();

    // What tests and the window read.
    CSearchListData* Rows() const { return m_psld.get(); }
    const std::string& NameFound() const { return m_strNameFound; }
    bool SomethingSelected() const { return m_bSomethingSelected; }
    const std::string& SortColumn() const { return m_sort.strColumn; }
    bool Descending() const { return m_sort.bDescending; }
    int Proximity() const { return m_nProximity; }
    OverviewView& Overview() { return m_ov; }

protected:
    platform::ITable* Table() const;
    platform::IComboBox* SearchBox() const;
    std::string SearchText() const;
    // The proximity box's integer value (0 when empty).
    int ProximityValue() const;
    // The search text and distance as typed now.
    std::string SearchedNow() const;
    void SetStatus(const std::string& p_strStatus);
    // Asks the table for its rows again.
    void RefreshTable();
    // The main view's centre in its projection, and its projection.
    CProjectedPoint ReferencePoint() const;
    int ViewProjection() const;
    // The table's width for the column widths.
    int TableWidth() const;
    void AddColumn(const std::string& p_strName, int p_nWidth, bool p_bRightAligned);
    // The search text joins the history.
    void RememberSearchText();
    // "Please select an item first" without a hit.
    bool CheckSomethingSelected();
    // The main view's Goto.
    void GotoFound();

    std::vector<platform::STableColumn> m_aColumns;
    CMemoryTable* m_pmt = nullptr;
    CProjectedPoint m_gpointFound;
    bool m_bSomethingSelected = false;
    std::string m_strNameFound;
    // The search text and distance the list shows the hits of.
    std::string m_strSearched;
    OrografView* m_pmvw = nullptr;
    int m_nDistanceColumn = 0;
    int m_nProximity = 0;
    bool m_bHideInvisibles = false;
    SColumnSort m_sort;
    std::unique_ptr<CQuery> m_pqryDistanceRefined;
    std::unique_ptr<CSearchListData> m_psld;
    std::string m_strHelp;

private:
    void LoadData();
    void SaveData();

    OverviewView m_ov;
};
