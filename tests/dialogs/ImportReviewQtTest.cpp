// The import review's layout with Qt's own widgets (offscreen) over the demo
// view and a real store: the table shows the import with its duplicate
// marked, "Select new" picks the new row, Import saves it and reports.
#include "QtDialogSupport.h"
#include "RoutesTestSupport.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ImportUserFeaturesDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using apptest::Child;

namespace {

class ImportReviewQt : public routetest::CViewFixture {
protected:
    ImportReviewQt()
    {
        apptest::RegisterLayouts();
        RegisterDialogLayouts();
        m_pPrevious = platform::SetWindowSystem(&m_qt);
    }
    ~ImportReviewQt() override { platform::SetWindowSystem(m_pPrevious); }

    platform::CQtWindowSystem m_qt;
    platform::IWindowSystem* m_pPrevious = nullptr;
};

// Runs p_act once the modal window of that layout is up (a progress window
// may be up before it).
void WhenModalLayout(const char* p_szLayout, std::function<void(QDialog*)> p_act, int p_nTries = 500)
{
    QTimer::singleShot(10, [p_szLayout, p_act, p_nTries] {
        auto* p = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (p && p->objectName() == p_szLayout)
            p_act(p);
        else if (p_nTries > 0)
            WhenModalLayout(p_szLayout, p_act, p_nTries - 1);
    });
}

std::vector<std::string> Column(QTableView* p_pTable, int p_iColumn)
{
    std::vector<std::string> v;
    for (int i = 0; i < p_pTable->model()->rowCount(); ++i)
        v.push_back(p_pTable->model()->index(i, p_iColumn).data().toString().toStdString());
    return v;
}

}  // namespace

TEST_F(ImportReviewQt, SelectNewThenImport)
{
    StorePoint("Top Hut", 0, 0);
    std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
    for (auto [szName, nDEast] : {std::pair{"Top Hut", 20}, {"Spring", 5000}}) {
        routetest::TFeature p = NewFeature(eFeatureHut, szName);
        p->SetRoot(At(nDEast, 0));
        pCollection->Add(p.get());
    }
    std::vector<std::string> astrShown;
    std::vector<std::string> astrAfter;
    std::string strMessage;
    WhenModalLayout(ImportUserFeaturesDialog::kLayout, [&](QDialog* pWindow) {
        auto* pTable = Child<QTableView>(pWindow, ImportUserFeaturesDialog::kTable);
        astrShown = Column(pTable, 0);
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnSelectNew"), Qt::LeftButton);
        WhenModalLayout("MessageDialog", [&](QDialog* pMessage) {
            strMessage = pMessage->windowTitle().toStdString() + ": "
                       + Child<QLabel>(pMessage, "m_tfMessage")->text().toStdString();
            QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kImportButton), Qt::LeftButton);
        astrAfter = Column(pTable, 0);
        QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kCloseButton), Qt::LeftButton);
    });
    ImportUserFeaturesDialog dialog;
    dialog.SetStateManager(&run.states);
    dialog.SetUserFeatures(pCollection.get());
    dialog.SetView(&View());
    dialog.SetReferencePoint(At(0, 0));
    dialog.DoModal(ImportUserFeaturesDialog::kLayout, nullptr);
    EXPECT_EQ(astrShown, (std::vector<std::string>{"**Top Hut", "Spring"}));
    EXPECT_EQ(strMessage, "Import information: 1 new feature(s) imported");
    EXPECT_EQ(astrAfter, (std::vector<std::string>{"**Spring", "**Top Hut"}));
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures ORDER BY Id"), "Top Hut\nSpring\n");
}
