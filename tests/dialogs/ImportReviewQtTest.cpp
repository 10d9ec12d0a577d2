// The import review's layout with Qt's own widgets (offscreen) over the demo
// view and a real store: the table shows the import with its duplicate
// marked, "Select new" picks the new row, Import saves it and reports; and
// the whole of File > Import on a GPX file, the file panel answered, the
// review's context menu choosing Select new and Import.
#include "QtDialogSupport.h"
#include "RoutesTestSupport.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ImportUserFeaturesDialog.h"

#include "app/FeatureDialogs.h"
#include "platform/system/NumberText.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

using apptest::Child;

namespace {

class ImportReviewQt : public routetest::CViewFixture {
protected:
    // Registers the app's and the dialogs' layouts, then makes Qt the window system, keeping the
    // previous one for the destructor.
    ImportReviewQt()
    {
        apptest::RegisterLayouts();
        RegisterDialogLayouts();
        m_pPrevious = platform::SetWindowSystem(&m_qt);
    }
    // Puts back the window system the constructor replaced, so later tests see it again.
    ~ImportReviewQt() override { platform::SetWindowSystem(m_pPrevious); }

    // The review over the features, modal until the test's window code closes it.
    void RunReview(CDatabaseObjectCollection* p_pFeatures)
    {
        // DoModal blocks, so a WhenModalLayout callback has to be set up before this call to act
        // in the window and close it.
        ImportUserFeaturesDialog dialog;
        dialog.SetStateManager(&run.states);
        dialog.SetUserFeatures(p_pFeatures);
        dialog.SetView(&View());
        dialog.SetReferencePoint(At(0, 0));
        dialog.DoModal(ImportUserFeaturesDialog::kLayout, nullptr);
    }

    platform::CQtWindowSystem m_qt;
    platform::IWindowSystem* m_pPrevious = nullptr;
};

using apptest::WhenModalLayout;

// Reads one column's display text row by row, in the table's current order.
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
    // The store already holds Top Hut, so the imported Top Hut 20 m away counts as its duplicate.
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
    WhenModalLayout(ImportUserFeaturesDialog::kLayout, [&](QWidget* pWindow) {
        auto* pTable = Child<QTableView>(pWindow, ImportUserFeaturesDialog::kTable);
        astrShown = Column(pTable, 0);
        // Select new leaves only the row without the duplicate mark selected.
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnSelectNew"), Qt::LeftButton);
        // Import opens a message dialog modally, so its callback is set before the click that
        // opens it.
        WhenModalLayout("MessageDialog", [&](QWidget* pMessage) {
            strMessage = pMessage->windowTitle().toStdString() + ": "
                       + Child<QLabel>(pMessage, "m_tfMessage")->text().toStdString();
            QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kImportButton), Qt::LeftButton);
        // After the import both rows carry the mark, and Spring now sorts first.
        astrAfter = Column(pTable, 0);
        QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kCloseButton), Qt::LeftButton);
    });
    RunReview(pCollection.get());
    EXPECT_EQ(astrShown, (std::vector<std::string>{"**Top Hut", "Spring"}));
    EXPECT_EQ(strMessage, "Import information: 1 new feature(s) imported");
    EXPECT_EQ(astrAfter, (std::vector<std::string>{"**Spring", "**Top Hut"}));
    // The store lists Top Hut and then Spring, each once, so only the new feature was written.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures ORDER BY Id"), "Top Hut\nSpring\n");
}

TEST_F(ImportReviewQt, TheReviewShowsItsLastRowOnceTheSearchIsDone)
{
    // More rows than the table shows at once.
    std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
    // 400 huts 10 m apart, more than the table shows at once.
    for (int i = 0; i < 400; ++i) {
        routetest::TFeature p = NewFeature(eFeatureHut, ("Spring " + std::to_string(1000 + i)).c_str());
        p->SetRoot(At(10 * i, 0));
        pCollection->Add(p.get());
    }
    std::string strLastShown;
    bool bBottom = false;
    WhenModalLayout(ImportUserFeaturesDialog::kLayout, [&](QWidget* pWindow) {
        auto* pTable = Child<QTableView>(pWindow, ImportUserFeaturesDialog::kTable);
        // rowAt of the viewport's bottom pixel line gives the lowest visible row, or -1 when no
        // row is there.
        const int iLast = pTable->rowAt(pTable->viewport()->height() - 1);
        strLastShown = iLast >= 0 ? pTable->model()->index(iLast, 0).data().toString().toStdString() : "";
        bBottom = pTable->verticalScrollBar()->value() == pTable->verticalScrollBar()->maximum();
        QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kCloseButton), Qt::LeftButton);
    });
    RunReview(pCollection.get());
    // Spring 1399 is the last of the 400, so the table has scrolled to its end once the search
    // finished.
    EXPECT_EQ(strLastShown, "Spring 1399");
    EXPECT_TRUE(bBottom);
}

// A name of a hundred characters does not push the other columns out of
// the window: every column shows within the table, and the name takes all
// the room they leave, from the first opening on (no frame saved yet).
TEST_F(ImportReviewQt, ALongNameLeavesTheOtherColumnsInSight)
{
    std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
    routetest::TFeature p = NewFeature(eFeatureHut, std::string(100, 'W').c_str());
    p->SetRoot(At(10, 0));
    pCollection->Add(p.get());
    int nColumns = 0, nRight = 0, nViewport = 0;
    WhenModalLayout(ImportUserFeaturesDialog::kLayout, [&](QWidget* pWindow) {
        auto* pTable = Child<QTableView>(pWindow, ImportUserFeaturesDialog::kTable);
        nColumns = pTable->model()->columnCount();
        // The right edge of the column that reaches furthest, in viewport pixels.
        for (int i = 0; i < nColumns; ++i)
            nRight = std::max(nRight, pTable->columnViewportPosition(i) + pTable->columnWidth(i));
        nViewport = pTable->viewport()->width();
        QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kCloseButton), Qt::LeftButton);
    });
    RunReview(pCollection.get());
    EXPECT_EQ(nColumns, 7);
    EXPECT_GT(nViewport, 0);
    EXPECT_LE(nRight, nViewport) << "columns pushed out of sight";
    // Within one pixel of the viewport's edge, so the name column took all the room left.
    EXPECT_GE(nRight, nViewport - 1) << "a long name cut short beside an empty part of the table";
}

// A layout saved after an import of nearby huts (short types, distances
// under ten kilometres) does not cut the next import's: a route's type and
// a far point's distance show whole, and the name takes the room left.
TEST_F(ImportReviewQt, TypesAndDistancesShowWholeWhateverTheSavedLayout)
{
    struct SShown {
        std::map<std::string, int> mapWidths;  // by title
        std::map<std::string, int> mapNeeded;  // what Qt measures the column's values and title at
        int nRight = 0;
        int nViewport = 0;
    };
    // Runs one review over features placed north of the origin and returns what its table showed.
    const auto review = [&](const std::vector<std::tuple<TFeatureType, const char*, int>>& p_aFeatures) {
        std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
        for (const auto& [eType, szName, nDNorth] : p_aFeatures) {
            routetest::TFeature p = NewFeature(eType, szName);
            p->SetRoot(At(0, nDNorth));
            pCollection->Add(p.get());
        }
        SShown shown;
        WhenModalLayout(ImportUserFeaturesDialog::kLayout, [&](QWidget* pWindow) {
            auto* pTable = Child<QTableView>(pWindow, ImportUserFeaturesDialog::kTable);
            for (int i = 0; i < pTable->model()->columnCount(); ++i) {
                const std::string strTitle = pTable->model()->headerData(i, Qt::Horizontal).toString().toStdString();
                shown.mapWidths[strTitle] = pTable->columnWidth(i);
                // QTableView makes sizeHintForColumn protected while QAbstractItemView has it
                // public, so it is called through the base pointer.
                const QAbstractItemView* pView = pTable;
                // A column needs the larger of its contents' hint and its header's.
                shown.mapNeeded[strTitle] = std::max(pView->sizeHintForColumn(i),
                                                     pTable->horizontalHeader()->sectionSizeHint(i));
                shown.nRight = std::max(shown.nRight, pTable->columnViewportPosition(i) + pTable->columnWidth(i));
            }
            shown.nViewport = pTable->viewport()->width();
            QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kCloseButton), Qt::LeftButton);
        });
        RunReview(pCollection.get());
        return shown;
    };
    // The first review leaves a saved layout fitted to short types and short distances.
    const SShown first = review({{eFeatureHut, "Top Hut", 300}, {eFeatureHut, "Low Hut", 2000}});
    ASSERT_LT(first.mapWidths.at("Type"), 90) << "sized to \"Hut\"";
    const SShown second =
        review({{eFeatureNavigationRoute, "Round the lake", 0}, {eFeatureHut, "Far Hut", 1152000}});
    for (const char* sz : {"Type", "Dist", "East", "North", "Group 1", "Group 2"})
        EXPECT_GE(second.mapWidths.at(sz), second.mapNeeded.at(sz)) << sz;
    // After the other columns take what they need, the name still gets at least 180 pixels.
    EXPECT_GE(second.mapWidths.at("Name"), 180);
    EXPECT_LE(second.nRight, second.nViewport) << "columns pushed out of sight";
    EXPECT_GE(second.nRight, second.nViewport - 2) << "the name leaves room unused";
}

namespace {

// A GPX waypoint at a position, in degrees.
std::string Waypoint(const char* p_szName, const CWorldPoint& p_wpt)
{
    // Latitude and longitude are held as 2^31 units to 180 degrees; they are written with seven
    // decimals.
    const double kDegrees = 180.0 / 2147483648.0;
    return platform::FormatNumber("<wpt lat=\"%.7f\" lon=\"%.7f\"><name>", p_wpt.Latitude() * kDegrees,
                                  p_wpt.Longitude() * kDegrees) +
           p_szName + "</name></wpt>\n";
}

}  // namespace

TEST_F(ImportReviewQt, FileImportOfAGpxFileThenSelectNewAndImportFromTheContextMenu)
{
    StorePoint("Top Hut", 0, 0);
    SFeatureDialogs dialogs;
    // Gives the view the app's feature dialogs so that the import command can open the review.
    FillFeatureDialogs(dialogs);
    View().SetFeatureDialogs(std::move(dialogs));
    testsupport::CTempFolder tmp;
    const std::string strFile = tmp.Path() + "/trip.gpx";
    // A GPX 1.1 file with two waypoints, 20 m and 5000 m east of the stored hut.
    testsupport::WriteWholeFile(strFile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
                                             Waypoint("Top Hut", At(20, 0)) + Waypoint("Spring", At(5000, 0)) +
                                             "</gpx>\n");

    // The context menu's picks, in turn; each menu seen is kept.
    std::vector<QString> astrPicks = {"Select new", "Import"};
    std::vector<QStringList> aMenus;
    // Menus open while the review runs modally, so a timer polling every 20 ms answers them from
    // the event loop.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!pMenu || !pMenu->isVisible())
            return;
        QStringList astrTitles;
        QAction* pPick = nullptr;
        for (QAction* pAction : pMenu->actions()) {
            astrTitles << pAction->text();
            if (!astrPicks.empty() && pAction->text() == astrPicks.front())
                pPick = pAction;
        }
        aMenus.push_back(astrTitles);
        // A menu that lacks the next pick is recorded and closed, so the test never hangs on it.
        if (!pPick) {
            pMenu->close();
            return;
        }
        astrPicks.erase(astrPicks.begin());
        // The pick is made the active action and chosen with Return, as from the keyboard.
        pMenu->setActiveAction(pPick);
        QTest::keyClick(pMenu, Qt::Key_Return);
    });
    watch.start();

    QString strPanelTitle;
    apptest::WhenModal<QFileDialog>([&](QFileDialog* pPanel) {
        strPanelTitle = pPanel->windowTitle();
        // Types the path into the panel's file name field and presses Return to accept it.
        QLineEdit* pName = pPanel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(pName);
        pName->setText(QString::fromStdString(strFile));
        QTest::keyClick(pName, Qt::Key_Return);
    });
    std::vector<std::string> astrShown;
    std::vector<int> aiSelected;
    std::string strMessage;
    WhenModalLayout(ImportUserFeaturesDialog::kLayout, [&](QWidget* pWindow) {
        auto* pTable = Child<QTableView>(pWindow, ImportUserFeaturesDialog::kTable);
        astrShown = Column(pTable, 0);
        // The duplicate's row ("**" sorts first) selected by the right
        // click, then only the new one by Select new.
        const QPoint ptDuplicate = pTable->visualRect(pTable->model()->index(0, 0)).center();
        const QPoint ptNew = pTable->visualRect(pTable->model()->index(1, 0)).center();
        // The right click opens the context menu, which the timer answers with Select new, leaving
        // only row 1 selected.
        QTest::mouseClick(pTable->viewport(), Qt::RightButton, Qt::NoModifier, ptDuplicate);
        for (const QModelIndex& index : pTable->selectionModel()->selectedRows())
            aiSelected.push_back(index.row());
        WhenModalLayout("MessageDialog", [&](QWidget* pMessage) {
            strMessage = pMessage->windowTitle().toStdString() + ": " +
                         Child<QLabel>(pMessage, "m_tfMessage")->text().toStdString();
            QTest::mouseClick(Child<QPushButton>(pMessage, "m_btnOk"), Qt::LeftButton);
        });
        // A second right click, on the new row, opens the menu that the timer answers with Import,
        // which then opens the message dialog.
        QTest::mouseClick(pTable->viewport(), Qt::RightButton, Qt::NoModifier, ptNew);
        QTest::mouseClick(Child<QPushButton>(pWindow, ImportUserFeaturesDialog::kCloseButton), Qt::LeftButton);
    });
    platform::SMenuItem item;
    item.strSelector = "OnImportFromXMLFile:";
    // Runs File > Import by its selector; the file panel, the review, its menus and the message
    // are each answered by the callbacks above.
    View().DoCommand(item);
    // Stopped once the command returns, so no tick runs after the test's captured state has been
    // used.
    watch.stop();

    EXPECT_FALSE(strPanelTitle.isEmpty());
    EXPECT_EQ(astrShown, (std::vector<std::string>{"**Top Hut", "Spring"}));
    // Exactly two menus, one per pick, so none was left without its pick.
    ASSERT_EQ(aMenus.size(), 2u);
    EXPECT_TRUE(aMenus[0].contains("Select new")) << aMenus[0].join("|").toStdString();
    EXPECT_EQ(aiSelected, std::vector<int>{1}) << "only the new feature";
    EXPECT_EQ(strMessage, "Import information: 1 new feature(s) imported");
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures ORDER BY Id"), "Top Hut\nSpring\n");
}
