#pragma once
// The USB transport of the exchange: Garmin's USB protocol over the
// receiver's pipes. A protocol-layer session is started before every
// command and every upload; application packets go out on the bulk-out
// pipe; replies come on the interrupt pipe and, once the unit says data is
// waiting, on the bulk pipe. There are no ACKs: a packet is accepted when
// its write succeeded.

#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/GarminUSBComm.h"

#include <memory>

class CGarminUSBPacket;

class USBGarminCommunicatorDialog : public BaseGarminCommunicatorDialog {
public:
    USBGarminCommunicatorDialog();
    ~USBGarminCommunicatorDialog() override;

    // Where the device's pipes come from (the real receiver by default).
    void SetPipesFactory(UsbPipesFactory p_fnPipes) { m_fnPipes = std::move(p_fnPipes); }
    // The device's waits (see CGarminUSBComm::SetWaits).
    void SetWaits(int p_nInterruptMs, int p_nBulkMs)
    {
        m_nInterruptWaitMs = p_nInterruptMs;
        m_nBulkWaitMs = p_nBulkMs;
    }

    bool OpenCommunications(char const* p_szPort, char const* p_szSettings) override;
    void CloseCommunications() override;
    void Close(bool p_bShowCancelled) override;
    void InternalGetGPSType(CGarminGPS* p_pGPS) override;
    bool SendCommand(int p_nCommand) override;
    CGarminPacketBase* ReadPacket(bool p_bWantAckNak, double p_dTimeout) override;
    CGarminPacketBaseArray* GetData() override;
    bool SendData(unsigned char p_nCommand, CGarminPacketBaseArray* p_pArray) override;
    CGarminPacketBase* CreatePacket() override;
    CGarminPacketBaseArray* CreatePacketArray() override;

    bool StartSession();
    // Each: the caller owns the packet; null when cancelled (or, for the
    // bulk pipe, when the data stopped).
    CGarminUSBPacket* ReadPacketFromInterruptPipe(bool p_bPump);
    CGarminUSBPacket* ReadPacketFromBulkPipe();

    CGarminUSBComm* Device() { return m_pusbcomm.get(); }

    // Protocol-layer packets (type 0).
    static constexpr int kTypeProtocol = 0;
    static constexpr int kTypeApplication = 20;
    static constexpr int kPidDataAvailable = 2;
    static constexpr int kPidStartSession = 5;
    static constexpr int kPidSessionStarted = 6;
    // Reads without a window give up after this many empty waits.
    static constexpr int kAttempts = 4;
    static constexpr int kSessionStarts = 4;
    static constexpr int kProgressEvery = 100;

private:
    bool WritePacket(CGarminUSBPacket* p_pPacket);
    // Counts a packet received; progress on every one, or on every 100th.
    void CountReceived(bool p_bEvery);
    // Reads the records of a transfer until its transfer-complete packet;
    // null (a failed transfer) when they stop first, the exchange was
    // cancelled, or the count differs from the Records packet's.
    CGarminPacketBaseArray* ReadRecords(CGarminUSBPacket* p_pRecords, bool p_bBulk);

    UsbPipesFactory m_fnPipes;
    int m_nInterruptWaitMs = CGarminUSBComm::kInterruptWaitMs;
    int m_nBulkWaitMs = CGarminUSBComm::kBulkWaitMs;
    std::unique_ptr<CGarminUSBComm> m_pusbcomm;
    CByteStream m_bsInterruptData;
    CByteStream m_bsBulkData;
};
