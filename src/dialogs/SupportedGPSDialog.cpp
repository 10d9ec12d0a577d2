/*
 * Shows a list of receiver names in a read-only table of four columns. The dialog owns the names
 * and the table model, and the model keeps only a pointer back to the dialog. For each cell the
 * model asks NumberOfRows and ObjectValue, which lay the names out column by column. The
 * destructor detaches the model from the table before freeing the model and then the names.
 */
#include "dialogs/SupportedGPSDialog.h"

#include "foundation/StringLists.h"
#include "platform/ui/QtWindowSystem.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

namespace {

// The table's cells as the dialog gives them.
class CSupportedGPSModel : public QAbstractTableModel {
public:
    explicit CSupportedGPSModel(const SupportedGPSDialog* p_pDialog) : m_pDialog(p_pDialog) {}
    int rowCount(const QModelIndex& p_parent) const override
    {
        // A flat table: a valid parent has no rows or columns beneath it.
        return p_parent.isValid() ? 0 : m_pDialog->NumberOfRows();
    }
    int columnCount(const QModelIndex& p_parent) const override
    {
        return p_parent.isValid() ? 0 : SupportedGPSDialog::kColumns;
    }
    QVariant data(const QModelIndex& p_index, int p_nRole) const override
    {
        if (p_nRole != Qt::DisplayRole || !p_index.isValid())
            return {};
        // Each display cell comes from ObjectValue, which returns "" past the last name.
        return QString::fromStdString(m_pDialog->ObjectValue(p_index.column(), p_index.row()));
    }
    QVariant headerData(int, Qt::Orientation, int p_nRole) const override
    {
        // Headers show empty text in both orientations.
        return p_nRole == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& p_index) const override
    {
        // Cells are enabled but neither selectable nor editable.
        return p_index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    const SupportedGPSDialog* m_pDialog;
};

}  // namespace

SupportedGPSDialog::SupportedGPSDialog() = default;

SupportedGPSDialog::~SupportedGPSDialog()
{
    // The table lets go of its data source before the names go.
    if (QWidget* pWidget = m_pWindow ? platform::WidgetOf(m_pWindow.get()) : nullptr)
        if (auto* pTable = pWidget->findChild<QTableView*>("m_tv"))
            pTable->setModel(nullptr);
    m_pModel.reset();
    m_psvSupportedGPS.reset();
}

void SupportedGPSDialog::SetSupportedGPS(std::unique_ptr<CAsciiStringVector> p_psvNames)
{
    m_psvSupportedGPS = std::move(p_psvNames);
}

void SupportedGPSDialog::LoadDialogData()
{
    DialogController::LoadDialogData();
    SetupTableView();
}

void SupportedGPSDialog::SetupTableView()
{
    QWidget* pWidget = m_pWindow ? platform::WidgetOf(m_pWindow.get()) : nullptr;
    // The table is found by its object name; without a window or such a child, the table is left
    // unset.
    auto* pTable = pWidget ? pWidget->findChild<QTableView*>("m_tv") : nullptr;
    if (!pTable)
        return;
    m_pModel = std::make_unique<CSupportedGPSModel>(this);
    pTable->setModel(m_pModel.get());
    // Four equal columns that follow the table's width.
    pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list to read: no cell takes the focus or a selection.
    pTable->setFocusPolicy(Qt::NoFocus);
    pTable->setSelectionMode(QAbstractItemView::NoSelection);
}

int SupportedGPSDialog::NumberOfRows() const
{
    const int n = m_psvSupportedGPS ? m_psvSupportedGPS->Count() : 0;
    // Ceiling division: 9 names give (9 + 3) / 4 = 3 rows; no names give 0.
    return (n + kColumns - 1) / kColumns;
}

std::string SupportedGPSDialog::ObjectValue(int p_iColumn, int p_iRow) const
{
    const int nRows = NumberOfRows();
    if (!m_psvSupportedGPS || p_iColumn < 0 || p_iColumn >= kColumns || p_iRow < 0 || p_iRow >= nRows)
        return {};
    // Column-major index: with 9 names in 3 rows, column 2 row 1 is name 7, and column 3 row 0 is
    // index 9, which is past the end and gives "".
    const int i = p_iRow + p_iColumn * nRows;
    return i < m_psvSupportedGPS->Count() ? std::string(m_psvSupportedGPS->GetAtConst(i)) : std::string();
}
