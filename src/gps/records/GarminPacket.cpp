/*
 * Builds and parses Garmin protocol messages. A base packet keeps a packet id and a payload byte
 * stream, with little-endian typed readers and writers. Those readers share the payload's
 * position, so fields must be read in the order they were written. The serial packet wraps the
 * payload in a DLE-stuffed, checksummed frame on output. On input it rebuilds the packet byte by
 * byte: Input removes the stuffing and the frame markers, and Accept steps through id, size, data
 * and checksum, keeping its state across calls. The USB packet writes and reads a 12-byte header
 * and may take its payload over several streams. The arrays own their packets and make packets of
 * their transport's kind.
 */
#include "gps/records/GarminPacket.h"

#include "geodesy/WorldPath.h"

#include <cstring>

// ---- Payload ----

CGarminPacketBase::CGarminPacketBase() : m_nPacketID(0)
{
    CGarminPacketBase::Clear();
}

CGarminPacketBase::~CGarminPacketBase() = default;

void CGarminPacketBase::Clear()
{
    m_bsPayload.Clear();
    m_nPacketID = 0;
}

void CGarminPacketBase::Assign(CGarminPacketBase& p_packet)
{
    // Copies only the payload and the id; the frame state of a serial packet and the type of a USB
    // packet stay as they were.
    m_bsPayload.Assign(&p_packet.m_bsPayload);
    m_nPacketID = p_packet.m_nPacketID;
}

void CGarminPacketBase::WriteByte(unsigned char p_b)
{
    m_bsPayload.Write(&p_b, 1);
}

void CGarminPacketBase::WriteShort(short p_n)
{
    m_bsPayload.WriteShort(p_n);
}

void CGarminPacketBase::WriteInteger(int p_n)
{
    m_bsPayload.WriteInteger(p_n);
}

void CGarminPacketBase::WriteFloat(float p_f)
{
    uint32_t n;
    // Copies the float's bits into an integer without changing them, so ReadFloat, which reads an
    // integer and copies its bits back, returns the same value.
    std::memcpy(&n, &p_f, 4);
    m_bsPayload.WriteInteger(static_cast<int>(n));
}

void CGarminPacketBase::WriteString(char const* p_sz)
{
    // A null pointer and an empty text both write just the single terminating 0 byte; "ab" writes
    // 'a', 'b', 0.
    if (p_sz)
        m_bsPayload.Write(p_sz, static_cast<int>(std::strlen(p_sz)));
    WriteByte(0);
}

void CGarminPacketBase::WriteData(void const* p_p, int p_nCount)
{
    // A zero or negative count writes nothing.
    if (p_nCount > 0)
        m_bsPayload.Write(p_p, p_nCount);
}

void CGarminPacketBase::WriteSemiCircles(CWorldPoint const& p_pt)
{
    // Latitude goes first and longitude second, the order ReadSemiCircles reads them back in.
    WriteInteger(p_pt.Latitude());
    WriteInteger(p_pt.Longitude());
}

int CGarminPacketBase::ReadData(void* p_p, int p_nCount)
{
    if (p_nCount <= 0)
        return 0;
    // The buffer is zeroed first, so any byte the payload cannot supply reads as 0, also when the
    // position is at or past the end and nothing is read at all.
    std::memset(p_p, 0, static_cast<size_t>(p_nCount));
    const int nPosition = m_bsPayload.Position();
    if (nPosition < 0 || nPosition >= m_bsPayload.GetSize())
        return 0;
    return m_bsPayload.Read(p_p, p_nCount);
}

unsigned char CGarminPacketBase::ReadByte()
{
    unsigned char b;
    ReadData(&b, 1);
    return b;
}

short CGarminPacketBase::ReadShort()
{
    unsigned char ab[2];
    ReadData(ab, 2);
    // The first byte is the low one: bytes 0x34, 0x12 give 0x1234.
    return static_cast<short>(ab[0] | (ab[1] << 8));
}

int CGarminPacketBase::ReadInteger()
{
    unsigned char ab[4];
    ReadData(ab, 4);
    // Bytes 0x01, 0x00, 0x00, 0x80 give 0x80000001, which reads back as a negative int.
    return static_cast<int>(static_cast<uint32_t>(ab[0]) | (static_cast<uint32_t>(ab[1]) << 8) |
                            (static_cast<uint32_t>(ab[2]) << 16) | (static_cast<uint32_t>(ab[3]) << 24));
}

float CGarminPacketBase::ReadFloat()
{
    const uint32_t n = static_cast<uint32_t>(ReadInteger());
    float f;
    std::memcpy(&f, &n, 4);
    return f;
}

double CGarminPacketBase::ReadDouble()
{
    // The low word comes first. Going through uint32_t keeps a negative int from sign-extending
    // into the upper 32 bits before the shift.
    const uint64_t nLow = static_cast<uint32_t>(ReadInteger());
    const uint64_t nHigh = static_cast<uint32_t>(ReadInteger());
    const uint64_t n = nLow | (nHigh << 32);
    double d;
    std::memcpy(&d, &n, 8);
    return d;
}

CAsciiString CGarminPacketBase::ReadString()
{
    const int nPosition = m_bsPayload.Position();
    const int nSize = m_bsPayload.GetSize();
    if (nPosition < 0 || nPosition >= nSize)
        return CAsciiString();
    const char* p = reinterpret_cast<const char*>(m_bsPayload.GetData()) + nPosition;
    // The search covers only the bytes that remain. For a payload "ab\0c" read from position 0,
    // the length is 2 and the position moves to 3. For "abc" with no NUL, the length is 3 and the
    // position moves to the end.
    const void* pNul = std::memchr(p, 0, static_cast<size_t>(nSize - nPosition));
    const int nLength = pNul ? static_cast<int>(static_cast<const char*>(pNul) - p) : nSize - nPosition;
    m_bsPayload.SetPosition(pNul ? nPosition + nLength + 1 : nSize);
    return CAsciiString(p, nLength);
}

void CGarminPacketBase::Skip(int p_nCount)
{
    m_bsPayload.Skip(p_nCount);
}

CWorldPoint CGarminPacketBase::ReadSemiCircles()
{
    const int nLatitude = ReadInteger();
    const int nLongitude = ReadInteger();
    CWorldPoint pt;
    pt.Set(nLatitude, nLongitude, 0, 0);
    return pt;
}

CWorldPoint CGarminPacketBase::ReadRadians()
{
    const double dLatitude = ReadDouble();
    const double dLongitude = ReadDouble();
    auto toSemiCircles = [](double p_d) {
        // Radians become degrees, and then semicircles, where 2^31 stands for 180 degrees. For
        // example, pi/2 gives 90 degrees, which gives 1073741824.
        return pathmath::Truncate(p_d * 180.0 / 3.1415926535 * (2147483648.0 / 180.0));
    };
    CWorldPoint pt;
    pt.Set(toSemiCircles(dLatitude), toSemiCircles(dLongitude), 0, 0);
    return pt;
}

// ---- Serial frame ----

CGarminPacket::CGarminPacket()
{
    // Resets the receive state as well as the payload, so a new packet starts by waiting for the
    // opening DLE.
    CGarminPacket::Clear();
}

void CGarminPacket::Clear()
{
    CGarminPacketBase::Clear();
    m_bEscapePending = false;
    m_bEndPending = false;
    m_nChecksum = 0;
    m_nState = eWaiting;
    m_nDataCount = 0;
    m_nSize = 0;
}

bool CGarminPacket::Output(CByteStream* p_pStream)
{
    const int nSize = m_bsPayload.GetSize();
    if (nSize > kMaxSerialPayload)
        return false;
    // Keeps the size that was sent.
    m_nSize = nSize;
    unsigned char* pData = m_bsPayload.GetData();
    std::vector<unsigned char> vb;
    // Worst case: every byte is doubled by stuffing, and the framing adds at most 9 bytes (opening
    // DLE, id, size and checksum, each possibly doubled, then DLE and ETX).
    vb.reserve(static_cast<size_t>(2 * nSize + 10));
    auto stuffed = [&vb](unsigned char p_b) {
        vb.push_back(p_b);
        // A DLE inside the frame is sent twice, so the receiver can tell it apart from the DLE
        // that opens or closes a frame.
        if (p_b == kDLE)
            vb.push_back(kDLE);
    };
    unsigned char nSum = 0;
    vb.push_back(kDLE);
    const unsigned char nID = static_cast<unsigned char>(m_nPacketID);
    stuffed(nID);
    stuffed(static_cast<unsigned char>(nSize));
    // The sum covers the id, the size and every data byte, modulo 256.
    nSum = static_cast<unsigned char>(nID + nSize);
    for (int i = 0; i < nSize; ++i) {
        stuffed(pData[i]);
        nSum = static_cast<unsigned char>(nSum + pData[i]);
    }
    // Sending the negated sum makes id + size + data + checksum come to 0 modulo 256. For example,
    // id 10 with data 5, 0 gives a sum of 17 and a checksum of 239. The checksum byte is stuffed
    // too if it equals DLE.
    stuffed(static_cast<unsigned char>(-nSum));
    vb.push_back(kDLE);
    // The closing DLE ETX pair is never stuffed.
    vb.push_back(kETX);
    p_pStream->Write(vb.data(), static_cast<int>(vb.size()));
    return true;
}

// One byte of the frame's inner part (id, size, data, checksum), stuffing
// already taken off.
bool CGarminPacket::Accept(unsigned char p_b)
{
    // Expects one byte per call, with stuffing already removed. It returns true when the packet
    // has become broken.
    switch (m_nState) {
    case eStartSeen:
        m_nPacketID = p_b;
        m_nChecksum = p_b;
        m_nState = eIdRead;
        break;
    case eIdRead:
        m_nSize = p_b;
        m_nChecksum = static_cast<unsigned char>(m_nChecksum + p_b);
        // A size of 0 goes straight to the checksum.
        m_nState = m_nSize == 0 ? eDataDone : eData;
        break;
    case eData:
        WriteByte(p_b);
        m_nChecksum = static_cast<unsigned char>(m_nChecksum + p_b);
        if (++m_nDataCount >= m_nSize)
            m_nState = eDataDone;
        break;
    case eDataDone:
        // The byte must equal the negated running sum for the checksum to count as good.
        m_nState = static_cast<unsigned char>(-m_nChecksum) == p_b ? eChecksumGood : eError;
        break;
    default:
        // Any other state marks the packet broken.
        m_nState = eError;
        break;
    }
    return m_nState == eError;
}

bool CGarminPacket::Input(CByteStream* p_pStream)
{
    // When the packet completes, the payload is rewound so reads start at its first data byte.
    // Once the packet is complete or broken, later calls consume nothing and return true.
    auto finished = [this]() {
        if (m_nState == eComplete)
            m_bsPayload.SetPosition(0);
        return m_nState == eComplete || m_nState == eError;
    };
    if (finished())
        return true;
    const unsigned char* pData = p_pStream->GetData();
    const int nSize = p_pStream->GetSize();
    int i = p_pStream->Position();
    // Reading starts at the stream's position; a negative position is read from 0.
    if (i < 0)
        i = 0;
    while (i < nSize) {
        const unsigned char b = pData[i++];
        // The previous call ended on an inner DLE that Accept has already taken. This first byte
        // must be its duplicate, and it is dropped.
        if (m_bEscapePending) {
            m_bEscapePending = false;
            if (b != kDLE)
                m_nState = eError;
        } else if (m_bEndPending) {
            m_bEndPending = false;
            m_nState = b == kETX ? eComplete : eError;
        } else if (m_nState == eWaiting) {
            // The frame must begin with DLE. Any other byte breaks the packet; there is no
            // skipping ahead to find a frame start.
            m_nState = b == kDLE ? eStartSeen : eError;
        } else if (m_nState == eChecksumGood) {
            // After a good checksum only DLE ETX may follow. When the buffer ends after the DLE,
            // m_bEndPending carries the wait into the next call.
            if (b != kDLE)
                m_nState = eError;
            else if (i < nSize)
                m_nState = pData[i++] == kETX ? eComplete : eError;
            else
                m_bEndPending = true;
        } else {
            // An inner DLE must come in a pair: 0x10 0x10 gives a single 0x10 to Accept, and a DLE
            // followed by any other byte breaks the packet.
            if (b == kDLE) {
                if (i < nSize) {
                    if (pData[i++] != kDLE)
                        m_nState = eError;
                } else {
                    m_bEscapePending = true;
                }
            }
            if (m_nState != eError)
                Accept(b);
        }
        if (m_nState == eComplete || m_nState == eError) {
            // The position stops just past the frame's last byte, so bytes that follow stay for
            // the next read.
            p_pStream->SetPosition(i);
            return finished();
        }
    }
    // Every byte was consumed without finishing the frame; the caller must call again with more
    // bytes.
    p_pStream->SetPosition(i);
    return false;
}

// ---- USB ----

void CGarminUSBPacket::SaveToByteStream(CByteStream* p_pStream)
{
    const int nSize = m_bsPayload.GetSize();
    // Header layout: byte 0 is the type, bytes 4-5 the id and bytes 8-11 the payload size, each
    // least significant byte first; the other bytes are 0.
    unsigned char ab[12] = {static_cast<unsigned char>(m_nPacketType), 0, 0, 0,
                            static_cast<unsigned char>(m_nPacketID), static_cast<unsigned char>(m_nPacketID >> 8), 0, 0,
                            static_cast<unsigned char>(nSize), static_cast<unsigned char>(nSize >> 8),
                            static_cast<unsigned char>(nSize >> 16), static_cast<unsigned char>(nSize >> 24)};
    p_pStream->Write(ab, 12);
    if (nSize > 0)
        p_pStream->Write(m_bsPayload.GetData(), nSize);
}

bool CGarminUSBPacket::LoadFromByteStream(CByteStream* p_pStream)
{
    m_bsPayload.Clear();
    unsigned char ab[12] = {};
    p_pStream->Read(ab, 12);
    m_nPacketType = ab[0];
    // Only byte 0 is used for the type and bytes 4-5 for the id; the other header bytes are
    // ignored.
    m_nPacketID = ab[4] | (ab[5] << 8);
    // Widened to long long so that a size with its top bit set stays positive.
    m_nRemaining = static_cast<long long>(ab[8]) | (static_cast<long long>(ab[9]) << 8) |
                   (static_cast<long long>(ab[10]) << 16) | (static_cast<long long>(ab[11]) << 24);
    return TakePayload(p_pStream);
}

bool CGarminUSBPacket::LoadMoreFromByteStream(CByteStream* p_pStream)
{
    return TakePayload(p_pStream);
}

bool CGarminUSBPacket::TakePayload(CByteStream* p_pStream)
{
    const long long nAvailable = p_pStream->GetSize() - p_pStream->Position();
    // Takes the smaller of what is available and what is still missing, never below 0. For
    // example, with 100 missing and 60 available, 60 are taken and the call returns false; a later
    // call with 50 available takes the remaining 40.
    const long long nTake = nAvailable < m_nRemaining ? (nAvailable > 0 ? nAvailable : 0) : m_nRemaining;
    if (nTake > 0) {
        m_bsPayload.Write(p_pStream->Current(), static_cast<int>(nTake));
        p_pStream->Skip(static_cast<int>(nTake));
        m_nRemaining -= nTake;
    }
    if (m_nRemaining > 0)
        return false;
    // Rewound so reads start at the payload's first byte.
    m_bsPayload.SetPosition(0);
    return true;
}

// ---- Arrays ----

CGarminPacketBaseArray::~CGarminPacketBaseArray()
{
    Clear();
}

CGarminPacketBase* CGarminPacketBaseArray::CreatePacket()
{
    // The base array makes no packets; the derived arrays make packets of their kind.
    return nullptr;
}

void CGarminPacketBaseArray::Clear()
{
    // Each packet is deleted through the virtual destructor, so packets of derived types are
    // destroyed in full.
    for (CGarminPacketBase* p : m_vp)
        delete p;
    m_vp.clear();
}

CGarminPacketBase* CGarminUSBPacketArray::CreatePacket()
{
    CGarminUSBPacket* pPacket = new CGarminUSBPacket;
    // Every packet this array makes gets type 20.
    pPacket->SetPacketType(20);
    return pPacket;
}
