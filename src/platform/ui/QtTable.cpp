/*
 * Implements the table interface over a QTableView. Its model holds only the column list and a row
 * count taken from the data source at each reset, and asks the source for a cell's text when Qt
 * displays it. CQtTable forwards Qt's signals (header clicks, selection changes, clicks and double
 * clicks) to the data source, and so do an OrografTableView's delegate callbacks. Two counters
 * shape that flow. m_nQuiet silences selection reports while the table changes the selection
 * itself. m_nSizing marks width changes the table makes, so that only other changes enter
 * m_setChosenWidths, which the sizing methods then respect.
 */
#include "platform/ui/QtTable.h"

#include "platform/text/QtText.h"

#include <QAbstractTableModel>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

// ---- OrografTableView ------------------------------------------------------

OrografTableView::OrografTableView(QWidget* p_pParent) : QTableView(p_pParent)
{
    // Strong focus lets the table take focus by both tab and click, so keyboard navigation of the
    // rows works.
    setFocusPolicy(Qt::StrongFocus);
}

void OrografTableView::mousePressEvent(QMouseEvent* p_pEvent)
{
    // The base class runs first, so the press has already updated the selection when the delegate
    // hears of a Meta+left press as a context click.
    QTableView::mousePressEvent(p_pEvent);
    if (m_pDelegate && p_pEvent->button() == Qt::LeftButton && (p_pEvent->modifiers() & Qt::MetaModifier))
        m_pDelegate->OnTableViewContextMenu(this, *p_pEvent);
}

void OrografTableView::mouseDoubleClickEvent(QMouseEvent* p_pEvent)
{
    // Qt sends this in place of the second press.
    QTableView::mouseDoubleClickEvent(p_pEvent);
    // Only a left-button double click is reported; other buttons get only the base handling.
    if (m_pDelegate && p_pEvent->button() == Qt::LeftButton)
        m_pDelegate->OnTableViewDoubleClick(this, *p_pEvent);
}

void OrografTableView::mouseReleaseEvent(QMouseEvent* p_pEvent)
{
    QTableView::mouseReleaseEvent(p_pEvent);
    // A context click is reported on the right button's release, not its press.
    if (m_pDelegate && p_pEvent->button() == Qt::RightButton)
        m_pDelegate->OnTableViewContextMenu(this, *p_pEvent);
}

namespace platform {

// ---- Columns ---------------------------------------------------------------

int CQtHeaderColumns::Count() const
{
    return m_p->count();
}

std::string CQtHeaderColumns::Identifier(int p_i) const
{
    // p_i is a display position; because sections are movable, it is mapped to the model's logical
    // column before the header data is read.
    const int nLogical = m_p->logicalIndex(p_i);
    if (!m_p->model())
        return {};
    QVariant v = m_p->model()->headerData(nLogical, Qt::Horizontal, Qt::UserRole);
    if (!v.isValid())
        v = m_p->model()->headerData(nLogical, Qt::Horizontal, Qt::DisplayRole);
    return v.toString().toStdString();
}

int CQtHeaderColumns::Width(int p_i) const
{
    // Like Identifier, this maps the display position to the logical section, whose size is the
    // one the header stores.
    return m_p->sectionSize(m_p->logicalIndex(p_i));
}

void CQtHeaderColumns::SetWidth(int p_i, int p_nWidth)
{
    m_p->resizeSection(m_p->logicalIndex(p_i), p_nWidth);
}

void CQtHeaderColumns::Move(int p_iFrom, int p_iTo)
{
    // moveSection takes display positions, so both indices pass through unmapped.
    m_p->moveSection(p_iFrom, p_iTo);
}

// ---- The model -------------------------------------------------------------

// Rows and columns as the data source last gave them; a cell's text is asked
// for only when Qt shows it.
class CQtTableModel : public QAbstractTableModel {
public:
    // A valid parent would be a cell's child, and a flat table has none, so only the root reports
    // rows.
    int rowCount(const QModelIndex& p_parent) const override { return p_parent.isValid() ? 0 : m_nRows; }
    int columnCount(const QModelIndex& p_parent) const override
    {
        return p_parent.isValid() ? 0 : static_cast<int>(m_aColumns.size());
    }
    QVariant data(const QModelIndex& p_index, int p_nRole) const override
    {
        // Alignment is answered for any row within the columns, even with no source, so empty and
        // filled cells line up alike.
        if (p_nRole == Qt::TextAlignmentRole && p_index.isValid() &&
            p_index.column() < static_cast<int>(m_aColumns.size()))
            return Alignment(m_aColumns[static_cast<size_t>(p_index.column())]);
        // Only display text is served, and rows past the last count or columns past the list give
        // an empty value rather than a call into the source.
        if (p_nRole != Qt::DisplayRole || !m_pSource || !p_index.isValid() || p_index.row() >= m_nRows ||
            p_index.column() >= static_cast<int>(m_aColumns.size()))
            return {};
        return ToQString(
            m_pSource->CellText(m_aColumns[static_cast<size_t>(p_index.column())].strIdentifier, p_index.row()));
    }
    QVariant headerData(int p_nSection, Qt::Orientation p_orientation, int p_nRole) const override
    {
        if (p_orientation != Qt::Horizontal || p_nSection < 0 || p_nSection >= static_cast<int>(m_aColumns.size()))
            return {};
        const STableColumn& column = m_aColumns[static_cast<size_t>(p_nSection)];
        if (p_nRole == Qt::DisplayRole)
            return QString::fromStdString(column.strTitle);
        if (p_nRole == Qt::UserRole)
            return QString::fromStdString(column.strIdentifier);
        if (p_nRole == Qt::TextAlignmentRole)
            return Alignment(column);
        return {};
    }
    // For example, a right-aligned column gives AlignRight|AlignVCenter as an int, and any other
    // column gives AlignLeft|AlignVCenter.
    static QVariant Alignment(const STableColumn& p_column)
    {
        return QVariant::fromValue(
            static_cast<int>((p_column.bRightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    Qt::ItemFlags flags(const QModelIndex& p_index) const override
    {
        return p_index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // A null column pointer keeps the current columns, and a negative row count from the source
    // becomes 0. The begin/end pair makes attached views drop every cached index and the
    // selection.
    void Reset(ITableDataSource* p_pSource, const std::vector<STableColumn>* p_paColumns)
    {
        beginResetModel();
        m_pSource = p_pSource;
        if (p_paColumns)
            m_aColumns = *p_paColumns;
        m_nRows = m_pSource ? std::max(0, m_pSource->NumberOfRows()) : 0;
        endResetModel();
    }
    int Rows() const { return m_nRows; }
    // This is a linear search that returns the first match for a duplicated identifier, or -1 when
    // none matches.
    int ColumnOf(const std::string& p_strIdentifier) const
    {
        for (size_t i = 0; i < m_aColumns.size(); ++i)
            if (m_aColumns[i].strIdentifier == p_strIdentifier)
                return static_cast<int>(i);
        return -1;
    }
    std::string IdentifierOf(int p_nColumn) const
    {
        // An index out of range gives an empty identifier.
        return p_nColumn >= 0 && p_nColumn < static_cast<int>(m_aColumns.size())
                   ? m_aColumns[static_cast<size_t>(p_nColumn)].strIdentifier
                   : std::string();
    }

private:
    ITableDataSource* m_pSource = nullptr;
    std::vector<STableColumn> m_aColumns;
    int m_nRows = 0;
};

// ---- The table -------------------------------------------------------------

// The table's columns as its dialog sets them: a width set here (a saved
// layout) is a chosen one.
class CQtTable::CColumns : public CQtHeaderColumns {
public:
    CColumns(QHeaderView* p_pHeader, CQtTable& p_table) : CQtHeaderColumns(p_pHeader), m_table(p_table) {}
    void SetWidth(int p_i, int p_nWidth) override
    {
        // The column is recorded as chosen by its identifier. m_nSizing is raised so that the
        // sectionResized signal from this resize does not record it a second time.
        m_table.m_setChosenWidths.insert(Identifier(p_i));
        ++m_table.m_nSizing;
        CQtHeaderColumns::SetWidth(p_i, p_nWidth);
        --m_table.m_nSizing;
    }

private:
    CQtTable& m_table;
};

CQtTable::CQtTable(QTableView* p_pView)
    : m_pView(p_pView),
      m_pModel(std::make_unique<CQtTableModel>()),
      m_pColumns(std::make_unique<CColumns>(p_pView->horizontalHeader(), *this)),
      m_pContext(std::make_unique<QObject>())
{
    // The model must be set first: setModel creates a new selection model, and the connection to
    // selectionChanged below must reach that one.
    m_pView->setModel(m_pModel.get());
    m_pView->setSortingEnabled(false);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->setWordWrap(false);
    // One fixed row height: Qt then never measures rows, whatever their count.
    QHeaderView* pRows = m_pView->verticalHeader();
    pRows->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 px of padding; a 14 px font, for example, gives 20 px
    // rows.
    pRows->setDefaultSectionSize(m_pView->fontMetrics().height() + 6);
    pRows->hide();
    QHeaderView* pHeader = m_pView->horizontalHeader();
    pHeader->setSectionResizeMode(QHeaderView::Interactive);
    // With movable sections, the display order can differ from the model order, which is why the
    // column methods map positions.
    pHeader->setSectionsMovable(true);
    pHeader->setSectionsClickable(true);
    pHeader->setHighlightSections(false);
    // Any other change of a width is the user's: a drag of the divider or a
    // double click on it.
    QObject::connect(pHeader, &QHeaderView::sectionResized, m_pContext.get(), [this](int p_nLogical) {
        // Outside the table's own sizing, the resized column counts as chosen, so later sizing to
        // contents leaves it.
        if (m_nSizing == 0)
            m_setChosenWidths.insert(m_pModel->IdentifierOf(p_nLogical));
    });
    QObject::connect(pHeader, &QHeaderView::sectionClicked, m_pContext.get(), [this](int p_nLogical) {
        // The view does no sorting itself (sorting is disabled above); a header click only goes to
        // the source as the column identifier.
        if (m_pSource)
            m_pSource->OnTableHeaderClick(m_pModel->IdentifierOf(p_nLogical));
    });
    QObject::connect(m_pView->selectionModel(), &QItemSelectionModel::selectionChanged, m_pContext.get(), [this] {
        if (m_pSource && m_nQuiet == 0)
            m_pSource->OnTableSelectionChanged();
    });
    // The position passed on is the cursor's screen position at signal time, not the event's.
    QObject::connect(m_pView, &QAbstractItemView::clicked, m_pContext.get(), [this](const QModelIndex& p_index) {
        // A Control-click is a context click only.
        if (!m_pSource || (QGuiApplication::keyboardModifiers() & Qt::MetaModifier))
            return;
        const QPoint point = QCursor::pos();
        m_pSource->OnTableClick(p_index.row(), {point.x(), point.y()});
    });
    // An OrografTableView reports double clicks through its delegate, with the event's own
    // position and even below the last row. Any other view can report them only through
    // doubleClicked, which fires only on an item.
    if (auto* pOrograf = dynamic_cast<OrografTableView*>(p_pView)) {
        pOrograf->SetDelegate(this);
    } else {
        QObject::connect(m_pView, &QAbstractItemView::doubleClicked, m_pContext.get(), [this](const QModelIndex& p_index) {
            if (!m_pSource)
                return;
            const QPoint point = QCursor::pos();
            m_pSource->OnTableDoubleClick(p_index.row(), {point.x(), point.y()});
        });
    }
}

CQtTable::~CQtTable()
{
    // The QPointer is null if Qt has already destroyed the view, and then there is nothing to
    // detach.
    if (!m_pView)
        return;
    if (auto* pOrograf = dynamic_cast<OrografTableView*>(m_pView.data()))
        pOrograf->SetDelegate(nullptr);
    // The connections go first, so no lambda runs on this object while the model is detached. The
    // model must be detached from the view before m_pModel is destroyed with the members.
    m_pContext.reset();
    m_pView->setModel(nullptr);
}

void CQtTable::SetDataSource(ITableDataSource* p_pSource)
{
    m_pSource = p_pSource;
    // A reset clears the selection; the dialog caused this itself, so it is not told of the
    // change.
    ++m_nQuiet;
    m_pModel->Reset(m_pSource, nullptr);
    --m_nQuiet;
}

void CQtTable::SetColumns(const std::vector<STableColumn>& p_aColumns)
{
    ++m_nQuiet;
    m_pModel->Reset(m_pSource, &p_aColumns);
    --m_nQuiet;
    QHeaderView* pHeader = m_pView->horizontalHeader();
    // The set is cleared after the reset, and the given widths are applied under m_nSizing, so
    // none of them counts as chosen.
    m_setChosenWidths.clear();
    ++m_nSizing;
    for (size_t i = 0; i < p_aColumns.size(); ++i)
        pHeader->resizeSection(static_cast<int>(i), p_aColumns[i].nWidth);
    --m_nSizing;
}

void CQtTable::SetAllowsMultipleSelection(bool p_b)
{
    // Extended selection allows Shift-range and modifier-toggle selection; single selection allows
    // one row at most.
    m_pView->setSelectionMode(p_b ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int CQtTable::Width() const
{
    if (!m_pView)
        return 0;
    if (m_pView->isVisible())
        return m_pView->viewport()->width();
    // Before the window first shows, its layout has not placed the table
    // yet, and the table lays out its viewport only when shown: the width
    // is what the table's own width leaves, less a scroll bar its rows will
    // need.
    if (QLayout* pLayout = m_pView->window()->layout())
        pLayout->activate();
    // For example, with a 400×300 maximum viewport, 30 rows of 20 px (600 px) exceed the 300 px
    // height, so under the as-needed policy the result is 400 less the style's scroll bar extent.
    // The row product is 64-bit so that a huge row count cannot overflow.
    const QSize size = m_pView->maximumViewportSize();
    const Qt::ScrollBarPolicy ePolicy = m_pView->verticalScrollBarPolicy();
    const int64_t nRowsHeight = int64_t{m_pModel->Rows()} * m_pView->verticalHeader()->defaultSectionSize();
    if (ePolicy == Qt::ScrollBarAlwaysOn || (ePolicy == Qt::ScrollBarAsNeeded && nRowsHeight > size.height()))
        return std::max(0, size.width() - m_pView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                                          m_pView->verticalScrollBar()));
    return size.width();
}

void CQtTable::ReloadData()
{
    // Rows are kept by index, not by identity. Selected rows {2,5,9} with current row 9, reloaded
    // to 6 rows, become {2,5}; current becomes 5, and the source is told because a row was
    // dropped.
    const std::vector<int> aiBefore = SelectedRows();
    const int iCurrent = SelectedRow();
    ++m_nQuiet;
    m_pModel->Reset(m_pSource, nullptr);
    const int nRows = m_pModel->Rows();
    std::vector<int> aiKept;
    for (int i : aiBefore)
        if (i < nRows)
            aiKept.push_back(i);
    Select(aiKept, iCurrent < nRows ? iCurrent : (aiKept.empty() ? -1 : aiKept.back()));
    --m_nQuiet;
    // Rows that went took their selection with them: the user sees a change.
    if (aiKept.size() != aiBefore.size() && m_pSource)
        m_pSource->OnTableSelectionChanged();
}

int CQtTable::NumberOfRows() const
{
    return m_pModel->Rows();
}

int CQtTable::SelectedRow() const
{
    const QItemSelectionModel* pSelection = m_pView->selectionModel();
    const QModelIndex current = pSelection->currentIndex();
    // The current row counts only while it is selected; otherwise the highest selected row is
    // used, or -1 when nothing is selected.
    if (current.isValid() && pSelection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const std::vector<int> ai = SelectedRows();
    return ai.empty() ? -1 : ai.back();
}

std::vector<int> CQtTable::SelectedRows() const
{
    std::vector<int> ai;
    // selectedRows lists only rows whose every column is selected, which Select ensures by
    // selecting whole rows. Sorting and removing duplicates gives ascending unique indices.
    for (const QModelIndex& index : m_pView->selectionModel()->selectedRows())
        ai.push_back(index.row());
    std::sort(ai.begin(), ai.end());
    ai.erase(std::unique(ai.begin(), ai.end()), ai.end());
    return ai;
}

void CQtTable::Select(const std::vector<int>& p_aiRows, int p_iCurrent)
{
    QItemSelection selection;
    // Each row is selected as one range across all its columns, so that selectedRows counts it.
    const int nLastColumn = std::max(0, m_pModel->columnCount(QModelIndex()) - 1);
    for (int i : p_aiRows)
        selection.select(m_pModel->index(i, 0), m_pModel->index(i, nLastColumn));
    QItemSelectionModel* pSelection = m_pView->selectionModel();
    pSelection->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection; -1 clears the current
    // index.
    pSelection->setCurrentIndex(p_iCurrent >= 0 ? m_pModel->index(p_iCurrent, 0) : QModelIndex(),
                                QItemSelectionModel::NoUpdate);
}

void CQtTable::SelectRow(int p_iRow, bool p_bExtend)
{
    // An out-of-range row is ignored.
    if (p_iRow < 0 || p_iRow >= m_pModel->Rows())
        return;
    std::vector<int> ai;
    // Extending is honoured only when multiple selection is allowed; a row already selected is
    // merged by the selection, not doubled.
    if (p_bExtend && m_pView->selectionMode() != QAbstractItemView::SingleSelection)
        ai = SelectedRows();
    ai.push_back(p_iRow);
    ++m_nQuiet;
    Select(ai, p_iRow);
    --m_nQuiet;
}

void CQtTable::SelectAll()
{
    if (m_pModel->Rows() == 0)
        return;
    // In single selection, "all" means the first row only.
    if (m_pView->selectionMode() == QAbstractItemView::SingleSelection) {
        SelectRow(0, false);
        return;
    }
    // One range, not a range a row.
    const int nLastColumn = std::max(0, m_pModel->columnCount(QModelIndex()) - 1);
    ++m_nQuiet;
    QItemSelection selection(m_pModel->index(0, 0), m_pModel->index(m_pModel->Rows() - 1, nLastColumn));
    m_pView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    --m_nQuiet;
}

void CQtTable::SelectRows(const std::vector<int>& p_aiRows)
{
    std::vector<int> ai;
    // Invalid indices are dropped. In single selection only the first valid row is kept, and the
    // last kept row becomes current.
    for (int i : p_aiRows)
        if (i >= 0 && i < m_pModel->Rows())
            ai.push_back(i);
    if (m_pView->selectionMode() == QAbstractItemView::SingleSelection && ai.size() > 1)
        ai.resize(1);
    ++m_nQuiet;
    Select(ai, ai.empty() ? -1 : ai.back());
    --m_nQuiet;
}

void CQtTable::DeselectAll()
{
    ++m_nQuiet;
    Select({}, -1);
    --m_nQuiet;
}

void CQtTable::ScrollRowToVisible(int p_iRow)
{
    if (p_iRow < 0 || p_iRow >= m_pModel->Rows())
        return;
    // Right after new data the view has not yet laid out its rows: the
    // scroll bar still has the old range, and a scroll past it would stop
    // at its end (the top of a table that was empty). A scroll bar that the
    // layout then adds (the columns wider than the table) takes height from
    // the rows again: once the window has settled the row is scrolled to
    // once more.
    m_pView->doItemsLayout();
    m_pView->scrollTo(m_pModel->index(p_iRow, 0));
    QTableView* pView = m_pView;
    // The view is the timer's context, so the call is dropped if the view is gone. The row is
    // checked again against the model's row count at that time, since the data may have changed in
    // between.
    QTimer::singleShot(0, pView, [pView, p_iRow] {
        if (QAbstractItemModel* pModel = pView->model(); pModel && p_iRow < pModel->rowCount())
            pView->scrollTo(pModel->index(p_iRow, 0));
    });
}

void CQtTable::SetSortIndicator(const std::string& p_strColumn, bool p_bAscending)
{
    QHeaderView* pHeader = m_pView->horizontalHeader();
    // An empty or unknown identifier hides the sort indicator.
    const int nColumn = p_strColumn.empty() ? -1 : m_pModel->ColumnOf(p_strColumn);
    pHeader->setSortIndicatorShown(nColumn >= 0);
    if (nColumn >= 0)
        pHeader->setSortIndicator(nColumn, p_bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CQtTable::SizeColumnsToContents()
{
    // Every row, not Qt's first thousand: a wider value further down would
    // be cut.
    SizeColumnsToContents(-1);
}

void CQtTable::SizeColumnsToContents(int p_nFirstRows)
{
    SizeColumns(p_nFirstRows, false);
}

void CQtTable::WidenColumnsToContents(int p_nFirstRows)
{
    SizeColumns(p_nFirstRows, true);
}

void CQtTable::SizeColumns(int p_nFirstRows, bool p_bWidenChosen)
{
    // The columns' header holds how many rows a width measures (-1: all).
    QHeaderView* pColumns = m_pView->horizontalHeader();
    const int nPrecision = pColumns->resizeContentsPrecision();
    // The precision is a header-wide setting, so it is restored afterwards. -1 means every row;
    // any other request means at least one row, so 0 gives 1.
    pColumns->setResizeContentsPrecision(p_nFirstRows < 0 ? -1 : std::max(1, p_nFirstRows));
    ++m_nSizing;
    for (int i = 0; i < m_pModel->columnCount(QModelIndex()); ++i) {
        const bool bChosen = m_setChosenWidths.count(m_pModel->IdentifierOf(i)) != 0;
        if (bChosen && !p_bWidenChosen)
            continue;
        const int nBefore = m_pView->columnWidth(i);
        m_pView->resizeColumnToContents(i);
        // A chosen column is only ever widened: chosen at 120 px with content needing 90 it goes
        // back to 120, and with content needing 150 it becomes 150.
        if (bChosen && m_pView->columnWidth(i) < nBefore)
            m_pView->setColumnWidth(i, nBefore);
    }
    --m_nSizing;
    pColumns->setResizeContentsPrecision(nPrecision);
}

void CQtTable::FitColumnsToContentsInTable()
{
    QHeaderView* pColumns = m_pView->horizontalHeader();
    const int nPrecision = pColumns->resizeContentsPrecision();
    // Every unchosen column is measured over all rows. Chosen columns keep their width and have no
    // needed width.
    pColumns->setResizeContentsPrecision(-1);
    ++m_nSizing;
    std::vector<SColumnFit> aColumns;
    for (int i = 0; i < m_pModel->columnCount(QModelIndex()); ++i) {
        SColumnFit column;
        column.nWidth = m_pView->columnWidth(i);
        column.bChosen = m_setChosenWidths.count(m_pModel->IdentifierOf(i)) != 0;
        if (!column.bChosen) {
            m_pView->resizeColumnToContents(i);
            column.nNeeded = m_pView->columnWidth(i);
        }
        aColumns.push_back(column);
    }
    // FitColumnWidths turns the measured columns and the table's width into the final widths.
    // These are set while m_nSizing is still raised, so none of them becomes chosen.
    const std::vector<int> anWidths = FitColumnWidths(aColumns, Width());
    for (int i = 0; i < static_cast<int>(anWidths.size()); ++i)
        m_pView->setColumnWidth(i, anWidths[static_cast<size_t>(i)]);
    --m_nSizing;
    pColumns->setResizeContentsPrecision(nPrecision);
}

void CQtTable::OnTableViewDoubleClick(OrografTableView* p_pTable, const QMouseEvent& p_event)
{
    if (!m_pSource)
        return;
    const QPoint point = p_event.globalPosition().toPoint();
    // The row comes from the event's y; rowAt gives -1 below the last row, and that -1 is passed
    // on as it is.
    m_pSource->OnTableDoubleClick(p_pTable->rowAt(static_cast<int>(p_event.position().y())), {point.x(), point.y()});
}

void CQtTable::OnTableViewContextMenu(OrografTableView* p_pTable, const QMouseEvent& p_event)
{
    if (!m_pSource)
        return;
    const QPoint point = p_event.globalPosition().toPoint();
    m_pSource->OnTableContextClick(p_pTable->rowAt(static_cast<int>(p_event.position().y())), {point.x(), point.y()});
}

}  // namespace platform
