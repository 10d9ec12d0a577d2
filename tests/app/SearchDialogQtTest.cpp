// The search window over Qt's widgets (offscreen), opened by the main
// window's place search on the demo build's Places.dat: typing narrows the
// list to the places whose words start with the typed words, and confirming
// a row moves the map there. The feature search leaves out the features
// hidden on screen.

#include "AppTestSupport.h"

#include "app/AppLayouts.h"
#include "app/MainWindow.h"
#include "app/SearchDialog.h"
#include "app/UserFeatureClass.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "geodesy/WorldPoint.h"
#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList Rows(QListWidget* p_pList)
{
    QStringList astr;
    for (int i = 0; i < p_pList->count(); ++i)
        astr << p_pList->item(i)->text();
    return astr;
}

// The search window running modally; anything else modal is closed (so
// that the test ends) and counts as a failure.
SearchDialog* ActiveSearchDialog()
{
    if (auto* pDialog = dynamic_cast<SearchDialog*>(QApplication::activeModalWidget()))
        return pDialog;
    ADD_FAILURE() << "no search window";
    if (auto* pOther = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        pOther->reject();
    return nullptr;
}

}  // namespace

TEST(SearchDialogQt, TypingFindsADemoPlaceAndTheMapGoesThereAndHiddenFeaturesAreLeftOut)
{
    apptest::CAppHome home;
    RegisterAppLayouts();
    platform::CQtWindowSystem system;
    platform::IWindowSystem* pPrevious = platform::SetWindowSystem(&system);
    {
        MainWindow window(system, {}, UserFeatureClass());
        window.show();
        window.Start();
        ASSERT_TRUE(window.View().InitSucceeded());

        struct STyped {
            const char* szText;
            QStringList astrRows;
        };
        // Word starts in any order; the middle of a word finds nothing.
        const STyped aTyped[] = {
            {"holl", {"Holly Hut, Hut"}},
            {"olly", {}},
            {"hut ho", {"Holly Hut, Hut"}},
            {"Pouakai", {"Pouakai, Peak", "Pouakai Hut, Hut"}},
            {"pouakai h", {"Pouakai Hut, Hut"}},
        };
        std::vector<QStringList> aastrShown;
        QString strTitle;
        bool bHelp = false;
        QTimer::singleShot(0, [&] {
            SearchDialog* pDialog = ActiveSearchDialog();
            if (!pDialog)
                return;
            strTitle = pDialog->windowTitle();
            bHelp = pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help) != nullptr;
            for (const STyped& typed : aTyped) {
                pDialog->SearchField()->clear();
                QTest::keyClicks(pDialog->SearchField(), typed.szText);
                aastrShown.push_back(Rows(pDialog->List()));
            }
            // The last answer's first row is chosen; OK goes there.
            pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        platform::SMenuItem item;
        item.strSelector = "OnSearchPlace:";
        window.View().DoCommand(item);

        EXPECT_EQ(strTitle, "Search for place");
        EXPECT_TRUE(bHelp);
        ASSERT_EQ(aastrShown.size(), std::size(aTyped));
        for (size_t i = 0; i < std::size(aTyped); ++i)
            EXPECT_EQ(aastrShown[i], aTyped[i].astrRows) << aTyped[i].szText;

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
        QTimer::singleShot(0, [&] {
            SearchDialog* pDialog = ActiveSearchDialog();
            if (!pDialog)
                return;
            QTest::keyClicks(pDialog->SearchField(), "camp");
            astrRows = Rows(pDialog->List());
            pDialog->reject();
        });
        item.strSelector = "OnSearchUserFeature:";
        window.View().DoCommand(item);
        ASSERT_EQ(astrRows.size(), 1);
        EXPECT_TRUE(astrRows[0].contains("Camp Shown")) << astrRows[0].toStdString();
    }
    platform::SetWindowSystem(pPrevious);
}
