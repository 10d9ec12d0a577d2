// Where the map has been and where it goes: Goto and the two history stacks
// on the demo installation, double clicks, the search commands through a
// scripted dialog (their tables, titles, help pages and autosave names, and
// the tables that are missing or damaged), and the toolbar's items and
// states in each mode.

#include "AppTestSupport.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/ViewCompanions.h"
#include "display/BaseOrografViewPort.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using apptest::CAppHome;
using apptest::CRun;

namespace {

// Scriptable 3D companion: the three flags answer the view's queries, every SetCenter call is kept
// in aCenters in call order, and ClientToProjected answers from ptPicked. Invalidation and refresh
// calls are ignored, because no test here checks them.
struct C3DFake : I3DViewCompanion {
    // bRunning decides whether the view treats the map as 3D; bFlying and bCanDo drive the
    // toolbar's 3D states in ToolbarStatesFollowTheStacksTheZoomAnd3D.
    bool bRunning = false;
    bool bFlying = false;
    bool bCanDo = true;
    // The arguments of one SetCenter call. PreviewWindowsAnd3DFollowTheMap expects a clearance of
    // 0, and the mark only while presenting.
    struct SCenter {
        CProjectedPoint pt;
        short nClearance;
        bool bMark;
    };
    std::vector<SCenter> aCenters;
    // Empty means a double click in 3D hits nothing (sky). Set, it is the point the 3D view
    // reports under the cursor.
    std::optional<CProjectedPoint> ptPicked;
    bool Running() const override { return bRunning; }
    bool CanDo3D() const override { return bCanDo; }
    bool Flying() const override { return bFlying; }
    void InvalidateFeatureRect(const CProjectedRect&) override {}
    void RefreshAllSegments() override {}
    void SetCenter(CProjectedPoint p_pt, short p_n, bool p_b) override { aCenters.push_back({p_pt, p_n, p_b}); }
    // When nothing is picked, p_pt is left untouched and false is returned. The double-click test
    // relies on this to show the map does not move.
    bool ClientToProjected(platform::CPoint2D, CProjectedPoint& p_pt) override
    {
        if (ptPicked)
            p_pt = *ptPicked;
        return ptPicked.has_value();
    }
};

// Print companion that logs rebuilds and closes in astrCalls in call order and collects every
// centre it is given. Both windows start open.
struct CPrintFake : IPrintPreviewCompanion {
    bool bPreview = true;
    bool bNavigator = true;
    // One entry per SetPreviewCenter or SetNavigatorCenter call, so a size of 0 or 1 tells whether
    // the view moved that window.
    std::vector<CProjectedPoint> aptPreview, aptNavigator;
    std::vector<std::string> astrCalls;
    bool PreviewOpen() const override { return bPreview; }
    void RebuildPreview() override { astrCalls.push_back("preview"); }
    bool NavigatorOpen() const override { return bNavigator; }
    void RebuildNavigator() override { astrCalls.push_back("navigator"); }
    // Closing clears both open flags. To reopen the right windows, the view must read PreviewOpen
    // and NavigatorOpen before it closes them; NewOptionsReopenThePreviewWindowsThatWereOpen
    // checks that order.
    void ClosePreviewWindows() override
    {
        astrCalls.push_back("close");
        bPreview = bNavigator = false;
    }
    void SetNavigatorScale(int) override {}
    void SetPreviewCenter(CProjectedPoint p_pt) override { aptPreview.push_back(p_pt); }
    void SetNavigatorCenter(CProjectedPoint p_pt) override { aptNavigator.push_back(p_pt); }
};

// What one run of a search dialog was told.
struct SSearchRun {
    // Set by the constructor of CScriptedSearch, not by the view, so a case can tell which factory
    // the command used.
    bool bAddress = false;
    OrografView* pView = nullptr;
    CMemoryTable* pTable = nullptr;
    std::string strTitle;
    // Optional so that a case expecting std::nullopt proves SetHelp was never called. An empty
    // string would not show that.
    std::optional<std::string> strHelp;
    // Likewise optional: nullopt means SetHideInvisibles was not called; true or false means it
    // was.
    std::optional<bool> bHideInvisibles;
    std::string strAutosave;
    platform::IWindow* pParent = nullptr;
};

// The user's part: confirm the point, or cancel.
struct SSearchScript {
    // What DoModal returns: true confirms pt, false cancels so the view must not move.
    bool bConfirm = true;
    CProjectedPoint pt;
    // One snapshot per DoModal call, shared by every dialog the factories create during a test.
    std::vector<SSearchRun> aRuns;
};

// Search dialog that records what the view tells it and answers from a shared script. Each
// instance fills its own m_run and copies it into the script only when shown.
class CScriptedSearch : public ISearchDialog {
public:
    CScriptedSearch(SSearchScript& p_script, bool p_bAddress) : m_script(p_script) { m_run.bAddress = p_bAddress; }
    void SetView(OrografView* p) override { m_run.pView = p; }
    void SetMemoryTable(CMemoryTable* p) override { m_run.pTable = p; }
    void SetTitle(const std::string& p) override { m_run.strTitle = p; }
    void SetHelp(const std::string& p) override { m_run.strHelp = p; }
    void SetHideInvisibles(bool p) override { m_run.bHideInvisibles = p; }
    // The snapshot is pushed here, so setters the view calls after DoModal are not recorded. A
    // command that never opens the dialog leaves aRuns empty.
    bool DoModal(const std::string& p_strName, platform::IWindow* p_pParent) override
    {
        m_run.strAutosave = p_strName;
        m_run.pParent = p_pParent;
        m_script.aRuns.push_back(m_run);
        return m_script.bConfirm;
    }
    CProjectedPoint ProjectedPoint() const override { return m_script.pt; }

private:
    // Held by reference: the script must outlive every dialog. The tests keep it on their own
    // stack and the factories capture it by reference.
    SSearchScript& m_script;
    SSearchRun m_run;
};

// Squared metres apart (history entries are semicircle positions: a metre
// off after the round trip).
long Dist2(CProjectedPoint p_a, CProjectedPoint p_b)
{
    // Computed in long because a 2-unit step is squared. The tests accept at most 4, i.e. up to 2
    // metres apart; for example, dx = 1 and dy = 1 gives 2 and passes.
    const long dx = p_a.East() - p_b.East(), dy = p_a.North() - p_b.North();
    return dx * dx + dy * dy;
}

// Sends a command as a menu or toolbar item would: only the selector is set, and it keeps its
// trailing colon, e.g. "OnSearchBack:".
void Command(OrografView& p_view, const char* p_szSelector)
{
    platform::SMenuItem item;
    item.strSelector = p_szSelector;
    p_view.DoCommand(item);
}

// Started on the demo series; the map at 100 %.
class HistoryFixture : public ::testing::Test {
protected:
    // The start centre is read after Start, so every Offset and ResetHistory refers to where the
    // started view opened.
    HistoryFixture()
    {
        run.Start();
        m_ptStart = Port().Center();
    }
    OrografView& View() { return *run.pView; }
    CBaseOrografViewPort& Port() { return *run.pView->ViewPort(); }
    double Width() { return Port().ProjectedWidth(); }
    // The start centre moved by view widths.
    CProjectedPoint Offset(double p_dWidthsEast, double p_dWidthsNorth)
    {
        // Each part is truncated toward zero. With a width of 5000, Offset(-2 + 1.0 / 3, 0) moves
        // east by int(-8333.33) = -8333.
        return CProjectedPoint(m_ptStart.East() + static_cast<int>(p_dWidthsEast * Width()),
                               m_ptStart.North() + static_cast<int>(p_dWidthsNorth * Width()));
    }
    // Converts each world point of a history stack to the series' projected coordinates. The index
    // is cast because the path is indexed by unsigned long.
    std::vector<CProjectedPoint> Stack(CWorldPath* p_pPath)
    {
        std::vector<CProjectedPoint> apt;
        for (int i = 0; i < p_pPath->Count(); ++i)
            apt.push_back((*p_pPath)[static_cast<unsigned long>(i)].ProjectedPoint());
        return apt;
    }
    std::vector<CProjectedPoint> Back() { return Stack(View().BackStack()); }
    std::vector<CProjectedPoint> Forward() { return Stack(View().ForwardStack()); }
    // A fresh history whose one entry is the start centre.
    void ResetHistory()
    {
        // The order matters: the stacks are emptied, the map is centred, and only then pushed.
        // Pushing first would record wherever the previous case left the map.
        View().InitPositionStacks();
        Port().SetCenter(m_ptStart);
        View().PushPosition();
    }

    CAppHome home;
    CRun run{home};
    CProjectedPoint m_ptStart;
};

}  // namespace

// Table-driven walk. Each step acts, then the centre and both stacks are compared with a 2-metre
// tolerance, because entries lose up to a metre on the round trip.
TEST_F(HistoryFixture, GotoBackAndForwardWalkTheHistory)
{
    // A width over 100 keeps a third of a width far larger than the 2-metre tolerance, so
    // unrecorded moves are not mistaken for recorded ones.
    ASSERT_GT(Width(), 100);
    const CProjectedPoint a = Offset(-2, 0), b = Offset(2, 0), c = Offset(0, 2), d = Offset(0, -2);
    // All four targets must lie inside the series, or Goto would refuse them as the last step
    // refuses (100, 100).
    for (CProjectedPoint pt : {a, b, c, d})
        ASSERT_TRUE(Port().SourceMap()->PointInMap(pt));
    const CProjectedPoint s = m_ptStart;
    // A third of a width is under the half-width push distance that the next test finds. The map
    // moves there but nothing new is recorded.
    const CProjectedPoint aThirdFromA = Offset(-2 + 1.0 / 3, 0);
    struct SStep {
        const char* szName;
        std::function<void()> act;
        CProjectedPoint ptCentre;
        std::vector<CProjectedPoint> aptBack, aptForward;
    };
    // The second step shows that Back with only the current entry moves that entry to the forward
    // stack and leaves the map where it is.
    const std::vector<SStep> aSteps = {
        {"start: the single entry", [] {}, s, {s}, {}},
        {"with the single entry here, Back keeps the map and moves it forward", [&] { Command(View(), "OnSearchBack:"); },
         s, {}, {s}},
        {"Forward returns to it", [&] { Command(View(), "OnSearchForward:"); }, s, {s}, {}},
        {"Goto A", [&] { View().Goto(a); }, a, {s, a}, {}},
        {"a third of a width from A is not recorded", [&] { View().Goto(aThirdFromA); }, aThirdFromA, {s, a}, {}},
        {"Goto B", [&] { View().Goto(b); }, b, {s, a, b}, {}},
        {"Goto C", [&] { View().Goto(c); }, c, {s, a, b, c}, {}},
        {"Back goes to B, C moves forward", [&] { Command(View(), "OnSearchBack:"); }, b, {s, a, b}, {c}},
        {"Back again goes to A", [&] { Command(View(), "OnSearchBack:"); }, a, {s, a}, {c, b}},
        {"Forward goes to B", [&] { Command(View(), "OnSearchForward:"); }, b, {s, a, b}, {c}},
        {"a new Goto empties the forward stack", [&] { View().Goto(d); }, d, {s, a, b, d}, {}},
        {"outside the series nothing changes",
         [&] { View().Goto(CProjectedPoint(100, 100)); }, d, {s, a, b, d}, {}},
    };
    // Equal lengths, and every pair within 4 squared metres. Order matters, so a reversed stack
    // fails.
    auto Near = [](const std::vector<CProjectedPoint>& p_a, const std::vector<CProjectedPoint>& p_b) {
        if (p_a.size() != p_b.size())
            return false;
        for (size_t i = 0; i < p_a.size(); ++i)
            if (Dist2(p_a[i], p_b[i]) > 4)
                return false;
        return true;
    };
    // Exactly one alert is expected over all steps: the one from the out-of-series Goto, counted
    // at the end.
    size_t nAlerts = run.Alerts().size();
    run.System().alerts.Expect(0);
    for (const SStep& step : aSteps) {
        SCOPED_TRACE(step.szName);
        step.act();
        EXPECT_TRUE(Near({Port().Center()}, {step.ptCentre}));
        EXPECT_TRUE(Near(Back(), step.aptBack));
        EXPECT_TRUE(Near(Forward(), step.aptForward));
    }
    // One alert exactly; the earlier steps raised none.
    ASSERT_EQ(run.Alerts().size(), nAlerts + 1);
    EXPECT_EQ(run.Alerts().back().strTitle, "Error");
    EXPECT_EQ(run.Alerts().back().strMessage, "Coordinates not in currently selected map");
    EXPECT_EQ(run.Alerts().back().astrButtons, std::vector<std::string>{"OK"});
    // The refused Goto also leaves the spot where the last accepted Goto put it.
    EXPECT_EQ(View().Spot(), d);
}

// Thresholds as fractions of the view width: a move must reach half a width to be pushed, and Back
// passes over the last entry when the map is within a quarter of a width of it.
TEST_F(HistoryFixture, HalfAWidthToPushAQuarterForBackToStepOverTheEntryHere)
{
    // Chord distances against the series' metres: keep clear of the edges.
    for (double dWidths : {0.45, 0.55}) {
        // Each width is tried on a fresh, one-entry history, so the counts do not add up across
        // the cases.
        ResetHistory();
        View().Goto(Offset(dWidths, 0));
        // 0.45 stays under the half-width and is not pushed (one entry); 0.55 is pushed (two).
        EXPECT_EQ(View().BackStack()->Count(), dWidths < 0.5 ? 1 : 2) << dWidths;
    }
    // Back from near the last entry passes over it; from farther it goes there.
    for (double dWidths : {0.2, 0.3}) {
        ResetHistory();
        const CProjectedPoint a = Offset(2, 0);
        View().Goto(a);
        // The map is moved directly, not with Goto, so no entry is pushed at 2 + dWidths.
        Port().SetCenter(Offset(2 + dWidths, 0));
        Command(View(), "OnSearchBack:");
        // 0.2 is within a quarter of the width of A, so Back skips A and goes to the start, moving
        // A forward. At 0.3, Back returns to A and keeps it on the back stack.
        const bool bStepsOver = dWidths < 0.25;
        EXPECT_LE(Dist2(Port().Center(), bStepsOver ? m_ptStart : a), 4) << dWidths;
        EXPECT_EQ(View().ForwardStack()->Count(), bStepsOver ? 1 : 0) << dWidths;
        // Back leaves where it went on the back stack.
        EXPECT_EQ(View().BackStack()->Count(), bStepsOver ? 1 : 2) << dWidths;
    }
}

// Goto updates the status bar once and records the target as the last mouse position; three
// history commands afterwards add no updates and leave the spot alone.
TEST_F(HistoryFixture, BackAndForwardRecordNothingDrawNoSpotAndLeaveTheStatusBar)
{
    int& nUpdates = run.window.nStatusUpdates;
    nUpdates = 0;
    const CProjectedPoint a = Offset(2, 0);
    View().Goto(a);
    EXPECT_EQ(nUpdates, 1);
    EXPECT_EQ(View().LastMouse(), a);
    View().Goto(Offset(-2, 0));
    const CProjectedPoint ptSpot = View().Spot();
    // The count after both Gotos, compared after the three commands.
    const int nUpdatesBefore = nUpdates;
    Command(View(), "OnSearchBack:");
    Command(View(), "OnSearchForward:");
    Command(View(), "OnSearchBack:");
    EXPECT_EQ(View().Spot(), ptSpot);
    EXPECT_EQ(nUpdates, nUpdatesBefore);
    // Two entries back (start, A) and one forward (the second target), after Back, Forward, Back.
    EXPECT_EQ(View().BackStack()->Count(), 2);
    EXPECT_EQ(View().ForwardStack()->Count(), 1);
}

// A forward entry held in NZMG must be converted to the series' projection when Forward uses it.
TEST_F(HistoryFixture, ForwardTakesItsEntryIntoTheSeriesProjection)
{
    // An entry kept in another grid (NZMG) is shown in the series' own.
    CWorldPoint wpt;
    ASSERT_TRUE(wpt.SetFromProjectedCoordinates(Offset(2, 0), 0, 0, Port().SourceMap()->Projection()));
    View().ForwardStack()->SetProjection(eProjNZMG);
    View().ForwardStack()->Add(wpt);
    // Its raw NZMG coordinates differ from the target, so reaching Offset(2, 0) proves the
    // conversion happened.
    ASSERT_NE((*View().ForwardStack())[0].ProjectedPoint(), Offset(2, 0));
    Command(View(), "OnSearchForward:");
    EXPECT_LE(Dist2(Port().Center(), Offset(2, 0)), 4);
}

// For each mode, checks which companions follow a Goto, then what Back and the end of a pan move.
TEST_F(HistoryFixture, PreviewWindowsAnd3DFollowTheMap)
{
    C3DFake view3D;
    CPrintFake print;
    View().SetCompanions({&view3D, &print});
    struct SCase {
        const char* szName;
        bool b3D;
        bool bPresenting;
        bool bSpot;
        // The navigator is expected to follow in every case; only this count depends on the mode.
        size_t nPreviews;  // the print preview follows only a 2D map
    };
    const SCase aCases[] = {
        {"2D", false, false, true, 1},
        {"3D", true, false, true, 0},
        {"3D presenting", true, true, false, 0},
    };
    // The sign flips before each case (-2, 2, -2), so every Goto jumps four widths from the
    // previous target.
    double dWidths = 2;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        view3D.bRunning = c.b3D;
        View().SetPresentationMode(c.bPresenting);
        // Cleared so that a spot left from an earlier case cannot satisfy the presenting case,
        // where the spot must stay at (0, 0).
        View().ClearSpotCircle();
        view3D.aCenters.clear();
        print.aptPreview.clear();
        print.aptNavigator.clear();
        dWidths = -dWidths;
        const CProjectedPoint pt = Offset(dWidths, 0);
        View().Goto(pt);
        EXPECT_EQ(View().Spot(), c.bSpot ? pt : CProjectedPoint(0, 0));
        ASSERT_EQ(view3D.aCenters.size(), c.b3D ? 1u : 0u);
        if (c.b3D) {
            EXPECT_EQ(view3D.aCenters[0].pt, pt);
            EXPECT_EQ(view3D.aCenters[0].nClearance, 0);
            // The 3D camera is told to mark the point only while presenting.
            EXPECT_EQ(view3D.aCenters[0].bMark, c.bPresenting);
        }
        EXPECT_EQ(print.aptNavigator, std::vector<CProjectedPoint>{Port().Center()});
        EXPECT_EQ(print.aptPreview.size(), c.nPreviews);
    }
    // Back moves the 3D camera without a mark and both previews, 3D or not.
    view3D.aCenters.clear();
    print.aptPreview.clear();
    Command(View(), "OnSearchBack:");
    ASSERT_EQ(view3D.aCenters.size(), 1u);
    EXPECT_FALSE(view3D.aCenters[0].bMark);
    EXPECT_EQ(print.aptPreview.size(), 1u);
    // Turned off here so the pan checks below and later tests start outside presentation mode.
    View().SetPresentationMode(false);

    // The end of a pan moves the navigator, and the preview while the map is 2D.
    for (const bool b3D : {false, true}) {
        view3D.bRunning = b3D;
        print.aptPreview.clear();
        print.aptNavigator.clear();
        View().StartMovingMap();
        View().FinishMovingMap();
        EXPECT_EQ(print.aptNavigator, std::vector<CProjectedPoint>{Port().Center()}) << b3D;
        EXPECT_EQ(print.aptPreview.size(), b3D ? 0u : 1u) << b3D;
    }
}

TEST_F(HistoryFixture, DoubleClickCentresOnTheClickedPoint)
{
    // A left-button event at client (100, 60).
    const platform::SMouseEvent click{{100, 60}, platform::EMouseButton::kLeft, 2, 0};
    CProjectedPoint ptUnder;
    // The point under the click is read before the double click, because centring the map changes
    // what lies under (100, 60).
    Port().ClientToProjected(click.point, ptUnder);
    View().OnDoubleClick(click);
    EXPECT_EQ(Port().Center(), ptUnder);
    EXPECT_EQ(View().Spot(), ptUnder);
    // In 3D the point comes from the 3D view; sky picks nothing.
    C3DFake view3D;
    view3D.bRunning = true;
    View().SetCompanions({&view3D, nullptr});
    // In 3D with nothing picked, the double click leaves the map where the first one put it.
    View().OnDoubleClick(click);
    EXPECT_EQ(Port().Center(), ptUnder);
    // A picked point is used as given, regardless of what the 2D port has under the click.
    view3D.ptPicked = Offset(2, 2);
    View().OnDoubleClick(click);
    EXPECT_EQ(Port().Center(), Offset(2, 2));
}

// Each search command must open its own dialog kind, with its table, title, help page, invisibles
// flag, autosave name and the main window as parent, then centre and spot the confirmed point.
TEST_F(HistoryFixture, SearchCommandsOpenTheirDialogOnTheirTableAndGoToTheChoice)
{
    SSearchScript script;
    SFeatureDialogs dialogs;
    // A new dialog for each command, all logging into the one script.
    dialogs.newSearch = [&] { return std::make_unique<CScriptedSearch>(script, false); };
    dialogs.newAddressSearch = [&] { return std::make_unique<CScriptedSearch>(script, true); };
    View().SetFeatureDialogs(dialogs);
    struct SCase {
        const char* szSelector;
        bool bAddress;
        const char* szTable;
        const char* szTitle;
        std::optional<std::string> strHelp;
        std::optional<bool> bHide;
        const char* szAutosave;
    };
    const SCase aCases[] = {
        {"OnSearchPlace:", false, "Places", "Search for place", "SearchPlace", std::nullopt, "PlaceSearchDialog"},
        {"OnSearchUserFeature:", false, "User features", "Search for user feature", "SearchUserFeature", true,
         "PlaceSearchDialog"},
        {"OnSearchRoad:", false, "Roads", "Search for road", "SearchRoad", std::nullopt, "PlaceSearchDialog"},
        {"OnSearchAddress:", true, "Addresses", "Search for street address", std::nullopt, std::nullopt,
         "AddressSearchDialog"},
    };
    double dWidths = 2;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szSelector);
        script.aRuns.clear();
        // The sign flips so each confirmed point differs from the last, and the move is visible in
        // the centre check.
        dWidths = -dWidths;
        script.pt = Offset(dWidths, 1);
        Command(View(), c.szSelector);
        ASSERT_EQ(script.aRuns.size(), 1u);
        const SSearchRun& r = script.aRuns[0];
        EXPECT_EQ(r.bAddress, c.bAddress);
        EXPECT_EQ(r.pView, &View());
        ASSERT_NE(r.pTable, nullptr);
        EXPECT_STREQ(r.pTable->Title(), c.szTable);
        // No feature is stored yet: the summary is empty.
        EXPECT_EQ(r.pTable->Count() > 0, r.pTable != View().UserFeatureMemoryTable());
        EXPECT_EQ(r.strTitle, c.szTitle);
        EXPECT_EQ(r.strHelp, c.strHelp);
        EXPECT_EQ(r.bHideInvisibles, c.bHide);
        EXPECT_EQ(r.strAutosave, c.szAutosave);
        EXPECT_EQ(r.pParent, run.window.Window());
        EXPECT_EQ(Port().Center(), script.pt);
        EXPECT_EQ(View().Spot(), script.pt);
    }
    // The tables stay for the next search; a cancelled one goes nowhere.
    CMemoryTable* pPlaces = View().PlacesMemoryTable();
    script.bConfirm = false;
    const CProjectedPoint ptBefore = Port().Center();
    script.aRuns.clear();
    Command(View(), "OnSearchPlace:");
    ASSERT_EQ(script.aRuns.size(), 1u);
    EXPECT_EQ(script.aRuns[0].pTable, pPlaces);
    EXPECT_EQ(Port().Center(), ptBefore);
    // The searched places are shown in the table's own columns.
    for (const char* sz : {"Name", "Category", "East", "North"})
        EXPECT_TRUE(pPlaces->FieldVisible(pPlaces->FieldIndexOf(sz))) << sz;
    EXPECT_FALSE(pPlaces->FieldVisible(pPlaces->FieldIndexOf("Altitude")));
}

// A missing roads table and two damaged places files must raise an alert on each of two tries,
// never open the dialog, and leave the tables unset. Once the files are restored, the next
// searches load them.
TEST_F(HistoryFixture, AMissingOrDamagedTableIsReportedOnEveryTryAndLoadedOnceItIsThere)
{
    SSearchScript script;
    script.bConfirm = false;
    SFeatureDialogs dialogs;
    dialogs.newSearch = [&] { return std::make_unique<CScriptedSearch>(script, false); };
    View().SetFeatureDialogs(dialogs);
    // Roads.dat is moved aside for the whole loop and moved back at the end, so the resource
    // folder ends as it began.
    const std::string strRoads = home.ResourceFolder() + "/Roads.dat";
    const std::string strPlaces = home.ResourceFolder() + "/Places.dat";
    fs::rename(strRoads, strRoads + ".away");
    // The original places bytes, used for the cut case and to restore the file afterwards.
    const std::string strPlacesBytes = testsupport::ReadWholeFile(strPlaces);
    const std::string strDamaged = "Could not initialise search because place database is damaged\nFile: " + strPlaces;
    struct SCase {
        const char* szSelector;
        std::function<void()> damage;
        std::string strMessage;
    };
    const SCase aCases[] = {
        {"OnSearchRoad:", [] {}, "Could not initialise search because roads database not found"},
        // The file of another table: loads, but holds no places.
        {"OnSearchPlace:",
         [&] { fs::copy_file(home.ResourceFolder() + "/Sheets.dat", strPlaces, fs::copy_options::overwrite_existing); },
         strDamaged},
        // Cut after the field list: the columns and no row.
        {"OnSearchPlace:", [&] { testsupport::WriteWholeFile(strPlaces, strPlacesBytes.substr(0, 48)); }, strDamaged},
    };
    // Each failure is tried twice, and the damage is applied before each try, so a second attempt
    // must report again rather than reuse a failed load.
    for (const SCase& c : aCases)
        for (int nTry = 0; nTry < 2; ++nTry) {
            c.damage();
            SCOPED_TRACE(std::string(c.szSelector) + " try " + std::to_string(nTry));
            run.System().alerts.Expect(0);
            const size_t nAlerts = run.Alerts().size();
            Command(View(), c.szSelector);
            ASSERT_EQ(run.Alerts().size(), nAlerts + 1);
            EXPECT_EQ(run.Alerts().back().strTitle, "Error");
            EXPECT_EQ(run.Alerts().back().strMessage, c.strMessage);
            // bConfirm is false here, but no dialog should even be shown while the table is
            // missing or damaged.
            EXPECT_TRUE(script.aRuns.empty());
        }
    EXPECT_EQ(View().RoadsMemoryTable(), nullptr);
    EXPECT_EQ(View().PlacesMemoryTable(), nullptr);
    // Put right, the next search loads them.
    fs::rename(strRoads + ".away", strRoads);
    testsupport::WriteWholeFile(strPlaces, strPlacesBytes);
    const size_t nAlerts = run.Alerts().size();
    Command(View(), "OnSearchRoad:");
    Command(View(), "OnSearchPlace:");
    // No alert now. The dialogs are shown and cancelled, yet the tables are loaded by then and
    // hold rows.
    EXPECT_EQ(run.Alerts().size(), nAlerts);
    ASSERT_EQ(script.aRuns.size(), 2u);
    EXPECT_GT(View().RoadsMemoryTable()->Count(), 0);
    EXPECT_GT(View().PlacesMemoryTable()->Count(), 0);
}

// The coordinate dialog is told the view and that it should remember, then shown under its
// autosave name; the confirmed world point becomes the centre.
TEST_F(HistoryFixture, CoordinateSearchGoesToTheTypedPoint)
{
    struct CCoords : ICoordSearchDialog {
        CWorldPoint wpt;
        std::vector<std::string>* pastrLog;
        void SetView(OrografView*) override { pastrLog->push_back("view"); }
        void SetDontRemember(bool p_b) override { pastrLog->push_back(p_b ? "dont remember" : "remember"); }
        void SetWorldPoint(CWorldPoint) override { pastrLog->push_back("preset"); }
        bool DoModal(const std::string& p_str, platform::IWindow*) override
        {
            pastrLog->push_back(p_str);
            return true;
        }
        CWorldPoint WorldPoint() const override { return wpt; }
    };
    std::vector<std::string> astrLog;
    CWorldPoint wpt;
    // The target is built in the series' projection, so the centre can be compared exactly,
    // without the history tolerance.
    ASSERT_TRUE(wpt.SetFromProjectedCoordinates(Offset(1, -1), 0, 0, Port().SourceMap()->Projection()));
    SFeatureDialogs dialogs;
    dialogs.newCoordSearch = [&] {
        auto p = std::make_unique<CCoords>();
        p->wpt = wpt;
        p->pastrLog = &astrLog;
        return p;
    };
    View().SetFeatureDialogs(dialogs);
    Command(View(), "OnSearchCoords:");
    EXPECT_EQ(astrLog, (std::vector<std::string>{"view", "remember", "CoordSearchDialog"}));
    EXPECT_EQ(Port().Center(), Offset(1, -1));
}

// Whatever DoModal returns, the view restarts and shows the series installed afterwards.
TEST_F(HistoryFixture, ManagingMapImagesRestartsTheViewWhateverTheDialogDid)
{
    struct CManage : IManageMapImagesDialog {
        std::vector<std::string>* pastrLog;
        bool bOk;
        void SetView(OrografView*) override { pastrLog->push_back("view"); }
        bool DoModal(const std::string& p_str, platform::IWindow*) override
        {
            pastrLog->push_back(p_str);
            return bOk;
        }
    };
    struct SCase {
        bool bOk;
        const char* szInstalled;
        const char* szShown;
    };
    // Topo250 confirmed and Topo50 cancelled both end with the installed series shown.
    for (const SCase c : {SCase{true, "Topo250", "Demo Topo250"}, SCase{false, "Topo50", "Demo Topo50"}}) {
        const bool bOk = c.bOk;
        std::vector<std::string> astrLog;
        SFeatureDialogs dialogs;
        // Captures bOk and astrLog by reference. The factory runs inside Command during the same
        // iteration, while both are alive.
        dialogs.newManageMapImages = [&] {
            auto p = std::make_unique<CManage>();
            p->pastrLog = &astrLog;
            p->bOk = bOk;
            return p;
        };
        View().SetFeatureDialogs(dialogs);
        // What the dialog copied or deleted is what the restarted view shows.
        home.InstallSeries({c.szInstalled});
        Command(View(), "OnManageMapImages:");
        EXPECT_EQ(astrLog, (std::vector<std::string>{"view", "ManageMapImagesDialog"}));
        EXPECT_STREQ(View().CurrentMapName(), c.szShown) << bOk;
        // All demo series are put back so the next case and the fixture's teardown see the usual
        // installation.
        home.InstallSeries(apptest::AllDemoSeries());
    }
}

// Confirming the options closes both print windows, then reopens only those that were open: the
// navigator before the preview.
TEST_F(HistoryFixture, NewOptionsReopenThePreviewWindowsThatWereOpen)
{
    struct SCase {
        bool bNavigator, bPreview;
        std::vector<std::string> astrCalls;
    };
    const SCase aCases[] = {
        {true, true, {"close", "navigator", "preview"}},
        {false, true, {"close", "preview"}},
        {false, false, {"close"}},
    };
    for (const SCase& c : aCases) {
        // A fresh companion per case, so astrCalls holds only this command's calls.
        CPrintFake print;
        print.bNavigator = c.bNavigator;
        print.bPreview = c.bPreview;
        View().SetCompanions({nullptr, &print});
        // Scripts the options dialog to press OK as soon as it appears.
        run.System().ExpectModal("OptionsDialog", [](platform::fake::CDialogWindow& p_window) {
            p_window.Press("OnOk");
            return 0;
        });
        Command(View(), "OnEditOptions:");
        EXPECT_EQ(print.astrCalls, c.astrCalls) << c.bNavigator << c.bPreview;
    }
}

// ---------------------------------------------------------------- toolbar

namespace {

// Identifiers of the enabled items, in toolbar order.
std::vector<std::string> EnabledItems(const platform::fake::CToolbar& p_toolbar)
{
    std::vector<std::string> astr;
    for (const platform::SToolbarItem& item : p_toolbar.aItems)
        if (item.bEnabled)
            astr.push_back(item.strIdentifier);
    return astr;
}

}  // namespace

// Each mode inserts its items just before View 3D and removes them when it ends. Each item's
// selector, label and picture are checked as well.
TEST_F(HistoryFixture, ToolbarItemsFollowTheModeInOrder)
{
    const std::vector<std::string> astrAlways = {"Print", "Print preview", "Landscape", "Back", "Forward",
                                                 "Zoom out", "Zoom in", "View 3D"};
    // For example, With({"Stop moving"}) gives Print through Zoom in, then Stop moving, then View
    // 3D.
    auto With = [&](std::vector<std::string> p_astr) {
        std::vector<std::string> astr(astrAlways.begin(), astrAlways.end() - 1);
        astr.insert(astr.end(), p_astr.begin(), p_astr.end());
        astr.push_back("View 3D");
        return astr;
    };
    struct SCase {
        const char* szMode;
        std::function<void(bool)> set;
        std::vector<std::string> astrItems;
    };
    const std::vector<SCase> aCases = {
        {"drawing", [&](bool p_b) { View().SetDrawingMode(p_b); },
         With({"Pencil", "Eraser", "Nudge", "Line", "Big nudge", "Stop drawing"})},
        {"building a route", [&](bool p_b) { View().SetBuildNavigationRouteInProgress(p_b); },
         With({"Stop building nav route"})},
        {"moving", [&](bool p_b) { View().SetMoveRect(p_b, {}); }, With({"Stop moving"})},
        {"presenting", [&](bool p_b) { View().SetPresentationMode(p_b); }, With({"Stop presentation"})},
    };
    EXPECT_EQ(run.toolbar.Identifiers(), astrAlways);
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szMode);
        // The toolbar is rebuilt before each case, so the comparison starts from the plain set.
        View().CreateToolBar();
        c.set(true);
        EXPECT_EQ(run.toolbar.Identifiers(), c.astrItems);
        c.set(false);
        EXPECT_EQ(run.toolbar.Identifiers(), astrAlways);
    }
    // Every item's picture, with its selector.
    View().SetDrawingMode(true);
    const std::map<std::string, std::pair<std::string, std::string>> mapExpected = {
        {"Print", {"OnPrintMap:", "Print.png"}},
        {"Print preview", {"OnPrintMapPreview:", "PrintPreview.png"}},
        {"Landscape", {"OnToggleLandscape:", "Portrait.png"}},
        {"Back", {"OnSearchBack:", "Back.png"}},
        {"Forward", {"OnSearchForward:", "Forward.png"}},
        {"Zoom out", {"OnZoomOut:", "ScaleOut.png"}},
        {"Zoom in", {"OnZoomIn:", "ScaleIn.png"}},
        {"Pencil", {"OnDrawPencil:", "Pencil.png"}},
        {"Eraser", {"OnDrawEraser:", "eraser.png"}},
        {"Nudge", {"OnDrawNudge:", "nudge.png"}},
        {"Line", {"OnDrawLine:", "Line.png"}},
        {"Big nudge", {"OnDrawBigNudge:", "bignudge.png"}},
        {"Stop drawing", {"OnStopDrawing:", "StopDrawing.png"}},
        {"View 3D", {"OnView3D:", "3D.png"}},
    };
    // Equal sizes, together with the map lookup below, mean every shown item is checked and none
    // is extra.
    ASSERT_EQ(run.toolbar.aItems.size(), mapExpected.size());
    for (const platform::SToolbarItem& item : run.toolbar.aItems) {
        SCOPED_TRACE(item.strIdentifier);
        const auto& [strSelector, strImage] = mapExpected.at(item.strIdentifier);
        EXPECT_EQ(item.strSelector, strSelector);
        EXPECT_EQ(item.strLabel, item.strIdentifier);
        // The toolbar loads its pictures from the installation's resource folder, and each must
        // also exist among the program's images.
        EXPECT_EQ(fs::path(item.strImage).filename(), strImage);
        EXPECT_EQ(fs::path(item.strImage).parent_path(), home.ResourceFolder());
        // The picture is one of the program's.
        EXPECT_TRUE(fs::exists(std::string(OROGRAF_IMAGES) + "/" + strImage));
    }
    View().SetDrawingMode(false);
    View().SetPresentationMode(true);
    // The presenting item appears only in presentation mode, so it is checked here and not in the
    // map. Its selector differs from the drawing stop.
    EXPECT_EQ(run.toolbar.Item("Stop presentation")->strSelector, "cancelOperation:");
    EXPECT_EQ(fs::path(run.toolbar.Item("Stop presentation")->strImage).filename(), "StopDrawing.png");
    View().SetPresentationMode(false);
}

// Back, Forward, the zoom ends and the 3D item enable or change as the history, the scale and the
// 3D companion change.
TEST_F(HistoryFixture, ToolbarStatesFollowTheStacksTheZoomAnd3D)
{
    C3DFake view3D;
    // 3D not possible, so View 3D starts disabled along with Back and Forward.
    view3D.bCanDo = false;
    View().SetCompanions({&view3D, nullptr});
    // Right after start the one entry is where the map is: nowhere to go
    // back to, in the toolbar and in the menu.
    EXPECT_EQ(EnabledItems(run.toolbar),
              (std::vector<std::string>{"Print", "Print preview", "Landscape", "Zoom out", "Zoom in"}));
    platform::SMenuItem back;
    back.strSelector = "OnSearchBack:";
    EXPECT_FALSE(View().ValidateMenuItem(back));
    // A jump from a dialog, outside any command, refreshes them.
    View().Goto(Offset(2, 0));
    EXPECT_TRUE(run.toolbar.Item("Back")->bEnabled);
    EXPECT_TRUE(View().ValidateMenuItem(back));
    EXPECT_FALSE(run.toolbar.Item("Forward")->bEnabled);
    // Back at the start, its one entry: nowhere further back.
    Command(View(), "OnSearchBack:");
    EXPECT_LE(Dist2(Port().Center(), m_ptStart), 4);
    EXPECT_FALSE(run.toolbar.Item("Back")->bEnabled);
    EXPECT_FALSE(View().ValidateMenuItem(back));
    EXPECT_TRUE(run.toolbar.Item("Forward")->bEnabled);
    // A drag of a third of the view, too short for an entry, leaves the
    // start far enough behind for Back to return there.
    View().MoveMap(static_cast<int>(run.host.size.width / 3), 0);
    EXPECT_EQ(View().BackStack()->Count(), 1);
    EXPECT_TRUE(run.toolbar.Item("Back")->bEnabled);
    Command(View(), "OnSearchBack:");
    EXPECT_LE(Dist2(Port().Center(), m_ptStart), 4);
    EXPECT_FALSE(run.toolbar.Item("Back")->bEnabled);
    View().Goto(Offset(2, 0));
    // The ends of the series' zoom steps.
    const int nMax = Port().SourceMap()->MaxScale();
    // At the series' largest scale there is no further zoom in; one step out re-enables it.
    View().Zoom(nMax);
    EXPECT_FALSE(run.toolbar.Item("Zoom in")->bEnabled);
    EXPECT_TRUE(run.toolbar.Item("Zoom out")->bEnabled);
    Command(View(), "OnZoomOut:");
    EXPECT_TRUE(run.toolbar.Item("Zoom in")->bEnabled);
    // 3D: enabled when possible, relabelled while it runs; a flight leaves
    // only the items that stop it.
    view3D.bCanDo = true;
    view3D.bRunning = true;
    // Validation must update the states and label in place, without building the toolbar again.
    const int nBuilds = run.toolbar.nBuilds;
    View().ValidateToolbar();
    EXPECT_EQ(run.toolbar.nBuilds, nBuilds);
    EXPECT_TRUE(run.toolbar.Item("View 3D")->bEnabled);
    EXPECT_EQ(run.toolbar.Item("View 3D")->strLabel, "View normal");
    view3D.bFlying = true;
    // During a flight while presenting, only Stop presentation stays enabled.
    View().SetPresentationMode(true);
    EXPECT_EQ(EnabledItems(run.toolbar), std::vector<std::string>{"Stop presentation"});
    view3D.bFlying = false;
    view3D.bRunning = false;
    View().SetPresentationMode(false);
    EXPECT_EQ(run.toolbar.Item("View 3D")->strLabel, "View 3D");
}

// The orientation item needs a printer name. Each toggle flips the orientation, stores it in the
// options, and swaps the item for the other orientation's, in the same place and with the other
// picture.
TEST_F(HistoryFixture, TheOrientationItemOffersTheOtherOrientationAndTogglesIt)
{
    // Without a printer the printing check refuses it.
    run.System().alerts.Expect(0);
    // No printer is named yet: one alert, and the orientation stays portrait.
    Command(View(), "OnToggleLandscape:");
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strMessage, "You need to set up the printer first via File > Options (Printing)");
    EXPECT_FALSE(View().CurrentOrientation());
    View().Options()->SetMapPrinterName("Office");
    EXPECT_FALSE(View().CurrentOrientation());
    ASSERT_NE(run.toolbar.Item("Landscape"), nullptr);
    Command(View(), "OnToggleLandscape:");
    EXPECT_TRUE(View().CurrentOrientation());
    // The new orientation is written to the saved state as "1".
    EXPECT_EQ(home.StateValue("Options", "MapPrinterOrientation"), "1");
    EXPECT_EQ(run.toolbar.Item("Landscape"), nullptr);
    ASSERT_NE(run.toolbar.Item("Portrait"), nullptr);
    EXPECT_EQ(fs::path(run.toolbar.Item("Portrait")->strImage).filename(), "Landscape.png");
    // The swapped item keeps the third place, after Print and Print preview.
    EXPECT_EQ(run.toolbar.Identifiers()[2], "Portrait");
    Command(View(), "OnToggleLandscape:");
    EXPECT_FALSE(View().CurrentOrientation());
    ASSERT_NE(run.toolbar.Item("Landscape"), nullptr);
}

// With no series installed, start-up fails. The toolbar still has items, all disabled, and
// entering drawing mode enables none of them.
TEST(OrografViewToolbar, EveryItemIsDisabledBeforeStartUp)
{
    CAppHome home;
    home.InstallSeries({});
    CRun run(home);
    run.Start(1);
    ASSERT_FALSE(run.pView->InitSucceeded());
    EXPECT_FALSE(run.toolbar.aItems.empty());
    EXPECT_TRUE(EnabledItems(run.toolbar).empty());
    run.pView->SetDrawingMode(true);
    EXPECT_TRUE(EnabledItems(run.toolbar).empty());
}
