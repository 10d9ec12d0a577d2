/*
 * Helpers that run our serial host against the receiver simulator over a pseudo-terminal.
 * StartUnit loads a simulator from a fixture file, or from only that file's product and protocols
 * lines, applies any switches and starts it. CHost then opens the serial dialog on the simulator's
 * slave path with a scripted window. CSource builds the fixed waypoints, route and tracks that
 * transfer tests send, and the Expect helpers compare what was sent with what was read back.
 */
#pragma once
// Our host against the receiver simulator over a pseudo-terminal: starting
// a unit, the host with its scripted window, and the data every transfer
// test sends.

#include "ReceiverSimulator.h"
#include "ScriptedWindow.h"
#include "TestSupport.h"
#include "gps/SerialGarminCommunicatorDialog.h"
#include "gps/records/GarminObjectArray.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace gpstest {

using gpssim::CReceiverSimulator;

// Degrees to the receiver's integer units, with 180 degrees mapped to 2^31. For example, -42.1 *
// kDegree is about -502272564.3.
inline constexpr double kDegree = 2147483648.0 / 180.0;

// Fixture names are relative to the gps folder of the shared fixtures.
inline std::string UnitFixture(const char* p_sz)
{
    return testsupport::Fixture(std::string("gps/") + p_sz);
}

// A simulator playing a fixture, started; with p_bEmpty only its identity.
inline std::unique_ptr<CReceiverSimulator> StartUnit(const char* p_szFixture, bool p_bEmpty = false,
                                              std::function<void(gpssim::SSwitches&)> p_fnSwitches = {})
{
    auto pSim = std::make_unique<CReceiverSimulator>();
    std::string strError;
    // rfind(x, 0) == 0 is a prefix test, so only lines starting with product or protocols are
    // kept. The unit then identifies itself but holds no records.
    if (p_bEmpty) {
        std::ifstream in(UnitFixture(p_szFixture));
        std::string strLine, strText;
        while (std::getline(in, strLine))
            if (strLine.rfind("product", 0) == 0 || strLine.rfind("protocols", 0) == 0)
                strText += strLine + "\n";
        // EXPECT rather than ASSERT: a load failure is reported with its message, and the
        // simulator is still returned and started.
        EXPECT_TRUE(pSim->LoadFixtureText(strText, &strError)) << strError;
    } else {
        EXPECT_TRUE(pSim->LoadFixture(UnitFixture(p_szFixture).c_str(), &strError)) << strError;
    }
    // Switches are set before Start, so the unit runs with them from the start.
    if (p_fnSwitches)
        p_fnSwitches(pSim->Switches());
    EXPECT_TRUE(pSim->Start());
    return pSim;
}

using testsupport::WaitUntil;

// The simulator counts a product request when it reads it off the line,
// which may be a while after the host gave up on it.
inline int SettledProductRequests(CReceiverSimulator& p_sim, int p_nExpected)
{
    // The wait's result is ignored. If the count never reaches p_nExpected, the current count is
    // still returned and the caller's comparison shows the shortfall.
    WaitUntil([&] { return p_sim.ProductRequests() >= p_nExpected; });
    return p_sim.ProductRequests();
}

// The serial dialog, scripted window and port settings; it takes the simulator's slave path once,
// when built.
struct CHost {
    explicit CHost(CReceiverSimulator& p_sim)
    {
        dialog.Create(&window);
        dialog.SetComPort(p_sim.SlavePath().c_str());
        dialog.SetPortSettings("9600,N,8,1");
    }
    // Closes the dialog before its members, including the window it was created on, are destroyed.
    ~CHost() { dialog.Close(false); }
    CScriptedWindow window;
    SerialGarminCommunicatorDialog dialog;
};

// Returns a new waypoint. In CSource each one goes straight into an array or a route.
inline CGarminWayPoint* NewWayPoint(const char* p_szName, double p_dLat, double p_dLon, int p_nAltitude, short p_nSymbol,
                             const char* p_szComment)
{
    CGarminWayPoint* p = new CGarminWayPoint;
    p->SetName(p_szName);
    CWorldPoint pt;
    // Rounded to the nearest unit with lround, so -42.1 becomes -502272564 rather than a truncated
    // value.
    pt.Set(static_cast<int>(std::lround(p_dLat * kDegree)), static_cast<int>(std::lround(p_dLon * kDegree)),
           p_nAltitude, 0);
    p->SetPosition(pt);
    p->SetSymbol(p_nSymbol);
    p->SetComment(p_szComment);
    return p;
}

// What every transfer test sends: three waypoints, a route over two of
// them and one more, and two tracks.
struct CSource {
    CSource()
    {
        waypoints.Add(NewWayPoint("Bivvy", -42.1, 172.5, 950, 8246, "Rock"));
        waypoints.Add(NewWayPoint("Tarn", -42.15, 172.55, 1300, 178, ""));
        waypoints.Add(NewWayPoint("Col", -42.2, 172.6, 1650, 18, "Snow"));
        CGarminRoute* pRoute = new CGarminRoute;
        pRoute->SetName("Crossing");
        // The route gets its own Bivvy and Col objects, separate from those in the waypoints
        // array, plus Pass, which exists only in the route.
        pRoute->AddWayPoint(NewWayPoint("Bivvy", -42.1, 172.5, 950, 8246, "Rock"));
        pRoute->AddWayPoint(NewWayPoint("Pass", -42.3, 172.7, 1800, 18, ""));
        pRoute->AddWayPoint(NewWayPoint("Col", -42.2, 172.6, 1650, 18, "Snow"));
        routes.Add(pRoute);
        for (int t = 0; t < 2; ++t) {
            CGarminTrack* pTrack = new CGarminTrack;
            pTrack->SetName(t == 0 ? "Monday" : "Tuesday");
            CWorldPath path;
            for (int i = 0; i < 30; ++i) {
                CWorldPoint pt;
                // Truncated by static_cast, unlike NewWayPoint. Each point lies 0.001 degree
                // further south and 0.002 east, 5 higher and one minute (1/1440 day) later. The
                // second track starts one degree south, 1 higher and one day later.
                pt.Set(static_cast<int>((-42.0 - 0.001 * i - t) * kDegree), static_cast<int>((172.0 + 0.002 * i) * kDegree),
                       400 + 5 * i + t, 46300.5 + t + i / 1440.0);
                path.Add(pt);
            }
            pTrack->SetPath(&path);
            tracks.Add(pTrack);
        }
    }
    CGarminObjectArray waypoints;
    CGarminObjectArray routes;
    CGarminObjectArray tracks;
};

// With p_bAltitude false only latitude and longitude are compared.
inline void ExpectSamePoint(CWorldPoint const& p_a, CWorldPoint const& p_b, bool p_bAltitude = true)
{
    EXPECT_EQ(p_a.Latitude(), p_b.Latitude());
    EXPECT_EQ(p_a.Longitude(), p_b.Longitude());
    if (p_bAltitude) {
        EXPECT_EQ(p_a.Altitude(), p_b.Altitude());
    }
}

inline void ExpectTracksEqual(CGarminObjectArray& p_sent, CGarminObjectArray& p_read, bool p_bNames)
{
    // ASSERT stops the check before GetAt indexes past the shorter array.
    ASSERT_EQ(p_read.GetSize(), p_sent.GetSize());
    for (int t = 0; t < p_sent.GetSize(); ++t) {
        auto* pSent = static_cast<CGarminTrack*>(p_sent.GetAt(t));
        auto* pRead = static_cast<CGarminTrack*>(p_read.GetAt(t));
        if (p_bNames) {
            EXPECT_STREQ(pRead->Name(), pSent->Name());
        }
        ASSERT_EQ(pRead->Count(), pSent->Count());
        for (int i = 0; i < pSent->Count(); ++i) {
            // p_bNames also decides whether altitudes are compared.
            ExpectSamePoint(pRead->Position(i), pSent->Position(i), p_bNames);
            // Times are in days, so the tolerance is half a second.
            EXPECT_NEAR(pRead->Position(i).Time(), pSent->Position(i).Time(), 0.5 / 86400);
        }
    }
}

}  // namespace gpstest
