#pragma once
// PlainAddressSearchDialog: the least street-address search, a stand-in
// until the full address search is wired. Every change of the text asks the
// table for the rows whose "Address" words start with the typed words; the
// chosen row's "East" and "North" (longitude and latitude in semicircles)
// become a point of the view's series.

#include "app/FeatureDialogs.h"

#include <QDialog>
#include <vector>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;

class PlainAddressSearchDialog : public QDialog, public ISearchDialog {
public:
    PlainAddressSearchDialog();
    ~PlainAddressSearchDialog() override;

    void SetView(OrografView* p_pView) override { m_pView = p_pView; }
    void SetMemoryTable(CMemoryTable* p_pTable) override { m_pTable = p_pTable; }
    void SetTitle(const std::string& p_strTitle) override;
    void SetHelp(const std::string& p_strAnchor) override;
    void SetHideInvisibles(bool p_b) override { m_bHideInvisibles = p_b; }
    bool DoModal(const std::string& p_strAutosaveName, platform::IWindow* p_pParent) override;
    CProjectedPoint ProjectedPoint() const override { return m_ptChosen; }

    // The rows shown at most (the first ones of the answer).
    static constexpr int kMaxRows = 1000;
    QLineEdit* SearchField() const { return m_pField; }
    QListWidget* List() const { return m_pList; }

private:
    // Fills the list with the rows matching the text.
    void Search();
    void Choose();

    OrografView* m_pView = nullptr;
    CMemoryTable* m_pTable = nullptr;
    bool m_bHideInvisibles = false;
    std::string m_strHelp;
    // The record shown in each row of the list.
    std::vector<int> m_aRecords;
    CProjectedPoint m_ptChosen;
    QLineEdit* m_pField;
    QListWidget* m_pList;
    QDialogButtonBox* m_pButtons;
};
