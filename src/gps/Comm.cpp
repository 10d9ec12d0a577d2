/*
 * Moves bytes between a raw serial descriptor and two locked buffers. Callers queue output with
 * WriteByteStream and pull whole frames out of the input with ReadByteStream, while the writer and
 * reader threads started by Open do the port I/O. The stop flag, the send event and the two
 * wake-ups are how Close reaches a thread blocked in a wait, so Close must finish before the
 * descriptor is closed; the destructor calls it. The input buffer is shared by the reader thread
 * and the frame scan, and is touched only under its own lock.
 */
#include "gps/Comm.h"

#include "foundation/StringLists.h"
#include "platform/system/SystemInfo.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr int kWriterQuietMs = 50;
// One wait step of ReadByteStream; its time-out counts down only over steps in which no bytes
// arrived.
constexpr int kReadStepMs = 100;
// The longest serial frame: every byte of id, size, 255 data bytes and the
// checksum stuffed, plus the DLE ETX ends.
constexpr double kLongestFrameBytes = 2 * (1 + 1 + 255 + 1) + 3;

}  // namespace

CComm::CComm()
    : m_nPort(-1), m_nBaudRate(9600), m_bStop(false), m_evReceive(true, false), m_evSend(true, false)
{
}

CComm::~CComm()
{
    Close();
}

void CComm::SetSettings(char const* p_szSettings)
{
    CAsciiStringVector list;
    list.SetAsCommaText(p_szSettings ? p_szSettings : "");
    if (list.Count() > 0) {
        const long long n = CAsciiString(list.GetAtConst(0)).AsLongLong();
        // A first field that is zero, negative or 100000000 and over gives 0, which also turns off
        // ReadByteStream's wire-time allowance; an empty settings string leaves the previous rate.
        m_nBaudRate = n > 0 && n < 100000000 ? static_cast<unsigned>(n) : 0;
    }
}

bool CComm::Open()
{
    // Closing first joins the old threads before new ones are started on the new descriptor.
    if (IsOpen())
        Close();
    const int nFd = platform::OpenRawSerialPort(m_strPort, m_nBaudRate);
    if (nFd < 0)
        return false;
    m_nPort = nFd;
    m_bStop = false;
    // Drained so a wake-up signalled by an earlier Close does not end the new threads' first wait
    // at once.
    m_wakeReader.Drain();
    m_wakeWriter.Drain();
    {
        CLocker lock(&m_csInput);
        m_bsInput.Clear();
    }
    // The threads get the descriptor by value, so they never read m_nPort, which Close resets only
    // after joining them.
    m_threadWriter = std::thread(&CComm::RunWriter, this, nFd);
    m_threadReader = std::thread(&CComm::RunReader, this, nFd);
    return true;
}

void CComm::Close()
{
    if (m_nPort < 0)
        return;
    // Unsent output is dropped, then the writer's quiet wait and both threads' port waits are
    // woken so each sees the stop flag; the joins come before close so no thread uses a closed
    // descriptor.
    m_bStop = true;
    {
        CLocker lock(&m_csOutput);
        m_bsOutput.Clear();
    }
    m_evSend.Signal();
    m_wakeWriter.Signal();
    m_wakeReader.Signal();
    if (m_threadWriter.joinable())
        m_threadWriter.join();
    if (m_threadReader.joinable())
        m_threadReader.join();
    {
        CLocker lock(&m_csInput);
        m_bsInput.Clear();
    }
    close(m_nPort);
    m_nPort = -1;
}

void CComm::WriteByteStream(CByteStream* p_pStream)
{
    if (!IsOpen() || p_pStream->GetSize() <= 0)
        return;
    {
        CLocker lock(&m_csOutput);
        // Write goes at the current position, so it is moved to the end to append.
        m_bsOutput.SetPosition(m_bsOutput.GetSize());
        m_bsOutput.Write(p_pStream->GetData(), p_pStream->GetSize());
    }
    m_evSend.Signal();
}

void CComm::RunWriter(int p_nFd)
{
    unsigned char ab[kChunk];
    while (!m_bStop) {
        // Sends only after 50 ms without new bytes.
        if (m_evSend.WaitFor(kWriterQuietMs) || m_bStop)
            continue;
        int nCount = 0;
        {
            CLocker lock(&m_csOutput);
            // At most kChunk bytes per round; the rest stays queued for the next quiet period.
            nCount = m_bsOutput.GetSize() < kChunk ? m_bsOutput.GetSize() : kChunk;
            if (nCount > 0) {
                m_bsOutput.SetPosition(0);
                m_bsOutput.Read(ab, nCount);
                m_bsOutput.RemoveStart(nCount);
                if (m_bsOutput.GetSize() == 0)
                    m_bsOutput.Clear();
            }
        }
        int nDone = 0;
        while (nDone < nCount && !m_bStop) {
            // A partial write advances nDone; a zero result or EAGAIN/EINTR waits for the port to
            // take more, and a failed or woken wait abandons the rest of the chunk.
            const ssize_t n = write(p_nFd, ab + nDone, static_cast<size_t>(nCount - nDone));
            if (n > 0) {
                nDone += static_cast<int>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // Nothing can go out (the line hung up): drop the chunk.
                break;
            } else if (platform::WaitForPort(p_nFd, m_wakeWriter, true) < 0) {
                break;
            }
        }
    }
}

void CComm::RunReader(int p_nFd)
{
    unsigned char ab[kChunk];
    while (!m_bStop) {
        const int nReady = platform::WaitForPort(p_nFd, m_wakeReader, false);
        // Zero or less means Close woke it or the port failed; either way the reader ends and
        // stays ended until the next Open.
        if (nReady <= 0)
            break;
        const ssize_t n = read(p_nFd, ab, sizeof ab);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        if (n <= 0)
            continue;
        {
            CLocker lock(&m_csInput);
            // With 65000 bytes held and 1000 arriving, nOver is 464, so the 464 oldest bytes go
            // and the buffer stays at 65536.
            const int nOver = m_bsInput.GetSize() + static_cast<int>(n) - kInputLimit;
            if (nOver > 0)
                m_bsInput.RemoveStart(nOver < m_bsInput.GetSize() ? nOver : m_bsInput.GetSize());
            m_bsInput.SetPosition(m_bsInput.GetSize());
            m_bsInput.Write(ab, static_cast<int>(n));
        }
        // Wakes a ReadByteStream waiting in its 100-ms step.
        m_evReceive.Signal();
    }
}

bool CComm::TakeFrame(CByteStream* p_pStream, unsigned char p_nEscape, unsigned char p_nEnd, bool p_bEndAlone)
{
    CLocker lock(&m_csInput);
    const unsigned char* p = m_bsInput.GetData();
    const int nSize = m_bsInput.GetSize();
    bool bEscaped = false;
    // The scan starts at the second byte so a frame's first byte never ends it. The escape flag
    // toggles, so a doubled escape counts as data: in DLE DLE ETX the flag is false again at ETX,
    // and only an odd run of escapes before the end byte closes the frame. The frame copied
    // includes everything from the buffer's first byte.
    for (int i = 1; i < nSize; ++i) {
        if ((bEscaped || p_bEndAlone) && p[i] == p_nEnd) {
            p_pStream->Clear();
            p_pStream->Write(p, i + 1);
            p_pStream->SetPosition(0);
            // Bytes after the frame stay for the next call.
            if (i + 1 < nSize) {
                m_bsInput.RemoveStart(i + 1);
                m_bsInput.SetPosition(m_bsInput.GetSize());
            } else {
                m_bsInput.Clear();
            }
            return true;
        }
        bEscaped = p[i] == p_nEscape ? !bEscaped : false;
    }
    return false;
}

bool CComm::ReadByteStream(CByteStream* p_pStream, unsigned char, unsigned char p_nEscape, unsigned char p_nEnd,
                           double p_dTimeout, bool p_bEndAlone)
{
    if (!IsOpen())
        return false;
    // At 9600 baud a longest frame of 519 bytes at 10 bits each takes 519 * 10 / 9600, about 0.54
    // s.
    const double dWire = m_nBaudRate > 0 ? kLongestFrameBytes * 10.0 / m_nBaudRate : 0.0;
    const double dTimeout = p_dTimeout > 0 ? p_dTimeout : 0.0;
    // The whole wait lasts at least one 100-ms step; a 1.0 s time-out at 9600 baud gives about
    // 1.54 s.
    const double dBound = dTimeout + dWire > kReadStepMs / 1000.0 ? dTimeout + dWire : kReadStepMs / 1000.0;
    const double dStart = platform::MonotonicSeconds();
    double dLeft = dTimeout;
    for (;;) {
        if (TakeFrame(p_pStream, p_nEscape, p_nEnd, p_bEndAlone))
            return true;
        if (!IsOpen())
            return false;
        const double dStep = platform::MonotonicSeconds();
        const bool bSignalled = m_evReceive.WaitFor(kReadStepMs);
        const double dNow = platform::MonotonicSeconds();
        // Steps in which bytes arrived do not use up the time-out, so a steady trickle without a
        // complete frame runs on until dBound.
        if (!bSignalled) {
            dLeft -= dNow - dStep;
            if (dLeft <= 0)
                return TakeFrame(p_pStream, p_nEscape, p_nEnd, p_bEndAlone);
        }
        if (dNow - dStart >= dBound)
            return TakeFrame(p_pStream, p_nEscape, p_nEnd, p_bEndAlone);
    }
}

void CComm::ClearInputBuffer()
{
    CLocker lock(&m_csInput);
    m_bsInput.Clear();
}

bool CComm::ReadDataPending()
{
    CLocker lock(&m_csInput);
    return m_bsInput.GetSize() > 0;
}

void CComm::FindPorts(CAsciiStringVector* p_plist)
{
    for (const std::string& str : platform::FindSerialPorts())
        p_plist->AddString(str.c_str());
}
