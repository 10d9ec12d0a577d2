#pragma once
// A Garmin receiver played on the master side of a pseudo-terminal, for the
// serial link's tests and for trying the program without a unit. It answers
// the product request with Product Data and a Protocol Array, sends its
// waypoints, proximity waypoints, routes, tracks and position records in the
// formats its protocol list names, keeps what a host uploads (when the
// Records count matches what came), and can misbehave on request. In NMEA
// mode it only writes the lines it is given.

#include "gps/records/GarminPacket.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gpssim {

struct SPacket {
    int nID;
    std::vector<unsigned char> vbData;
};
using Transfer = std::vector<SPacket>;

// Ways to misbehave. Record numbers count the records of each download
// transfer from 0; faults of a record apply to its first sending only.
struct SSwitches {
    int nBadChecksumAt = -1;
    int nBrokenStuffingAt = -1;
    int nTruncatedAt = -1;
    int nRecordsCountDelta = 0;    // added to the count of every Records packet sent
    int nRecordsCountCommand = -1; // with the delta: only the download of this command (7, 3, 4, 6), -1 all
    int nSilenceAfter = -1;        // after this many records sent, answer nothing more
    int nPauseAt = -1;             // wait before sending this record
    double dPauseSeconds = 0;
    bool bPauseUntilNak = false;   // end the pause early at the host's first NAK
    int nNoAckFrom = -1;           // acknowledge none of the host's data packets from the n-th (from 0) on
    int nNakAt = -1;               // refuse the host's n-th data packet (from 0) once
    bool bPaced = false;           // write no faster than the baud rate
    unsigned nBaud = 9600;
    bool bMute = false;            // a port with nothing attached
};

class CReceiverSimulator {
public:
    CReceiverSimulator();
    ~CReceiverSimulator();
    CReceiverSimulator(CReceiverSimulator const&) = delete;
    CReceiverSimulator& operator=(CReceiverSimulator const&) = delete;

    // The unit: "product ID VERSION DESCRIPTION", "protocols P000 L001 A010
    // A100 D108 …", then its data (see tools/gpssim/README). False with a
    // message on a line it cannot read.
    bool LoadFixture(char const* p_szPath, std::string* p_pstrError);
    bool LoadFixtureText(std::string const& p_strText, std::string* p_pstrError);
    SSwitches& Switches() { return m_switches; }

    // Opens the pseudo-terminal and starts answering on a thread.
    bool Start();
    void Stop();
    std::string const& SlavePath() const { return m_strSlave; }
    // Runs the unit on the calling thread until Stop (for the program).
    void Run();

    // Mutes the running unit, or lets it speak again: a receiver switched
    // off and on, or its cable pulled and plugged back, while a host talks
    // to it. What the host sends meanwhile is read and dropped.
    void SetMuted(bool p_b);

    // NMEA mode: no Garmin protocol; WriteRaw puts bytes on the line as given.
    void SetNmea(bool p_b) { m_bNmea = p_b; }
    void WriteRaw(std::string const& p_str);

    // The unit without its line, for other transports: its Product Data
    // and Protocol Array; the Records packet, records and transfer complete
    // that answer a download command (empty for other commands), with the
    // Records count switch applied; and an upload the host sent, kept when
    // its count matches.
    Transfer ProductReply() const;
    Transfer DownloadFor(int p_nCommand);
    void TakeUpload(Transfer const& p_records, int p_nExpected);

    // What happened, for the tests.
    std::vector<Transfer> Waypoints();
    std::vector<Transfer> Routes();
    std::vector<Transfer> Tracks();
    int UploadsRefused();
    int UploadsKept();
    std::vector<int> NaksReceived();   // the ids the host's NAKs carried
    int ProductRequests();
    int StopPvtCommands();
    // Bytes written to and read from the line so far.
    long long BytesOut() const { return m_nBytesOut; }
    long long BytesIn() const { return m_nBytesIn; }
    // Frames the host sent, good or broken.
    long long FramesIn() const { return m_nFramesIn; }
    // How often the unit woke to look at its line: a unit that nobody asks
    // anything sleeps, whether a host holds the port open or not.
    long long Wakeups() const { return m_nWakeups; }

private:
    enum class ECategory { eWaypoints, eProximity, eRoutes, eTracks };
    void Loop();
    // Up to the time (without end when negative); true with a packet.
    bool Poll(int p_nMilliseconds, SPacket* p_pPacket);
    // Sleeps until the host writes, comes back after hanging up, the time
    // passes (without end when negative) or Stop or WriteRaw wakes it.
    void WaitForLine(int p_nMilliseconds);
    void Wake();
    void HandleHostPacket(SPacket const& p_packet);
    void CommitUpload();
    void SendRaw(std::vector<unsigned char> const& p_bytes);
    void SendUnacknowledged(int p_nID, std::vector<unsigned char> const& p_data);
    // The pause before a record, as the switches ask.
    void Pause();
    bool SendAndWait(int p_nID, std::vector<unsigned char> const& p_data, int p_iRecord);
    void Acknowledge(int p_nID, bool p_bNak);
    void SendProduct();
    void SendCategory(int p_nCommand, std::vector<Transfer> const& p_transfers);
    int CountDelta(int p_nCommand) const;
    void SendPvt();
    std::vector<Transfer>& Store(ECategory p_category);

    SSwitches m_switches;
    std::string m_strFormats[4];   // waypoint, proximity, route point, track point data types
    int m_nProductID = 0;
    int m_nSoftwareVersion = 0;
    std::string m_strDescription;
    std::vector<std::string> m_vstrProtocols;
    std::vector<Transfer> m_store[4];
    std::vector<SPacket> m_vPvt;
    size_t m_iPvt = 0;

    int m_nMaster = -1;
    std::string m_strSlave;
    int m_nWake = -1;       // an eventfd: Stop and WriteRaw
    int m_nOpenWatch = -1;  // inotify: a host opening the slave side
    bool m_bHungUp = false; // no host holds the slave side open
    std::atomic<long long> m_nWakeups{0};
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bNmea{false};
    std::atomic<bool> m_bMuted{false};
    std::atomic<long long> m_nBytesOut{0};
    std::atomic<long long> m_nBytesIn{0};
    std::atomic<long long> m_nFramesIn{0};
    std::mutex m_mutex;
    std::vector<unsigned char> m_vbInput;
    std::vector<unsigned char> m_vbRawOut;
    bool m_bSilent = false;
    bool m_bPvt = false;
    int m_nHostPackets = 0;
    int m_nRecordsSent = 0;

    // Upload in progress.
    bool m_bUploading = false;
    int m_nUploadExpected = 0;
    Transfer m_upload;
    int m_nRefused = 0;
    int m_nKept = 0;
    std::vector<int> m_vnNaks;
    int m_nProductRequests = 0;
    int m_nStopPvt = 0;
};

}  // namespace gpssim
