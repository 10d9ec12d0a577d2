// The road of a feature change on the demo installation with a real store:
// the summary table kept row by row, the default-name numbers, the save and
// delete roads, refused writes, and undo and redo bringing back exactly what
// was stored.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/UndoStack.h"
#include "app/ViewCompanions.h"
#include "display/BaseOrografViewPort.h"
#include "display/ViewportFeatures.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/MemoryTable.h"
#include "foundation/StringLists.h"
#include "geodesy/WorldPath.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using apptest::CAppHome;
using apptest::CRun;
using apptest::DemoPoint;
using apptest::Dump;
using apptest::FreshSummary;
using apptest::NewPoint;
using apptest::NewRoute;
using apptest::SummaryRows;
using apptest::TFeature;

namespace {

// Fixture for the view tests. gtest builds a new fixture for each test, so each test gets its own
// CAppHome and a CRun started on it. home is declared before run, and C++ constructs members in
// declaration order, so home already exists when run is built from it.
class ViewFixture : public ::testing::Test {
protected:
    // The run is started in the constructor, so every test can use View(), the store and the alert
    // queue from its first line.
    ViewFixture() : run(home) { run.Start(); }

    OrografView& View() { return *run.pView; }
    COrografObjectManager* Manager() { return View().ObjectManager(); }
    CMemoryTable* Summary() { return View().UserFeatureMemoryTable(); }
    // Compares the view's summary table, which the view updates row by row, with one built afresh
    // from the store file. Any drift between the two fails the test at the point where this is
    // called.
    void ExpectSummaryMatchesStore() { EXPECT_EQ(SummaryRows(Summary()), FreshSummary(home)); }
    // The manager's factory result is wrapped in TFeature. Tests check it for null where the
    // feature may no longer be stored.
    TFeature Load(uint32_t p_nId) { return TFeature(Manager()->UserFeatureFactory(p_nId)); }
    std::vector<uint32_t> RoutePoints(uint32_t p_nRoute) { return apptest::StoredRoutePoints(Manager(), p_nRoute); }
    // The command road of a new feature: push, save, record the addition.
    uint32_t Create(CUserFeature* p_pFeature)
    {
        // The item is pushed with emrNew before the save. The addition is recorded only after
        // MaintainUserFeature, so the item sees the feature as stored, id included; that id is
        // what Create returns.
        CUndoItem* pItem = View().PushFeatureUndoItem(p_pFeature, emrNew);
        EXPECT_TRUE(View().MaintainUserFeature(p_pFeature));
        pItem->AddAddition(p_pFeature);
        return p_pFeature->Id();
    }
    // Deletes the features of those ids under one item; routes answer p_nRouteAnswer.
    void Delete(const std::vector<uint32_t>& p_anIds, int p_nRouteAnswer = 1)
    {
        // The collection is owned here. AddDefinition takes the id alone, and DeleteUserFeatures
        // works from those definitions.
        std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
        for (uint32_t n : p_anIds) {
            pCollection->AddDefinition(n);
            // Each id that loads as a navigation route queues one answer for the question the
            // deletion asks about the route's waypoints. In the loop test, answer 0 takes the
            // waypoints with the route. Ids that no longer load queue nothing.
            if (TFeature p = Load(n); p && p->IsNavigationRoute())
                run.System().alerts.Expect(p_nRouteAnswer);
        }
        View().DeleteUserFeatures(pCollection.get());
    }

    CAppHome home;
    CRun run;
};

// Makes the store refuse every p_szStatement ("INSERT" or "DELETE") of the
// row of that id, as another program's trigger would.
void RefuseRow(const CAppHome& p_home, const char* p_szStatement, uint32_t p_nId)
{
    // In SQLite a DELETE trigger can only see the OLD row and an INSERT trigger only the NEW one,
    // so the statement picks which row the WHEN clause reads.
    const std::string strRow = std::string(p_szStatement) == "DELETE" ? "OLD" : "NEW";
    // The trigger is always named refuse, and the tests drop it by that name before creating it
    // again. SQLite refuses a second trigger with the same name, and RAISE(ABORT) makes the
    // statement on that row fail.
    featuretest::Sqlite3(p_home.StoreFile(), std::string("CREATE TRIGGER refuse BEFORE ") + p_szStatement +
                                                 " ON UserFeatures WHEN " + strRow + ".Id = " + std::to_string(p_nId) +
                                                 " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
}

// One of the rectangles marked for redisplay holds the whole of this one.
bool Repainted(const std::vector<platform::CRect2D>& p_aInvalid, const platform::CRect2D& p_rect)
{
    // Uniting a marked rectangle with p_rect leaves it unchanged only if it already contains
    // p_rect. An empty list of marked rectangles gives false.
    return std::any_of(p_aInvalid.begin(), p_aInvalid.end(),
                       [&](const platform::CRect2D& p_r) { return p_r.Union(p_rect) == p_r; });
}

}  // namespace

TEST_F(ViewFixture, AnEmptyStoreGivesTheEmptyTableAndDefaultNumberOne)
{
    // The field count is pinned as it stands. With no features stored and no numbers registered, a
    // single default number starts at 1.
    EXPECT_EQ(Summary()->FieldCount(), 18);
    EXPECT_EQ(Summary()->Count(), 0);
    EXPECT_EQ(View().FindConversionNumberRange(1), 1);
}

TEST_F(ViewFixture, TheSaveRoadGivesIdRowSummaryViewportAndRedraw)
{
    // The UniqueId table is snapshotted whole, so the check after the save only needs it to
    // differ, whatever its columns are.
    const std::string strCounterBefore = featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UniqueId");
    TFeature pHut = NewPoint("Kahui Hut");
    pHut->SetShortName("z7 ");
    // Cleared just before the save, so Repainted below sees only the rectangles marked by this
    // save.
    run.host.aInvalid.clear();
    ASSERT_TRUE(View().MaintainUserFeature(pHut.get()));
    const uint32_t nId = pHut->Id();
    EXPECT_GT(nId, 0u);
    EXPECT_NE(featuretest::Sqlite3(home.StoreFile(), "SELECT * FROM UniqueId"), strCounterBefore);
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Id, Name FROM UserFeatures"),
              std::to_string(nId) + "|Kahui Hut\n");
    ASSERT_EQ(Summary()->Count(), 1);
    EXPECT_EQ(Summary()->AsInt(0, "Id"), static_cast<int>(nId));
    EXPECT_STREQ(Summary()->AsConstString(0, "Type"), "Hut");
    // Semicircles, not metres.
    EXPECT_EQ(Summary()->AsInt(0, "East"), pHut->Root().Longitude());
    EXPECT_EQ(Summary()->AsInt(0, "North"), pHut->Root().Latitude());
    // IndexOf gives a negative value when the id is absent, so a non-negative value means the
    // viewport's collection took the new feature.
    EXPECT_GE(View().ViewPort()->UserFeatureCollection()->IndexOf(nId), 0);
    const platform::CRect2D rect = View().GetFeatureDrawingBounds(pHut.get());
    EXPECT_FALSE(rect.IsEmpty());
    EXPECT_TRUE(Repainted(run.host.aInvalid, rect));
    // The short name "z7 ", lower case with a trailing space, registers 7. A run of one still
    // starts at 1, but a run of six starts after 7, at 8, as the summary test of the numbers below
    // also shows.
    EXPECT_EQ(View().FindConversionNumberRange(1), 1);
    EXPECT_EQ(View().FindConversionNumberRange(6), 8);
    ExpectSummaryMatchesStore();
}

TEST_F(ViewFixture, TheSummaryRecordOfAHut)
{
    TFeature pHut = NewPoint("Syme Hut");
    // The id is chosen so that its four bytes differ, which makes their order in the stream
    // visible.
    pHut->SetId(0x01020304);
    pHut->SetShortName("SYME");
    pHut->SetGroup1("Egmont");
    pHut->SetReportPrintOrder(2);
    pHut->SetGPSProximity(50);
    pHut->SetSymbol(8);
    pHut->SetHideOnScreen(true);
    CByteStream stream;
    View().SaveSummaryToByteStream(&stream, pHut.get());
    CWorldBounds bounds;
    pHut->GetWorldBounds(bounds, View().ViewPort());
    // Writes a 32-bit value low byte first, so 0x01020304 becomes the four bytes 04 03 02 01 that
    // open the expected record.
    auto Int = [](int32_t n) {
        std::string str(4, '\0');
        for (int i = 0; i < 4; ++i)
            str[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xff);
        return str;
    };
    // The expected record is the id, then the type, name, short name and Group1, each ended by a
    // zero byte, and one more zero byte (4+9+5+7+1 = 26 bytes). Then come the root's longitude and
    // latitude, print order 2, the four bounds, one byte for hide-on-screen, proximity 50, symbol
    // 8, the GPS colour, and a final zero byte.
    std::string strExpected = std::string("\x04\x03\x02\x01", 4) + std::string("Hut\0Syme Hut\0SYME\0Egmont\0\0", 26) +
                              Int(pHut->Root().Longitude()) + Int(pHut->Root().Latitude()) + Int(2) +
                              Int(bounds.Left()) + Int(bounds.Top()) + Int(bounds.Right()) + Int(bounds.Bottom()) +
                              std::string("\x01", 1) + Int(50) + Int(8) + Int(static_cast<int>(pHut->GPSColor())) +
                              std::string("\x00", 1);
    // The size is checked first, so a length mismatch is reported plainly rather than as a byte
    // comparison over the wrong length.
    ASSERT_EQ(stream.GetSize(), static_cast<int>(strExpected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), strExpected.size()), strExpected);
    // Top is at least Bottom, so in these world bounds north has the larger value.
    EXPECT_LT(bounds.Left(), bounds.Right());
    EXPECT_GE(bounds.Top(), bounds.Bottom());
}

TEST_F(ViewFixture, SavingAPointRefreshesAndRedrawsBothItsRoutes)
{
    // A is west of B and C lies north, so both routes share B and moving it changes both routes'
    // shapes.
    TFeature pA = NewPoint("A", -3000), pB = NewPoint("B", 3000), pC = NewPoint("C", 0, 3000);
    for (CUserFeature* p : {pA.get(), pB.get(), pC.get()})
        ASSERT_TRUE(View().MaintainUserFeature(p));
    TFeature pR1 = NewRoute("R1", {pA.get(), pB.get()}), pR2 = NewRoute("R2", {pB.get(), pC.get()});
    ASSERT_TRUE(View().MaintainUserFeature(pR1.get()));
    ASSERT_TRUE(View().MaintainUserFeature(pR2.get()));
    // Drawn where they stand now; then B moves north, above the others: both
    // routes' boxes move, and the old legs as well as the new are drawn again.
    run.PaintColours();
    // The boxes are taken before the move, so the old legs' area can still be checked after B has
    // moved.
    std::map<std::string, platform::CRect2D> mapBefore;
    for (CUserFeature* pRoute : {pR1.get(), pR2.get()})
        mapBefore[pRoute->Name()] = View().GetFeatureDrawingBounds(pRoute);
    pB->SetRoot(DemoPoint(0, 6000));
    run.host.aInvalid.clear();
    ASSERT_TRUE(View().MaintainUserFeature(pB.get()));
    // For each route, both its new box and its old box must lie inside some rectangle marked for
    // redisplay.
    for (CUserFeature* pRoute : {pR1.get(), pR2.get()}) {
        SCOPED_TRACE(pRoute->Name());
        EXPECT_TRUE(Repainted(run.host.aInvalid, View().GetFeatureDrawingBounds(pRoute)));
        EXPECT_TRUE(Repainted(run.host.aInvalid, mapBefore[pRoute->Name()]));
    }
    ExpectSummaryMatchesStore();
}

TEST_F(ViewFixture, RoutePointsNeverStoredGetIdsOnceOnBothRoads)
{
    // The single road.
    TFeature pP = NewPoint("P", 100), pQ = NewPoint("Q", 200);
    // P appears twice in the route. The expected list has the same id at the first and third
    // places, so the repeated point was numbered once.
    TFeature pRoute = NewRoute("New route", {pP.get(), pQ.get(), pP.get()});
    ASSERT_TRUE(View().MaintainUserFeature(pRoute.get()));
    ASSERT_GT(pP->Id(), 0u);
    ASSERT_GT(pQ->Id(), 0u);
    EXPECT_EQ(RoutePoints(pRoute->Id()), (std::vector<uint32_t>{pP->Id(), pQ->Id(), pP->Id()}));
    // The collection road, with one point also an entry of the collection.
    TFeature pS = NewPoint("S", 300), pT = NewPoint("T", 400);
    TFeature pRoute2 = NewRoute("Second", {pS.get(), pT.get()});
    std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
    // T is both a leg of the route and an entry of the collection in its own right.
    pCollection->Add(pRoute2.get());
    pCollection->Add(pT.get());
    ASSERT_TRUE(View().MaintainUserFeatures(pCollection.get()));
    EXPECT_EQ(RoutePoints(pRoute2->Id()), (std::vector<uint32_t>{pS->Id(), pT->Id()}));
    EXPECT_GT(pS->Id(), 0u);
    // T's id follows the route's directly, so it was numbered once, while the route was saved, and
    // not again as its own entry.
    EXPECT_EQ(pT->Id(), pRoute2->Id() + 1);
    // There are six rows, P, Q, the first route, S, T and the second route, so no point was stored
    // twice.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT count(*) FROM UserFeatures"), "6\n");
    ExpectSummaryMatchesStore();
}

TEST_F(ViewFixture, DefaultNameNumbersFollowSavesAndDeletes)
{
    // Each case gives the registered numbers, the length of the run wanted, and the first number
    // of the run the view must hand out.
    struct SRange {
        std::vector<int> anSet;
        int nCount;
        int nFirst;
    };
    // The table fixes, among others, these cases: {1,5} with three gives 2, because 2, 3 and 4 are
    // free. {1,4} with three gives 5, because 2 and 3 are too few. {3,4} gives 1 for one number
    // but 5 for two. {2,3} with one gives 4.
    for (const SRange& c : {SRange{{}, 1, 1}, SRange{{3, 4}, 1, 1}, SRange{{3, 4}, 2, 5}, SRange{{2, 3}, 1, 4},
                            SRange{{1, 5}, 3, 2}, SRange{{1, 4}, 3, 5}, SRange{{1, 2, 3}, 1, 4}}) {
        // ConversionNumbers hands out the view's own array, so RemoveAll clears the registry
        // between cases.
        CIntegerArray* pNumbers = View().ConversionNumbers();
        pNumbers->RemoveAll();
        for (int n : c.anSet)
            View().AddConversionNumber(n);
        EXPECT_EQ(View().FindConversionNumberRange(c.nCount), c.nFirst) << c.anSet.size() << " " << c.nCount;
    }
    // Cleared again, so the saves below start from an empty registry.
    View().ConversionNumbers()->RemoveAll();
    // Names that are no default numbers register nothing: "Z-3" and "Z0"
    // would hand out -2, -1, 0 and then 0 for ever.
    for (const char* sz : {"Z-3", "Z0", "Z12345", "ABC"}) {
        TFeature p = NewPoint(sz);
        p->SetShortName(sz);
        ASSERT_TRUE(View().MaintainUserFeature(p.get()));
    }
    // None of the four short names added a number, so the registry is still empty.
    EXPECT_EQ(View().ConversionNumbers()->GetSize(), 0);
    EXPECT_EQ(View().FindConversionNumberRange(1), 1);
    // Two features named Z5: deleting one unregisters 5; a renamed one keeps it.
    TFeature pA = NewPoint("a"), pB = NewPoint("b");
    pA->SetShortName("Z5");
    pB->SetShortName("Z5");
    ASSERT_TRUE(View().MaintainUserFeature(pA.get()));
    ASSERT_TRUE(View().MaintainUserFeature(pB.get()));
    // Deleting one of the two Z5 features unregisters 5 even though the other still carries that
    // name.
    ASSERT_TRUE(View().DeleteUserFeature(pA.get(), false, nullptr));
    EXPECT_EQ(View().ConversionNumbers()->GetSize(), 0);
    // 5 is registered again by hand. The rename that follows must leave it in place rather than
    // remove it.
    View().AddConversionNumber(5);
    pB->SetShortName("Hut");
    ASSERT_TRUE(View().MaintainUserFeature(pB.get()));
    EXPECT_EQ(View().ConversionNumbers()->GetAt(0), 5);
    ExpectSummaryMatchesStore();
}

TEST(UndoItem, MenuTextsOfTheFourteenReasons)
{
    // The texts are indexed by the reason's value, 0 to 13. Each is the reason's words and the
    // lower-cased type name. Reason 0 has no words and keeps the leading space, and an empty type
    // name leaves a trailing space.
    const char* const aszTexts[] = {" track", "delete track", "move track", "draw track", "edit track",
                                    "new track", "split track", "add waypoint track",
                                    "create nav route from track track", "import user features track",
                                    "join track", "bulk edit track", "change photo paths track", "thin track"};
    for (int n = 0; n <= 13; ++n) {
        CUndoItem item("Track", static_cast<EMaintenanceReason>(n));
        EXPECT_STREQ(item.UndoMenuText(), aszTexts[n]) << n;
    }
    EXPECT_STREQ(CUndoItem("Place", emrDelete).UndoMenuText(), "delete place");
    EXPECT_STREQ(CUndoItem("", emrCreateNavRouteFromTrack).UndoMenuText(), "create nav route from track ");
    CUndoStack stack;
    // On an empty stack, Peek and Pop both give null.
    EXPECT_EQ(stack.Peek(), nullptr);
    EXPECT_EQ(stack.Pop(), nullptr);
    stack.PushNew("a", emrNew);
    CUndoItem* pTop = stack.PushNew("b", emrMove);
    EXPECT_EQ(stack.Peek(), pTop);
    // Pop hands the top item to the caller, who owns it here through unique_ptr. One item is left.
    std::unique_ptr<CUndoItem> pPopped(stack.Pop());
    EXPECT_EQ(pPopped.get(), pTop);
    EXPECT_EQ(stack.Count(), 1);
}

TEST_F(ViewFixture, UndoOfTwoPointsDeletedFromOneRouteBringsBothBack)
{
    TFeature pA = NewPoint("A", -2000), pP = NewPoint("P", -1000), pQ = NewPoint("Q", 1000), pB = NewPoint("B", 2000);
    // Each point is created through the undo road, so the undo stack holds one item per point
    // before the route's item.
    for (CUserFeature* p : {pA.get(), pP.get(), pQ.get(), pB.get()})
        Create(p);
    TFeature pRoute = NewRoute("Route", {pA.get(), pP.get(), pQ.get(), pB.get()});
    const uint32_t nRoute = Create(pRoute.get());
    const std::vector<uint32_t> anAll = {pA->Id(), pP->Id(), pQ->Id(), pB->Id()};
    const std::string strBefore = Dump(home);
    // No route is among the deleted ids, so no question is asked and no answer is queued. The
    // route keeps only A and B.
    Delete({pP->Id(), pQ->Id()});
    EXPECT_EQ(RoutePoints(nRoute), (std::vector<uint32_t>{pA->Id(), pB->Id()}));
    ExpectSummaryMatchesStore();
    View().OnEditUndo();
    EXPECT_EQ(RoutePoints(nRoute), anAll);
    // The whole store dump, not just the route, matches the state before the deletion.
    EXPECT_EQ(Dump(home), strBefore);
    ExpectSummaryMatchesStore();
    // Redo followed by a second undo checks that the item can go round more than once.
    View().OnEditRedo();
    EXPECT_EQ(RoutePoints(nRoute), (std::vector<uint32_t>{pA->Id(), pB->Id()}));
    View().OnEditUndo();
    EXPECT_EQ(Dump(home), strBefore);
    // No alert was raised on any of the three steps.
    EXPECT_TRUE(run.Alerts().empty());
}

TEST_F(ViewFixture, ALoopRouteDeletedWithItsPointsComesBackWithTheRouteSharingOne)
{
    TFeature pA = NewPoint("A", -2000), pB = NewPoint("B", 0, 2000), pC = NewPoint("C", 2000), pD = NewPoint("D", 4000);
    for (CUserFeature* p : {pA.get(), pB.get(), pC.get(), pD.get()})
        Create(p);
    // A appears at both ends of Loop, and C is shared with Other.
    TFeature pLoop = NewRoute("Loop", {pA.get(), pB.get(), pC.get(), pA.get()});
    TFeature pOther = NewRoute("Other", {pC.get(), pD.get()});
    const uint32_t nLoop = Create(pLoop.get()), nOther = Create(pOther.get());
    const std::string strBefore = Dump(home);
    // Answer 0 takes Loop's waypoints too. That includes C, which Other also uses, so the store
    // keeps only D and Other, and Other is left with D alone.
    Delete({nLoop}, 0);
    EXPECT_EQ(run.Alerts().back().strTitle, "Verify");
    EXPECT_EQ(run.Alerts().back().strMessage,
              "Would you like to delete all the waypoints in Loop from the map as well");
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures ORDER BY Id"), "D\nOther\n");
    EXPECT_EQ(RoutePoints(nOther), std::vector<uint32_t>{pD->Id()});
    EXPECT_STREQ(View().UndoStack()->Peek()->UndoMenuText(), "delete navigation route");
    ExpectSummaryMatchesStore();
    // Undo must restore Loop, all its points and C's place in Other, so that the full dump
    // matches.
    View().OnEditUndo();
    EXPECT_EQ(Dump(home), strBefore);
    ExpectSummaryMatchesStore();
    View().OnEditRedo();
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name FROM UserFeatures ORDER BY Id"), "D\nOther\n");
    View().OnEditUndo();
    EXPECT_EQ(Dump(home), strBefore);
}

TEST_F(ViewFixture, CreateUndoRedoKeepsTheIdAndANewCommandEndsRedo)
{
    TFeature pHut = NewPoint("Hut");
    const uint32_t nId = Create(pHut.get());
    EXPECT_STREQ(View().UndoStack()->Peek()->UndoMenuText(), "new hut");
    View().OnEditUndo();
    // Undoing the creation removes both the store row and the summary row, and moves the item to
    // the redo stack.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT count(*) FROM UserFeatures"), "0\n");
    EXPECT_EQ(Summary()->Count(), 0);
    EXPECT_EQ(View().RedoStack()->Count(), 1);
    View().OnEditRedo();
    // Redo brings the feature back under the same id it had before the undo.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Id FROM UserFeatures"), std::to_string(nId) + "\n");
    ExpectSummaryMatchesStore();
    // Undo, then a change: redo is gone and a redo attempt changes nothing.
    View().OnEditUndo();
    TFeature pOther = NewPoint("Other");
    Create(pOther.get());
    // The new command emptied the redo stack, so the redo that follows has nothing to apply and
    // the dump stays the same.
    EXPECT_EQ(View().RedoStack()->Count(), 0);
    const std::string strDump = Dump(home);
    View().OnEditRedo();
    EXPECT_EQ(Dump(home), strDump);
    ExpectSummaryMatchesStore();
}

TEST_F(ViewFixture, AfterADeleteAndItsUndoTheViewportAndLoadsShareOneObject)
{
    // Enough cached features that the cache's blocks split.
    std::unique_ptr<CDatabaseObjectCollection> pMany(Manager()->NewUserFeatureCollection());
    // 1200 points on a 40 by 30 grid, spaced 100 apart, saved in one collection call.
    for (int i = 0; i < 1200; ++i) {
        TFeature p = NewPoint(("Many " + std::to_string(i)).c_str(), (i % 40) * 100, (i / 40) * 100);
        pMany->Add(p.get());
    }
    ASSERT_TRUE(View().MaintainUserFeatures(pMany.get()));
    EXPECT_EQ(Summary()->Count(), 1200);
    TFeature pHut = NewPoint("Hut");
    const uint32_t nId = Create(pHut.get());
    // The test drops its own references, so only what the view and the manager hold keeps features
    // alive through the delete and its undo.
    pHut.reset();
    pMany.reset();
    Delete({nId});
    View().OnEditUndo();
    // Collecting halves nothing held: the view's object is the cached one.
    Manager()->CollectGarbage(0);
    IViewportFeatureCollection* pShown = View().ViewPort()->UserFeatureCollection();
    const int i = pShown->IndexOf(nId);
    ASSERT_GE(i, 0);
    TFeature pLoaded = Load(nId);
    ASSERT_TRUE(pLoaded);
    // The loaded feature and the one the viewport shows must be the same object, not two copies.
    EXPECT_EQ(static_cast<IViewportFeature*>(pLoaded.get()), pShown->Feature(i));
    EXPECT_STREQ(pLoaded->Name(), "Hut");
}

TEST_F(ViewFixture, AFeatureGoneMeanwhileKeepsItsSnapshotInTheMirror)
{
    TFeature pHut = NewPoint("Hut");
    const uint32_t nId = Create(pHut.get());
    const std::string strWith = Dump(home);
    // Gone by another road before the undo of its creation: redo still has it.
    ASSERT_TRUE(View().DeleteUserFeature(pHut.get(), false, nullptr));
    View().OnEditUndo();
    View().OnEditRedo();
    EXPECT_EQ(Dump(home), strWith);
    // Gone by another road before the redo of its deletion: undo still has it.
    pHut.reset();
    Delete({nId});
    View().OnEditUndo();
    // Reloaded after the undo of the deletion, so the direct delete below acts on the stored
    // object.
    pHut = Load(nId);
    ASSERT_TRUE(pHut);
    ASSERT_TRUE(View().DeleteUserFeature(pHut.get(), false, nullptr));
    // The redo of the deletion finds the feature already gone. The undo after it must still
    // restore it from the item's snapshot, leaving the same dump as after the creation.
    View().OnEditRedo();
    View().OnEditUndo();
    EXPECT_EQ(Dump(home), strWith);
    ExpectSummaryMatchesStore();
}

TEST_F(ViewFixture, PointsAddedWithTheirRouteComeBackInItAtRedo)
{
    TFeature pP = NewPoint("P", 100), pQ = NewPoint("Q", 200);
    TFeature pRoute = NewRoute("Route", {pP.get(), pQ.get()});
    // The command road of a route built from new points: one item.
    CUndoItem* pItem = View().PushFeatureUndoItem(pRoute.get(), emrNew);
    for (CUserFeature* p : {pP.get(), pQ.get(), pRoute.get()})
        ASSERT_TRUE(View().MaintainUserFeature(p));
    for (CUserFeature* p : {pP.get(), pQ.get(), pRoute.get()})
        pItem->AddAddition(p);
    const std::string strAfter = Dump(home);
    View().OnEditUndo();
    // Undoing that one item removes all three rows.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT count(*) FROM UserFeatures"), "0\n");
    View().OnEditRedo();
    EXPECT_EQ(Dump(home), strAfter);
    // After redo, the route's stored legs name the same two ids the points had before the undo.
    EXPECT_EQ(RoutePoints(pRoute->Id()), (std::vector<uint32_t>{pP->Id(), pQ->Id()}));
    ExpectSummaryMatchesStore();
}

TEST_F(ViewFixture, TheCompanionsHearOfSavesAndUndoMovesTheMapToAPointOutOfView)
{
    struct C3D : I3DViewCompanion {
        bool bRunning = true;
        std::vector<CProjectedRect> aRects;
        bool Running() const override { return bRunning; }
        bool CanDo3D() const override { return true; }
        bool Flying() const override { return false; }
        void InvalidateFeatureRect(const CProjectedRect& p_rect) override { aRects.push_back(p_rect); }
        void RefreshAllSegments() override {}
    } standIn3D;
    // Only the 3D companion is set, and the second slot is null.
    View().SetCompanions({&standIn3D, nullptr});
    // In 3D the 2D view is redrawn whole, after the 3D view learnt the area.
    // Out of view, inside the series.
    TFeature pFar = NewPoint("Far", 10000, 7000);
    run.host.aInvalid.clear();
    const uint32_t nFar = Create(pFar.get());
    // A single save tells the 3D companion of exactly one rectangle, and that rectangle contains
    // the new point.
    ASSERT_EQ(standIn3D.aRects.size(), 1u);
    CProjectedPoint ptFar = pFar->Root().ProjectedPoint();
    EXPECT_TRUE(standIn3D.aRects[0].PointInRect(ptFar));
    ASSERT_FALSE(run.host.aInvalid.empty());
    // The last rectangle marked for the 2D view is its whole client area, from the origin to the
    // host's size.
    EXPECT_EQ(run.host.aInvalid.back(), platform::CRect2D(0, 0, run.host.size.width, run.host.size.height));
    // The companion is switched off, so the undo below runs without a 3D view.
    standIn3D.bRunning = false;
    // Undoing the deletion of a point out of view goes there; a route never moves the map.
    ASSERT_FALSE(View().ViewPort()->PointIsVisible(pFar->Root().ProjectedPoint()));
    // Dropped before the deletion, so the undo below loads the feature afresh.
    pFar.reset();
    Delete({nFar});
    // The back stack is counted before the undo, so the jump can be checked as exactly one new
    // entry.
    const int nBack = View().BackStack()->Count();
    View().OnEditUndo();
    // It went there as a jump: centred, marked, and remembered for Back.
    const CProjectedPoint ptBack = Load(nFar)->Root().ProjectedPoint();
    EXPECT_EQ(View().ViewPort()->Center(), ptBack);
    EXPECT_EQ(View().Spot(), ptBack);
    EXPECT_EQ(View().BackStack()->Count(), nBack + 1);
}

TEST_F(ViewFixture, AFolderChangeEmptiesBothStacksAndLeavesTheNewStore)
{
    TFeature pHut = NewPoint("Old store");
    // Two creations, then one undo, so both stacks hold an item before the folder changes.
    Create(pHut.get());
    TFeature pHut2 = NewPoint("Old store 2");
    Create(pHut2.get());
    View().OnEditUndo();
    pHut.reset();
    pHut2.reset();
    // A second store where id 1 is somebody else.
    testsupport::CTempFolder other;
    {
        // A separate manager opens the other folder and saves one feature under the first id that
        // store hands out. The block closes the manager before the view switches to that folder.
        COrografObjectManager manager(CUserFeature::Class());
        ASSERT_TRUE(manager.InitDatabase(other.Path().c_str()));
        TFeature p = NewPoint("New store");
        p->SetId(static_cast<uint32_t>(manager.GetNextId(1)));
        ASSERT_TRUE(manager.MaintainDatabaseObject(p.get(), eMaintainSave));
    }
    // The new store's rows are captured, with attributes and path as hex, so the later comparison
    // covers their bytes.
    const std::string strNewStore = featuretest::Sqlite3(other.File("UserFeatures.sqlite"),
                                                         "SELECT Id, Name, hex(Attributes), hex(Path) FROM UserFeatures");
    // The new path is set in the options, saved, and then the view restarts on it.
    View().Options()->SetDatabasePath(other.Path().c_str());
    View().SaveOptions();
    View().Restart();
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(View().RedoStack()->Count(), 0);
    // With both stacks empty, this undo and redo must leave the new store's rows exactly as
    // captured.
    View().OnEditUndo();
    View().OnEditRedo();
    EXPECT_EQ(featuretest::Sqlite3(other.File("UserFeatures.sqlite"),
                                   "SELECT Id, Name, hex(Attributes), hex(Path) FROM UserFeatures"),
              strNewStore);
}

TEST_F(ViewFixture, AWriteRefusedByAnotherConnectionShowsAnErrorAndUndoLaterBringsItBack)
{
    TFeature pHut = NewPoint("Kept Hut");
    const uint32_t nId = Create(pHut.get());
    const std::string strBefore = Dump(home);
    // The summary rows are snapshotted so the two refused writes below can be shown to leave the
    // table untouched.
    const std::vector<std::string> asummaryBefore = SummaryRows(Summary());
    sqlite3* pOther = nullptr;
    ASSERT_EQ(sqlite3_open(home.StoreFile().c_str(), &pOther), SQLITE_OK);
    // An exclusive transaction on a second connection blocks every write from the view until the
    // rollback below.
    ASSERT_EQ(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // A change the store refuses.
    CUndoItem* pItem = View().PushFeatureUndoItem(pHut.get(), emrEdit);
    pItem->AddChange(pHut.get());
    pHut->SetName("Renamed Hut");
    // Cancel, not Retry, while the other connection holds the store.
    run.System().alerts.Expect(1);
    EXPECT_FALSE(View().MaintainUserFeature(pHut.get()));
    ASSERT_EQ(run.Alerts().size(), 1u);
    EXPECT_EQ(run.Alerts()[0].strTitle, "Error");
    // The error message names the feature's new name, the store file, and that the store is in use
    // by another program.
    EXPECT_NE(run.Alerts()[0].strMessage.find("Renamed Hut"), std::string::npos);
    EXPECT_NE(run.Alerts()[0].strMessage.find(home.StoreFile()), std::string::npos);
    EXPECT_NE(run.Alerts()[0].strMessage.find("in use by another program"), std::string::npos);
    EXPECT_EQ(SummaryRows(Summary()), asummaryBefore);
    // A new feature refused gets no row.
    TFeature pNew = NewPoint("Never stored");
    run.System().alerts.Expect(1);
    // A save of a feature never stored, refused in the same way, adds no summary row either.
    EXPECT_FALSE(View().MaintainUserFeature(pNew.get()));
    EXPECT_EQ(SummaryRows(Summary()), asummaryBefore);
    sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(pOther);
    // With the lock released, the store is unchanged by both refused writes.
    EXPECT_EQ(Dump(home), strBefore);
    // Undo puts the stored state back, redo the renamed one, undo again.
    View().OnEditUndo();
    // Undo writes back the stored state the item captured, which here equals what the store
    // already holds.
    EXPECT_EQ(Dump(home), strBefore);
    View().OnEditRedo();
    // Redo writes the renamed state that the refused save never stored.
    EXPECT_NE(Dump(home).find("Renamed Hut"), std::string::npos);
    ExpectSummaryMatchesStore();
    View().OnEditUndo();
    // The second undo takes back the creation, leaving no summary rows.
    View().OnEditUndo();
    EXPECT_EQ(Summary()->Count(), 0);
    View().OnEditRedo();
    View().OnEditRedo();
    // Two redos bring back the creation and then the rename.
    EXPECT_EQ(TFeature(Load(nId))->Name(), std::string("Renamed Hut"));
    ExpectSummaryMatchesStore();
}

TEST_F(ViewFixture, ASeededRandomWalkUndoesToTheFirstDumpAndRedoesToTheLast)
{
    // A fixed seed gives the same walk on every run, and SCOPED_TRACE names the step of any
    // failure.
    std::mt19937 random(20261213);
    auto Pick = [&](int p_n) { return static_cast<int>(random() % static_cast<unsigned>(p_n)); };
    // A few points and routes to start from, made without undo items.
    std::vector<TFeature> apStart;
    // The starting features are saved without undo items, so undoing every item should end at
    // strFirst.
    for (int i = 0; i < 6; ++i) {
        apStart.push_back(NewPoint(("Start " + std::to_string(i)).c_str(), i * 500, i * 300));
        ASSERT_TRUE(View().MaintainUserFeature(apStart.back().get()));
    }
    apStart.push_back(NewRoute("Start route", {apStart[0].get(), apStart[1].get(), apStart[2].get()}));
    ASSERT_TRUE(View().MaintainUserFeature(apStart.back().get()));
    apStart.clear();
    const std::string strFirst = Dump(home);
    // Ids are read from the summary table, so each step picks among the features the view shows as
    // stored.
    auto StoredIds = [&] {
        std::vector<uint32_t> an;
        CMemoryTable* pTable = Summary();
        for (int i = 0; i < pTable->Count(); ++i)
            an.push_back(static_cast<uint32_t>(pTable->AsInt(i, "Id")));
        return an;
    };
    int nUndoable = 0;
    for (int nStep = 0; nStep < 500; ++nStep) {
        SCOPED_TRACE(nStep);
        const std::vector<uint32_t> anIds = StoredIds();
        // Values 0 and 1 create, 2 and 3 edit, 4 and 5 delete, 6 and 7 undo, and 8 and 9 redo.
        // With fewer than three stored features, the step always creates a point.
        const int nKind = Pick(10);
        if (nKind <= 1 || anIds.size() < 3) {
            // A point, or a route over stored points.
            if (Pick(3) == 0 && anIds.size() >= 3) {
                // apPoints keeps the loaded points alive while ap holds raw pointers to them for
                // NewRoute. Picks that load something other than a point are skipped.
                std::vector<TFeature> apPoints;
                std::vector<CUserFeature*> ap;
                for (int k = 0; k < 3; ++k)
                    if (TFeature p = Load(anIds[static_cast<size_t>(Pick(static_cast<int>(anIds.size())))]);
                        p && p->IsPointFeature()) {
                        ap.push_back(p.get());
                        apPoints.push_back(std::move(p));
                    }
                TFeature pRoute = NewRoute(("Route " + std::to_string(nStep)).c_str(), ap);
                Create(pRoute.get());
            } else {
                TFeature p = NewPoint(("Point " + std::to_string(nStep)).c_str(), Pick(8000) - 4000, Pick(6000) - 3000);
                Create(p.get());
            }
            // Every command that succeeds pushes exactly one item, so the expected undo count
            // rises by one.
            ++nUndoable;
        } else if (nKind <= 3) {
            TFeature p = Load(anIds[static_cast<size_t>(Pick(static_cast<int>(anIds.size())))]);
            ASSERT_TRUE(p);
            CUndoItem* pItem = View().PushFeatureUndoItem(p.get(), emrEdit);
            // The change is recorded before the edits, so undo returns to the loaded state.
            pItem->AddChange(p.get());
            p->SetName(("Changed " + std::to_string(nStep)).c_str());
            // Short names Z0 to Z19 keep registering and unregistering default numbers as the walk
            // goes on.
            p->SetShortName(("Z" + std::to_string(Pick(20))).c_str());
            if (p->IsPointFeature())
                p->SetRoot(DemoPoint(Pick(8000) - 4000, Pick(6000) - 3000));
            ASSERT_TRUE(View().MaintainUserFeature(p.get()));
            ++nUndoable;
        } else if (nKind <= 5) {
            std::vector<uint32_t> anDelete;
            const int nCount = 1 + Pick(3);
            for (int k = 0; k < nCount; ++k) {
                const uint32_t n = anIds[static_cast<size_t>(Pick(static_cast<int>(anIds.size())))];
                // Repeated picks are dropped, so a deletion names each id once.
                if (std::find(anDelete.begin(), anDelete.end(), n) == anDelete.end())
                    anDelete.push_back(n);
            }
            // Routes among the deleted ids get a random answer, so both ways of treating their
            // waypoints occur.
            Delete(anDelete, Pick(2));
            ++nUndoable;
        } else if (nKind <= 7) {
            if (View().UndoStack()->Count() > 0) {
                View().OnEditUndo();
                --nUndoable;
            }
        } else if (View().RedoStack()->Count() > 0) {
            View().OnEditRedo();
            ++nUndoable;
        }
        // The undo stack's size is checked against the running count after every step.
        ASSERT_EQ(View().UndoStack()->Count(), nUndoable);
        // The full summary check runs on steps 99, 199 and so on, five times in all.
        if (nStep % 100 == 99)
            ExpectSummaryMatchesStore();
    }
    // Any alert raised must be the waypoint question, with the title "Verify", and never an error.
    EXPECT_TRUE(run.Alerts().size() == 0 || run.Alerts().back().strTitle == "Verify");
    while (View().RedoStack()->Count() > 0)
        View().OnEditRedo();
    // strLast is taken with every item redone, so the undo and redo runs that follow cover the
    // whole history.
    const std::string strLast = Dump(home);
    while (View().UndoStack()->Count() > 0)
        View().OnEditUndo();
    EXPECT_EQ(Dump(home), strFirst);
    ExpectSummaryMatchesStore();
    while (View().RedoStack()->Count() > 0)
        View().OnEditRedo();
    EXPECT_EQ(Dump(home), strLast);
    ExpectSummaryMatchesStore();
}

// A store that refuses one row of many (a trigger on the seventh feature's
// id) takes none of them: rows, summary, the features in memory and both
// undo stacks stay as they were, and one "Error" alert names the store.
TEST_F(ViewFixture, ARowRefusedInAManyFeatureWriteLeavesEverythingAsItWas)
{
    // Each case names the command, the statement the trigger refuses, and whether the command is a
    // deletion.
    struct SCase {
        const char* szName;
        const char* szRefused;
        bool bDelete;
    };
    const SCase aCases[] = {{"delete", "DELETE", true}, {"save", "INSERT", false}};
    std::vector<uint32_t> anIds;
    std::vector<TFeature> apPoints;
    for (int i = 0; i < 10; ++i) {
        apPoints.push_back(NewPoint(("Hut " + std::to_string(i)).c_str(), i * 300, i * 200));
        anIds.push_back(Create(apPoints.back().get()));
    }
    // A route that would lose two of the points.
    TFeature pRoute = NewRoute("Round trip", {apPoints[1].get(), apPoints[6].get(), apPoints[8].get()});
    const uint32_t nRoute = Create(pRoute.get());
    // A redo item, which a refused command must not clear.
    TFeature pExtra = NewPoint("Extra");
    Create(pExtra.get());
    // The undo leaves one item on the redo stack, which the refused commands below must leave
    // there.
    View().OnEditUndo();
    ASSERT_EQ(View().RedoStack()->Count(), 1);
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        // The row of the seventh hut is refused. The save case relies on rewriting an existing row
        // firing the INSERT trigger.
        RefuseRow(home, c.szRefused, anIds[6]);
        const std::string strBefore = Dump(home);
        const std::vector<std::string> asSummary = SummaryRows(Summary());
        const int nUndo = View().UndoStack()->Count();
        const size_t nAlerts = run.Alerts().size();
        std::unique_ptr<CDatabaseObjectCollection> pCollection(Manager()->NewUserFeatureCollection());
        for (uint32_t n : anIds)
            pCollection->AddDefinition(n);
        TFeature pNew = NewPoint("Never stored");
        // Queues the answer for the one error alert each case expects.
        run.System().alerts.Expect(0);
        if (c.bDelete) {
            EXPECT_FALSE(View().DeleteUserFeatures(pCollection.get()));
        } else {
            pCollection->Add(pNew.get());
            EXPECT_FALSE(View().MaintainUserFeatures(pCollection.get()));
            // The never-stored point keeps id 0, so no id was handed out for a write that did not
            // happen.
            EXPECT_EQ(pNew->Id(), 0u);
        }
        ASSERT_EQ(run.Alerts().size(), nAlerts + 1);
        EXPECT_EQ(run.Alerts().back().strTitle, "Error");
        EXPECT_NE(run.Alerts().back().strMessage.find(home.StoreFile()), std::string::npos);
        EXPECT_EQ(Dump(home), strBefore);
        EXPECT_EQ(SummaryRows(Summary()), asSummary);
        // A summary built afresh from the store matches the old rows too, so the store itself is
        // unchanged and not just the table.
        EXPECT_EQ(FreshSummary(home), asSummary);
        EXPECT_EQ(View().UndoStack()->Count(), nUndo);
        EXPECT_EQ(View().RedoStack()->Count(), 1);
        for (uint32_t n : anIds) {
            TFeature p = Load(n);
            ASSERT_TRUE(p);
            // None of the features in memory was flagged deleted by the refused command.
            EXPECT_FALSE(p->Deleted());
        }
        EXPECT_EQ(RoutePoints(nRoute), (std::vector<uint32_t>{anIds[1], anIds[6], anIds[8]}));
        // The route keeps all three legs, both in the store and in the loaded feature's navigation
        // points.
        EXPECT_EQ(TFeature(Load(nRoute))->NavigationPoints()->Count(), 3);
        // The trigger is dropped so the next case, or the final deletion, can create it again or
        // run without it.
        featuretest::Sqlite3(home.StoreFile(), "DROP TRIGGER refuse;");
    }
    // Without the trigger the same deletion goes whole, as one undo step.
    const std::string strBefore = Dump(home);
    const int nUndo = View().UndoStack()->Count();
    // The route is not among the ids, so no question is asked. Its legs all go with the huts.
    Delete(anIds);
    EXPECT_EQ(View().UndoStack()->Count(), nUndo + 1);
    // This successful command clears the redo item that both refused commands left in place.
    EXPECT_EQ(View().RedoStack()->Count(), 0);
    EXPECT_EQ(RoutePoints(nRoute), std::vector<uint32_t>{});
    ExpectSummaryMatchesStore();
    View().OnEditUndo();
    EXPECT_EQ(Dump(home), strBefore);
    ExpectSummaryMatchesStore();
}

// Undo of a deletion of many points far apart brings them back in one step:
// the map ends where jumping to each in turn would leave it (the last one
// brought back, the first deleted), with one jump remembered for Back; redo
// takes them again. A store that refuses one of them, at undo or at redo,
// takes none, with one "Error" alert, and the item stays where it was.
TEST_F(ViewFixture, UndoAndRedoOfAManyPointDeletionGoTogether)
{
    std::vector<uint32_t> anIds;
    for (int i = 0; i < 8; ++i) {
        // The points run diagonally in steps of 2500 east and 1500 south, so they lie far apart
        // and the first lies outside the view.
        TFeature p = NewPoint(("Far " + std::to_string(i)).c_str(), 9000 - i * 2500, 7000 - i * 1500);
        anIds.push_back(Create(p.get()));
    }
    TFeature pRoute = NewRoute("Round trip", {Load(anIds[2]).get(), Load(anIds[5]).get()});
    const uint32_t nRoute = Create(pRoute.get());
    // Cleared, so after the deletion the undo stack holds only the deletion's item.
    View().UndoStack()->Clear();
    const std::string strBefore = Dump(home);
    // The first point's position is taken before the deletion, for the view checks after undo.
    const CProjectedPoint ptFirst = Load(anIds.front())->Root().ProjectedPoint();
    Delete(anIds);
    ASSERT_EQ(RoutePoints(nRoute), std::vector<uint32_t>{});
    const std::string strDeleted = Dump(home);
    ASSERT_FALSE(View().ViewPort()->PointIsVisible(ptFirst));

    struct SCase {
        const char* szName;
        const char* szRefused;
        bool bRedo;
    };
    const SCase aCases[] = {{"undo", "INSERT", false}, {"redo", "DELETE", true}};
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.szName);
        if (c.bRedo) {
            // For the redo case, the deletion is first undone without a trigger, putting every
            // point back.
            View().OnEditUndo();
            ASSERT_EQ(Dump(home), strBefore);
        }
        // Undo re-inserts the rows, so the undo case refuses INSERT. Redo deletes them again, so
        // the redo case refuses DELETE. Both act on the fifth point's row.
        RefuseRow(home, c.szRefused, anIds[4]);
        const std::string strStored = Dump(home);
        const std::vector<std::string> asSummary = SummaryRows(Summary());
        const size_t nAlerts = run.Alerts().size();
        const int nBack = View().BackStack()->Count();
        run.System().alerts.Expect(0);
        if (c.bRedo)
            View().OnEditRedo();
        else
            View().OnEditUndo();
        ASSERT_EQ(run.Alerts().size(), nAlerts + 1);
        EXPECT_EQ(run.Alerts().back().strTitle, "Error");
        EXPECT_EQ(Dump(home), strStored);
        EXPECT_EQ(SummaryRows(Summary()), asSummary);
        // A refused undo or redo makes no jump, so the back stack is unchanged.
        EXPECT_EQ(View().BackStack()->Count(), nBack);
        // The deletion can still be undone, or redone.
        EXPECT_EQ(View().UndoStack()->Count(), c.bRedo ? 0 : 1);
        EXPECT_EQ(View().RedoStack()->Count(), c.bRedo ? 1 : 0);
        featuretest::Sqlite3(home.StoreFile(), "DROP TRIGGER refuse;");
    }
    View().OnEditRedo();
    EXPECT_EQ(Dump(home), strDeleted);
    ExpectSummaryMatchesStore();
    // The map is moved away first, so the jump made by the undo can be seen.
    View().GotoWorldPoint(DemoPoint(0, 0));
    ASSERT_FALSE(View().ViewPort()->PointIsVisible(ptFirst));
    const int nBack = View().BackStack()->Count();
    const size_t nAlerts = run.Alerts().size();
    View().OnEditUndo();
    EXPECT_EQ(Dump(home), strBefore);
    ExpectSummaryMatchesStore();
    EXPECT_EQ(RoutePoints(nRoute), (std::vector<uint32_t>{anIds[2], anIds[5]}));
    // The map ends centred on the first point, with the spot there too.
    EXPECT_EQ(View().ViewPort()->Center(), ptFirst);
    EXPECT_EQ(View().Spot(), ptFirst);
    // The whole undo adds a single entry to the back stack.
    EXPECT_EQ(View().BackStack()->Count(), nBack + 1);
    // The successful undo raises no alert.
    EXPECT_EQ(run.Alerts().size(), nAlerts);
    View().OnEditRedo();
    EXPECT_EQ(Dump(home), strDeleted);
    ExpectSummaryMatchesStore();
    View().OnEditUndo();
    EXPECT_EQ(Dump(home), strBefore);
}
