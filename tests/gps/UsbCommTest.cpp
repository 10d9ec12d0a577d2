// The USB device object over the fake unit, through its real reader
// threads and queues: writes in pieces, blocks and transfers in order,
// closing under traffic, and many open-close cycles.

#include "FakeUsbUnit.h"
#include "SerialTestSupport.h"
#include "gps/GarminUSBComm.h"
#include "gps/USBGarminCommunicatorDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace gpstest;

namespace {

using Clock = std::chrono::steady_clock;

// pSim is declared before unit, so it is built first and unit can take *pSim in the initialiser
// list. Swapping the two members would hand unit an empty pointer.
struct CPluggedUnit {
    explicit CPluggedUnit(bool p_bEmpty = true) : pSim(LoadUnit(p_bEmpty)), unit(*pSim) {}
    static std::unique_ptr<gpssim::CReceiverSimulator> LoadUnit(bool p_bEmpty)
    {
        auto p = std::make_unique<gpssim::CReceiverSimulator>();
        std::string strError;
        // By default the unit holds only its identity; with false it plays the whole unit-d108
        // fixture.
        EXPECT_TRUE(p_bEmpty ? p->LoadFixtureText("product 32108 310 Orograf simulator D108\n"
                                                  "protocols P000 L001 A010 A100 D108\n",
                                                  &strError)
                             : p->LoadFixture(UnitFixture("unit-d108.txt").c_str(), &strError))
            << strError;
        return p;
    }
    UsbPipesFactory Factory()
    {
        // The factory captures this, so it must not outlive the CPluggedUnit. Each call asks the
        // fake unit for its pipes again.
        return [this] { return unit.Pipes(); };
    }
    std::unique_ptr<gpssim::CReceiverSimulator> pSim;
    CFakeUsbUnit unit;
};

}  // namespace

TEST(UsbComm, BulkOutWritesPiecesThenOneZeroLengthWrite)
{
    CPluggedUnit plugged;
    CGarminUSBComm comm(plugged.Factory());
    ASSERT_TRUE(comm.OpenComm());
    // Opening an already open comm is expected to succeed too.
    ASSERT_TRUE(comm.OpenComm());
    CByteStream twice;
    for (int i = 0; i < 128; ++i)
        twice.WriteChar(static_cast<char>(i));
    EXPECT_TRUE(comm.BulkOut(&twice));
    CByteStream empty;
    EXPECT_TRUE(comm.BulkOut(&empty));
    CByteStream odd;
    odd.Write("12345678901234567890", 70 - 50);
    EXPECT_TRUE(comm.BulkOut(&odd));
    // 128 bytes go as two writes of 64 and then one zero-length write. The empty stream gives only
    // the zero-length write, and 20 bytes give 20 then 0. Every BulkOut is expected to end with
    // exactly one zero-length write.
    EXPECT_EQ(plugged.unit.BulkWrites(), (std::vector<int>{64, 64, 0, 0, 20, 0}));
    comm.CloseComm();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.BulkOut(&twice));
    // Closed: nothing to wait for.
    const auto t0 = Clock::now();
    EXPECT_EQ(comm.GetBulkData(), nullptr);
    // With the comm closed, GetBulkData must return null at once rather than wait for its timeout.
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(50));
}

TEST(UsbComm, OpenFailureHoldsNothing)
{
    CPluggedUnit plugged;
    // Detached before the comm is built, so the first OpenComm fails.
    plugged.unit.Switches().bAttached = false;
    CGarminUSBComm comm(plugged.Factory());
    EXPECT_FALSE(comm.OpenComm());
    EXPECT_EQ(comm.LastError(), "not attached");
    EXPECT_FALSE(comm.IsOpen());
    // Closing after a failed open must not fail or hang.
    comm.CloseComm();
}

TEST(UsbComm, ThreeHundredBlocksQueuedBeforeAnyReadComeInOrder)
{
    CPluggedUnit plugged;
    CGarminUSBComm comm(plugged.Factory());
    ASSERT_TRUE(comm.OpenComm());
    for (int i = 0; i < 300; ++i)
        plugged.unit.QueueInterruptBlock({static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)});
    // Waiting until the reader thread has queued all 300 blocks shows that the queue keeps order
    // when nothing reads it.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return comm.InterruptQueueSize() == 300; }));
    CByteStream stream;
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(comm.GetInterruptData(&stream));
    ASSERT_EQ(stream.GetSize(), 600);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(stream[2 * i] | (stream[2 * i + 1] << 8), i);
    // Nothing more: the wait ends empty.
    EXPECT_FALSE(comm.GetInterruptData(&stream));
    plugged.unit.QueueInterruptBlock({1, 2, 3});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return comm.InterruptQueueSize() == 1; }));
    // A block that is queued but purged must not come back from GetInterruptData.
    comm.PurgeInterruptData();
    EXPECT_FALSE(comm.GetInterruptData(&stream));
}

TEST(UsbComm, ReadsOfOneBulkTransferAreGatheredUntilItsEnd)
{
    CPluggedUnit plugged(false);
    // Large enough that the whole waypoint download arrives as a single bulk transfer.
    plugged.unit.Switches().nPacketsPerBulkTransfer = 1000;
    CGarminUSBComm comm(plugged.Factory());
    ASSERT_TRUE(comm.OpenComm());
    // Asks for the waypoints: one bulk transfer holds them all.
    CByteStream command;
    command.Write("\0\0\0\0\x05\0\0\0\0\0\0\0", 12);
    CGarminUSBPacket packet;
    packet.SetPacketType(20);
    packet.SetPacketID(kPidCommand);
    packet.WriteShort(7);
    // The packet is appended after the 12 bytes already in the stream, so both go out in one
    // BulkOut.
    packet.SaveToByteStream(&command);
    ASSERT_TRUE(comm.BulkOut(&command));
    std::unique_ptr<CByteStream> pTransfer;
    // Up to 25 tries, because GetBulkData may return null while the transfer is still on its way.
    for (int i = 0; i < 25 && !pTransfer; ++i)
        pTransfer.reset(comm.GetBulkData());
    ASSERT_NE(pTransfer, nullptr);
    const gpssim::Transfer expected = plugged.pSim->DownloadFor(7);
    int nBytes = 0;
    for (auto const& p : expected)
        nBytes += 12 + static_cast<int>(p.vbData.size());
    // More than 64 bytes, so the transfer spans several reads that must be gathered into one
    // stream.
    EXPECT_GT(nBytes, 64);
    EXPECT_EQ(pTransfer->GetSize(), nBytes);
    // The gathered transfer is returned once and leaves nothing behind.
    EXPECT_EQ(comm.GetBulkData(), nullptr);
}

TEST(UsbComm, CloseEndsBothReadersPromptlyUnderTrafficAndInSilence)
{
    for (bool bFlood : {true, false}) {
        SCOPED_TRACE(bFlood ? "flood" : "silence");
        CPluggedUnit plugged;
        plugged.unit.Switches().bFlood = bFlood;
        CGarminUSBComm comm(plugged.Factory());
        ASSERT_TRUE(comm.OpenComm());
        if (bFlood) {
            // Under flood, close only once both reader threads are busy, so CloseComm must stop
            // them mid-traffic.
            ASSERT_TRUE(testsupport::WaitUntil([&] { return comm.InterruptQueueSize() > 100 && comm.BulkQueueSize() > 0; }));
        }
        const auto t0 = Clock::now();
        comm.CloseComm();
        // Both readers must end within 400 ms, whether or not data keeps arriving.
        EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(400));
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_FALSE(plugged.unit.Plugged());
        // Closing also drops what the interrupt queue held.
        EXPECT_EQ(comm.InterruptQueueSize(), 0);
    }
}

TEST(UsbComm, AThousandOpenTransferCloseCycles)
{
    CPluggedUnit plugged;
    for (int i = 0; i < 1000; ++i) {
        // A fresh dialog each cycle, destroyed at the end of the iteration. Leaked opens or
        // threads would pile up over 1000 cycles.
        USBGarminCommunicatorDialog dialog;
        dialog.Create(nullptr);
        dialog.SetPipesFactory(plugged.Factory());
        CGarminGPS gps;
        ASSERT_TRUE(dialog.GetGPSType(&gps)) << "cycle " << i;
        ASSERT_EQ(gps.ID(), 32108) << "cycle " << i;
    }
    // Exactly one open and one product request per cycle, and the unit is unplugged once the last
    // dialog is gone.
    EXPECT_EQ(plugged.unit.Opens(), 1000);
    EXPECT_EQ(plugged.unit.ProductRequests(), 1000);
    EXPECT_FALSE(plugged.unit.Plugged());
}
