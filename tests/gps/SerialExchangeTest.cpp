// The exchange over a real serial line: our host on the slave side of a
// pseudo-terminal, the receiver simulator on its master side.

#include "SerialTestSupport.h"

#include <gtest/gtest.h>

using namespace gpstest;
using gpssim::CReceiverSimulator;


TEST(SerialExchange, DownloadsEverythingFromAD108Unit)
{
    // The unit's records and identity come from this fixture file, whose contents the checks below
    // mirror.
    auto pSim = StartUnit("unit-d108.txt");
    CHost host(*pSim);
    CGarminObjectArray waypoints, routes, tracks;
    host.dialog.GetWayPoints(&waypoints, true);
    // The unit's ID and description are read only after the first download.
    EXPECT_EQ(host.dialog.GPS()->ID(), 32108);
    EXPECT_STREQ(host.dialog.GPS()->Description(), "Orograf simulator D108");
    host.dialog.GetRoutes(&routes, true);
    host.dialog.GetTracks(&tracks, true);
    // None of the three downloads may have been cancelled.
    EXPECT_FALSE(host.dialog.Canceled());

    // Waypoints on the route come with the route; the proximity one last.
    ASSERT_EQ(waypoints.GetSize(), 2);
    EXPECT_STREQ(waypoints.GetAt(0)->Name(), "Spring");
    EXPECT_STREQ(waypoints.GetAt(0)->Comment(), "Water");
    EXPECT_EQ(waypoints.GetAt(0)->Symbol(), 8246);
    EXPECT_EQ(waypoints.GetAt(0)->Position().Altitude(), 1100);
    // Positions are whole units of kDegree (2^31/180 a degree), so the expected latitude is
    // rounded the same way.
    EXPECT_EQ(waypoints.GetAt(0)->Position().Latitude(), static_cast<int>(std::lround(-41.26 * kDegree)));
    EXPECT_STREQ(waypoints.GetAt(1)->Name(), "Ford");
    EXPECT_EQ(waypoints.GetAt(1)->Proximity(), 150);

    ASSERT_EQ(routes.GetSize(), 1);
    auto* pRoute = static_cast<CGarminRoute*>(routes.GetAt(0));
    EXPECT_STREQ(pRoute->Name(), "Ridge");
    ASSERT_EQ(pRoute->Count(), 3);
    // Name(1) is the middle one of the route's three points.
    EXPECT_STREQ(pRoute->Name(1), "Saddle");

    ASSERT_EQ(tracks.GetSize(), 2);
    auto* pTrack = static_cast<CGarminTrack*>(tracks.GetAt(0));
    EXPECT_STREQ(pTrack->Name(), "Day one");
    EXPECT_EQ(pTrack->Color(), 4);
    ASSERT_EQ(pTrack->Count(), 4);
    EXPECT_EQ(pTrack->Position(3).Altitude(), 550);
    EXPECT_EQ(static_cast<CGarminTrack*>(tracks.GetAt(1))->Count(), 2);
    EXPECT_TRUE(host.window.m_vstrAlerts.empty());
}

TEST(SerialExchange, UploadsAndReadsBackOnEveryKindOfUnit)
{
    // The same upload and read-back runs on each unit file; bD103 switches the checks that differ.
    for (const char* szUnit : {"unit-d108.txt", "unit-d103.txt"}) {
        SCOPED_TRACE(szUnit);
        const bool bD103 = std::string(szUnit) == "unit-d103.txt";
        auto pSim = StartUnit(szUnit, true);
        CSource source;
        {
            CHost host(*pSim);
            EXPECT_FALSE(host.dialog.SendWayPoints(&source.waypoints));
            EXPECT_FALSE(host.dialog.TransferFailed());
            host.dialog.SendRoutes(&source.routes);
            EXPECT_FALSE(host.dialog.TransferFailed());
            host.dialog.SendTracks(&source.tracks);
            EXPECT_FALSE(host.dialog.TransferFailed());
            EXPECT_FALSE(host.dialog.Canceled());
        }
        // The simulator must have accepted every upload.
        EXPECT_EQ(pSim->UploadsRefused(), 0);
        CHost host(*pSim);
        CGarminObjectArray waypoints, routes, tracks;
        host.dialog.GetRoutes(&routes, true);
        host.dialog.GetTracks(&tracks, true);
        host.dialog.GetWayPoints(&waypoints, true);
        // Bivvy and Col are route points: only Tarn stays a waypoint.
        ASSERT_EQ(waypoints.GetSize(), 1);
        EXPECT_STREQ(waypoints.GetAt(0)->Name(), "Tarn");
        // The last argument is false only for the D103 unit.
        ExpectSamePoint(waypoints.GetAt(0)->Position(), source.waypoints.GetAt(1)->Position(), !bD103);
        ASSERT_EQ(routes.GetSize(), 1);
        auto* pRoute = static_cast<CGarminRoute*>(routes.GetAt(0));
        EXPECT_STREQ(pRoute->Name(), "Crossing");
        ASSERT_EQ(pRoute->Count(), 3);
        EXPECT_STREQ(pRoute->Name(1), "Pass");
        // A300 units keep one headerless log: both tracks come back as one.
        if (bD103) {
            // The 60 points are the source tracks' points together in one log.
            ASSERT_EQ(tracks.GetSize(), 1);
            EXPECT_EQ(static_cast<CGarminTrack*>(tracks.GetAt(0))->Count(), 60);
        } else {
            // On the D108 unit both uploaded tracks must come back as they were sent.
            ExpectTracksEqual(source.tracks, tracks, true);
        }
    }
}
