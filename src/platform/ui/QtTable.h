#pragma once
// OrografTableView, the table of the dialogs, and the table interface over
// it. The view tells its delegate of double clicks and of context clicks (a
// right button release, or a single click with the Control key, which is
// Qt's Meta), after its own handling. CQtTable gives the view a model that
// asks the dialog's data source for each cell as it is painted; rows have one
// fixed height, and columns are sized to their contents only when the dialog
// asks.

#include "platform/ui/Table.h"

#include <QPointer>
#include <QTableView>
#include <memory>
#include <set>
#include <string>

class OrografTableView;
class QMouseEvent;

class IOrografTableViewDelegate {
public:
    virtual ~IOrografTableViewDelegate() = default;
    virtual void OnTableViewDoubleClick(OrografTableView* /*p_pTable*/, const QMouseEvent& /*p_event*/) {}
    virtual void OnTableViewContextMenu(OrografTableView* /*p_pTable*/, const QMouseEvent& /*p_event*/) {}
};

class OrografTableView : public QTableView {
public:
    explicit OrografTableView(QWidget* p_pParent = nullptr);
    void SetDelegate(IOrografTableViewDelegate* p_pDelegate) { m_pDelegate = p_pDelegate; }

protected:
    void mousePressEvent(QMouseEvent* p_pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* p_pEvent) override;
    void mouseReleaseEvent(QMouseEvent* p_pEvent) override;

private:
    IOrografTableViewDelegate* m_pDelegate = nullptr;
};

namespace platform {

class CQtTableModel;

class CQtTable : public ITable, private IOrografTableViewDelegate {
public:
    // Over a table of a layout; an OrografTableView also reports its
    // double and context clicks.
    explicit CQtTable(QTableView* p_pView);
    ~CQtTable() override;

    void SetDataSource(ITableDataSource* p_pSource) override;
    void SetColumns(const std::vector<STableColumn>& p_aColumns) override;
    ITableColumns* Columns() override { return m_pColumns.get(); }
    void SetAllowsMultipleSelection(bool p_b) override;
    int Width() const override;
    void ReloadData() override;
    int NumberOfRows() const override;
    int SelectedRow() const override;
    std::vector<int> SelectedRows() const override;
    void SelectRow(int p_iRow, bool p_bExtend) override;
    void SelectAll() override;
    void SelectRows(const std::vector<int>& p_aiRows) override;
    void DeselectAll() override;
    void ScrollRowToVisible(int p_iRow) override;
    void SetSortIndicator(const std::string& p_strColumn, bool p_bAscending) override;
    void SizeColumnsToContents() override;
    void SizeColumnsToContents(int p_nFirstRows) override;
    void WidenColumnsToContents(int p_nFirstRows) override;
    void FitColumnsToContentsInTable() override;

    QTableView* View() const { return m_pView.data(); }

private:
    class CColumns;
    void OnTableViewDoubleClick(OrografTableView* p_pTable, const QMouseEvent& p_event) override;
    void OnTableViewContextMenu(OrografTableView* p_pTable, const QMouseEvent& p_event) override;
    void Select(const std::vector<int>& p_aiRows, int p_iCurrent);
    // Columns to their values over the first rows; chosen widths left, or
    // only widened.
    void SizeColumns(int p_nFirstRows, bool p_bWidenChosen);

    QPointer<QTableView> m_pView;
    std::unique_ptr<CQtTableModel> m_pModel;
    std::unique_ptr<ITableColumns> m_pColumns;
    // The connections' context: they end with it.
    std::unique_ptr<QObject> m_pContext;
    ITableDataSource* m_pSource = nullptr;
    // Selection changes the dialog made itself are not reported to it.
    int m_nQuiet = 0;
    // Widths the table sets itself are not chosen ones.
    int m_nSizing = 0;
    // The identifiers of the columns whose width was chosen since
    // SetColumns: sizing to contents leaves them.
    std::set<std::string> m_setChosenWidths;
};

// The columns of any header view, in display order; the identifier of a
// column is its model's header data for Qt::UserRole, else its title.
class CQtHeaderColumns : public ITableColumns {
public:
    explicit CQtHeaderColumns(QHeaderView* p_p) : m_p(p_p) {}
    int Count() const override;
    std::string Identifier(int p_i) const override;
    int Width(int p_i) const override;
    void SetWidth(int p_i, int p_nWidth) override;
    void Move(int p_iFrom, int p_iTo) override;

private:
    QHeaderView* m_p;
};

}  // namespace platform
