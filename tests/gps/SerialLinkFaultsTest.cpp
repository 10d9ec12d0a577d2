// A bad cable or a unit that stops mid-transfer ends in a clear failure or
// a complete transfer, never in a part taken for the whole.

#include "SerialTestSupport.h"

#include <gtest/gtest.h>

#include "foundation/DateTime.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace gpstest;

namespace {

// Downloads the D108 unit's tracks with the given faults on the line.
struct CTrackDownload {
    explicit CTrackDownload(std::function<void(gpssim::SSwitches&)> p_fnSwitches,
                            std::function<bool(CScriptedWindow&)> p_fnCancelWhen = {})
        : pSim(StartUnit("unit-d108.txt", false, std::move(p_fnSwitches))), host(*pSim)
    {
        host.window.m_fnCancelWhen = std::move(p_fnCancelWhen);
        host.dialog.GetTracks(&tracks, true);
    }
    std::unique_ptr<CReceiverSimulator> pSim;
    CHost host;
    CGarminObjectArray tracks;
};

void ExpectTheFixtureTracks(CGarminObjectArray& p_tracks)
{
    ASSERT_EQ(p_tracks.GetSize(), 2);
    EXPECT_EQ(static_cast<CGarminTrack*>(p_tracks.GetAt(0))->Count(), 4);
    EXPECT_EQ(static_cast<CGarminTrack*>(p_tracks.GetAt(1))->Count(), 2);
}

}  // namespace

TEST(SerialLinkFaults, BrokenFramesAreRefusedWithTheirIdAndSentAgain)
{
    struct Case {
        const char* szName;
        std::function<void(gpssim::SSwitches&)> fn;
        int nNakID;
    };
    const Case cases[] = {
        {"bad checksum", [](gpssim::SSwitches& s) { s.nBadChecksumAt = 1; }, kPidTrkData},
        {"lone DLE", [](gpssim::SSwitches& s) { s.nBrokenStuffingAt = 2; }, kPidTrkData},
        {"truncated frame", [](gpssim::SSwitches& s) { s.nTruncatedAt = 2; }, kPidTrkData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CTrackDownload download(c.fn);
        EXPECT_FALSE(download.host.dialog.Canceled());
        EXPECT_FALSE(download.host.dialog.TransferFailed());
        ExpectTheFixtureTracks(download.tracks);
        const std::vector<int> naks = download.pSim->NaksReceived();
        EXPECT_NE(std::find(naks.begin(), naks.end(), c.nNakID), naks.end());
    }
}

TEST(SerialLinkFaults, APauseOfThreePacketWaitsSeesOneNakForIdZero)
{
    // The unit pauses until the host gives up waiting and asks again, then
    // goes on: the host's three waits, not the clock, decide when the NAK
    // comes, so a loaded machine changes nothing but the duration.
    const auto tStart = std::chrono::steady_clock::now();
    CTrackDownload download([](gpssim::SSwitches& s) {
        s.nPauseAt = 2;
        s.dPauseSeconds = 60;
        s.bPauseUntilNak = true;
    });
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - tStart;
    EXPECT_FALSE(download.host.dialog.TransferFailed());
    ExpectTheFixtureTracks(download.tracks);
    EXPECT_EQ(download.pSim->NaksReceived(), std::vector<int>{0});
    EXPECT_GE(elapsed.count(), 3 * SerialGarminCommunicatorDialog::kPacketWait);
}

TEST(SerialLinkFaults, AWrongRecordCountFailsAndAppendsNothing)
{
    for (int nDelta : {1, -1}) {
        CTrackDownload download([nDelta](gpssim::SSwitches& s) { s.nRecordsCountDelta = nDelta; });
        EXPECT_TRUE(download.host.dialog.TransferFailed()) << nDelta;
        EXPECT_EQ(download.tracks.GetSize(), 0);
        ASSERT_EQ(download.host.window.m_vstrAlerts.size(), 1u);
        EXPECT_EQ(download.host.window.m_vstrAlerts[0].rfind("Error: ", 0), 0u);
    }
}

TEST(SerialLinkFaults, SilenceShowsNotRespondingUntilCancelAndAppendsNothing)
{
    CTrackDownload download([](gpssim::SSwitches& s) { s.nSilenceAfter = 2; },
                            [](CScriptedWindow& w) { return w.m_nNotResponding >= 4; });
    EXPECT_TRUE(download.host.dialog.Canceled());
    EXPECT_TRUE(download.host.dialog.UserCanceled());
    EXPECT_EQ(download.tracks.GetSize(), 0);
    EXPECT_NE(download.host.window.m_strText.find("GPS not responding"), std::string::npos);
}

TEST(SerialLinkFaults, ALinkCutInOrBetweenTransfersEndsTheExchangeWithoutACancel)
{
    // A Cancel long after the host should have given up stops the old
    // behaviour, waiting on without end, from hanging the test.
    auto LateCancel = [](CScriptedWindow& w) { return w.m_nNotResponding >= 40; };
    const char* const szIncomplete = "Error: The transfer with the GPS did not complete; nothing of it was kept";
    {
        SCOPED_TRACE("the unit falls silent inside the tracks' transfer");
        CTrackDownload download([](gpssim::SSwitches& s) { s.nSilenceAfter = 2; }, LateCancel);
        EXPECT_FALSE(download.host.dialog.UserCanceled());
        EXPECT_TRUE(download.host.dialog.Canceled());
        EXPECT_TRUE(download.host.dialog.TransferFailed());
        EXPECT_EQ(download.tracks.GetSize(), 0);
        EXPECT_EQ(download.host.window.m_vstrAlerts, std::vector<std::string>{szIncomplete});
    }
    {
        SCOPED_TRACE("the unit is switched off between two transfers");
        auto pSim = StartUnit("unit-d108.txt");
        CHost host(*pSim);
        host.window.m_fnCancelWhen = LateCancel;
        CGarminObjectArray routes, tracks;
        host.dialog.GetRoutes(&routes, true);
        ASSERT_EQ(routes.GetSize(), 1);
        pSim->SetMuted(true);
        host.dialog.GetTracks(&tracks, false);
        EXPECT_FALSE(host.dialog.UserCanceled());
        EXPECT_TRUE(host.dialog.Canceled());
        EXPECT_TRUE(host.dialog.TransferFailed());
        EXPECT_EQ(tracks.GetSize(), 0);
        EXPECT_EQ(host.window.m_vstrAlerts, std::vector<std::string>{szIncomplete});
    }
}

TEST(SerialLinkFaults, AnUnacknowledgedUploadEndsWithTheLinkAndTheUnitKeepsNothing)
{
    auto pSim = StartUnit("unit-d108.txt", true, [](gpssim::SSwitches& s) { s.nNoAckFrom = 2; });
    CHost host(*pSim);
    // Without a Cancel: a silent unit is not sent the transfer again.
    int nSentWhenSilent = -1;
    host.window.m_fnCancelWhen = [&](CScriptedWindow& w) {
        if (nSentWhenSilent < 0 && w.m_nNotResponding > 0)
            nSentWhenSilent = host.dialog.PacketsSent();
        return nSentWhenSilent >= 0 && host.dialog.PacketsSent() > nSentWhenSilent + 3;
    };
    CSource source;
    host.dialog.SendTracks(&source.tracks);
    EXPECT_TRUE(host.dialog.TransferFailed());
    EXPECT_FALSE(host.dialog.Canceled());
    EXPECT_EQ(host.dialog.PacketsSent(), nSentWhenSilent);
    EXPECT_EQ(host.dialog.ObjectsSent(), 0);
    EXPECT_NE(host.window.m_strText.find("GPS not responding"), std::string::npos);
    EXPECT_EQ(pSim->UploadsKept(), 0);
    EXPECT_TRUE(pSim->Tracks().empty());
}

TEST(SerialLinkFaults, ARefusedPacketIsSentOnceMoreAndTheUploadCompletes)
{
    auto pSim = StartUnit("unit-d108.txt", true, [](gpssim::SSwitches& s) { s.nNakAt = 3; });
    CHost host(*pSim);
    CSource source;
    host.dialog.SendWayPoints(&source.waypoints);
    EXPECT_FALSE(host.dialog.TransferFailed());
    // The host does not compare the id inside an ACK: when the unit answers
    // the repeat late, the host starts the transfer again and may finish
    // while the unit still reads the last packets.
    EXPECT_TRUE(WaitUntil([&] { return pSim->UploadsKept() + pSim->UploadsRefused() > 0; }));
    EXPECT_EQ(pSim->UploadsKept(), 1);
    ASSERT_EQ(pSim->Waypoints().size(), 1u);
    EXPECT_EQ(pSim->Waypoints()[0].size(), 3u);
}

TEST(SerialLinkFaults, AScannedEmptyPortGivesUpAfterTwoProductRequests)
{
    auto pSim = StartUnit("unit-d108.txt", true, [](gpssim::SSwitches& s) { s.bMute = true; });
    SerialGarminCommunicatorDialog dialog;
    dialog.SetComPort(pSim->SlavePath().c_str());
    dialog.SetPortSettings("9600,N,8,1");
    dialog.SetScanning(true);
    CGarminGPS gps;
    EXPECT_FALSE(dialog.GetGPSType(&gps));
    EXPECT_EQ(gps.ID(), 0);
    EXPECT_EQ(dialog.PacketsSent(), 2);
    // Each unanswered request goes once more on the wire.
    EXPECT_EQ(SettledProductRequests(*pSim, 4), 4);

    // A port that does not open: nothing shown as sent, the exchange cancelled.
    CScriptedWindow window;
    SerialGarminCommunicatorDialog missing;
    missing.Create(&window);
    missing.SetComPort("/nonexistent/tty");
    CGarminObjectArray waypoints;
    missing.GetWayPoints(&waypoints, true);
    EXPECT_TRUE(missing.Canceled());
    EXPECT_FALSE(missing.UserCanceled());
    EXPECT_EQ(window.m_nClosed, 1);
    EXPECT_TRUE(window.m_vstrAlerts.empty());
}

TEST(SerialLinkFaults, LiveCaptureEndsWithTheStopCommand)
{
    auto pSim = StartUnit("unit-d108.txt");
    CHost host(*pSim);
    std::vector<CaptureData> fixes;
    host.dialog.LiveCapture([&](CaptureData const& p_fix) {
        fixes.push_back(p_fix);
        if (fixes.size() == 3)
            host.dialog.OnCancel();
    });
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(fixes[0].Bearing(), 270);
    EXPECT_NEAR(fixes[0].Velocity(), 1.0, 1e-6);
    EXPECT_EQ(fixes[0].WorldPoint().Altitude(), 1500);
    EXPECT_NEAR(fixes[0].WorldPoint().Latitude() / kDegree, -41.2, 1e-6);
    EXPECT_NEAR(fixes[0].WorldPoint().Time(), COleDateTime::Now(), 10.0 / 86400);
    EXPECT_TRUE(WaitUntil([&] { return pSim->StopPvtCommands() > 0; }));
    EXPECT_EQ(pSim->StopPvtCommands(), 1);
}
