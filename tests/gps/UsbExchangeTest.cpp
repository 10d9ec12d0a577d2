// The exchange over USB against the fake unit, through the real reader
// threads and queues: identification, transfers both ways, the packet
// layer's reassembly, failed transfers, cancels and a silent unit.

#include "UsbTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace gpstest;

namespace {

// The same prefix filter as StartUnit's empty mode, returned as text for CUsbUnit to load.
std::string IdentityOf(char const* p_szFixture)
{
    std::ifstream in(UnitFixture(p_szFixture));
    std::string strLine, strText;
    while (std::getline(in, strLine))
        if (strLine.rfind("product", 0) == 0 || strLine.rfind("protocols", 0) == 0)
            strText += strLine + "\n";
    return strText;
}

}  // namespace

TEST(UsbExchange, IdentifiesAndDownloadsEverything)
{
    CUsbUnit unit("unit-d108.txt");
    CUsbHost host(unit);
    CGarminObjectArray waypoints, routes, tracks;
    // GPS() is checked only after this first transfer, which identifies the unit.
    host.dialog.GetWayPoints(&waypoints, true);
    EXPECT_EQ(host.dialog.GPS()->ID(), 32108);
    EXPECT_STREQ(host.dialog.GPS()->Description(), "Orograf simulator D108");
    EXPECT_TRUE(host.dialog.GPS()->Supported());
    host.dialog.GetRoutes(&routes, true);
    host.dialog.GetTracks(&tracks, true);
    EXPECT_FALSE(host.dialog.Canceled());
    EXPECT_FALSE(host.dialog.TransferFailed());
    // These counts and names come from the unit-d108 fixture.
    ASSERT_EQ(waypoints.GetSize(), 2);
    EXPECT_STREQ(waypoints.GetAt(0)->Name(), "Spring");
    EXPECT_EQ(waypoints.GetAt(1)->Proximity(), 150);
    ASSERT_EQ(routes.GetSize(), 1);
    EXPECT_EQ(static_cast<CGarminRoute*>(routes.GetAt(0))->Count(), 3);
    ASSERT_EQ(tracks.GetSize(), 2);
    EXPECT_EQ(static_cast<CGarminTrack*>(tracks.GetAt(0))->Count(), 4);
    EXPECT_TRUE(host.window.m_vstrAlerts.empty());
}

TEST(UsbExchange, UploadsAndReadsBack)
{
    // The unit starts with only its identity, so whatever is read back later was uploaded here.
    CUsbUnit unit(IdentityOf("unit-d108.txt"), true);
    CSource source;
    {
        CUsbHost host(unit);
        // Success is read from TransferFailed. This test expects SendWayPoints itself to return
        // false.
        EXPECT_FALSE(host.dialog.SendWayPoints(&source.waypoints));
        EXPECT_FALSE(host.dialog.TransferFailed());
        host.dialog.SendRoutes(&source.routes);
        EXPECT_FALSE(host.dialog.TransferFailed());
        host.dialog.SendTracks(&source.tracks);
        EXPECT_FALSE(host.dialog.TransferFailed());
        EXPECT_FALSE(host.dialog.Canceled());
    }
    EXPECT_EQ(unit.sim.UploadsRefused(), 0);
    CUsbHost host(unit);
    CGarminObjectArray waypoints, routes, tracks;
    host.dialog.GetRoutes(&routes, true);
    host.dialog.GetTracks(&tracks, true);
    host.dialog.GetWayPoints(&waypoints, true);
    // Of the three waypoints sent, the unit is expected to hold only Tarn, the second in CSource.
    ASSERT_EQ(waypoints.GetSize(), 1);
    EXPECT_STREQ(waypoints.GetAt(0)->Name(), "Tarn");
    ExpectSamePoint(waypoints.GetAt(0)->Position(), source.waypoints.GetAt(1)->Position());
    ASSERT_EQ(routes.GetSize(), 1);
    EXPECT_STREQ(routes.GetAt(0)->Name(), "Crossing");
    // With names true, altitudes are compared as well.
    ExpectTracksEqual(source.tracks, tracks, true);
}

TEST(UsbExchange, TwoHundredFiftyWaypointsOnTheBulkPipeWithProgressEveryHundred)
{
    std::string strText = IdentityOf("unit-d108.txt");
    for (int i = 0; i < 250; ++i)
        strText += "waypoint W" + std::to_string(i) + "|-41." + std::to_string(100 + i) + "|174.5|10|18|\n";
    // 250 records at 1, 2 and 7 packets per bulk transfer. 250 = 7 * 35 + 5, so the last of the
    // 7-packet transfers is partial.
    for (int nPerTransfer : {1, 2, 7}) {
        SCOPED_TRACE(nPerTransfer);
        CUsbUnit unit(strText, true);
        unit.unit.Switches().nPacketsPerBulkTransfer = nPerTransfer;
        CUsbHost host(unit);
        ASSERT_TRUE(host.dialog.DoShow());
        ASSERT_TRUE(host.dialog.SendCommand(BaseGarminCommunicatorDialog::kCmdTransferWpt));
        // Cleared so that only the texts shown during GetData are checked below.
        host.window.m_vstrTexts.clear();
        const int nBefore = host.dialog.PacketsReceived();
        std::unique_ptr<CGarminPacketBaseArray> pArray(host.dialog.GetData());
        ASSERT_NE(pArray, nullptr);
        EXPECT_EQ(pArray->GetSize(), 250);
        EXPECT_EQ(pArray->GetAt(249)->PacketID(), kPidWpt);
        // Data available, 250 records, transfer complete (the Records
        // packet opening the bulk data is not counted).
        EXPECT_EQ(host.dialog.PacketsReceived(), nBefore + 252);
        std::set<int> shown;
        for (std::string const& str : host.window.m_vstrTexts)
            shown.insert(std::stoi(str.substr(str.find('\n') + 1)));
        EXPECT_TRUE(shown.count(100) && shown.count(200));
        for (int n : shown)
            EXPECT_TRUE(n <= nBefore + 1 || n % 100 == 0) << n;
    }
}

TEST(UsbExchange, APacketOverThreeInterruptBlocksIsAssembled)
{
    CUsbUnit unit(IdentityOf("unit-d108.txt"), true);
    // Product Data: 12 + 27 bytes in blocks of 16, 16 and 7.
    unit.unit.Switches().nInterruptSize = 16;
    // Without a window, so identification runs through GetGPSType alone.
    CUsbHost host(unit, false);
    CGarminGPS gps;
    ASSERT_TRUE(host.dialog.GetGPSType(&gps));
    EXPECT_EQ(gps.ID(), 32108);
    EXPECT_STREQ(gps.Description(), "Orograf simulator D108");
}

TEST(UsbExchange, RecordsOnTheInterruptPipeAreReadToo)
{
    CUsbUnit unit("unit-d108.txt");
    // Record packets come over the interrupt pipe instead, and the download must still complete.
    unit.unit.Switches().bRecordsOnInterrupt = true;
    CUsbHost host(unit);
    CGarminObjectArray tracks;
    host.dialog.GetTracks(&tracks, true);
    ASSERT_EQ(tracks.GetSize(), 2);
    EXPECT_FALSE(host.dialog.TransferFailed());
}

TEST(UsbExchange, AStalledOrMiscountedTransferFailsAndKeepsNothing)
{
    for (int nCase = 0; nCase < 3; ++nCase) {
        SCOPED_TRACE(nCase);
        CUsbUnit unit("unit-d108.txt");
        // Case 0 stalls at record 1. Cases 1 and 2 announce one record more or one fewer than are
        // sent.
        if (nCase == 0)
            unit.unit.Switches().nStallAtRecord = 1;
        else if (nCase == 1)
            unit.sim.Switches().nRecordsCountDelta = 1;
        else
            unit.sim.Switches().nRecordsCountDelta = -1;
        CUsbHost host(unit);
        CGarminObjectArray tracks;
        host.dialog.GetTracks(&tracks, true);
        // A failed transfer keeps none of the records that did arrive.
        EXPECT_EQ(tracks.GetSize(), 0);
        EXPECT_TRUE(host.dialog.TransferFailed());
        EXPECT_FALSE(host.dialog.UserCanceled());
        // Exactly one alert, and it says the transfer did not complete.
        ASSERT_EQ(host.window.m_vstrAlerts.size(), 1u);
        EXPECT_NE(host.window.m_vstrAlerts[0].find("did not complete"), std::string::npos);
    }
}

TEST(UsbExchange, ACancelDuringAWaitSurvivesTheNextSessionStart)
{
    CUsbUnit unit(IdentityOf("unit-d108.txt"), true);
    CUsbHost host(unit);
    ASSERT_TRUE(host.dialog.DoShow());
    // A command the unit does not answer: the wait lasts until Cancel.
    ASSERT_TRUE(host.dialog.SendCommand(99));
    // The scripted window presses Cancel five message pumps from now, ending GetData's wait.
    host.window.m_nCancelAfter = host.window.m_nPumps + 5;
    EXPECT_EQ(host.dialog.GetData(), nullptr);
    EXPECT_TRUE(host.dialog.UserCanceled());
    const int nSessions = unit.unit.SessionStarts();
    // The cancel must survive: the next StartSession fails and reports Canceled.
    EXPECT_FALSE(host.dialog.StartSession());
    EXPECT_TRUE(host.dialog.Canceled());
    EXPECT_FALSE(host.dialog.SendCommand(7));
    // At most one more session start reaches the unit after the cancel.
    EXPECT_LE(unit.unit.SessionStarts(), nSessions + 1);
}

TEST(UsbExchange, ASilentUnitWithoutWindowGivesUpAfterFourSessionStartsOfFourWaits)
{
    CUsbUnit unit(IdentityOf("unit-d108.txt"), true);
    unit.unit.Switches().bNoSessionAnswer = true;
    // No window, so no Cancel can end the retries early.
    CUsbHost host(unit, false);
    CGarminGPS gps;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(host.dialog.GetGPSType(&gps));
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    // Four session starts, and since none is answered the product is never requested.
    EXPECT_EQ(unit.unit.SessionStarts(), 4);
    EXPECT_EQ(unit.unit.ProductRequests(), 0);
    // Four waits of 100 ms each, four times.
    EXPECT_GE(elapsed, std::chrono::milliseconds(4 * 4 * 100 - 50));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(UsbExchange, NoUnitOnUsbCancelsTheExchange)
{
    CUsbUnit unit(IdentityOf("unit-d108.txt"), true);
    unit.unit.Switches().bAttached = false;
    CUsbHost host(unit);
    EXPECT_FALSE(host.dialog.DoShow());
    EXPECT_TRUE(host.dialog.Canceled());
}
