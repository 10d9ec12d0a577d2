// The Map and View menus on the demo installation through the scripted
// window system: validation of every item, the limited modes, the series
// and zoom items, zooming, and switching series under each scale method
// (the new series shown only at its own steps).

#include "AppTestSupport.h"
#include "DemoMaps.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/ViewCompanions.h"
#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "mapdata/Scaling.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;

namespace {

// A fresh history whose one entry lies the view's width times the factor
// east of where the map is.
void AddPlaceBehind(OrografView& p_view, double p_dWidths)
{
    // Resetting the stacks first leaves the entry added below as the only one. The table's
    // factor-0 case relies on this: one entry at the current centre still leaves Back disabled,
    // while factor 1 enables it.
    p_view.InitPositionStacks();
    // The offset is the factor times the projected width, truncated to int and added to East only.
    // With a width of 5000, factor 1 gives a point 5000 east of the centre, and factor 0 gives the
    // centre itself.
    const CProjectedPoint pt = p_view.ViewPort()->Center();
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(
        CProjectedPoint(pt.East() + static_cast<int>(p_dWidths * p_view.ViewPort()->ProjectedWidth()), pt.North()), 0,
        0, static_cast<EProjection>(p_view.Projection()));
    // Only the back stack gets the point; the forward stack stays as InitPositionStacks left it.
    p_view.BackStack()->Add(wpt);
}

// The 3D view and the print windows as the view sees them, recording calls.
struct C3DStandIn : I3DViewCompanion {
    // Every flag returns just what the test last set, so a case can turn 3D on, off or running
    // between two validations of the same view.
    bool bRunning = false;
    bool bCanDo = false;
    bool bFlying = false;
    // The rectangles passed to InvalidateFeatureRect, kept in call order.
    std::vector<CProjectedRect> aRects;
    int nRefreshes = 0;
    bool Running() const override { return bRunning; }
    bool CanDo3D() const override { return bCanDo; }
    bool Flying() const override { return bFlying; }
    void InvalidateFeatureRect(const CProjectedRect& p_rect) override { aRects.push_back(p_rect); }
    void RefreshAllSegments() override { ++nRefreshes; }
};

// Each rebuild and scale call is stored as a string in call order, so a test can compare the whole
// sequence at once; the zoom test expects "scale 6" followed by "preview".
struct CPrintStandIn : IPrintPreviewCompanion {
    bool bPreview = false;
    bool bNavigator = false;
    std::vector<std::string> astrCalls;
    // The two open flags are the only state the view can read back; the calls it makes are
    // recorded, not acted on.
    bool PreviewOpen() const override { return bPreview; }
    void RebuildPreview() override { astrCalls.push_back("preview"); }
    bool NavigatorOpen() const override { return bNavigator; }
    void RebuildNavigator() override { astrCalls.push_back("navigator"); }
    void SetNavigatorScale(int p_n) override { astrCalls.push_back("scale " + std::to_string(p_n)); }
};

// Validates a made-up item sending the selector.
struct SValidated {
    // bEnabled is ValidateMenuItem's result; item is the item as it stands after the call, with
    // any title, key or check mark that validation wrote.
    bool bEnabled;
    platform::SMenuItem item;
};
// The title starts as "Item", so a table case with an empty expected title checks that validation
// left it alone. The tag defaults to 0; OnZoom: and OnMap: checks pass a step or a series tag in
// it.
SValidated Validate(OrografView& p_view, const std::string& p_strSelector, int p_nTag = 0)
{
    platform::SMenuItem item;
    item.strTitle = "Item";
    item.strSelector = p_strSelector;
    item.nTag = p_nTag;
    // The item is returned after the call because validation rewrites it in place, as the Undo and
    // Redo cases show ("Undo new hut", key "z").
    const bool b = p_view.ValidateMenuItem(item);
    return {b, item};
}

// Every action the validation table names, and a few it does not.
const std::vector<std::string>& AllActions()
{
    // As a function-local static, the list is built once and the returned reference stays valid
    // for every test. The first test uses it to show that only OnEditOptions: passes before
    // initialisation. The limited-mode test uses it to show that every selector outside its set is
    // disabled.
    static const std::vector<std::string> s_astr = {
        "OnZoomIn:", "OnZoomOut:", "OnSearchBack:", "OnSearchForward:", "OnEditUndo:", "OnEditRedo:", "OnView3D:",
        "OnStopDrawing:", "OnSearchPlace:", "OnSearchRoad:", "OnSearchAddress:", "OnSearchUserFeature:",
        "OnPrintMap:", "OnPrintMapPreview:", "OnPrintMapPreviewNavigator:", "OnToggleLandscape:", "OnSaveMap:",
        "OnEmailMap:", "OnPrintLegend:", "OnViewLegend:", "OnManageUserFeatures:", "OnBackupAllFeatures:",
        "OnViewDubiousTrackSpacing:", "OnViewDescriptionOnPopups:", "OnMap:", "OnZoom:", "OnViewOverView:",
        "OnViewUserFeatures:", "OnViewHiddenUserFeatures:", "OnViewUserFeaturesOnPrintout:", "OnNewPoint:",
        "OnEditOptions:", "OnManageMapImages:", "OnCompactDatabase:"};
    return s_astr;
}

// AddRef gives the caller one reference. Each test drops it with Release after handing the feature
// to the view and its undo item.
CUserFeature* NewHut()
{
    auto* p = new CUserFeature;
    p->AddRef();
    p->SetType(eFeatureHut);
    p->SetName("Hut");
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(1691234, 5651234, 0, 0, static_cast<EProjection>(2));
    p->SetRoot(wpt);
    return p;
}

// The Map menu's items as (title, tag).
std::vector<std::pair<std::string, int>> MapItems(CRun& p_run)
{
    // Items of every menu titled "Map" are appended in order; the result is empty when there is no
    // such menu.
    std::vector<std::pair<std::string, int>> a;
    for (const platform::SMenuItem& menu : p_run.System().menus.aMain)
        if (menu.strTitle == "Map")
            for (const platform::SMenuItem& item : menu.aSubmenu)
                a.emplace_back(item.strTitle, item.nTag);
    return a;
}

std::vector<platform::SMenuItem> ViewItems(CRun& p_run)
{
    // Returns a copy of the first "View" menu's submenu, or an empty list when none exists.
    for (const platform::SMenuItem& menu : p_run.System().menus.aMain)
        if (menu.strTitle == "View")
            return menu.aSubmenu;
    return {};
}

// The tag is the series' index in the view's series list, not the item's position. With two series
// installed, Topo250 is tag 4 while being the second item. -1 means no item has exactly this
// title.
int TagOf(CRun& p_run, const char* p_szSeries)
{
    for (const auto& [str, n] : MapItems(p_run))
        if (str == p_szSeries)
            return n;
    return -1;
}

}  // namespace

TEST(OrografViewMenus, ValidationTable)
{
    CAppHome home;
    {
        // Before initialisation only the options and map images can be used.
        home.InstallSeries({});
        // No series is installed, so initialisation must fail; the assert confirms this before any
        // validation is read.
        CRun run(home);
        run.Start(1);
        ASSERT_FALSE(run.pView->InitSucceeded());
        // Only OnEditOptions: passes here. OnManageMapImages: is in the list too and must stay
        // disabled until a factory for its dialog is set.
        for (const std::string& str : AllActions())
            EXPECT_EQ(Validate(*run.pView, str).bEnabled, str == "OnEditOptions:") << str;
        // The map-image manager too, once the program has its dialog.
        SFeatureDialogs dialogs;
        // Setting the factory, even one that yields an empty pointer, is enough to turn the item
        // on in this check.
        dialogs.newManageMapImages = [] { return std::unique_ptr<IManageMapImagesDialog>(); };
        run.pView->SetFeatureDialogs(dialogs);
        EXPECT_TRUE(Validate(*run.pView, "OnManageMapImages:").bEnabled);
        // The series are installed before the scope closes, so the second run below starts with
        // the full demo set after the first run is destroyed at the brace.
        home.InstallSeries(apptest::AllDemoSeries());
    }
    CRun run(home);
    C3DStandIn standIn3D;
    run.Start();
    OrografView& view = *run.pView;
    view.SetCompanions({&standIn3D, nullptr});
    // Without the feature dialogs their commands stay disabled; the table
    // runs as in a program that has them.
    for (const char* sz : {"OnImportFromXMLFile:", "OnManageUserFeatures:", "OnNearbyFeaturesManage:",
                           "OnNearbyFeaturesEmailGpx:", "OnSearchPlace:", "OnSearchAddress:", "OnSearchCoords:"})
        EXPECT_FALSE(Validate(view, sz).bEnabled) << sz;
    // Each factory yields null. Only their presence is needed for the table's later cases, while
    // the loop just above checks the same commands without them.
    SFeatureDialogs dialogs;
    dialogs.newImport = [] { return std::unique_ptr<IImportUserFeaturesDialog>(); };
    dialogs.newProximity = [] { return std::unique_ptr<IProximityDialog>(); };
    dialogs.newManage = [] { return static_cast<IManageUserFeaturesDialog*>(nullptr); };
    dialogs.newSearch = [] { return std::unique_ptr<ISearchDialog>(); };
    dialogs.newAddressSearch = [] { return std::unique_ptr<ISearchDialog>(); };
    view.SetFeatureDialogs(dialogs);
    // The three data tables are deleted so the "no ... table" cases start from their absence. A
    // later case writes the place table and it is deleted again after the loop.
    const std::string strPlaces = home.ResourceFolder() + "/Places.dat";
    for (const char* sz : {"/Places.dat", "/Roads.dat", "/Addresses.dat"})
        std::filesystem::remove(home.ResourceFolder() + sz);
    // All cases run in order on one view, and each setUp's effect carries into later cases. For
    // example, OnMap: is disabled only because the case before set bRunning, and "an item to redo"
    // undoes the hut, so the next OnEditUndo: case finds nothing to undo.
    struct SCase {
        const char* szName;
        std::function<void()> setUp;
        std::string strSelector;
        bool bEnabled;
        std::string strTitle;  // empty: unchanged
        // The key equivalent validation is expected to set; empty means none.
        std::string strKey;
    };
    const std::vector<SCase> aCases = {
        {"at 100 %", [] {}, "OnZoomIn:", true, "", ""},
        {"at the largest step", [&] { view.Zoom(7); }, "OnZoomIn:", false, "", ""},
        {"", [] {}, "OnZoomOut:", true, "", ""},
        {"at the smallest step", [&] { view.Zoom(0); }, "OnZoomOut:", false, "", ""},
        {"empty back stack", [&] { view.InitPositionStacks(); }, "OnSearchBack:", false, "", ""},
        {"empty forward stack", [] {}, "OnSearchForward:", false, "", ""},
        {"only where the map is", [&] { AddPlaceBehind(view, 0); }, "OnSearchBack:", false, "", ""},
        {"a place behind", [&] { AddPlaceBehind(view, 1); }, "OnSearchBack:", true, "", ""},
        {"nothing to undo", [] {}, "OnEditUndo:", false, "Undo", "z"},
        {"nothing to redo", [] {}, "OnEditRedo:", false, "Redo", "Z"},
        {"no 3D", [] {}, "OnView3D:", false, "3D", ""},
        {"3D possible", [&] { standIn3D.bCanDo = true; }, "OnView3D:", true, "3D", ""},
        {"3D running", [&] { standIn3D.bRunning = true; }, "OnView3D:", true, "Normal", ""},
        {"3D running", [] {}, "OnMap:", false, "", ""},
        {"3D stopped", [&] { standIn3D.bRunning = false; }, "OnMap:", true, "", ""},
        {"not drawing", [] {}, "OnStopDrawing:", false, "", ""},
        {"no place table", [] {}, "OnSearchPlace:", false, "", ""},
        {"a place table", [&] { testsupport::WriteWholeFile(strPlaces, "x"); }, "OnSearchPlace:", true, "", ""},
        {"no road table", [] {}, "OnSearchRoad:", false, "", ""},
        {"no address table", [] {}, "OnSearchAddress:", false, "", ""},
        {"no legend series", [] {}, "OnViewLegend:", false, "", ""},
        {"no features", [] {}, "OnSearchUserFeature:", false, "", ""},
        {"no features", [] {}, "OnManageUserFeatures:", false, "", ""},
        {"no features", [] {}, "OnBackupAllFeatures:", false, "", ""},
        {"no features", [] {}, "OnViewDubiousTrackSpacing:", false, "", ""},
        {"no features", [] {}, "OnViewDescriptionOnPopups:", false, "", ""},
        {"a feature",
         [&] {
             // The undo item is pushed before the feature is stored, and the addition is recorded
             // after. An ASSERT failure here returns only from this lambda, not from the test.
             CUserFeature* p = NewHut();
             CUndoItem* pItem = view.PushFeatureUndoItem(p, emrNew);
             ASSERT_TRUE(view.MaintainUserFeature(p));
             pItem->AddAddition(p);
             // The view and the undo item now hold the feature, so the test's own reference is
             // dropped.
             p->Release();
         },
         "OnManageUserFeatures:", true, "", ""},
        {"a feature", [] {}, "OnSearchUserFeature:", true, "", ""},
        {"a feature", [] {}, "OnBackupAllFeatures:", true, "", ""},
        {"an item to undo", [] {}, "OnEditUndo:", true, "Undo new hut", "z"},
        {"an item to redo", [&] { view.OnEditUndo(); }, "OnEditRedo:", true, "Redo new hut", "Z"},
        {"", [] {}, "OnEditUndo:", false, "Undo", "z"},
        {"a store open", [] {}, "OnCompactDatabase:", true, "", ""},
        {"always", [] {}, "OnPrintMap:", true, "", ""},
        {"always", [] {}, "OnEmailMap:", true, "", ""},
        {"any other", [] {}, "OnNewPoint:", true, "", ""},
    };
    for (const SCase& c : aCases) {
        // Failures are labelled with the selector and case name, since several cases share a name.
        SCOPED_TRACE(c.strSelector + " " + c.szName);
        // setUp runs immediately before validation, so its change is what the case sees.
        c.setUp();
        const SValidated v = Validate(view, c.strSelector);
        EXPECT_EQ(v.bEnabled, c.bEnabled);
        // An empty expected title means the item must still carry the "Item" that Validate gave
        // it.
        EXPECT_EQ(v.item.strTitle, c.strTitle.empty() ? "Item" : c.strTitle);
        EXPECT_EQ(v.item.strKey, c.strKey);
    }
    // The place table written by a case is removed once the table has run.
    std::filesystem::remove(strPlaces);

    // Check marks.
    view.Zoom(3);
    // The OnZoom: item is checked only when its tag equals the current step, here 3 and not 4.
    EXPECT_TRUE(Validate(view, "OnZoom:", 3).item.bChecked);
    EXPECT_FALSE(Validate(view, "OnZoom:", 4).item.bChecked);
    // Topo50 is the series shown after start, so only its tag is checked.
    EXPECT_TRUE(Validate(view, "OnMap:", TagOf(run, "Demo Topo50")).item.bChecked);
    EXPECT_FALSE(Validate(view, "OnMap:", TagOf(run, "Demo Topo250")).item.bChecked);
    // The check mark follows the screen option both ways. The hidden-features and new-point items
    // stay unchecked.
    view.Options()->SetShowUserFeaturesOnScreen(true);
    EXPECT_TRUE(Validate(view, "OnViewUserFeatures:").item.bChecked);
    view.Options()->SetShowUserFeaturesOnScreen(false);
    EXPECT_FALSE(Validate(view, "OnViewUserFeatures:").item.bChecked);
    EXPECT_FALSE(Validate(view, "OnViewHiddenUserFeatures:").item.bChecked);
    EXPECT_FALSE(Validate(view, "OnNewPoint:").item.bChecked);
}

TEST(OrografViewMenus, ALimitedModeLeavesOnlyTheThirteenNavigationActions)
{
    // The thirteen selectors that remain usable in any limited mode.
    const std::set<std::string> setLimited = {
        "OnZoomIn:", "OnZoomOut:", "OnSearchBack:", "OnSearchForward:", "OnSearchPlace:", "OnSearchRoad:",
        "OnSearchAddress:", "OnSearchUserFeature:", "OnViewLegend:", "OnZoom:", "OnViewOverView:",
        "OnViewUserFeatures:", "OnViewHiddenUserFeatures:"};
    // IsLimitedMenuItem is static, so it is checked against the whole action list without a view.
    for (const std::string& str : AllActions())
        EXPECT_EQ(OrografView::IsLimitedMenuItem(str), setLimited.count(str) == 1) << str;

    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    // A new hut with its undo item gives Command-Z something to undo at the end of the test.
    CUserFeature* p = NewHut();
    CUndoItem* pItem = view.PushFeatureUndoItem(p, emrNew);
    ASSERT_TRUE(view.MaintainUserFeature(p));
    pItem->AddAddition(p);
    p->Release();
    // A place is behind, besides the start where the map is.
    ASSERT_EQ(view.BackStack()->Count(), 1);
    // This replaces that history with a single point one view width east, so Back has somewhere to
    // go.
    AddPlaceBehind(view, 1);
    SFeatureDialogs dialogs;
    dialogs.newSearch = [] { return std::unique_ptr<ISearchDialog>(); };
    dialogs.newAddressSearch = [] { return std::unique_ptr<ISearchDialog>(); };
    view.SetFeatureDialogs(dialogs);
    // Step 4 lies between the smallest and largest steps, so Zoom In and Zoom Out can both be
    // enabled.
    view.Zoom(4);
    struct SMode {
        const char* szName;
        std::function<void(bool)> set;
    };
    // Each setter turns its mode on or off; moving is set with an empty rectangle.
    const SMode aModes[] = {
        {"drawing", [&](bool b) { view.SetDrawingMode(b); }},
        {"moving", [&](bool b) { view.SetMoveRect(b, {}); }},
        {"building a route", [&](bool b) { view.SetBuildNavigationRouteInProgress(b); }},
        {"presenting", [&](bool b) { view.SetPresentationMode(b); }},
        {"presenting photos", [&](bool b) { view.SetPhotoPresentationMode(b); }},
        {"capturing", [&](bool b) { view.SetLiveCaptureInProgress(b); }},
    };
    EXPECT_FALSE(view.LimitedMenuAllowed());
    for (const SMode& mode : aModes) {
        SCOPED_TRACE(mode.szName);
        // Each mode is switched on alone and off again before the next, so each is checked by
        // itself.
        mode.set(true);
        EXPECT_TRUE(view.LimitedMenuAllowed());
        for (const std::string& str : AllActions()) {
            // Outside the set everything must be disabled. Inside it, only the five checked below
            // are required to stay enabled; the others also depend on tables, legends or dialogs.
            if (!setLimited.count(str)) {
                EXPECT_FALSE(Validate(view, str).bEnabled) << str;
            }
        }
        for (const char* sz : {"OnZoomIn:", "OnZoomOut:", "OnSearchBack:", "OnSearchUserFeature:", "OnZoom:"})
            EXPECT_TRUE(Validate(view, sz).bEnabled) << sz;
        mode.set(false);
    }
    EXPECT_FALSE(view.LimitedMenuAllowed());
    // Command-Z while moving does nothing.
    const int nRows = view.UserFeatureMemoryTable()->Count();
    view.SetMoveRect(true, {});
    // Choosing Undo while moving is refused, and both the undo stack and the table are left
    // unchanged.
    EXPECT_FALSE(run.System().menus.Choose("OnEditUndo:"));
    EXPECT_EQ(view.UndoStack()->Count(), 1);
    EXPECT_EQ(view.UserFeatureMemoryTable()->Count(), nRows);
    view.SetMoveRect(false, {});
    // Once moving ends, the same Undo runs and removes the hut, so the table loses one row.
    EXPECT_TRUE(run.System().menus.Choose("OnEditUndo:"));
    EXPECT_EQ(view.UserFeatureMemoryTable()->Count(), nRows - 1);
}

TEST(OrografViewMenus, TheMapMenuKeepsEachSeriesIndexAndTheViewMenuItsSteps)
{
    CAppHome home;
    home.InstallSeries({"Topo50", "Topo250"});
    CRun run(home);
    run.Start();
    // Tags skip from 0 to 4 because they are indices into the series list. The loop below checks
    // that each tag names the series with that title.
    const std::vector<std::pair<std::string, int>> aExpected = {{"Demo Topo50", 0}, {"Demo Topo250", 4}};
    EXPECT_EQ(MapItems(run), aExpected);
    for (const auto& [str, n] : MapItems(run))
        EXPECT_STREQ(run.pView->MapSeries()->GetAt(n)->SeriesName(), str.c_str());
    // The steps of Topo50 head the View menu, the menu's own items follow.
    const std::vector<platform::SMenuItem> aItems = ViewItems(run);
    // Eight step items and at least one more are needed for the checks that follow.
    ASSERT_GE(aItems.size(), 9u);
    const char* const aszSteps[] = {"Zoom 33%", "Zoom 50%", "Zoom 75%", "Zoom 100%",
                                    "Zoom 150%", "Zoom 200%", "Zoom 300%", "Zoom 400%"};
    for (size_t i = 0; i < std::size(aszSteps); ++i) {
        EXPECT_EQ(aItems[i].strTitle, aszSteps[i]);
        // Each step item's tag is its step number, from 0 for 33 % to 7 for 400 %, with 3 for 100
        // %.
        EXPECT_EQ(aItems[i].nTag, static_cast<int>(i));
        EXPECT_EQ(aItems[i].strSelector, "OnZoom:");
    }
    // The first item after the steps belongs to the menu itself.
    EXPECT_EQ(aItems[8].strSelector, "OnZoomIn:");
    // ZoomMenuItemText also accepts steps outside Topo50's 0..7.
    EXPECT_EQ(OrografView::ZoomMenuItemText(-5), "Zoom 2%");
    EXPECT_EQ(OrografView::ZoomMenuItemText(10), "Zoom 1200%");
    // A tag past the list, or the current series, only saves step and centre.
    run.pView->Zoom(5);
    run.pView->OnMap(17);
    run.pView->OnMap(0);
    EXPECT_STREQ(run.pView->CurrentMapName(), "Demo Topo50");
    EXPECT_EQ(home.StateValue("Demo/Topo50", "MapScale"), "5");
    EXPECT_EQ(run.pView->CurrentScaling(), 5);
    // Switching rebuilds the View menu with the new series' steps.
    run.pView->OnMap(4);
    EXPECT_STREQ(run.pView->CurrentMapName(), "Demo Topo250");
    EXPECT_EQ(ViewItems(run)[0].strTitle, "Zoom 10%");
}

TEST(OrografViewMenus, ChangeScaleKeepsTheGroundScale)
{
    CAppHome home;
    home.WriteState("ViewData", {{"CurrentMap", "Demo Topo250"}});
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    ASSERT_STREQ(view.CurrentMapName(), "Demo Topo250");
    struct SCase {
        double dRatio;
        int nStep;
    };
    // Every case starts from step 3, which is 100 %. Neighbouring ratios show where the step
    // changes: 0.30 gives -1 and 0.31 gives 0; 0.6199 gives 1 and 0.62 gives 2; 3.4999 gives 6 and
    // 3.5 gives 7. Beyond those, 5.0 still gives 7, and 0.01 gives -2 just as 0.18 does.
    for (const SCase& c : {SCase{0.18, -2}, SCase{0.19, -1}, SCase{0.30, -1}, SCase{0.31, 0}, SCase{0.41, 0},
                           SCase{0.42, 1}, SCase{0.62, 2}, SCase{0.6199, 1}, SCase{0.87, 3}, SCase{1.0, 3},
                           SCase{1.25, 4}, SCase{1.75, 5}, SCase{2.5, 6}, SCase{3.4999, 6}, SCase{3.5, 7},
                           SCase{5.0, 7}, SCase{0.01, -2}}) {
        SCOPED_TRACE(c.dRatio);
        view.Zoom(3);
        // The ratios are relative to this 100 % starting point.
        ASSERT_DOUBLE_EQ(view.ViewPort()->ScalePercent(), 100);
        view.ChangeScale(c.dRatio);
        EXPECT_EQ(view.CurrentScaling(), c.nStep);
    }
    // Rules 1 and 2 ask the series being left: Topo50 allows nothing below 0.
    view.OnMap(0);
    ASSERT_STREQ(view.CurrentMapName(), "Demo Topo50");
    // Both ratios that gave -2 and -1 while Topo250 was shown now give 0.
    for (double d : {0.18, 0.30}) {
        view.Zoom(3);
        view.ChangeScale(d);
        EXPECT_EQ(view.CurrentScaling(), 0) << d;
    }
}

TEST(OrografViewMenus, SwitchingSeriesUnderEachScaleMethod)
{
    struct SCase {
        int nMethod;
        int nTo250;    // the step after Topo50 at 100 % -> Topo250
        int nBack;     // the step after Topo250 at that step -> Topo50
    };
    // Method 1 keeps the ground scale as far as Topo250's steps go: 500 %
    // is 200 % there, its largest, and back 40 % is 33 %.
    for (const SCase& c : {SCase{1, 5, 0}, SCase{2, 5, 5}, SCase{3, 1, 6}, SCase{0, 3, 3}}) {
        SCOPED_TRACE(c.nMethod);
        CAppHome home;
        // A saved step of 1 for Topo250, which method 3 restores (nTo250 = 1).
        home.WriteState("Demo/Topo250", {{"MapScale", "1"}});
        CRun run(home);
        run.Start();
        OrografView& view = *run.pView;
        // The user step of 5 is what method 2 applies both ways; method 0 keeps step 3 in each
        // direction.
        view.Options()->SetScaleMethod(static_cast<EScaleMethod>(c.nMethod));
        view.Options()->SetUserScaling(static_cast<EScaling>(5));
        view.SaveOptions();
        // Adding the current centre gives the back stack a second entry, which the same-class
        // switch below must keep.
        view.BackStack()->Add(view.ViewPort()->WorldCenter());
        view.Zoom(3);
        // The counter is reset so the check after the switch proves the menus were validated
        // again.
        run.System().menus.nValidations = 0;
        view.OnMap(4);
        ASSERT_STREQ(view.CurrentMapName(), "Demo Topo250");
        EXPECT_EQ(view.CurrentScaling(), c.nTo250);
        EXPECT_EQ(view.ViewPort()->SourceMap()->SeriesDirectory(), std::string("Demo/Topo250"));
        EXPECT_GT(run.System().menus.nValidations, 0);
        // Same class: the position history stays (the start position and
        // the one added; the same centre again adds none).
        EXPECT_EQ(view.BackStack()->Count(), 2);
        // Trace for method 3. Topo250 is left at 5 and Topo50 returns at its saved 3. Topo50 is
        // then left at 6 and Topo250 returns at its saved 5. The last switch brings Topo50 back at
        // 6, which is the case's nBack.
        if (c.nMethod == 3) {
            // Topo50 was left at 100 %; Topo250 now moves to 6 and back.
            view.Zoom(5);
            view.OnMap(0);
            EXPECT_EQ(view.CurrentScaling(), 3);
            view.Zoom(6);
            view.OnMap(4);
            EXPECT_EQ(view.CurrentScaling(), 5);
            view.OnMap(0);
        } else {
            view.OnMap(0);
        }
        EXPECT_EQ(view.CurrentScaling(), c.nBack);
    }
}

// A switch shows the new series only at the steps its table offers,
// whatever the scale method chose: the nearest of them, saved for it, named
// in the status bar, and zooming goes on from there.
TEST(OrografViewMenus, ASwitchKeepsTheZoomWithinTheNewSeriesSteps)
{
    struct SCase {
        const char* szWhat;
        int nMethod;
        int nFromTag, nFromStep;  // the series left and its step
        int nToTag;               // Topo50 offers 0..7, Topo250 -3..5
        int nStep;                // the step shown after the switch
    };
    // Traces: a step of -5 kept for Topo50 becomes 0, its smallest. Step 7 kept for Topo250
    // becomes 5, its largest. The user's -5 becomes -3 on Topo250. The saved 7 for Topo250 becomes
    // 5.
    const SCase aCases[] = {
        {"kept, below the smallest", 0, 3, -5, 0, 0},
        {"kept, within", 0, 3, 2, 0, 2},
        {"kept, above the largest", 0, 0, 7, 4, 5},
        {"the ground scale", 1, 0, 3, 4, 5},
        {"the user's step", 2, 0, 3, 4, -3},
        {"the step saved for the series", 3, 0, 3, 4, 5},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szWhat);
        CAppHome home;
        // The database series allows 2 %.
        home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
            for (std::string& str : p_astr)
                if (str.rfind("Demo Vector50 Database,", 0) == 0)
                    str.replace(str.find(",1,33,400,"), 10, ",1,2,400,");
        });
        // A saved step above Topo250's largest, so method 3's choice must be pulled down to 5.
        home.WriteState("Demo/Topo250", {{"MapScale", "7"}});
        CRun run(home);
        run.Start();
        OrografView& view = *run.pView;
        view.Options()->SetScaleMethod(static_cast<EScaleMethod>(c.nMethod));
        // A user step below Topo250's smallest, so method 2's choice must be raised to -3.
        view.Options()->SetUserScaling(static_cast<EScaling>(-5));
        view.OnMap(c.nFromTag);
        view.Zoom(c.nFromStep);
        // This guards that the series being left really shows the starting step before the switch
        // is tested.
        ASSERT_EQ(view.CurrentScaling(), c.nFromStep);
        view.OnMap(c.nToTag);
        CSourceMap* pSeries = view.ViewPort()->SourceMap();
        ASSERT_STREQ(pSeries->SeriesName(), c.nToTag == 0 ? "Demo Topo50" : "Demo Topo250");
        EXPECT_EQ(view.CurrentScaling(), c.nStep);
        // The view port's percent must match the chosen step, not the one the method asked for.
        EXPECT_DOUBLE_EQ(view.ViewPort()->ScalePercent(), ScalingAsDouble(static_cast<EScaling>(c.nStep)) * 100);
        // Step 0 is stored as no MapScale value at all; any other step is stored as its number.
        EXPECT_EQ(home.StateValue(pSeries->SeriesDirectory(), "MapScale"), c.nStep == 0 ? "" : std::to_string(c.nStep));
        // The integer percent in brackets must appear in the second status segment.
        const std::string strPercent = "(" + std::to_string(int(view.ViewPort()->ScalePercent())) + "%)";
        EXPECT_NE(run.window.astrStatus[1].find(strPercent), std::string::npos) << run.window.astrStatus[1];
        // Zooming in or out goes to the next step the series offers.
        if (c.nStep == pSeries->MinScale()) {
            view.OnZoomIn();
            EXPECT_EQ(view.CurrentScaling(), c.nStep + 1);
        } else if (c.nStep == pSeries->MaxScale()) {
            view.OnZoomOut();
            EXPECT_EQ(view.CurrentScaling(), c.nStep - 1);
        }
    }
}

TEST(OrografViewMenus, ASeriesOfAnotherClassEmptiesThePositionStacks)
{
    CAppHome home;
    home.WriteSeriesTable([](std::vector<std::string>& p_astr) {
        for (std::string& str : p_astr)
            if (str.rfind("Demo Topo250,", 0) == 0)
                str.replace(str.find(",Demo,"), 6, ",Other,");
    });
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    view.BackStack()->Add(view.ViewPort()->WorldCenter());
    view.ForwardStack()->Add(view.ViewPort()->WorldCenter());
    view.OnMap(4);
    ASSERT_STREQ(view.CurrentMapName(), "Demo Topo250");
    // Only the new series' start position.
    EXPECT_EQ(view.BackStack()->Count(), 1);
    EXPECT_EQ(view.ForwardStack()->Count(), 0);
}

TEST(OrografViewMenus, ZoomingShowsProgressOnlyForADatabaseSeriesThatChangesStep)
{
    CAppHome home;
    CRun run(home);
    CPrintStandIn print;
    run.Start();
    OrografView& view = *run.pView;
    view.SetCompanions({nullptr, &print});
    std::vector<std::string> astrSeen;
    // Each time the progress dialog takes a session turn, its title is recorded, with a marker
    // when its indicator is indeterminate.
    run.System().OnSessionTurn("ProgressDialog", [&](platform::fake::CDialogWindow& p_window, int) {
        astrSeen.push_back(p_window.Label("m_lblTitle")->Text() +
                           (p_window.ProgressIndicator("m_prog")->IsIndeterminate() ? " (indeterminate)" : ""));
    });
    // Zoom in at the largest step: the same step again, no progress.
    view.Zoom(7);
    EXPECT_FALSE(Validate(view, "OnZoomIn:").bEnabled);
    // The source map is marked as a database only after reaching step 7, so only the zooms below
    // run on a database series.
    view.ViewPort()->SourceMap()->SetIsSQLite(true);
    // Step 7 is the largest, so zooming in stays at 7 and no dialog appears.
    view.OnZoomIn();
    EXPECT_EQ(view.CurrentScaling(), 7);
    EXPECT_TRUE(astrSeen.empty());
    // A step that changes on a database series shows "Zooming map" and closes it.
    print.bNavigator = print.bPreview = true;
    run.window.nStatusUpdates = 0;
    view.OnZoomOut();
    EXPECT_EQ(view.CurrentScaling(), 6);
    EXPECT_EQ(view.ViewPort()->ScalePercent(), 300);
    ASSERT_FALSE(astrSeen.empty());
    EXPECT_EQ(astrSeen.back(), "Zooming map (indeterminate)");
    const platform::fake::CDialogWindow* pWindow = run.System().Window("ProgressDialog");
    // After the zoom the dialog is either gone or hidden.
    EXPECT_TRUE(!pWindow || !pWindow->IsVisible());
    // The navigator only gets the new step, and the preview is rebuilt; there is no navigator
    // rebuild.
    EXPECT_EQ(print.astrCalls, (std::vector<std::string>{"scale 6", "preview"}));
    // The whole zoom produces exactly one status bar update.
    EXPECT_EQ(run.window.nStatusUpdates, 1);
}

TEST(OrografViewMenus, PrintingNeedsAPrinter)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    // With an empty printer name, printing must be refused with one alert.
    run.pView->Options()->SetMapPrinterName("");
    // The scripted system is told in advance of the alert the check raises.
    run.System().alerts.Expect(0);
    EXPECT_FALSE(run.pView->PrintingAllowed());
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Error");
    // It names where this program's printer is chosen.
    EXPECT_EQ(run.Alerts()[0].strMessage, "You need to set up the printer first via File > Options (Printing)");
    EXPECT_EQ(run.Alerts()[0].astrButtons, std::vector<std::string>{"OK"});
    // Once any printer name is set, PrintingAllowed turns true.
    run.pView->Options()->SetMapPrinterName("Office");
    EXPECT_TRUE(run.pView->PrintingAllowed());
}

// Right after start, before any move: the readout for the pointer resting
// on the map, else for the map's centre.
TEST(OrografViewMenus, TheStatusBarHasItsReadoutRightAfterStart)
{
    // Two runs: one with the pointer resting at client point 300,100 and one with no pointer over
    // the map.
    for (const std::optional<platform::CPoint2D> pointer :
         {std::optional<platform::CPoint2D>(platform::CPoint2D{300, 100}), std::optional<platform::CPoint2D>()}) {
        SCOPED_TRACE(pointer ? "pointer on the map" : "pointer elsewhere");
        CAppHome home;
        CRun run(home);
        // The pointer is set before Start, so the very first readout already depends on it.
        run.host.pointer = pointer;
        run.Start();
        OrografView& view = *run.pView;
        // The expected point is the map's centre, or the pointer's position converted to projected
        // coordinates.
        CProjectedPoint pt = view.ViewPort()->Center();
        if (pointer)
            view.ViewPort()->ClientToProjected(*pointer, pt);
        CWorldPoint wpt;
        ASSERT_TRUE(wpt.SetFromProjectedCoordinates(pt, 0, 0, static_cast<EProjection>(view.Projection())));
        const std::string strGrid = static_cast<const char*>(wpt.FriendlyCoords());
        ASSERT_FALSE(strGrid.empty());
        // rfind from position 0 checks that the first segment begins with that point's grid
        // readout.
        EXPECT_EQ(run.window.astrStatus[0].rfind(strGrid, 0), 0u) << run.window.astrStatus[0] << " / " << strGrid;
        EXPECT_NE(run.window.astrStatus[1].find("Demo Topo50 (synthetic)"), std::string::npos)
            << run.window.astrStatus[1];
    }
}

TEST(OrografViewMenus, TheStatusBarFollowsTheMapUnderAStillMouse)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    ASSERT_STREQ(view.CurrentMapName(), "Demo Topo50");
    platform::SMouseEvent mouse;
    // The host pointer is placed at the mouse event's point so the view can find it again after
    // later changes.
    mouse.point = {300, 100};
    run.host.pointer = mouse.point;
    view.MouseEntered(mouse);
    view.MouseMoved(mouse);
    // Both segments as the map under the mouse gives them now.
    const auto expectMapUnderMouse = [&](const char* p_szSeries) {
        CProjectedPoint pt;
        view.ViewPort()->ClientToProjected(mouse.point, pt);
        EXPECT_EQ(view.LastMouse().East(), pt.East());
        EXPECT_EQ(view.LastMouse().North(), pt.North());
        const std::string& strMap = run.window.astrStatus[1];
        EXPECT_NE(strMap.find(p_szSeries), std::string::npos) << strMap;
        EXPECT_EQ(run.window.aastrFields[1], std::vector<std::string>{view.ViewPort()->StatusBarScale()});
        EXPECT_TRUE(strMap.ends_with(view.ViewPort()->StatusBarScale())) << strMap;
    };
    expectMapUnderMouse("Demo Topo50 (synthetic)");
    struct SCase {
        const char* szName;
        std::function<void()> act;
        const char* szSeries;
        bool bPositionMoves;
    };
    // Switching to the enciphered series leaves the position text unchanged. A zoom step, a
    // right-arrow key and Topo250 change what lies under the still pointer, so the position text
    // must change.
    const std::vector<SCase> aCases = {
        {"another series", [&] { view.OnMap(TagOf(run, "Demo Topo50 Enciphered")); },
         "Demo Topo50 enciphered (synthetic)", false},
        {"a zoom step", [&] { view.OnZoomIn(); }, "Demo Topo50 enciphered (synthetic)", true},
        {"a key's move", [&] {
             platform::SKeyEvent key;
             key.eKey = platform::EKey::kRight;
             view.KeyDown(key);
         }, "Demo Topo50 enciphered (synthetic)", true},
        {"the 1:250 000 series", [&] { view.OnMap(TagOf(run, "Demo Topo250")); }, " 1:250,000(", true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        const std::string strPosition = run.window.astrStatus[0];
        // Each action must update the status bar at least once, not just change the view.
        const int nUpdates = run.window.nStatusUpdates;
        c.act();
        EXPECT_GT(run.window.nStatusUpdates, nUpdates);
        expectMapUnderMouse(c.szSeries);
        EXPECT_EQ(run.window.astrStatus[0] != strPosition, c.bPositionMoves) << run.window.astrStatus[0];
    }
    // Once the mouse has left the view, the position stays where it was
    // last seen; the map text names the series shown.
    view.MouseExited(mouse);
    run.host.pointer.reset();
    const CProjectedPoint ptLeft = view.LastMouse();
    view.OnMap(TagOf(run, "Demo Topo50"));
    // The remembered position stays across the switch, while the map text follows the newly shown
    // series.
    EXPECT_EQ(view.LastMouse().East(), ptLeft.East());
    EXPECT_NE(run.window.astrStatus[1].find("Demo Topo50 (synthetic)"), std::string::npos) << run.window.astrStatus[1];
}

// Where the map has altitudes the position ends with the ground's; beyond the
// demo area's tiles it has none, and the position shows none (a "(~0m)"
// there would be a sea level nobody measured).
TEST(OrografViewMenus, ThePositionShowsAnAltitudeOnlyWhereTheMapHasOne)
{
    CAppHome home;
    CRun run(home);
    run.Start();
    OrografView& view = *run.pView;
    // Altitudes come from a 3D series; the cases need one to be shown.
    ASSERT_TRUE(view.ViewPort()->SourceMap()->Is3D());
    const struct {
        const char* szWhere;
        CProjectedPoint pt;
        bool bAltitude;
    } aCases[] = {
        {"the demo area's middle", CProjectedPoint((demo::kAreaWest + demo::kAreaEast) / 2,
                                                   (demo::kAreaSouth + demo::kAreaNorth) / 2), true},
        {"20 km beyond its north-east corner", CProjectedPoint(demo::kAreaEast + 20000, demo::kAreaNorth + 20000),
         false},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szWhere);
        // The last mouse position is set directly, with no mouse event, before the status bar is
        // rebuilt from it.
        view.SetLastMouse(c.pt);
        view.UpdateStatusBar();
        const std::string& strPosition = run.window.astrStatus[0];
        // "(~" marks an altitude in the position text.
        EXPECT_EQ(strPosition.find("(~") != std::string::npos, c.bAltitude) << strPosition;
        // The grid, the latitude and longitude, and the altitude where there is one.
        EXPECT_EQ(run.window.aastrFields[0].size(), c.bAltitude ? 3u : 2u) << strPosition;
    }
}
