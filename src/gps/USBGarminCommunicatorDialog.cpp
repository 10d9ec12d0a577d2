/*
 * Implements the base dialog's transport operations over Garmin's USB protocol through
 * CGarminUSBComm and its interrupt and bulk pipes. Incoming bytes collect in m_bsInterruptData and
 * m_bsBulkData. Each ReadPacketFrom reader waits for a full 12-byte header, loads a packet, feeds
 * it further transfers until it is complete, and keeps any surplus for the next packet. Every
 * command and upload first starts a session, a protocol-layer Start Session that Session Started
 * answers. A download begins on the interrupt pipe and either stays there or, after Data
 * Available, moves to the bulk pipe. While messages are not pumped, waits end through m_bCanceled
 * after kAttempts empty reads.
 */
#include "gps/USBGarminCommunicatorDialog.h"

#include "gps/records/GarminPacket.h"

namespace {

// Readers buffer at least this many bytes before they parse, so a packet is never loaded from a
// partial header.
constexpr int kHeaderSize = 12;

// Drops what the packet consumed; the rest stays for the next packet.
void RemoveConsumed(CByteStream& p_stream)
{
    // If everything was consumed the buffer is emptied. Otherwise the consumed bytes are cut off
    // so that the next packet starts at position 0.
    if (p_stream.Position() >= p_stream.GetSize())
        p_stream.Clear();
    else
        p_stream.RemoveStart(p_stream.Position());
}

}  // namespace

USBGarminCommunicatorDialog::USBGarminCommunicatorDialog() = default;

USBGarminCommunicatorDialog::~USBGarminCommunicatorDialog()
{
    CloseCommunications();
}

bool USBGarminCommunicatorDialog::OpenCommunications(char const*, char const*)
{
    // Any earlier connection is closed and both buffers emptied, so no bytes from a previous link
    // are parsed.
    CloseCommunications();
    m_pusbcomm = m_fnPipes ? std::make_unique<CGarminUSBComm>(m_fnPipes) : std::make_unique<CGarminUSBComm>();
    m_pusbcomm->SetWaits(m_nInterruptWaitMs, m_nBulkWaitMs);
    m_bsInterruptData.Clear();
    m_bsBulkData.Clear();
    return m_pusbcomm->OpenComm();
}

void USBGarminCommunicatorDialog::CloseCommunications()
{
    if (!m_pusbcomm)
        return;
    if (m_pusbcomm->IsOpen())
        m_pusbcomm->CloseComm();
    m_pusbcomm.reset();
}

void USBGarminCommunicatorDialog::Close(bool p_bShowCancelled)
{
    CloseCommunications();
    BaseGarminCommunicatorDialog::Close(p_bShowCancelled);
}

CGarminPacketBase* USBGarminCommunicatorDialog::CreatePacket()
{
    // The new packet is set to the application layer, and the caller owns it.
    auto* pPacket = new CGarminUSBPacket;
    pPacket->SetPacketType(kTypeApplication);
    return pPacket;
}

CGarminPacketBaseArray* USBGarminCommunicatorDialog::CreatePacketArray()
{
    return new CGarminUSBPacketArray;
}

bool USBGarminCommunicatorDialog::WritePacket(CGarminUSBPacket* p_pPacket)
{
    if (!m_pusbcomm)
        return false;
    CByteStream bytes;
    p_pPacket->SaveToByteStream(&bytes);
    return m_pusbcomm->BulkOut(&bytes);
}

void USBGarminCommunicatorDialog::CountReceived(bool p_bEvery)
{
    ++m_nPacketsReceived;
    // With p_bEvery false the display refreshes only on every kProgressEvery-th packet, which
    // keeps long transfers from redrawing on each one.
    if (p_bEvery || m_nPacketsReceived % kProgressEvery == 0)
        DisplayProgress();
}

bool USBGarminCommunicatorDialog::StartSession()
{
    // Only the transport's give-up is cleared: a Cancel the user pressed
    // stays.
    m_bCanceled = false;
    if (!m_pusbcomm)
        return false;
    CGarminUSBPacket packet;
    packet.SetPacketType(kTypeProtocol);
    packet.SetPacketID(kPidStartSession);
    // Stale interrupt bytes are dropped before the request so that the reply read below comes
    // after it.
    m_bsInterruptData.Clear();
    m_pusbcomm->PurgeInterruptData();
    if (!WritePacket(&packet))
        return false;
    // Any other packets are discarded. Reading without pumping sets m_bCanceled after kAttempts
    // empty reads, which ends this loop with false.
    while (!Canceled()) {
        std::unique_ptr<CGarminUSBPacket> pReply(ReadPacketFromInterruptPipe(false));
        if (pReply && pReply->PacketType() == kTypeProtocol && pReply->PacketID() == kPidSessionStarted)
            return true;
    }
    return false;
}

CGarminUSBPacket* USBGarminCommunicatorDialog::ReadPacketFromInterruptPipe(bool p_bPump)
{
    if (!m_pusbcomm)
        return nullptr;
    // Without pumping nobody can cancel: give up after a few empty waits.
    int nEmpty = 0;
    auto next = [&]() {
        if (!m_pusbcomm->GetInterruptData(&m_bsInterruptData))
            ++nEmpty;
        if (p_bPump)
            ProcessMessages();
        else if (nEmpty >= kAttempts)
            m_bCanceled = true;
    };
    while (m_bsInterruptData.GetSize() < kHeaderSize && !Canceled())
        next();
    if (Canceled())
        return nullptr;
    auto pPacket = std::make_unique<CGarminUSBPacket>();
    m_bsInterruptData.SetPosition(0);
    bool bComplete = pPacket->LoadFromByteStream(&m_bsInterruptData);
    while (!bComplete && !Canceled()) {
        // The loaded part now belongs to the packet, so the buffer is emptied and the next
        // transfer is loaded from position 0.
        m_bsInterruptData.Clear();
        next();
        m_bsInterruptData.SetPosition(0);
        bComplete = pPacket->LoadMoreFromByteStream(&m_bsInterruptData);
    }
    // Any bytes past the packet's end stay buffered for the next read.
    RemoveConsumed(m_bsInterruptData);
    if (Canceled())
        return nullptr;
    return pPacket.release();
}

CGarminUSBPacket* USBGarminCommunicatorDialog::ReadPacketFromBulkPipe()
{
    if (!m_pusbcomm)
        return nullptr;
    // Each bulk transfer is appended at the buffer's end. A missing or empty transfer counts as an
    // empty read.
    auto take = [this]() {
        std::unique_ptr<CByteStream> pTransfer(m_pusbcomm->GetBulkData());
        if (!pTransfer || pTransfer->GetSize() == 0)
            return false;
        m_bsBulkData.SetPosition(m_bsBulkData.GetSize());
        m_bsBulkData.Write(pTransfer->GetData(), pTransfer->GetSize());
        return true;
    };
    int nEmpty = 0;
    while (m_bsBulkData.GetSize() < kHeaderSize && !Canceled()) {
        if (!take())
            ++nEmpty;
        // Part of a header came and then nothing: the data stopped.
        if (m_bsBulkData.GetSize() > 0 && nEmpty >= kAttempts)
            return nullptr;
        // With a window, messages are pumped and the wait lasts until Cancel. Without one,
        // kAttempts empty reads set m_bCanceled.
        if (m_bShowing)
            ProcessMessages();
        else if (nEmpty >= kAttempts)
            m_bCanceled = true;
    }
    if (Canceled())
        return nullptr;
    auto pPacket = std::make_unique<CGarminUSBPacket>();
    m_bsBulkData.SetPosition(0);
    bool bComplete = pPacket->LoadFromByteStream(&m_bsBulkData);
    // Inside a packet the data stopping ends the read, window or not.
    for (nEmpty = 0; !bComplete && !Canceled();) {
        m_bsBulkData.Clear();
        if (!take()) {
            if (++nEmpty >= kAttempts)
                return nullptr;
            continue;
        }
        m_bsBulkData.SetPosition(0);
        ProcessMessages();
        bComplete = pPacket->LoadMoreFromByteStream(&m_bsBulkData);
    }
    RemoveConsumed(m_bsBulkData);
    if (Canceled())
        return nullptr;
    return pPacket.release();
}

CGarminPacketBase* USBGarminCommunicatorDialog::ReadPacket(bool, double)
{
    // Buffered bulk bytes mean a bulk transfer is still under way, so it is continued before the
    // interrupt pipe is read.
    std::unique_ptr<CGarminUSBPacket> pPacket(m_bsBulkData.GetSize() > 0 ? ReadPacketFromBulkPipe()
                                                                          : ReadPacketFromInterruptPipe(m_bShowing));
    while (pPacket) {
        CountReceived(true);
        // Protocol-layer packets are counted and skipped, and each following read comes from the
        // bulk pipe.
        if (pPacket->PacketType() == kTypeApplication)
            return pPacket.release();
        pPacket.reset(ReadPacketFromBulkPipe());
    }
    return nullptr;
}

bool USBGarminCommunicatorDialog::SendCommand(int p_nCommand)
{
    bool bSession = false;
    // Up to kSessionStarts tries. m_bUserCanceled, not m_bCanceled, stops them early, because
    // StartSession clears m_bCanceled.
    for (int i = 0; i < kSessionStarts && !bSession && !m_bUserCanceled; ++i)
        bSession = StartSession();
    if (!bSession)
        return false;
    CGarminUSBPacket packet;
    packet.SetPacketType(kTypeApplication);
    if (p_nCommand == kPidProductRequest) {
        packet.SetPacketID(kPidProductRequest);
    } else {
        packet.SetPacketID(kPidCommand);
        packet.WriteShort(static_cast<short>(p_nCommand));
    }
    ++m_nPacketsSent;
    DisplayProgress();
    // The port exists here because StartSession succeeded. Purging drops stale notices before the
    // command is written.
    m_pusbcomm->PurgeInterruptData();
    return WritePacket(&packet);
}

CGarminPacketBaseArray* USBGarminCommunicatorDialog::ReadRecords(CGarminUSBPacket* p_pRecords, bool p_bBulk)
{
    p_pRecords->Payload()->SetPosition(0);
    // Going through unsigned short keeps counts above 32767 positive, as on the serial link.
    const int nExpected = static_cast<unsigned short>(p_pRecords->ReadShort());
    auto pArray = std::make_unique<CGarminUSBPacketArray>();
    for (;;) {
        std::unique_ptr<CGarminUSBPacket> pPacket(p_bBulk ? ReadPacketFromBulkPipe()
                                                          : ReadPacketFromInterruptPipe(m_bShowing));
        if (!pPacket) {
            // The data stopped before the transfer was complete.
            if (!m_bUserCanceled)
                m_bTransferFailed = true;
            return nullptr;
        }
        CountReceived(false);
        // Xfer Complete ends the list and is not stored. Its payload is not read.
        if (pPacket->PacketID() == kPidXferComplete)
            break;
        // The bulk reader already pumps messages itself when the window shows.
        if (!p_bBulk)
            ProcessMessages();
        if (Canceled())
            return nullptr;
        pArray->Add(pPacket.release());
    }
    // The number of records must match the count in the Records packet exactly, or nothing is
    // returned.
    if (pArray->GetSize() != nExpected) {
        m_bTransferFailed = true;
        return nullptr;
    }
    return pArray.release();
}

CGarminPacketBaseArray* USBGarminCommunicatorDialog::GetData()
{
    for (;;) {
        std::unique_ptr<CGarminUSBPacket> pPacket(ReadPacketFromInterruptPipe(m_bShowing));
        if (!pPacket)
            return nullptr;
        CountReceived(true);
        // On the interrupt pipe, any application packet other than Records ends the download with
        // null. Protocol packets other than Data Available are skipped.
        if (pPacket->PacketType() == kTypeApplication) {
            if (pPacket->PacketID() != kPidRecords)
                return nullptr;
            return ReadRecords(pPacket.get(), false);
        }
        if (pPacket->PacketID() != kPidDataAvailable)
            continue;
        m_bsBulkData.Clear();
        std::unique_ptr<CGarminUSBPacket> pFirst(ReadPacketFromBulkPipe());

        CGarminPacketBaseArray* pResult = nullptr;
        // Xfer Complete first means an empty download. Records first means the records follow on
        // the bulk pipe. Anything else gives null.
        if (pFirst && pFirst->PacketID() == kPidXferComplete)
            pResult = new CGarminUSBPacketArray;
        else if (pFirst && pFirst->PacketID() == kPidRecords)
            pResult = ReadRecords(pFirst.get(), true);
        // Emptying the buffer afterwards matters because ReadPacket reads from the bulk pipe
        // whenever bytes are buffered.
        m_bsBulkData.Clear();
        return pResult;
    }
}

// Unlike the serial link, there is no ACK per packet and no retry: the first failed write ends
// with false. Only the records count toward m_nPacketsSent here.
bool USBGarminCommunicatorDialog::SendData(unsigned char p_nCommand, CGarminPacketBaseArray* p_pArray)
{
    if (!StartSession())
        return false;
    CGarminUSBPacket packet;
    packet.SetPacketType(kTypeApplication);
    packet.SetPacketID(kPidRecords);
    packet.WriteShort(static_cast<short>(p_pArray->GetSize()));
    if (!WritePacket(&packet))
        return false;
    for (int i = 0; i < p_pArray->GetSize(); ++i) {
        auto* pRecord = dynamic_cast<CGarminUSBPacket*>(p_pArray->GetAt(i));
        if (!pRecord || !WritePacket(pRecord))
            return false;
        ++m_nPacketsSent;
        if (m_nPacketsSent % kProgressEvery == 0)
            DisplayProgress();
    }
    packet.Clear();
    packet.SetPacketType(kTypeApplication);
    packet.SetPacketID(kPidXferComplete);
    packet.WriteShort(p_nCommand);
    return WritePacket(&packet);
}

void USBGarminCommunicatorDialog::InternalGetGPSType(CGarminGPS* p_pGPS)
{
    while (!Canceled()) {
        if (SendCommand(kPidProductRequest)) {
            // ReadPacket ignores the timeout. Any packet ends the query, but only Product Data is
            // used.
            std::unique_ptr<CGarminPacketBase> pPacket(ReadPacket(false, 1.0));
            if (pPacket) {
                // The Protocol Array that follows is dropped by the next
                // session start.
                if (pPacket->PacketID() == kPidProductData)
                    TakeProductData(pPacket.get(), p_pGPS);
                return;
            }
        }
        // A failed round pumps messages, flags no response and tries again, until something
        // cancels.
        ProcessMessages();
        if (!Canceled()) {
            m_bNoResponse = true;
            DisplayProgress();
        }
    }
}
