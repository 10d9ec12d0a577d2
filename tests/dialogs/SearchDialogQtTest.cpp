// The search dialog's layout with Qt's widgets (offscreen), opened by the
// main window's place search on the demo build's Places.dat: typing into the
// search box narrows the table to the places whose words start with the
// typed words, and Go there moves the map to the selected row; reopened, it
// searches its last text again and a pick from its history searches. The
// feature search leaves out the features hidden on screen.

#include "AppTestSupport.h"
#include "SearchQtSupport.h"

#include "app/AppLayouts.h"
#include "app/FeatureDialogs.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/SearchDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using apptest::Child;
using searchtest::Column;
using searchtest::TypeSearch;

namespace {

// The search window running modally; anything else modal is closed (so
// that the test ends) and counts as a failure.
QDialog* ActiveSearchDialog()
{
    auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (pDialog && pDialog->objectName() == SearchDialog::kLayout)
        return pDialog;
    ADD_FAILURE() << "no search window";
    if (pDialog)
        pDialog->reject();
    return nullptr;
}

}  // namespace

TEST(SearchDialogQt, TypingFindsADemoPlaceAndTheMapGoesThereAndHiddenFeaturesAreLeftOut)
{
    apptest::CAppHome home;
    RegisterAppLayouts();
    RegisterDialogLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass(), nullptr, [](SFeatureDialogs& p_dialogs) {
            FillFeatureDialogs(p_dialogs);
        });
        window.show();
        window.Start();
        ASSERT_TRUE(window.View().InitSucceeded());

        struct STyped {
            const char* szText;
            QStringList astrNames;
            const char* szStatus;
        };
        // Word starts in any order; the middle of a word finds nothing.
        const STyped aTyped[] = {
            {"holl", {"Holly Hut"}, "Found 1 item(s)"},
            {"olly", {}, "Found 0 item(s)"},
            {"hut ho", {"Holly Hut"}, "Found 1 item(s)"},
            {"Pouakai", {"Pouakai", "Pouakai Hut"}, "Found 2 item(s)"},
            {"pouakai h", {"Pouakai Hut"}, "Found 1 item(s)"},
        };
        std::vector<QStringList> aastrShown;
        std::vector<QString> astrStatus;
        QStringList astrHeaders;
        QString strTitle;
        QString strCategory;
        bool bHelp = false;
        QTimer::singleShot(0, [&] {
            QDialog* pDialog = ActiveSearchDialog();
            if (!pDialog)
                return;
            strTitle = pDialog->windowTitle();
            bHelp = Child<QPushButton>(pDialog, "m_btnHelp")->isVisible();
            auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
            for (int i = 0; i < pTable->model()->columnCount(); ++i)
                astrHeaders << pTable->model()->headerData(i, Qt::Horizontal).toString();
            for (const STyped& typed : aTyped) {
                TypeSearch(pDialog, typed.szText);
                aastrShown.push_back(Column(pTable, "Name"));
                astrStatus.push_back(Child<QLabel>(pDialog, SearchDialog::kStatus)->text());
            }
            strCategory = Column(pTable, "Category").value(0);
            // The last answer's first row is selected; Go there goes there.
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnGoThere"), Qt::LeftButton);
        });
        platform::SMenuItem item;
        item.strSelector = "OnSearchPlace:";
        window.View().DoCommand(item);

        EXPECT_EQ(strTitle, "Search for place");
        EXPECT_TRUE(bHelp);
        EXPECT_EQ(astrHeaders, (QStringList{"Name", "Category", "East", "North", "Dist"}));
        ASSERT_EQ(aastrShown.size(), std::size(aTyped));
        for (size_t i = 0; i < std::size(aTyped); ++i) {
            EXPECT_EQ(aastrShown[i], aTyped[i].astrNames) << aTyped[i].szText;
            EXPECT_EQ(astrStatus[i], aTyped[i].szStatus) << aTyped[i].szText;
        }
        EXPECT_EQ(strCategory, "Hut");

        // The map is centred on the hut: its table position in the series' grid.
        CMemoryTable* pPlaces = window.View().PlacesMemoryTable();
        ASSERT_NE(pPlaces, nullptr);
        int iHut = -1;
        for (int i = 0; i < pPlaces->Count(); ++i)
            if (std::string(pPlaces->AsConstString(i, "Name")) == "Pouakai Hut")
                iHut = i;
        ASSERT_GE(iHut, 0);
        CWorldPoint wpt;
        wpt.Set(pPlaces->AsInt(iHut, "North"), pPlaces->AsInt(iHut, "East"), 0, 0);
        ASSERT_TRUE(wpt.SetProjection(static_cast<EProjection>(window.View().Projection())));
        EXPECT_EQ(window.View().ViewPort()->Center(), wpt.ProjectedPoint());
        // Pouakai Hut lies near 174.019 E, 39.243 S: in NZTM about 1,688,000 E, 5,656,000 N.
        EXPECT_NEAR(wpt.East(), 1688000, 5000);
        EXPECT_NEAR(wpt.North(), 5656000, 5000);

        // Reopened, the place search runs its last text again; Pan map adds
        // the typed text to the history, and a pick from it searches again.
        QString strReopened;
        QStringList astrReopened;
        QStringList astrPicked;
        QStringList astrHistory;
        QTimer::singleShot(0, [&] {
            QDialog* pDialog = ActiveSearchDialog();
            if (!pDialog)
                return;
            auto* pCombo = Child<QComboBox>(pDialog, SearchDialog::kSearchText);
            auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
            strReopened = pCombo->currentText();
            astrReopened = Column(pTable, "Name");
            TypeSearch(pDialog, "holl");
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnPanMap"), Qt::LeftButton);
            for (int i = 0; i < pCombo->count(); ++i)
                astrHistory << pCombo->itemText(i);
            // The user picks the older entry from the list.
            pCombo->setCurrentIndex(1);
            emit pCombo->activated(1);
            astrPicked = Column(pTable, "Name");
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnCancel"), Qt::LeftButton);
        });
        item.strSelector = "OnSearchPlace:";
        window.View().DoCommand(item);
        EXPECT_EQ(strReopened, "pouakai h");
        EXPECT_EQ(astrReopened, QStringList{"Pouakai Hut"});
        EXPECT_EQ(astrHistory, (QStringList{"holl", "pouakai h"}));
        EXPECT_EQ(astrPicked, QStringList{"Pouakai Hut"});

        // The feature search leaves out what is hidden on screen. (One
        // window a process: the default map folder is read once.)
        for (const auto& [szName, bHidden] : {std::pair{"Camp Shown", false}, std::pair{"Camp Hidden", true}}) {
            auto* pFeature = new CUserFeature;
            pFeature->AddRef();
            pFeature->SetType(eFeatureHut);
            pFeature->SetName(szName);
            pFeature->SetHideOnScreen(bHidden);
            CWorldPoint wptCamp;
            wptCamp.SetFromProjectedCoordinates(window.View().ViewPort()->Center(), 0, 0,
                                                static_cast<EProjection>(window.View().Projection()));
            pFeature->SetRoot(wptCamp);
            ASSERT_TRUE(window.View().MaintainUserFeature(pFeature));
            pFeature->Release();
        }
        QStringList astrRows;
        QString strHistory;
        QTimer::singleShot(0, [&] {
            QDialog* pDialog = ActiveSearchDialog();
            if (!pDialog)
                return;
            strHistory = Child<QComboBox>(pDialog, SearchDialog::kSearchText)->currentText();
            TypeSearch(pDialog, "camp");
            astrRows = Column(Child<QTableView>(pDialog, SearchDialog::kTable), "Name");
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnCancel"), Qt::LeftButton);
        });
        item.strSelector = "OnSearchUserFeature:";
        window.View().DoCommand(item);
        EXPECT_EQ(strHistory, "") << "each table keeps its own history";
        EXPECT_EQ(astrRows, QStringList{"Camp Shown"});
    }
    platform::SetWindowSystem(pPrevious);
}
