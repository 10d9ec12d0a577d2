// The four search windows of the main window's Search menu (places, roads,
// the user's features, street addresses) with Qt's widgets on an X server's
// screen, over the demo installation and a user's GPS logs whose names
// differ only at their ends: on a first opening every column is as wide as
// its widest value, a saved table layout keeps its widths, and Return in the
// search box or in "Within (km)" searches without closing the window or
// moving the map, which only Go there and a double click on a row do. At
// their first sizes the user-feature search shows every column of the
// demo's features, and the manage window every toolbar item and value.

#include "AppTestSupport.h"
#include "SearchQtSupport.h"

#include "app/AppLayouts.h"
#include "app/FeatureDialogs.h"
#include "app/MainWindow.h"
#include "app/UserFeatureClass.h"
#include "dialogs/AddressSearchDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/SearchDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/QtWindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using apptest::Child;
using searchtest::Column;
using searchtest::CutCells;
using searchtest::TypeSearch;

namespace {

struct SSearch {
    const char* szCommand;
    const char* szLayout;
    // The searched table's title: with the layout's name, the state's.
    const char* szTable;
    // Typed into the search box: several rows.
    const char* szText;
    // The column that names a row.
    const char* szNameColumn;
    // Typed next: rows with shorter names, so that the column narrows (the
    // demo's roads all meet the ring road, which every road search lists).
    const char* szNarrower;
};

const SSearch kaSearches[] = {
    {"OnSearchPlace:", SearchDialog::kLayout, "Places", "hut", "Name", "holly hut"},
    {"OnSearchRoad:", SearchDialog::kLayout, "Roads", "road", "Name", nullptr},
    {"OnSearchUserFeature:", SearchDialog::kLayout, "User features", "log", "Name", "old log"},
    {"OnSearchAddress:", AddressSearchDialog::kLayout, "Addresses", "Queen Street", "Address", "10 Queen Street"},
};

// The user's GPS logs, as a receiver names them, and one of their own.
const char* const kaszLogs[] = {"ACTIVE LOG 2023-11-04 07:15:22", "ACTIVE LOG 2023-11-04 16:40:03",
                                "ACTIVE LOG 2023-11-05 09:02:47", "Old log"};

std::string LayoutState(const SSearch& p_search)
{
    return std::string(p_search.szLayout) + p_search.szTable + "List";
}

class SearchWindowsQt : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pHome = std::make_unique<apptest::CAppHome>();
        RegisterAppLayouts();
        RegisterDialogLayouts();
        s_pSystem = std::make_unique<platform::CQtWindowSystem>();
        s_pPrevious = platform::SetWindowSystem(s_pSystem.get());
        // One window a process: the default map folder is read once.
        s_pWindow = std::make_unique<MainWindow>(*s_pSystem, std::vector<std::string>{}, UserFeatureClass(), nullptr,
                                                 [](SFeatureDialogs& p_dialogs) { FillFeatureDialogs(p_dialogs); });
        s_pWindow->show();
        s_pWindow->Start();
        ASSERT_TRUE(View().InitSucceeded());
        const CProjectedPoint centre = View().ViewPort()->Center();
        int nStep = 0;
        for (const char* szLog : kaszLogs) {
            auto* pFeature = new CUserFeature;
            pFeature->AddRef();
            pFeature->SetType(eFeatureHut);
            pFeature->SetName(szLog);
            CWorldPoint wpt;
            wpt.SetFromProjectedCoordinates(CProjectedPoint(centre.East() + 700 * ++nStep, centre.North() - 300), 0,
                                            0, static_cast<EProjection>(View().Projection()));
            pFeature->SetRoot(wpt);
            ASSERT_TRUE(View().MaintainUserFeature(pFeature));
            pFeature->Release();
        }
    }
    static void TearDownTestSuite()
    {
        s_pWindow.reset();
        platform::SetWindowSystem(s_pPrevious);
        s_pSystem.reset();
        s_pHome.reset();
    }

    static OrografView& View() { return s_pWindow->View(); }

    // The demo's own features (short names, one group, the second empty),
    // stored once.
    static void StoreDemoFeatures()
    {
        static bool s_bStored = false;
        if (s_bStored)
            return;
        s_bStored = true;
        const CProjectedPoint centre = View().ViewPort()->Center();
        const struct {
            const char* szName;
            TFeatureType type;
            const char* szShort;
        } aFeatures[] = {{"Demo camp", eFeatureCampSite, "CAMP"},
                         {"Demo lookout", eFeaturePlace, "VIEW"},
                         {"Demo spring", eFeatureInformation, "WATER"},
                         {"Demo route", eFeatureNavigationRoute, ""}};
        int nStep = 0;
        for (const auto& f : aFeatures) {
            auto* pFeature = new CUserFeature;
            pFeature->AddRef();
            pFeature->SetType(f.type);
            pFeature->SetName(f.szName);
            pFeature->SetShortName(f.szShort);
            pFeature->SetGroup1("Demo");
            CWorldPoint wpt;
            wpt.SetFromProjectedCoordinates(CProjectedPoint(centre.East() + 900 * ++nStep, centre.North()), 0, 0,
                                            static_cast<EProjection>(View().Projection()));
            pFeature->SetRoot(wpt);
            EXPECT_TRUE(View().MaintainUserFeature(pFeature));
            pFeature->Release();
        }
    }
    static void Command(const char* p_szSelector)
    {
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        View().DoCommand(item);
    }
    static QDialog* TopLevel(const char* p_szName)
    {
        for (QWidget* p : QApplication::topLevelWidgets())
            if (p->objectName() == p_szName && p->isVisible())
                return qobject_cast<QDialog*>(p);
        return nullptr;
    }
    // File > Manage Features, the selection's OK: the manage window.
    static QDialog* OpenManage()
    {
        apptest::WhenModalLayout(SelectUserFeaturesDialog::kLayout, [](QWidget* pWindow) {
            QTest::mouseClick(Child<QPushButton>(pWindow, "m_btnOk"), Qt::LeftButton);
        });
        Command("OnManageUserFeatures:");
        QApplication::processEvents();
        return TopLevel(ManageUserFeaturesDialog::kLayout);
    }

    // Opens the search from the menu; p_act plays the user and closes it.
    static void Open(const SSearch& p_search, std::function<void(QWidget*)> p_act)
    {
        apptest::WhenModalLayout(p_search.szLayout, std::move(p_act));
        platform::SMenuItem item;
        item.strSelector = p_search.szCommand;
        View().DoCommand(item);
    }

    static std::unique_ptr<apptest::CAppHome> s_pHome;
    static std::unique_ptr<platform::CQtWindowSystem> s_pSystem;
    static platform::IWindowSystem* s_pPrevious;
    static std::unique_ptr<MainWindow> s_pWindow;
};

std::unique_ptr<apptest::CAppHome> SearchWindowsQt::s_pHome;
std::unique_ptr<platform::CQtWindowSystem> SearchWindowsQt::s_pSystem;
platform::IWindowSystem* SearchWindowsQt::s_pPrevious = nullptr;
std::unique_ptr<MainWindow> SearchWindowsQt::s_pWindow;

TEST_F(SearchWindowsQt, FirstOpeningFitsEachColumnToItsValuesAndASavedLayoutKeepsItsWidths)
{
    constexpr int kSavedWidth = 30;
    for (const SSearch& search : kaSearches) {
        SCOPED_TRACE(search.szCommand);
        CStateManager* psm = CStateManager::StateManager();
        // Never opened: no layout kept.
        psm->GetState(LayoutState(search).c_str())->Clear();
        QStringList astrColumns;
        QStringList astrNames;
        QStringList astrCut;
        QStringList astrNarrowerCut;
        // How much of the table's width the columns fill after each search.
        std::vector<double> adFilled;
        Open(search, [&](QWidget* pDialog) {
            auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
            const auto filled = [&] {
                adFilled.push_back(static_cast<double>(pTable->horizontalHeader()->length()) /
                                   std::max(1, pTable->viewport()->width()));
            };
            // Every keystroke searches; the columns widen to what they show,
            // keep their widths while the hits fit them, and fill the table.
            if (search.szNarrower)
                TypeSearch(pDialog, search.szNarrower);
            TypeSearch(pDialog, search.szText);
            for (int i = 0; i < pTable->model()->columnCount(); ++i)
                astrColumns << pTable->model()->headerData(i, Qt::Horizontal).toString();
            astrNames = Column(pTable, search.szNameColumn);
            astrCut = CutCells(pTable);
            filled();
            if (search.szNarrower) {
                TypeSearch(pDialog, search.szNarrower);
                astrNarrowerCut = CutCells(pTable);
                filled();
                TypeSearch(pDialog, search.szText);
                filled();
            }
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnCancel"), Qt::LeftButton);
        });
        EXPECT_GE(astrNames.size(), 2) << "rows to tell apart";
        EXPECT_EQ(astrCut.join(" | ").toStdString(), "") << "values cut short";
        EXPECT_EQ(astrNarrowerCut.join(" | ").toStdString(), "") << "values cut short";
        // The columns fill the table (more only where the values need it).
        for (double d : adFilled)
            EXPECT_GE(d, 0.99) << "the columns left the table blank";

        // A layout the user left: every column narrow, whatever it holds.
        CByteStream* pLayout = psm->GetState(LayoutState(search).c_str());
        pLayout->Clear();
        {
            CParameterStreamer block(pLayout, eParameterWrite);
            block.WriteAsInt("Count", static_cast<unsigned>(astrColumns.size()));
            for (int i = 0; i < astrColumns.size(); ++i) {
                const std::string strIndex = std::to_string(i);
                block.WriteAsString(("Name" + strIndex).c_str(), astrColumns[i].toUtf8().constData());
                block.WriteAsInt(("Size" + strIndex).c_str(), kSavedWidth);
            }
        }
        std::vector<int> anWidths;
        QStringList astrAgain;
        Open(search, [&](QWidget* pDialog) {
            // The last search runs again as the window opens.
            auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
            astrAgain = Column(pTable, search.szNameColumn);
            for (int i = 0; i < pTable->model()->columnCount(); ++i)
                anWidths.push_back(pTable->columnWidth(i));
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(astrAgain.join(", ").toStdString(), astrNames.join(", ").toStdString());
        EXPECT_EQ(anWidths, std::vector<int>(static_cast<size_t>(astrColumns.size()), kSavedWidth));
    }
}

TEST_F(SearchWindowsQt, ReturnInASearchFieldGoesToTheHitChosenAsTheDefaultButtonDoes)
{
    // The search box as the window opens (the combo box has the focus and
    // hands keys to its text), its text once clicked into, and the distance.
    enum class EField { kSearchBox, kSearchText, kProximity };
    const CProjectedPoint start = View().ViewPort()->Center();
    for (const SSearch& search : kaSearches) {
        for (const EField eField : {EField::kSearchBox, EField::kSearchText, EField::kProximity}) {
            SCOPED_TRACE(std::string(search.szCommand) + (eField == EField::kSearchBox    ? " search box"
                                                          : eField == EField::kSearchText ? " search text"
                                                                                          : " proximity"));
            View().Goto(start);
            const CProjectedPoint centreBefore = View().ViewPort()->Center();
            bool bOpenAfterReturn = true;
            QStringList astrTyped;
            QString strEast;
            QString strNorth;
            Open(search, [&](QWidget* pDialog) {
                auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
                auto* pProximity = Child<QLineEdit>(pDialog, SearchDialog::kProximity);
                pProximity->clear();
                TypeSearch(pDialog, search.szText);
                auto* pSearchBox = Child<QComboBox>(pDialog, SearchDialog::kSearchText);
                if (eField == EField::kProximity) {
                    // Far enough to keep every row; the list follows as it is typed.
                    pProximity->setFocus();
                    QTest::keyClicks(pProximity, "500");
                }
                astrTyped = Column(pTable, search.szNameColumn);
                // The second row chosen, then Return in the field.
                const QRect rect = pTable->visualRect(pTable->model()->index(1, 0));
                QTest::mouseClick(pTable->viewport(), Qt::LeftButton, {}, rect.center());
                strEast = Column(pTable, "East").value(1);
                strNorth = Column(pTable, "North").value(1);
                if (eField == EField::kSearchBox) {
                    pSearchBox->setFocus();
                    QTest::keyClick(pSearchBox, Qt::Key_Return);
                } else if (eField == EField::kSearchText) {
                    QTest::keyClick(pSearchBox->lineEdit(), Qt::Key_Return);
                } else {
                    pProximity->setFocus();
                    QTest::keyClick(pProximity, Qt::Key_Return);
                }
                bOpenAfterReturn = pDialog->isVisible() && QApplication::activeModalWidget() == pDialog;
                if (bOpenAfterReturn)
                    QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnCancel"), Qt::LeftButton);
            });
            EXPECT_FALSE(bOpenAfterReturn) << "Return left the window open";
            ASSERT_GE(astrTyped.size(), 2);
            // The map is at the chosen row: its East and North as the table showed them.
            const CProjectedPoint centre = View().ViewPort()->Center();
            EXPECT_EQ(QString::number(centre.East()) + " " + QString::number(centre.North()), strEast + " " + strNorth);
            EXPECT_NE(centre, centreBefore);
        }
    }
}

}  // namespace

// Reopened, a search window shows the last search again with the keyboard
// in its search box and that text selected: what the user types next is a
// new search, not one run on behind the old.
TEST_F(SearchWindowsQt, TypingIntoAReopenedSearchStartsANewSearch)
{
    for (const SSearch& search : kaSearches) {
        if (!search.szNarrower)
            continue;
        SCOPED_TRACE(search.szCommand);
        // A search gone to: it joins the history.
        Open(search, [&](QWidget* pDialog) {
            TypeSearch(pDialog, search.szText);
            auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
            QTest::mouseClick(pTable->viewport(), Qt::LeftButton, {},
                              pTable->visualRect(pTable->model()->index(0, 0)).center());
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnGoThere"), Qt::LeftButton);
        });
        QString strShown, strTyped;
        QStringList astrNames;
        bool bFocused = false;
        Open(search, [&](QWidget* pDialog) {
            auto* pSearchBox = Child<QComboBox>(pDialog, SearchDialog::kSearchText);
            strShown = pSearchBox->currentText();
            // The window's focus (whether or not the X server has made the
            // window active yet): the combo box, which hands keys to its text.
            QWidget* pFocus = pDialog->focusWidget();
            bFocused = pFocus == pSearchBox || pFocus == pSearchBox->lineEdit();
            QTest::keyClicks(bFocused ? pFocus : pSearchBox->lineEdit(), search.szNarrower);
            strTyped = pSearchBox->currentText();
            astrNames = Column(Child<QTableView>(pDialog, SearchDialog::kTable), search.szNameColumn);
            QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(strShown.toStdString(), search.szText);
        EXPECT_TRUE(bFocused) << "the keyboard is not in the search box";
        EXPECT_EQ(strTyped.toStdString(), search.szNarrower);
        EXPECT_FALSE(astrNames.isEmpty()) << "no hits for what was typed";
    }
}

TEST_F(SearchWindowsQt, TheManageWindowShowsItsToolbarAndEveryValueAndASavedLayoutKeepsItsWidths)
{
    StoreDemoFeatures();
    CStateManager::StateManager()->GetState(ManageUserFeaturesDialog::kTableState)->Clear();
    QDialog* pWindow = OpenManage();
    ASSERT_NE(pWindow, nullptr);
    auto* pTable = Child<QTableView>(pWindow, "m_tv");
    ASSERT_EQ(pTable->model()->rowCount(), 8);
    EXPECT_EQ(CutCells(pTable).join(" | ").toStdString(), "") << "values cut short";
    auto* pBar = Child<QToolBar>(pWindow, "m_tb");
    QStringList astrHidden;
    for (QAction* pAction : pBar->actions())
        if (QWidget* pButton = pBar->widgetForAction(pAction); !pButton || !pButton->isVisible())
            astrHidden << pAction->text();
    EXPECT_EQ(astrHidden.join(", ").toStdString(), "") << "behind the toolbar's overflow arrow";

    // The user narrows the Type column; the window closes and opens again.
    int iType = -1;
    for (int i = 0; i < pTable->model()->columnCount(); ++i)
        if (pTable->model()->headerData(i, Qt::Horizontal).toString() == "Type")
            iType = i;
    ASSERT_GE(iType, 0);
    pTable->horizontalHeader()->resizeSection(iType, 40);
    pWindow->close();
    QApplication::processEvents();
    pWindow = OpenManage();
    ASSERT_NE(pWindow, nullptr);
    pTable = Child<QTableView>(pWindow, "m_tv");
    EXPECT_EQ(pTable->columnWidth(iType), 40);
    EXPECT_TRUE(CutCells(pTable).join(" | ").contains("Navigation route"));
    pWindow->close();
    QApplication::processEvents();
}

TEST_F(SearchWindowsQt, TheUserFeatureSearchShowsEveryColumnOfTheDemoFeatures)
{
    StoreDemoFeatures();
    CStateManager* psm = CStateManager::StateManager();
    psm->GetState((std::string(SearchDialog::kLayout) + "User featuresList").c_str())->Clear();
    QStringList astrCut;
    int nColumns = 0, nRows = 0, nShown = 0, nRoom = 0;
    apptest::WhenModalLayout(SearchDialog::kLayout, [&](QWidget* pDialog) {
        auto* pTable = Child<QTableView>(pDialog, SearchDialog::kTable);
        searchtest::TypeSearch(pDialog, "Demo");
        QApplication::processEvents();
        nColumns = pTable->model()->columnCount();
        nRows = pTable->model()->rowCount();
        astrCut = CutCells(pTable);
        nShown = pTable->horizontalHeader()->length();
        nRoom = pTable->viewport()->width();
        QTest::mouseClick(Child<QPushButton>(pDialog, "m_btnCancel"), Qt::LeftButton);
    });
    Command("OnSearchUserFeature:");
    EXPECT_EQ(nRows, 4);
    EXPECT_EQ(nColumns, 8) << "Dist last";
    EXPECT_EQ(astrCut.join(" | ").toStdString(), "") << "values cut short";
    EXPECT_LE(nShown, nRoom) << "columns behind the scroll bar";
}
