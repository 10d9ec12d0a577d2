// Serial ports: raw mode on a fresh pseudo-terminal, named speeds, the
// wake-up, and the port list without phantom UARTs.

#include "TestSupport.h"
#include "platform/serial/SerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Opens a pseudo-terminal master with posix_openpt, then grants and unlocks it so the slave named
// by ptsname can be opened. The destructor closes only the master; each test closes the slave
// descriptor it opened itself.
struct CPty {
    CPty()
    {
        nMaster = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(nMaster);
        unlockpt(nMaster);
        strSlave = ptsname(nMaster);
    }
    ~CPty() { close(nMaster); }
    int nMaster;
    std::string strSlave;
};

// Polls up to 25 times for 20 ms each, so it waits at most about half a second. It stops once
// p_nWant bytes are gathered, but one read takes up to 256 bytes, so it may return more. It
// returns an empty string when nothing arrives, which is how the test shows that no echo came
// back.
std::string ReadSome(int p_nFd, size_t p_nWant)
{
    std::string str;
    for (int i = 0; i < 25 && str.size() < p_nWant; ++i) {
        pollfd fd{p_nFd, POLLIN, 0};
        if (poll(&fd, 1, 20) > 0) {
            char ab[256];
            const ssize_t n = read(p_nFd, ab, sizeof ab);
            if (n > 0)
                str.append(ab, static_cast<size_t>(n));
        }
    }
    return str;
}

}  // namespace

TEST(SerialPort, OpensRawSoControlBytesPassBothWaysUnchanged)
{
    CPty pty;
    const int nFd = platform::OpenRawSerialPort(pty.strSlave.c_str(), 9600);
    ASSERT_GE(nFd, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(nFd, &tio), 0);
    // Raw mode means no canonical line editing, echo or signal characters, no CR-to-NL translation
    // or XON/XOFF on input, 8 data bits, no parity and one stop bit.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
    // cfgetospeed yields the termios speed code, so it is compared with B9600 rather than with the
    // number 9600.
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));

    // NAK (line kill in canonical mode), CR, DLE and a lone LF come through;
    // nothing echoes back to the unit.
    const std::string strBytes("\x15\r\x10\x03\n\x7f\x04", 7);
    ASSERT_EQ(write(pty.nMaster, strBytes.data(), strBytes.size()), static_cast<ssize_t>(strBytes.size()));
    // Every byte written on the master reaches the slave unchanged, with none swallowed as line
    // editing.
    EXPECT_EQ(ReadSome(nFd, strBytes.size()), strBytes);
    EXPECT_EQ(ReadSome(pty.nMaster, 1), "");
    ASSERT_EQ(write(nFd, "\r\n", 2), 2);
    // The pair comes back exactly, so output is not processed either; an added CR would make the
    // text differ.
    EXPECT_EQ(ReadSome(pty.nMaster, 2), "\r\n");
    close(nFd);
}

TEST(SerialPort, SpeedsByNameAndFailures)
{
    // SpeedCode maps a baud number to its termios constant. Zero, a near miss, a rate with no
    // constant and the largest unsigned value all give 0.
    EXPECT_EQ(platform::SpeedCode(4800), static_cast<unsigned>(B4800));
    EXPECT_EQ(platform::SpeedCode(115200), static_cast<unsigned>(B115200));
    for (unsigned n : {0u, 9601u, 14400u, 4294967295u})
        EXPECT_EQ(platform::SpeedCode(n), 0u) << n;
    CPty pty;
    // A speed without a code makes the open fail even on a real terminal.
    EXPECT_EQ(platform::OpenRawSerialPort(pty.strSlave.c_str(), 9601), -1);
    EXPECT_EQ(platform::OpenRawSerialPort("/nonexistent/tty", 9600), -1);
    EXPECT_EQ(platform::OpenRawSerialPort("/dev/null", 9600), -1);  // not a terminal
    EXPECT_EQ(platform::OpenRawSerialPort(nullptr, 9600), -1);
}

TEST(SerialPort, AWakeUpBreaksAWaitForAPortThatStaysQuiet)
{
    CPty pty;
    const int nFd = platform::OpenRawSerialPort(pty.strSlave.c_str(), 9600);
    ASSERT_GE(nFd, 0);
    platform::CWakeUp wake;
    std::thread waker([&wake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake.Signal();
    });
    // Nothing arrives on the port, so the wait ends only through the signal sent after 50 ms, and
    // returns 0.
    EXPECT_EQ(platform::WaitForPort(nFd, wake, false), 0);
    waker.join();
    // The wake-up is drained before the second wait, so that wait's result comes from the port
    // alone.
    wake.Drain();
    ASSERT_EQ(write(pty.nMaster, "x", 1), 1);
    // A byte is pending on the slave, so the wait returns 1.
    EXPECT_EQ(platform::WaitForPort(nFd, wake, false), 1);
    close(nFd);
}

TEST(SerialPort, ListsPortsBackedByADeviceWithoutPhantomUarts)
{
    testsupport::CTempFolder sys;
    // Builds one port folder under the temporary root, with an optional device subfolder and an
    // optional type file.
    auto entry = [&sys](const char* p_szName, bool p_bDevice, const char* p_szType) {
        const std::string strDir = sys.File(p_szName);
        mkdir(strDir.c_str(), 0755);
        if (p_bDevice)
            mkdir((strDir + "/device").c_str(), 0755);
        if (p_szType)
            testsupport::WriteWholeFile(strDir + "/type", p_szType);
    };
    entry("ttyS0", true, "4\n");   // a real 16550A
    entry("ttyS1", true, "0\n");   // no UART behind it
    entry("ttyUSB0", true, nullptr);
    entry("ttyACM0", true, nullptr);
    entry("tty1", false, nullptr);  // a virtual console
    entry("ptmx", false, nullptr);
    // Only entries with a device folder are listed, and ttyS1 is dropped for its type of 0. The
    // USB and ACM ports are listed without any type file. Names come back sorted and under /dev/.
    EXPECT_EQ(platform::FindSerialPorts(sys.Path().c_str()),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}));
    // A missing root gives an empty list.
    EXPECT_TRUE(platform::FindSerialPorts("/nonexistent").empty());
}
