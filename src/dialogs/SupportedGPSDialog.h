#pragma once
// SupportedGPSDialog: the receiver models of the supported-receiver file in a
// table of four columns, filled top to bottom, then left to right.

#include "app/DialogController.h"
#include "app/FeatureDialogs.h"

#include <memory>
#include <string>

class CAsciiStringVector;
class QAbstractTableModel;

class SupportedGPSDialog : public DialogController, public ISupportedGPSDialog {
public:
    static constexpr int kColumns = 4;

    SupportedGPSDialog();
    ~SupportedGPSDialog() override;

    void SetSupportedGPS(std::unique_ptr<CAsciiStringVector> p_psvNames) override;
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        return DialogController::DoModal(p_strNib, p_pParent);
    }
    std::string AutoSaveName() override { return "SupportedGPSDialog"; }
    void LoadDialogData() override;

    // Rows of the table: (count + 3) / 4.
    int NumberOfRows() const;
    // Name r + c × rows of column c (0 to 3) and row r; "" past the last
    // name or outside the table's columns.
    std::string ObjectValue(int p_iColumn, int p_iRow) const;

private:
    void SetupTableView();

    std::unique_ptr<CAsciiStringVector> m_psvSupportedGPS;
    std::unique_ptr<QAbstractTableModel> m_pModel;
};
