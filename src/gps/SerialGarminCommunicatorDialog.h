/*
 * Declares the serial dialog: the base dialog's transport overrides plus the public helpers
 * GarminSend, SendAck, SendNak and Send that those overrides are built on. The dialog owns its
 * port through a unique_ptr, and its NMEA parser keeps state across one capture.
 */
#pragma once
// The serial transport of the exchange: Garmin's link protocol over a
// serial port (frames, ACK and NAK, one resend), and NMEA 0183 capture.

#include "gps/BaseGarminCommunicatorDialog.h"
#include "gps/NmeaCapture.h"

#include <memory>

class CByteStream;
class CComm;
class CGarminPacket;

class SerialGarminCommunicatorDialog : public BaseGarminCommunicatorDialog {
public:
    SerialGarminCommunicatorDialog();
    ~SerialGarminCommunicatorDialog() override;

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
    void NMEALiveCapture(CaptureTarget p_target) override;

    bool GarminSend(CGarminPacket* p_pPacket);
    void SendAck(unsigned char p_nID);
    void SendNak(unsigned char p_nID);
    void Send(CByteStream* p_pStream);

    // A non-owning pointer, null while no port is open.
    CComm* Port() { return m_pcomm.get(); }

    static constexpr double kResendWait = 0.0;
    static constexpr int kCommandPauseMs = 10;
    // GetData accepts up to this many other packets before the Records header and gives up on the
    // next one.
    static constexpr int kMaxLeftOver = 8;

private:
    void SendLinkPacket(int p_nPacketID, unsigned char p_nID);

    std::unique_ptr<CComm> m_pcomm;
    bool m_bNMEA = false;
    CNmeaCapture m_nmea;
};
