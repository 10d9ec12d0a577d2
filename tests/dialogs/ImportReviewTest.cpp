// The import review on the demo installation with a real store, through the
// scripted window system: the duplicate marks and the table, what an import
// stores and reports, one undo item that takes the whole import back, and a
// store refusing a write part way through.
#include "RoutesTestSupport.h"

#include "app/ProgressDialog.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ImportUserFeaturesDialog.h"
#include "platform/system/NumberText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using platform::fake::CDialogWindow;
using routetest::TFeature;

namespace {

class ImportReview : public routetest::CViewFixture {
protected:
    // A feature of the import, not stored.
    TFeature Imported(TFeatureType p_type, const char* p_szName, int p_nDEast, int p_nDNorth)
    {
        TFeature p = NewFeature(p_type, p_szName);
        p->SetRoot(At(p_nDEast, p_nDNorth));
        if (p->CanDraw()) {
            p->AddPathPoint(At(p_nDEast, p_nDNorth));
            p->AddPathPoint(At(p_nDEast + 500, p_nDNorth + 500));
        }
        return p;
    }
    template <typename... TPoints> TFeature ImportedRoute(const char* p_szName, TPoints... p_apPoints)
    {
        std::vector<TFeature> apPoints;
        (apPoints.push_back(std::move(p_apPoints)), ...);
        return ImportedRoute(p_szName, apPoints);
    }
    TFeature ImportedRoute(const char* p_szName, const std::vector<TFeature>& p_apPoints)
    {
        TFeature p = NewFeature(eFeatureNavigationRoute, p_szName);
        for (const TFeature& pPoint : p_apPoints)
            p->AddNavigationPoint(pPoint.get());
        p->SetRoot(p_apPoints.front()->Root());
        return p;
    }

    // Runs the dialog over the features; p_act plays the user while it is
    // open. The messages shown ("title: text") and the table's name column
    // as it first showed are kept.
    void Run(const std::vector<TFeature>& p_apFeatures, const std::function<void(CDialogWindow&)>& p_act)
    {
        std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
        for (const TFeature& p : p_apFeatures)
            pCollection->Add(p.get());
        run.System().ExpectModal(ImportUserFeaturesDialog::kLayout, [&](CDialogWindow& p_window) {
            astrNames = p_window.Rows(ImportUserFeaturesDialog::kTable).Column("Name");
            p_act(p_window);
            return 0;
        });
        ImportUserFeaturesDialog dialog;
        dialog.SetStateManager(&run.states);
        dialog.SetUserFeatures(pCollection.get());
        dialog.SetView(&View());
        dialog.SetReferencePoint(At(0, 0));
        dialog.DoModal(ImportUserFeaturesDialog::kLayout, nullptr);
    }
    // Selects the rows whose name cell is one of the names, presses Import
    // and answers the overwrite question (-1: none expected).
    void Import(CDialogWindow& p_window, const std::vector<std::string>& p_astrNames, int p_nAnswer = -1,
                bool p_bMessage = true)
    {
        platform::fake::CTable& table = p_window.Rows(ImportUserFeaturesDialog::kTable);
        std::vector<int> aiRows;
        const std::vector<std::string> astrShown = table.Column("Name");
        for (size_t i = 0; i < astrShown.size(); ++i)
            for (const std::string& str : p_astrNames)
                if (astrShown[i] == str)
                    aiRows.push_back(static_cast<int>(i));
        table.UserSelects(aiRows);
        if (p_nAnswer >= 0)
            run.System().alerts.Expect(p_nAnswer);
        if (p_bMessage)
            run.System().ExpectModal("MessageDialog", [this](CDialogWindow& p_message) {
                astrMessages.push_back(p_message.Title() + ": " + p_message.Label("m_tfMessage")->Text());
                return 0;
            });
        p_window.Press("OnImport:");
        EXPECT_TRUE(p_window.CheckBox(ImportUserFeaturesDialog::kImportButton).IsEnabled());
    }

    // A file to import, the names its review shows and its notes.
    struct SFileCase {
        const char* szFile;
        std::string strText;
        std::vector<std::string> astrRows;
        std::string strNotes;
    };
    // Writes the file and imports it through File > Import with every row of
    // the review selected; the review's name column is kept as it first
    // showed, its notes are returned, and the ids the import stored are put
    // in p_anStored.
    std::string ImportFile(const std::string& p_strPath, const std::string& p_strText,
                           std::vector<uint32_t>& p_anStored)
    {
        std::ofstream(p_strPath, std::ios::binary) << p_strText;
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
        const std::string strIdsBefore = featuretest::Sqlite3(home.StoreFile(), "SELECT Id FROM UserFeatures");
        std::string strNotes;
        run.System().panels.ExpectOpen({p_strPath});
        run.System().ExpectModal(ImportUserFeaturesDialog::kLayout, [&](CDialogWindow& p_window) {
            astrNames = p_window.Rows(ImportUserFeaturesDialog::kTable).Column("Name");
            strNotes = p_window.Label(ImportUserFeaturesDialog::kNotes)->Text();
            p_window.Press("OnSelectAll:");
            run.System().ExpectModal("MessageDialog", [](CDialogWindow&) { return 0; });
            p_window.Press("OnImport:");
            return 0;
        });
        View().OnImportFromXMLFile();
        std::istringstream ids(featuretest::Sqlite3(home.StoreFile(), "SELECT Id FROM UserFeatures ORDER BY Id"));
        p_anStored.clear();
        for (std::string strId; std::getline(ids, strId);)
            if (strIdsBefore.find(strId + "\n") == std::string::npos)
                p_anStored.push_back(static_cast<uint32_t>(std::stoul(strId)));
        return strNotes;
    }

    std::vector<std::string> astrNames;
    std::vector<std::string> astrMessages;
};

}  // namespace

TEST_F(ImportReview, DuplicatesAreMarkedAndTheTableSortsByItsColumns)
{
    StorePoint("HUT", 0, 0);
    StoreTrack("Long walk over the tops", {{0, 0}, {1000, 0}});
    std::vector<TFeature> apImported;
    apImported.push_back(Imported(eFeatureHut, "Hut", 30, 0));
    apImported.push_back(Imported(eFeatureHut, "Hut", 60, 0));
    apImported.push_back(Imported(eFeatureHut, "4 Peaks", 2000, 3000));
    apImported.push_back(Imported(eFeatureHut, "alpine", -2000, -1000));
    std::vector<std::string> astrDist;
    std::vector<std::string> astrAfterClicks;
    Run(apImported, [&](CDialogWindow& p_window) {
        platform::fake::CTable& table = p_window.Rows(ImportUserFeaturesDialog::kTable);
        astrDist = table.Column("Dist");
        table.UserClicksHeader("North");
        astrAfterClicks = table.Column("Name");
        table.UserClicksHeader("North");
        astrAfterClicks.push_back("|");
        for (const std::string& str : table.Column("Name"))
            astrAfterClicks.push_back(str);
        p_window.Press("OnCancel");
    });
    // 30 m from a stored point of the same name (case aside) is it; 60 m is not.
    EXPECT_EQ(astrNames, (std::vector<std::string>{"**Hut", "4 Peaks", "alpine", "Hut"}));
    EXPECT_EQ(astrDist, (std::vector<std::string>{"0.0", "3.6", "2.2", "0.1"}));
    EXPECT_EQ(astrAfterClicks, (std::vector<std::string>{"alpine", "**Hut", "Hut", "4 Peaks", "|", "4 Peaks", "**Hut",
                                                         "Hut", "alpine"}));
    EXPECT_EQ(apImported[0]->Id(), static_cast<uint32_t>(1));
    EXPECT_EQ(apImported[1]->Id(), 0u);

    // An empty import: an empty table, and importing pushes an empty item.
    const int nUndo = View().UndoStack()->Count();
    Run({}, [&](CDialogWindow& p_window) { Import(p_window, {}); });
    EXPECT_TRUE(astrNames.empty());
    EXPECT_EQ(astrMessages, (std::vector<std::string>{"Import information: No features were selected for import"}));
    ASSERT_EQ(View().UndoStack()->Count(), nUndo + 1);
    EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrImportUserFeatures);
}

TEST_F(ImportReview, OverwritesAndAdditionsAreReportedAndOneUndoTakesThemBack)
{
    const uint32_t nHut = StorePoint("Top Hut", 0, 0);
    const uint32_t nBiv = StorePoint("Biv", 3000, 0);
    const uint32_t nShared = StorePoint("Saddle", 6000, 0);
    const std::string strBefore = Dump();
    std::vector<TFeature> apImported;
    apImported.push_back(Imported(eFeatureHut, "Top Hut", 20, 10));  // overwrites
    apImported.push_back(Imported(eFeatureHut, "Top Hut", 25, 0));   // the same stored feature again: new
    apImported.push_back(Imported(eFeatureHut, "Biv", 3010, 0));     // overwrites
    apImported.push_back(Imported(eFeatureHut, "Spring", 9000, 0));  // new
    apImported[0]->SetDescription("moved by the import");
    apImported[0]->SetGroup1("Trip");
    // Two routes through the stored saddle.
    apImported.push_back(ImportedRoute("North route", Imported(eFeatureHut, "Saddle", 6020, 0),
                                       Imported(eFeatureHut, "Tarn", 7000, 500)));
    apImported.push_back(ImportedRoute("South route", Imported(eFeatureHut, "Saddle", 6020, 0),
                                       Imported(eFeatureHut, "Col", 8000, 900)));
    Run(apImported, [&](CDialogWindow& p_window) {
        Import(p_window, {"**Top Hut", "**Biv", "Spring", "North route", "South route"}, 0);
        // The saved rows now show as duplicates.
        EXPECT_EQ(p_window.Rows(ImportUserFeaturesDialog::kTable).Column("Name"),
                  (std::vector<std::string>{"**Biv", "**North route", "**South route", "**Spring", "**Top Hut",
                                            "**Top Hut"}));
    });
    // Top Hut twice (once overwritten, once new), Spring and two routes new.
    EXPECT_EQ(astrMessages, (std::vector<std::string>{"Import information: 4 new feature(s) imported\n"
                                                      "2 replacement feature(s) imported"}));
    TFeature pHut = Load(nHut);
    EXPECT_STREQ(pHut->Description(), "moved by the import");
    EXPECT_STREQ(pHut->Group1(), "Trip");
    EXPECT_STREQ(pHut->Name(), "Top Hut");
    EXPECT_EQ(pHut->Root().ProjectedPoint(), Metres(20, 10));
    // The second row on the same stored hut was saved as a new feature.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT count(*) FROM UserFeatures WHERE Name = 'Top Hut'"),
              "2\n");
    // Both routes reuse the stored saddle, moved to the imported place.
    EXPECT_EQ(Load(nShared)->Root().ProjectedPoint(), Metres(6020, 0));
    EXPECT_EQ(Load(nBiv)->Root().ProjectedPoint(), Metres(3010, 0));
    // Each route's stored extent spans its points where they are now.
    for (const char* szRoute : {"North route", "South route"}) {
        SCOPED_TRACE(szRoute);
        const std::string strId = featuretest::Sqlite3(
            home.StoreFile(), std::string("SELECT Id FROM UserFeatures WHERE Name = '") + szRoute + "'");
        TFeature pRoute = Load(static_cast<uint32_t>(std::stoul(strId)));
        ASSERT_TRUE(pRoute);
        ASSERT_EQ(pRoute->NavigationPoints()->Count(), 2);
        CWorldPoint aPoints[2];
        for (int i = 0; i < 2; ++i)
            aPoints[i] = Load(pRoute->NavigationPoints()->ItemId(i))->Root();
        EXPECT_EQ(aPoints[0].ProjectedPoint(), Metres(6020, 0));
        EXPECT_EQ(pRoute->Top(), std::max(aPoints[0].Latitude(), aPoints[1].Latitude()));
        EXPECT_EQ(pRoute->Bottom(), std::min(aPoints[0].Latitude(), aPoints[1].Latitude()));
        EXPECT_EQ(pRoute->Left(), std::min(aPoints[0].Longitude(), aPoints[1].Longitude()));
        EXPECT_EQ(pRoute->Right(), std::max(aPoints[0].Longitude(), aPoints[1].Longitude()));
    }
    // Undo takes it all back; Redo writes every row as the import did.
    const std::string strAfter = Dump();
    View().OnEditUndo();
    EXPECT_EQ(Dump(), strBefore);
    View().OnEditRedo();
    EXPECT_EQ(Dump(), strAfter);
}

TEST_F(ImportReview, NewFeaturesModeAddsASecondCopyWithItsOwnId)
{
    const uint32_t nHut = StorePoint("Top Hut", 0, 0);
    std::vector<TFeature> apImported;
    apImported.push_back(Imported(eFeatureHut, "Top Hut", 20, 10));
    apImported.push_back(ImportedRoute("Route", Imported(eFeatureHut, "A", 100, 100)));
    apImported.back()->SetLayout(static_cast<ELayout>(0));
    Run(apImported, [&](CDialogWindow& p_window) {
        p_window.Combo(ImportUserFeaturesDialog::kGroup1).strText = "Override";
        Import(p_window, {"**Top Hut", "Route"}, 1);
    });
    EXPECT_EQ(astrMessages, (std::vector<std::string>{"Import information: 2 new feature(s) imported"}));
    EXPECT_EQ(Load(nHut)->Root().ProjectedPoint(), Metres(0, 0));
    // The copy is a stored duplicate of the hut now (either of the two).
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Id FROM UserFeatures WHERE Name = 'Top Hut' ORDER BY Id"),
              "1\n2\n");
    EXPECT_STREQ(Load(2)->Group1(), "Override");
    TFeature pRoute = Load(apImported[1]->Id());
    ASSERT_TRUE(pRoute);
    EXPECT_EQ(pRoute->Layout(), eLayoutLeftLevel);
    EXPECT_STREQ(pRoute->Group1(), "Override");
    ASSERT_EQ(pRoute->NavigationPoints()->Count(), 1);
    EXPECT_STREQ(Load(pRoute->NavigationPoints()->ItemId(0))->Group1(), "Override");
}

TEST_F(ImportReview, AReplacedRoutesNewPointTakesTheOptionsWhereItHasNoValue)
{
    const uint32_t nA = StorePoint("A", 100, 100);
    StoreRoute("Loop", {nA});
    // The route again, now also through a point the store lacks, one that
    // brings no label size and no colours.
    TFeature pNew = Imported(eFeatureHut, "B", 900, 900);
    pNew->SetFontSize(0);
    pNew->SetFontColor(kColorNotSet);
    pNew->SetTrackColor(kColorNotSet);
    pNew->SetGPSColor(static_cast<TGPSColor>(0));
    std::vector<TFeature> apImported;
    apImported.push_back(ImportedRoute("Loop", Imported(eFeatureHut, "A", 100, 100), std::move(pNew)));
    Run(apImported, [&](CDialogWindow& p_window) { Import(p_window, {"**Loop"}, 0); });
    EXPECT_EQ(astrMessages, (std::vector<std::string>{"Import information: 1 replacement feature(s) imported"}));
    const std::string strId = featuretest::Sqlite3(home.StoreFile(), "SELECT Id FROM UserFeatures WHERE Name = 'B'");
    ASSERT_FALSE(strId.empty());
    TFeature pStored = Load(static_cast<uint32_t>(std::stoul(strId)));
    ASSERT_TRUE(pStored);
    const COrografOptions* pOptions = View().Options();
    EXPECT_EQ(pStored->FontSize(), pOptions->FeatureFontHeight());
    EXPECT_EQ(pStored->FontColor(), pOptions->FeatureFontColor());
    EXPECT_EQ(pStored->TrackColor(), pOptions->PointColor());
    EXPECT_EQ(pStored->GPSColor(), pOptions->GPSColor());
}

TEST_F(ImportReview, RoutesThroughOneNewPointShareItsStoredCopy)
{
    // Neither the col nor the imported waypoint on it is stored before.
    std::vector<TFeature> apImported;
    apImported.push_back(Imported(eFeatureHut, "Col", 5000, 5000));
    apImported.push_back(ImportedRoute("East route", Imported(eFeatureHut, "Col", 5010, 5000),
                                       Imported(eFeatureHut, "Tarn", 7000, 500)));
    apImported.push_back(ImportedRoute("West route", Imported(eFeatureHut, "Col", 5000, 5010),
                                       Imported(eFeatureHut, "Lake", 1000, 500)));
    Run(apImported, [&](CDialogWindow& p_window) { Import(p_window, {"Col", "East route", "West route"}); });
    EXPECT_EQ(astrMessages, (std::vector<std::string>{"Import information: 3 new feature(s) imported"}));
    // The waypoint saved first is the point of both routes, moved to where
    // the last route has it.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT count(*) FROM UserFeatures WHERE Name = 'Col'"), "1\n");
    const uint32_t nCol = apImported[0]->Id();
    for (size_t i : {1u, 2u}) {
        TFeature pRoute = Load(apImported[i]->Id());
        ASSERT_TRUE(pRoute);
        ASSERT_EQ(pRoute->NavigationPoints()->Count(), 2);
        EXPECT_EQ(pRoute->NavigationPoints()->ItemId(0), nCol);
    }
    EXPECT_EQ(Load(nCol)->Root().ProjectedPoint(), Metres(5000, 5010));
}

TEST_F(ImportReview, TheDuplicateSearchFillsItsBarAndTheReviewShowsItsLastRow)
{
    // Every value the progress window's bar was given, and its caption then.
    std::vector<double> adValues;
    std::string strCaption;
    run.System().OnSessionTurn("ProgressDialog", [&](CDialogWindow& p_window, int) {
        adValues = static_cast<platform::fake::CProgress*>(p_window.ProgressIndicator("m_prog"))->adValues;
        strCaption = p_window.Label("m_lblTitle")->Text();
    });
    std::vector<TFeature> apImported;
    for (int i = 0; i < 200; ++i)
        apImported.push_back(Imported(eFeatureHut, ("Spring " + std::to_string(i)).c_str(), 100 * i, 0));
    int iScrolledTo = -1;
    Run(apImported, [&](CDialogWindow& p_window) {
        iScrolledTo = p_window.Rows(ImportUserFeaturesDialog::kTable).iScrolledTo;
        p_window.Press("OnCancel");
    });
    // A percentage at every 20th feature: from the start to nearly full.
    EXPECT_EQ(strCaption, "Searching for duplicates");
    ASSERT_EQ(adValues.size(), 10u);
    for (size_t i = 0; i < adValues.size(); ++i)
        EXPECT_DOUBLE_EQ(adValues[i], 10.0 * static_cast<double>(i));
    EXPECT_EQ(iScrolledTo, 199);
}

namespace {

// Lets so many rows written to the feature table through, then refuses
// each, as a trigger of the connection that asks the count at every row.
void RefuseAfter(sqlite3* p_pConnection, int* p_pnLeft)
{
    auto allow = [](sqlite3_context* p_pContext, int, sqlite3_value**) {
        int& nLeft = *static_cast<int*>(sqlite3_user_data(p_pContext));
        sqlite3_result_int(p_pContext, nLeft > 0 ? 1 : 0);
        if (nLeft > 0)
            --nLeft;
    };
    ASSERT_EQ(sqlite3_create_function(p_pConnection, "allow_write", 0, SQLITE_UTF8, p_pnLeft, allow, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(p_pConnection,
                           "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.UserFeatures WHEN NOT allow_write()"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
}

void AllowAll(sqlite3* p_pConnection)
{
    sqlite3_exec(p_pConnection, "DROP TRIGGER IF EXISTS temp.refuse", nullptr, nullptr, nullptr);
}

}  // namespace

TEST_F(ImportReview, ARefusedWriteStopsTheImportAndTheUndoItemHoldsWhatWasWritten)
{
    // The writes in order: the overwritten hut, the two new features, the
    // route's new point, the route.
    const uint32_t nHut = StorePoint("Top Hut", 0, 0);
    // After the first, an undo waits on the redo stack: an import refused
    // whole must leave it there.
    for (int nAllowed : {1, 0, 2, 3, 4}) {
        SCOPED_TRACE(nAllowed);
        const std::string strBefore = Dump();
        std::vector<TFeature> apImported;
        apImported.push_back(Imported(eFeatureHut, "Top Hut", 20 + nAllowed, 10));
        apImported.push_back(Imported(eFeatureHut, "Spring", 9000, 100 * nAllowed));
        apImported.push_back(Imported(eFeatureTrack, "Walk", 100, 100 * nAllowed));
        apImported.push_back(ImportedRoute("Route", Imported(eFeatureHut, "Pass", 4000, 4000 + 100 * nAllowed)));
        astrMessages.clear();
        const int nUndo = View().UndoStack()->Count();
        const int nRedo = View().RedoStack()->Count();
        int nLeft = nAllowed;
        Run(apImported, [&](CDialogWindow& p_window) {
            RefuseAfter(Connection(), &nLeft);
            run.System().alerts.Expect(0);  // the store's "Error"
            Import(p_window, {"**Top Hut", "Spring", "Walk", "Route"}, 0, nAllowed > 0);
            AllowAll(Connection());
        });
        ASSERT_FALSE(run.Alerts().empty());
        EXPECT_EQ(run.Alerts().back().strTitle, "Error");
        // The report counts what was written (the route's point is not counted).
        const char* const aszReports[] = {
            nullptr, "Import information: 1 replacement feature(s) imported",
            "Import information: 1 new feature(s) imported\n1 replacement feature(s) imported",
            "Import information: 2 new feature(s) imported\n1 replacement feature(s) imported",
            "Import information: 2 new feature(s) imported\n1 replacement feature(s) imported"};
        if (aszReports[nAllowed])
            EXPECT_EQ(astrMessages, std::vector<std::string>{aszReports[nAllowed]});
        else
            EXPECT_TRUE(astrMessages.empty());
        // The cached hut has the values the store has.
        const std::string strAfter = Dump();
        EXPECT_EQ(Load(nHut)->Root().ProjectedPoint(), nAllowed == 0 ? Metres(0, 0) : Metres(20 + nAllowed, 10));
        // Nothing written, nothing to undo: the redo stack stays too.
        if (nAllowed == 0) {
            EXPECT_EQ(strAfter, strBefore);
            EXPECT_EQ(View().UndoStack()->Count(), nUndo);
            EXPECT_EQ(View().RedoStack()->Count(), nRedo);
            continue;
        }
        // The one item holds exactly what was written.
        ASSERT_EQ(View().UndoStack()->Count(), nUndo + 1);
        View().OnEditUndo();
        EXPECT_EQ(Dump(), strBefore);
        View().OnEditRedo();
        EXPECT_EQ(Dump(), strAfter);
        View().OnEditUndo();
    }
}

TEST_F(ImportReview, OverwritingWithTheSameValuesWritesNothingYetCountsAndUndoes)
{
    // A hut, a track and a route through two points, as an import brings them.
    auto imported = [this](int p_nHutEast) {
        std::vector<TFeature> ap;
        ap.push_back(Imported(eFeatureHut, "Top Hut", p_nHutEast, 0));
        ap.push_back(Imported(eFeatureTrack, "Walk", 100, 100));
        ap.push_back(ImportedRoute("Route", Imported(eFeatureHut, "Pass", 4000, 4000),
                                   Imported(eFeatureHut, "Tarn", 5000, 4500)));
        return ap;
    };
    Run(imported(0), [&](CDialogWindow& p_window) { Import(p_window, {"Top Hut", "Walk", "Route"}); });
    const std::string strBefore = Dump();
    const int nUndo = View().UndoStack()->Count();
    // The import again over what the first one stored, overwriting, with the
    // store letting so many writes through: every row counts as replaced,
    // and the overwrite question is the only alert.
    auto overwrite = [&](int p_nHutEast, int p_nWrites) {
        astrMessages.clear();
        const size_t nAlerts = run.Alerts().size();
        Run(imported(p_nHutEast), [&](CDialogWindow& p_window) {
            RefuseAfter(Connection(), &p_nWrites);
            Import(p_window, {"**Top Hut", "**Walk", "**Route"}, 0);
            AllowAll(Connection());
        });
        ASSERT_EQ(run.Alerts().size(), nAlerts + 1);
        EXPECT_EQ(run.Alerts().back().strTitle, "Choose");
        EXPECT_EQ(astrMessages, (std::vector<std::string>{"Import information: 3 replacement feature(s) imported"}));
    };

    // Nothing changes, so nothing needs a write.
    overwrite(0, 0);
    EXPECT_EQ(Dump(), strBefore);
    ASSERT_EQ(View().UndoStack()->Count(), nUndo + 1);
    View().OnEditUndo();
    EXPECT_EQ(Dump(), strBefore);
    View().OnEditRedo();
    EXPECT_EQ(Dump(), strBefore);

    // The hut moved, the rest the same: one write, and undo puts the hut back.
    overwrite(40, 1);
    const std::string strAfter = Dump();
    EXPECT_NE(strAfter, strBefore);
    View().OnEditUndo();
    EXPECT_EQ(Dump(), strBefore);
    View().OnEditRedo();
    EXPECT_EQ(Dump(), strAfter);
}

// Waypoints without a usable position, a track and a route without points,
// track points without a position and rows without a position are left out
// of the review, which says how many were and that names in Windows-1252
// were converted; nothing without a position reaches the store.
TEST_F(ImportReview, ItemsWithoutAUsablePositionAreLeftOutAndTheReviewSaysSo)
{
    auto latLon = [this](int p_nDEast) {
        const CWorldPoint wpt = At(p_nDEast, 0);
        return platform::FormatNumber("lat=\"%.7f\" lon=\"%.7f\"", wpt.LatitudeAsDegrees(), wpt.LongitudeAsDegrees());
    };
    // A TCX track is named after its first point's local time.
    testsupport::CScopedEnv tz("TZ", "XYZ-13");
    auto TcxPoint = [this](int p_nDEast) {
        const CWorldPoint wpt = At(p_nDEast, 0);
        return platform::FormatNumber("<Trackpoint><Time>2010-03-07T01:02:03Z</Time><Position><LatitudeDegrees>%.7f"
                                      "</LatitudeDegrees><LongitudeDegrees>%.7f</LongitudeDegrees></Position>"
                                      "</Trackpoint>",
                                      wpt.LatitudeAsDegrees(), wpt.LongitudeAsDegrees());
    };
    const std::string strEast = std::to_string(routetest::kEast), strNorth = std::to_string(routetest::kNorth);
    const std::string strConverted = "Names that were not UTF-8 were converted from Windows-1252";
    // Ten thousand letters of two bytes each.
    std::string strLongName;
    for (int i = 0; i < 10000; ++i)
        strLongName += "\xC4\x81";
    const SFileCase aCases[] = {
        {"eight.gpx",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"t\">"
         "<wpt " + latLon(0) + "><name>Caf\xE9 M\xE4ori</name></wpt>"
         "<wpt lon=\"174\"><name>No latitude</name></wpt>"
         "<wpt lat=\"south\" lon=\"174\"><name>Not a number</name></wpt>"
         "<wpt lat=\"-91\" lon=\"174\"><name>Out of range</name></wpt>"
         "<wpt lat=\"NaN\" lon=\"174\"><name>NaN</name></wpt>"
         "<wpt lat=\"-41\" lon=\"inf\"><name>Infinite</name></wpt>"
         "<trk><name>Empty track</name><trkseg></trkseg></trk>"
         "<rte><name>Empty route</name></rte>"
         "<trk><name>Walk</name><trkseg><trkpt " + latLon(100) + "/><trkpt " + latLon(200) + "/></trkseg></trk>"
         "</gpx>",
         {"Caf\xC3\xA9 M\xC3\xA4ori", "Walk"}, "7 items skipped: no usable position\n" + strConverted},
        // Track points without a usable position are left out of their
        // track and counted apart from the items.
        {"walk.gpx",
         "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\"><trk><name>Ridge walk</name><trkseg>"
         "<trkpt " + latLon(300) + "/><trkpt lat=\"abc\" lon=\"174\"/><trkpt lat=\"-41\"/>"
         "<trkpt lat=\"95\" lon=\"174\"/><trkpt " + latLon(400) + "/></trkseg></trk>"
         "<trk><name>Nowhere</name><trkseg><trkpt lat=\"abc\" lon=\"174\"/></trkseg></trk></gpx>",
         {"Ridge walk"}, "1 item skipped: no usable position\n3 track points skipped: no usable position"},
        {"ride.tcx",
         "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities><Activity><Lap><Track>" + TcxPoint(0) +
             "<Trackpoint><Time>2010-03-07T01:02:04Z</Time><AltitudeMeters>50</AltitudeMeters></Trackpoint>"
             "<Trackpoint><Position><LatitudeDegrees>south</LatitudeDegrees><LongitudeDegrees>174"
             "</LongitudeDegrees></Position></Trackpoint>" + TcxPoint(100) +
             "</Track></Lap></Activity></Activities></TrainingCenterDatabase>",
         {"07/03/10 14:02:03"}, "2 track points skipped: no usable position"},
        {"rows.csv",
         "Name,NZTMEast,NZTMNorth\r\nNg\xE4ti hut," + strEast + "," + strNorth + "\r\nNo position,,\r\n"
         "Not a number,east,north\r\nNaN,nan,nan\r\nInfinite,inf," + strNorth + "\r\n",
         {"Ng\xC3\xA4ti hut"}, "4 items skipped: no usable position (lines 3, 4, 5, 6)\n" + strConverted},
        // A name longer than a feature keeps is cut to the same 100
        // characters the properties' field takes, and said.
        {"long.gpx",
         "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\"><wpt " + latLon(0) + "><name>LONG</name><desc>" +
             strLongName + "</desc></wpt><wpt " + latLon(50) + "><name>Hut</name></wpt></gpx>",
         {"Hut", strLongName.substr(0, 200)}, "1 name shortened to 100 characters"},
        {"course.tcx",
         "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Courses><Course><Name>Loop</Name><Track>" + TcxPoint(0) +
             "</Track></Course></Courses></TrainingCenterDatabase>",
         {}, "No activities found in the file; courses are not read"},
    };
    testsupport::CTempFolder folder;
    for (const SFileCase& c : aCases) {
        SCOPED_TRACE(c.szFile);
        // The rows the file's reader counted as invalid are told in its own words too.
        if (std::string(c.szFile).ends_with(".csv"))
            Alerts().Expect(0);
        std::vector<uint32_t> anStored;
        EXPECT_EQ(ImportFile(folder.File(c.szFile), c.strText, anStored), c.strNotes);
        EXPECT_EQ(astrNames, c.astrRows);
        // Every stored feature lies where the file put it.
        for (uint32_t nId : anStored) {
            TFeature p = Load(nId);
            ASSERT_TRUE(p);
            CWorldPoint wpt = p->Root();
            ASSERT_TRUE(wpt.SetProjection(Grid())) << p->Name();
            EXPECT_LT(wpt.ProjectedPoint().Distance(Metres(0, 0)), 500) << p->Name();
        }
        EXPECT_EQ(anStored.size(), c.astrRows.size());
    }
}

// What a file means reaches the review and the store: a GPX file that
// declares ISO-8859-1 or Windows-1252 has every byte read as one letter,
// also where two or three of them would make a UTF-8 letter; a UTF-8 file
// and an undeclared one with stray Windows-1252 bytes keep their UTF-8
// letters. XMLF grid coordinates are the values of their whole texts; a
// feature outside the grid is left out and said as the others are.
TEST_F(ImportReview, DeclaredEncodingsAndGridCoordinatesAreStoredAsTheFileMeansThem)
{
    const std::string strConverted = "Names that were not UTF-8 were converted from Windows-1252";
    auto Gpx = [this](std::string const& p_strDeclaration, std::vector<std::string> const& p_astrNames) {
        const CWorldPoint wpt = At(0, 0);
        std::string str = p_strDeclaration + "\n<gpx version=\"1.1\" creator=\"t\">";
        for (std::string const& strName : p_astrNames)
            str += platform::FormatNumber("<wpt lat=\"%.7f\" lon=\"%.7f\"><name>", wpt.LatitudeAsDegrees(),
                                          wpt.LongitudeAsDegrees()) +
                   strName + "</name></wpt>";
        return str + "</gpx>";
    };
    CWorldPoint wptGrid = At(0, 0);
    ASSERT_TRUE(wptGrid.SetProjection(eProjNZMG));
    const int nNorth = wptGrid.North();
    // The east of each XMLF place, and where it is stored (0: left out).
    const std::vector<std::pair<std::string, int>> aEast = {
        {"2600000", 2600000},  {"2600000e1", 0}, {"4297567296", 0},          {"2.6e6", 2600000},
        {"2600123.9", 2600123}, {"-2600000", 0},  {" \n 2600000\t", 2600000},
    };
    std::string strXmlf = "<?xml version=\"1.0\" ?>\r\n<Orograf><UserFeatures>";
    std::vector<std::string> astrGridRows;
    for (size_t i = 0; i < aEast.size(); ++i) {
        strXmlf += "<UserFeature><Name>Grid " + std::to_string(i) + "</Name><Type>Place</Type><Grid>NZMG</Grid>"
                   "<Root><Point><E>" + aEast[i].first + "</E><N>" + std::to_string(nNorth) +
                   "</N></Point></Root></UserFeature>";
        if (aEast[i].second != 0)
            astrGridRows.push_back("Grid " + std::to_string(i));
    }
    strXmlf += "</UserFeatures></Orograf>";
    const SFileCase aCases[] = {
        {"latin1.gpx", Gpx("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", {"CAF\xC9\xA0!", "ZUR\xDC\xA9"}),
         {"CAF\xC3\x89\xC2\xA0!", "ZUR\xC3\x9C\xC2\xA9"}, strConverted},
        {"cp1252.gpx", Gpx("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", {"\xAB Caf\xE9\xA0\xBB"}),
         {"\xC2\xAB Caf\xC3\xA9\xC2\xA0\xC2\xBB"}, strConverted},
        {"utf8.gpx", Gpx("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", {"Caf\xC3\xA9 \xC9\xA0"}),
         {"Caf\xC3\xA9 \xC9\xA0"}, ""},
        {"mixed.gpx", Gpx("<?xml version=\"1.0\"?>", {"M\xC4\x81ori \x96 Caf\xE9"}),
         {"M\xC4\x81ori \xE2\x80\x93 Caf\xC3\xA9"}, strConverted},
        {"grid.xmlf", strXmlf, astrGridRows, "3 items skipped: no usable position"},
    };
    testsupport::CTempFolder folder;
    for (const SFileCase& c : aCases) {
        SCOPED_TRACE(c.szFile);
        std::vector<uint32_t> anStored;
        EXPECT_EQ(ImportFile(folder.File(c.szFile), c.strText, anStored), c.strNotes);
        EXPECT_EQ(astrNames, c.astrRows);
        // The store holds the names and places as the review showed them.
        std::vector<std::string> astrStored;
        for (uint32_t nId : anStored) {
            TFeature p = Load(nId);
            ASSERT_TRUE(p);
            astrStored.push_back(p->Name());
            CWorldPoint wpt = p->Root();
            if (std::string(c.szFile).ends_with(".xmlf")) {
                const int nEast = aEast.at(std::stoul(astrStored.back().substr(5))).second;
                ASSERT_TRUE(wpt.SetProjection(eProjNZMG)) << p->Name();
                EXPECT_NEAR(wpt.East(), nEast, 1) << p->Name();
                EXPECT_NEAR(wpt.North(), nNorth, 1) << p->Name();
            } else {
                ASSERT_TRUE(wpt.SetProjection(Grid())) << p->Name();
                EXPECT_LT(wpt.ProjectedPoint().Distance(Metres(0, 0)), 5) << p->Name();
            }
        }
        EXPECT_EQ(astrStored, c.astrRows);
    }
}

// An import of 3 000 huts and Edit > Undo, ten rounds, each followed by the
// collector's pass: from the third round on, what the program holds from
// the allocator stays flat. Between rounds it holds the redo item of the
// last undone import (the next import replaces it) and, in the feature
// summary, dead bytes up to the table's slack; the scripted window system
// logs a few hundred bytes a round. A summary that kept the texts of every
// row it ever held grew by about 130 KB a round.
TEST_F(ImportReview, ImportingAndUndoingAgainAndAgainHoldsNoMoreMemory)
{
    constexpr int kHuts = 3000;
    // The summary's slack, and room for the fakes' logs.
    constexpr double kTolerance = CMemoryTable::kHeapSlack + 32 * 1024;
    CMemoryTable* pSummary = View().UserFeatureMemoryTable();
    const int nStored = pSummary->Count();
    std::vector<double> adInUse;
    for (int nRound = 0; nRound < 10; ++nRound) {
        {
            std::vector<TFeature> apImported;
            for (int i = 0; i < kHuts; ++i)
                apImported.push_back(
                    Imported(eFeatureHut, ("Totara " + std::to_string(i)).c_str(), i % 60 * 200, i / 60 * 200));
            Run(apImported, [&](CDialogWindow& p_window) {
                p_window.Press("OnSelectAll:");
                run.System().ExpectModal("MessageDialog", [](CDialogWindow&) { return 0; });
                p_window.Press("OnImport:");
            });
        }
        ASSERT_EQ(pSummary->Count(), nStored + kHuts);
        View().OnEditUndo();
        ASSERT_EQ(pSummary->Count(), nStored);
        View().CollectGarbage();
        adInUse.push_back(testsupport::BytesInUse());
    }
    for (size_t i = 3; i < adInUse.size(); ++i)
        EXPECT_LE(adInUse[i] - adInUse[2], kTolerance) << "round " << i + 1;
}
