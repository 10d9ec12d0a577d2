#pragma once
// The progress window of one exchange with a Garmin receiver and the driver
// of the application protocol: identification, waypoints, proximity
// waypoints, routes, tracks both ways, and position records for live
// capture. It knows nothing of the wire: the transports (serial, USB)
// override the primitives. Everything runs on the calling (main) thread;
// the window is pumped between waits so that its Cancel button works.

#include "foundation/AsciiString.h"
#include "gps/records/CaptureData.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminPacket.h"

#include <chrono>
#include <functional>
#include <memory>

class CGarminObjectArray;
class CGarminPacketBase;
class CGarminPacketBaseArray;
class ICommunicatorWindow;

// Receives one live fix.
using CaptureTarget = std::function<void(CaptureData const&)>;
// Told when a live capture's receiver falls silent (true) and when it is
// heard again (false).
using SilenceTarget = std::function<void(bool)>;

class BaseGarminCommunicatorDialog {
public:
    BaseGarminCommunicatorDialog();
    virtual ~BaseGarminCommunicatorDialog();
    BaseGarminCommunicatorDialog(BaseGarminCommunicatorDialog const&) = delete;
    BaseGarminCommunicatorDialog& operator=(BaseGarminCommunicatorDialog const&) = delete;

    // The window this exchange shows its progress in (not owned); makes the
    // empty receiver description.
    void Create(ICommunicatorWindow* p_pWindow);
    void SetComPort(char const* p_sz) { m_strPort = p_sz ? p_sz : ""; }
    void SetPortSettings(char const* p_sz) { m_strPortSettings = p_sz ? p_sz : ""; }
    void SetScanning(bool p_b) { m_bScanning = p_b; }
    // The present time as a date value (days since 1899-12-30, UTC).
    void SetClock(std::function<double()> p_fnNow) { m_fnNow = std::move(p_fnNow); }

    bool DoShow();
    virtual void Close(bool p_bShowCancelled);
    void ProcessMessages();
    // The window's Cancel button.
    void OnCancel() { m_bUserCanceled = true; }
    void DisplayProgress();
    // The user cancelled or a transport gave up.
    bool Canceled() const { return m_bUserCanceled || m_bCanceled; }
    bool UserCanceled() const { return m_bUserCanceled; }
    // The last transfer failed (not acknowledged, or its record count
    // differed from its Records packet): nothing of it was kept or it was
    // not all sent.
    bool TransferFailed() const { return m_bTransferFailed; }
    // The caller says what an incomplete download left it (an import of
    // several kinds knows what came before): no alert of the exchange's own.
    void SetCallerTellsIncomplete(bool p_b) { m_bCallerTellsIncomplete = p_b; }
    CGarminGPS* GPS() { return m_pggps.get(); }
    int PacketsSent() const { return m_nPacketsSent; }
    int PacketsReceived() const { return m_nPacketsReceived; }
    bool NoResponse() const { return m_bNoResponse; }
    // How many of the objects the last Send operation was given reached the
    // receiver in transfers it acknowledged whole.
    int ObjectsSent() const { return m_nObjectsSent; }

    bool GetGPSType(CGarminGPS* p_pGPS);
    bool TestConnection(char const* p_szPort);

    void GetWayPoints(CGarminObjectArray* p_pArray, bool p_bShow);
    void GetProximityWayPoints(CGarminObjectArray* p_pArray);
    void GetRoutes(CGarminObjectArray* p_pArray, bool p_bShow);
    void GetTracks(CGarminObjectArray* p_pArray, bool p_bShow);
    // Each returns whether two names collide once cut to the receiver's
    // limit; TransferFailed() tells whether everything went.
    bool SendWayPoints(CGarminObjectArray* p_pArray);
    bool SendProximityWayPoints(CGarminObjectArray* p_pArray);
    bool SendRoutes(CGarminObjectArray* p_pArray);
    bool SendTracks(CGarminObjectArray* p_pArray);

    void LiveCapture(CaptureTarget p_target);
    virtual void NMEALiveCapture(CaptureTarget p_target);
    // Who hears of a live capture's silence; set before the capture.
    void SetSilenceTarget(SilenceTarget p_target) { m_silenceTarget = std::move(p_target); }

    void Unsupported();
    void UnsupportedFeature();
    void UserCancelled();

    // Transport primitives: empty here.
    virtual bool OpenCommunications(char const* p_szPort, char const* p_szSettings);
    virtual void CloseCommunications();
    virtual void InternalGetGPSType(CGarminGPS* p_pGPS);
    virtual bool SendCommand(int p_nCommand);
    virtual CGarminPacketBase* ReadPacket(bool p_bWantAckNak, double p_dTimeout);
    virtual CGarminPacketBaseArray* GetData();
    virtual bool SendData(unsigned char p_nCommand, CGarminPacketBaseArray* p_pArray);
    virtual CGarminPacketBase* CreatePacket();
    virtual CGarminPacketBaseArray* CreatePacketArray();
    virtual void CancelCommunications();

    // Ends a live capture on the receiver: command 50.
    void BeforeCancel();
    CGarminPacketBase* ReadOptionalPacket() { return ReadPacket(false, 0.3); }

    // The wait for one packet or line; a transfer says "GPS not responding"
    // after the first that passes silent, and asks again (NAK) after
    // kSilentWaits of them in a row.
    static constexpr double kPacketWait = 1.0;
    static constexpr int kSilentWaits = 3;
    // A live capture whose receiver sent nothing for this long says "GPS
    // not responding": as long as a transfer waits before asking again, so
    // that a receiver sending once a second is never taken for a silent one.
    static constexpr double kLiveSilenceSeconds = kSilentWaits * kPacketWait;
    // A transfer whose unit stays silent through its NAK and as many waits
    // again, or a command the unit leaves unanswered that many times in a
    // row, has lost its link (a unit switched off, a cable pulled): the
    // transfer fails and the exchange ends without the user's Cancel.
    static constexpr int kLinkLostWaits = 2 * kSilentWaits;

    // Protocol numbers.
    static constexpr int kCmdTransferPrx = 3;
    static constexpr int kCmdTransferRte = 4;
    static constexpr int kCmdTransferTrk = 6;
    static constexpr int kCmdTransferWpt = 7;
    static constexpr int kCmdStartPvtData = 49;
    static constexpr int kCmdStopPvtData = 50;

protected:
    double Now() const { return m_fnNow(); }
    // Reads the Product Data reply into the description and looks it up.
    void TakeProductData(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS);
    // Sends the command until a transfer comes, the exchange is cancelled
    // or a transfer failed.
    CGarminPacketBaseArray* RunCommand(int p_nCommand);
    // Sends go out even once cancelled (the stop command of a capture).
    bool SendingDespiteCancel() const { return m_bSendingStop; }
    // The unit fell silent for good (kLinkLostWaits): the transfer failed
    // and the exchange is over.
    void LinkLost();
    // Starts and ends the watch for a live capture's silence.
    void BeginLiveCapture();
    void EndLiveCapture();

    ICommunicatorWindow* m_pWindow = nullptr;
    bool m_bShowing = false;
    std::unique_ptr<CGarminGPS> m_pggps;
    int m_nPacketsSent = 0;
    int m_nPacketsReceived = 0;
    int m_nBearing = 0;
    // A transport gave up or the link did not open. The user's Cancel has
    // its own flag, which no transport clears.
    bool m_bCanceled = false;
    bool m_bUserCanceled = false;
    bool m_bUserInterface = false;
    bool m_bNoResponse = false;
    bool m_bLiveCaptureInProgress = false;
    bool m_bScanning = false;
    bool m_bTransferFailed = false;
    bool m_bSendingStop = false;
    bool m_bCallerTellsIncomplete = false;
    CAsciiString m_strPort;
    CAsciiString m_strPortSettings;
    std::function<double()> m_fnNow;
    int m_nObjectsSent = 0;

private:
    // While a live capture runs: notes whether the receiver was heard since
    // the last look, and says when it falls silent or is heard again.
    void WatchLiveSilence();
    void ShowProgressText();

    enum class EFormat { eNone, eD103, eD108, eD109, eD110, eD154, eD300, eD301, eD302 };
    EFormat Choose(bool p_bExport, char const* const* p_aszRows) const;
    bool LoadWayPoint(EFormat p_format, CGarminPacketBase* p_pPacket, CGarminObjectArray* p_pArray);
    bool SaveWayPoints(CGarminObjectArray* p_pArray, int p_nPacketID, int p_nCommand);
    void TransferIncomplete();
    // The common start of reading routes or tracks: the transfer, or null.
    std::unique_ptr<CGarminPacketBaseArray> ReadLines(bool p_bShow, char const* p_szProtocol1, char const* p_szProtocol2,
                                                      int p_nCommand);
    // Hands the packets on in groups, each opened by a header packet, the
    // last one marked; false as soon as a group could not be read.
    bool ForEachGroup(CGarminPacketBaseArray* p_pPackets, int p_nHeaderID,
                      std::function<bool(CGarminPacketBaseArray*, bool)> const& p_fnLoad);

    SilenceTarget m_silenceTarget;
    bool m_bLiveSilent = false;
    int m_nLastHeardCount = 0;
    std::chrono::steady_clock::time_point m_tLastHeard;
};
