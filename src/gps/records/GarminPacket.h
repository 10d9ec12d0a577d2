#pragma once
// One Garmin protocol message (a packet id and a payload) with the typed
// little-endian readers and writers the records are built with; the serial
// link's DLE/ETX frame with its resumable receive state machine; the USB
// packet with its 12-byte header; and owning packet lists that make packets
// of their transport's kind.

#include "foundation/AsciiString.h"
#include "foundation/ByteStream.h"
#include "geodesy/WorldPoint.h"

#include <vector>

// Bytes of the serial frame.
inline constexpr unsigned char kDLE = 0x10;
inline constexpr unsigned char kETX = 0x03;
// The frame's size field is one byte.
inline constexpr int kMaxSerialPayload = 255;

// Packet ids of the link and application protocols.
inline constexpr int kPidAck = 6;
inline constexpr int kPidCommand = 10;
inline constexpr int kPidXferComplete = 12;
inline constexpr int kPidProxWpt = 19;
inline constexpr int kPidNak = 21;
inline constexpr int kPidRecords = 27;
inline constexpr int kPidRteHdr = 29;
inline constexpr int kPidRteWpt = 30;
inline constexpr int kPidTrkData = 34;
inline constexpr int kPidWpt = 35;
inline constexpr int kPidPvt = 51;
inline constexpr int kPidRteLink = 98;
inline constexpr int kPidTrkHdr = 99;
inline constexpr int kPidProtocolArray = 253;
inline constexpr int kPidProductRequest = 254;
inline constexpr int kPidProductData = 255;

class CGarminPacketBase {
public:
    CGarminPacketBase();
    virtual void Clear();
    virtual ~CGarminPacketBase();
    virtual void Assign(CGarminPacketBase& p_packet);
    CGarminPacketBase(CGarminPacketBase const&) = delete;
    CGarminPacketBase& operator=(CGarminPacketBase const&) = delete;

    void SetPacketID(int p_nID) { m_nPacketID = p_nID; }
    int PacketID() const { return m_nPacketID; }
    CByteStream* Payload() { return &m_bsPayload; }
    int PayloadSize() const { return m_bsPayload.GetSize(); }

    void WriteByte(unsigned char p_b);
    void WriteShort(short p_n);
    void WriteInteger(int p_n);
    void WriteFloat(float p_f);
    void WriteString(char const* p_sz);
    void WriteData(void const* p_p, int p_nCount);
    void WriteSemiCircles(CWorldPoint const& p_pt);

    // Past the end of the payload the missing bytes read as 0.
    unsigned char ReadByte();
    short ReadShort();
    int ReadInteger();
    float ReadFloat();
    double ReadDouble();
    // Up to the next NUL, or to the end of the payload when none follows.
    CAsciiString ReadString();
    int ReadData(void* p_p, int p_nCount);
    void Skip(int p_nCount);
    CWorldPoint ReadSemiCircles();
    // Latitude then longitude in radians, as semicircles (clamped to int32).
    CWorldPoint ReadRadians();

protected:
    CByteStream m_bsPayload;
    int m_nPacketID;
};

// The serial link's frame.
class CGarminPacket : public CGarminPacketBase {
public:
    CGarminPacket();
    void Clear() override;

    // Receive states.
    enum : int { eWaiting = 0, eStartSeen, eIdRead, eData, eDataDone, eChecksumGood, eComplete, eError };

    int State() const { return m_nState; }
    bool IsAck() const { return m_nPacketID == kPidAck; }
    bool IsNak() const { return m_nPacketID == kPidNak; }

    // Appends the framed packet. A payload longer than the one-byte size
    // field can say is refused: nothing is written and the result is false.
    bool Output(CByteStream* p_pStream);
    // Consumes bytes at the stream's position; true when the packet is
    // complete (state 6) or broken (state 7), false when the bytes ran out
    // first (feed it more). Bytes after a complete frame stay unread.
    bool Input(CByteStream* p_pStream);

private:
    bool Accept(unsigned char p_b);

    bool m_bEscapePending;
    bool m_bEndPending;
    unsigned char m_nChecksum;
    int m_nState;
    int m_nDataCount;
    int m_nSize;
};

class CGarminUSBPacket : public CGarminPacketBase {
public:
    CGarminUSBPacket() : m_nPacketType(0), m_nRemaining(0) {}
    void SetPacketType(int p_n) { m_nPacketType = p_n; }
    int PacketType() const { return m_nPacketType; }

    void SaveToByteStream(CByteStream* p_pStream);
    // True when the whole payload was there; else the rest comes through
    // LoadMoreFromByteStream.
    bool LoadFromByteStream(CByteStream* p_pStream);
    bool LoadMoreFromByteStream(CByteStream* p_pStream);

private:
    bool TakePayload(CByteStream* p_pStream);

    int m_nPacketType;
    long long m_nRemaining;
};

// An owning list of packets of one transfer.
class CGarminPacketBaseArray {
public:
    CGarminPacketBaseArray() = default;
    virtual ~CGarminPacketBaseArray();
    virtual CGarminPacketBase* CreatePacket();
    CGarminPacketBaseArray(CGarminPacketBaseArray const&) = delete;
    CGarminPacketBaseArray& operator=(CGarminPacketBaseArray const&) = delete;

    // The array owns the packet from now on.
    void Add(CGarminPacketBase* p_pPacket) { m_vp.push_back(p_pPacket); }
    CGarminPacketBase* GetAt(int p_i) const { return m_vp.at(static_cast<size_t>(p_i)); }
    int GetSize() const { return static_cast<int>(m_vp.size()); }
    void Clear();

private:
    std::vector<CGarminPacketBase*> m_vp;
};

class CGarminPacketArray : public CGarminPacketBaseArray {
public:
    CGarminPacketBase* CreatePacket() override { return new CGarminPacket; }
};

class CGarminUSBPacketArray : public CGarminPacketBaseArray {
public:
    CGarminPacketBase* CreatePacket() override;
};
