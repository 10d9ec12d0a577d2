#pragma once
// CComm: a serial port with its own reader and writer threads. The link
// queues bytes to send and waits for a complete frame among the bytes
// received; the threads move bytes between the port and two locked buffers.

#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "foundation/Locks.h"
#include "platform/serial/SerialPort.h"

#include <atomic>
#include <thread>

class CAsciiStringVector;

class CComm {
public:
    CComm();
    ~CComm();
    CComm(CComm const&) = delete;
    CComm& operator=(CComm const&) = delete;

    void SetPort(char const* p_szPort) { m_strPort = p_szPort ? p_szPort : ""; }
    // "9600,N,8,1": the first field is the speed; the rest is fixed at 8N1.
    void SetSettings(char const* p_szSettings);
    unsigned BaudRate() const { return m_nBaudRate; }

    // Opens the port raw at the speed and starts both threads; false when
    // the device cannot be opened or the speed is unknown.
    bool Open();
    bool IsOpen() const { return m_nPort >= 0; }
    // Wakes both threads, waits for them, then closes the descriptor.
    void Close();

    // Queues the stream's whole content; nothing when the port is closed.
    // The writer sends once no bytes were queued for 50 ms.
    void WriteByteStream(CByteStream* p_pStream);
    // Waits up to the time-out (silent 100-ms steps) for a frame ending in
    // the escape and end bytes (or, with p_bEndAlone, the end byte with or
    // without the escape) and moves it to the stream. The whole wait is
    // bounded by the time-out plus a longest frame's wire time.
    bool ReadByteStream(CByteStream* p_pStream, unsigned char p_nStart, unsigned char p_nEscape,
                        unsigned char p_nEnd, double p_dTimeout, bool p_bEndAlone = false);
    void ClearInputBuffer();
    bool ReadDataPending();

    // Appends the device path of every serial port of the machine.
    static void FindPorts(CAsciiStringVector* p_plist);

    // The most bytes kept unread; older ones go first when more arrive.
    static constexpr int kInputLimit = 65536;
    static constexpr int kChunk = 4096;

private:
    void RunReader(int p_nFd);
    void RunWriter(int p_nFd);
    bool TakeFrame(CByteStream* p_pStream, unsigned char p_nEscape, unsigned char p_nEnd, bool p_bEndAlone);

    int m_nPort;
    CAsciiString m_strPort;
    unsigned m_nBaudRate;
    std::atomic<bool> m_bStop;
    std::thread m_threadReader;
    std::thread m_threadWriter;
    CCriticalSection m_csInput;
    CCriticalSection m_csOutput;
    CByteStream m_bsOutput;
    CByteStream m_bsInput;
    CPosixEvent m_evReceive;
    CPosixEvent m_evSend;
    platform::CWakeUp m_wakeReader;
    platform::CWakeUp m_wakeWriter;
};
