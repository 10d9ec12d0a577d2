// A user feature as GPS records: the fields each record takes, the 16-bit
// symbol, the track's own copy of the path, and a route's waypoints in order
// without the navigation points the store no longer holds.

#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "gps/records/GarminObjectArray.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CWorldPoint Point(int p_nLatitude, int p_nLongitude, int p_nAltitude = 0)
{
    CWorldPoint pt;
    pt.Set(p_nLatitude, p_nLongitude, p_nAltitude, 0);
    return pt;
}

TEST(UserFeatureGarmin, WaypointAndTrackRecords)
{
    CUserFeature feature;
    feature.SetType(eFeatureTrack);
    feature.SetName("A long full name");
    feature.SetShortName("SHORT");
    feature.SetDescription("Comment");
    feature.SetRoot(Point(-489000000, 2085000000, 12));
    feature.SetDontShowNameOnMap(true);
    feature.SetSymbol(40000);
    feature.SetGPSColor(static_cast<TGPSColor>(9));
    feature.SetGPSProximity(250);
    feature.AddPathPoint(Point(-489000000, 2085000000, 12));
    feature.AddPathPoint(Point(-489001000, 2085002000, 14));

    CGarminTrack track;
    feature.LoadGarminTrack(&track);
    EXPECT_STREQ(track.Name(), "SHORT");
    EXPECT_STREQ(track.Comment(), "Comment");
    EXPECT_EQ(track.Position().Latitude(), -489000000);
    EXPECT_TRUE(track.ShowName());
    EXPECT_EQ(track.Symbol(), -25536);
    EXPECT_EQ(track.Color(), 9);
    EXPECT_EQ(track.Proximity(), 250);
    ASSERT_EQ(track.Count(), 2);
    feature.Path()->Item(1).SetAltitude(99);
    EXPECT_EQ(track.Position(1).Altitude(), 14);
}

TEST(UserFeatureGarmin, RouteKeepsTheOrderAndLeavesOutMissingPoints)
{
    testsupport::CTempFolder folder;
    auto pManager = std::make_unique<COrografObjectManager>();
    ASSERT_TRUE(pManager->InitDatabase(folder.Path().c_str()));
    auto save = [&](CUserFeature* p_p) {
        p_p->SetObjectManager(pManager.get());
        p_p->SetId(static_cast<uint32_t>(pManager->GetNextId(1)));
        EXPECT_TRUE(p_p->Commit(eMaintainSave));
        return p_p;
    };
    uint32_t anIds[3] = {};
    const char* const aszNames[] = {"C", "A", "B"};
    auto* pRoute = new CUserFeature();
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetShortName("ROUTE");
    for (int i = 0; i < 3; ++i) {
        auto* p = new CUserFeature();
        p->SetShortName(aszNames[i]);
        p->SetRoot(Point(-489000000 + i * 1000, 2085000000));
        save(p);
        anIds[i] = p->Id();
        pRoute->AddNavigationPoint(p);
    }
    save(pRoute);
    const uint32_t nRoute = pRoute->Id();
    CUserFeature* pGone = pManager->UserFeatureFactory(anIds[1]);
    ASSERT_NE(pGone, nullptr);
    ASSERT_TRUE(pGone->Commit(eMaintainDelete));
    pGone->Release();
    // A new manager: the route's points come from the store again.
    pManager = std::make_unique<COrografObjectManager>();
    ASSERT_TRUE(pManager->InitDatabase(folder.Path().c_str()));

    CUserFeature* pLoaded = pManager->UserFeatureFactory(nRoute);
    ASSERT_NE(pLoaded, nullptr);
    CGarminRoute route;
    pLoaded->LoadGarminRoute(&route);
    pLoaded->Release();
    EXPECT_STREQ(route.Name(), "ROUTE");
    ASSERT_EQ(route.Count(), 2);
    EXPECT_STREQ(route.Name(0), "C");
    EXPECT_STREQ(route.Name(1), "B");
    EXPECT_TRUE(route.Point(1)->ShowName());
}

}  // namespace
