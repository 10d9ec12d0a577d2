#pragma once
// ChoosePhotosDialog: edits one feature's list of photo paths on a working
// copy (add from an open panel, delete, move up and down, show) and writes
// it back to the caller's list on OK only. Paths are compared without
// regard to case when looking for one already in the list.

#include "app/DialogController.h"
#include "platform/ui/Table.h"

#include <memory>
#include <string>

class CAsciiStringVector;
class OrografView;

class ChoosePhotosDialog : public DialogController, private platform::ITableDataSource {
public:
    static constexpr const char* kLayout = "ChoosePhotosDialog";
    static constexpr const char* kszTable = "m_tv";
    static constexpr const char* kszPathColumn = "Path";

    ChoosePhotosDialog();
    ~ChoosePhotosDialog() override;

    // The caller's list, written on OK; the dialog edits a copy until then.
    void SetPhotoPaths(CAsciiStringVector* p_pasvPaths);
    void SetView(OrografView* p_pView) { m_pmvw = p_pView; }

    std::string HelpPage() override { return kLayout; }
    std::string AutoSaveName() override { return kLayout; }
    void LoadDialogData() override;
    void SaveDialogData(bool p_bOk) override;
    void OnAction(const std::string& p_strAction) override;

    void OnAdd();
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnShowPhoto();

    // The working list (null before SetPhotoPaths).
    const CAsciiStringVector* WorkingPaths() const { return m_pasvPathsLocal.get(); }

private:
    platform::ITable* Table() const;
    void DoEnableDisable();
    void Swap(int p_i, int p_j);

    int NumberOfRows() override;
    std::string CellText(const std::string& p_strColumn, int p_iRow) override;
    void OnTableSelectionChanged() override { DoEnableDisable(); }

    std::unique_ptr<CAsciiStringVector> m_pasvPathsLocal;
    CAsciiStringVector* m_pasvPathsCaller = nullptr;
    OrografView* m_pmvw = nullptr;
};
