#pragma once
// ImportUserFeaturesDialog: the modal window every import of user features
// passes through. It lists the imported features with the stored ones they
// duplicate marked "**", lets the user pick rows, override both groups,
// inspect a row and go to it, and saves the picked features: a duplicate
// overwrites its stored feature (at most once per import) or is added as a
// new one, at the user's choice. One undo item covers the whole import;
// nothing is stored until the user imports, and a refused write stops it
// with the store, the undo item and the report agreeing.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"
#include "dialogs/ColumnSort.h"
#include "dialogs/ImportListData.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/Table.h"

#include <memory>
#include <string>

class CUserFeature;
class ProgressDialog;

class ImportUserFeaturesDialog : public DialogController,
                                 public IImportUserFeaturesDialog,
                                 public platform::ITableDataSource {
public:
    static constexpr const char* kLayout = "ImportUserFeaturesDialog";
    static constexpr const char* kTableLayoutState = "ImportUserFeaturesTableLayout";
    static constexpr const char* kTable = "m_tv";
    static constexpr const char* kGroup1 = "m_combGroup1";
    static constexpr const char* kGroup2 = "m_combGroup2";
    static constexpr const char* kImportButton = "m_btnImport";
    static constexpr const char* kCloseButton = "m_btnClose";
    // What the reading left out or changed (the collection's import notes).
    static constexpr const char* kNotes = "m_lblNotes";
    // A transfer from the receiver that stopped before its end.
    static constexpr const char* kPartialNote = "m_lblPartial";

    ImportUserFeaturesDialog();
    ~ImportUserFeaturesDialog() override;

    void SetUserFeatures(CDatabaseObjectCollection* p_pFeatures) override { m_pdboclUserFeatures = p_pFeatures; }
    void SetView(OrografView* p_pView) override { m_pmvw = p_pView; }
    void SetReferencePoint(CWorldPoint p_wpt) override { m_wpointReference = p_wpt; }
    void SetPartialNote(const std::string& p_strNote) override { m_strPartialNote = p_strNote; }
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }

    std::string HelpPage() override { return "ImportFromXML"; }
    std::string AutoSaveName() override { return "ImportUserFeatures"; }
    void LoadDialogData() override;
    void OnDialogVisible() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    // The duplicate search: every imported feature's row, a duplicate
    // taking its stored feature's id (0 otherwise), in name order.
    void SetupData();
    // The imported feature of the only selected row; null otherwise.
    CUserFeature* OneSelected();
    void OnProperties();
    void OnGoto();
    void OnSelectAll();
    void OnSelectNew();
    void OnImport();

    // The table's source.
    int NumberOfRows() override;
    std::string CellText(const std::string& p_strColumn, int p_iRow) override;
    void OnTableContextClick(int p_iRow, platform::SScreenPoint p_point) override;
    void OnTableHeaderClick(const std::string& p_strColumn) override;

    CImportListData* Rows() const { return m_pild.get(); }
    const std::string& SortColumn() const { return m_sort.strColumn; }
    bool Descending() const { return m_sort.bDescending; }

private:
    platform::ITable* Table() const;
    CUserFeature* FeatureOfRow(int p_iRow);
    void SetButtonsEnabled(bool p_b);

    OrografView* m_pmvw = nullptr;
    CDatabaseObjectCollection* m_pdboclUserFeatures = nullptr;
    CWorldPoint m_wpointReference;
    std::unique_ptr<CImportListData> m_pild;
    SColumnSort m_sort;
    ProgressDialog* m_dlgProgress = nullptr;
    std::string m_strPartialNote;
};
