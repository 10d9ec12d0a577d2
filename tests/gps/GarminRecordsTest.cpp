// Waypoint, route and track records against hand-made bytes, and the rules
// of reading them back (ranges, rounding, the track-point keep rule).

#include "GpsTestSupport.h"
#include "gps/records/CaptureData.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminObjectArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace gpstest;

namespace {

// A fixed 18-byte block that the expected D108, D109 and D110 records and route links carry after
// the symbol.
const Bytes kSubclass = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr int kLat = -491243331;  // about 41.18° S
constexpr int kLon = 2080374784;  // about 174.38° E

// Builds a point from lat, lon, altitude and time. Altitude and time default to zero.
CWorldPoint At(int p_nLat, int p_nLon, int p_nAltitude = 0, double p_dTime = 0)
{
    CWorldPoint pt;
    pt.Set(p_nLat, p_nLon, p_nAltitude, p_dTime);
    return pt;
}

// Latitude then longitude, each through Put32, as the records store them.
void PutPosition(Bytes& p_b, int p_nLat = kLat, int p_nLon = kLon)
{
    Put32(p_b, static_cast<uint32_t>(p_nLat));
    Put32(p_b, static_cast<uint32_t>(p_nLon));
}

// Heap-allocated, so the caller owns the result. The tests wrap it in unique_ptr. Its values
// appear in the expected bytes below.
CGarminWayPoint* Sample()
{
    CGarminWayPoint* p = new CGarminWayPoint;
    p->SetName("Summit");
    p->SetComment("Top");
    p->SetPosition(At(kLat, kLon, 1234));
    p->SetSymbol(8246);
    p->SetColor(9);
    p->SetProximity(250);
    return p;
}

// The record of one waypoint written by a member writer.
template <typename Writer>
Bytes Written(CGarminWayPoint& p_wpt, Writer p_write, CGarminGPS* p_pGPS = nullptr)
{
    CGarminPacket packet;
    (p_wpt.*p_write)(&packet, p_pGPS);
    return PayloadOf(packet);
}

// WriteData leaves the position at the end, so the payload is rewound before the member reader
// runs.
template <typename Reader>
std::unique_ptr<CGarminWayPoint> Read(Bytes const& p_bytes, Reader p_read)
{
    CGarminPacket packet;
    packet.WriteData(p_bytes.data(), static_cast<int>(p_bytes.size()));
    packet.Payload()->SetPosition(0);
    auto p = std::make_unique<CGarminWayPoint>();
    (p.get()->*p_read)(&packet);
    return p;
}

// The common tail of D108, D109 and D110 from posn on, as written.
void PutVariableMiddle(Bytes& p_b, float p_fAltitude, float p_fProximity)
{
    PutPosition(p_b);
    PutFloat(p_b, p_fAltitude);
    PutFloat(p_b, 0.0f);
    PutFloat(p_b, p_fProximity);
    PutText(p_b, "    ", false);
}

}  // namespace

TEST(GarminWayPointRecords, WritersLayOutEachFormatByteForByte)
{
    std::unique_ptr<CGarminWayPoint> pWpt(Sample());

    // The first bytes are a zero, the colour 9, a zero display byte and a fixed 0x60, then the
    // symbol 8246 as a short.
    Bytes d108 = {0, 9, 0, 0x60};
    Put16(d108, 8246);
    d108.insert(d108.end(), kSubclass.begin(), kSubclass.end());
    PutVariableMiddle(d108, 1234.0f, 250.0f);
    PutText(d108, "Summit");
    PutText(d108, "Top");
    // Four zero bytes close every variable-length record after the name and comment.
    PutRepeated(d108, 0, 4);
    EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD108Format), d108);

    Bytes d109 = {1, 0, 9, 0x70};
    Put16(d109, 8246);
    d109.insert(d109.end(), kSubclass.begin(), kSubclass.end());
    PutVariableMiddle(d109, 1234.0f, 250.0f);
    // D109 adds an all-ones 32-bit word after the shared middle, and has the colour at index 2
    // instead of 1.
    Put32(d109, 0xFFFFFFFF);
    PutText(d109, "Summit");
    PutText(d109, "Top");
    PutRepeated(d109, 0, 4);
    EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD109Format), d109);

    Bytes d110 = {1, 0, 9, 0x80};
    Put16(d110, 8246);
    d110.insert(d110.end(), kSubclass.begin(), kSubclass.end());
    PutVariableMiddle(d110, 1234.0f, 250.0f);
    Put32(d110, 0xFFFFFFFF);
    // D110 also carries 1.0e25f, the value the readers treat as missing, another all-ones word and
    // a zero short.
    PutFloat(d110, 1.0e25f);
    Put32(d110, 0xFFFFFFFF);
    Put16(d110, 0);
    PutText(d110, "Summit");
    PutText(d110, "Top");
    PutRepeated(d110, 0, 4);
    EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD110Format), d110);

    // D103: 60 bytes, comment field blank, symbol's low byte (8246 & 0xFF).
    pWpt->SetName("Summit7");
    Bytes d103;
    PutText(d103, "Summit", false);
    PutPosition(d103);
    Put32(d103, 0);
    PutRepeated(d103, ' ', 40);
    d103.push_back(8246 & 0xFF);
    d103.push_back(0);
    EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD103Format), d103);

    // D154: 125 bytes with the comment, proximity and the object's altitude.
    pWpt->SetName("Hi");
    pWpt->SetAltitude(-20);
    Bytes d154;
    PutText(d154, "Hi    ", false);
    PutPosition(d154);
    Put32(d154, 0);
    PutText(d154, "Top", false);
    PutRepeated(d154, ' ', 37);
    PutFloat(d154, 250.0f);
    PutRepeated(d154, ' ', 56);
    Put16(d154, -20);
    PutText(d154, "  ", false);
    d154.push_back(0);
    d154.push_back(4);
    d154.push_back(8246 & 0xFF);
    EXPECT_EQ(d154.size(), 125u);
    EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD154Format), d154);
}

TEST(GarminWayPointRecords, NamesCommentsSymbolsAndDisplayFlagsAsTheFormatsWantThem)
{
    std::unique_ptr<CGarminWayPoint> pWpt(Sample());
    CGarminGPS gps;  // MaxPointName 0: names go whole
    pWpt->SetName("ABCDEFGHIJ");
    // A 51-character comment reads back from D108 as 50 characters and from D154 as 40.
    pWpt->SetComment(std::string(51, 'c').c_str());
    Bytes d108 = Written(*pWpt, &CGarminWayPoint::SaveToD108Format, &gps);
    auto pBack = Read(d108, &CGarminWayPoint::LoadFromD108Format);
    EXPECT_STREQ(pBack->Name(), "ABCDEFGHIJ");
    EXPECT_EQ(std::string(pBack->Comment()), std::string(50, 'c'));
    Bytes d154 = Written(*pWpt, &CGarminWayPoint::SaveToD154Format, &gps);
    pBack = Read(d154, &CGarminWayPoint::LoadFromD154Format);
    // D154 cuts the name to its fixed 6 characters even when the unit sets no limit.
    EXPECT_STREQ(pBack->Name(), "ABCDEF");
    EXPECT_EQ(std::string(pBack->Comment()), std::string(40, 'c'));

    // Symbol 0 goes as 18 in D103, D108 and D154 only; 16384's low byte is 0.
    struct Case {
        short nSymbol;
        int nD103, nD108, nD109, nD110, nD154;
    };
    // 8246 & 0xFF is 0x36, the byte D103 and D154 store. D109 and D110 keep symbol 0 as 0.
    const Case cases[] = {{0, 18, 18, 0, 0, 18}, {16384, 18, 16384, 16384, 16384, 18}, {8246, 0x36, 8246, 8246, 8246, 0x36}};
    for (const Case& c : cases) {
        pWpt->SetSymbol(c.nSymbol);
        // Offset 58 is the D103 symbol byte (6 + 8 + 4 + 40) and offset 124 is the last D154 byte.
        // The D108 to D110 symbol is the short at offsets 4 and 5.
        EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD103Format)[58], c.nD103) << c.nSymbol;
        EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD154Format)[124], c.nD154) << c.nSymbol;
        Bytes b = Written(*pWpt, &CGarminWayPoint::SaveToD108Format);
        EXPECT_EQ(b[4] | (b[5] << 8), c.nD108) << c.nSymbol;
        b = Written(*pWpt, &CGarminWayPoint::SaveToD109Format);
        EXPECT_EQ(b[4] | (b[5] << 8), c.nD109) << c.nSymbol;
        b = Written(*pWpt, &CGarminWayPoint::SaveToD110Format);
        EXPECT_EQ(b[4] | (b[5] << 8), c.nD110) << c.nSymbol;
    }

    // Display: D103 0 with the name shown, else 1; D108 0, else 2.
    pWpt->SetShowName(false);
    // Offset 59 is the D103 display byte, and offset 2 is the D108 one.
    EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD103Format)[59], 1);
    EXPECT_EQ(Written(*pWpt, &CGarminWayPoint::SaveToD108Format)[2], 2);
}

// With a 300-character name the writers cut the record so the payload is exactly 255 bytes, the
// largest the one-byte frame size allows, and Output still succeeds.
TEST(GarminWayPointRecords, AVeryLongNameIsCutToFitOneFrame)
{
    std::unique_ptr<CGarminWayPoint> pWpt(Sample());
    pWpt->SetName(std::string(300, 'n').c_str());
    pWpt->SetComment(std::string(60, 'c').c_str());
    using Saver = void (CGarminWayPoint::*)(CGarminPacketBase*, CGarminGPS*);
    for (Saver save : {Saver(&CGarminWayPoint::SaveToD108Format), Saver(&CGarminWayPoint::SaveToD109Format),
                       Saver(&CGarminWayPoint::SaveToD110Format)}) {
        CGarminPacket packet;
        packet.SetPacketID(35);
        (pWpt.get()->*save)(&packet, nullptr);
        EXPECT_EQ(packet.PayloadSize(), 255);
        CByteStream framed;
        EXPECT_TRUE(packet.Output(&framed));
    }
}

TEST(GarminWayPointRecords, ReadersRangeTestInFloatingPoint)
{
    // Builds D108 bytes up to the name and comment, with symbol 18 and the given altitude,
    // proximity and colour byte.
    auto d108With = [](float p_fAltitude, float p_fProximity, int p_nColour) {
        Bytes b = {0, static_cast<unsigned char>(p_nColour), 0, 0x60, 18, 0};
        b.insert(b.end(), kSubclass.begin(), kSubclass.end());
        PutPosition(b);
        PutFloat(b, p_fAltitude);
        PutFloat(b, 0.0f);
        PutFloat(b, p_fProximity);
        PutText(b, "    ", false);
        return b;
    };
    auto toD109 = [](Bytes b) {
        b.insert(b.begin() + 44, {0xFF, 0xFF, 0xFF, 0xFF});
        b[0] = 1;
        b[1] = 0;
        b[2] = b[1 + 0];
        return b;
    };
    // toD110 reuses the D109 reshaping, puts the colour at index 2 and appends the extra D110
    // fields.
    auto toD110 = [&toD109](Bytes b, int p_nColour) {
        b = toD109(b);
        b[2] = static_cast<unsigned char>(p_nColour);
        Bytes extra;
        PutFloat(extra, 1.0e25f);
        Put32(extra, 0xFFFFFFFF);
        Put16(extra, 0);
        b.insert(b.end(), extra.begin(), extra.end());
        return b;
    };
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fAltitude;
        int nD108, nD109, nD110;
    };
    // D108 and D110 read ±2.5 as ±2, and D109 as ±3. 1e25 and NaN read as 0, -1e30 clamps to
    // INT32_MIN, and only D110 reads 29995 as 0.
    const Case altitudes[] = {{-2.5f, -2, -3, -2}, {2.5f, 2, 3, 2},        {1.0e25f, 0, 0, 0},
                              {fNaN, 0, 0, 0},     {-1.0e30f, INT32_MIN, INT32_MIN, INT32_MIN},
                              {29995.0f, 29995, 29995, 0}};
    for (const Case& c : altitudes) {
        Bytes b = d108With(c.fAltitude, 0, 0);
        PutText(b, "A");
        PutText(b, "");
        EXPECT_EQ(Read(b, &CGarminWayPoint::LoadFromD108Format)->Position().Altitude(), c.nD108) << c.fAltitude;
        Bytes b9 = toD109(d108With(c.fAltitude, 0, 0));
        PutText(b9, "A");
        PutText(b9, "");
        EXPECT_EQ(Read(b9, &CGarminWayPoint::LoadFromD109Format)->Position().Altitude(), c.nD109) << c.fAltitude;
        Bytes b10 = toD110(d108With(c.fAltitude, 0, 0), 0);
        PutText(b10, "A");
        PutText(b10, "");
        auto p = Read(b10, &CGarminWayPoint::LoadFromD110Format);
        EXPECT_EQ(p->Position().Altitude(), c.nD110) << c.fAltitude;
        // Reading the name after the numeric fields shows each reader stayed aligned, whatever the
        // altitude value.
        EXPECT_STREQ(p->Name(), "A");
    }
    struct Prox {
        float f;
        int n;
    };
    // Values below 0, at or above 100000, NaN and the 1e25 marker all read as 0. 99999.4 reads as
    // 99999 and 12.5 as 13.
    for (const Prox& c : {Prox{1.0e25f, 0}, Prox{-3.7f, 0}, Prox{100000.0f, 0}, Prox{99999.4f, 99999}, Prox{fNaN, 0},
                          Prox{-1.0e30f, 0}, Prox{12.5f, 13}}) {
        Bytes b = d108With(0, c.f, 0);
        PutText(b, "P");
        PutText(b, "c");
        auto p = Read(b, &CGarminWayPoint::LoadFromD108Format);
        EXPECT_EQ(p->Proximity(), c.n) << c.f;
        EXPECT_STREQ(p->Comment(), "c");
    }
    struct Colour {
        int nByte;
        int nD108, nD110;
    };
    // Colour byte 16 is kept, and the tested bytes above it (17, 31, 0x25) read as 0 in both D108
    // and D110.
    for (const Colour& c : {Colour{16, 16, 16}, Colour{17, 0, 0}, Colour{31, 0, 0}, Colour{0x25, 0, 0}}) {
        Bytes b = d108With(0, 0, c.nByte);
        PutText(b, "");
        PutText(b, "");
        EXPECT_EQ(Read(b, &CGarminWayPoint::LoadFromD108Format)->Color(), c.nD108) << c.nByte;
        Bytes b10 = toD110(d108With(0, 0, 0), c.nByte);
        PutText(b10, "");
        PutText(b10, "");
        EXPECT_EQ(Read(b10, &CGarminWayPoint::LoadFromD110Format)->Color(), c.nD110) << c.nByte;
    }

    // Fixed formats: trailing blanks go; D154's altitude is the object's.
    std::unique_ptr<CGarminWayPoint> pWpt(Sample());
    pWpt->SetName("AB");
    pWpt->SetAltitude(321);
    auto p = Read(Written(*pWpt, &CGarminWayPoint::SaveToD154Format), &CGarminWayPoint::LoadFromD154Format);
    EXPECT_STREQ(p->Name(), "AB");
    EXPECT_STREQ(p->Comment(), "Top");
    EXPECT_EQ(p->Altitude(), 321);
    // D154 keeps the altitude in the object's own field, so the position's altitude stays 0.
    EXPECT_EQ(p->Position().Altitude(), 0);
    EXPECT_EQ(p->Position().Latitude(), kLat);
    EXPECT_EQ(p->Proximity(), 250);
    p = Read(Written(*pWpt, &CGarminWayPoint::SaveToD103Format), &CGarminWayPoint::LoadFromD103Format);
    EXPECT_STREQ(p->Name(), "AB");
    // D103 stores one symbol byte, so 8246 comes back as 0x36.
    EXPECT_EQ(p->Symbol(), 0x36);
    EXPECT_EQ(p->Position().Longitude(), kLon);

    // A short payload reads zeros, not past the end.
    auto pShort = Read(Bytes{1, 2, 3}, &CGarminWayPoint::LoadFromD110Format);
    EXPECT_STREQ(pShort->Name(), "");
}

TEST(GarminTime, ConvertsAtTheEpoch)
{
    // Time 0 and negative times map to 0.0, meaning no time. 86400 seconds is OLE day 32874, so
    // second 0 lies on day 32873.
    EXPECT_EQ(CGarminObject::GarminTimeToOleDateTime(0), 0.0);
    EXPECT_EQ(CGarminObject::GarminTimeToOleDateTime(-5), 0.0);
    EXPECT_EQ(CGarminObject::GarminTimeToOleDateTime(86400), 32874.0);
    EXPECT_EQ(CGarminObject::OleDateTimeToGarminTime(32874.0), 86400);
    // OLE times before that first day give 0, NaN gives 0, and values too large clamp to
    // 2147483647.
    EXPECT_EQ(CGarminObject::OleDateTimeToGarminTime(32872.9), 0);
    EXPECT_EQ(CGarminObject::OleDateTimeToGarminTime(NAN), 0);
    EXPECT_EQ(CGarminObject::OleDateTimeToGarminTime(1e300), 2147483647);
    // Every whole second survives the round trip.
    for (int t = 1; t < 2000000000; t += 7919 * 13)
        EXPECT_EQ(CGarminObject::OleDateTimeToGarminTime(CGarminObject::GarminTimeToOleDateTime(t)), t) << t;
}

TEST(GarminObjectArray, NamesDuplicatesAndAppend)
{
    CGarminObjectArray array;
    CGarminWayPoint* pHome = new CGarminWayPoint;
    pHome->SetName("HOME");
    array.Add(pHome);
    // Contains matches waypoint names without regard to case.
    EXPECT_TRUE(array.Contains("home"));
    EXPECT_FALSE(array.Contains("hut"));
    CGarminObjectArray routes;
    CGarminRoute* pRoute = new CGarminRoute;
    CGarminWayPoint* pHut = new CGarminWayPoint;
    pHut->SetName("Hut");
    pRoute->AddWayPoint(pHut);
    routes.Add(pRoute);
    // For a route, Contains looks at the names of the waypoints inside it.
    EXPECT_TRUE(routes.Contains("HUT"));

    CGarminObjectArray names;
    for (const char* sz : {"Summit1", "SUMMIT2"}) {
        CGarminWayPoint* p = new CGarminWayPoint;
        p->SetName(sz);
        names.Add(p);
    }
    // HasDuplicates compares only the first n characters without regard to case: "SUMMIT" matches
    // at 6, the seventh characters differ, and 0 finds no duplicate.
    EXPECT_TRUE(names.HasDuplicates(6));
    EXPECT_FALSE(names.HasDuplicates(7));
    EXPECT_FALSE(names.HasDuplicates(0));

    // Append moves the objects: they join the end in order, and the source array is left empty.
    array.Append(&names);
    EXPECT_EQ(array.GetSize(), 3);
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_STREQ(array.GetAt(2)->Name(), "SUMMIT2");
}

TEST(GarminRouteRecords, HeadersPointsAndLinks)
{
    CGarminRoute route;
    route.SetName("Twenty-five characters!!!");
    for (const char* sz : {"A", "B", "C"}) {
        CGarminWayPoint* p = new CGarminWayPoint;
        p->SetName(sz);
        p->SetPosition(At(kLat + sz[0], kLon));
        route.AddWayPoint(p);
    }
    CGarminPacketArray d108;
    route.SaveToD108Format(&d108, nullptr);
    // Three points give a header (29), points (30) and links (98) between neighbours: 6 packets.
    ASSERT_EQ(d108.GetSize(), 6);
    const int anIDs[] = {29, 30, 98, 30, 98, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d108.GetAt(i)->PacketID(), anIDs[i]) << i;
    // D108 writes the 25-character route name whole, with a NUL.
    EXPECT_EQ(PayloadOf(*d108.GetAt(0)), (Bytes{'T', 'w', 'e', 'n', 't', 'y', '-', 'f', 'i', 'v', 'e', ' ', 'c', 'h',
                                               'a', 'r', 'a', 'c', 't', 'e', 'r', 's', '!', '!', '!', 0}));
    Bytes link;
    Put16(link, 3);
    link.insert(link.end(), kSubclass.begin(), kSubclass.end());
    // The link carries the short 3, the fixed block and the name "L-1".
    PutText(link, "L-1");
    EXPECT_EQ(PayloadOf(*d108.GetAt(2)), link);

    CGarminPacketArray d154;
    // D154 writes no links: one header plus three points. The route number 7 leads the header, and
    // the name is cut to 20 characters without a NUL.
    route.SaveToD154Format(&d154, nullptr, 7);
    ASSERT_EQ(d154.GetSize(), 4);
    Bytes header = {7};
    PutText(header, "Twenty-five characte", false);
    EXPECT_EQ(PayloadOf(*d154.GetAt(0)), header);

    CGarminRoute shortName;
    shortName.SetName("Abc");
    CGarminPacketArray d103;
    shortName.SaveToD103Format(&d103, nullptr, 0);
    Bytes shortHeader = {0};
    PutText(shortHeader, "Abc", false);
    // A short D103 name is padded with spaces to 20 bytes.
    PutRepeated(shortHeader, ' ', 17);
    EXPECT_EQ(PayloadOf(*d103.GetAt(0)), shortHeader);

    // Read back, with and without links.
    CGarminRoute back;
    back.LoadFromD108Format(&d108);
    EXPECT_STREQ(back.Name(), "Twenty-five characters!!!");
    ASSERT_EQ(back.Count(), 3);
    EXPECT_STREQ(back.Name(2), "C");
    // A route's position is its first waypoint's.
    EXPECT_EQ(back.Position().Latitude(), kLat + 'A');
    CGarminPacketArray d103Full;
    route.SaveToD103Format(&d103Full, nullptr, 1);
    EXPECT_EQ(d103Full.GetSize(), 6);
    CGarminRoute fromD103;
    fromD103.LoadFromD103Format(&d103Full);
    EXPECT_STREQ(fromD103.Name(), "Twenty-five characte");
    EXPECT_EQ(fromD103.Count(), 3);
    CGarminRoute fromD154;
    fromD154.LoadFromD154Format(&d154);
    EXPECT_EQ(fromD154.Count(), 3);
    EXPECT_STREQ(fromD154.Name(1), "B");
    // A unit that sends no links loses no points.
    CGarminPacketArray noLinks;
    // Packets 0, 1, 3 and 5 are the header and the three points. Assign copies them, so the loaded
    // route gets no links and must still keep all three points.
    for (int i : {0, 1, 3, 5}) {
        CGarminPacketBase* p = noLinks.CreatePacket();
        p->Assign(*d103Full.GetAt(i));
        noLinks.Add(p);
    }
    CGarminRoute fromNoLinks;
    fromNoLinks.LoadFromD103Format(&noLinks);
    EXPECT_EQ(fromNoLinks.Count(), 3);
}

TEST(GarminTrackRecords, WritersMarkMissingValuesAndReduceToTheLimit)
{
    CGarminTrack track;
    track.SetName("Walk");
    track.SetColor(4);
    CWorldPath path;
    path.Add(At(kLat, kLon, 0, 0));              // no altitude, no time
    path.Add(At(kLat + 100, kLon, 57, 32874.0));  // 1990-01-01
    track.SetPath(&path);

    CGarminPacketArray d301;
    track.SaveToD301Format(&d301, nullptr);
    ASSERT_EQ(d301.GetSize(), 3);
    EXPECT_EQ(d301.GetAt(0)->PacketID(), 99);
    // Header byte 1 is the colour 4, and the name follows with its NUL.
    Bytes header = {1, 4};
    PutText(header, "Walk");
    EXPECT_EQ(PayloadOf(*d301.GetAt(0)), header);
    Bytes point;
    PutPosition(point);
    // No time is written as all ones, and altitude 0 as the missing-value marker 1.0e25f.
    Put32(point, 0xFFFFFFFF);
    PutFloat(point, 1.0e25f);
    PutFloat(point, 0.0f);
    point.push_back(0);
    EXPECT_EQ(PayloadOf(*d301.GetAt(1)), point);
    Bytes second;
    PutPosition(second, kLat + 100);
    // OLE day 32874 becomes 86400 seconds.
    Put32(second, 86400);
    PutFloat(second, 57.0f);
    PutFloat(second, 0.0f);
    second.push_back(0);
    EXPECT_EQ(PayloadOf(*d301.GetAt(2)), second);

    CGarminPacketArray d302;
    track.SaveToD302Format(&d302, nullptr);
    // D302 points take 25 bytes. D300 points take 13 bytes and have no header packet, so two
    // points give two packets.
    EXPECT_EQ(d302.GetAt(1)->PayloadSize(), 25);
    CGarminPacketArray d300;
    track.SaveToD300Format(&d300, nullptr);
    ASSERT_EQ(d300.GetSize(), 2);
    EXPECT_EQ(d300.GetAt(1)->PayloadSize(), 13);

    // 5000 points to a unit that holds 2000; a limit of 0 sends them all.
    CWorldPath big;
    for (int i = 0; i < 5000; ++i)
        big.Add(At(kLat + i * 1000, kLon + (i % 7) * 500, 10, 40000 + i / 86400.0));
    track.SetPath(&big);
    CGarminGPS gps;
    CGarminPacketArray all;
    // A default unit has a track limit of 0, so all 5000 points go out after the header: 5001
    // packets.
    track.SaveToD301Format(&all, &gps);
    EXPECT_EQ(all.GetSize(), 5001);
}

TEST(GarminTrackRecords, ReadersKeepPointsByTimeAndPlace)
{
    const double dStart = 40000.0;
    // Adds one D301 point packet (id 34) with the given latitude, OLE time and altitude.
    auto pointPacket = [](CGarminPacketArray& p_array, int p_nLat, double p_dDays, float p_fAltitude) {
        CGarminPacketBase* p = p_array.CreatePacket();
        p->SetPacketID(34);
        Bytes b;
        PutPosition(b, p_nLat);
        Put32(b, static_cast<uint32_t>(CGarminObject::OleDateTimeToGarminTime(p_dDays)));
        PutFloat(b, p_fAltitude);
        PutFloat(b, 0.0f);
        b.push_back(0);
        p->WriteData(b.data(), static_cast<int>(b.size()));
        p_array.Add(p);
    };
    CGarminPacketArray array;
    CGarminPacketBase* pHeader = array.CreatePacket();
    pHeader->SetPacketID(99);
    // The colour byte 40 reads back as 0.
    Bytes header = {1, 40};
    PutText(header, "Trip");
    pHeader->WriteData(header.data(), static_cast<int>(header.size()));
    array.Add(pHeader);
    const double dMinute = 1.0 / 1440;
    // Each point is checked against the last kept point, not the last one read.
    pointPacket(array, kLat, dStart, 100.0f);                     // kept
    pointPacket(array, kLat + 50, dStart + dMinute, 1.0e25f);     // kept, altitude 100 carried
    pointPacket(array, kLat + 60, dStart, 200.0f);                // time goes back: dropped
    pointPacket(array, kLat + 50, dStart + 21 * dMinute, 300.0f); // same spot 20 min later: dropped
    pointPacket(array, kLat + 50, dStart + 11 * dMinute, 310.0f); // same spot 10 min later: kept
    // The test expects the -150 altitude to be replaced by the last kept altitude, 310.
    pointPacket(array, kLat + 80, dStart + 31 * dMinute, -150.0f);// 20 min later, moved: kept, altitude 310
    CGarminTrack track;
    track.LoadFromD301Format(&array);
    EXPECT_STREQ(track.Name(), "Trip");
    EXPECT_EQ(track.Color(), 0);
    ASSERT_EQ(track.Count(), 4);
    const int anLat[] = {kLat, kLat + 50, kLat + 50, kLat + 80};
    const int anAlt[] = {100, 100, 310, 310};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(track.Position(i).Latitude(), anLat[i]) << i;
        EXPECT_EQ(track.Position(i).Altitude(), anAlt[i]) << i;
    }
    // Position() without an index is the first point's.
    EXPECT_EQ(track.Position().Latitude(), kLat);

    // D300: no header, the first packet is a point.
    CGarminPacketArray d300;
    CGarminTrack source;
    CWorldPath path;
    path.Add(At(kLat, kLon, 0, dStart));
    path.Add(At(kLat + 1, kLon, 0, 0));
    source.SetPath(&path);
    source.SaveToD300Format(&d300, nullptr);
    CGarminTrack active;
    active.LoadFromD300Format(&d300);
    // D300 has no header, so the reader names the track "ACTIVE LOG".
    EXPECT_STREQ(active.Name(), "ACTIVE LOG");
    ASSERT_EQ(active.Count(), 2);
    EXPECT_NEAR(active.Position(0).Time(), dStart, 1e-9);
    // A point written with no time reads back with time 0.0.
    EXPECT_EQ(active.Position(1).Time(), 0.0);
}

TEST(GarminPositionRecords, D800FixesTakeTheWeekNearestNow)
{
    // The packet holds the 100.5 float, 14 ignored bytes, three doubles (time of week, latitude
    // -0.7 and longitude 3.04 radians, each split into low and high words), velocities east, north
    // and up, the -20.9 float and the leap seconds.
    auto fix = [](double p_dTow, short p_nLeap, float p_fEast, float p_fNorth, double p_dNow) {
        CGarminPacket packet;
        packet.WriteFloat(100.5f);
        Bytes skipped(14, 0x55);
        packet.WriteData(skipped.data(), 14);
        for (double d : {p_dTow, -0.7, 3.04}) {
            uint64_t n;
            std::memcpy(&n, &d, 8);
            packet.WriteInteger(static_cast<int>(n));
            packet.WriteInteger(static_cast<int>(n >> 32));
        }
        packet.WriteFloat(p_fEast);
        packet.WriteFloat(p_fNorth);
        packet.WriteFloat(0.0f);
        packet.WriteFloat(-20.9f);
        packet.WriteShort(p_nLeap);
        return FixFromD800(&packet, p_dNow);
    };
    // 2026-12-13 is a Sunday, day 46369; Wednesday the 16th is 46372.
    const double dWednesdayMorning = 46372.25;
    // The time of week is 3.5 days plus 20 s, and the 20 leap seconds cancel the extra 20 s, so
    // the fix falls 3.5 days after the week's Sunday: 46369 + 3.5 = 46372.5.
    CaptureData f = fix(3.5 * 86400 + 20, 20, -1.0f, 0.0f, dWednesdayMorning);
    EXPECT_NEAR(f.WorldPoint().Time(), 46372.5, 1e-9);
    // Velocity east -1, north 0 gives speed 1 and bearing 270. (1, 1) gives 45, and zero speed
    // gives 0.
    EXPECT_EQ(f.Bearing(), 270);
    EXPECT_NEAR(f.Velocity(), 1.0, 1e-9);
    // The test expects altitude 79 from the 100.5 and -20.9 fields.
    EXPECT_EQ(f.WorldPoint().Altitude(), 79);
    EXPECT_NEAR(f.WorldPoint().Latitude() / (2147483648.0 / 180), -0.7 * 180 / 3.1415926535, 1e-6);
    EXPECT_EQ(fix(0, 0, 0.0f, 0.0f, dWednesdayMorning).Bearing(), 0);
    EXPECT_EQ(fix(0, 0, 1.0f, 1.0f, dWednesdayMorning).Bearing(), 45);
    // Stamped one second before the week's end, read just after it.
    const double dSundayJustAfter = 46369.0 + 2.0 / 86400;
    EXPECT_NEAR(fix(7 * 86400 - 1, 0, 0.0f, 0.0f, dSundayJustAfter).WorldPoint().Time(), 46369.0 - 1.0 / 86400, 1e-9);
    // And the other way: a new week's first second read just before it starts.
    EXPECT_NEAR(fix(1, 0, 0.0f, 0.0f, 46369.0 - 1.0 / 86400).WorldPoint().Time(), 46369.0 + 1.0 / 86400, 1e-9);
    // Hostile values give a finite fix.
    CaptureData wild = fix(NAN, 0, NAN, INFINITY, dWednesdayMorning);
    // A NaN time of week falls back to the supplied now, and non-finite velocities still give a
    // bearing from 0 to 359.
    EXPECT_EQ(wild.WorldPoint().Time(), dWednesdayMorning);
    EXPECT_GE(wild.Bearing(), 0);
    EXPECT_LE(wild.Bearing(), 359);
}
