#pragma once
// What the search windows' Qt tests share: a table's column as shown, the
// cells it cuts short, and typing into the search box as a user does.

#include "QtDialogSupport.h"
#include "dialogs/SearchDialog.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStringList>
#include <QTableView>
#include <QTest>

namespace searchtest {

// The table's column of that header, as shown.
inline QStringList Column(QTableView* p_pTable, const QString& p_strHeader)
{
    QAbstractItemModel* pModel = p_pTable->model();
    int iColumn = -1;
    for (int i = 0; i < pModel->columnCount(); ++i)
        if (pModel->headerData(i, Qt::Horizontal).toString() == p_strHeader)
            iColumn = i;
    QStringList astr;
    for (int i = 0; iColumn >= 0 && i < pModel->rowCount(); ++i)
        astr << pModel->index(i, iColumn).data().toString();
    return astr;
}

// The cells whose text the column cannot show whole, as "column: text".
inline QStringList CutCells(QTableView* p_pTable)
{
    // What the item view leaves a cell's text: its width less the grid line
    // and the style's text margin on each side.
    const int nMargin = p_pTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, p_pTable) + 1;
    const QFontMetrics metrics(p_pTable->font());
    QAbstractItemModel* pModel = p_pTable->model();
    QStringList astrCut;
    for (int iColumn = 0; iColumn < pModel->columnCount(); ++iColumn) {
        const int nRoom = p_pTable->columnWidth(iColumn) - 1 - 2 * nMargin;
        const QString strHeader = pModel->headerData(iColumn, Qt::Horizontal).toString();
        for (int iRow = 0; iRow < pModel->rowCount(); ++iRow) {
            const QString str = pModel->index(iRow, iColumn).data().toString();
            if (metrics.horizontalAdvance(str) > nRoom)
                astrCut << strHeader + ": " + str;
        }
    }
    return astrCut;
}

// Types into the search box as the user does, replacing its text.
inline void TypeSearch(QWidget* p_pDialog, const QString& p_str)
{
    QLineEdit* pEdit = apptest::Child<QComboBox>(p_pDialog, SearchDialog::kSearchText)->lineEdit();
    pEdit->setFocus();
    pEdit->selectAll();
    QTest::keyClick(pEdit, Qt::Key_Delete);
    QTest::keyClicks(pEdit, p_str);
}

}  // namespace searchtest
