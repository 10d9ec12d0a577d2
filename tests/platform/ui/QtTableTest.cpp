// The table of the dialogs with Qt's widgets (offscreen): cells come from the
// dialog only as they are shown, rows keep one height whatever their count,
// the selection survives a reload, and the user's clicks reach the dialog
// with their row while Qt never reorders the rows; columns fit all their rows
// when asked, except those whose width the user or a saved layout chose.
#include "platform/ui/QtTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Stands in for a dialog: counts each cell request and records each callback as a short text, so
// checks can see which events arrived and in what order.
class CSource : public ITableDataSource {
public:
    // Read on every call, so a change to nRows reaches the table only through a following
    // ReloadData.
    int NumberOfRows() override { return nRows; }
    std::string CellText(const std::string& p_strColumn, int p_iRow) override
    {
        // Counts every request; the count is how the checks tell cells asked for while painting
        // from all cells at once.
        ++nCells;
        // The column identifier followed by the row, so column "Type" of row 99999 reads
        // "Type99999" and a cell's text shows which row it came from.
        return p_strColumn + std::to_string(p_iRow);
    }
    void OnTableSelectionChanged() override { astrEvents.push_back("selection"); }
    void OnTableClick(int p_iRow, SScreenPoint) override { astrEvents.push_back("click " + std::to_string(p_iRow)); }
    void OnTableDoubleClick(int p_iRow, SScreenPoint) override
    {
        astrEvents.push_back("double " + std::to_string(p_iRow));
    }
    void OnTableContextClick(int p_iRow, SScreenPoint) override
    {
        astrEvents.push_back("context " + std::to_string(p_iRow));
    }
    void OnTableHeaderClick(const std::string& p_strColumn) override { astrEvents.push_back("header " + p_strColumn); }

    int nRows = 0;
    int nCells = 0;
    std::vector<std::string> astrEvents;
};

// m_view is declared before m_table and m_table is built on it, so the view exists for the table's
// whole life and outlives it.
class QtTable : public testing::Test {
protected:
    QtTable() : m_table(&m_view)
    {
        m_view.resize(400, 300);
        // The third value of each column is its starting width: after a move, Columns()->Width
        // gives 150, Name's width, back.
        m_table.SetColumns({{"Name", "Name", 150}, {"Type", "Type", 100}});
        m_table.SetDataSource(&m_source);
    }
    // Runs before any member is destroyed, so the table lets go of the source while both still
    // exist.
    ~QtTable() override { m_table.SetDataSource(nullptr); }

    QPoint RowCentre(int p_iRow, int p_nColumn = 0)
    {
        // The centre of a cell in viewport coordinates, the point QTest mouse events sent to the
        // viewport need.
        return m_view.visualRect(m_view.model()->index(p_iRow, p_nColumn)).center();
    }

    OrografTableView m_view;
    CSource m_source;
    CQtTable m_table;
};

TEST_F(QtTable, AHundredThousandRowsAskOnlyForTheCellsShown)
{
    m_source.nRows = 100000;
    m_table.ReloadData();
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    // grab() paints the view now, and painting is what makes the view ask the source for the
    // visible cells.
    m_view.grab();
    EXPECT_EQ(m_table.NumberOfRows(), 100000);
    EXPECT_LT(m_source.nCells, 500) << "cells are asked for as they are painted, not all at once";
    const int nHeight = m_view.rowHeight(0);
    EXPECT_GT(nHeight, 0);
    // The first and the last row have one height; with the Fixed resize mode that follows, the
    // view needs no per-row measuring.
    EXPECT_EQ(m_view.rowHeight(99999), nHeight);
    EXPECT_EQ(m_view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // Reset, so the next bound counts only the cells painted after the scroll.
    m_source.nCells = 0;
    m_table.ScrollRowToVisible(99999);
    m_view.grab();
    EXPECT_LT(m_source.nCells, 500);
    // The model is read directly; column 1 of row 99999 shows that the last model row is the
    // source's row 99999.
    EXPECT_EQ(m_view.model()->data(m_view.model()->index(99999, 1)).toString(), "Type99999");
    // The row two pixels above the viewport's bottom edge is the last one shown; 99980 or more
    // means the scroll reached the end.
    EXPECT_GE(m_view.rowAt(m_view.viewport()->height() - 2), 99980) << "the last rows are in view";
}

TEST_F(QtTable, SelectionSurvivesAReloadUntilItsRowsGo)
{
    m_source.nRows = 6;
    m_table.SetAllowsMultipleSelection(true);
    m_table.ReloadData();
    // false replaces the selection, true extends it: rows 1, 4 and 2 give SelectedRows sorted as
    // {1, 2, 4}, while SelectedRow is 2, the one added last.
    m_table.SelectRow(1, false);
    m_table.SelectRow(4, true);
    m_table.SelectRow(2, true);
    EXPECT_EQ(m_table.SelectedRows(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(m_table.SelectedRow(), 2) << "the row last added";
    // The table has 6 rows, so row 9 is ignored.
    m_table.SelectRow(9, true);
    EXPECT_EQ(m_table.SelectedRows(), (std::vector<int>{1, 2, 4})) << "a row out of range changes nothing";
    EXPECT_TRUE(m_source.astrEvents.empty()) << "the dialog's own selection is not reported to it";

    // The same row count: the selection stays and nothing is reported.
    m_table.ReloadData();
    EXPECT_EQ(m_table.SelectedRows(), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(m_source.astrEvents.empty());
    m_source.nRows = 3;
    // At 3 rows, row 4 drops out; what is left, {1, 2}, is reported once as "selection", and
    // SelectedRow stays 2 because that row remains.
    m_table.ReloadData();
    EXPECT_EQ(m_table.SelectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_table.SelectedRow(), 2);
    EXPECT_EQ(m_source.astrEvents, std::vector<std::string>{"selection"});

    m_table.SetAllowsMultipleSelection(false);
    // With multiple selection off, the extend flag is ignored and row 0 takes the place of the
    // selection.
    m_table.SelectRow(0, true);
    EXPECT_EQ(m_table.SelectedRows(), std::vector<int>{0}) << "a single-selection table never extends";
    m_table.DeselectAll();
    EXPECT_EQ(m_table.SelectedRow(), -1);
}

TEST_F(QtTable, TheUsersClicksReachTheDialogWithTheirRowAndQtNeverSorts)
{
    m_source.nRows = 5;
    m_table.ReloadData();
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));

    // A left click reports the selection change first, then the click with its row.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, RowCentre(3));
    EXPECT_EQ(m_source.astrEvents, (std::vector<std::string>{"selection", "click 3"}));
    EXPECT_EQ(m_table.SelectedRow(), 3);

    m_source.astrEvents.clear();
    QTest::mouseDClick(m_view.viewport(), Qt::LeftButton, {}, RowCentre(2));
    // Only the last event is checked; the press that starts the double click may report more
    // before it.
    EXPECT_EQ(m_source.astrEvents.back(), "double 2");

    m_source.astrEvents.clear();
    // Press and release are sent apart; the context event is the last one recorded.
    QTest::mousePress(m_view.viewport(), Qt::RightButton, {}, RowCentre(1));
    QTest::mouseRelease(m_view.viewport(), Qt::RightButton, {}, RowCentre(1));
    EXPECT_EQ(m_source.astrEvents.back(), "context 1");
    m_source.astrEvents.clear();
    // As in the view host, Qt's MetaModifier stands for the Control key (there it becomes
    // kModControl), so this is a Control-click.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, Qt::MetaModifier, RowCentre(4));
    EXPECT_EQ(m_source.astrEvents.back(), "context 4") << "a Control-click is a context click";

    m_source.astrEvents.clear();
    QHeaderView* pHeader = m_view.horizontalHeader();
    // Ten pixels into the second section, the Type column; the click reports the column's
    // identifier and must not reorder rows.
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {},
                      QPoint(pHeader->sectionViewportPosition(1) + 10, pHeader->height() / 2));
    EXPECT_EQ(m_source.astrEvents, std::vector<std::string>{"header Type"});
    EXPECT_EQ(m_view.model()->data(m_view.model()->index(0, 0)).toString(), "Name0") << "rows stay in the dialog's order";
    EXPECT_EQ(m_view.model()->headerData(0, Qt::Horizontal).toString(), "Name");

    // Layout store: identifiers in display order, widths by position.
    m_table.Columns()->Move(1, 0);
    // After Move, identifiers are in display order and widths follow their columns: Type is first
    // and position 1 has Name's 150.
    EXPECT_EQ(m_table.Columns()->Identifier(0), "Type");
    EXPECT_EQ(m_table.Columns()->Width(1), 150);
    // false means descending; the indicator is on the model's section for "Name", which is still 0
    // after the move.
    m_table.SetSortIndicator("Name", false);
    EXPECT_TRUE(pHeader->isSortIndicatorShown());
    EXPECT_EQ(pHeader->sortIndicatorSection(), 0);
    EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(QtTable, ADetachedTableShowsNoRowsAndTellsNobody)
{
    m_source.nRows = 4;
    m_table.ReloadData();
    m_table.SelectRow(2, false);
    // With no source the table shows zero rows, and the earlier selection of row 2 can reach no
    // one.
    m_table.SetDataSource(nullptr);
    EXPECT_EQ(m_table.NumberOfRows(), 0);
    EXPECT_EQ(m_view.model()->rowCount(), 0);
    m_view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    // A header click at (10, 5) after the detach records nothing.
    QTest::mouseClick(m_view.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(m_source.astrEvents.empty());
}

}  // namespace

TEST_F(QtTable, ColumnsFitEveryRowUnlessTheirWidthWasChosen)
{
    // Past the thousand rows Qt measures by itself: "Name1499" is wider than
    // anything in the first thousand.
    m_source.nRows = 1500;
    // A width of 20 fits none of the texts, so the fit checks depend on SizeColumnsToContents
    // alone.
    m_table.SetColumns({{"Name", "Name", 20}, {"Type", "Type", 20}});
    m_table.ReloadData();
    // What the item view leaves a cell's text: the width less the grid line
    // and the style's text margin on each side.
    const QFontMetrics metrics(m_view.font());
    // The style's focus frame margin plus one, taken as the text margin on each side of a cell.
    const int nMargin = m_view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_view) + 1;
    auto fits = [&](int p_nColumn, const QString& p_str) {
        // The text must fit in the width less 1 for the grid line and the margin on both sides: a
        // width of 80 with a margin of 3 leaves 73 pixels.
        return metrics.horizontalAdvance(p_str) <= m_view.columnWidth(p_nColumn) - 1 - 2 * nMargin;
    };
    m_table.SizeColumnsToContents();
    EXPECT_TRUE(fits(0, "Name1499")) << m_view.columnWidth(0);
    EXPECT_TRUE(fits(1, "Type1499")) << m_view.columnWidth(1);

    // The user's drag of a divider, and a saved layout's width, stay.
    m_view.horizontalHeader()->resizeSection(1, 40);
    // Column 1 is resized as a user's drag of the divider would, and column 0 through the layout
    // store; both count as chosen, so the next sizing leaves 45 and 40.
    m_table.Columns()->SetWidth(0, 45);
    m_table.SizeColumnsToContents();
    EXPECT_EQ(m_view.columnWidth(0), 45);
    EXPECT_EQ(m_view.columnWidth(1), 40);

    // New columns start unchosen.
    m_table.SetColumns({{"Name", "Name", 20}, {"Type", "Type", 20}});
    // SetColumns has just replaced the columns, so neither width is chosen and both fit their rows
    // again.
    m_table.SizeColumnsToContents();
    EXPECT_TRUE(fits(0, "Name1499")) << m_view.columnWidth(0);
    EXPECT_TRUE(fits(1, "Type1499")) << m_view.columnWidth(1);
}
