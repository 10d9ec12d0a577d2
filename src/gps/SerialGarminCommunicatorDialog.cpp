/*
 * Implements the base dialog's transport operations over a CComm serial port. ReadPacket reads
 * frames delimited by DLE and DLE ETX. It acknowledges each complete data packet and NAKs broken
 * ones. GarminSend writes a framed packet and waits for its ACK, with one resend. The product
 * query, commands, download (GetData) and upload (SendData) are all built on these two. Along the
 * way m_nPacketsSent, m_nPacketsReceived and m_bNoResponse are kept for the progress display.
 * NMEALiveCapture reads CR LF lines instead and hands them to the CNmeaCapture member. The port
 * exists only from OpenCommunications to CloseCommunications, and every method that uses it
 * directly checks for it first.
 */
#include "gps/SerialGarminCommunicatorDialog.h"

#include "foundation/ByteStream.h"
#include "gps/Comm.h"
#include "gps/records/GarminPacket.h"

#include <chrono>
#include <thread>

SerialGarminCommunicatorDialog::SerialGarminCommunicatorDialog() = default;

SerialGarminCommunicatorDialog::~SerialGarminCommunicatorDialog()
{
    CloseCommunications();
}

bool SerialGarminCommunicatorDialog::OpenCommunications(char const* p_szPort, char const* p_szSettings)
{
    m_pcomm = std::make_unique<CComm>();
    m_pcomm->SetSettings(p_szSettings);
    m_pcomm->SetPort(p_szPort);
    return m_pcomm->Open();
}

void SerialGarminCommunicatorDialog::CloseCommunications()
{
    if (!m_pcomm)
        return;
    // The port is closed only if it is open, and it is destroyed either way, so Port() returns
    // null afterwards.
    if (m_pcomm->IsOpen())
        m_pcomm->Close();
    m_pcomm.reset();
}

void SerialGarminCommunicatorDialog::Close(bool p_bShowCancelled)
{
    // The port goes before the base dialog closes.
    CloseCommunications();
    BaseGarminCommunicatorDialog::Close(p_bShowCancelled);
}

CGarminPacketBase* SerialGarminCommunicatorDialog::CreatePacket()
{
    // The caller owns the new packet.
    return new CGarminPacket;
}

CGarminPacketBaseArray* SerialGarminCommunicatorDialog::CreatePacketArray()
{
    return new CGarminPacketArray;
}

// ---- Link ----

void SerialGarminCommunicatorDialog::Send(CByteStream* p_pStream)
{
    if (m_pcomm)
        m_pcomm->WriteByteStream(p_pStream);
}

// A link packet carries the ID byte it answers followed by a zero byte.
void SerialGarminCommunicatorDialog::SendLinkPacket(int p_nPacketID, unsigned char p_nID)
{
    CGarminPacket packet;
    packet.SetPacketID(p_nPacketID);
    packet.WriteByte(p_nID);
    packet.WriteByte(0);
    CByteStream stream;
    packet.Output(&stream);
    Send(&stream);
}

void SerialGarminCommunicatorDialog::SendAck(unsigned char p_nID)
{
    SendLinkPacket(kPidAck, p_nID);
}

void SerialGarminCommunicatorDialog::SendNak(unsigned char p_nID)
{
    // Clearing the input first means the resend that the NAK asks for is not read behind stale
    // bytes.
    if (m_pcomm)
        m_pcomm->ClearInputBuffer();
    SendLinkPacket(kPidNak, p_nID);
}

CGarminPacketBase* SerialGarminCommunicatorDialog::ReadPacket(bool p_bWantAckNak, double p_dTimeout)
{
    if (!m_pcomm)
        return nullptr;
    for (;;) {
        CByteStream frame;
        if (!m_pcomm->ReadByteStream(&frame, kDLE, kDLE, kETX, p_dTimeout))
            return nullptr;
        auto pPacket = std::make_unique<CGarminPacket>();
        pPacket->Input(&frame);
        if (pPacket->State() == CGarminPacket::eComplete) {
            // ACKs are not counted as received, but NAKs are. SendData relies on this to tell a
            // refusal from silence.
            if (!pPacket->IsAck()) {
                ++m_nPacketsReceived;
                if (!Canceled())
                    DisplayProgress();
            }
            if (!pPacket->IsAck() && !pPacket->IsNak()) {
                // A data packet is acknowledged before it is returned, so callers never ACK
                // packets themselves.
                SendAck(static_cast<unsigned char>(pPacket->PacketID()));
                return pPacket.release();
            }
            // ACKs and NAKs reach the caller only when asked for. Otherwise they are skipped and
            // the next frame is read. A timeout is the only way out that returns null.
            if (p_bWantAckNak)
                return pPacket.release();
            continue;
        }
        // Broken: a broken ACK or NAK is passed over; anything else refused.
        if (pPacket->PacketID() != kPidAck && pPacket->PacketID() != kPidNak)
            SendNak(static_cast<unsigned char>(pPacket->PacketID()));
    }
}

// Sends the packet and waits kPacketWait for its ACK. A NAK, a timeout or any other reply leads to
// one resend with kResendWait. With p_bWantAckNak set, a data packet that comes instead is ACKed
// by ReadPacket, counts as a failure and is dropped. After a second failure the input is cleared
// and, unless cancelled, m_bNoResponse is set.
bool SerialGarminCommunicatorDialog::GarminSend(CGarminPacket* p_pPacket)
{
    // A Cancel stops sending unless SendingDespiteCancel allows it. SendData uses this for its
    // closing packet.
    if ((Canceled() && !SendingDespiteCancel()) || !m_pcomm)
        return false;
    CByteStream framed;
    if (!p_pPacket->Output(&framed))
        return false;
    Send(&framed);
    ++m_nPacketsSent;
    DisplayProgress();
    std::unique_ptr<CGarminPacketBase> pReply(ReadPacket(true, kPacketWait));
    if (!pReply || pReply->PacketID() != kPidAck) {
        if (Canceled() && !SendingDespiteCancel())
            return false;
        Send(&framed);
        pReply.reset(ReadPacket(true, kResendWait));
        if (!pReply || pReply->PacketID() != kPidAck) {
            if (m_pcomm)
                m_pcomm->ClearInputBuffer();
            if (!Canceled()) {
                SendAck(0);
                // m_bNoResponse stays set until a later send is acknowledged, which lets SendData
                // tell silence from a refusal.
                m_bNoResponse = true;
                DisplayProgress();
            }
            return false;
        }
    }
    m_bNoResponse = false;
    if (!Canceled())
        DisplayProgress();
    return true;
}

bool SerialGarminCommunicatorDialog::SendCommand(int p_nCommand)
{
    // The short pause and the cleared input keep bytes left from earlier traffic from being read
    // as the reply.
    std::this_thread::sleep_for(std::chrono::milliseconds(kCommandPauseMs));
    if (m_pcomm)
        m_pcomm->ClearInputBuffer();
    CGarminPacket packet;
    // The product request has no payload. Every other command goes as a Command packet with the
    // number as a 16-bit payload.
    if (p_nCommand == kPidProductRequest) {
        packet.SetPacketID(kPidProductRequest);
    } else {
        packet.SetPacketID(kPidCommand);
        packet.WriteShort(static_cast<short>(p_nCommand));
    }
    return GarminSend(&packet);
}

void SerialGarminCommunicatorDialog::InternalGetGPSType(CGarminGPS* p_pGPS)
{
    // In NMEA mode the port carries sentences, so the binary query is not tried.
    if (Canceled() || m_bNMEA)
        return;
    // Without a window nobody can press Cancel: give up like a scan does.
    const bool bGiveUpEarly = m_bScanning || !m_bShowing;
    // Each round sends the request and reads until Product Data arrives or a read times out, in
    // which case the request is sent again.
    while (!Canceled()) {
        if (SendCommand(kPidProductRequest)) {
            // Only Product Data answers the request; other packets go by.
            for (;;) {
                std::unique_ptr<CGarminPacketBase> pPacket(ReadPacket(false, kPacketWait));
                if (!pPacket)
                    break;
                if (pPacket->PacketID() == kPidProductData) {
                    TakeProductData(pPacket.get(), p_pGPS);
                    // The Protocol Array and any other data follow; take
                    // and acknowledge them so that they trouble no command.
                    while (std::unique_ptr<CGarminPacketBase>(ReadOptionalPacket())) {
                    }
                    return;
                }
            }
        }
        ProcessMessages();
        m_bNoResponse = true;
        if (!Canceled())
            DisplayProgress();
        // Without a window or while scanning, the loop ends once more than one packet has been
        // counted as sent. Starting from zero, that is after the second unanswered request.
        if (bGiveUpEarly && m_nPacketsSent > 1)
            m_bCanceled = true;
    }
}

CGarminPacketBaseArray* SerialGarminCommunicatorDialog::GetData()
{
    // The Records packet: its count is what must come. A few packets left
    // over from before may come first.
    int nExpected = -1;
    bool bNakSent = false;
    for (int nLeftOver = 0; nExpected < 0;) {
        std::unique_ptr<CGarminPacketBase> pFirst(ReadPacket(false, kPacketWait));
        if (Canceled())
            return nullptr;
        if (!pFirst) {
            if (bNakSent)
                return nullptr;
            SendNak(0);
            bNakSent = true;
        } else if (pFirst->PacketID() == kPidRecords) {
            // Rewinding the payload makes the count read from its start, whatever was read before.
            pFirst->Payload()->SetPosition(0);
            // Going through unsigned short keeps counts above 32767 positive: 0x8000 gives 32768
            // rather than −32768.
            nExpected = static_cast<unsigned short>(pFirst->ReadShort());
        } else if (++nLeftOver > kMaxLeftOver) {
            return nullptr;
        }
    }
    auto pArray = std::make_unique<CGarminPacketArray>();
    // Silent waits in a row: every kSilentWaits-th asks again with a NAK; a
    // silence the NAK does not end either is a lost link.
    int nTimeouts = 0;
    for (;;) {
        std::unique_ptr<CGarminPacketBase> pPacket(ReadPacket(false, kPacketWait));
        // A repeated Records header is skipped, not stored as a record.
        if (pPacket && pPacket->PacketID() == kPidRecords)
            continue;
        if (pPacket && pPacket->PacketID() == kPidXferComplete)
            break;
        // Messages are pumped before the Cancel check so that a Cancel pressed during the transfer
        // is seen.
        ProcessMessages();
        if (Canceled())
            return nullptr;
        if (pPacket) {
            pArray->Add(pPacket.release());
            nTimeouts = 0;
            m_bNoResponse = false;
            DisplayProgress();
        } else {
            if (++nTimeouts >= kLinkLostWaits) {
                LinkLost();
                return nullptr;
            }
            if (nTimeouts % kSilentWaits == 0)
                SendNak(0);
            m_bNoResponse = true;
            DisplayProgress();
        }
    }
    // Leftover bytes are dropped so that they do not reach the next command.
    if (m_pcomm)
        m_pcomm->ClearInputBuffer();
    // A short or long transfer is refused whole. For example, if Records announced 120 and 119
    // arrived, the result is null and m_bTransferFailed is set.
    if (pArray->GetSize() != nExpected) {
        m_bTransferFailed = true;
        return nullptr;
    }
    return pArray.release();
}

// Sends the Records header with the count, then each record, then Xfer Complete carrying
// p_nCommand, each through GarminSend. If any send fails, the whole transfer starts again from the
// header.
bool SerialGarminCommunicatorDialog::SendData(unsigned char p_nCommand, CGarminPacketBaseArray* p_pArray)
{
    CGarminPacket packet;
    while (!Canceled()) {
        // A packet the unit refused starts the transfer again; one it did
        // not answer at all, even repeated, ends it: the link is gone, and
        // sending on would only make the count climb.
        const int nHeard = m_nPacketsReceived;
        packet.Clear();
        packet.SetPacketID(kPidRecords);
        packet.WriteShort(static_cast<short>(p_pArray->GetSize()));
        if (GarminSend(&packet)) {
            bool bAll = true;
            for (int i = 0; i < p_pArray->GetSize() && bAll; ++i) {
                // A record that is not a serial packet fails this attempt the same way a refused
                // send does.
                CGarminPacket* pRecord = dynamic_cast<CGarminPacket*>(p_pArray->GetAt(i));
                bAll = pRecord != nullptr && GarminSend(pRecord);
            }
            // A Cancel during the records still goes on to the closing packet, which GarminSend
            // sends only when SendingDespiteCancel allows it.
            if (bAll || Canceled()) {
                packet.Clear();
                packet.SetPacketID(kPidXferComplete);
                packet.WriteShort(p_nCommand);
                return GarminSend(&packet);
            }
        }
        if (m_bNoResponse && m_nPacketsReceived == nHeard)
            return false;
        ProcessMessages();
    }
    m_bNoResponse = true;
    return false;
}

// ---- NMEA ----

void SerialGarminCommunicatorDialog::NMEALiveCapture(CaptureTarget p_target)
{
    // Setting this first stops InternalGetGPSType from sending its binary query on a port that now
    // carries sentences.
    m_bNMEA = true;
    m_nmea.Start(Now());
    DoShow();
    BeginLiveCapture();
    CByteStream line;
    while (!Canceled() && m_pcomm) {
        line.Clear();
        // A line has no start byte and ends at CR LF. A read that times out only pumps messages so
        // that Cancel can be seen.
        if (!m_pcomm->ReadByteStream(&line, 0, 0x0D, 0x0A, kPacketWait, true)) {
            ProcessMessages();
            continue;
        }
        ++m_nPacketsReceived;
        DisplayProgress();
        CaptureData fix(CWorldPoint(), 0, 0);
        // The bearing is kept in the dialog and handed to the parser before each line. GGA fixes
        // reuse it and RMC updates it, and after a fix it is copied back.
        m_nmea.SetBearing(m_nBearing);
        if (m_nmea.TakeLine(reinterpret_cast<char const*>(line.GetData()), line.GetSize(), Now(), &fix)) {
            m_nBearing = fix.Bearing();
            if (p_target)
                p_target(fix);
        }
        ProcessMessages();
    }
    EndLiveCapture();
}
