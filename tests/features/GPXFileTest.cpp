// The GPX writer and reader: golden files with and without CmtBug, the round
// trip of every property, the reader's cases (names, elevations, times with
// fractions and zones, unplaced points, symbols, colours, proximity, feature
// extensions, duplicates) and the texts strict readers would refuse.
#include "ExchangeTestSupport.h"

#include "features/ExchangeFile.h"
#include "features/GPXFileParser.h"
#include "features/GPXFileWriter.h"
#include "foundation/SystemUtilities.h"
#include "foundation/ByteStream.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace exchangetest;

namespace {

// Builds a new three-feature collection on each call, so every test that writes it or reads it
// back starts from the same content. Index 0 is the track, 1 the route and 2 the point, which the
// round-trip test maps through {2, 1, 0}.
std::unique_ptr<CDatabaseObjectCollection> SampleFeatures()
{
    auto pCollection = NewCollection();
    // Collection order is track, route, point: the file puts points first.
    pCollection->Add(NewTimedTrack());
    pCollection->Add(NewNavigationRoute());
    pCollection->Add(NewFullPoint());
    return pCollection;
}

// Writes into an in-memory stream with no progress sink. A failed write is only recorded by
// EXPECT_TRUE, so the caller still gets whatever bytes the stream holds. The string is built from
// the data pointer and the size, so a zero byte in the output does not cut it short.
std::string WriteGpx(CDatabaseObjectCollection* p_pFeatures, bool p_bCmtBug)
{
    CByteStream stream;
    EXPECT_TRUE(CGPXFileWriter::WriteToStream(p_pFeatures, &stream, p_bCmtBug, nullptr));
    return std::string(reinterpret_cast<char const*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// ReadMemory reports failure by returning a non-empty error text, which is streamed into the
// expectation so a failure shows the parser's own message. The collection is returned even after
// an error, so each case's checks still run and report what was read.
std::unique_ptr<CDatabaseObjectCollection> ReadGpx(std::string const& p_strText, bool p_bCmtBug = false,
                                                   bool p_bSkipDuplicates = false)
{
    auto pCollection = NewCollection();
    CAsciiString strError = CGPXFileParser::ReadMemory(p_strText.data(), static_cast<int>(p_strText.size()),
                                                       p_bCmtBug, pCollection.get(), p_bSkipDuplicates);
    EXPECT_TRUE(strError.IsEmpty()) << static_cast<char const*>(strError);
    return pCollection;
}

// Wraps a body in an XML declaration without an encoding and a GPX 1.1 root in the default
// namespace, so each reader case only has to spell out its elements. An empty body gives an empty
// root element.
std::string Gpx(std::string const& p_strBody)
{
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\">" + p_strBody + "</gpx>";
}

}  // namespace

// Writes the same sample in both CmtBug modes and compares the result byte for byte with a fixture
// per mode.
TEST(GPXFile, WritesTheGoldenFiles)
{
    auto pFeatures = SampleFeatures();
    for (bool bCmtBug : {false, true}) {
        const std::string strName = bCmtBug ? "exchange/features-cmtbug.gpx" : "exchange/features.gpx";
        SCOPED_TRACE(strName);
        const std::string strWritten = WriteGpx(pFeatures.get(), bCmtBug);
        // When the environment variable is set, the fixture is overwritten first, so the
        // comparison below passes by construction and the new fixture has to be checked by hand.
        if (std::getenv("OROGRAF_WRITE_GOLDEN"))
            testsupport::WriteWholeFile(testsupport::Fixture(strName), strWritten);
        EXPECT_EQ(strWritten, testsupport::ReadWholeFile(testsupport::Fixture(strName)));
    }
}

TEST(GPXFile, AnEmptyCollectionWritesTheHeaderAndTheEnd)
{
    auto pFeatures = NewCollection();
    const std::string strWritten = WriteGpx(pFeatures.get(), false);
    // The index just past the first CRLF is where the second line starts, and the first line
    // includes its own CRLF.
    const size_t nSecondLine = strWritten.find("\r\n") + 2;
    EXPECT_EQ(strWritten.substr(0, nSecondLine), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    // The file ends with the closing tag and no line break after it, which is why the last nine
    // characters are the end of the start tag, CRLF, and "</gpx>".
    EXPECT_EQ(strWritten.substr(strWritten.size() - 9), ">\r\n</gpx>");
    // The next CRLF after the second line ends exactly where "</gpx>" begins, six characters from
    // the end. So an empty collection writes three lines: the declaration, the gpx start tag and
    // the end tag, with nothing between them.
    EXPECT_EQ(strWritten.find("\r\n", nSecondLine) + 2, strWritten.size() - 6);
}

TEST(GPXFile, RoundTripKeepsTheFeaturesProperties)
{
    auto pFeatures = SampleFeatures();
    auto pRead = ReadGpx(WriteGpx(pFeatures.get(), false));
    // All three features come back, and the file's order decides their indexes in the read
    // collection.
    ASSERT_EQ(pRead->Count(), 3);
    // In the file's order: point, route, track.
    const int aiOriginal[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        CUserFeature* pOriginal = FeatureAt(*pFeatures, aiOriginal[i]);
        CUserFeature* pCopy = FeatureAt(*pRead, i);
        SCOPED_TRACE(pOriginal->Name());
        ExpectSameProperties(pCopy, pOriginal);
        // Positions may differ by up to half a unit in the fifth decimal place, with 1e-9 of slack
        // for floating-point error, both for the root and for each path point.
        ExpectNear(pCopy->Root(), pOriginal->Root(), 0.5e-5 + 1e-9);
        ASSERT_EQ(pCopy->Path()->Count(), pOriginal->Path()->Count());
        for (int j = 0; j < pOriginal->Path()->Count(); ++j) {
            ExpectNear(pCopy->Path()->Item(j), pOriginal->Path()->Item(j), 0.5e-5 + 1e-9);
            // Times are compared only for the track and only through their UTC text form, not as
            // raw values.
            if (pOriginal->Type() == eFeatureTrack) {
                EXPECT_EQ(UtcText(pCopy->Path()->Item(j).Time()), UtcText(pOriginal->Path()->Item(j).Time()));
            }
        }
    }
    // The route is index 1 in the file's order. Its three navigation points must survive, and the
    // middle one must keep both its name and its short name.
    CDatabaseObjectCollection* pPoints = FeatureAt(*pRead, 1)->NavigationPoints();
    ASSERT_EQ(pPoints->Count(), 3);
    EXPECT_STREQ(FeatureAt(*pPoints, 1)->Name(), "Bridge");
    EXPECT_STREQ(FeatureAt(*pPoints, 1)->ShortName(), "BRIDGE");
}

// Each case's body is wrapped by Gpx, read with that case's CmtBug flag and checked by its own
// lambda. SCOPED_TRACE puts the case name on every failure inside the check.
TEST(GPXFile, ReaderCases)
{
    struct SCase {
        char const* szName;
        std::string strBody;
        bool bCmtBug;
        std::function<void(CDatabaseObjectCollection&)> fnCheck;
    };
    const std::string strHut = "<wpt lat=\"-41.2865\" lon=\"174.7762\"><ele>12</ele><name>HUT</name>"
                               "<desc>Upper hut</desc><cmt>Sleeps 6</cmt></wpt>";
    const SCase aCases[] = {
        {"names, description and altitude", strHut, false,
         [](CDatabaseObjectCollection& c) {
             // Without CmtBug, the name element becomes the short name, desc becomes the name and
             // cmt becomes the description. A point with no colour extension leaves FontColor at
             // kColorNotSet.
             ASSERT_EQ(c.Count(), 1);
             CUserFeature* p = FeatureAt(c, 0);
             EXPECT_EQ(p->Type(), eFeaturePlace);
             EXPECT_STREQ(p->ShortName(), "HUT");
             EXPECT_STREQ(p->Name(), "Upper hut");
             EXPECT_STREQ(p->Description(), "Sleeps 6");
             EXPECT_EQ(p->Root().Altitude(), 12);
             EXPECT_EQ(p->Root().Latitude(), Semicircles(-41.2865));
             EXPECT_EQ(p->FontColor(), kColorNotSet);
         }},
        {"CmtBug: the later of desc and cmt is the description", strHut, true,
         [](CDatabaseObjectCollection& c) {
             // With CmtBug, the name element's text is the name. The description comes from cmt
             // because cmt follows desc in strHut.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_STREQ(FeatureAt(c, 0)->Description(), "Sleeps 6");
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "HUT");
         }},
        {"lon before lat, elevation 12.7, multi-line name",
         "<wpt lon=\"174.7762\" lat=\"-41.2865\"><ele>12.7</ele><name>A\nB</name></wpt>", false,
         [](CDatabaseObjectCollection& c) {
             // The attribute order does not matter. An elevation of 12.7 reads as 12, not 13, so
             // the fraction is dropped. A line break inside the name is kept.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_EQ(FeatureAt(c, 0)->Root().Latitude(), Semicircles(-41.2865));
             EXPECT_EQ(FeatureAt(c, 0)->Root().Longitude(), Semicircles(174.7762));
             EXPECT_EQ(FeatureAt(c, 0)->Root().Altitude(), 12);
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "A\nB");
         }},
        {"unplaced points are left out and place nothing",
         "<wpt lat=\"-41\"><ele>99</ele><name>NOLON</name></wpt>"
         "<wpt lon=\"175\"><name>NOLAT</name></wpt>"
         "<wpt lat=\"95\" lon=\"175\"/><wpt lat=\"x\" lon=\"175\"/><wpt lat=\"nan\" lon=\"175\"/>"
         "<wpt lat=\"-42\" lon=\"174\"><name>OK</name></wpt>",
         false,
         [](CDatabaseObjectCollection& c) {
             // Five waypoints have no usable position: one lacks lon, one lacks lat, one has lat
             // 95, one is not a number and one is nan. Each is counted once. The 99 elevation of a
             // skipped point does not reach the next point, which reads altitude 0.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "OK");
             EXPECT_EQ(FeatureAt(c, 0)->Root().Latitude(), Semicircles(-42));
             EXPECT_EQ(FeatureAt(c, 0)->Root().Altitude(), 0);
             EXPECT_EQ(c.ImportNotes().nSkippedNoPosition, 5);
         }},
        {"track: two segments, times with fraction and zone, unplaced points skipped",
         "<trk><name>T</name><trkseg>"
         "<trkpt lat=\"-41\" lon=\"175\"><ele>5</ele><time>2009-05-01T21:14:07Z</time></trkpt>"
         "<trkpt lat=\"-41.1\"><ele>77</ele><time>2011-01-01T00:00:00Z</time></trkpt>"
         "<trkpt lat=\"-41.2\" lon=\"175.2\"><time>2009-05-01T21:14:07.250Z</time></trkpt></trkseg>"
         "<trkseg><trkpt lat=\"-41.3\" lon=\"175.3\"><time>2009-05-02T09:14:08+12:00</time></trkpt>"
         "<trkpt lat=\"-41.4\" lon=\"175.4\"><time>2009-05-01 21:14:09.000</time></trkpt>"
         "<trkpt lat=\"-41.5\" lon=\"175.5\"><time>yesterday</time></trkpt></trkseg></trk>",
         false,
         [](CDatabaseObjectCollection& c) {
             // A trk with no type extension reads as eFeatureRoute, and its two segments join into
             // one path. The point without lon is dropped with its ele 77 and its 2011 time,
             // leaving 5 of 6. Item 1 is therefore the -41.2 point, with altitude 0 and a time
             // 0.25 s after 21:14:07. Item 2's 09:14:08 at +12:00 is 21:14:08 UTC on the day
             // before. Item 3 has a space instead of T and no zone and reads as UTC. An unreadable
             // time gives 0 but keeps the point.
             ASSERT_EQ(c.Count(), 1);
             CUserFeature* p = FeatureAt(c, 0);
             EXPECT_EQ(p->Type(), eFeatureRoute);
             CWorldPath* pPath = p->Path();
             ASSERT_EQ(pPath->Count(), 5);
             EXPECT_EQ(p->Root().Latitude(), Semicircles(-41));
             EXPECT_EQ(pPath->Item(0).Altitude(), 5);
             EXPECT_EQ(pPath->Item(0).Time(), Day(2009, 5, 1, 21, 14, 7));
             EXPECT_EQ(pPath->Item(1).Latitude(), Semicircles(-41.2));
             EXPECT_EQ(pPath->Item(1).Altitude(), 0);
             EXPECT_NEAR((pPath->Item(1).Time() - Day(2009, 5, 1, 21, 14, 7)) * 86400, 0.25, 1e-6);
             EXPECT_NEAR((pPath->Item(2).Time() - Day(2009, 5, 1, 21, 14, 8)) * 86400, 0, 1e-6);
             EXPECT_EQ(pPath->Item(3).Time(), Day(2009, 5, 1, 21, 14, 9));
             EXPECT_EQ(pPath->Item(4).Time(), 0);
         }},
        {"a track with no placed point is left out, its type extension counts",
         "<trk><name>EMPTY</name><trkseg><trkpt/></trkseg></trk>"
         "<trk><extensions><type xmlns=\"Tarnwick\">Track</type><root xmlns=\"Tarnwick\" lat=\"-40\" "
         "lon=\"170\"><ele>3</ele></root></extensions><trkseg><trkpt lat=\"-41\" lon=\"171\"/></trkseg></trk>",
         false,
         [](CDatabaseObjectCollection& c) {
             // The first trk has only an attribute-less point, so it is skipped and counted once.
             // The second takes its type from the extension and its root from the root extension
             // (-40, altitude 3), not from its first track point at -41.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_EQ(c.ImportNotes().nSkippedNoPosition, 1);
             EXPECT_EQ(FeatureAt(c, 0)->Type(), eFeatureTrack);
             EXPECT_EQ(FeatureAt(c, 0)->Root().Latitude(), Semicircles(-40));
             EXPECT_EQ(FeatureAt(c, 0)->Root().Altitude(), 3);
         }},
        {"route: root from the first placed route point; unplaced points and a route without points left out",
         "<rte><name>R</name><rtept lon=\"1\"><name>BAD</name></rtept>"
         "<rtept lat=\"-40.5\" lon=\"175.5\"><ele>40</ele><name>A</name></rtept>"
         "<rtept lat=\"-40.6\" lon=\"175.6\"><name>B</name></rtept></rte><rte><name>NONE</name></rte>",
         false,
         [](CDatabaseObjectCollection& c) {
             // The route point without lat and the route with no points are the two skips. A route
             // point's name element becomes its short name and leaves its name empty. The path
             // holds one entry per placed point, and the root is the first placed point, A.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_EQ(c.ImportNotes().nSkippedNoPosition, 2);
             CUserFeature* p = FeatureAt(c, 0);
             EXPECT_EQ(p->Type(), eFeatureNavigationRoute);
             ASSERT_EQ(p->NavigationPoints()->Count(), 2);
             EXPECT_STREQ(FeatureAt(*p->NavigationPoints(), 0)->Name(), "");
             EXPECT_STREQ(FeatureAt(*p->NavigationPoints(), 0)->ShortName(), "A");
             EXPECT_EQ(p->Path()->Count(), 2);
             EXPECT_EQ(p->Root().Latitude(), Semicircles(-40.5));
             EXPECT_EQ(p->Root().Altitude(), 40);
         }},
        {"symbols, colours, proximity and feature extensions",
         std::string("<wpt lat=\"1\" lon=\"2\"><sym>") + agsSymbols[7].szName + "</sym><extensions>"
         "<gpxx:WaypointExtension><gpxx:Proximity>99.6</gpxx:Proximity></gpxx:WaypointExtension>"
         "<GROUP1>g one</GROUP1><NoSuchProperty>x</NoSuchProperty></extensions></wpt>"
         "<wpt lat=\"1\" lon=\"2\"><sym>NoSuchSymbol</sym><extensions><gpxx:WaypointExtension>"
         "<gpxx:Proximity>nan</gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>"
         "<wpt lat=\"1\" lon=\"2\"><extensions><gpxx:WaypointExtension>"
         "<gpxx:Proximity>1e300</gpxx:Proximity></gpxx:WaypointExtension></extensions></wpt>"
         "<trk><extensions><gpxx:TrackExtension><gpxx:DisplayColor>DarkRed</gpxx:DisplayColor>"
         "</gpxx:TrackExtension></extensions><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"
         "<trk><extensions><gpxtrx:TrackExtension><gpxtrx:DisplayColor>Purple</gpxtrx:DisplayColor>"
         "</gpxtrx:TrackExtension></extensions><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>",
         false,
         [](CDatabaseObjectCollection& c) {
             // A symbol name found in agsSymbols gives that entry's code. A proximity of 99.6
             // reads as 100, so it is rounded to the nearest unit. GROUP1 sets Group1, and an
             // unknown element is ignored without an error. An unknown symbol reads as 0, and a
             // nan or 1e300 proximity reads as 0. The DisplayColor under the gpxx prefix gives
             // DarkRed, while the one under the gpxtrx prefix ends as eGPSColorBlack.
             ASSERT_EQ(c.Count(), 5);
             EXPECT_EQ(FeatureAt(c, 0)->Symbol(), agsSymbols[7].nCode);
             EXPECT_EQ(FeatureAt(c, 0)->GPSProximity(), 100);
             EXPECT_STREQ(FeatureAt(c, 0)->Group1(), "g one");
             EXPECT_EQ(FeatureAt(c, 1)->Symbol(), 0);
             EXPECT_EQ(FeatureAt(c, 1)->GPSProximity(), 0);
             EXPECT_EQ(FeatureAt(c, 2)->GPSProximity(), 0);
             EXPECT_EQ(FeatureAt(c, 3)->GPSColor(), eGPSColorDarkRed);
             EXPECT_EQ(FeatureAt(c, 4)->GPSColor(), eGPSColorBlack);
         }},
        {"a non-GPX document gives nothing", "", false,
         [](CDatabaseObjectCollection& c) { EXPECT_EQ(c.Count(), 0); }},
    };
    // Every case goes through ReadGpx, so any case whose read returns an error also fails, even if
    // its check passes.
    for (SCase const& c : aCases) {
        SCOPED_TRACE(c.szName);
        auto pRead = ReadGpx(Gpx(c.strBody), c.bCmtBug);
        c.fnCheck(*pRead);
    }
}

TEST(GPXFile, TextsReferencesAndTimesAreReadAsWritten)
{
    struct SCase {
        char const* szName;
        std::string strBody;
        std::function<void(CDatabaseObjectCollection&)> fnCheck;
    };
    const SCase aCases[] = {
        {"character references are the characters they name, in UTF-8",
         "<wpt lat=\"-39\" lon=\"174\"><name>P&#257;tea &#8217;s hut</name><desc>Caf&#233; &#x1F3D5; camp</desc>"
         "<cmt>&#65;</cmt></wpt>",
         [](CDatabaseObjectCollection& c) {
             // Decimal and hexadecimal references, including one above U+FFFF, come out as UTF-8
             // bytes. bTextConverted stays false because the reader had no non-UTF-8 text to
             // convert.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_STREQ(FeatureAt(c, 0)->ShortName(), "P\xC4\x81tea \xE2\x80\x99s hut");
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "Caf\xC3\xA9 \xF0\x9F\x8F\x95 camp");
             EXPECT_STREQ(FeatureAt(c, 0)->Description(), "A");
             EXPECT_FALSE(c.ImportNotes().bTextConverted);
         }},
        {"a reference beside raw UTF-8 keeps the text UTF-8",
         "<wpt lat=\"-39\" lon=\"174\"><name>M\xC4\x81ori &#233;</name></wpt>",
         [](CDatabaseObjectCollection& c) {
             // Raw UTF-8 bytes next to a reference are kept as they are and not taken for a
             // single-byte encoding, so no conversion is flagged.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "M\xC4\x81ori \xC3\xA9");
             EXPECT_FALSE(c.ImportNotes().bTextConverted);
         }},
        {"texts split by CDATA, comments and processing instructions are read whole",
         "<wpt lat=\"-39\" lon=\"174\"><ele>1<!-- c -->2</ele><name>Hut &amp; <![CDATA[Bivvy]]></name>"
         "<cmt>Hut <!-- c --> Bivvy</cmt><desc>Long<?pi x?> name</desc></wpt>"
         "<trk><name>Hut<?pi x?>s</name><trkseg><trkpt lat=\"-41\" lon=\"175\"><ele>3<![CDATA[4]]></ele>"
         "<time>2009-05-01T21:<!-- -->14:07Z</time></trkpt></trkseg></trk>",
         [](CDatabaseObjectCollection& c) {
             // Comments and processing instructions are dropped, and the text on both sides is
             // joined: "1<!-- c -->2" reads as 12, and the track's ele reads as 34 from its CDATA
             // part. CDATA content joins the entity text, giving "Hut & Bivvy". The spaces around
             // a dropped comment both stay, giving two spaces. A time split by a comment still
             // parses.
             ASSERT_EQ(c.Count(), 2);
             CUserFeature* pPoint = FeatureAt(c, 0);
             EXPECT_EQ(pPoint->Root().Altitude(), 12);
             EXPECT_STREQ(pPoint->ShortName(), "Hut & Bivvy");
             EXPECT_STREQ(pPoint->Description(), "Hut  Bivvy");
             EXPECT_STREQ(pPoint->Name(), "Long name");
             CUserFeature* pTrack = FeatureAt(c, 1);
             EXPECT_STREQ(pTrack->ShortName(), "Huts");
             ASSERT_EQ(pTrack->Path()->Count(), 1);
             EXPECT_EQ(pTrack->Path()->Item(0).Altitude(), 34);
             EXPECT_EQ(pTrack->Path()->Item(0).Time(), Day(2009, 5, 1, 21, 14, 7));
         }},
        {"a coordinate with characters after its number is no position",
         "<wpt lat=\"-41,5\" lon=\"174.5\"><name>COMMA</name></wpt><wpt lat=\"-41.5\" lon=\"174.5 E\"/>"
         "<wpt lat=\" -41.5 \" lon=\"174.5\"><name>OK</name></wpt>"
         "<trk><name>T</name><trkseg><trkpt lat=\"-41.5x\" lon=\"175\"/><trkpt lat=\"-41\" lon=\"175\"/>"
         "</trkseg></trk>",
         [](CDatabaseObjectCollection& c) {
             // A comma decimal and a trailing " E" make the coordinate unreadable, while spaces
             // around the number are accepted. The bad track point counts in nSkippedTrackPoints,
             // not in nSkippedNoPosition, which therefore holds only the two waypoints.
             ASSERT_EQ(c.Count(), 2);
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "OK");
             EXPECT_EQ(FeatureAt(c, 0)->Root().Latitude(), Semicircles(-41.5));
             EXPECT_EQ(c.ImportNotes().nSkippedNoPosition, 2);
             EXPECT_EQ(c.ImportNotes().nSkippedTrackPoints, 1);
             EXPECT_EQ(FeatureAt(c, 1)->Path()->Count(), 1);
         }},
        {"a coordinate in hexadecimal, as infinity or with an exponent is no position",
         "<wpt lat=\"-0x29\" lon=\"174.5\"><name>HEX</name></wpt><wpt lat=\"-41.5\" lon=\"0xAE\"/>"
         "<wpt lat=\"-41.5\" lon=\"inf\"/><wpt lat=\"-4.15e1\" lon=\"174.5\"/>"
         "<wpt lat=\"+41.5\" lon=\"174.\"><name>OK</name></wpt>"
         "<rte><name>R</name><rtept lat=\"-0x29\" lon=\"174\"/><rtept lat=\"-41\" lon=\"174\"/></rte>"
         "<trk><name>T</name><trkseg><trkpt lat=\"0X29\" lon=\"175\"/><trkpt lat=\"-41\" lon=\".5\"/>"
         "</trkseg></trk>",
         [](CDatabaseObjectCollection& c) {
             // The skipped positions are four waypoints (hex, hex, inf and exponent) and one route
             // point, which makes 5. The track's hex point goes into the separate track-point
             // count. A leading '+', a trailing dot ("174.") and a leading dot (".5") are all
             // accepted.
             ASSERT_EQ(c.Count(), 3);
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "OK");
             EXPECT_EQ(FeatureAt(c, 0)->Root().Latitude(), Semicircles(41.5));
             EXPECT_EQ(FeatureAt(c, 0)->Root().Longitude(), Semicircles(174));
             EXPECT_EQ(c.ImportNotes().nSkippedNoPosition, 5);
             EXPECT_EQ(FeatureAt(c, 1)->NavigationPoints()->Count(), 1);
             EXPECT_EQ(c.ImportNotes().nSkippedTrackPoints, 1);
             ASSERT_EQ(FeatureAt(c, 2)->Path()->Count(), 1);
             EXPECT_EQ(FeatureAt(c, 2)->Path()->Item(0).Longitude(), Semicircles(0.5));
         }},
        {"a character reference with any number of leading zeros",
         "<wpt lat=\"-39\" lon=\"174\"><name>&#000000000000000000072;ut</name>"
         "<desc>&#x00000000000000000000101;</desc></wpt>",
         [](CDatabaseObjectCollection& c) {
             // The number of digits is not limited, so a long run of leading zeros still gives the
             // character: decimal 72 gives the 'H' of "Hut", and the hexadecimal reference gives
             // the two UTF-8 bytes shown.
             ASSERT_EQ(c.Count(), 1);
             EXPECT_STREQ(FeatureAt(c, 0)->ShortName(), "Hut");
             EXPECT_STREQ(FeatureAt(c, 0)->Name(), "\xC4\x81");
         }},
        {"a time without seconds, and 24:00:00 as the next day's midnight",
         "<trk><name>T</name><trkseg><trkpt lat=\"-41\" lon=\"175\"><time>2009-05-01T21:14Z</time></trkpt>"
         "<trkpt lat=\"-41\" lon=\"175\"><time>2009-05-01T24:00:00Z</time></trkpt>"
         "<trkpt lat=\"-41\" lon=\"175\"><time>2009-05-01T09:14+12:00</time></trkpt>"
         "<trkpt lat=\"-41\" lon=\"175\"><time>2009-12-31T24:00:00Z</time></trkpt>"
         "<trkpt lat=\"-41\" lon=\"175\"><time>2009-05-01T24:00:01Z</time></trkpt>"
         "<trkpt lat=\"-41\" lon=\"175\"><time>2009-05-01T21:14:60Z</time></trkpt></trkseg></trk>",
         [](CDatabaseObjectCollection& c) {
             // A time without seconds reads with seconds 0. 24:00:00 becomes midnight of the next
             // day, and on 31 December it rolls into the next year. 09:14+12:00 becomes 21:14 UTC
             // on the day before. 24:00:01 and a seconds field of 60 are rejected and give time 0,
             // but all six points stay in the path.
             ASSERT_EQ(c.Count(), 1);
             CWorldPath* pPath = FeatureAt(c, 0)->Path();
             ASSERT_EQ(pPath->Count(), 6);
             EXPECT_EQ(pPath->Item(0).Time(), Day(2009, 5, 1, 21, 14, 0));
             EXPECT_EQ(pPath->Item(1).Time(), Day(2009, 5, 2, 0, 0, 0));
             EXPECT_EQ(pPath->Item(2).Time(), Day(2009, 4, 30, 21, 14, 0));
             EXPECT_EQ(pPath->Item(3).Time(), Day(2010, 1, 1, 0, 0, 0));
             EXPECT_EQ(pPath->Item(4).Time(), 0);
             EXPECT_EQ(pPath->Item(5).Time(), 0);
         }},
    };
    for (SCase const& c : aCases) {
        SCOPED_TRACE(c.szName);
        auto pRead = ReadGpx(Gpx(c.strBody));
        c.fnCheck(*pRead);
    }
    // A reference to a character XML forbids makes the file malformed.
    auto pCollection = NewCollection();
    // ReadMemory is called directly here because an error is expected, and ReadGpx would record it
    // as a failure.
    const std::string strBad = Gpx("<wpt lat=\"-39\" lon=\"174\"><name>P&#1;tea</name></wpt>");
    EXPECT_STREQ(CGPXFileParser::ReadMemory(strBad.data(), static_cast<int>(strBad.size()), false, pCollection.get(),
                                            false),
                 "Invalid xml document - Invalid character reference &#1;");
    // After the error the collection holds no feature, not even the waypoint that contains the bad
    // reference.
    EXPECT_EQ(pCollection->Count(), 0);
}

TEST(GPXFile, NamesInWindows1252BecomeUtf8AndStayTheSameOnARoundTrip)
{
    // As older devices write them, in a file that declares UTF-8.
    const std::string strText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"t\">"
        "<wpt lat=\"-41\" lon=\"174\"><name>Caf\xE9</name><desc>Caf\xE9 M\xE4ori</desc>"
        "<cmt>\x93Whare\x94</cmt></wpt>"
        "<rte><name>Ara \xE4</name><rtept lat=\"-41\" lon=\"175\"><name>P\xE9</name></rtept></rte>"
        "<trk><name>Te Ar\xE4</name><trkseg><trkpt lat=\"-41\" lon=\"175\"/></trkseg></trk></gpx>";
    // The file declares UTF-8, but its texts are not valid UTF-8, so the reader converts them and
    // sets bTextConverted. The conversion covers the waypoint's three texts, the route name, the
    // route point's name and the track name.
    auto pFirst = ReadGpx(strText);
    EXPECT_TRUE(pFirst->ImportNotes().bTextConverted);
    ASSERT_EQ(pFirst->Count(), 3);
    CUserFeature* pPoint = FeatureAt(*pFirst, 0);
    EXPECT_STREQ(pPoint->Name(), "Caf\xC3\xA9 M\xC3\xA4ori");
    EXPECT_STREQ(pPoint->ShortName(), "Caf\xC3\xA9");
    EXPECT_STREQ(pPoint->Description(), "\xE2\x80\x9CWhare\xE2\x80\x9D");
    EXPECT_STREQ(FeatureAt(*FeatureAt(*pFirst, 1)->NavigationPoints(), 0)->ShortName(), "P\xC3\xA9");

    // Written and read again, the texts are already UTF-8. Nothing is converted a second time, and
    // every text equals the result of the first read.
    auto pSecond = ReadGpx(WriteGpx(pFirst.get(), false));
    EXPECT_FALSE(pSecond->ImportNotes().bTextConverted);
    ASSERT_EQ(pSecond->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(FeatureAt(*pSecond, i)->Name(), FeatureAt(*pFirst, i)->Name());
        EXPECT_STREQ(FeatureAt(*pSecond, i)->ShortName(), FeatureAt(*pFirst, i)->ShortName());
        EXPECT_STREQ(FeatureAt(*pSecond, i)->Description(), FeatureAt(*pFirst, i)->Description());
    }
    EXPECT_STREQ(FeatureAt(*FeatureAt(*pSecond, 1)->NavigationPoints(), 0)->ShortName(), "P\xC3\xA9");
}

// A file in ISO-8859-1 with character references: its own letters and the
// ones its references name come out as one UTF-8 text.
TEST(GPXFile, ALatin1FileWithReferencesReadsAsOneText)
{
    const std::string strText =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<gpx version=\"1.1\" creator=\"t\">"
        "<wpt lat=\"-41\" lon=\"174\"><name>Caf\xE9 &#233;</name><desc>M\xE4ori &#x101;</desc>"
        "<cmt>&#169; \xA9</cmt></wpt></gpx>";
    // The file declares ISO-8859-1 and uses both raw high bytes and references.
    auto pRead = ReadGpx(strText);
    ASSERT_EQ(pRead->Count(), 1);
    // The raw bytes are converted and the references are decoded into the same UTF-8 text, without
    // either one being converted twice.
    EXPECT_TRUE(pRead->ImportNotes().bTextConverted);
    EXPECT_STREQ(FeatureAt(*pRead, 0)->ShortName(), "Caf\xC3\xA9 \xC3\xA9");
    EXPECT_STREQ(FeatureAt(*pRead, 0)->Name(), "M\xC3\xA4ori \xC4\x81");
    EXPECT_STREQ(FeatureAt(*pRead, 0)->Description(), "\xC2\xA9 \xC2\xA9");
    // Written out and read back, the texts stay as they are.
    auto pAgain = ReadGpx(WriteGpx(pRead.get(), false));
    ASSERT_EQ(pAgain->Count(), 1);
    // The second read sees plain UTF-8 and flags no conversion.
    EXPECT_FALSE(pAgain->ImportNotes().bTextConverted);
    EXPECT_STREQ(FeatureAt(*pAgain, 0)->ShortName(), "Caf\xC3\xA9 \xC3\xA9");
    // A file whose only letters beyond ASCII stand outside the features'
    // texts converts no name.
    auto pAscii = ReadGpx("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<gpx creator=\"K\xE4rt\">"
                          "<wpt lat=\"-41\" lon=\"174\"><name>Hut</name></wpt></gpx>");
    // Only the creator attribute has a byte beyond ASCII. It is not a feature text, so
    // bTextConverted stays false.
    ASSERT_EQ(pAscii->Count(), 1);
    EXPECT_FALSE(pAscii->ImportNotes().bTextConverted);
}

TEST(GPXFile, DuplicatesAreSkippedOnRequest)
{
    const std::string strText =
        Gpx("<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt><wpt lat=\"1\" lon=\"2\"><name>A</name></wpt>");
    // Two identical waypoints are both kept unless skipping duplicates is requested, and then only
    // the first remains.
    EXPECT_EQ(ReadGpx(strText, false, false)->Count(), 2);
    EXPECT_EQ(ReadGpx(strText, false, true)->Count(), 1);
}

TEST(GPXFile, TextsAreWellFormedUtf8WithoutControlCharacters)
{
    struct SCase {
        std::string strIn;
        std::string strOut;
    } const aCases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"<a href='x'>\"", "&lt;a href=&apos;x&apos;&gt;&quot;"},
        {"bell\x07 nul-less\x1F tab\tLF\nCR\r", "bell nul-less tab\tLF\nCR\r"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Stored before imports converted names: Windows-1252, written as shown.
        {"caf\xE9 & \x80!", "caf\xC3\xA9 &amp; \xE2\x82\xAC!"},
        {"\xC3", "\xC3\x83"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        // U+FFFF, well-formed UTF-8 but no XML character, is one U+FFFD.
        {"\xEF\xBF\xBF", "\xEF\xBF\xBD"},
    };
    // XmlText escapes the five XML special characters, apostrophe included. It drops control
    // characters other than tab, LF and CR, and keeps well-formed UTF-8 unchanged. Bytes that do
    // not form valid UTF-8 are converted one by one, so each input byte becomes a character of its
    // own, as the expected outputs show.
    for (auto const& c : aCases)
        EXPECT_EQ(XmlText(c.strIn.c_str()), c.strOut) << c.strIn;
}

TEST(GPXFile, ProgressByPassAndCancel)
{
    // The sink records every Progress call with its message and percentage, and Canceled returns
    // the flag set by the test.
    struct CProgress : IExchangeProgress {
        void Progress(char const* p_sz, double p_d) override { astr.emplace_back(p_sz, p_d); }
        bool Canceled() override { return bCancel; }
        std::vector<std::pair<std::string, double>> astr;
        bool bCancel = false;
    } progress;
    auto pFeatures = NewCollection();
    // Twenty points and twenty tracks, with no navigation routes.
    for (int i = 0; i < 40; ++i)
        pFeatures->Add(i < 20 ? NewFullPoint() : NewTimedTrack());
    CByteStream stream;
    ASSERT_TRUE(CGPXFileWriter::WriteToStream(pFeatures.get(), &stream, false, &progress));
    // The passes start at 0, 25 and 50, so points and nav routes each get a quarter and tracks get
    // the last half. Each pass reports a second time halfway through its share, as at 12.5, 37.5
    // and 75. The nav-routes pass reports even though there are no routes.
    const std::vector<std::pair<std::string, double>> aExpected = {
        {"Exporting points", 0.0},      {"Exporting points", 12.5}, {"Exporting nav routes", 25.0},
        {"Exporting nav routes", 37.5}, {"Exporting tracks", 50.0}, {"Exporting tracks", 75.0}};
    EXPECT_EQ(progress.astr, aExpected);
    testsupport::CTempFolder folder;
    // With cancel already requested, Write returns eExportCanceled and leaves no file at the
    // target path.
    progress.bCancel = true;
    const std::string strPath = folder.File("x.gpx");
    EXPECT_EQ(CGPXFileWriter::Write(pFeatures.get(), strPath.c_str(), false, &progress), eExportCanceled);
    EXPECT_FALSE(std::filesystem::exists(strPath));
    // Writing to the folder's own path fails with eExportFailed, with no progress sink to ask.
    EXPECT_EQ(CGPXFileWriter::Write(pFeatures.get(), folder.Path().c_str(), false, nullptr), eExportFailed);
}
