// The USB packet layer over random pipe data: the input is a list of
// pieces, each a byte choosing the pipe (even: interrupt block, odd: bulk
// transfer), a length byte and the bytes. The device's reader threads take
// them all; then the exchange reads transfers and packets until none is
// left. Packets must come out whole, and nothing may crash or hang.
#include "gps/USBGarminCommunicatorDialog.h"
#include "gps/records/GarminPacket.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Serves the scripted pieces to the device's reader threads under one mutex. When a queue runs
// dry, that read marks its pipe idle, wakes WaitIdle and blocks until Interrupt sets m_bClosed,
// then returns eClosed.
class CScriptedPipes : public platform::IUsbPipes {
public:
    CScriptedPipes(std::deque<std::vector<unsigned char>> p_interrupt, std::deque<std::vector<unsigned char>> p_bulk)
        : m_interrupt(std::move(p_interrupt)), m_bulk(std::move(p_bulk))
    {
    }
    bool Open(std::string*) override { return true; }
    // Releases every read blocked on an empty queue, so the reader threads can finish.
    void Interrupt() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
        m_cv.notify_all();
    }
    void Close() override {}
    int InterruptMaxPacketSize() const override { return 64; }
    int BulkInMaxPacketSize() const override { return 64; }
    int BulkOutMaxPacketSize() const override { return 64; }
    // Each interrupt piece is taken by exactly one read. Bytes beyond p_nSize are dropped.
    int ReadInterrupt(unsigned char* p_p, int p_nSize, int) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_interrupt.empty()) {
            m_bInterruptIdle = true;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_bClosed; });
            return eClosed;
        }
        std::vector<unsigned char> vb = std::move(m_interrupt.front());
        m_interrupt.pop_front();
        const int n = std::min(p_nSize, static_cast<int>(vb.size()));
        std::memcpy(p_p, vb.data(), static_cast<size_t>(n));
        return n;
    }
    // A bulk piece is handed out in chunks of at most p_nSize, tracked by m_nDone. Once the piece
    // is used up, the next read pops it and returns 0, ending the transfer. A 100-byte piece read
    // at 64 gives reads of 64, 36 and then 0.
    int ReadBulk(unsigned char* p_p, int p_nSize, int) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_bulk.empty()) {
            m_bBulkIdle = true;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_bClosed; });
            return eClosed;
        }
        std::vector<unsigned char>& vb = m_bulk.front();
        if (m_nDone >= vb.size()) {
            m_bulk.pop_front();
            m_nDone = 0;
            return 0;
        }
        const int n = std::min(p_nSize, static_cast<int>(vb.size() - m_nDone));
        std::memcpy(p_p, vb.data() + m_nDone, static_cast<size_t>(n));
        m_nDone += static_cast<size_t>(n);
        return n;
    }
    bool WriteBulk(unsigned char const*, int) override { return true; }
    // Blocks until both readers have found their queue empty, so every scripted piece has been
    // taken.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_bInterruptIdle && m_bBulkIdle; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::vector<unsigned char>> m_interrupt;
    std::deque<std::vector<unsigned char>> m_bulk;
    // Offset already served from the front bulk piece; it is reset to 0 whenever that piece is
    // popped.
    size_t m_nDone = 0;
    bool m_bClosed = false;
    bool m_bInterruptIdle = false;
    bool m_bBulkIdle = false;
};

// Reads on after a give-up, as the next session start would let it.
class CFuzzDialog : public USBGarminCommunicatorDialog {
public:
    void Resume() { m_bCanceled = false; }
};

// A packet handed out must have its payload positioned at 0. A null packet passes.
void CheckWhole(CGarminPacketBase* p_pPacket)
{
    if (p_pPacket && p_pPacket->Payload()->Position() != 0)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* p_pData, size_t p_nSize)
{
    if (p_nSize > 4096)
        return 0;
    std::deque<std::vector<unsigned char>> interrupt, bulk;
    // Each piece is a pipe byte, a length byte and the data, with the length capped at what
    // remains. For bytes 03 05 followed by 3 more, this gives one bulk piece of 3 bytes. A lone
    // trailing byte is ignored, and empty pieces are dropped.
    for (size_t i = 0; i + 2 <= p_nSize;) {
        const bool bBulk = p_pData[i] & 1;
        const size_t n = std::min<size_t>(p_pData[i + 1], p_nSize - i - 2);
        std::vector<unsigned char> vb(p_pData + i + 2, p_pData + i + 2 + n);
        i += 2 + n;
        if (vb.empty())
            continue;
        (bBulk ? bulk : interrupt).push_back(std::move(vb));
    }
    // The raw pointer is kept for WaitIdle, because ownership moves to the dialog when the factory
    // first runs and empties pOwned.
    CScriptedPipes* pPipes = new CScriptedPipes(std::move(interrupt), std::move(bulk));
    std::unique_ptr<platform::IUsbPipes> pOwned(pPipes);
    CFuzzDialog dialog;
    dialog.Create(nullptr);
    dialog.SetWaits(1, 1);
    dialog.SetPipesFactory([&pOwned] { return std::move(pOwned); });
    // Open always succeeds here, so a failed open is an error in the layer under test.
    if (!dialog.OpenCommunications("USB", ""))
        abort();
    // Reading starts only after the reader threads have taken everything scripted.
    pPipes->WaitIdle();
    // Runs eight rounds, each taking the queued data and one packet. Resume clears a give-up so
    // the next round still reads.
    for (int i = 0; i < 8; ++i) {
        std::unique_ptr<CGarminPacketBaseArray> pArray(dialog.GetData());
        if (pArray)
            for (int j = 0; j < pArray->GetSize(); ++j)
                CheckWhole(pArray->GetAt(j));
        std::unique_ptr<CGarminPacketBase> pPacket(dialog.ReadPacket(false, 0));
        CheckWhole(pPacket.get());
        dialog.Resume();
    }
    dialog.CloseCommunications();
    return 0;
}
