/*
 * Opens serial lines as raw 8-bit ports with one stop bit and no parity or flow control, waits on
 * one with poll beside a self-pipe that another thread can signal, and lists the tty devices found
 * under sysfs. A caller waits with WaitForPort, then reads or writes without blocking; Signal ends
 * the wait with 0, and Drain empties the pipe so that later waits block again.
 */
#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

// Maps a rate to its termios code by exact match only; any other rate, such as 14400, gives 0,
// which OpenRawSerialPort treats as refusal.
unsigned SpeedCode(unsigned p_nBitsPerSecond)
{
    struct Speed {
        unsigned nRate;
        speed_t code;
    };
    static constexpr Speed kSpeeds[] = {
        {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},     {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Speed& s : kSpeeds)
        if (s.nRate == p_nBitsPerSecond)
            return s.code;
    return 0;
}

int OpenRawSerialPort(char const* p_szPath, unsigned p_nBitsPerSecond)
{
    const speed_t speed = SpeedCode(p_nBitsPerSecond);
    if (p_szPath == nullptr || *p_szPath == '\0' || speed == 0)
        return -1;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int nFd = open(p_szPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0)
        return -1;
    termios tio{};
    if (tcgetattr(nFd, &tio) != 0) {
        close(nFd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at zero, read returns at once with whatever is buffered, possibly
    // nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // TCSAFLUSH drops input and output left from before, once the new settings apply.
    if (tcsetattr(nFd, TCSAFLUSH, &tio) != 0) {
        close(nFd);
        return -1;
    }
    return nFd;
}

CWakeUp::CWakeUp() : m_anPipe{-1, -1}
{
    if (pipe2(m_anPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        m_anPipe[0] = m_anPipe[1] = -1;
}

CWakeUp::~CWakeUp()
{
    for (int nFd : m_anPipe)
        if (nFd >= 0)
            close(nFd);
}

void CWakeUp::Signal()
{
    const char ch = 1;
    if (m_anPipe[1] >= 0)
        (void)!write(m_anPipe[1], &ch, 1);
}

void CWakeUp::Drain()
{
    char ab[64];
    // Reads until the non-blocking pipe is empty, so several signals collapse into one wake-up.
    while (m_anPipe[0] >= 0 && read(m_anPipe[0], ab, sizeof ab) > 0) {
    }
}

int WaitForPort(int p_nFd, CWakeUp& p_wakeUp, bool p_bWrite)
{
    pollfd afd[2] = {{p_nFd, static_cast<short>(p_bWrite ? POLLOUT : POLLIN), 0}, {p_wakeUp.Fd(), POLLIN, 0}};
    for (;;) {
        const int n = poll(afd, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A wake-up is checked before the port, so it wins when both are ready.
        if (afd[1].revents != 0)
            return 0;
        if (afd[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
        if (afd[0].revents != 0)
            return 1;
    }
}

std::vector<std::string> FindSerialPorts(char const* p_szSysClassTty)
{
    std::vector<std::string> vstr;
    const std::string strRoot = p_szSysClassTty ? p_szSysClassTty : "/sys/class/tty";
    DIR* pDir = opendir(strRoot.c_str());
    if (pDir == nullptr)
        return vstr;
    while (dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName.empty() || strName[0] == '.')
            continue;
        const std::string strEntry = strRoot + "/" + strName;
        struct stat st;
        if (stat((strEntry + "/device").c_str(), &st) != 0)
            continue;
        std::ifstream type(strEntry + "/type");
        int nType = -1;
        // An entry whose type reads as 0 is skipped; a missing or unreadable type keeps the entry.
        if (type >> nType && nType == 0)
            continue;
        vstr.push_back("/dev/" + strName);
    }
    closedir(pDir);
    std::sort(vstr.begin(), vstr.end());
    return vstr;
}

}  // namespace platform
