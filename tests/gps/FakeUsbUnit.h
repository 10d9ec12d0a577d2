#pragma once
// A Garmin receiver on USB, in process: the receiver simulator's unit and
// fixtures played at the pipe interface in USB packets. Sessions are
// answered on the interrupt pipe, Product Data and the Protocol Array too;
// a download is announced there and sent on the bulk pipe. Switches make it
// misbehave. Pipes() plugs it in; one plug at a time.

#include "ReceiverSimulator.h"
#include "platform/usb/UsbPipes.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace gpstest {

struct SUsbSwitches {
    bool bAttached = true;        // false: the open fails
    bool bNoSessionAnswer = false;
    int nStallAtRecord = -1;      // a download's bulk data ends inside this record (from 0), then silence
    int nPacketsPerBulkTransfer = 1;
    bool bRecordsOnInterrupt = false;   // downloads come on the interrupt pipe
    int nInterruptSize = 64;      // the interrupt pipe's packet size: longer packets span blocks
    int nBulkInSize = 64;
    int nBulkOutSize = 64;
    bool bFlood = false;          // both input pipes always have data
};

class CFakeUsbUnit {
public:
    explicit CFakeUsbUnit(gpssim::CReceiverSimulator& p_sim) : m_sim(p_sim) {}
    SUsbSwitches& Switches() { return m_switches; }

    // A new plug into this unit.
    std::unique_ptr<platform::IUsbPipes> Pipes();

    // Queues raw interrupt blocks, as if the unit sent them.
    void QueueInterruptBlock(std::vector<unsigned char> p_vb);

    int SessionStarts();
    int ProductRequests();
    int Opens();
    bool Plugged();
    // Sizes of the host's bulk writes, in order (0 for a zero-length write).
    std::vector<int> BulkWrites();

    // For the plug.
    bool Open(std::string* p_pstrError);
    void Interrupt();
    void Close();
    int ReadInterrupt(unsigned char* p_p, int p_nSize, int p_nTimeoutMs);
    int ReadBulk(unsigned char* p_p, int p_nSize, int p_nTimeoutMs);
    bool WriteBulk(unsigned char const* p_p, int p_nSize);

private:
    void HandleHostBytes();
    void HandlePacket(int p_nType, int p_nID, std::vector<unsigned char> const& p_vbData);
    void SendInterrupt(int p_nType, int p_nID, std::vector<unsigned char> const& p_vbData);

    gpssim::CReceiverSimulator& m_sim;
    SUsbSwitches m_switches;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bOpen = false;
    bool m_bClosed = false;
    std::deque<std::vector<unsigned char>> m_interrupt;
    std::deque<std::vector<unsigned char>> m_bulk;
    size_t m_nBulkDone = 0;
    int m_nFloodReads = 0;   // bytes of the first bulk transfer already read
    std::vector<unsigned char> m_vbHost;
    std::vector<int> m_vnWrites;
    bool m_bUploading = false;
    int m_nUploadExpected = 0;
    gpssim::Transfer m_upload;
    int m_nSessions = 0;
    int m_nProductRequests = 0;
    int m_nOpens = 0;
};

}  // namespace gpstest
