#pragma once
// A table of rows as its dialog sees it. The dialog is the data source: it
// holds the rows, keeps them in the order it chose (a header click only tells
// it which column was clicked; the window system never sorts) and gives each
// cell's text by the column's identifier. The table asks for cells only as
// they are shown, with rows of one fixed height, so a table of 100 000 rows
// costs what a table of 100 does (unless its dialog asks for the columns to
// be sized to their contents).

#include "platform/ui/Controls.h"
#include "platform/ui/UiTypes.h"

#include <string>
#include <vector>

namespace platform {

// What the table asks of its dialog and tells it. Row indexes are those of
// the dialog's rows; a click beside the rows gives row -1.
class ITableDataSource {
public:
    virtual ~ITableDataSource() = default;
    virtual int NumberOfRows() = 0;
    virtual std::string CellText(const std::string& p_strColumn, int p_iRow) = 0;

    // The user changed the selection (never the dialog's own calls).
    virtual void OnTableSelectionChanged() {}
    virtual void OnTableClick(int /*p_iRow*/, SScreenPoint /*p_point*/) {}
    virtual void OnTableDoubleClick(int /*p_iRow*/, SScreenPoint /*p_point*/) {}
    // A right button release, or a single click with the Control key.
    virtual void OnTableContextClick(int /*p_iRow*/, SScreenPoint /*p_point*/) {}
    virtual void OnTableHeaderClick(const std::string& /*p_strColumn*/) {}
};

struct STableColumn {
    std::string strIdentifier;
    std::string strTitle;
    int nWidth = 100;
    // Header and cells right-aligned (numbers).
    bool bRightAligned = false;
};

// A column as FitColumnWidths sees it: its width now, the width its values
// and title need, and whether the user (or a saved layout) chose its width.
struct SColumnFit {
    int nWidth = 0;
    int nNeeded = 0;
    bool bChosen = false;
};

// The widths of ITable::FitColumnsToContentsInTable within p_nRoom pixels
// (0: no room known, no sharing out).
std::vector<int> FitColumnWidths(const std::vector<SColumnFit>& p_aColumns, int p_nRoom);

class ITable {
public:
    // The rows a window that may hold very many (a whole store, a large
    // import) measures its columns on when it first opens.
    static constexpr int kFirstOpeningRows = 1000;

    virtual ~ITable() = default;
    // Null detaches the dialog: the table then shows no rows. The table
    // keeps the pointer; detach before the source goes.
    virtual void SetDataSource(ITableDataSource* p_pSource) = 0;
    // The columns in their first order (a saved layout may move them).
    virtual void SetColumns(const std::vector<STableColumn>& p_aColumns) = 0;
    // Their display order and widths, as the layout store keeps them.
    virtual ITableColumns* Columns() = 0;
    virtual void SetAllowsMultipleSelection(bool p_b) = 0;
    // The width its columns share, in points; 0 when the window system
    // cannot tell.
    virtual int Width() const { return 0; }

    // Asks the source again for the row count and every cell shown. The
    // selected rows that still exist stay selected.
    virtual void ReloadData() = 0;
    virtual int NumberOfRows() const = 0;

    // The row last selected or added to the selection; -1 without one.
    virtual int SelectedRow() const = 0;
    // Every selected row, ascending.
    virtual std::vector<int> SelectedRows() const = 0;
    // Selects a row, adding it to the selection when p_bExtend (and the
    // table allows several). A row out of range changes nothing.
    virtual void SelectRow(int p_iRow, bool p_bExtend = false) = 0;
    virtual void DeselectAll() = 0;
    // [manage features: select all]
    // Every row at once (the table allowing several); one step however many
    // rows there are.
    virtual void SelectAll()
    {
        for (int i = 0; i < NumberOfRows(); ++i)
            SelectRow(i, i > 0);
    }
    // Exactly these rows (ascending; the table allowing several), in one
    // step however many there are; rows out of range are left out.
    virtual void SelectRows(const std::vector<int>& p_aiRows)
    {
        DeselectAll();
        for (int i : p_aiRows)
            SelectRow(i, true);
    }
    virtual void ScrollRowToVisible(int p_iRow) = 0;
    // The arrow in a column's header: the dialog's sort (empty: none).
    virtual void SetSortIndicator(const std::string& p_strColumn, bool p_bAscending) = 0;
    // Each column as wide as its widest text, its title included, over all
    // the rows the table holds now: every cell is asked for, so this is for
    // tables of a few thousand rows. A column whose width was chosen since
    // SetColumns (set through Columns(), as a saved layout is, or dragged by
    // the user) keeps it.
    virtual void SizeColumnsToContents() = 0;
    // The same over the first rows only (all of them when fewer), for a
    // table that may hold many more than a few thousand.
    virtual void SizeColumnsToContents(int p_nFirstRows) = 0;
    // The same, but a chosen width only grows (and stays chosen): what a
    // saved layout made narrower than this table's values shows them whole.
    virtual void WidenColumnsToContents(int p_nFirstRows) = 0;
    // For a list that changes as the user types: each column keeps its width
    // while its values fit it and the columns fit the table; otherwise the
    // columns fit their values. Either way the columns share out what is
    // left of the table's width, so none of it is left blank. A chosen
    // width is kept.
    virtual void FitColumnsToContentsInTable() = 0;
};

}  // namespace platform
