/*
 * Wraps a set of USB pipes, made by a factory or through libusb by default, with two reader
 * threads. One queues each interrupt read as a block; the other gathers bulk reads into one
 * transfer until the pipe pauses. OpenComm starts both readers, and CloseComm stops and joins them
 * before the pipes are closed; the destructor calls it. The main thread drains the queues with
 * GetInterruptData and GetBulkData, waiting briefly when they are empty, and sends with BulkOut.
 */
#include "gps/GarminUSBComm.h"

#include <algorithm>

namespace {

// How long one read waits before the reader looks at its stop flag again
// (a close ends it sooner), and how long a bulk read waits for the rest of
// a transfer: no more within this time ends the transfer.
constexpr int kIdleReadMs = 1000;
constexpr int kTransferGapMs = 100;
// After a failed read (a unit pulled out, say), before the next.
constexpr int kFailurePauseMs = 10;

}  // namespace

CGarminUSBComm::CGarminUSBComm()
    : m_fnPipes([] { return platform::NewLibUsbPipes(kVendorID, kProductID); })
{
}

CGarminUSBComm::CGarminUSBComm(UsbPipesFactory const& p_fnPipes) : m_fnPipes(p_fnPipes)
{
}

CGarminUSBComm::~CGarminUSBComm()
{
    CloseComm();
}

bool CGarminUSBComm::OpenComm()
{
    if (m_bOpen)
        return true;
    m_strError.clear();
    // An empty factory or a null result fails with LastError left empty.
    m_pPipes = m_fnPipes ? m_fnPipes() : nullptr;
    if (!m_pPipes || !m_pPipes->Open(&m_strError)) {
        m_pPipes.reset();
        return false;
    }
    m_bStop = false;
    // Clearing discards blocks left from an earlier opening before the new readers start.
    m_interruptQueue.Clear();
    m_bulkQueue.Clear();
    m_interruptReader = std::thread(&CGarminUSBComm::RunInterruptReader, this);
    m_bulkReader = std::thread(&CGarminUSBComm::RunBulkReader, this);
    m_bOpen = true;
    return true;
}

void CGarminUSBComm::CloseComm()
{
    if (!m_pPipes)
        return;
    m_bStop = true;
    // Ends reads in progress so the joins need not wait up to kIdleReadMs.
    m_pPipes->Interrupt();
    if (m_interruptReader.joinable())
        m_interruptReader.join();
    if (m_bulkReader.joinable())
        m_bulkReader.join();
    m_pPipes->Close();
    m_pPipes.reset();
    m_interruptQueue.Clear();
    m_bulkQueue.Clear();
    m_bOpen = false;
}

bool CGarminUSBComm::BulkOut(CByteStream* p_pStream)
{
    if (!m_bOpen || m_bStop)
        return false;
    // At least 1, so a pipe reporting size 0 cannot loop forever; 100 bytes with 64-byte packets
    // go as 64 then 36, then the zero-length write.
    const int nPiece = std::max(1, m_pPipes->BulkOutMaxPacketSize());
    const int nSize = p_pStream->GetSize();
    for (int nDone = 0; nDone < nSize; nDone += nPiece)
        if (m_bStop || !m_pPipes->WriteBulk(p_pStream->GetData() + nDone, std::min(nPiece, nSize - nDone)))
            return false;
    return !m_bStop && m_pPipes->WriteBulk(nullptr, 0);
}

bool CGarminUSBComm::GetInterruptData(CByteStream* p_pStream)
{
    if (m_interruptQueue.GetSize() == 0)
        m_interruptQueue.Wait(m_nInterruptWaitMs);
    std::vector<unsigned char> vbBlock;
    if (!m_interruptQueue.Unqueue(&vbBlock))
        return false;
    // Appends; bytes already in the stream stay ahead of the new block.
    p_pStream->SetPosition(p_pStream->GetSize());
    p_pStream->Write(vbBlock.data(), static_cast<int>(vbBlock.size()));
    return true;
}

CByteStream* CGarminUSBComm::GetBulkData()
{
    if (!m_bOpen)
        return nullptr;
    if (m_bulkQueue.GetSize() == 0)
        m_bulkQueue.Wait(m_nBulkWaitMs);
    std::unique_ptr<CByteStream> pTransfer;
    // Unqueue on an empty queue leaves pTransfer null, so the caller gets null.
    m_bulkQueue.Unqueue(&pTransfer);
    return pTransfer.release();
}

void CGarminUSBComm::PurgeInterruptData()
{
    m_interruptQueue.Clear();
}

void CGarminUSBComm::RunInterruptReader()
{
    std::vector<unsigned char> vbBuffer(static_cast<size_t>(std::max(1, m_pPipes->InterruptMaxPacketSize())));
    while (!m_bStop) {
        const int n = m_pPipes->ReadInterrupt(vbBuffer.data(), static_cast<int>(vbBuffer.size()), kIdleReadMs);
        // eClosed ends the reader; after eFailed a short pause keeps a missing device from
        // spinning the loop, and a timed-out read just looks at the stop flag again.
        if (n == platform::IUsbPipes::eClosed)
            break;
        if (n > 0 && !m_bStop)
            m_interruptQueue.Queue(std::vector<unsigned char>(vbBuffer.begin(), vbBuffer.begin() + n));
        else if (n == platform::IUsbPipes::eFailed)
            std::this_thread::sleep_for(std::chrono::milliseconds(kFailurePauseMs));
    }
    // Lets a main-thread Wait return at once instead of running out its time.
    m_interruptQueue.Wake();
}

void CGarminUSBComm::RunBulkReader()
{
    std::vector<unsigned char> vbBuffer(static_cast<size_t>(std::max(1, m_pPipes->BulkInMaxPacketSize())));
    while (!m_bStop) {
        auto pTransfer = std::make_unique<CByteStream>();
        bool bClosed = false;
        while (!m_bStop) {
            const int n = m_pPipes->ReadBulk(vbBuffer.data(), static_cast<int>(vbBuffer.size()),
                                             pTransfer->GetSize() > 0 ? kTransferGapMs : kIdleReadMs);
            if (n > 0) {
                pTransfer->Write(vbBuffer.data(), n);
                continue;
            }
            bClosed = n == platform::IUsbPipes::eClosed;
            // An empty, failed or timed-out read ends a transfer that began.
            if (pTransfer->GetSize() > 0 || bClosed)
                break;
            if (n == platform::IUsbPipes::eFailed)
                std::this_thread::sleep_for(std::chrono::milliseconds(kFailurePauseMs));
        }
        // A transfer gathered while stopping is dropped.
        if (pTransfer->GetSize() > 0 && !m_bStop)
            m_bulkQueue.Queue(std::move(pTransfer));
        // On a closed pipe the reader ends after queueing what it had already gathered.
        if (bClosed)
            break;
    }
    m_bulkQueue.Wake();
}
