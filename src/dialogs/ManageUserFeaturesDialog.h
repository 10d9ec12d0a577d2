#pragma once
// ManageUserFeaturesDialog: the modeless window in which many stored
// features are worked on at once: a sortable table of a query over the
// summary "User features" (chosen by criteria or lying near a point), a
// toolbar and a context menu of commands on the selected rows. Rows keep
// their feature's id: a row whose feature is gone is skipped.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "dialogs/ColumnSort.h"
#include "dialogs/ManageListData.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Table.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CDatabaseObjectCollection;
class CQuery;
class OrografView;

class ManageUserFeaturesDialog : public DialogController,
                                 public IManageUserFeaturesDialog,
                                 public platform::ITableDataSource,
                                 public platform::ICommandTarget {
public:
    static constexpr const char* kLayout = "ManageUserFeaturesDialog";
    static constexpr const char* kTableState = "ManageTableView";

    ManageUserFeaturesDialog();
    ~ManageUserFeaturesDialog() override;

    // IManageUserFeaturesDialog
    void SetView(OrografView* p_pView) override;
    // The selection dialog first; cancelled, nothing opens and the
    // controller frees itself.
    void Show() override;
    void ShowNearby(CWorldPoint p_wptCenter, int p_nKm) override;
    void CloseForView() override;
    void FeaturesChanged() override;

    // DialogController
    std::string AutoSaveName() override { return "ManageUserFeatures"; }
    std::string HelpPage() override { return "ManageUserFeatures"; }
    void LoadDialogData() override;
    void SaveDialogData(bool p_bOk) override;

    // The table
    int NumberOfRows() override;
    std::string CellText(const std::string& p_strColumn, int p_iRow) override;
    void OnTableSelectionChanged() override;
    void OnTableDoubleClick(int p_iRow, platform::SScreenPoint p_point) override;
    void OnTableContextClick(int p_iRow, platform::SScreenPoint p_point) override;
    void OnTableHeaderClick(const std::string& p_strColumn) override;
    // Toolbar and context menu items
    void DoCommand(const platform::SMenuItem& p_item) override;
    void Command(const std::string& p_strSelector);

    void RefreshAll();
    void RefreshLine(int p_iRow);
    // Notes the features the query holds now as the window's own (p_bReplace:
    // only those), so that a deletion undone brings them back.
    void RememberShown(bool p_bReplace);
    // "Nothing selected" or "Selected: 2 Points 1 Track" and so on.
    std::string StatusText();
    // The toolbar's items with their enabled state of the moment.
    std::vector<platform::SToolbarItem> ToolbarItems();
    // The context menu for the rows selected now.
    std::vector<platform::SMenuItem> ContextMenu();

    // Selection tests (ids of rows whose feature is still in the summary).
    uint32_t OneSelected();
    bool OneURLSelected();
    bool OnlyTracksSelected();
    bool PhotoFeaturesSelected();
    // The stored features of the selected rows, in row order, in the view's
    // projection; rows whose feature is gone are left out. The caller's.
    std::unique_ptr<CDatabaseObjectCollection> SelectedUserFeatures();

    void OnGoto();
    void OnUrl();
    void OnProperties();
    void OnDeleteUserFeatures();
    void OnFeaturesAddMore();
    void OnFeaturesExcludeMore();
    void OnExportToFile();
    void OnExportToGPS();
    void OnEmailGpxFile();
    void OnTrackProfiles();
    void OnSelectAll();
    void OnChangePhotoPath();

    CManageListData* ListData() const { return m_pmld.get(); }
    CQuery* Query() const { return m_pqryUserFeatures; }
    bool OperationInProgress() const { return m_bOperationInProgress; }

    // The old folder of a photo path rewrite: p_strPath lies in p_strOld
    // (the same bytes up to a folder boundary) and becomes the same path
    // under p_strNew; nullopt otherwise.
    static std::optional<std::string> RewritePhotoPath(const std::string& p_strPath, const std::string& p_strOld,
                                                       const std::string& p_strNew);

private:
    // The features a step of the window's choice gives, anew at each call
    // (the caller's query).
    using FStepQuery = std::function<CQuery*()>;
    // The query runs the selection dialog over the main window; null when
    // cancelled. p_pAgain gets the step that makes it again.
    CQuery* RunSelection(FStepQuery* p_pAgain);
    // Features stored since the window last looked (an import, a new point,
    // a redo) join its list when its steps choose them.
    void AddNewFeatures();
    void Open(CQuery* p_pQuery);
    void Detach();
    platform::ITable* Table() const;
    std::vector<int> SelectedRows() const;
    // The id of a row whose feature still has a summary row; 0 otherwise.
    uint32_t LiveId(int p_iRow);
    void UpdateStatus();
    void UpdateToolbar();

    platform::IToolbar* m_tb = nullptr;
    CQuery* m_pqryUserFeatures = nullptr;
    OrografView* m_pmvw = nullptr;
    std::unique_ptr<CManageListData> m_pmld;
    SColumnSort m_sort;
    bool m_bOperationInProgress = false;
    // The store changed while the window's own command ran: shown again
    // when it ends.
    bool m_bStale = false;
    // The ids of the features the window lists, and listed before they were
    // deleted.
    std::unordered_set<uint32_t> m_setShown;
    // How the window chose its features, in order: the first choice, then
    // each "Add more" (included) and "Exclude" (excluded).
    struct SStep {
        FStepQuery query;
        bool bExclude = false;
    };
    std::vector<SStep> m_aSteps;
    // The ids of every stored feature when the window last looked.
    std::unordered_set<uint32_t> m_setKnown;
};
