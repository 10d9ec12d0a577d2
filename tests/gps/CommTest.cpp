// The serial port object with its reader and writer threads, on the slave
// side of a pseudo-terminal: frames found among the bytes, bounded waits,
// the writer's quiet time, and closing that leaves nothing behind.

#include "TestSupport.h"
#include "foundation/StringLists.h"
#include "gps/Comm.h"
#include "platform/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Opens a pseudo-terminal master that the tests drive as the unit, while CComm opens the slave
// path kept in strSlave.
struct CPty {
    CPty()
    {
        nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(nMaster);
        unlockpt(nMaster);
        // ptsname returns a pointer into static storage, so the slave path is copied into a
        // std::string at once.
        strSlave = ptsname(nMaster);
    }
    ~CPty() { close(nMaster); }
    void Write(std::string const& p_str) const
    {
        // ASSERT_EQ can sit only in a void function; a short write ends this helper and fails the
        // test, but the caller goes on.
        ASSERT_EQ(write(nMaster, p_str.data(), p_str.size()), static_cast<ssize_t>(p_str.size()));
    }
    // Gathers bytes until at least p_nWant have arrived or the deadline passes. It may return more
    // than p_nWant, because each read takes up to 4096 bytes: Read(1, 1000) returns the whole
    // first burst that arrived.
    std::string Read(size_t p_nWant, int p_nMilliseconds) const
    {
        std::string str;
        const double dEnd = platform::MonotonicSeconds() + p_nMilliseconds / 1000.0;
        while (str.size() < p_nWant && platform::MonotonicSeconds() < dEnd) {
            pollfd fd{nMaster, POLLIN, 0};
            // The 10 ms poll lets the loop check the deadline about every 10 ms even when the line
            // is silent.
            if (poll(&fd, 1, 10) > 0 && (fd.revents & POLLIN)) {
                char ab[4096];
                const ssize_t n = read(nMaster, ab, sizeof ab);
                if (n > 0)
                    str.append(ab, static_cast<size_t>(n));
            }
        }
        return str;
    }
    int nMaster;
    std::string strSlave;
};

std::string Text(CByteStream& p_stream)
{
    // Copies the stream's bytes as they are, zero bytes included, so frames compare byte for byte.
    return std::string(reinterpret_cast<char const*>(p_stream.GetData()), static_cast<size_t>(p_stream.GetSize()));
}

bool ReadFrame(CComm& p_comm, CByteStream* p_pStream, double p_dTimeout)
{
    // Every frame read in this file uses these same framing arguments; only the time-out varies.
    return p_comm.ReadByteStream(p_pStream, 0x10, 0x10, 0x03, p_dTimeout);
}

// The lengths are given explicitly because the frames hold zero bytes, and building from a plain
// char pointer would stop at the first zero.
const std::string kFrameA("\x10\x06\x02\x0A\x00\xEE\x10\x03", 8);
const std::string kFrameB("\x10\x10\x10\x01\x10\x10\xDF\x10\x03", 9);

}  // namespace

TEST(Comm, SettingsTakeTheSpeedAndAnUnknownSpeedDoesNotOpen)
{
    CComm comm;
    comm.SetSettings("4800,N,8,1");
    EXPECT_EQ(comm.BaudRate(), 4800u);
    // An empty settings string leaves the speed at the 4800 set before.
    comm.SetSettings("");
    EXPECT_EQ(comm.BaudRate(), 4800u);
    CPty pty;
    comm.SetPort(pty.strSlave.c_str());
    // 9601 is not an accepted speed, so Open refuses and the port stays closed.
    comm.SetSettings("9601,N,8,1");
    EXPECT_FALSE(comm.Open());
    EXPECT_FALSE(comm.IsOpen());
    comm.SetSettings("fast");
    EXPECT_FALSE(comm.Open());
    // A speed alone, without the other fields, is enough to open.
    comm.SetSettings("9600");
    EXPECT_TRUE(comm.Open());
    comm.SetPort("/nonexistent/tty");
    EXPECT_FALSE(comm.Open());
}

TEST(Comm, FindsFramesAmongTheBytesReceived)
{
    CPty pty;
    CComm comm;
    comm.SetPort(pty.strSlave.c_str());
    ASSERT_TRUE(comm.Open());
    CByteStream frame;

    // Two frames in one write come out one by one, the second at once.
    pty.Write(kFrameA + kFrameB);
    ASSERT_TRUE(ReadFrame(comm, &frame, 1.0));
    EXPECT_EQ(Text(frame), kFrameA);
    // Timing starts after the first frame: the second must come from bytes already received,
    // within 50 ms, not from a new wait.
    const double dStart = platform::MonotonicSeconds();
    ASSERT_TRUE(ReadFrame(comm, &frame, 1.0));
    EXPECT_EQ(Text(frame), kFrameB);  // doubled DLEs passed over
    EXPECT_LT(platform::MonotonicSeconds() - dStart, 0.05);
    EXPECT_FALSE(comm.ReadDataPending());

    // A frame split over several writes, the last between DLE and ETX.
    std::thread writer([&pty] {
        pty.Write(kFrameB.substr(0, 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pty.Write(kFrameB.substr(3, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        pty.Write(kFrameB.substr(8));
    });
    ASSERT_TRUE(ReadFrame(comm, &frame, 1.0));
    EXPECT_EQ(Text(frame), kFrameB);
    writer.join();

    // Lines: CR LF, or LF alone when asked.
    pty.Write("$GPA*00\n$GPB*00\r\n");
    // The first line ends in LF alone and keeps it; the second keeps its full CR LF.
    ASSERT_TRUE(comm.ReadByteStream(&frame, 0, 0x0D, 0x0A, 1.0, true));
    EXPECT_EQ(Text(frame), "$GPA*00\n");
    ASSERT_TRUE(comm.ReadByteStream(&frame, 0, 0x0D, 0x0A, 1.0, true));
    EXPECT_EQ(Text(frame), "$GPB*00\r\n");
}

TEST(Comm, WaitsAreCountedInSilentStepsAndBounded)
{
    CPty pty;
    CComm comm;
    comm.SetPort(pty.strSlave.c_str());
    ASSERT_TRUE(comm.Open());
    CByteStream frame;
    struct Case {
        double dTimeout;
        double dLow, dHigh;
    };
    // Even a zero time-out must take at least 0.09 s, and a 1 s time-out may run to 1.5 s.
    for (const Case& c : {Case{1.0, 0.95, 1.5}, Case{0.0, 0.09, 0.4}}) {
        const double dStart = platform::MonotonicSeconds();
        EXPECT_FALSE(ReadFrame(comm, &frame, c.dTimeout));
        const double d = platform::MonotonicSeconds() - dStart;
        EXPECT_GE(d, c.dLow) << c.dTimeout;
        EXPECT_LE(d, c.dHigh) << c.dTimeout;
    }

    // A unit that chatters without ever ending a frame cannot hold the wait:
    // time-out plus a longest frame's wire time (0.54 s at 9600 baud).
    std::atomic<bool> bStop{false};
    // Sends 8 bytes every 20 ms, none of which ever closes a frame.
    std::thread chatter([&] {
        while (!bStop) {
            pty.Write("chatter ");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const double dStart = platform::MonotonicSeconds();
    EXPECT_FALSE(ReadFrame(comm, &frame, 0.5));
    const double d = platform::MonotonicSeconds() - dStart;
    // The thread is stopped and joined before the checks so it never writes into a pty that has
    // gone.
    bStop = true;
    chatter.join();
    EXPECT_GE(d, 0.5);
    // 1.4 s is the 0.5 s time-out plus 0.54 s of wire time, with 0.36 s to spare.
    EXPECT_LE(d, 1.4);

    // The input buffer keeps the newest bytes only.
    comm.ClearInputBuffer();
    pty.Write(std::string(100000, 'x') + kFrameA);
    ASSERT_TRUE(ReadFrame(comm, &frame, 2.0));
    EXPECT_LE(frame.GetSize(), CComm::kInputLimit);
    // The frame still ends with kFrameA: its last 8 bytes are compared.
    EXPECT_EQ(Text(frame).substr(static_cast<size_t>(frame.GetSize()) - kFrameA.size()), kFrameA);
}

TEST(Comm, TheWriterSendsAfterFiftyMillisecondsOfQuiet)
{
    CPty pty;
    CComm comm;
    comm.SetPort(pty.strSlave.c_str());
    ASSERT_TRUE(comm.Open());
    std::string strBig;
    // Casting i * 7 to char wraps around, giving changing byte values, so a dropped or reordered
    // byte would show.
    for (int i = 0; i < 10000; ++i)
        strBig += static_cast<char>(i * 7);
    CByteStream stream;
    stream.Write(strBig.data(), static_cast<int>(strBig.size()));
    const double dStart = platform::MonotonicSeconds();
    comm.WriteByteStream(&stream);
    const std::string strFirst = pty.Read(1, 1000);
    // 0.045 s leaves 5 ms of slack below the writer's 50 ms of quiet.
    EXPECT_GE(platform::MonotonicSeconds() - dStart, 0.045);
    ASSERT_FALSE(strFirst.empty());
    // The first burst is at most one chunk; the rest follows in later writes.
    EXPECT_LE(strFirst.size(), static_cast<size_t>(CComm::kChunk));
    EXPECT_EQ(strFirst + pty.Read(strBig.size() - strFirst.size(), 3000), strBig);

    comm.Close();
    // After Close, a write sends nothing: the master stays silent for 200 ms.
    comm.WriteByteStream(&stream);
    EXPECT_EQ(pty.Read(1, 200), "");
}

TEST(Comm, ClosingJoinsTheThreadsAndNothingReachesALaterPort)
{
    // 1000 open, transfer, close cycles; half close with bytes still queued.
    CPty first;
    for (int i = 0; i < 1000; ++i) {
        CComm comm;
        comm.SetPort(first.strSlave.c_str());
        ASSERT_TRUE(comm.Open()) << i;
        first.Write(kFrameA);
        CByteStream frame;
        ASSERT_TRUE(ReadFrame(comm, &frame, 1.0)) << i;
        CByteStream out;
        out.Write(kFrameB.data(), static_cast<int>(kFrameB.size()));
        comm.WriteByteStream(&out);
        // Only iterations 0, 100, …, 900 read the echoed frame back; the others close without
        // waiting for it.
        if (i % 100 == 0) {
            ASSERT_EQ(first.Read(kFrameB.size(), 1000), kFrameB) << i;
        }
        comm.Close();
        EXPECT_FALSE(comm.IsOpen());
    }
    // Drains whatever the unread iterations sent, up to 1 MiB within 100 ms, so the checks below
    // start from an empty master.
    first.Read(1 << 20, 100);

    // Bytes queued when the port closes never go out, neither to it nor to
    // a port opened next (which may get the same descriptor number).
    CComm comm;
    comm.SetPort(first.strSlave.c_str());
    ASSERT_TRUE(comm.Open());
    CByteStream out;
    out.Write("late", 4);
    comm.WriteByteStream(&out);
    // Close comes at once, inside the writer's 50 ms of quiet, so "late" is still queued.
    comm.Close();
    CPty second;
    CComm next;
    next.SetPort(second.strSlave.c_str());
    ASSERT_TRUE(next.Open());
    // 300 ms is well past the writer's quiet time, so anything still queued would have arrived by
    // then.
    EXPECT_EQ(second.Read(1, 300), "");
    EXPECT_EQ(first.Read(1, 10), "");
}

TEST(Comm, FindPortsAppendsDevicePaths)
{
    CAsciiStringVector list;
    list.AddString("keep");
    CComm::FindPorts(&list);
    // The existing entry stays first; each entry appended after it starts with "/dev/".
    EXPECT_STREQ(list.GetAtConst(0), "keep");
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_EQ(std::string(list.GetAtConst(i)).rfind("/dev/", 0), 0u);
}
