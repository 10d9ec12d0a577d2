// The feature commands of the main view on the demo installation with a real
// store: new points and tracks, deletion with its questions, the property
// dialogs (scripted), thinning a track, opening a feature's address and the
// display toggles. Each sequence ends with the store, the summary and the
// undo stack agreeing.

#include "AppTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/FeatureDialogs.h"
#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "app/ViewCompanions.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/StateManager.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::DemoPoint;
using apptest::Dump;
using apptest::FreshSummary;
using apptest::kDemoEast;
using apptest::kDemoNorth;
using apptest::NewPoint;
using apptest::NewRoute;
using apptest::SummaryRows;
using apptest::TFeature;

namespace {

// What a property dialog was given and what the feature held then.
struct SDialogRun {
    // Kind string passed to the factory that made this dialog: "point", "track" or "route".
    std::string strKind;
    std::string strNib;
    CUserFeature* pFeature;
    // Id, name and short name are copied when DoModal starts, so the edit applied afterwards
    // through pFeature does not change them. A feature not yet stored shows Id 0 here.
    uint32_t nId;
    std::string strName;
    std::string strShortName;
    OrografView* pView;
    platform::IWindow* pParent;
};

// An answer of the user: null for Cancel, else the edit made before OK.
using FAnswer = std::function<void(CUserFeature&)>;

// A property dialog that behaves as the real one towards the view: on OK a
// stored feature is first recorded for undo as an edit, which the view
// pushes once the store has it, and the groups chosen are kept in the
// dialogs' state.
class CScriptedFeatureDialog : public IUserFeatureDialog {
public:
    // Holds references to the fixture's run log, answer queue and state manager. The fixture must
    // outlive every dialog it hands to the view.
    CScriptedFeatureDialog(std::string p_strKind, std::vector<SDialogRun>& p_aRuns, std::deque<FAnswer>& p_aAnswers,
                           CStateManager& p_states)
        : m_strKind(std::move(p_strKind)), m_aRuns(p_aRuns), m_aAnswers(p_aAnswers), m_states(p_states)
    {
    }
    void SetUserFeature(CUserFeature* p_pFeature) override { m_pFeature = p_pFeature; }
    void SetView(OrografView* p_pView) override { m_pView = p_pView; }
    // Logs the run, then takes the front answer. A missing or null answer acts as Cancel: it
    // returns false and leaves both the feature and the dialog state untouched. Otherwise it
    // records a stored feature for undo, applies the edit and rewrites the dialog state from the
    // feature's groups.
    bool DoModal(const std::string& p_strNib, platform::IWindow* p_pParent) override
    {
        m_aRuns.push_back({m_strKind, p_strNib, m_pFeature, m_pFeature->Id(), m_pFeature->Name(),
                           m_pFeature->ShortName(), m_pView, p_pParent});
        // A dialog opened with nothing queued fails the test but is still answered as Cancel, so
        // the view's cancel path runs.
        EXPECT_FALSE(m_aAnswers.empty()) << "unexpected dialog " << p_strNib;
        // The deque is popped only when it is not empty, because pop_front on an empty deque is
        // undefined.
        if (m_aAnswers.empty() || !m_aAnswers.front()) {
            if (!m_aAnswers.empty())
                m_aAnswers.pop_front();
            return false;
        }
        FAnswer edit = std::move(m_aAnswers.front());
        m_aAnswers.pop_front();
        // Only a stored feature, with a nonzero Id, gets an edit item. AddChange sees the feature
        // before the edit runs, so undoing restores the old values. A new feature gets no item
        // here, yet its command still leaves a "new place" entry on the undo stack.
        if (m_pFeature->Id() != 0) {
            m_pEdit = std::make_unique<CUndoItem>(FeatureFriendlyType(m_pFeature->Type()), emrEdit);
            m_pEdit->AddChange(m_pFeature);
        }
        edit(*m_pFeature);
        // The whole state is cleared and rewritten with both groups. A later new feature then
        // starts with these groups, as Z2 inheriting the first point's Group1 shows.
        CByteStream* pStream = m_states.GetState("UserFeatureDialog");
        pStream->Clear();
        {
            CParameterStreamer block(pStream, eParameterWrite);
            block.WriteAsString("Group1", m_pFeature->Group1());
            block.WriteAsString("Group2", m_pFeature->Group2());
        }
        return true;
    }
    // Moves the item out and leaves m_pEdit null, so a second call returns null.
    std::unique_ptr<CUndoItem> TakeEdit() override { return std::move(m_pEdit); }

private:
    std::unique_ptr<CUndoItem> m_pEdit;
    std::string m_strKind;
    std::vector<SDialogRun>& m_aRuns;
    std::deque<FAnswer>& m_aAnswers;
    CStateManager& m_states;
    CUserFeature* m_pFeature = nullptr;
    OrografView* m_pView = nullptr;
};

// A 3D companion that always reports itself running, able to do 3D and not flying. It counts
// segment refreshes and records, in order, every user-feature and hidden-feature flag the view
// sends it.
class CRecording3D : public I3DViewCompanion {
public:
    bool Running() const override { return true; }
    bool CanDo3D() const override { return true; }
    bool Flying() const override { return false; }
    void InvalidateFeatureRect(const CProjectedRect&) override {}
    void RefreshAllSegments() override { ++nRefreshes; }
    void SetViewUserFeatures(bool p_b) override { abUserFeatures.push_back(p_b); }
    void SetViewHiddenFeatures(bool p_b) override { abHidden.push_back(p_b); }
    int nRefreshes = 0;
    std::vector<bool> abUserFeatures;
    std::vector<bool> abHidden;
};

// Where Goto moved the map.
struct SRecordingPosition {
    // Every point passed to the Goto listener, in call order. It stays empty when the new feature
    // lies inside the view.
    std::vector<CProjectedPoint> apt;
};

// Replaces the whole "UserFeatureDialog" state with the given keys only, so any key not listed is
// absent afterwards. This seeds the groups and symbol that new features pick up.
void WriteDialogState(CStateManager& p_states, const std::vector<std::pair<const char*, std::string>>& p_aValues)
{
    CByteStream* pStream = p_states.GetState("UserFeatureDialog");
    pStream->Clear();
    CParameterStreamer block(pStream, eParameterWrite);
    for (const auto& [szKey, strValue] : p_aValues)
        block.WriteAsString(szKey, strValue.c_str());
}

// Each test gets a fresh home and a started run. The property dialogs are scripted through aRuns
// and aAnswers, and Goto calls are recorded.
class FeatureCommands : public testing::Test {
protected:
    // run is built from home, which is safe only because home is declared before run and members
    // are initialised in declaration order.
    FeatureCommands() : run(home)
    {
        run.Start();
        SFeatureDialogs dialogs;
        // Returns one maker per kind. p_szKind points at a string literal, so capturing the
        // pointer by value keeps it valid for the whole run.
        auto factory = [this](const char* p_szKind) {
            return [this, p_szKind] {
                return std::make_unique<CScriptedFeatureDialog>(p_szKind, aRuns, aAnswers, run.states);
            };
        };
        dialogs.newPointFeature = factory("point");
        dialogs.newTrackFeature = factory("track");
        dialogs.newNavRouteFeature = factory("route");
        View().SetFeatureDialogs(dialogs);
        // Goto calls are captured here instead of moving the real map, so tests can check whether
        // the view jumped and where.
        View().SetGotoListener([this](CProjectedPoint p_pt) { position.apt.push_back(p_pt); });
        // Values no default has, so that copies from the options show.
        COrografOptions* pOptions = View().Options();
        pOptions->SetPointColor(0x00112233);
        pOptions->SetTrackColor(0x00445566);
        pOptions->SetFeatureFontColor(0x00778899);
        pOptions->SetFeatureFontHeight(97);
        pOptions->SetGPSColor(static_cast<TGPSColor>(5));
        pOptions->SetFlySpeed(41);
        pOptions->SetFlyClearance(142);
        pOptions->SetFlyPitchAngle(-13);
        pOptions->SetLineStyle(static_cast<ELineStyle>(2));
    }
    // Every answer a test queues must be used up by a dialog; any left over means an expected
    // dialog never opened.
    ~FeatureCommands() override { EXPECT_TRUE(aAnswers.empty()) << "dialogs expected but not run"; }

    OrografView& View() { return *run.pView; }
    CMemoryTable* Summary() { return View().UserFeatureMemoryTable(); }
    std::vector<platform::SAlert>& Alerts() { return run.Alerts(); }
    // Builds a menu item carrying only the selector and hands it to DoCommand, as choosing it from
    // the menu would.
    void Command(const char* p_szSelector)
    {
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        View().DoCommand(item);
    }
    // Offsets are in projected units from the demo centre. For example, ContextAt(300, -200) sets
    // (kDemoEast + 300, kDemoNorth - 200), and the point stored by the next command has exactly
    // that root.
    void ContextAt(int p_nDEast, int p_nDNorth)
    {
        View().SetContextPoint(CProjectedPoint(kDemoEast + p_nDEast, kDemoNorth + p_nDNorth));
    }
    // Stores through the view and passes ownership back. EXPECT rather than ASSERT lets the caller
    // still reach its own checks.
    TFeature Stored(TFeature p_pFeature)
    {
        EXPECT_TRUE(View().MaintainUserFeature(p_pFeature.get()));
        return p_pFeature;
    }
    // The stored form of the feature, read afresh from the store.
    std::unique_ptr<CUserFeature> StoredCopy(uint32_t p_nId)
    {
        // Returns null when the store has no feature with that Id; the deletion tests rely on
        // this.
        return apptest::StoredFeatureCopy(View().ObjectManager(), p_nId);
    }
    // The summary describes the store; undoing everything gives back the
    // store as it was first, redoing everything the store as it is now.
    void ExpectSummaryAndUndoAgree(const std::string& p_strFirst)
    {
        // The summary is first compared with one rebuilt from the store, and again after each full
        // sweep.
        EXPECT_EQ(SummaryRows(Summary()), FreshSummary(home));
        const std::string strLast = Dump(home);
        // The redo loop only finds work if each undo moved its item onto the redo stack.
        while (View().UndoStack()->Count() > 0)
            View().OnEditUndo();
        EXPECT_EQ(Dump(home), p_strFirst);
        EXPECT_EQ(SummaryRows(Summary()), FreshSummary(home));
        while (View().RedoStack()->Count() > 0)
            View().OnEditRedo();
        EXPECT_EQ(Dump(home), strLast);
        EXPECT_EQ(SummaryRows(Summary()), FreshSummary(home));
    }

    CAppHome home;
    CRun run;
    SRecordingPosition position;
    std::vector<SDialogRun> aRuns;
    std::deque<FAnswer> aAnswers;
};

}  // namespace

// One case per feature type. Each case checks what CreateDefaultUserFeature copies from the
// distinctive options and the dialog state, without storing anything.
TEST_F(FeatureCommands, DefaultsOfANewFeatureByType)
{
    struct SCase {
        TFeatureType type;
        ELayout layout;
        uint32_t nColour;
        int nPathPoints;
        bool bFlying;
    } const aCases[] = {
        {eFeaturePlace, eLayoutRightLevel, 0x00112233, 0, false},
        {eFeatureHut, eLayoutRightLevel, 0x00112233, 0, false},
        {eFeatureTrack, eLayoutCentreDown, 0x00445566, 1, true},
        {eFeatureRoute, eLayoutCentreDown, 0x00445566, 1, true},
        // A navigation route takes the point colour.
        {eFeatureNavigationRoute, eLayoutCentreDown, 0x00112233, 0, true},
    };
    // Only Group1 is written, so Group2 must come out empty.
    WriteDialogState(run.states, {{"Group1", "Tararua"}});
    // The demo series carries altitudes.
    ASSERT_TRUE(View().ViewPort()->SourceMap()->Is3D());
    // Each default feature's root must carry the viewport's altitude at that spot. Asserting 3D
    // first ensures that altitude is meaningful rather than a flat zero.
    const int nAltitude = View().ViewPort()->Altitude(CProjectedPoint(kDemoEast + 100, kDemoNorth + 200));
    EXPECT_NE(nAltitude, 0);
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.type);
        // DemoPoint(100, 200) must land on (kDemoEast + 100, kDemoNorth + 200), as the root check
        // below confirms.
        TFeature p(View().CreateDefaultUserFeature(DemoPoint(100, 200), c.type));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Type(), c.type);
        EXPECT_EQ(p->Id(), 0u);
        EXPECT_EQ(p->Root().ProjectedPoint(), CProjectedPoint(kDemoEast + 100, kDemoNorth + 200));
        EXPECT_EQ(p->Root().Altitude(), nAltitude);
        EXPECT_EQ(p->Layout(), c.layout);
        EXPECT_EQ(p->TrackColor(), c.nColour);
        EXPECT_EQ(p->FontColor(), 0x00778899u);
        EXPECT_EQ(p->FontSize(), 97);
        EXPECT_EQ(p->GPSColor(), static_cast<TGPSColor>(5));
        // Tracks and routes start with one path point at the root. Places, huts and navigation
        // routes start with none.
        ASSERT_EQ(p->Path()->Count(), c.nPathPoints);
        if (c.nPathPoints == 1) {
            EXPECT_EQ(p->Path()->First().ProjectedPoint(), p->Root().ProjectedPoint());
        }
        // The four fly settings are combined so they must all match the options exactly for the
        // flying types. For the others at least one must differ.
        EXPECT_EQ(p->FlySpeed() == 41 && p->FlyClearance() == 142 && p->FlyPitchAngle() == -13 &&
                      p->LineStyle() == static_cast<ELineStyle>(2),
                  c.bFlying);
        // Z1 is offered because nothing is stored yet.
        EXPECT_STREQ(p->Name(), "Z1");
        EXPECT_STREQ(p->ShortName(), "Z1");
        // A key the state lacks leaves its group empty.
        EXPECT_STREQ(p->Group1(), "Tararua");
        EXPECT_STREQ(p->Group2(), "");
    }
    // Nothing was stored or recorded.
    EXPECT_EQ(Dump(home), "");
    EXPECT_EQ(View().UndoStack()->Count(), 0);
}

// Cancel is tried first, then two confirmations: one near the view and one far outside it. The far
// one must move the map.
TEST_F(FeatureCommands, NewPointCancelledThenTwiceConfirmed)
{
    const std::string strFirst = Dump(home);
    ContextAt(300, -200);
    // A null answer makes the scripted dialog cancel.
    aAnswers.push_back(nullptr);
    // The display count is taken before the command to show that the spot was drawn while the
    // dialog ran and then removed.
    const int nDisplays = run.host.nDisplays;
    Command("OnNewPointFeature:");
    ASSERT_EQ(aRuns.size(), 1u);
    EXPECT_EQ(aRuns[0].strKind, "point");
    EXPECT_EQ(aRuns[0].strNib, "PointFeatureDialog");
    EXPECT_EQ(aRuns[0].nId, 0u);
    EXPECT_EQ(aRuns[0].strName, "Z1");
    EXPECT_EQ(aRuns[0].pView, &View());
    EXPECT_EQ(aRuns[0].pParent, run.window.Window());
    // The spot marked the place while the dialog ran, and is gone.
    EXPECT_GE(run.host.nDisplays, nDisplays + 2);
    EXPECT_EQ(View().Spot(), CProjectedPoint(0, 0));
    EXPECT_EQ(Dump(home), strFirst);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(Summary()->Count(), 0);
    // The point lies inside the view, so no Goto happens.
    EXPECT_TRUE(position.apt.empty());

    // Confirmed: stored with the name offered again, recorded as new.
    aAnswers.push_back([](CUserFeature& p_feature) { p_feature.SetGroup1("Ruahine"); });
    // The cancelled feature was never stored, so the same name Z1 is offered again.
    Command("OnNewPointFeature:");
    ASSERT_EQ(aRuns.size(), 2u);
    EXPECT_EQ(aRuns[1].strName, "Z1");
    ASSERT_EQ(Summary()->Count(), 1);
    // The new feature's Id is read from the summary's first row, "Id" column.
    const uint32_t nFirst = static_cast<uint32_t>(Summary()->AsInt(0, "Id"));
    std::unique_ptr<CUserFeature> pFirst = StoredCopy(nFirst);
    ASSERT_TRUE(pFirst);
    EXPECT_EQ(pFirst->Type(), eFeaturePlace);
    EXPECT_STREQ(pFirst->Name(), "Z1");
    EXPECT_STREQ(pFirst->ShortName(), "Z1");
    EXPECT_STREQ(pFirst->Group1(), "Ruahine");
    EXPECT_EQ(pFirst->TrackColor(), 0x00112233u);
    EXPECT_EQ(pFirst->Root().ProjectedPoint(), CProjectedPoint(kDemoEast + 300, kDemoNorth - 200));
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_STREQ(View().UndoStack()->Peek()->UndoMenuText(), "new place");
    EXPECT_TRUE(position.apt.empty());

    // Far outside the view: Z2 while Z1 is stored, the groups last chosen,
    // and the map goes there.
    ContextAt(9000, 6000);
    aAnswers.push_back([](CUserFeature&) {});
    Command("OnNewPointFeature:");
    ASSERT_EQ(aRuns.size(), 3u);
    EXPECT_EQ(aRuns[2].strName, "Z2");
    ASSERT_EQ(Summary()->Count(), 2);
    // The second stored feature takes the next Id after the first.
    std::unique_ptr<CUserFeature> pSecond = StoredCopy(nFirst + 1);
    ASSERT_TRUE(pSecond);
    EXPECT_STREQ(pSecond->Name(), "Z2");
    EXPECT_STREQ(pSecond->Group1(), "Ruahine");
    // Exactly one Goto, to the far point. The near point above caused none.
    EXPECT_EQ(position.apt, std::vector<CProjectedPoint>{CProjectedPoint(kDemoEast + 9000, kDemoNorth + 6000)});
    EXPECT_EQ(View().UndoStack()->Count(), 2);
    ExpectSummaryAndUndoAgree(strFirst);
}

TEST_F(FeatureCommands, NewTrackIsStoredAtOnceWithItsFirstPoint)
{
    const std::string strFirst = Dump(home);
    ContextAt(-500, 700);
    // No answer is queued, so any dialog opening here would fail the test.
    Command("OnNewTrack:");
    // No dialog: the drawing mode follows (asked of the drawing tools).
    EXPECT_TRUE(aRuns.empty());
    ASSERT_EQ(Summary()->Count(), 1);
    std::unique_ptr<CUserFeature> pTrack = StoredCopy(static_cast<uint32_t>(Summary()->AsInt(0, "Id")));
    ASSERT_TRUE(pTrack);
    // The command creates a route-type feature, named and coloured from the options like a track,
    // and its undo text reads "new route".
    EXPECT_EQ(pTrack->Type(), eFeatureRoute);
    EXPECT_STREQ(pTrack->Name(), "Z1");
    EXPECT_EQ(pTrack->Layout(), eLayoutCentreDown);
    EXPECT_EQ(pTrack->TrackColor(), 0x00445566u);
    EXPECT_EQ(pTrack->FlySpeed(), 41);
    EXPECT_EQ(pTrack->FlyClearance(), 142);
    // The copy read from the store is given the view's projection before its points are compared
    // in projected coordinates.
    pTrack->SetProjection(static_cast<EProjection>(View().Projection()));
    ASSERT_EQ(pTrack->Path()->Count(), 1);
    EXPECT_EQ(pTrack->Path()->First().ProjectedPoint(), CProjectedPoint(kDemoEast - 500, kDemoNorth + 700));
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_STREQ(View().UndoStack()->Peek()->UndoMenuText(), "new route");
    // The new track is the closest feature and is drawn on with the pencil.
    EXPECT_TRUE(View().Drawing());
    ASSERT_TRUE(View().DrawingFeature());
    EXPECT_EQ(View().DrawingFeature()->Id(), pTrack->Id());
    ASSERT_TRUE(View().ClosestFeature());
    EXPECT_EQ(View().ClosestFeature()->Id(), pTrack->Id());
    // Drawing is stopped before the undo sweep so that no drawing mode is active while features
    // come and go.
    View().OnStopDrawing();
    EXPECT_FALSE(View().Drawing());
    ExpectSummaryAndUndoAgree(strFirst);
}

// The context point is one the view's projection cannot turn into a world point, as the wpt check
// proves. Neither command may then open a dialog, store anything or record undo.
TEST_F(FeatureCommands, APlaceTheProjectionCannotConvertMakesNothing)
{
    View().SetContextPoint(CProjectedPoint(0, 0));
    CWorldPoint wpt;
    ASSERT_FALSE(
        wpt.SetFromProjectedCoordinates(CProjectedPoint(0, 0), 0, 0, static_cast<EProjection>(View().Projection())));
    Command("OnNewTrack:");
    Command("OnNewPointFeature:");
    EXPECT_TRUE(aRuns.empty());
    EXPECT_EQ(Dump(home), "");
    EXPECT_EQ(View().UndoStack()->Count(), 0);
}

TEST_F(FeatureCommands, DeleteAnsweredNoYesAndWithTheRoutesWaypointQuestion)
{
    // Four points and two navigation routes, each route going through two of them. This lets one
    // deletion keep its waypoints and the other remove them.
    TFeature pA = Stored(NewPoint("A", -2000)), pB = Stored(NewPoint("B", -1000));
    TFeature pC = Stored(NewPoint("C", 1000)), pD = Stored(NewPoint("D", 2000));
    TFeature pR1 = Stored(NewRoute("R1", {pA.get(), pB.get()})), pR2 = Stored(NewRoute("R2", {pC.get(), pD.get()}));
    const std::string strFirst = Dump(home);

    View().SetClosestFeature(pA.get());
    // Expect queues the button index for the next alert. With the buttons Yes, No checked below,
    // index 1 is No, so nothing is deleted and A stays the closest feature.
    run.System().alerts.Expect(1);
    Command("OnDeleteUserFeature:");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].strTitle, "Verify");
    EXPECT_EQ(Alerts()[0].strMessage, "Do you really want to delete Hut:\nA?");
    EXPECT_EQ(Alerts()[0].astrButtons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(Dump(home), strFirst);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(View().ClosestFeature(), pA.get());

    // The route goes, its waypoints stay.
    View().SetClosestFeature(pR1.get());
    // Yes to deleting R1, then No to the waypoint question. Together with the first alert this
    // makes three.
    run.System().alerts.Expect(0);
    run.System().alerts.Expect(1);
    Command("OnDeleteUserFeature:");
    ASSERT_EQ(Alerts().size(), 3u);
    EXPECT_EQ(Alerts()[1].strMessage, "Do you really want to delete Navigation route:\nR1?");
    EXPECT_EQ(Alerts()[2].strTitle, "Verify");
    EXPECT_EQ(Alerts()[2].strMessage, "Would you like to delete all the waypoints in R1 from the map as well");
    EXPECT_FALSE(StoredCopy(pR1->Id()));
    EXPECT_TRUE(StoredCopy(pA->Id()));
    EXPECT_TRUE(StoredCopy(pB->Id()));

    // The route and its waypoints go.
    View().SetClosestFeature(pR2.get());
    // Yes to both questions, so R2 goes along with C and D.
    run.System().alerts.Expect(0);
    run.System().alerts.Expect(0);
    Command("OnDeleteUserFeature:");
    EXPECT_FALSE(StoredCopy(pR2->Id()));
    EXPECT_FALSE(StoredCopy(pC->Id()));
    EXPECT_FALSE(StoredCopy(pD->Id()));
    // Of A, B, C, D, R1 and R2, only A and B remain. Deleting R2 with its waypoints is a single
    // undo item, so the stack holds two.
    EXPECT_EQ(Summary()->Count(), 2);
    ASSERT_EQ(View().UndoStack()->Count(), 2);
    EXPECT_STREQ(View().UndoStack()->Peek()->UndoMenuText(), "delete navigation route");
    ExpectSummaryAndUndoAgree(strFirst);
}

// After a confirmed deletion the view must drop its closest feature, so further commands find
// nothing to act on.
TEST_F(FeatureCommands, ADeletedFeatureIsNoLongerTheClosest)
{
    TFeature pHut = Stored(NewPoint("Hut"));
    View().SetClosestFeature(pHut.get());
    run.System().alerts.Expect(0);
    Command("OnDeleteUserFeature:");
    EXPECT_EQ(View().ClosestFeature(), nullptr);
    // Nothing left to act on: no question, nothing recorded twice.
    Command("OnDeleteUserFeature:");
    Command("OnPointFeatureProperties:");
    // Only the first deletion's question was asked; the later commands raise none.
    EXPECT_EQ(Alerts().size(), 1u);
    EXPECT_TRUE(aRuns.empty());
    EXPECT_EQ(View().UndoStack()->Count(), 1);
}

TEST_F(FeatureCommands, PropertiesCancelledAndConfirmedForEachKind)
{
    TFeature pHut = Stored(NewPoint("Hut", -800));
    // The track is given two path points before it is stored, so its dialog sees a real path.
    TFeature pTrack = NewPoint("Track", 0, 0, eFeatureTrack);
    pTrack->AddPathPoint(DemoPoint(0, 0));
    pTrack->AddPathPoint(DemoPoint(500, 300));
    pTrack = Stored(std::move(pTrack));
    TFeature pRoute = Stored(NewRoute("Route", {pHut.get()}));
    const std::string strFirst = Dump(home);
    struct SCase {
        CUserFeature* pFeature;
        const char* szSelector;
        const char* szNib;
    } const aCases[] = {
        {pHut.get(), "OnPointFeatureProperties:", "PointFeatureDialog"},
        {pTrack.get(), "OnTrackFeatureProperties:", "TrackFeatureDialog"},
        {pRoute.get(), "OnNavRouteFeatureProperties:", "NavRouteFeatureDialog"},
    };
    // Counts confirmed edits only; a cancelled dialog must leave the undo stack as it was.
    int nItems = 0;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szNib);
        View().SetClosestFeature(c.pFeature);
        const std::string strBefore = Dump(home);
        aAnswers.push_back(nullptr);
        Command(c.szSelector);
        ASSERT_FALSE(aRuns.empty());
        EXPECT_EQ(aRuns.back().strNib, c.szNib);
        // The dialog receives the closest feature object itself, not a copy.
        EXPECT_EQ(aRuns.back().pFeature, c.pFeature);
        EXPECT_EQ(aRuns.back().pParent, run.window.Window());
        EXPECT_EQ(Dump(home), strBefore);
        EXPECT_EQ(View().UndoStack()->Count(), nItems);

        aAnswers.push_back([](CUserFeature& p_feature) {
            p_feature.SetName((std::string(p_feature.Name()) + " renamed").c_str());
        });
        // The scripted dialog records the feature for undo before the rename, so the undo sweep
        // below brings back the original names.
        Command(c.szSelector);
        ++nItems;
        std::unique_ptr<CUserFeature> pStored = StoredCopy(c.pFeature->Id());
        ASSERT_TRUE(pStored);
        // The in-memory feature and the store must agree after the edit.
        EXPECT_EQ(std::string(pStored->Name()), std::string(c.pFeature->Name()));
        EXPECT_NE(std::string(pStored->Name()).find(" renamed"), std::string::npos);
        ASSERT_EQ(View().UndoStack()->Count(), nItems);
        // The item on top is the one the dialog handed over through TakeEdit, with reason emrEdit.
        EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrEdit);
    }
    ExpectSummaryAndUndoAgree(strFirst);
}

TEST_F(FeatureCommands, SmoothingThinsTheClosestTrackWhenAgreed)
{
    TFeature pTrack = NewPoint("Ridge", 0, 0, eFeatureTrack);
    // Points 2 m apart: east 200 m, then north 200 m.
    for (int i = 0; i <= 100; ++i)
        pTrack->AddPathPoint(DemoPoint(2 * i, 0));
    // Together with the 101 eastward points, this makes 201 points with one right-angle turn at
    // (200, 0).
    for (int i = 1; i <= 100; ++i)
        pTrack->AddPathPoint(DemoPoint(200, 2 * i));
    pTrack = Stored(std::move(pTrack));
    const std::string strFirst = Dump(home);
    View().SetClosestFeature(pTrack.get());

    // Answering No leaves the store and the undo stack untouched.
    run.System().alerts.Expect(1);
    Command("OnSmoothTrack:");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].strTitle, "Verify");
    EXPECT_EQ(Alerts()[0].strMessage, "Remove excess points from Ridge");
    EXPECT_EQ(Dump(home), strFirst);
    EXPECT_EQ(View().UndoStack()->Count(), 0);

    // Agreed but refused by the store: said once, nothing to undo, and the
    // track whole in memory as in the store.
    sqlite3* pConnection = View().ObjectManager()->Store()->Database()->Handle();
    ASSERT_EQ(sqlite3_exec(pConnection,
                           "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.UserFeatures"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Index 0 answers both the Verify question (Yes) and the error alert that follows.
    run.System().alerts.Expect(0);
    run.System().alerts.Expect(0);
    Command("OnSmoothTrack:");
    sqlite3_exec(pConnection, "DROP TRIGGER temp.refuse", nullptr, nullptr, nullptr);
    // One earlier question, plus this question and its error, makes three alerts.
    ASSERT_EQ(Alerts().size(), 3u);
    EXPECT_EQ(Alerts()[2].strTitle, "Error");
    EXPECT_EQ(Dump(home), strFirst);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    // After the refused save the in-memory track still has all 201 points.
    EXPECT_EQ(pTrack->Path()->Count(), 201);

    run.System().alerts.Expect(0);
    Command("OnSmoothTrack:");
    std::unique_ptr<CUserFeature> pStored = StoredCopy(pTrack->Id());
    ASSERT_TRUE(pStored);
    pStored->SetProjection(static_cast<EProjection>(View().Projection()));
    CWorldPath* pPath = pStored->Path();
    // The exact count is left to the thinning; only loose bounds are checked. The ends must be
    // exact and the corner point must survive.
    EXPECT_GE(pPath->Count(), 3);
    EXPECT_LE(pPath->Count(), 22);
    EXPECT_EQ(pPath->First().ProjectedPoint(), CProjectedPoint(kDemoEast, kDemoNorth));
    EXPECT_EQ(pPath->Last().ProjectedPoint(), CProjectedPoint(kDemoEast + 200, kDemoNorth + 200));
    bool bTurnKept = false;
    // Searches every remaining point for the corner (kDemoEast + 200, kDemoNorth).
    for (int i = 0; i < pPath->Count(); ++i)
        bTurnKept |=
            (*pPath)[static_cast<unsigned long>(i)].ProjectedPoint() == CProjectedPoint(kDemoEast + 200, kDemoNorth);
    EXPECT_TRUE(bTurnKept);
    ASSERT_EQ(View().UndoStack()->Count(), 1);
    EXPECT_STREQ(View().UndoStack()->Peek()->UndoMenuText(), "thin track");
    ExpectSummaryAndUndoAgree(strFirst);
}

TEST_F(FeatureCommands, OnlyAbsoluteWebAndMailAddressesOpenAsOneArgument)
{
    struct SCase {
        const char* szUrl;
        const char* szOpened;  // null: nothing opens
    } const aCases[] = {
        {"http://example.org/huts?id=3&x=1", "http://example.org/huts?id=3&x=1"},
        {"https://Example.ORG/a%20b", "https://example.org/a%20b"},
        {"ftp://ftp.example.org/maps/x.gpx", "ftp://ftp.example.org/maps/x.gpx"},
        {"mailto:ranger@example.org", "mailto:ranger@example.org"},
        {"  https://example.org/\n", "https://example.org/"},
        {"https://example.org/caf\xC3\xA9", "https://example.org/caf%C3%A9"},
        {"example.org/huts", nullptr},
        {"/etc/passwd", nullptr},
        {"../x.html", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"data:text/html,<script>x</script>", nullptr},
        {"; rm -rf ~ #", nullptr},
        {"$(touch /tmp/x)", nullptr},
        {"https://example.org/$(touch x)", nullptr},
        {"http://example.org/`id`", nullptr},
        {"-http://example.org", nullptr},
        {"http:///nohost", nullptr},
        {"http:nohost", nullptr},
        {"mailto:", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    // Records the addresses handed to the desktop to open, one string per open.
    std::vector<std::string>& astrOpened = run.System().desktop.astrUrls;
    // The point is never stored; the command works on the in-memory closest feature.
    TFeature pHut = NewPoint("Hut");
    View().SetClosestFeature(pHut.get());
    // Each case resets the record, sets the address and runs the command. An accepted address
    // appears exactly once, in the normalised form the table gives: host lower-cased, surrounding
    // spaces trimmed, non-ASCII bytes percent-encoded. A refused address appears not at all.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szUrl);
        astrOpened.clear();
        pHut->SetUrl(c.szUrl);
        Command("OnUrl:");
        EXPECT_EQ(astrOpened, c.szOpened ? std::vector<std::string>{c.szOpened} : std::vector<std::string>{});
    }
    // Refused addresses are dropped silently, without any alert.
    EXPECT_TRUE(Alerts().empty());
    // A handler that fails is told.
    run.System().desktop.bEndsBadly = true;
    run.System().alerts.Expect(0);
    pHut->SetUrl("https://example.org/");
    Command("OnUrl:");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].strTitle, "Error");
    // Without a closest feature nothing opens.
    astrOpened.clear();
    View().SetClosestFeature(nullptr);
    Command("OnUrl:");
    EXPECT_TRUE(astrOpened.empty());
}

TEST(FeatureToggles, ScreenAndPrintoutAreRememberedHiddenIsNot)
{
    CAppHome home;
    // The starting values are kept so the checks hold whichever way the options begin.
    bool bScreen = false;
    bool bPrintout = false;
    {
        CRun run(home);
        run.Start();
        CRecording3D view3D;
        SViewCompanions companions;
        companions.p3D = &view3D;
        run.pView->SetCompanions(companions);
        COrografOptions* pOptions = run.pView->Options();
        bScreen = pOptions->ShowUserFeaturesOnScreen();
        bPrintout = pOptions->ShowUserFeaturesOnPrintout();
        // Two toggles go through the menus, and Choose returns true only when the item is found.
        // The printout toggle is sent straight to DoCommand.
        ASSERT_TRUE(run.System().menus.Choose("OnViewUserFeatures:"));
        ASSERT_TRUE(run.System().menus.Choose("OnViewHiddenUserFeatures:"));
        platform::SMenuItem item;
        item.strSelector = "OnViewUserFeaturesOnPrintout:";
        run.pView->DoCommand(item);
        EXPECT_EQ(pOptions->ShowUserFeaturesOnScreen(), !bScreen);
        EXPECT_EQ(pOptions->ShowUserFeaturesOnPrintout(), !bPrintout);
        EXPECT_TRUE(run.pView->ViewPort()->ViewHiddenFeatures());
        // The 3D companion hears the screen toggle and the hidden toggle once each; the printout
        // toggle is not passed to it. Each of the three toggles triggers one refresh.
        EXPECT_EQ(view3D.abUserFeatures, std::vector<bool>{!bScreen});
        EXPECT_EQ(view3D.abHidden, std::vector<bool>{true});
        EXPECT_EQ(view3D.nRefreshes, 3);
    }
    CRun again(home);
    again.Start();
    // Screen and printout choices survive the restart, while showing hidden features starts off
    // again and its menu item is unchecked.
    EXPECT_EQ(again.pView->Options()->ShowUserFeaturesOnScreen(), !bScreen);
    EXPECT_EQ(again.pView->Options()->ShowUserFeaturesOnPrintout(), !bPrintout);
    EXPECT_FALSE(again.pView->ViewPort()->ViewHiddenFeatures());
    platform::SMenuItem item;
    item.strSelector = "OnViewHiddenUserFeatures:";
    again.pView->ValidateMenuItem(item);
    EXPECT_FALSE(item.bChecked);
}

TEST_F(FeatureCommands, PointsFromSearchesAreStoredWithoutDialogOrUndo)
{
    // The short name must fit within 20 characters without the extended character set; here it
    // comes out as the name in capitals.
    View().Options()->SetMaxPointName(20);
    View().Options()->SetGPSExtendedCharSet(false);
    // Group1 is absent from the state, so it stays empty. The GPSSymbol text "17" becomes symbol
    // 17.
    WriteDialogState(run.states, {{"Group2", "Kaweka"}, {"GPSSymbol", "17"}});
    CProjectedPoint pt(kDemoEast + 40, kDemoNorth - 60);
    // A positive result is the new feature's Id. Unlike the menu commands, this path opens no
    // dialog and records nothing for undo.
    const int nId = View().MakePointFeature("Holdsworth", "Trig", &pt);
    ASSERT_GT(nId, 0);
    EXPECT_TRUE(aRuns.empty());
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    std::unique_ptr<CUserFeature> pStored = StoredCopy(static_cast<uint32_t>(nId));
    ASSERT_TRUE(pStored);
    EXPECT_EQ(pStored->Type(), eFeaturePlace);
    EXPECT_STREQ(pStored->Name(), "Holdsworth");
    EXPECT_STREQ(pStored->Description(), "Trig");
    EXPECT_STREQ(pStored->ShortName(), "HOLDSWORTH");
    EXPECT_STREQ(pStored->Group1(), "");
    EXPECT_STREQ(pStored->Group2(), "Kaweka");
    EXPECT_EQ(pStored->Symbol(), 17);
    EXPECT_EQ(pStored->TrackColor(), 0x00112233u);
    EXPECT_EQ(pStored->FontSize(), 97);
    pStored->SetProjection(static_cast<EProjection>(View().Projection()));
    EXPECT_EQ(pStored->Root().ProjectedPoint(), pt);
    // Even without an undo entry, the summary must list the new point just as the store does.
    EXPECT_EQ(SummaryRows(Summary()), FreshSummary(home));
}
