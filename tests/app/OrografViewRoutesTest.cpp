// Building navigation routes on the demo installation with a real store:
// starting a route at a point or at an empty spot, appending and inserting
// points, the readout of the route and its last leg, stopping (a route of
// fewer than two points is deleted with its points, or the mode goes on),
// the 3D view reloading for every point, and undo bringing back exactly
// what was stored.

#include "RoutesTestSupport.h"

#include "foundation/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace routetest;

namespace {

enum class EStart { kFromPoint, kAtEmptySpot };
enum class EStep { kAddPoint, kNewPoint, kInsertPoint };
enum class EStop { kNone, kYesDeleteIt, kDontStop, kQuietly };

struct SRouteCase {
    const char* szName;
    EStart eStart;
    std::vector<EStep> aSteps;
    EStop eStop;
    bool b3D;
    // What follows.
    int nUndoItems;
    bool bBuilding;
    int nRoutePoints;  // -1: the route is no longer stored
    bool bFirstPointStored;
    double dLeg;  // the readout's last leg (0: the total alone)
    double dBearing;
    int nPointsAfterOneUndo;
};

class RouteBuilding : public CViewFixture {
protected:
    void Do(const char* p_szSelector)
    {
        platform::SMenuItem item;
        item.strSelector = p_szSelector;
        ASSERT_TRUE(View().HasCommand(p_szSelector));
        View().DoCommand(item);
    }
    std::string TotalReadout(CUserFeature* p_pRoute)
    {
        p_pRoute->BuildNavigationPath();
        return OrografView::DistanceReadout(View().Options()->DistanceUnits(), p_pRoute->Length());
    }
    std::string LegReadout(CUserFeature* p_pRoute, double p_dLeg, double p_dBearing)
    {
        p_pRoute->BuildNavigationPath();
        return OrografView::DistanceReadout(View().Options()->DistanceUnits(), p_pRoute->Length(), p_dLeg,
                                            p_dBearing);
    }
};

class RouteCases : public RouteBuilding, public ::testing::WithParamInterface<SRouteCase> {};

const SRouteCase kRouteCases[] = {
    {"StartAtAPoint", EStart::kFromPoint, {}, EStop::kNone, false, 2, true, 1, true, 0, 0, 0},
    {"StartAtAnEmptySpot", EStart::kAtEmptySpot, {}, EStop::kNone, false, 3, true, 1, true, 0, 0, 0},
    {"StopWithOnePointYesDeleteIt", EStart::kFromPoint, {}, EStop::kYesDeleteIt, false, 3, false, -1, false, 0, 0, 1},
    {"StopWithOnePointDontStop", EStart::kFromPoint, {}, EStop::kDontStop, false, 2, true, 1, true, 0, 0, 0},
    // East in the grid; the readout's bearing is true (PROJ: cs2cs EPSG:2193
    // EPSG:4167, then geod +ellps=GRS80 -I: 89.33).
    {"TwoPointsShowTheLastLeg", EStart::kFromPoint, {EStep::kAddPoint}, EStop::kNone, false, 3, true, 2, true, 1000,
     89.33, 1},
    {"StopWithTwoPointsAsksNothing", EStart::kFromPoint, {EStep::kAddPoint}, EStop::kQuietly, false, 3, false, 2, true,
     0, 0, 1},
    {"EveryPointReloadsThe3DView", EStart::kFromPoint, {EStep::kAddPoint, EStep::kNewPoint, EStep::kInsertPoint},
     EStop::kNone, true, 5, true, 4, true, -1, 0, 3},
};

}  // namespace

// Hut at the origin (layout "Right level"), East Hut 1 km east; new points
// 1 km north; inserts beside the first leg.
TEST_P(RouteCases, BuildStopAndUndoEverything)
{
    const SRouteCase& c = GetParam();
    const uint32_t nHut = StorePoint("Hut", 0, 0, eLayoutRightLevel);
    const uint32_t nEast = StorePoint("East Hut", 1000, 0);
    CRecording3D view3D;
    view3D.bRunning = c.b3D;
    SViewCompanions companions;
    companions.p3D = &view3D;
    View().SetCompanions(companions);
    const std::string strBefore = Dump();

    if (c.eStart == EStart::kFromPoint) {
        ContextAt(0, 0, nHut);
        Do("OnNewNavRouteHere:");
    } else {
        ContextAt(-2000, 0, 0);
        Do("OnNewNavRoute:");
    }
    CUserFeature* pRoute = View().BuildingNavigationRoute();
    ASSERT_NE(pRoute, nullptr);
    EXPECT_TRUE(pRoute->Drawing());
    const uint32_t nRoute = pRoute->Id();
    ASSERT_EQ(RoutePoints(nRoute).size(), 1u);
    const uint32_t nFirst = RoutePoints(nRoute)[0];
    {
        TFeature pFirst = Load(nFirst);
        ASSERT_TRUE(pFirst);
        EXPECT_EQ(pRoute->Root().ProjectedPoint().East(), pFirst->Root().ProjectedPoint().East());
        EXPECT_EQ(pRoute->Root().ProjectedPoint().North(), pFirst->Root().ProjectedPoint().North() + 100);
        EXPECT_EQ(pRoute->Layout(), eLayoutLeftDown - pFirst->Layout());
        EXPECT_TRUE(pRoute->DontShowNameOnMap());
        if (c.eStart == EStart::kAtEmptySpot) {
            EXPECT_NE(nFirst, nHut);
            EXPECT_TRUE(pFirst->DontShowNameOnMap());
            EXPECT_EQ(pFirst->Root().ProjectedPoint().East(), kEast - 2000);
        } else {
            EXPECT_EQ(nFirst, nHut);
            EXPECT_EQ(pRoute->Layout(), eLayoutLeftDown);
        }
    }
    // Two items for the route: it was made, then it got its first point.
    EXPECT_EQ(View().UndoStack()->Peek()->Reason(), emrAddWaypoint);

    for (EStep eStep : c.aSteps) {
        if (eStep == EStep::kAddPoint) {
            ContextAt(1000, 0, nEast);
            Do("OnAddToNavRoute:");
        } else if (eStep == EStep::kNewPoint) {
            ContextAt(0, 1000, 0);
            Do("OnNewNavPoint:");
        } else {
            ContextAt(500, 10, 0);
            Do("OnInsertNewPointInNavRoute:");
        }
    }
    const size_t nAlerts = Shown().size();
    if (c.eStop == EStop::kYesDeleteIt || c.eStop == EStop::kDontStop)
        Alerts().Expect(c.eStop == EStop::kYesDeleteIt ? 0 : 1);
    if (c.eStop != EStop::kNone)
        Do("OnStopBuildingNavRoute:");
    if (c.eStop == EStop::kYesDeleteIt || c.eStop == EStop::kDontStop) {
        ASSERT_EQ(Shown().size(), nAlerts + 1);
        EXPECT_EQ(Shown().back().strTitle, "Warning");
        EXPECT_EQ(Shown().back().strMessage,
                  "Nav route is invalid because it has less than 2 points.\nDelete nav route?");
        EXPECT_EQ(Shown().back().astrButtons, (std::vector<std::string>{"Yes delete it", "Dont stop"}));
    } else {
        EXPECT_EQ(Shown().size(), nAlerts);
    }

    EXPECT_EQ(View().UndoStack()->Count(), c.nUndoItems);
    EXPECT_EQ(View().BuildNavigationRouteInProgress(), c.bBuilding);
    EXPECT_EQ(View().BuildingNavigationRoute() != nullptr, c.bBuilding);
    EXPECT_EQ(Stored(nRoute), c.nRoutePoints >= 0);
    if (c.nRoutePoints >= 0) {
        EXPECT_EQ(RoutePoints(nRoute).size(), static_cast<size_t>(c.nRoutePoints));
    }
    EXPECT_EQ(Stored(nFirst), c.bFirstPointStored);
    EXPECT_EQ(view3D.nReloads, c.b3D ? static_cast<int>(c.aSteps.size()) : 0);
    if (!c.bBuilding) {
        EXPECT_EQ(Readout(), "");
    } else if (c.dLeg > 0) {
        EXPECT_EQ(Readout(), LegReadout(View().BuildingNavigationRoute(), c.dLeg, c.dBearing));
    } else if (c.dLeg == 0) {
        EXPECT_EQ(Readout(), TotalReadout(View().BuildingNavigationRoute()));
    }
    if (c.eStart == EStart::kFromPoint && c.aSteps.size() == 3) {
        // Hut, the inserted point on the first leg, East Hut, the new point.
        const std::vector<uint32_t> anPoints = RoutePoints(nRoute);
        EXPECT_EQ(anPoints[0], nHut);
        EXPECT_EQ(anPoints[2], nEast);
        TFeature pInserted = Load(anPoints[1]);
        EXPECT_EQ(pInserted->Root().ProjectedPoint().North(), kNorth);
        EXPECT_EQ(pInserted->Root().ProjectedPoint().East(), kEast + 500);
    }

    // One undo: the last step, or the deleted route with its points.
    View().OnEditUndo();
    EXPECT_TRUE(Stored(nRoute));
    EXPECT_TRUE(Stored(nFirst));
    EXPECT_EQ(RoutePoints(nRoute).size(), static_cast<size_t>(c.nPointsAfterOneUndo));
    while (View().UndoStack()->Count() > 0)
        View().OnEditUndo();
    EXPECT_EQ(Dump(), strBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, RouteCases, ::testing::ValuesIn(kRouteCases),
                         [](const ::testing::TestParamInfo<SRouteCase>& p_info) { return p_info.param.szName; });

TEST_F(RouteBuilding, TheReadoutSkipsRoutePointsThatNoLongerLoad)
{
    const uint32_t nA = StorePoint("A", 0, 0);
    const uint32_t nB = StorePoint("B", 1000, 0);
    const uint32_t nC = StorePoint("C", 1000, -3000);
    const uint32_t nRoute = StoreRoute("Three", {nA, nB, nC});
    ContextAt(0, 0, nRoute);
    View().OnBuildNavRoute();
    ASSERT_TRUE(View().BuildNavigationRouteInProgress());
    // Due south in the grid from B to C: 179.32 true (from PROJ, as above).
    EXPECT_EQ(Readout(), LegReadout(View().BuildingNavigationRoute(), 3000, 179.32));
    // C's row deleted behind the route's back, the route holding its id
    // only: the last leg is A to B, due east.
    CDatabaseObjectCollection* pPoints = View().BuildingNavigationRoute()->NavigationPoints();
    TFeature pC = Load(nC);
    ASSERT_TRUE(Manager()->MaintainDatabaseObject(pC.get(), eMaintainDelete));
    pC.reset();
    pPoints->ReleaseObjects(0, pPoints->Count() - 1);
    ASSERT_EQ(pPoints->Item(2), nullptr);
    View().UpdateNavRouteMeasureDialog();
    EXPECT_EQ(Readout(), LegReadout(View().BuildingNavigationRoute(), 1000, 89.33));
    // Only A loads: the total alone.
    TFeature pB = Load(nB);
    ASSERT_TRUE(Manager()->MaintainDatabaseObject(pB.get(), eMaintainDelete));
    pB.reset();
    pPoints->ReleaseObjects(0, pPoints->Count() - 1);
    View().UpdateNavRouteMeasureDialog();
    EXPECT_EQ(Readout(), TotalReadout(View().BuildingNavigationRoute()));
    View().OnStopBuildingNavRoute();
    EXPECT_FALSE(View().BuildNavigationRouteInProgress());
    EXPECT_EQ(Readout(), "");
}

TEST_F(RouteBuilding, APointInsertedIntoAOnePointRouteIsAppended)
{
    const uint32_t nA = StorePoint("A", 0, 0);
    const uint32_t nRoute = StoreRoute("Single", {nA});
    const std::string strBefore = Dump();
    ContextAt(0, 0, nRoute);
    View().OnBuildNavRoute();
    ContextAt(700, 700, 0);
    View().OnInsertNewPointInNavRoute();
    const std::vector<uint32_t> anPoints = RoutePoints(nRoute);
    ASSERT_EQ(anPoints.size(), 2u);
    EXPECT_EQ(anPoints[0], nA);
    TFeature pNew = Load(anPoints[1]);
    ASSERT_TRUE(pNew);
    EXPECT_EQ(pNew->Root().ProjectedPoint().East(), kEast + 700);
    EXPECT_EQ(View().UndoStack()->Count(), 1);
    View().OnEditUndo();
    EXPECT_EQ(Dump(), strBefore);
}

TEST_F(RouteBuilding, WithoutARouteTheBuildingCommandsDoNothing)
{
    const uint32_t nA = StorePoint("A", 0, 0);
    const std::string strBefore = Dump();
    // The flag alone, as a route that never loaded would leave it.
    View().SetBuildNavigationRouteInProgress(true);
    ContextAt(0, 0, nA);
    View().OnAddToNavRoute();
    View().OnNewNavPoint();
    View().OnInsertNewPointInNavRoute();
    View().UpdateNavRouteMeasureDialog();
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    EXPECT_EQ(Dump(), strBefore);
    EXPECT_EQ(Readout(), "");
    View().OnStopBuildingNavRoute();
    EXPECT_FALSE(View().BuildNavigationRouteInProgress());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(RouteBuilding, ARouteTheStoreRefusesStartsNoMode)
{
    const uint32_t nA = StorePoint("A", 0, 0);
    const std::string strBefore = Dump();
    RefuseStore(SQLITE_INSERT);
    ContextAt(0, 0, nA);
    Alerts().Expect(0);
    View().OnNewNavRouteHere();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].strTitle, "Error");
    EXPECT_FALSE(View().BuildNavigationRouteInProgress());
    EXPECT_EQ(View().BuildingNavigationRoute(), nullptr);
    EXPECT_EQ(View().UndoStack()->Count(), 0);
    AllowStore();
    EXPECT_EQ(Dump(), strBefore);
}
