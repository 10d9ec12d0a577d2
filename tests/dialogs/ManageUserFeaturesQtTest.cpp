// The manage and selection layouts with Qt's own widgets (offscreen) over
// the demo view and a real store: the selection's OK opens the window, whose
// table, toolbar, header click and right click work with the real widgets.
#include "QtDialogSupport.h"
#include "RoutesTestSupport.h"
#include "dialogs/BulkUserFeaturesDialog.h"
#include "dialogs/DialogsWiring.h"
#include "app/UndoStack.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using apptest::Child;

namespace {

class ManageQt : public routetest::CViewFixture {
protected:
    ManageQt()
    {
        apptest::RegisterLayouts();
        RegisterDialogLayouts();
        m_pPrevious = platform::SetWindowSystem(&m_qt);
    }
    ~ManageQt() override { platform::SetWindowSystem(m_pPrevious); }

    platform::CQtWindowSystem m_qt;
    platform::IWindowSystem* m_pPrevious = nullptr;
};

using apptest::WhenModalLayout;

QDialog* TopLevel(const char* p_szName)
{
    for (QWidget* p : QApplication::topLevelWidgets())
        if (p->objectName() == p_szName && p->isVisible())
            return qobject_cast<QDialog*>(p);
    return nullptr;
}

int ColumnOf(QTableView* p_pTable, const char* p_szTitle)
{
    for (int i = 0; i < p_pTable->model()->columnCount(); ++i)
        if (p_pTable->model()->headerData(i, Qt::Horizontal).toString() == p_szTitle)
            return i;
    return -1;
}

}  // namespace

TEST_F(ManageQt, SelectionOpensTheWindowWhoseWidgetsWork)
{
    StorePoint("Top Hut", 0, 0);
    StorePoint("Bottom Hut", 300, 0);
    routetest::TFeature pTrack = NewFeature(eFeatureTrack, "Ridge track");
    pTrack->AddPathPoint(At(0, 0));
    pTrack->AddPathPoint(At(500, 500));
    ASSERT_TRUE(View().MaintainUserFeature(pTrack.get()));
    bool bChecked = false;
    WhenModalLayout(SelectUserFeaturesDialog::kLayout, [&](QWidget* pWindow) {
        // The widgets of every control the controller reads.
        bChecked = Child<QLineEdit>(pWindow, "m_tfName") && Child<QCheckBox>(pWindow, "m_chkPresentationPoint");
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    auto* pDialog = new ManageUserFeaturesDialog;
    pDialog->SetView(&View());
    pDialog->Show();
    EXPECT_TRUE(bChecked);
    QDialog* pWindow = TopLevel(ManageUserFeaturesDialog::kLayout);
    ASSERT_TRUE(pWindow);
    auto* pTable = Child<QTableView>(pWindow, "m_tv");
    ASSERT_EQ(pTable->model()->rowCount(), 3);
    const int iName = ColumnOf(pTable, "Name");
    const int iType = ColumnOf(pTable, "Type");
    EXPECT_EQ(pTable->model()->index(0, iName).data().toString(), "Bottom Hut");
    auto* pBar = Child<QToolBar>(pWindow, "m_tb");
    ASSERT_EQ(pBar->actions().size(), 11);
    EXPECT_EQ(pBar->actions()[0]->text(), "Add more");
    EXPECT_FALSE(pBar->actions()[6]->isEnabled()) << "Delete without a selection";
    // A header click sorts by that column, a second one the other way.
    const QPoint ptType(pTable->horizontalHeader()->sectionViewportPosition(iType) + 5, 5);
    QTest::mouseClick(pTable->horizontalHeader()->viewport(), Qt::LeftButton, {}, ptType);
    EXPECT_EQ(pTable->model()->index(0, iType).data().toString(), "Hut");
    QTest::mouseClick(pTable->horizontalHeader()->viewport(), Qt::LeftButton, {}, ptType);
    EXPECT_EQ(pTable->model()->index(0, iType).data().toString(), "Track");
    // A right click selects the row under it and pops up the menu.
    QStringList astrMenu;
    QTimer::singleShot(50, [&] {
        if (auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* p : pMenu->actions())
                astrMenu << (p->isSeparator() ? "-" : p->text());
            pMenu->close();
        }
    });
    const QRect rectRow = pTable->visualRect(pTable->model()->index(1, iName));
    QTest::mouseClick(pTable->viewport(), Qt::RightButton, {}, rectRow.center());
    EXPECT_EQ(pTable->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(Child<QLabel>(pWindow, "m_scStatus")->text(), "Selected: 1 Point");
    EXPECT_TRUE(astrMenu.contains("Go to")) << astrMenu.join(",").toStdString();
    EXPECT_TRUE(pBar->actions()[6]->isEnabled()) << "Delete with a selection";
    pWindow->close();
    QApplication::processEvents();
}

// A name stored as Windows-1252 bytes (imported before names were converted)
// reads in the table as the map draws it, beside a UTF-8 name with a macron.
TEST_F(ManageQt, TheTableShowsStoredNamesAsTheMapDoes)
{
    StorePoint("Caf\xE9", 0, 0);
    StorePoint("P\xC4\x81tea Hut", 300, 0);
    WhenModalLayout(SelectUserFeaturesDialog::kLayout, [&](QWidget* pWindow) {
        QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
    });
    auto* pDialog = new ManageUserFeaturesDialog;
    pDialog->SetView(&View());
    pDialog->Show();
    QDialog* pWindow = TopLevel(ManageUserFeaturesDialog::kLayout);
    ASSERT_TRUE(pWindow);
    auto* pTable = Child<QTableView>(pWindow, "m_tv");
    ASSERT_EQ(pTable->model()->rowCount(), 2);
    const int iName = ColumnOf(pTable, "Name");
    QStringList astrNames;
    for (int i = 0; i < 2; ++i)
        astrNames << pTable->model()->index(i, iName).data().toString();
    astrNames.sort();
    EXPECT_EQ(astrNames, (QStringList{QString::fromUtf8("Caf\xC3\xA9"), QString::fromUtf8("P\xC4\x81tea Hut")}));
    pWindow->close();
    QApplication::processEvents();
}

TEST_F(ManageQt, BulkEditLayoutShowsMixedBoxesAndDisablesWhatTheKindLacks)
{
    const uint32_t nTop = StorePoint("Top Hut", 0, 0);
    const uint32_t nBottom = StorePoint("Bottom Hut", 300, 0);
    {
        routetest::TFeature p(Manager()->UserFeatureFactory(nTop));
        p->SetHideOnScreen(true);
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
    }
    std::unique_ptr<CDatabaseObjectCollection> c(Manager()->NewUserFeatureCollection());
    c->AddDefinition(nTop);
    c->AddDefinition(nBottom);
    c->Load(0, -1);
    BulkUserFeaturesDialog dialog;
    dialog.SetView(&View());
    dialog.SetUserFeatures(c.get());
    bool bSeen = false;
    WhenModalLayout(BulkUserFeaturesDialog::kLayout, [&](QWidget* p) {
        bSeen = true;
        auto* pHide = Child<QCheckBox>(p, "m_chkHideOnScreen");
        EXPECT_EQ(pHide->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Child<QCheckBox>(p, "m_chkHideOnPrintOut")->checkState(), Qt::Unchecked);
        EXPECT_FALSE(Child<QWidget>(p, "m_popupLineStyle")->isEnabled());
        EXPECT_FALSE(Child<QWidget>(p, "m_tfFlySpeed")->isEnabled());
        EXPECT_TRUE(Child<QWidget>(p, "m_tfGPSProximity")->isEnabled());
        EXPECT_EQ(Child<QLineEdit>(p, "m_tfTextHeight")->text(), "120");  // shared by both
        // A click from the mixed state turns the box on.
        QTest::mouseClick(pHide, Qt::LeftButton);
        EXPECT_EQ(pHide->checkState(), Qt::Checked);
        // A box that started unticked (or ticked) flips at each click: the
        // mixed mark, "leave as it is", is only for a box that started so.
        auto* pPrint = Child<QCheckBox>(p, "m_chkHideOnPrintOut");
        QTest::mouseClick(pPrint, Qt::LeftButton);
        EXPECT_EQ(pPrint->checkState(), Qt::Checked);
        QTest::mouseClick(pPrint, Qt::LeftButton);
        EXPECT_EQ(pPrint->checkState(), Qt::Unchecked);
        // The mixed box goes round its three states.
        QTest::mouseClick(pHide, Qt::LeftButton);
        QTest::mouseClick(pHide, Qt::LeftButton);
        EXPECT_EQ(pHide->checkState(), Qt::PartiallyChecked);
        QTest::mouseClick(pHide, Qt::LeftButton);
        EXPECT_EQ(pHide->checkState(), Qt::Checked);
        QTest::mouseClick(Child<QPushButton>(p, "m_btnOk"), Qt::LeftButton);
    });
    dialog.DoModal(BulkUserFeaturesDialog::kLayout, nullptr);
    EXPECT_TRUE(bSeen);
    EXPECT_TRUE(routetest::TFeature(Manager()->UserFeatureFactory(nBottom))->HideOnScreen());
}

// Two points whose text colours differ: the text well opens clear ("don't
// change"). Red typed into the real chooser shows in the well and lands on
// both as opaque red under one undo step; an OK with nothing picked changes
// nothing and pushes nothing.
TEST_F(ManageQt, BulkEditStoresTheColourPickedInAClearWell)
{
    const uint32_t an[] = {StorePoint("Top Hut", 0, 0), StorePoint("Bottom Hut", 300, 0)};
    const uint32_t anColours[] = {0x00112233u, 0x00445566u};
    for (int i = 0; i < 2; ++i) {
        routetest::TFeature p(Manager()->UserFeatureFactory(an[i]));
        p->SetFontColor(anColours[i]);
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
    }
    auto RunBulk = [&](bool p_bPick) {
        std::unique_ptr<CDatabaseObjectCollection> c(Manager()->NewUserFeatureCollection());
        for (uint32_t n : an)
            c->AddDefinition(n);
        c->Load(0, -1);
        BulkUserFeaturesDialog dialog;
        dialog.SetView(&View());
        dialog.SetUserFeatures(c.get());
        apptest::SColourPick pick;
        WhenModalLayout(BulkUserFeaturesDialog::kLayout, [&](QWidget* p) {
            if (p_bPick)
                pick = apptest::PickInWell(Child<QPushButton>(p, "m_cwTextColor"), "#ff0000");
            QTest::mouseClick(Child<QPushButton>(p, "m_btnOk"), Qt::LeftButton);
        });
        dialog.DoModal(BulkUserFeaturesDialog::kLayout, nullptr);
        return pick;
    };
    const int nUndo = View().UndoStack()->Count();
    RunBulk(false);
    EXPECT_EQ(View().UndoStack()->Count(), nUndo) << "nothing picked, nothing changed";
    const apptest::SColourPick pick = RunBulk(true);
    EXPECT_EQ(pick.start.alpha(), 255);
    EXPECT_EQ(pick.shown, QColor(255, 0, 0));
    for (uint32_t n : an)
        EXPECT_EQ(routetest::TFeature(Manager()->UserFeatureFactory(n))->FontColor(), 0x000000FFu) << n;
    ASSERT_EQ(View().UndoStack()->Count(), nUndo + 1);
    View().OnEditUndo();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(routetest::TFeature(Manager()->UserFeatureFactory(an[i]))->FontColor(), anColours[i]) << i;
}
