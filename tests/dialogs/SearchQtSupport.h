#pragma once
// What the search windows' Qt tests share: a table's column as shown, and
// typing into the search box as a user does.

#include "QtDialogSupport.h"
#include "dialogs/SearchDialog.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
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
