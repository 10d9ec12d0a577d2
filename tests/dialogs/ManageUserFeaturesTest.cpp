// The manage window on the scripted window system over the main view on the
// demo installation with a real store: status, toolbar and context menu,
// deletion of exactly the rows shown, photo paths, and the window's query
// and lifetime against the view's.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "dialogs/ChangePhotoPathDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ImportWriter.h"
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/Query.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::NewPoint;
using apptest::TFeature;
using platform::fake::CDialogWindow;

namespace {

class ManageFixture : public ::testing::Test {
protected:
    // The feature dialogs are filled and handed to the view only after the run has started,
    // because View() dereferences run.pView; every window the tests open then finds them in place.
    ManageFixture() : run(home)
    {
        run.Start();
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
    }
    OrografView& View() { return *run.pView; }
    platform::fake::CFakeWindowSystem& System() { return run.System(); }
    // Stores a point of the given type at an east offset through the view and returns the id the
    // stored feature then carries. A track also gets two path points; Store("Alpha Route",
    // eFeatureTrack, 900) gives points at (900, 0) and (1200, 200). The check is EXPECT rather
    // than ASSERT, so a failed store still returns an id.
    uint32_t Store(const char* p_szName, TFeatureType p_type = eFeatureHut, int p_nDEast = 0)
    {
        TFeature p = NewPoint(p_szName, p_nDEast, 0, p_type);
        if (p_type == eFeatureTrack) {
            p->AddPathPoint(apptest::DemoPoint(p_nDEast, 0));
            p->AddPathPoint(apptest::DemoPoint(p_nDEast + 300, 200));
        }
        EXPECT_TRUE(View().MaintainUserFeature(p.get()));
        return p->Id();
    }
    // Opens the window through the view's command, OK in the selection.
    ManageUserFeaturesDialog* Open(std::function<void(CDialogWindow&)> p_criteria = {})
    {
        // The modal answer is registered before Show so that the selection dialog Show brings up
        // is answered at once. The handler applies any criteria to that dialog and presses OK, and
        // the list then holds what the criteria chose, or every feature when there are none.
        System().ExpectModal(SelectUserFeaturesDialog::kLayout, [&](CDialogWindow& w) {
            if (p_criteria)
                p_criteria(w);
            w.Press("OnOk");
            return 0;
        });
        auto* pDialog = new ManageUserFeaturesDialog;
        pDialog->SetView(&View());
        pDialog->Show();
        return pDialog;
    }
    CDialogWindow& Window() { return *System().Window(ManageUserFeaturesDialog::kLayout); }
    platform::fake::CTable& Rows() { return Window().Rows("m_tv"); }
    std::vector<std::string> Names() { return Rows().Column("Name"); }
    // The index comes from std::find over the Name column, so a name that is not listed gives the
    // row count, one past the last row.
    int RowOf(const std::string& p_strName)
    {
        const std::vector<std::string> as = Names();
        return static_cast<int>(std::find(as.begin(), as.end(), p_strName) - as.begin());
    }
    // The user selects the rows of those names.
    void SelectNames(const std::vector<std::string>& p_astrNames)
    {
        // The indexes are sorted so the selection is given in row order, whatever order the names
        // are listed in. An empty list selects nothing, which is the first status case below.
        std::vector<int> ai;
        for (const std::string& str : p_astrNames)
            ai.push_back(RowOf(str));
        std::sort(ai.begin(), ai.end());
        Rows().UserSelects(ai);
    }
    void Close()
    {
        // RunDeferred lets the work that the close leaves behind finish before the test goes on or
        // ends.
        Window().Close();
        System().RunDeferred();
    }

    // Members are built in declaration order, so home exists before run(home) is constructed from
    // it.
    CAppHome home;
    CRun run;
};

}  // namespace

TEST_F(ManageFixture, TheWindowListsTheSelectionSortedByNameAndStatusFollowsTheSelection)
{
    Store("Syme Hut");
    Store("Kahui Hut");
    Store("Kahui Track", eFeatureTrack);
    Store("Alpha Route", eFeatureTrack, 900);
    // A navigation route goes through MaintainUserFeature directly, because Store adds path points
    // only for tracks.
    TFeature pRoute = NewPoint("Round trip", 0, 0, eFeatureNavigationRoute);
    ASSERT_TRUE(View().MaintainUserFeature(pRoute.get()));
    ManageUserFeaturesDialog* pDialog = Open();
    // The window starts sorted by name, whatever order the features were stored in.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha Route", "Kahui Hut", "Kahui Track", "Round trip", "Syme Hut"}));
    struct SCase {
        std::vector<std::string> astrSelected;
        const char* szStatus;
    };
    // The status counts the selection by kind, with huts counted as Points and a plural for counts
    // above one. For example, Kahui Hut, Syme Hut and Round trip give "2 Points 1 Navigation
    // route".
    const SCase aCases[] = {
        {{}, "Nothing selected"},
        {{"Kahui Hut"}, "Selected: 1 Point"},
        {{"Kahui Hut", "Syme Hut", "Round trip"}, "Selected: 2 Points 1 Navigation route"},
        {{"Kahui Track", "Alpha Route", "Syme Hut"}, "Selected: 1 Point 2 Tracks"},
    };
    for (const SCase& c : aCases) {
        SelectNames(c.astrSelected);
        EXPECT_EQ(Window().Label("m_scStatus")->Text(), c.szStatus);
    }
    // A header click sorts by it; again, the other way, also when the
    // column's name is spelt in another case (the rows read it so).
    Rows().UserClicksHeader("Type");
    // Hut sorts before Track, so the Type of row 0 shows which way the sort runs after each click.
    EXPECT_EQ(Rows().Cell("Type", 0), "Hut");
    Rows().UserClicksHeader("Type");
    EXPECT_EQ(Rows().Cell("Type", 0), "Track");
    Rows().UserClicksHeader("TYPE");
    EXPECT_EQ(Rows().Cell("Type", 0), "Hut");
    (void)pDialog;
    Close();
}

TEST_F(ManageFixture, ToolbarAndContextMenuFollowTheSelection)
{
    const uint32_t nHut = Store("Kahui Hut");
    Store("Kahui Track", eFeatureTrack);
    {
        // The hut is reloaded and given a URL and a photo path. That is what puts URL and Change
        // photo paths in its menu below, and neither appears for the track.
        TFeature p = TFeature(View().ObjectManager()->UserFeatureFactory(nHut));
        p->SetUrl("https://example.org/kahui");
        p->PhotoPaths()->AddString("/photos/kahui.jpg");
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
    }
    ManageUserFeaturesDialog* pDialog = Open();
    platform::fake::CToolbar* pToolbar = Window().FakeToolbar("m_tb");
    ASSERT_TRUE(pToolbar);
    EXPECT_EQ(pToolbar->Identifiers(),
              (std::vector<std::string>{"Add more", "Exclude", "Select all", "Go to", "URL", "Properties", "Delete",
                                        "Export to file", "Export to GPS", "Email Gpx file", "Track profiles"}));
    // Gives one character per toolbar item, in the order of the identifiers above. In
    // "11110111111" for the track, for example, the fifth item, URL, is off and the last, Track
    // profiles, is on.
    auto Enabled = [&] {
        std::string str;
        for (const platform::SToolbarItem& item : pToolbar->aItems)
            str += item.bEnabled ? "1" : "0";
        return str;
    };
    auto Menu = [&] {
        std::vector<std::string> as;
        // Separators show as "-", so the expected lists give the menu's grouping as well as its
        // titles.
        for (const platform::SMenuItem& item : pDialog->ContextMenu())
            as.push_back(item.bSeparator ? "-" : item.strTitle);
        return as;
    };
    struct SCase {
        std::vector<std::string> astrSelected;
        const char* szEnabled;
        std::vector<std::string> astrMenu;
    };
    // With nothing selected, only Add more, Exclude and Select all are on. Go to and URL need a
    // single feature, and Track profiles needs tracks alone: both rows selected give
    // "11100111110".
    const SCase aCases[] = {
        {{}, "11100000000", {"Select all"}},
        {{"Kahui Hut"},
         "11111111110",
         {"Go to", "URL", "Properties", "Delete", "-", "Export to GPS", "Export to file", "Email as Gpx file", "-",
          "Change photo paths", "Select all"}},
        {{"Kahui Track"},
         "11110111111",
         {"Go to", "Properties", "Delete", "-", "Export to GPS", "Export to file", "Email as Gpx file",
          "Track profiles", "-", "Select all"}},
        {{"Kahui Hut", "Kahui Track"},
         "11100111110",
         {"Properties", "Delete", "-", "Export to GPS", "Export to file", "Email as Gpx file", "-",
          "Change photo paths", "Select all"}},
    };
    for (const SCase& c : aCases) {
        SelectNames(c.astrSelected);
        SCOPED_TRACE(c.szEnabled);
        EXPECT_EQ(Enabled(), c.szEnabled);
        EXPECT_EQ(Menu(), c.astrMenu);
    }
    // A right click on a row outside the selection selects it alone; on a
    // selected row it keeps the selection.
    Rows().UserSelects({0, 1});
    // An empty answer picks no menu item. The selection seen afterwards is therefore the right
    // click's alone, and row 1 was already selected.
    System().menus.ExpectPopUp("");
    Rows().UserRightClicks(1);
    EXPECT_EQ(Rows().SelectedRows(), (std::vector<int>{0, 1}));
    Rows().UserSelects({0});
    // Row 1 lies outside the selection {0}, so the click selects it alone. The menu then picks
    // Select all, which is why both rows end up selected.
    System().menus.ExpectPopUp("OnSelectAll:");
    Rows().UserRightClicks(1);
    EXPECT_EQ(Rows().SelectedRows(), (std::vector<int>{0, 1}));
    // Exclude everything: an empty table, only "Add more" left.
    System().ExpectModal(SelectUserFeaturesDialog::kLayout, [&](CDialogWindow& w) {
        w.Press("OnOk");
        return 0;
    });
    // The exclusion's selection has no criteria, so it takes every listed feature and leaves the
    // table empty.
    pDialog->Command("OnFeaturesExcludeMore:");
    EXPECT_EQ(Rows().NumberOfRows(), 0);
    // On an empty table, only Add more stays on; even Select all goes off.
    EXPECT_EQ(Enabled(), "10000000000");
    Close();
}

TEST_F(ManageFixture, DeleteTakesExactlyTheRowsShownAfterAFeatureWentOnTheMap)
{
    std::vector<uint32_t> an;
    for (const char* sz : {"A Hut", "B Hut", "C Hut", "D Hut", "E Hut"})
        an.push_back(Store(sz));
    Open();
    ASSERT_EQ(Names(), (std::vector<std::string>{"A Hut", "B Hut", "C Hut", "D Hut", "E Hut"}));
    // Rows B and D selected; A goes on the map while the window is open.
    Rows().UserSelects({1, 3});
    // The deletion goes through the view, not the window, while the window is open with its
    // selection.
    std::unique_ptr<CDatabaseObjectCollection> pGone(View().ObjectManager()->NewUserFeatureCollection());
    pGone->AddDefinition(an[0]);
    ASSERT_TRUE(View().DeleteUserFeatures(pGone.get()));
    // Its row goes; B and D stay selected at their new places.
    ASSERT_EQ(Names(), (std::vector<std::string>{"B Hut", "C Hut", "D Hut", "E Hut"}));
    // B and D were rows 1 and 3; with A gone they move to rows 0 and 2 and stay selected.
    EXPECT_EQ(Rows().SelectedRows(), (std::vector<int>{0, 2}));
    // Button 0 answers the delete confirmation. The right click on row 0 lands inside the
    // selection, so the menu's delete acts on B and D.
    System().alerts.Expect(0);
    System().menus.ExpectPopUp("OnDeleteUserFeatures:");
    Rows().UserRightClicks(0);
    EXPECT_EQ(run.Alerts().back().strMessage, "Would you like to delete 2 user features");
    // The store itself keeps only the rows not deleted, read straight from the database file.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures ORDER BY Name"), "C Hut\nE Hut\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"C Hut", "E Hut"}));
    // There are two undo items: the view's deletion of A and the window's deletion of B and D.
    EXPECT_EQ(View().UndoStack()->Count(), 2);
    Close();
}

// The list follows the store whatever changes it: an undo of the window's
// own delete brings the rows back, an edit made elsewhere and its undo show
// their values.
TEST_F(ManageFixture, TheListFollowsUndoAndChangesMadeOutsideIt)
{
    std::vector<uint32_t> an;
    for (const char* sz : {"A Hut", "B Hut", "C Hut"})
        an.push_back(Store(sz));
    ManageUserFeaturesDialog* pDialog = Open();
    Rows().UserSelects({0, 1, 2});
    System().alerts.Expect(0);
    // The command works on the selection of all three rows after the confirmation is answered with
    // button 0.
    pDialog->Command("OnDeleteUserFeatures:");
    ASSERT_EQ(Rows().NumberOfRows(), 0);
    View().OnEditUndo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut", "B Hut", "C Hut"}));
    platform::fake::CToolbar* pToolbar = Window().FakeToolbar("m_tb");
    ASSERT_TRUE(pToolbar);
    // Once the undo brings the rows back, Select all is enabled again, as it was not on the empty
    // table.
    for (const platform::SToolbarItem& item : pToolbar->aItems)
        if (item.strIdentifier == "Select all")
            EXPECT_TRUE(item.bEnabled);

    // A change of several features under one undo item, and its undo.
    std::unique_ptr<CDatabaseObjectCollection> pChanged(View().ObjectManager()->NewUserFeatureCollection());
    pChanged->AddDefinition(an[1]);
    ASSERT_TRUE(View().ChangeUserFeatures(pChanged.get(), "Bulk edit", emrBulkEdit, [&] {
        static_cast<CUserFeature*>(pChanged->Item(0))->SetName("Renamed Hut");
    }));
    // The renamed feature moves to the end because the list stays sorted by name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut", "C Hut", "Renamed Hut"}));
    View().OnEditUndo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut", "B Hut", "C Hut"}));

    // An undo of a change of many features refreshes a window once, not once
    // a feature: with thousands listed, a refresh a feature would hang it.
    struct CCounting : IManageUserFeaturesDialog {
        void SetView(OrografView*) override {}
        void Show() override {}
        void ShowNearby(CWorldPoint, int) override {}
        void FeaturesChanged() override { ++nChanged; }
        int nChanged = 0;
    } counting;
    View().AddManageWindow(&counting);
    std::unique_ptr<CDatabaseObjectCollection> pAll(View().ObjectManager()->NewUserFeatureCollection());
    for (uint32_t nId : an)
        pAll->AddDefinition(nId);
    ASSERT_TRUE(View().ChangeUserFeatures(pAll.get(), "Bulk edit", emrBulkEdit, [&] {
        for (int i = 0; i < pAll->Count(); ++i)
            static_cast<CUserFeature*>(pAll->Item(i))->SetGroup1("Renamed");
    }));
    // The count is reset after the change so that only the undo, and then the redo, are counted.
    counting.nChanged = 0;
    View().OnEditUndo();
    EXPECT_EQ(counting.nChanged, 1);
    counting.nChanged = 0;
    View().OnEditRedo();
    EXPECT_EQ(counting.nChanged, 1);
    // The stub is a local of this test, so it is removed from the view before the test ends and
    // the view keeps no pointer to it.
    View().RemoveManageWindow(&counting);
    // The undone and redone change touched only Group1, so the names are as before.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut", "B Hut", "C Hut"}));
    Close();
}

// Features stored while the window is open join its list when its choice
// takes them: an import, a point made elsewhere; the import's undo takes
// the row away and its redo brings it back.
TEST_F(ManageFixture, NewFeaturesJoinTheListWhenItsChoiceTakesThem)
{
    Store("A Hut");
    auto Import = [this](const char* p_szName, int p_nDEast) {
        TFeature p = NewPoint(p_szName, p_nDEast);
        // Each import writes one point and checks that it was counted as new.
        EXPECT_EQ(SImportWriter().Run(View(), {p.get()}).nNew, 1);
    };
    // No criteria: every feature.
    Open();
    Import("Imported Hut", 500);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut", "Imported Hut"}));
    View().OnEditUndo();
    // The import's undo removes the imported row even though the window never asked for it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut"}));
    View().OnEditRedo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut", "Imported Hut"}));
    Close();

    // Names with "Hut", then those with "Low" excluded.
    ManageUserFeaturesDialog* pDialog = Open([](CDialogWindow& w) { w.Text("m_tfName").SetText("Hut"); });
    // The exclusion's own selection asks for names with "Low". With the window's "Hut" criteria,
    // later features must contain "Hut" and must not contain "Low".
    System().ExpectModal(SelectUserFeaturesDialog::kLayout, [](CDialogWindow& w) {
        w.Text("m_tfName").SetText("Low");
        w.Press("OnOk");
        return 0;
    });
    pDialog->Command("OnFeaturesExcludeMore:");
    Import("Spring", 600);
    Import("Top Hut", 700);
    Store("Low Hut", eFeatureHut, 800);
    Store("Mid Hut", eFeatureHut, 900);
    // A Hut and Imported Hut were already in the store. Spring has no "Hut" and Low Hut is
    // excluded, so only Mid Hut and Top Hut join, in name order.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A Hut", "Imported Hut", "Mid Hut", "Top Hut"}));
    Close();
}

TEST_F(ManageFixture, PhotoPathsChangeAtFolderBoundariesOnlyAndARefusalChangesNothing)
{
    struct SCase {
        const char* szPath;
        const char* szOld;
        const char* szNew;
        const char* szResult;  // null: not under the old folder
    };
    // A path is changed only where the old folder ends at a folder boundary, and the match is
    // case-sensitive. A trailing slash on either folder gives the same result, and a path equal to
    // the folder becomes the new folder. An empty old folder matches nothing.
    const SCase aCases[] = {
        {"/a/Photos/x.jpg", "/a/Photos", "/b/Pics", "/b/Pics/x.jpg"},
        {"/a/Photos/x.jpg", "/a/Photos/", "/b/", "/b/x.jpg"},
        {"/a/Photos", "/a/Photos", "/b", "/b"},
        {"/a/Photos2019/x.jpg", "/a/Photos", "/b", nullptr},
        {"/a/photos/x.jpg", "/a/Photos", "/b", nullptr},
        {"/a/Photos/x.jpg", "", "/b", nullptr},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szPath + std::string(" under ") + c.szOld);
        const std::optional<std::string> str = ManageUserFeaturesDialog::RewritePhotoPath(c.szPath, c.szOld, c.szNew);
        EXPECT_EQ(str.has_value(), c.szResult != nullptr);
        // The value is compared only when both sides expect one, so a wrong has_value is reported
        // once.
        if (str && c.szResult) {
            EXPECT_EQ(*str, c.szResult);
        }
    }
    std::vector<uint32_t> an;
    for (int i = 0; i < 8; ++i) {
        TFeature p = NewPoint(("Hut " + std::to_string(i)).c_str(), i * 100);
        // Each hut has one path under /a/Photos and one under /a/Photos2019. The rewrite should
        // change exactly one path per hut, eight in all.
        p->PhotoPaths()->AddString(("/a/Photos/" + std::to_string(i) + ".jpg").c_str());
        p->PhotoPaths()->AddString("/a/Photos2019/y.jpg");
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
        an.push_back(p->Id());
    }
    // A redo item the refused command must leave.
    TFeature pExtra = NewPoint("Extra");
    // The item is pushed before the store and given the addition, then undone, which leaves
    // exactly one item on the redo stack.
    CUndoItem* pItem = View().PushFeatureUndoItem(pExtra.get(), emrNew);
    ASSERT_TRUE(View().MaintainUserFeature(pExtra.get()));
    pItem->AddAddition(pExtra.get());
    View().OnEditUndo();
    ManageUserFeaturesDialog* pDialog = Open();
    auto Rewrite = [&] {
        System().ExpectModal(ChangePhotoPathDialog::kLayout, [&](CDialogWindow& w) {
            w.Text("m_tfOldPath").SetText("/a/Photos");
            w.Text("m_tfNewPath").SetText("/b/Pics");
            w.Press("OnOk");
            return 0;
        });
        System().alerts.Expect(0);
        pDialog->Command("OnSelectAll:");
        pDialog->Command("OnChangePhotoPath:");
    };
    // The trigger aborts the write of the seventh hut, so the rewrite fails part way through the
    // eight features.
    featuretest::Sqlite3(home.StoreFile(), "CREATE TRIGGER refuse BEFORE INSERT ON UserFeatures WHEN NEW.Id = " +
                                               std::to_string(an[6]) + " BEGIN SELECT RAISE(ABORT, 'no'); END;");
    const std::string strBefore = apptest::Dump(home);
    const size_t nAlerts = run.Alerts().size();
    Rewrite();
    ASSERT_EQ(run.Alerts().size(), nAlerts + 1);
    EXPECT_EQ(run.Alerts().back().strTitle, "Error");
    // After the failure, the store, the undo stack and the redo stack are as before. Even the
    // earlier huts, such as an[2], keep their old paths.
    EXPECT_EQ(apptest::Dump(home), strBefore);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(View().RedoStack()->Count(), 1);
    EXPECT_STREQ(TFeature(View().ObjectManager()->UserFeatureFactory(an[2]))->PhotoPaths()->GetAtConst(0),
                 "/a/Photos/2.jpg");
    // Without the trigger, the same rewrite succeeds: eight paths change and each /a/Photos2019
    // path is left alone.
    featuretest::Sqlite3(home.StoreFile(), "DROP TRIGGER refuse;");
    Rewrite();
    EXPECT_EQ(run.Alerts().back().strMessage, "8 photo path(s) changed");
    TFeature p = TFeature(View().ObjectManager()->UserFeatureFactory(an[2]));
    EXPECT_STREQ(p->PhotoPaths()->GetAtConst(0), "/b/Pics/2.jpg");
    EXPECT_STREQ(p->PhotoPaths()->GetAtConst(1), "/a/Photos2019/y.jpg");
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    View().OnEditUndo();
    // One undo restores the whole rewrite, so the store's dump matches the one taken before it.
    EXPECT_EQ(apptest::Dump(home), strBefore);
    Close();
}

TEST_F(ManageFixture, TheWindowLetsGoOfItsQueryAndOutlivesNoStore)
{
    Store("Kahui Hut");
    CMemoryTable* pTable = View().UserFeatureMemoryTable();
    // The pool count is taken before any window opens. It must be the same after fifty open and
    // close cycles, so each window gives up its query when it closes.
    const int nPool = pTable->PoolCount();
    for (int i = 0; i < 50; ++i) {
        Open();
        Close();
    }
    EXPECT_EQ(pTable->PoolCount(), nPool);
    // A cancelled selection opens nothing and frees the controller.
    System().ExpectModal(SelectUserFeaturesDialog::kLayout, [&](CDialogWindow& w) {
        w.Press("OnCancel");
        return 0;
    });
    // The test does not delete the controller. After the cancel and the deferred work, the pool
    // count shows that it holds no query.
    auto* pCancelled = new ManageUserFeaturesDialog;
    pCancelled->SetView(&View());
    pCancelled->Show();
    System().RunDeferred();
    EXPECT_EQ(pTable->PoolCount(), nPool);
    // A change of the database folder while a window is open.
    Open();
    testsupport::CTempFolder other;
    // The database path is moved to an empty folder and the view restarts while a window is open.
    // The new table must start with no pooled query.
    View().Options()->SetDatabasePath(other.Path().c_str());
    View().SaveOptions();
    View().Restart();
    System().RunDeferred();
    EXPECT_EQ(View().UserFeatureMemoryTable()->PoolCount(), 0);
    // And the program ending with one open.
    Open();
    // The view is destroyed with a window still open, and the deferred work then runs after it.
    run.pView.reset();
    System().RunDeferred();
}
