// The bulk edit dialog on the scripted window system over the main view and a
// real store: what each control starts at for a set of features, what OK
// changes (and leaves), exactly the chosen rows rewritten as one undo step,
// and a refused store changing nothing at all.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OrografUtilities.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "display/BaseOrografViewPort.h"
#include "display/ViewportFeatures.h"
#include "dialogs/BulkUserFeaturesDialog.h"
#include "dialogs/DialogsWiring.h"
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/StringLists.h"
#include "gps/records/GpsSymbols.h"
#include "platform/ui/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <functional>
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

// The dialog's own marker text. A control shows it when the features disagree on that value, and
// typing it back leaves the value as each feature stored it.
constexpr const char* kMarker = BulkUserFeaturesDialog::kDontChange;

// Selects the first item whose title matches exactly. When no title matches, it records a
// non-fatal failure and leaves the selection as it was, so the case goes on and fails at its later
// checks.
void Choose(CDialogWindow& p_w, const std::string& p_strChoice, const std::string& p_strTitle)
{
    platform::fake::CChoice& choice = p_w.Choices(p_strChoice);
    for (int i = 0; i < choice.Count(); ++i)
        if (choice.ItemTitle(i) == p_strTitle) {
            choice.SelectIndex(i);
            return;
        }
    ADD_FAILURE() << p_strTitle << " is not in " << p_strChoice;
}

// A negative selected index means nothing is chosen, and then this gives the empty string rather
// than reading an item.
std::string Chosen(CDialogWindow& p_w, const std::string& p_strChoice)
{
    platform::fake::CChoice& choice = p_w.Choices(p_strChoice);
    return choice.SelectedIndex() >= 0 ? choice.ItemTitle(choice.SelectedIndex()) : "";
}

// Each test gets a fresh home and a started run. home must stay declared before run, because run
// is built from it and members are initialised in declaration order.
class BulkFixture : public ::testing::Test {
protected:
    BulkFixture() : run(home)
    {
        // The run is started before the view is used, because View dereferences run.pView, and the
        // dialog wiring below goes through it.
        run.Start();
        SFeatureDialogs dialogs;
        FillFeatureDialogs(dialogs);
        View().SetFeatureDialogs(dialogs);
    }
    OrografView& View() { return *run.pView; }
    platform::fake::CFakeWindowSystem& System() { return run.System(); }
    // Stores one new feature of the given kind and returns its id, which Stored later uses to read
    // it back. The setter is optional, and an empty function leaves the feature as NewPoint made
    // it.
    uint32_t Store(const std::string& p_strName, TFeatureType p_type, const std::function<void(CUserFeature*)>& p_set)
    {
        TFeature p = NewPoint(p_strName.c_str(), 0, 0, p_type);
        // Kinds that can be drawn get a two-point path, from demo offset (0,0) to (300,200), so
        // that tracks and routes have a line to style.
        if (p->CanDraw()) {
            p->AddPathPoint(apptest::DemoPoint(0, 0));
            p->AddPathPoint(apptest::DemoPoint(300, 200));
        }
        if (p_set)
            p_set(p.get());
        EXPECT_TRUE(View().MaintainUserFeature(p.get()));
        return p->Id();
    }
    // Reads the feature back through the object manager's factory, so checks see what the cache
    // and the store hold rather than the instance that was saved.
    TFeature Stored(uint32_t p_nId) { return TFeature(View().ObjectManager()->UserFeatureFactory(p_nId)); }
    // Runs the dialog over those features as the manage window does.
    void RunBulk(const std::vector<uint32_t>& p_anIds, const std::function<void(CDialogWindow&)>& p_script)
    {
        // The collection starts as bare ids and is loaded before the dialog is given it, so the
        // dialog's preset values come from the stored features.
        std::unique_ptr<CDatabaseObjectCollection> c(View().ObjectManager()->NewUserFeatureCollection());
        for (uint32_t n : p_anIds)
            c->AddDefinition(n);
        c->Load(0, -1);
        BulkUserFeaturesDialog dialog;
        dialog.SetView(&View());
        dialog.SetUserFeatures(c.get());
        // The script has to be registered before DoModal opens the layout. It runs as the dialog's
        // modal body, and the 0 it returns is the modal result.
        System().ExpectModal(BulkUserFeaturesDialog::kLayout, [&](CDialogWindow& w) {
            p_script(w);
            return 0;
        });
        dialog.DoModal(BulkUserFeaturesDialog::kLayout, nullptr);
    }

    CAppHome home;
    CRun run;
};

}  // namespace

TEST_F(BulkFixture, ControlsStartAtTheSharedValueOrTheMarkerAndOkAppliesOnlyWhatWasChanged)
{
    using FSet = std::function<void(CUserFeature*)>;
    struct SFeature {
        TFeatureType type;
        FSet set;
    };
    struct SCase {
        const char* szName;
        std::vector<SFeature> aFeatures;
        std::function<void(CDialogWindow&)> script;  // checks the presets, edits, presses OK
        std::function<void(const std::vector<TFeature>&)> check;
    };
    // Every feature gets the same symbol, agsSymbols[3], but its own proximity. The symbol combo
    // therefore shows the shared name, while the proximity field shows the marker.
    auto Symbol = [](int p_nProximity) {
        return [p_nProximity](CUserFeature* p) {
            p->SetSymbol(agsSymbols[3].nCode);
            p->SetGPSProximity(p_nProximity);
        };
    };
    auto Style = [](ELineStyle p_style) { return [p_style](CUserFeature* p) { p->SetLineStyle(p_style); }; };
    const char* const aszPointControls[] = {"m_combGPSSymbol", "m_tfGPSProximity"};
    const char* const aszTrackControls[] = {"m_popupGPSColor", "m_tfFlyPitchAngle", "m_tfFlySpeed", "m_tfFlyClearance",
                                            "m_popupLineStyle"};
    const SCase aCases[] = {
        {"three points, one symbol, three proximities",
         {{eFeatureHut, Symbol(10)}, {eFeatureHut, Symbol(20)}, {eFeatureCampSite, Symbol(30)}},
         [&](CDialogWindow& w) {
             EXPECT_EQ(w.Combo("m_combGPSSymbol").Text(), agsSymbols[3].szName);
             EXPECT_EQ(w.Text("m_tfGPSProximity").Text(), kMarker);
             EXPECT_EQ(Chosen(w, "m_popupType"), kMarker);
             // Three point kinds share nine type choices. A track and a point share only the
             // marker (1), and two tracks give 3.
             EXPECT_EQ(w.Choices("m_popupType").Count(), 9);  // the marker and the eight point types
             for (const char* sz : aszTrackControls)
                 EXPECT_FALSE(w.IsControlEnabled(sz)) << sz;
             for (const char* sz : aszPointControls)
                 EXPECT_TRUE(w.IsControlEnabled(sz)) << sz;
             // After OK, the cleared proximity reaches all three features as 0. The type, left at
             // the marker, keeps the camp site a camp site.
             w.Text("m_tfGPSProximity").SetText("");  // empty stores 0
             w.Press("OnOk");
         },
         [](const std::vector<TFeature>& a) {
             for (const TFeature& p : a) {
                 EXPECT_EQ(p->GPSProximity(), 0);
                 EXPECT_EQ(p->Symbol(), agsSymbols[3].nCode);
             }
             EXPECT_EQ(a[2]->Type(), eFeatureCampSite);
         }},
        {"a track and a point",
         {{eFeatureTrack, Style(eLineStyleThick)}, {eFeatureHut, Symbol(40)}},
         [&](CDialogWindow& w) {
             // When the kinds are mixed, every kind-specific control is disabled, and OK still
             // keeps each feature's own style, type and proximity.
             EXPECT_EQ(w.Choices("m_popupType").Count(), 1);
             for (const char* sz : aszTrackControls)
                 EXPECT_FALSE(w.IsControlEnabled(sz)) << sz;
             for (const char* sz : aszPointControls)
                 EXPECT_FALSE(w.IsControlEnabled(sz)) << sz;
             EXPECT_EQ(Chosen(w, "m_popupLineStyle"), kMarker);
             EXPECT_EQ(w.Text("m_tfGPSProximity").Text(), kMarker);
             w.Press("OnOk");
         },
         [](const std::vector<TFeature>& a) {
             EXPECT_EQ(a[0]->LineStyle(), eLineStyleThick);
             EXPECT_EQ(a[0]->Type(), eFeatureTrack);
             EXPECT_EQ(a[1]->GPSProximity(), 40);
             EXPECT_EQ(a[1]->Type(), eFeatureHut);
         }},
        {"two tracks, thin and thick, made thick dashed",
         {{eFeatureTrack, Style(eLineStyleThin)}, {eFeatureTrack, Style(eLineStyleThick)}},
         [&](CDialogWindow& w) {
             // Thin and thick styles disagree, so the style choice starts at the marker. Choosing
             // "Thick dashed" then writes that one style to both tracks.
             EXPECT_EQ(Chosen(w, "m_popupLineStyle"), kMarker);
             EXPECT_EQ(w.Choices("m_popupType").Count(), 3);
             EXPECT_EQ(w.Choices("m_popupGPSColor").ItemTitle(1), "Black");
             EXPECT_EQ(w.Choices("m_popupGPSColor").ItemTitle(17), "Yellow");
             Choose(w, "m_popupLineStyle", "Thick dashed");
             w.Press("OnOk");
         },
         [](const std::vector<TFeature>& a) {
             EXPECT_EQ(a[0]->LineStyle(), eLineStyleThickDashed);
             EXPECT_EQ(a[1]->LineStyle(), eLineStyleThickDashed);
         }},
        {"two tracks, the style left at the marker",
         {{eFeatureTrack, Style(eLineStyleThin)}, {eFeatureTrack, Style(eLineStyleThick)}},
         [&](CDialogWindow& w) { w.Press("OnOk"); },
         [](const std::vector<TFeature>& a) {
             EXPECT_EQ(a[0]->LineStyle(), eLineStyleThin);
             EXPECT_EQ(a[1]->LineStyle(), eLineStyleThick);
         }},
        {"a mixed box keeps each flag; a box turned on sets it on all",
         {{eFeatureHut, [](CUserFeature* p) { p->SetHideOnScreen(true); }},
          {eFeatureHut, [](CUserFeature* p) { p->SetHideOnPrintout(true); }}},
         [&](CDialogWindow& w) {
             // The first hut hides on screen only and the second on printout only. Both boxes
             // therefore start mixed, while the unset name box does not.
             EXPECT_TRUE(w.CheckBox("m_chkHideOnScreen").IsMixed());
             EXPECT_TRUE(w.CheckBox("m_chkHideOnPrintOut").IsMixed());
             EXPECT_FALSE(w.CheckBox("m_chkDontShowNameOnMap").IsMixed());
             w.CheckBox("m_chkHideOnPrintOut").SetChecked(true);
             w.Press("OnOk");
         },
         [](const std::vector<TFeature>& a) {
             EXPECT_TRUE(a[0]->HideOnScreen());
             EXPECT_FALSE(a[1]->HideOnScreen());
             EXPECT_TRUE(a[0]->HideOnPrintout());
             EXPECT_TRUE(a[1]->HideOnPrintout());
         }},
        {"a clear well changes no colour; an opaque one sets all (the top byte is transparency)",
         {{eFeatureHut, [](CUserFeature* p) { p->SetFontColor(0x00112233); p->SetTrackColor(0x00000001); }},
          {eFeatureHut, [](CUserFeature* p) { p->SetFontColor(0x00445566); p->SetTrackColor(0x00000001); }}},
         [&](CDialogWindow& w) {
             // The text colours differ, so the text well shows clear (alpha 0). The shared track
             // colour 0x00000001 shows opaque. Picking green writes 0x0000FF00 to both tracks and
             // leaves each font colour as it was.
             EXPECT_EQ(w.Well("m_cwTextColor").Color().a, 0);
             EXPECT_NE(w.Well("m_cwColor").Color().a, 0);
             w.Well("m_cwColor").Pick(OrografUtilities::ColorFromArgb(0x0000FF00));
             w.Press("OnOk");
         },
         [](const std::vector<TFeature>& a) {
             EXPECT_EQ(a[0]->FontColor(), 0x00112233u);
             EXPECT_EQ(a[1]->FontColor(), 0x00445566u);
             EXPECT_EQ(a[0]->TrackColor(), 0x0000FF00u);
             EXPECT_EQ(a[1]->TrackColor(), 0x0000FF00u);
         }},
        {"an all-bits colour shared by all shows as different",
         {{eFeatureHut, [](CUserFeature* p) { p->SetFontColor(kColorNotSet); }},
          {eFeatureHut, [](CUserFeature* p) { p->SetFontColor(kColorNotSet); }}},
         [&](CDialogWindow& w) {
             // kColorNotSet shows as a clear well even though both features share it, and OK
             // leaves it stored.
             EXPECT_EQ(w.Well("m_cwTextColor").Color().a, 0);
             w.Press("OnOk");
         },
         [](const std::vector<TFeature>& a) { EXPECT_EQ(a[0]->FontColor(), kColorNotSet); }},
        {"short names remade with each kind's limit, descriptions cleared, groups set",
         {{eFeatureHut, [](CUserFeature* p) { p->SetDescription("d"); p->SetGroup1("Huts"); }},
          {eFeatureTrack, [](CUserFeature* p) { p->SetGroup1("huts"); }},
          {eFeatureNavigationRoute, {}}},
         [&](CDialogWindow& w) {
             // "Huts" and "huts" differ only in case, yet Group 1 shows the marker. After OK, each
             // feature keeps its own Group 1, while Group 2 becomes "Trip" on all three.
             EXPECT_EQ(w.Combo("m_combGroup1").Text(), kMarker);  // groups compare exactly
             w.CheckBox("m_chkRemakeShortName").SetChecked(true);
             w.CheckBox("m_chkClearDescriptions").SetChecked(true);
             w.Combo("m_combGroup2").SetText("Trip");
             w.Press("OnOk");
         },
         [this](const std::vector<TFeature>& a) {
             COrografOptions* popt = View().Options();
             // The limits are listed in the order the case stores its features: hut, track, route.
             // Each feature's short name must match MakeShortName with its own kind's limit.
             const int anLimits[] = {popt->MaxPointName(), popt->MaxTrackName(), popt->MaxRouteName()};
             for (size_t i = 0; i < a.size(); ++i) {
                 std::unique_ptr<CAsciiString> pstr(
                     CUserFeature::MakeShortName(a[i]->Name(), anLimits[i], popt->GPSExtendedCharSet()));
                 EXPECT_STREQ(a[i]->ShortName(), static_cast<const char*>(*pstr)) << i;
                 EXPECT_STREQ(a[i]->Description(), "");
                 EXPECT_STREQ(a[i]->Group2(), "Trip");
             }
             EXPECT_STREQ(a[0]->Group1(), "Huts");
             EXPECT_STREQ(a[1]->Group1(), "huts");
         }},
        {"a text height at the marker passes; 15 is refused",
         {{eFeatureHut, [](CUserFeature* p) { p->SetFontSize(30); }},
          {eFeatureHut, [](CUserFeature* p) { p->SetFontSize(40); }}},
         [&](CDialogWindow& w) {
             EXPECT_EQ(w.Text("m_tfTextHeight").Text(), kMarker);
             // A height of 15 is below the allowed 20 to 1000, so OK raises the scripted error
             // dialog and the bulk dialog stays open. Putting the marker back lets the second OK
             // pass and leaves 30 and 40 stored.
             w.Text("m_tfTextHeight").SetText("15");
             std::string strMessage;
             System().ExpectModal("MessageDialog", [&](CDialogWindow& m) {
                 strMessage = m.Title() + ": " + m.Label("m_tfMessage")->Text();
                 m.Press("OnOk");
                 return 0;
             });
             w.Press("OnOk");
             EXPECT_EQ(strMessage, "Error: Integer value between 20 and 1000 is required");
             w.Text("m_tfTextHeight").SetText(kMarker);
             w.Press("OnOk");
         },
         [](const std::vector<TFeature>& a) {
             EXPECT_EQ(a[0]->FontSize(), 30);
             EXPECT_EQ(a[1]->FontSize(), 40);
         }},
    };
    // The serial gives each stored feature a name that no earlier case used, so the features of
    // one case never collide with another's.
    int nSerial = 0;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        std::vector<uint32_t> an;
        for (const SFeature& f : c.aFeatures)
            an.push_back(Store("Feature number " + std::to_string(++nSerial), f.type, f.set));
        const std::string strBefore = apptest::Dump(home);
        const int nUndo = View().UndoStack()->Count();
        RunBulk(an, c.script);
        std::vector<TFeature> a;
        for (uint32_t n : an)
            a.push_back(Stored(n));
        c.check(a);
        // One undo step when OK changed the store, which puts every feature
        // back as stored before; none when it changed nothing.
        const bool bChanged = apptest::Dump(home) != strBefore;
        // Only an OK that altered the store pushes exactly one undo item. Undoing it must restore
        // the dump taken before the dialog, so no case leaves changes behind for the next.
        ASSERT_EQ(View().UndoStack()->Count(), nUndo + (bChanged ? 1 : 0));
        if (bChanged)
            View().OnEditUndo();
        EXPECT_EQ(apptest::Dump(home), strBefore);
    }
}

TEST_F(BulkFixture, PropertiesOnSeveralRowsRewritesExactlyTheChosenRowsAsOneUndoStepOrNothing)
{
    std::vector<uint32_t> an;
    for (int i = 0; i < 9; ++i)
        an.push_back(Store("Hut " + std::to_string(i), eFeatureHut, {}));
    // A redo item that a refused edit must leave.
    TFeature pExtra = NewPoint("Extra");
    CUndoItem* pItem = View().PushFeatureUndoItem(pExtra.get(), emrNew);
    ASSERT_TRUE(View().MaintainUserFeature(pExtra.get()));
    pItem->AddAddition(pExtra.get());
    View().OnEditUndo();
    ASSERT_EQ(View().RedoStack()->Count(), 1);

    // The select dialog's script is registered before the manage window is shown, and it accepts
    // with OK.
    System().ExpectModal(SelectUserFeaturesDialog::kLayout, [](CDialogWindow& w) {
        w.Press("OnOk");
        return 0;
    });
    auto* pManage = new ManageUserFeaturesDialog;
    pManage->SetView(&View());
    pManage->Show();
    CDialogWindow& window = *System().Window(ManageUserFeaturesDialog::kLayout);
    // Rows sorted by name: "Hut 0" .. "Hut 8"; choose 1, 4, 6 and 7.
    const std::vector<int> aiChosen = {1, 4, 6, 7};
    // Selects rows 1, 4, 6 and 7 and sets the bulk script: height 77 and hidden on screen. The
    // manage window's Properties command then runs the bulk dialog over those rows.
    auto Edit = [&] {
        window.Rows("m_tv").UserSelects(aiChosen);
        System().ExpectModal(BulkUserFeaturesDialog::kLayout, [](CDialogWindow& w) {
            w.Text("m_tfTextHeight").SetText("77");
            w.CheckBox("m_chkHideOnScreen").SetChecked(true);
            w.Press("OnOk");
            return 0;
        });
        pManage->Command("OnProperties:");
    };
    // The raw attribute blob of every row, as hex, one "id|hex" line per row in id order, taken
    // straight from the store file with the sqlite3 shell.
    auto Blobs = [&] {
        return featuretest::Sqlite3(home.StoreFile(), "SELECT Id, hex(Attributes) FROM UserFeatures ORDER BY Id");
    };
    // The view holds what the cache hands out (the edit's and the undo's
    // instances, never those they replaced); every hut is in view.
    auto ViewHoldsTheCached = [&] {
        IViewportFeatureCollection* pShown = View().ViewPort()->UserFeatureCollection();
        for (uint32_t n : an) {
            const int i = pShown->IndexOf(n);
            ASSERT_GE(i, 0) << n;
            EXPECT_EQ(pShown->Feature(i), static_cast<IViewportFeature*>(Stored(n).get())) << n;
        }
    };
    // One entry per hut, such as "77h" for height 77 hidden on screen or "30-" for one that is not
    // hidden.
    auto Features = [&] {
        std::vector<std::string> astr;
        for (uint32_t n : an) {
            TFeature p = Stored(n);
            astr.push_back(std::to_string(p->FontSize()) + (p->HideOnScreen() ? "h" : "-"));
        }
        return astr;
    };

    // The store refuses the seventh feature ("Hut 6"): nothing changes, one alert.
    featuretest::Sqlite3(home.StoreFile(), "CREATE TRIGGER refuse BEFORE INSERT ON UserFeatures WHEN NEW.Id = " +
                                               std::to_string(an[6]) + " BEGIN SELECT RAISE(ABORT, 'no'); END;");
    const std::string strDump = apptest::Dump(home);
    const std::vector<std::string> astrSummary = apptest::FreshSummary(home);
    const std::vector<std::string> astrFeatures = Features();
    const size_t nAlerts = run.Alerts().size();
    // The one alert the refusal raises is answered, and exactly one more alert must appear, titled
    // Error.
    System().alerts.Expect(0);
    Edit();
    ASSERT_EQ(run.Alerts().size(), nAlerts + 1);
    EXPECT_EQ(run.Alerts().back().strTitle, "Error");
    EXPECT_EQ(apptest::Dump(home), strDump);
    EXPECT_EQ(apptest::FreshSummary(home), astrSummary);
    EXPECT_EQ(apptest::SummaryRows(View().UserFeatureMemoryTable()), astrSummary);
    EXPECT_EQ(Features(), astrFeatures);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(View().RedoStack()->Count(), 1);

    // Accepted: new blobs on exactly the chosen rows, one undo puts them back.
    featuretest::Sqlite3(home.StoreFile(), "DROP TRIGGER refuse;");
    const std::string strBlobs = Blobs();
    Edit();
    EXPECT_EQ(run.Alerts().size(), nAlerts + 1);
    const std::string strAfter = Blobs();
    for (size_t i = 0; i < an.size(); ++i) {
        // Rows are sorted by name, and the huts were stored as "Hut 0" to "Hut 8", so row i is
        // an[i].
        const bool bChosen = std::find(aiChosen.begin(), aiChosen.end(), static_cast<int>(i)) != aiChosen.end();
        // The sqlite3 shell's line of that id.
        auto Line = [&](const std::string& p_str) {
            const std::string strKey = "\n" + std::to_string(an[i]) + "|";
            const size_t k = ("\n" + p_str).find(strKey);
            return k == std::string::npos ? std::string() : p_str.substr(k, p_str.find('\n', k) - k);
        };
        EXPECT_EQ(Line(strAfter) != Line(strBlobs), bChosen) << "Hut " << i;
        // Chosen huts must read "77h" and have a new blob. Every other hut keeps both its blob and
        // its summary unchanged.
        EXPECT_EQ(Features()[i], bChosen ? "77h" : astrFeatures[i]) << "Hut " << i;
    }
    ViewHoldsTheCached();
    EXPECT_EQ(View().RedoStack()->Count(), 0);
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    View().OnEditUndo();
    EXPECT_EQ(Blobs(), strBlobs);
    EXPECT_EQ(Features(), astrFeatures);
    ViewHoldsTheCached();

    // An edit that moves nothing (hidden on screen only), then its undo:
    // the view keeps its features and takes the undo's instances.
    window.Rows("m_tv").UserSelects(aiChosen);
    System().ExpectModal(BulkUserFeaturesDialog::kLayout, [](CDialogWindow& w) {
        w.CheckBox("m_chkHideOnScreen").SetChecked(true);
        w.Press("OnOk");
        return 0;
    });
    pManage->Command("OnProperties:");
    EXPECT_TRUE(Stored(an[4])->HideOnScreen());
    ViewHoldsTheCached();
    View().OnEditUndo();
    EXPECT_FALSE(Stored(an[4])->HideOnScreen());
    ViewHoldsTheCached();

    // Changed copies saved in place of the cached instances, bounds as
    // they were: the view lets the replaced instances go.
    {
        // Copies of the cached features are saved with one flag changed and their bounds
        // unchanged. Afterwards, the view must hold what the factory gives, not the replaced
        // instances.
        std::unique_ptr<CDatabaseObjectCollection> c(View().ObjectManager()->NewUserFeatureCollection());
        for (int i : aiChosen) {
            auto* p = new CUserFeature(*Stored(an[static_cast<size_t>(i)]));
            p->AddRef();
            TFeature pCopy(p);
            pCopy->SetHideOnScreen(true);
            c->Add(pCopy.get());
        }
        ASSERT_TRUE(View().MaintainUserFeatures(c.get()));
    }
    EXPECT_TRUE(Stored(an[4])->HideOnScreen());
    ViewHoldsTheCached();
    // Closing the manage window and running deferred work finishes its teardown before the fixture
    // is destroyed.
    window.Close();
    System().RunDeferred();
}

TEST_F(BulkFixture, GroupListsAndTheViewFollowEveryChangeOfTheSummary)
{
    // The lists as a walk of the summary gives them, as sets; and the lists
    // given sorted ignoring case.
    auto Walked = [&] {
        // Builds sets from the summary table's "Group 1" and "Group 2" columns and skips null and
        // empty cells, so features with no group add nothing.
        CMemoryTable* pmt = View().UserFeatureMemoryTable();
        std::set<std::string> aset[2];
        for (int i = 0; i < pmt->Count(); ++i)
            for (int k = 0; k < 2; ++k)
                if (const char* sz = pmt->AsConstString(i, k == 0 ? "Group 1" : "Group 2"); sz && *sz)
                    aset[k].insert(sz);
        return std::vector<std::set<std::string>>{aset[0], aset[1]};
    };
    auto Given = [&] {
        CAsciiStringVector alist[] = {CAsciiStringVector(true), CAsciiStringVector(true)};
        // The group lists the view gives must have no duplicate and must be sorted ignoring case.
        // They are returned as sets, so they compare with the walk whatever their order.
        View().SummaryGroups(&alist[0], &alist[1]);
        std::vector<std::set<std::string>> aset(2);
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < alist[k].Count(); ++i) {
                EXPECT_TRUE(aset[k].insert(alist[k].GetAtConst(i)).second) << "twice: " << alist[k].GetAtConst(i);
                if (i > 0) {
                    EXPECT_LE(TextCompareNoCase(alist[k].GetAtConst(i - 1), alist[k].GetAtConst(i)), 0);
                }
            }
        return aset;
    };
    auto Group = [](const char* p_sz1, const char* p_sz2) {
        return [=](CUserFeature* p) {
            p->SetGroup1(p_sz1);
            p->SetGroup2(p_sz2);
        };
    };
    // The view holds what loading its area afresh gives, in that order,
    // with the cache's instances.
    auto ShownAsReloaded = [&] {
        IViewportFeatureCollection* pShown = View().ViewPort()->UserFeatureCollection();
        auto Shown = [&] {
            std::vector<std::pair<uint32_t, IViewportFeature*>> a;
            for (int i = 0; i < pShown->Count(); ++i)
                a.emplace_back(pShown->IdAt(i), pShown->Feature(i));
            return a;
        };
        const auto aBefore = Shown();
        View().ViewPort()->LoadUserFeatures();
        EXPECT_EQ(Shown(), aBefore);
        EXPECT_FALSE(aBefore.empty());
    };
    std::vector<uint32_t> an;
    an.push_back(Store("A", eFeatureHut, Group("Tararua", "")));
    an.push_back(Store("B", eFeatureHut, Group("tararua", "Trip 1")));
    an.push_back(Store("C", eFeatureTrack, Group("Ruahine", "Trip 1")));
    an.push_back(Store("D", eFeatureCampSite, Group("", "Trip 2")));
    EXPECT_EQ(Given(), Walked());  // counted from the walk
    // Groups are kept by exact text, so "Tararua" and "tararua" are both listed, and D's empty
    // Group 1 adds nothing.
    EXPECT_EQ(Given()[0], (std::set<std::string>{"Ruahine", "Tararua", "tararua"}));

    // Saves changed copies of the given features together with a new feature E, whose Group 1 is
    // "Kaimanawa", in one call. E's id is recorded after the save.
    auto Changed = [&](const std::vector<uint32_t>& p_anIds, const char* p_sz1, const char* p_sz2) {
        std::unique_ptr<CDatabaseObjectCollection> c(View().ObjectManager()->NewUserFeatureCollection());
        for (uint32_t n : p_anIds) {
            auto* p = new CUserFeature(*Stored(n));
            p->AddRef();
            TFeature pCopy(p);
            Group(p_sz1, p_sz2)(p);
            c->Add(p);
        }
        // A new feature in the same save adds its row.
        TFeature pNew = NewPoint("E");
        Group("Kaimanawa", p_sz2)(pNew.get());
        c->Add(pNew.get());
        ASSERT_TRUE(View().MaintainUserFeatures(c.get()));
        an.push_back(pNew->Id());
    };
    // Kept up by the many-feature saves and deletions, their undo and redo,
    // and counted again after a change of one feature.
    Changed({an[0], an[2]}, "Nelson", "Trip 1");
    EXPECT_EQ(Given(), Walked());
    ShownAsReloaded();
    EXPECT_EQ(Given()[0], (std::set<std::string>{"Kaimanawa", "Nelson", "tararua"}));
    {
        // Deleting B and D drops D's "Trip 2". A, C and E all carry "Trip 1", so Group 2 becomes
        // {"Trip 1"}.
        std::unique_ptr<CDatabaseObjectCollection> c(View().ObjectManager()->NewUserFeatureCollection());
        c->AddDefinition(an[1]);
        c->AddDefinition(an[3]);
        c->Load(0, -1);
        ASSERT_TRUE(View().DeleteUserFeatures(c.get()));
    }
    EXPECT_EQ(Given(), Walked());
    ShownAsReloaded();
    EXPECT_EQ(Given()[1], (std::set<std::string>{"Trip 1"}));
    // After undo and after redo, the lists and the view must still match a fresh walk and a
    // reload.
    View().OnEditUndo();
    EXPECT_EQ(Given(), Walked());
    ShownAsReloaded();
    View().OnEditRedo();
    EXPECT_EQ(Given(), Walked());
    ShownAsReloaded();
    // A single-feature save must also add its new group: "Solo" appears exactly once.
    TFeature pOne = Stored(an[0]);
    pOne->SetGroup2("Solo");
    ASSERT_TRUE(View().MaintainUserFeature(pOne.get()));
    EXPECT_EQ(Given(), Walked());
    EXPECT_EQ(Given()[1].count("Solo"), 1u);
}
