// The receiver description looked up in a supported-receiver file.

#include "TestSupport.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminObjectArray.h"
#include "gps/records/GarminPacket.h"

#include <gtest/gtest.h>

namespace {

const std::string kFile = testsupport::Fixture("gps/protocols.xml");

}  // namespace

// Each block below parses the same supported-receiver file into a fresh CGarminGPS. A model is
// found by its id or by its description, and the description is matched without regard to case:
// "ALPHA unit" and "Alpha Unit" reach the same entry.
TEST(GarminGPS, LooksUpByIdThenDescriptionInFileOrder)
{
    CGarminGPS byCase;
    byCase.SetDescription("ALPHA unit");
    // ASSERT rather than EXPECT, because every later check reads limits and protocol lists that
    // exist only after a successful load.
    ASSERT_TRUE(byCase.GetProtocolsFromXML(kFile.c_str()));
    EXPECT_EQ(byCase.MaxPointName(), 6);
    EXPECT_EQ(byCase.MaxTrackPoints(), 2000);
    EXPECT_TRUE(byCase.Supported());
    // Protocol names are compared without regard to case, so "d108" finds D108 in the import list,
    // while the same entry's export list does not answer for D108.
    EXPECT_TRUE(byCase.ImportSupports("d108"));
    EXPECT_FALSE(byCase.ExportSupports("D108"));

    // The id names Beta, the description the earlier Alpha: Alpha wins.
    CGarminGPS both;
    both.SetID(200);
    both.SetDescription("Alpha Unit");
    // Both the id and the description match a model here, and the first match in file order
    // decides, so the limits are Alpha's: a name limit of 6.
    ASSERT_TRUE(both.GetProtocolsFromXML(kFile.c_str()));
    EXPECT_EQ(both.MaxPointName(), 6);

    // No export list: false, with the limits and the import list set.
    CGarminGPS beta;
    beta.SetID(200);
    EXPECT_FALSE(beta.GetProtocolsFromXML(kFile.c_str()));
    EXPECT_EQ(beta.MaxRouteName(), 12);
    EXPECT_TRUE(beta.ExtendedCharSet());
    EXPECT_FALSE(beta.CmtBug());
    // Supported() follows the model that was found, not the return value of the load, which was
    // false here.
    EXPECT_TRUE(beta.Supported());

    // Twice: each identifier twice, answers unchanged.
    CGarminGPS twice;
    twice.SetID(100);
    // A second load into the same object must not append to its lists: after two loads the import
    // list still holds 4 entries.
    EXPECT_TRUE(twice.GetProtocolsFromXML(kFile.c_str()));
    EXPECT_TRUE(twice.GetProtocolsFromXML(kFile.c_str()));
    EXPECT_EQ(twice.ImportProtocols().Count(), 4);
    EXPECT_TRUE(twice.ImportSupports("A100"));

    // An id that matches no entry leaves the object unsupported, and the load reports false.
    CGarminGPS unknown;
    unknown.SetID(999);
    EXPECT_FALSE(unknown.GetProtocolsFromXML(kFile.c_str()));
    EXPECT_FALSE(unknown.Supported());
    // An unknown receiver with no description matches no model.
    CGarminGPS empty;
    EXPECT_FALSE(empty.GetProtocolsFromXML(kFile.c_str()));

    // A missing path and a malformed document both make the load fail, even for an id the good
    // file knows.
    for (const std::string& strBad : {std::string("/nonexistent/file.xml"),
                                      testsupport::Fixture("xml/malformed/mismatched.xml")}) {
        CGarminGPS gps;
        gps.SetID(100);
        // Streaming the path names the input that failed in the test output.
        EXPECT_FALSE(gps.GetProtocolsFromXML(strBad.c_str())) << strBad;
    }
}

// Calls without a path read the file that ships with the program, which must list the simulated
// receivers used elsewhere.
TEST(GarminGPS, TheShippedFileDescribesTheSimulatedUnits)
{
    CGarminGPS gps;
    gps.SetID(32108);
    ASSERT_TRUE(gps.GetProtocolsFromXML());
    EXPECT_TRUE(gps.ImportSupports("A301"));
    EXPECT_TRUE(gps.ExportSupports("D108"));
    CGarminGPS d103;
    d103.SetDescription("orograf simulator d103");
    ASSERT_TRUE(d103.GetProtocolsFromXML());
    EXPECT_TRUE(d103.ImportSupports("A200"));
    CGarminGPS nmea;
    nmea.SetDescription("NMEA");
    // The return value is not checked here, because only the Supported flag and the empty transfer
    // lists matter.
    nmea.GetProtocolsFromXML();
    // Supported, so that live capture takes it, but with no transfer.
    EXPECT_TRUE(nmea.Supported());
    // None of the transfer protocols is offered in either direction for NMEA.
    for (const char* sz : {"A100", "A200", "A201", "A300", "A301", "A400"}) {
        EXPECT_FALSE(nmea.ImportSupports(sz)) << sz;
        EXPECT_FALSE(nmea.ExportSupports(sz)) << sz;
    }
}

TEST(GarminGPS, LimitsCutNamesAndTrackPoints)
{
    CGarminGPS gps;
    gps.SetID(100);
    // Id 100 loads a model whose name limit is 6, which the waypoint writer applies below.
    ASSERT_TRUE(gps.GetProtocolsFromXML(kFile.c_str()));
    CGarminWayPoint wpt;
    wpt.SetName("LongerName");
    CGarminPacket packet;
    wpt.SaveToD108Format(&packet, &gps);
    // Writing leaves the payload position at the end, so it is rewound before the reader starts.
    packet.Payload()->SetPosition(0);
    CGarminWayPoint back;
    back.LoadFromD108Format(&packet);
    // "LongerName" is cut to the model's 6 characters.
    EXPECT_STREQ(back.Name(), "Longer");

    CGarminTrack track;
    CWorldPath path;
    for (int i = 0; i < 5000; ++i) {
        CWorldPoint pt;
        // Latitude climbs 1000 units per point, longitude zigzags with period 7 so the points are
        // not all on one line, and times are one second apart (i / 86400 days).
        pt.Set(-490000000 + i * 1000, 2080000000 + (i % 7) * 500, 10, 40000 + i / 86400.0);
        path.Add(pt);
    }
    track.SetPath(&path);
    CGarminPacketArray array;
    // The writer reduces 5000 points to at most the unit's 2000 track points, plus one header
    // packet, hence the bound of 2001.
    track.SaveToD301Format(&array, &gps);
    EXPECT_LE(array.GetSize(), 2001);
    // The reduction must still keep more than half of the allowed points.
    EXPECT_GT(array.GetSize(), 1000);
    // Only the written packets are reduced: the track object keeps all 5000 points.
    EXPECT_EQ(track.Count(), 5000);
}
