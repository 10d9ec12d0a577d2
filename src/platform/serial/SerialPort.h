#pragma once
// POSIX serial ports: raw 8N1 opening at a named speed, a wake-up pipe that
// breaks a blocked poll, and the list of the machine's serial devices from
// /sys/class/tty without the phantom ports of absent UARTs.

#include <string>
#include <vector>

namespace platform {

// The termios code of a speed in bits per second ("9600" → B9600); 0 when
// the number is not a speed the terminal interface knows.
unsigned SpeedCode(unsigned p_nBitsPerSecond);

// Opens a serial device read-write, non-blocking, without making it the
// controlling terminal, in raw mode: 8 data bits, no parity, 1 stop bit, no
// echo, no line editing, no translation of CR or LF, no flow control. −1
// when the device cannot be opened, is not a terminal, or the speed is
// unknown (nothing stays open then).
int OpenRawSerialPort(char const* p_szPath, unsigned p_nBitsPerSecond);

// A pipe whose read end a waiting poll includes; Signal makes it readable.
class CWakeUp {
public:
    CWakeUp();
    ~CWakeUp();
    CWakeUp(CWakeUp const&) = delete;
    CWakeUp& operator=(CWakeUp const&) = delete;

    int Fd() const { return m_anPipe[0]; }
    void Signal();
    void Drain();

private:
    int m_anPipe[2];
};

// Waits until the descriptor is readable (or writable with p_bWrite) or the
// wake-up is signalled. 1 ready, 0 woken, −1 the descriptor failed (hang-up,
// error, closed).
int WaitForPort(int p_nFd, CWakeUp& p_wakeUp, bool p_bWrite);

// The device paths ("/dev/" + name) of the serial ports listed in the
// given sysfs folder, sorted: every entry backed by a device, except 8250
// ports whose "type" is 0 (no UART behind them).
std::vector<std::string> FindSerialPorts(char const* p_szSysClassTty = "/sys/class/tty");

}  // namespace platform
