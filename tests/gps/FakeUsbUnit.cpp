/*
 * Plays a receiver at the USB pipe interface, in process, for tests. A CPlug handed out by Pipes
 * forwards each pipe call to its unit. Under one mutex, the unit keeps a deque of interrupt blocks
 * and a deque of bulk transfers that the reads drain, and readers waiting on them are woken
 * through a condition variable. Host bytes from WriteBulk are gathered until a zero-length write,
 * then split into packets behind 12-byte headers. HandlePacket answers them from the receiver
 * simulator or stores them as an upload. Interrupt makes later reads return eClosed until the next
 * Open, which also empties the queues and the host buffer.
 */
#include "FakeUsbUnit.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace gpstest {

namespace {

// Header layout used by both UsbBytes and HandleHostBytes: the type is byte 0, the ID is bytes 4–5
// little-endian, and the data length is bytes 8–11 little-endian.
constexpr int kHeader = 12;

// For example, UsbBytes(20, 300, three bytes) gives 20,0,0,0,44,1,0,0,3,0,0,0 followed by the
// three bytes, since 300 is 1×256+44.
std::vector<unsigned char> UsbBytes(int p_nType, int p_nID, std::vector<unsigned char> const& p_vbData)
{
    const size_t n = p_vbData.size();
    std::vector<unsigned char> vb = {static_cast<unsigned char>(p_nType), 0, 0, 0,
                                     static_cast<unsigned char>(p_nID), static_cast<unsigned char>(p_nID >> 8), 0, 0,
                                     static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    vb.insert(vb.end(), p_vbData.begin(), p_vbData.end());
    return vb;
}

// Keeps its own open flag, so Close and the destructor close the unit only if this plug's Open
// succeeded.
class CPlug : public platform::IUsbPipes {
public:
    explicit CPlug(CFakeUsbUnit& p_unit) : m_unit(p_unit) {}
    ~CPlug() override
    {
        // Interrupt comes before Close so that readers blocked on the condition variable wake with
        // eClosed.
        if (m_bOpen) {
            m_unit.Interrupt();
            m_unit.Close();
        }
    }
    // The assignment records whether the unit accepted the open.
    bool Open(std::string* p_pstrError) override { return m_bOpen = m_unit.Open(p_pstrError); }
    void Interrupt() override { m_unit.Interrupt(); }
    void Close() override
    {
        if (m_bOpen)
            m_unit.Close();
        m_bOpen = false;
    }
    int InterruptMaxPacketSize() const override { return m_unit.Switches().nInterruptSize; }
    int BulkInMaxPacketSize() const override { return m_unit.Switches().nBulkInSize; }
    int BulkOutMaxPacketSize() const override { return m_unit.Switches().nBulkOutSize; }
    int ReadInterrupt(unsigned char* p_p, int p_nSize, int p_nTimeoutMs) override
    {
        return m_unit.ReadInterrupt(p_p, p_nSize, p_nTimeoutMs);
    }
    int ReadBulk(unsigned char* p_p, int p_nSize, int p_nTimeoutMs) override
    {
        return m_unit.ReadBulk(p_p, p_nSize, p_nTimeoutMs);
    }
    bool WriteBulk(unsigned char const* p_p, int p_nSize) override { return m_unit.WriteBulk(p_p, p_nSize); }

private:
    CFakeUsbUnit& m_unit;
    bool m_bOpen = false;
};

}  // namespace

// Every plug shares this unit's queues, counters and switches.
std::unique_ptr<platform::IUsbPipes> CFakeUsbUnit::Pipes()
{
    return std::make_unique<CPlug>(*this);
}

// When the unit is not attached, Open changes nothing and reports an error only if p_pstrError is
// given. On success it resets only the per-connection state; m_vnWrites, the counters, the upload
// state and m_nFloodReads carry over.
bool CFakeUsbUnit::Open(std::string* p_pstrError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_switches.bAttached) {
        if (p_pstrError)
            *p_pstrError = "not attached";
        return false;
    }
    m_bOpen = true;
    m_bClosed = false;
    m_interrupt.clear();
    m_bulk.clear();
    m_nBulkDone = 0;
    m_vbHost.clear();
    ++m_nOpens;
    return true;
}

void CFakeUsbUnit::Interrupt()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
    }
    m_cv.notify_all();
}

// Clears only the open flag and wakes nobody; blocked readers are released by Interrupt.
void CFakeUsbUnit::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = false;
}

// The block is queued raw, with no header added.
void CFakeUsbUnit::QueueInterruptBlock(std::vector<unsigned char> p_vb)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupt.push_back(std::move(p_vb));
    }
    m_cv.notify_all();
}

int CFakeUsbUnit::ReadInterrupt(unsigned char* p_p, int p_nSize, int p_nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // While flooding and not interrupted, each read returns at once with the whole buffer filled
    // with one fixed byte.
    if (m_switches.bFlood && !m_bClosed) {
        std::memset(p_p, 0x5A, static_cast<size_t>(p_nSize));
        return p_nSize;
    }
    // wait_for with a predicate returns false only if time ran out with nothing queued and no
    // interrupt; an interrupt wins over queued data.
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(p_nTimeoutMs), [this] { return m_bClosed || !m_interrupt.empty(); }))
        return platform::IUsbPipes::eTimedOut;
    if (m_bClosed)
        return platform::IUsbPipes::eClosed;
    std::vector<unsigned char> vb = std::move(m_interrupt.front());
    m_interrupt.pop_front();
    // At most p_nSize bytes are copied, and the block is removed whole either way.
    const int n = std::min(p_nSize, static_cast<int>(vb.size()));
    std::memcpy(p_p, vb.data(), static_cast<size_t>(n));
    return n;
}

int CFakeUsbUnit::ReadBulk(unsigned char* p_p, int p_nSize, int p_nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_switches.bFlood && !m_bClosed) {
        // Transfers of three full packets.
        if (++m_nFloodReads % 4 == 0)
            return 0;
        std::memset(p_p, 0xA5, static_cast<size_t>(p_nSize));
        return p_nSize;
    }
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(p_nTimeoutMs), [this] { return m_bClosed || !m_bulk.empty(); }))
        return platform::IUsbPipes::eTimedOut;
    if (m_bClosed)
        return platform::IUsbPipes::eClosed;
    // m_nBulkDone is the offset already read from the front transfer.
    std::vector<unsigned char> const& vb = m_bulk.front();
    // A 100-byte transfer read 64 bytes at a time gives 64, then 36, then 0.
    if (m_nBulkDone >= vb.size()) {
        // The transfer's end: an empty packet.
        m_bulk.pop_front();
        m_nBulkDone = 0;
        return 0;
    }
    const int n = std::min(p_nSize, static_cast<int>(vb.size() - m_nBulkDone));
    std::memcpy(p_p, vb.data() + m_nBulkDone, static_cast<size_t>(n));
    m_nBulkDone += static_cast<size_t>(n);
    return n;
}

bool CFakeUsbUnit::WriteBulk(unsigned char const* p_p, int p_nSize)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Rejected writes are not counted in m_vnWrites.
        if (!m_bOpen || m_bClosed || p_nSize > m_switches.nBulkOutSize)
            return false;
        m_vnWrites.push_back(p_nSize);
        // A write with bytes only buffers them. A zero-length write ends the host's transfer,
        // triggers parsing, and wakes readers because answers may now be queued.
        if (p_nSize > 0) {
            m_vbHost.insert(m_vbHost.end(), p_p, p_p + p_nSize);
            return true;
        }
        HandleHostBytes();
    }
    m_cv.notify_all();
    return true;
}

// Under the lock: the host's write ended; answer each packet it held.
void CFakeUsbUnit::HandleHostBytes()
{
    size_t i = 0;
    // Parses whole packets only. With a 15-byte packet followed by a lone header that claims 10
    // data bytes, the first packet is handled, i becomes 15, and the 12 header bytes stay for the
    // next write.
    while (m_vbHost.size() - i >= kHeader) {
        unsigned char const* p = m_vbHost.data() + i;
        // p[11] is widened to size_t before shifting by 24; the lower bytes fit in int after
        // promotion.
        const size_t nSize = p[8] | (p[9] << 8) | (p[10] << 16) | (static_cast<size_t>(p[11]) << 24);
        if (m_vbHost.size() - i - kHeader < nSize)
            break;
        HandlePacket(p[0], p[4] | (p[5] << 8), std::vector<unsigned char>(p + kHeader, p + kHeader + nSize));
        i += kHeader + nSize;
    }
    m_vbHost.erase(m_vbHost.begin(), m_vbHost.begin() + static_cast<long>(i));
}

void CFakeUsbUnit::SendInterrupt(int p_nType, int p_nID, std::vector<unsigned char> const& p_vbData)
{
    const std::vector<unsigned char> vb = UsbBytes(p_nType, p_nID, p_vbData);
    // Cuts the packet into blocks of nInterruptSize, so 100 bytes at size 64 become 64 and 36.
    // max(1, …) keeps the step at 1 or more. There is no notify here; WriteBulk does it.
    const size_t nBlock = static_cast<size_t>(std::max(1, m_switches.nInterruptSize));
    for (size_t i = 0; i < vb.size(); i += nBlock)
        m_interrupt.emplace_back(vb.begin() + static_cast<long>(i),
                                 vb.begin() + static_cast<long>(std::min(vb.size(), i + nBlock)));
}

void CFakeUsbUnit::HandlePacket(int p_nType, int p_nID, std::vector<unsigned char> const& p_vbData)
{
    // A type-0 packet with ID 5 is counted as a session start and answered with a fixed 4-byte
    // type-0, ID-6 packet unless bNoSessionAnswer is set. Other type-0 packets and types other
    // than 20 are ignored.
    if (p_nType == 0) {
        if (p_nID == 5) {
            ++m_nSessions;
            if (!m_switches.bNoSessionAnswer)
                SendInterrupt(0, 6, {0x39, 0x30, 0, 0});
        }
        return;
    }
    if (p_nType != 20)
        return;
    // The first two data bytes, little-endian, or -1 when there are fewer than two.
    const int nWord = p_vbData.size() >= 2 ? p_vbData[0] | (p_vbData[1] << 8) : -1;
    switch (p_nID) {
    case kPidProductRequest:
        ++m_nProductRequests;
        for (gpssim::SPacket const& packet : m_sim.ProductReply())
            SendInterrupt(20, packet.nID, packet.vbData);
        return;
    case kPidCommand: {
        const gpssim::Transfer download = m_sim.DownloadFor(nWord);
        if (download.empty())
            return;
        if (m_switches.bRecordsOnInterrupt) {
            for (gpssim::SPacket const& packet : download)
                SendInterrupt(20, packet.nID, packet.vbData);
            return;
        }
        // A type-0, ID-2 packet on the interrupt pipe comes first; the packets themselves go to
        // the bulk queue.
        SendInterrupt(0, 2, {});
        std::vector<unsigned char> vbTransfer;
        int nInTransfer = 0;
        for (size_t i = 0; i < download.size(); ++i) {
            std::vector<unsigned char> vb = UsbBytes(20, download[i].nID, download[i].vbData);
            // Record numbers count from the packet after Records.
            if (m_switches.nStallAtRecord >= 0 && static_cast<int>(i) - 1 == m_switches.nStallAtRecord) {
                vbTransfer.insert(vbTransfer.end(), vb.begin(), vb.begin() + static_cast<long>(vb.size() / 2));
                m_bulk.push_back(vbTransfer);
                return;
            }
            vbTransfer.insert(vbTransfer.end(), vb.begin(), vb.end());
            // With nPacketsPerBulkTransfer 3, seven packets make transfers of 3, 3 and 1.
            if (++nInTransfer >= m_switches.nPacketsPerBulkTransfer) {
                m_bulk.push_back(std::move(vbTransfer));
                vbTransfer.clear();
                nInTransfer = 0;
            }
        }
        if (!vbTransfer.empty())
            m_bulk.push_back(std::move(vbTransfer));
        return;
    }
    case kPidRecords:
        m_bUploading = true;
        m_nUploadExpected = nWord;
        m_upload.clear();
        return;
    case kPidXferComplete:
        // A completion with no upload started hands nothing to the simulator.
        if (m_bUploading)
            m_sim.TakeUpload(m_upload, m_nUploadExpected);
        m_bUploading = false;
        return;
    default:
        // Packets of other IDs are kept only during an upload, in arrival order.
        if (m_bUploading)
            m_upload.push_back(gpssim::SPacket{p_nID, p_vbData});
        return;
    }
}

// Each accessor reads under the mutex; BulkWrites returns a copy of the vector.
#define ACCESSOR(type, name, expr)                 \
    type CFakeUsbUnit::name()                      \
    {                                              \
        std::lock_guard<std::mutex> lock(m_mutex); \
        return expr;                               \
    }
ACCESSOR(int, SessionStarts, m_nSessions)
ACCESSOR(int, ProductRequests, m_nProductRequests)
ACCESSOR(int, Opens, m_nOpens)
ACCESSOR(bool, Plugged, m_bOpen)
ACCESSOR(std::vector<int>, BulkWrites, m_vnWrites)
#undef ACCESSOR

}  // namespace gpstest
