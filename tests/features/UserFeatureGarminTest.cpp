// A user feature as GPS records: the fields each record takes, the 16-bit
// symbol, the track's own copy of the path, a route's waypoints in order
// without the navigation points the store no longer holds, and the record
// names each shipped receiver gets, with or without a short name.

#include "features/DatabaseObjectCollection.h"
#include "features/GarminIdents.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminObjectArray.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Altitude defaults to 0, so places and paths that only need a position can pass two coordinates.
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
    feature.LoadGarminTrack(&track, nullptr);
    EXPECT_STREQ(track.Name(), "SHORT");
    EXPECT_STREQ(track.Comment(), "Comment");
    EXPECT_EQ(track.Position().Latitude(), -489000000);
    EXPECT_TRUE(track.ShowName());
    // 40000 does not fit in a signed 16-bit value: 40000 − 65536 = −25536, so the record keeps the
    // symbol's 16 bits read as signed.
    EXPECT_EQ(track.Symbol(), -25536);
    EXPECT_EQ(track.Color(), 9);
    EXPECT_EQ(track.Proximity(), 250);
    ASSERT_EQ(track.Count(), 2);
    // Changing the feature's second path point after loading leaves the track's altitude at 14, so
    // the track keeps its own copy of the points rather than reading the feature's path.
    feature.Path()->Item(1).SetAltitude(99);
    EXPECT_EQ(track.Position(1).Altitude(), 14);
}

TEST(UserFeatureGarmin, RouteKeepsTheOrderAndLeavesOutMissingPoints)
{
    testsupport::CTempFolder folder;
    auto pManager = std::make_unique<COrografObjectManager>();
    ASSERT_TRUE(pManager->InitDatabase(folder.Path().c_str()));
    // Attaches a feature to the current manager, gives it the manager's next id and commits it as
    // a save, so the route can later be read back by id.
    auto save = [&](CUserFeature* p_p) {
        p_p->SetObjectManager(pManager.get());
        p_p->SetId(static_cast<uint32_t>(pManager->GetNextId(1)));
        EXPECT_TRUE(p_p->Commit(eMaintainSave));
        return p_p;
    };
    uint32_t anIds[3] = {};
    // Out of alphabetical order, so a route that sorted its points instead of keeping insertion
    // order would fail the name checks.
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
    // The middle point "A" is deleted from the store after the route was saved with its id, so the
    // route still refers to a point the store no longer holds.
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
    pLoaded->LoadGarminRoute(&route, nullptr);
    pLoaded->Release();
    EXPECT_STREQ(route.Name(), "ROUTE");
    // Of C, A, B only C and B remain, still in the order they were added.
    ASSERT_EQ(route.Count(), 2);
    EXPECT_STREQ(route.Name(0), "C");
    EXPECT_STREQ(route.Name(1), "B");
    EXPECT_TRUE(route.Point(1)->ShowName());
}

TEST(UserFeatureGarmin, RecordNamesAtEachReceiversLimitAndCharacterSet)
{
    // The shipped receivers by product id: 77 takes 6-letter points, no
    // track name, 20 for routes; 130: 6, 10, 13; 169: 10, 10, 13; 439: 10,
    // 15, 15; 695: 14, 20, 20 and the extended character set.
    enum EKind { ePoint, eTrack, eRoute };
    // One receiver and feature kind, the names given to the feature and the record name expected
    // back.
    struct SCase {
        long long nReceiver;
        EKind kind;
        const char* szName;
        const char* szShortName;
        const char* szExpected;
        const char* szRoutePoint;  // a route's one point, of the same names
    };
    // No letter of it has a plain form.
    const char* const szUnshowable = "\xE5\xB1\xB1";
    const char* const szPatea = "P\xC4\x81tea Hut";
    // Worked cases: receiver 169 cuts points to 10 letters, so "Demo lookout" becomes "DEMO
    // LOOKT". A name of no showable letters becomes "Z" plus the feature id 7 set below, giving
    // "Z7". Route cases check the route name against the route limit and its one point against the
    // point limit, e.g. 77 gives "DEMO ROUTE" and "DEM RT".
    const SCase kCases[] = {
        {77, ePoint, "Demo lookout", "", "DM LKT", nullptr},
        {77, eTrack, "Demo lookout", "", "DEMO LOOKOUT", nullptr},
        {77, eRoute, "Demo route", "", "DEMO ROUTE", "DEM RT"},
        {130, ePoint, "Demo camp", "CAMP", "CAMP", nullptr},
        {130, ePoint, "(Hut) #2", "", "HUT 2", nullptr},
        {130, eTrack, "Demo walk", "", "DEMO WALK", nullptr},
        {130, eRoute, "Demo route", "", "DEMO ROUTE", "DEM RT"},
        {169, ePoint, "Demo lookout", "", "DEMO LOOKT", nullptr},
        {169, eTrack, "Demo lookout", "", "DEMO LOOKT", nullptr},
        {439, eRoute, "Demo lookout", "", "DEMO LOOKOUT", "DEMO LOOKT"},
        {439, ePoint, szUnshowable, "", "Z7", nullptr},
        // A short name goes in the unit's characters only: marked letters
        // plain, upper case without the extended set; one that keeps
        // nothing gives way to the name.
        {169, ePoint, "Hut", szPatea, "PATEA HUT", nullptr},
        {695, ePoint, "Hut", szPatea, "Patea Hut", nullptr},
        {169, ePoint, "T\xC4\x81huna \xC5\x8Ckahu caf\xC3\xA9", "", "TAHN KH CF", nullptr},
        {169, ePoint, szPatea, szUnshowable, "PATEA HUT", nullptr},
        {130, eRoute, szPatea, "Ridge & co.", "RIDGE  CO", "RIDGE  CO"},
        {695, ePoint, "(Hut) #2", "", "(Hut) #2", nullptr},
        {695, eTrack, "Demo walk", "", "Demo walk", nullptr},
        {695, eTrack, szUnshowable, "", "Z7", nullptr},
        {695, eRoute, "Demo route", "RIDGE", "RIDGE", "RIDGE"},
    };
    const std::string strProtocols = std::string(OROGRAF_SOURCE_DIR) + "/resources/data/GPSProtocols.xml";
    for (const SCase& c : kCases) {
        // Labels any failure with the receiver id and the name, since every case runs in this one
        // loop.
        SCOPED_TRACE(std::to_string(c.nReceiver) + " " + c.szName);
        CGarminGPS gps;
        gps.SetID(c.nReceiver);
        // Each case reads the protocols afresh for its own receiver id, giving the name limits and
        // character set the loads below apply.
        ASSERT_TRUE(gps.GetProtocolsFromXML(strProtocols.c_str()));
        auto* pFeature = new CUserFeature();
        // Paired with the Release at the end of the case.
        pFeature->AddRef();
        pFeature->SetId(7);
        pFeature->SetName(c.szName);
        pFeature->SetShortName(c.szShortName);
        switch (c.kind) {
        case ePoint: {
            pFeature->SetType(eFeaturePlace);
            CGarminWayPoint waypoint;
            pFeature->LoadGarminObject(&waypoint, &gps);
            EXPECT_STREQ(waypoint.Name(), c.szExpected);
            break;
        }
        case eTrack: {
            pFeature->SetType(eFeatureRoute);
            pFeature->AddPathPoint(Point(-489000000, 2085000000));
            pFeature->AddPathPoint(Point(-489001000, 2085002000));
            CGarminTrack track;
            pFeature->LoadGarminTrack(&track, &gps);
            EXPECT_STREQ(track.Name(), c.szExpected);
            break;
        }
        case eRoute: {
            pFeature->SetType(eFeatureNavigationRoute);
            auto* pPoint = new CUserFeature();
            // The test's own AddRef and Release around AddNavigationPoint; the route is loaded
            // after this Release.
            pPoint->AddRef();
            pPoint->SetName(c.szName);
            pPoint->SetShortName(c.szShortName);
            pFeature->AddNavigationPoint(pPoint);
            pPoint->Release();
            CGarminRoute route;
            pFeature->LoadGarminRoute(&route, &gps);
            EXPECT_STREQ(route.Name(), c.szExpected);
            ASSERT_EQ(route.Count(), 1);
            EXPECT_STREQ(route.Name(0), c.szRoutePoint);
            break;
        }
        }
        pFeature->Release();
    }
}

TEST(UserFeatureGarmin, NamelessFeaturesGetIdentsNoOtherRecordOfTheExportBears)
{
    // A unit of 6-letter idents: "Z" and ids 123450..123459 would all be
    // Z12345 once cut, and the unit would keep only the last.
    const std::string strProtocols = std::string(OROGRAF_SOURCE_DIR) + "/resources/data/GPSProtocols.xml";
    CGarminGPS gps;
    gps.SetID(77);
    ASSERT_TRUE(gps.GetProtocolsFromXML(strProtocols.c_str()));
    // The whole test rests on this 6-letter limit: "Z12345" already fills it, so ids 123450 to
    // 123459 would collide if cut.
    ASSERT_EQ(gps.MaxPointName(), 6);
    CGarminIdents idents;
    CGarminObjectArray records;
    // Every load shares the same idents object, so names can be chosen across the whole export;
    // each record is allocated here and handed to the array.
    auto load = [&](uint32_t p_nId, const char* p_szShortName) {
        CUserFeature feature;
        feature.SetType(eFeaturePlace);
        feature.SetId(p_nId);
        feature.SetShortName(p_szShortName);
        auto* pRecord = new CGarminWayPoint;
        feature.LoadGarminObject(pRecord, &gps, &idents);
        records.Add(pRecord);
    };
    for (uint32_t n = 123450; n <= 123459; ++n)
        load(n, "");
    // A stored default name in lower case, and a nameless feature whose id fits.
    load(1, "z1");
    load(42, "");
    // Called after every load: the names read below are only checked after Finish, and the
    // nameless features' names depend on all the records loaded.
    idents.Finish();
    std::vector<std::string> astrNames;
    for (int i = 0; i < records.GetSize(); ++i)
        astrNames.push_back(records.GetAt(i)->Name());
    // The stored "z1" comes out as Z1, and id 42 fits as Z42; the ten long ids get Z2 to Z11,
    // skipping Z1, which another record already holds.
    EXPECT_EQ(astrNames, (std::vector<std::string>{"Z2", "Z3", "Z4", "Z5", "Z6", "Z7", "Z8", "Z9", "Z10", "Z11",
                                                   "Z1", "Z42"}));
    // A last check over the whole array at the unit's 6-letter limit.
    EXPECT_FALSE(records.HasDuplicates(gps.MaxPointName()));
}

}  // namespace
