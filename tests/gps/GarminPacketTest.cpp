// Packets: typed payload fields, the serial frame both ways (stuffing,
// checksum, every split), and the USB header.

#include "GpsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace gpstest;

namespace {

// Builds a packet from an id and payload bytes and returns its full serial frame. EXPECT_TRUE on
// Output makes an oversized payload fail the calling test.
Bytes Framed(int p_nID, Bytes const& p_payload)
{
    CGarminPacket packet;
    packet.SetPacketID(p_nID);
    packet.WriteData(p_payload.data(), static_cast<int>(p_payload.size()));
    CByteStream out;
    EXPECT_TRUE(packet.Output(&out));
    return BytesOf(out);
}

// Feeds the bytes in the given pieces to one packet; the state it ends in.
int FeedInPieces(CGarminPacket& p_packet, Bytes const& p_bytes, std::vector<size_t> const& p_cuts)
{
    // Each cut is an end offset into the bytes. Equal cuts give an empty piece, and the total size
    // is appended so the last piece takes the rest.
    size_t nStart = 0;
    std::vector<size_t> cuts = p_cuts;
    cuts.push_back(p_bytes.size());
    for (size_t nEnd : cuts) {
        // Every piece goes through its own stream, so the packet must carry its parse state from
        // one Input call to the next.
        CByteStream piece;
        Fill(piece, Bytes(p_bytes.begin() + static_cast<long>(nStart), p_bytes.begin() + static_cast<long>(nEnd)));
        nStart = nEnd;
        // Returns the state as soon as Input reports the frame finished. -1 means no piece ever
        // finished it.
        if (p_packet.Input(&piece))
            return p_packet.State();
    }
    return -1;
}

}  // namespace

// Worked checksum for the first case: 0x06 + 0x02 + 0x0A + 0x00 = 0x12, and its two's-complement
// negation is 0xEE.
TEST(GarminPacket, FramesWithStuffingAndChecksum)
{
    // id, size, data, checksum; every 0x10 inside doubled, the ends not.
    EXPECT_EQ(Framed(6, {0x0A, 0x00}), (Bytes{0x10, 0x06, 0x02, 0x0A, 0x00, 0xEE, 0x10, 0x03}));
    // Both the id 0x10 and the data byte 0x10 are doubled. The checksum is -(0x10 + 0x01 + 0x10) =
    // -0x21 = 0xDF.
    EXPECT_EQ(Framed(0x10, {0x10}), (Bytes{0x10, 0x10, 0x10, 0x01, 0x10, 0x10, 0xDF, 0x10, 0x03}));
    // A checksum of 0x10: 0x0E + 0x01 + 0xE1 = 0xF0, negated 0x10.
    EXPECT_EQ(Framed(0x0E, {0xE1}), (Bytes{0x10, 0x0E, 0x01, 0xE1, 0x10, 0x10, 0x10, 0x03}));
    // An empty payload still has a size byte of 0. The checksum is -0xFE = 0x02.
    EXPECT_EQ(Framed(254, {}), (Bytes{0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}));
    // A size of 16 is stuffed too.
    Bytes sixteen(16, 0x01);
    Bytes framed = Framed(35, sixteen);
    // Bytes 2 and 3 are the doubled size byte 16 (0x10).
    EXPECT_EQ(framed[2], 0x10);
    EXPECT_EQ(framed[3], 0x10);

    // Longer than the one-byte size can say: refused, nothing written.
    CGarminPacket big;
    // The size field is one byte, so 255 is the largest payload that can be framed.
    Bytes payload(256, 0x41);
    big.WriteData(payload.data(), 256);
    CByteStream out;
    EXPECT_FALSE(big.Output(&out));
    // A refused Output leaves the stream empty instead of writing a partial frame.
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(GarminPacket, ReadsAFrameSplitAtEveryByte)
{
    // Stuffed id, size, data and checksum, so splits fall between the two
    // bytes of a pair and between the closing DLE and ETX.
    const Bytes payload = {0x10, 0x00, 0x03, 0x10, 0x10, 0x7F};
    // The payload contains DLE ETX and a DLE pair, which must be taken as data because they are
    // doubled.
    const Bytes frame = Framed(0x10, payload);
    // i and j both run to the frame length inclusive, so empty first, middle and last pieces are
    // covered for every pair of split points.
    for (size_t i = 0; i <= frame.size(); ++i) {
        for (size_t j = i; j <= frame.size(); ++j) {
            CGarminPacket packet;
            ASSERT_EQ(FeedInPieces(packet, frame, {i, j}), CGarminPacket::eComplete) << i << "," << j;
            EXPECT_EQ(packet.PacketID(), 0x10);
            EXPECT_EQ(PayloadOf(packet), payload);
            // A finished packet rewinds its payload so the caller reads fields from the start.
            EXPECT_EQ(packet.Payload()->Position(), 0);
        }
    }
    // One byte at a time.
    std::vector<size_t> cuts;
    // Cuts at 1 through size-1 make every piece a single byte.
    for (size_t i = 1; i < frame.size(); ++i)
        cuts.push_back(i);
    CGarminPacket packet;
    EXPECT_EQ(FeedInPieces(packet, frame, cuts), CGarminPacket::eComplete);
    EXPECT_EQ(PayloadOf(packet), payload);
}

TEST(GarminPacket, BrokenFramesEndInTheErrorState)
{
    const Bytes good = Framed(35, {0x01, 0x02});
    Bytes badChecksum = good;
    // Byte 5 is the checksum of this frame, -(0x23 + 0x02 + 0x01 + 0x02) = 0xD8, and flipping it
    // makes it wrong.
    badChecksum[5] ^= 0xFF;
    // After the size byte comes a DLE that is neither doubled nor followed by ETX.
    Bytes loneDle = {0x10, 0x23, 0x02, 0x10, 0x02};
    Bytes strayStart = good;
    // A byte before the opening DLE means the frame does not start with DLE.
    strayStart.insert(strayStart.begin(), 0x55);
    Bytes noEtx = good;
    // The closing DLE is followed by 0x04 instead of ETX.
    noEtx.back() = 0x04;
    // The size byte promises two data bytes, but DLE ETX arrives first.
    Bytes dleEtxInside = {0x10, 0x23, 0x02, 0x10, 0x03};
    for (Bytes const& b : {badChecksum, loneDle, strayStart, noEtx, dleEtxInside}) {
        // Every single split point must end in the error state, so the error does not depend on
        // how the bytes arrive.
        for (size_t nCut = 0; nCut <= b.size(); ++nCut) {
            CGarminPacket packet;
            EXPECT_EQ(FeedInPieces(packet, b, {nCut}), CGarminPacket::eError) << nCut;
        }
    }
    // A truncated frame asks for more.
    CGarminPacket packet;
    CByteStream piece;
    // Without its closing DLE ETX the frame is incomplete, and Input answers false to ask for more
    // bytes.
    Fill(piece, Bytes(good.begin(), good.end() - 2));
    EXPECT_FALSE(packet.Input(&piece));
}

TEST(GarminPacket, TwoFramesInOneStreamAndAnEmptyPayload)
{
    Bytes both = Framed(12, {});
    const Bytes second = Framed(27, {0x05, 0x00});
    both.insert(both.end(), second.begin(), second.end());
    CByteStream stream;
    Fill(stream, both);
    CGarminPacket first;
    ASSERT_TRUE(first.Input(&stream));
    EXPECT_EQ(first.State(), CGarminPacket::eComplete);
    EXPECT_EQ(first.PayloadSize(), 0);
    // The first frame is 6 bytes (DLE, id, size 0, checksum 0xF4, DLE, ETX). Input stops right
    // after its ETX and leaves the second frame in the stream.
    EXPECT_EQ(stream.Position(), 6);
    CGarminPacket next;
    ASSERT_TRUE(next.Input(&stream));
    EXPECT_EQ(next.PacketID(), 27);
    // The payload bytes 0x05, 0x00 read as the little-endian short 5.
    EXPECT_EQ(next.ReadShort(), 5);

    CGarminPacket ack, nak;
    // The test expects id 6 to report as an ack and id 21 as a nak, and neither as both.
    ack.SetPacketID(6);
    nak.SetPacketID(21);
    EXPECT_TRUE(ack.IsAck());
    EXPECT_FALSE(ack.IsNak());
    EXPECT_TRUE(nak.IsNak());
    EXPECT_FALSE(nak.IsAck());
}

TEST(GarminPacket, TypedFieldsAreLittleEndianAndShortPayloadsReadZero)
{
    CGarminPacketBase packet;
    packet.WriteByte(0xAB);
    packet.WriteShort(-2);
    packet.WriteInteger(0x01020304);
    packet.WriteFloat(1.5f);
    packet.WriteString("ab");
    // Little-endian layout: -2 is FE FF, 0x01020304 is 04 03 02 01, 1.5f is 0x3FC00000 stored as
    // 00 00 C0 3F, and the string keeps its NUL.
    EXPECT_EQ(PayloadOf(packet), (Bytes{0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F, 'a', 'b', 0}));
    packet.Payload()->SetPosition(0);
    EXPECT_EQ(packet.ReadByte(), 0xAB);
    EXPECT_EQ(packet.ReadShort(), -2);
    EXPECT_EQ(packet.ReadInteger(), 0x01020304);
    EXPECT_EQ(packet.ReadFloat(), 1.5f);
    EXPECT_STREQ(packet.ReadString(), "ab");
    // Reads past the end of the payload return zero instead of reading beyond it.
    EXPECT_EQ(packet.ReadInteger(), 0);
    EXPECT_EQ(packet.ReadDouble(), 0.0);

    // A text without NUL ends at the end of the payload.
    CGarminPacketBase unterminated;
    unterminated.WriteData("xyz", 3);
    unterminated.Payload()->SetPosition(0);
    EXPECT_STREQ(unterminated.ReadString(), "xyz");
    // Once the payload is used up, ReadString returns an empty string.
    EXPECT_STREQ(unterminated.ReadString(), "");

    // Radians: 90° north, 180° east and hostile values clamp.
    CGarminPacketBase radians;
    Bytes b;
    const double adValues[] = {3.1415926535 / 2, -3.1415926535 / 4, NAN, 1e300};
    // Each double is written as its raw bit pattern, low 32 bits first, to match the little-endian
    // reads of ReadRadians.
    for (double d : adValues) {
        uint64_t n;
        __builtin_memcpy(&n, &d, 8);
        Put32(b, static_cast<uint32_t>(n));
        Put32(b, static_cast<uint32_t>(n >> 32));
    }
    radians.WriteData(b.data(), static_cast<int>(b.size()));
    radians.Payload()->SetPosition(0);
    CWorldPoint pt = radians.ReadRadians();
    // Latitude is read first. 90 degrees at 2^31 units per 180 degrees is 2^30 = 1073741824, and
    // -45 degrees is -2^29 = -536870912.
    EXPECT_EQ(pt.Latitude(), 1073741824);
    EXPECT_EQ(pt.Longitude(), -536870912);
    pt = radians.ReadRadians();
    // NaN reads as 0, and 1e300 clamps to the largest int, 2147483647.
    EXPECT_EQ(pt.Latitude(), 0);
    EXPECT_EQ(pt.Longitude(), 2147483647);
}

TEST(GarminPacket, UsbPacketsWithTheirHeaderArriveInPieces)
{
    CGarminUSBPacket out;
    out.SetPacketType(20);
    out.SetPacketID(0x0123);
    out.WriteData("abcdef", 6);
    CByteStream stream;
    out.SaveToByteStream(&stream);
    const Bytes all = BytesOf(stream);
    // The 12-byte header: type in one byte plus three zeros, the 16-bit id 0x0123 as 23 01 plus
    // two zeros, then the 32-bit size 6.
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 12), (Bytes{20, 0, 0, 0, 0x23, 0x01, 0, 0, 6, 0, 0, 0}));

    CByteStream first, second, third;
    // The pieces are the header plus one payload byte, then two bytes, then the last three, so the
    // header and payload both arrive across calls.
    Fill(first, Bytes(all.begin(), all.begin() + 13));
    Fill(second, Bytes(all.begin() + 13, all.begin() + 15));
    Fill(third, Bytes(all.begin() + 15, all.end()));
    CGarminUSBPacket in;
    // LoadFromByteStream starts the packet and LoadMoreFromByteStream continues it. Each returns
    // true only once all 6 payload bytes are in.
    EXPECT_FALSE(in.LoadFromByteStream(&first));
    EXPECT_FALSE(in.LoadMoreFromByteStream(&second));
    EXPECT_TRUE(in.LoadMoreFromByteStream(&third));
    EXPECT_EQ(in.PacketID(), 0x0123);
    EXPECT_EQ(in.PacketType(), 20);
    // The payload has no NUL, so the string ends at the end of the payload.
    EXPECT_STREQ(in.ReadString(), "abcdef");

    CGarminUSBPacketArray array;
    // CreatePacket makes a packet of the array's own kind, with type 20, but does not add it. The
    // test owns it through unique_ptr, and the array stays empty.
    std::unique_ptr<CGarminPacketBase> pMade(array.CreatePacket());
    EXPECT_EQ(static_cast<CGarminUSBPacket*>(pMade.get())->PacketType(), 20);
    EXPECT_EQ(array.GetSize(), 0);
}
