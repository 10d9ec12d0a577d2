// The TCX reader: one track per Track of an activity's laps, named after the
// local time of its first point; points without a position left out;
// altitudes, fractional seconds and zones; duplicates.
#include "ExchangeTestSupport.h"

#include "features/TCXFileParser.h"
#include "foundation/Options.h"

#include <gtest/gtest.h>
#include <string>

using namespace exchangetest;

namespace {

// Parses p_strText into p_pInto when one is given, otherwise into a fresh collection, and always
// returns that fresh collection, which this call leaves unread into when p_pInto is given; any
// error text from the parser fails the test.
std::unique_ptr<CDatabaseObjectCollection> ReadTcx(std::string const& p_strText, CDatabaseObjectCollection* p_pInto = nullptr,
                                                   bool p_bSkipDuplicates = false)
{
    auto pCollection = NewCollection();
    CDatabaseObjectCollection* pTarget = p_pInto ? p_pInto : pCollection.get();
    // The length goes in as an int byte count, and p_bSkipDuplicates is passed straight through to
    // the parser.
    CAsciiString strError = CTCXFileParser::ReadMemory(p_strText.data(), static_cast<int>(p_strText.size()),
                                                       nullptr, pTarget, p_bSkipDuplicates);
    EXPECT_TRUE(strError.IsEmpty()) << static_cast<char const*>(strError);
    return pCollection;
}

// Each null argument leaves its element out: a null time gives a point without Time, and a null
// latitude gives one without Position (p_szLon is only read when a latitude is given).
std::string Point(char const* p_szTime, char const* p_szLat, char const* p_szLon, char const* p_szAltitude)
{
    std::string str = "<Trackpoint>";
    if (p_szTime)
        str += std::string("<Time>") + p_szTime + "</Time>";
    if (p_szLat)
        str += std::string("<Position><LatitudeDegrees>") + p_szLat + "</LatitudeDegrees><LongitudeDegrees>" +
               p_szLon + "</LongitudeDegrees></Position>";
    if (p_szAltitude)
        str += std::string("<AltitudeMeters>") + p_szAltitude + "</AltitudeMeters>";
    // Every point ends with a heart rate, so a point is never empty even when all four arguments
    // are null.
    return str + "<HeartRateBpm><Value>120</Value></HeartRateBpm></Trackpoint>";
}

// Wraps the laps in one Biking activity; p_strOther follows the Activities element, as a sibling
// (for example Courses).
std::string Tcx(std::string const& p_strLaps, std::string const& p_strOther = "")
{
    return "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase "
           "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\"><Activities>"
           "<Activity Sport=\"Biking\"><Id>2010-03-07T01:02:03Z</Id>" + p_strLaps + "</Activity></Activities>" +
           p_strOther + "</TrainingCenterDatabase>";
}

}  // namespace

TEST(TCXFile, ReadsOneTrackPerLapTrack)
{
    // In POSIX TZ syntax "XYZ-13" is 13 hours ahead of UTC, so 01:02:03Z is named 14:02:03.
    testsupport::CScopedEnv tz("TZ", "XYZ-13");
    // First lap: four points, the second without a position. Second lap: a usable track plus a
    // track whose only point has no position. Third lap: one point without time. The course track
    // is not expected among the results.
    const std::string strText = Tcx(
        "<Lap><Track>" + Point("2010-03-07T01:02:03Z", "-41.5", "174.25", "35.9") +
            Point("2010-03-07T01:02:04Z", nullptr, nullptr, "50") +
            Point("2010-03-07T01:02:05.500Z", "-41.6", "174.35", "-0.4") +
            Point("2010-03-07T14:02:06+13:00", "-41.7", "174.45", "nan") + "</Track></Lap>"
        "<Lap><Track>" + Point("2010-03-07T02:00:00Z", "-42.0", "175.0", "1e300") + "</Track>"
        "<Track><Trackpoint><Time>2010-03-07T02:00:00Z</Time></Trackpoint></Track></Lap>"
        "<Lap><Track>" + Point(nullptr, "-43.0", "176.0", nullptr) + "</Track></Lap>",
        "<Courses><Course><Track>" + Point("2010-03-07T01:02:03Z", "-40", "170", "1") +
            "</Track></Course></Courses>");
    auto pRead = ReadTcx(strText);
    // The first lap's track, the second lap's first track and the third lap's track; the
    // positionless track is dropped.
    ASSERT_EQ(pRead->Count(), 3);
    // The track whose one point has no position.
    EXPECT_EQ(pRead->ImportNotes().nSkippedNoPosition, 1);
    CUserFeature* pFirst = FeatureAt(*pRead, 0);
    EXPECT_EQ(pFirst->Type(), eFeatureRoute);
    EXPECT_EQ(pFirst->FontColor(), kColorNotSet);
    // Names are local day/month/two-digit-year and time.
    EXPECT_STREQ(pFirst->Name(), "07/03/10 14:02:03");
    std::unique_ptr<CAsciiString> pstrShort(CUserFeature::MakeShortName(
        "07/03/10 14:02:03", COrografOptions().MaxPointName(), COrografOptions().GPSExtendedCharSet()));
    EXPECT_STREQ(pFirst->ShortName(), *pstrShort);
    CWorldPath* pPath = pFirst->Path();
    // The positionless second point is left out, so the 05.5 s point becomes item 1.
    ASSERT_EQ(pPath->Count(), 3);
    EXPECT_EQ(pFirst->Root().Latitude(), pPath->Item(0).Latitude());
    EXPECT_EQ(pFirst->Root().Time(), pPath->Item(0).Time());
    EXPECT_EQ(pPath->Item(0).Latitude(), Semicircles(-41.5));
    // 35.9 is stored as 35; -0.4, nan and 1e300 all come out as 0 below.
    EXPECT_EQ(pPath->Item(0).Altitude(), 35);
    EXPECT_EQ(pPath->Item(0).Time(), Day(2010, 3, 7, 1, 2, 3));
    EXPECT_EQ(pPath->Item(1).Altitude(), 0);
    // Times are in days, so multiplying by 86400 gives seconds; the half second survives.
    EXPECT_NEAR((pPath->Item(1).Time() - Day(2010, 3, 7, 1, 2, 5)) * 86400, 0.5, 1e-6);
    // 14:02:06+13:00 is the same instant as 01:02:06Z.
    EXPECT_NEAR((pPath->Item(2).Time() - Day(2010, 3, 7, 1, 2, 6)) * 86400, 0, 1e-6);
    EXPECT_EQ(pPath->Item(2).Altitude(), 0);
    EXPECT_STREQ(FeatureAt(*pRead, 1)->Name(), "07/03/10 15:00:00");
    EXPECT_EQ(FeatureAt(*pRead, 1)->Path()->Item(0).Altitude(), 0);
    // A first point without time names the track after day 0.
    EXPECT_STREQ(FeatureAt(*pRead, 2)->Name(), "30/12/99 13:00:00");
}

// TCX writes its numbers as doubles: an exponent is read, hexadecimal (which
// strtod would read) is no number.
TEST(TCXFile, NumbersAreDecimalsWithAnExponentAllowed)
{
    // Points 2 and 3 carry a hexadecimal coordinate and should be dropped; point 4 has only a
    // hexadecimal altitude.
    const std::string strText =
        Tcx("<Lap><Track>" + Point("2010-03-07T01:02:03Z", "-4.15e1", "1.7425E+2", "1.2e2") +
            Point("2010-03-07T01:02:04Z", "-0x29", "174.25", "1") +
            Point("2010-03-07T01:02:05Z", "-41.5", "0xAE", "1") +
            Point("2010-03-07T01:02:06Z", "-41.5", "174.25", "0x10") + "</Track></Lap>");
    auto pRead = ReadTcx(strText);
    ASSERT_EQ(pRead->Count(), 1);
    // Counts the two points with hexadecimal coordinates.
    EXPECT_EQ(pRead->ImportNotes().nSkippedTrackPoints, 2);
    CWorldPath* pPath = FeatureAt(*pRead, 0)->Path();
    ASSERT_EQ(pPath->Count(), 2);
    EXPECT_EQ(pPath->Item(0).Latitude(), Semicircles(-41.5));
    EXPECT_EQ(pPath->Item(0).Longitude(), Semicircles(174.25));
    EXPECT_EQ(pPath->Item(0).Altitude(), 120);
    // The hexadecimal altitude reads as 0 and its point is still kept.
    EXPECT_EQ(pPath->Item(1).Altitude(), 0);
}

TEST(TCXFile, DuplicatesAreSkippedOnRequest)
{
    const std::string strText = Tcx("<Lap><Track>" + Point("2010-03-07T01:02:03Z", "-41.5", "174.25", "1") +
                                    "</Track></Lap>");
    auto pCollection = NewCollection();
    // Both reads target pCollection, so the returned collections are empty and discarded; with
    // skipping on, the second read adds nothing.
    ReadTcx(strText, pCollection.get(), true);
    ReadTcx(strText, pCollection.get(), true);
    EXPECT_EQ(pCollection->Count(), 1);
    // Without skipping, the same track is added a second time.
    ReadTcx(strText, pCollection.get(), false);
    EXPECT_EQ(pCollection->Count(), 2);
}

// A file read without a track says why: no activity (a course file), or
// courses beside the activities; a file of activities alone says nothing.
TEST(TCXFile, AFileWithoutActivitiesSaysSo)
{
    const std::string strCourse = "<Courses><Course><Name>Loop</Name><Track>" +
                                  Point("2010-03-07T01:02:03Z", "-40", "170", "1") + "</Track></Course></Courses>";
    const std::string strActivity = "<Lap><Track>" + Point("2010-03-07T01:02:03Z", "-41.5", "174.25", "35") +
                                    "</Track></Lap>";
    // No namespace here, unlike Tcx; the cases only check which elements are present.
    const std::string strHead = "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase>";
    const struct {
        std::string strText;
        int nTracks;
        const char* szNotes;
    } kCases[] = {
        {strHead + strCourse + "</TrainingCenterDatabase>", 0, "No activities found in the file; courses are not read"},
        {strHead + "<Activities/></TrainingCenterDatabase>", 0, "No activities found in the file"},
        {Tcx(strActivity, strCourse), 1, "Courses in the file are not read"},
        {Tcx(strActivity), 1, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.strText);
        auto pRead = ReadTcx(c.strText);
        EXPECT_EQ(pRead->Count(), c.nTracks);
        // The notes text is compared exactly, and a file of activities alone must give empty text.
        EXPECT_EQ(pRead->ImportNotes().Text(), c.szNotes);
    }
}
