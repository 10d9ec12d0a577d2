// The feature's XML object form and the XMLF file: a golden file, the round
// trip of every property (times to the exact second), what an object with
// odd values reads as, and the writer's cancel and failure.
#include "ExchangeTestSupport.h"

#include "features/ExchangeFile.h"
#include "features/XmlfFile.h"
#include "foundation/XmlObjectDocument.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace exchangetest;

namespace {

// Records each progress report's caption and percent in order, and counts each call to Canceled.
// It answers true once the count exceeds nCancelAfter: 1 lets the first call pass and cancels at
// the second, while the default 1 << 30 never cancels here.
class CScriptedProgress : public IExchangeProgress {
public:
    void Progress(char const* p_szCaption, double p_dPercent) override
    {
        astrCaptions.push_back(p_szCaption);
        adPercents.push_back(p_dPercent);
    }
    bool Canceled() override { return ++nAsked > nCancelAfter; }
    std::vector<std::string> astrCaptions;
    std::vector<double> adPercents;
    int nAsked = 0;
    int nCancelAfter = 1 << 30;
};

// The three features are, in order, a full point, a navigation route and a timed track. The tests
// find the route at index 1.
std::unique_ptr<CDatabaseObjectCollection> SampleFeatures()
{
    auto pCollection = NewCollection();
    pCollection->Add(NewFullPoint());
    pCollection->Add(NewNavigationRoute());
    pCollection->Add(NewTimedTrack());
    return pCollection;
}

// Reads XML text holding one "UserFeatures" collection.
std::unique_ptr<CDatabaseObjectCollection> ReadText(testsupport::CTempFolder const& p_folder,
                                                    std::string const& p_strXml, CAsciiString* p_pstrError = nullptr)
{
    // Each call writes in.xmlf again, so one folder serves many reads.
    const std::string strPath = p_folder.File("in.xmlf");
    testsupport::WriteWholeFile(strPath, p_strXml);
    auto pCollection = NewCollection();
    CAsciiString strError = CXmlfFile::Read(strPath.c_str(), pCollection.get());
    // With an error pointer the caller judges the message. Without one, any message fails the test
    // and is printed.
    if (p_pstrError)
        *p_pstrError = strError;
    else
        EXPECT_TRUE(strError.IsEmpty()) << static_cast<char const*>(strError);
    return pCollection;
}

std::string Document(std::string const& p_strObjects)
{
    // Wraps the objects in the Orograf and UserFeatures elements under an XML declaration, with
    // the CRLF the writer itself uses.
    return "<?xml version=\"1.0\"?>\r\n<Orograf><UserFeatures>" + p_strObjects + "</UserFeatures></Orograf>";
}

}  // namespace

TEST(XmlfFile, WritesTheGoldenFile)
{
    testsupport::CTempFolder folder;
    auto pFeatures = SampleFeatures();
    const std::string strPath = folder.File("out.xmlf");
    ASSERT_EQ(CXmlfFile::Write(pFeatures.get(), strPath.c_str(), nullptr), eExportWritten);
    const std::string strWritten = testsupport::ReadWholeFile(strPath);
    // With OROGRAF_WRITE_GOLDEN set, the fixture is first rewritten from this output. The
    // comparison after it then passes, and the new fixture is what later runs check.
    if (std::getenv("OROGRAF_WRITE_GOLDEN"))
        testsupport::WriteWholeFile(testsupport::Fixture("exchange/features.xmlf"), strWritten);
    EXPECT_EQ(strWritten, testsupport::ReadWholeFile(testsupport::Fixture("exchange/features.xmlf")));
}

// Each read feature is compared with the one written at the same index: its properties, GPS
// colour, positions to within 1e-6, and times.
TEST(XmlfFile, RoundTripKeepsEveryProperty)
{
    testsupport::CTempFolder folder;
    auto pFeatures = SampleFeatures();
    const std::string strPath = folder.File("out.xmlf");
    ASSERT_EQ(CXmlfFile::Write(pFeatures.get(), strPath.c_str(), nullptr), eExportWritten);
    auto pRead = NewCollection();
    ASSERT_TRUE(CXmlfFile::Read(strPath.c_str(), pRead.get()).IsEmpty());
    ASSERT_EQ(pRead->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        CUserFeature* pOriginal = FeatureAt(*pFeatures, i);
        CUserFeature* pCopy = FeatureAt(*pRead, i);
        SCOPED_TRACE(pOriginal->Name());
        ExpectSameProperties(pCopy, pOriginal);
        EXPECT_EQ(pCopy->GPSColor(), pOriginal->GPSColor());
        ExpectNear(pCopy->Root(), pOriginal->Root(), 1e-6);
        // Root times are compared as UTC text, while path times below are compared as exact
        // numbers.
        EXPECT_EQ(UtcText(pCopy->Root().Time()), UtcText(pOriginal->Root().Time()));
        ASSERT_EQ(pCopy->Path()->Count(), pOriginal->Path()->Count());
        for (int j = 0; j < pOriginal->Path()->Count(); ++j) {
            ExpectNear(pCopy->Path()->Item(j), pOriginal->Path()->Item(j), 1e-6);
            // Every digit of the day count is kept: the very same instant.
            EXPECT_EQ(pCopy->Path()->Item(j).Time(), pOriginal->Path()->Item(j).Time());
        }
    }
    // The route's points, in order, each with its own names and position.
    CDatabaseObjectCollection* pPoints = FeatureAt(*pRead, 1)->NavigationPoints();
    ASSERT_EQ(pPoints->Count(), 3);
    EXPECT_STREQ(FeatureAt(*pPoints, 0)->Name(), "Road end");
    EXPECT_STREQ(FeatureAt(*pPoints, 1)->ShortName(), "BRIDGE");
    ExpectNear(FeatureAt(*pPoints, 2)->Root(), Point(-40.95, 175.41, 890), 1e-6);
}

// Features with zero colours, zero font size and the normal line style write only their type, the
// WGS84 grid and an empty root point. A track also writes an empty Path element, and a route an
// empty NavigationPoints element.
TEST(XmlfFile, AZeroFeatureWritesOnlyWhatItHas)
{
    testsupport::CTempFolder folder;
    auto pFeatures = NewCollection();
    for (TFeatureType nType : {eFeaturePlace, eFeatureTrack, eFeatureNavigationRoute}) {
        auto* pFeature = new CUserFeature();
        pFeature->SetType(nType);
        pFeature->SetFontColor(0);
        pFeature->SetTrackColor(0);
        pFeature->SetFontSize(0);
        pFeature->SetLineStyle(eLineStyleNormal);
        pFeatures->Add(pFeature);
    }
    const std::string strPath = folder.File("zero.xmlf");
    ASSERT_EQ(CXmlfFile::Write(pFeatures.get(), strPath.c_str(), nullptr), eExportWritten);
    const std::string strRoot = "<Root>\r\n<Point>\r\n</Point>\r\n</Root>\r\n";
    const std::string strExpected =
        "<UserFeatures>\r\n"
        "<UserFeature>\r\n<Type>Place</Type>\r\n<Grid>WGS84</Grid>\r\n" + strRoot + "</UserFeature>\r\n"
        "<UserFeature>\r\n<Type>Track</Type>\r\n<Grid>WGS84</Grid>\r\n<Path>\r\n</Path>\r\n" + strRoot +
        "</UserFeature>\r\n"
        "<UserFeature>\r\n<Type>Navigation route</Type>\r\n<Grid>WGS84</Grid>\r\n<NavigationPoints>\r\n"
        "</NavigationPoints>\r\n" + strRoot + "</UserFeature>\r\n</UserFeatures>\r\n";
    const std::string strWritten = testsupport::ReadWholeFile(strPath);
    // The expected text is searched for inside the file, which also holds what comes before the
    // UserFeatures element. The whole file is printed on failure.
    EXPECT_NE(strWritten.find(strExpected), std::string::npos) << strWritten;
}

TEST(XmlfFile, ReadsOddObjectsSoundly)
{
    testsupport::CTempFolder folder;
    const std::string strPoint = "<Root><Point><LA>-41.5</LA><LO>174.25</LO><A>7</A><T>%s</T></Point></Root>";
    // Puts p_strTime in place of the "%s" in the template, so an empty time leaves an empty T
    // element.
    auto Root = [&](std::string const& p_strTime) {
        std::string str = strPoint;
        return str.replace(str.find("%s"), 2, p_strTime);
    };
    struct SCase {
        char const* szName;
        std::string strObject;
        TFeatureType nType;
        double dLatitude;
        double dTime;
    };
    const double dWhole = Day(2009, 5, 1, 21, 14, 7);
    // The grid name matches whatever its case, but the type name does not: "navigation route" in
    // lower case reads as a Place, as an object with no Type does. Times that are nan, infinite or
    // 1e300 read as 0, while six-decimal and full times are kept exactly as given.
    const SCase aCases[] = {
        {"grid in lower case", "<Type>Hut</Type><Grid>wgs84</Grid>" + Root(""), eFeatureHut, -41.5, 0},
        {"type in lower case", "<Type>navigation route</Type><Grid>WGS84</Grid>" + Root(""), eFeaturePlace, -41.5, 0},
        {"a point ignores a path",
         "<Type>Place</Type><Grid>WGS84</Grid><Path><Point><LA>1</LA><LO>2</LO></Point></Path>" + Root(""),
         eFeaturePlace, -41.5, 0},
        {"old six-decimal time", "<Grid>WGS84</Grid>" + Root("39934.884803"), eFeaturePlace, -41.5, 39934.884803},
        {"full time", "<Grid>WGS84</Grid>" + Root("39934.88480324074"), eFeaturePlace, -41.5, 39934.88480324074},
        {"time not a number", "<Grid>WGS84</Grid>" + Root("nan"), eFeaturePlace, -41.5, 0},
        {"time far too large", "<Grid>WGS84</Grid>" + Root("1e300"), eFeaturePlace, -41.5, 0},
        {"time infinite", "<Grid>WGS84</Grid>" + Root("-inf"), eFeaturePlace, -41.5, 0},
    };
    (void)dWhole;
    for (SCase const& c : aCases) {
        SCOPED_TRACE(c.szName);
        auto pRead = ReadText(folder, Document("<UserFeature>" + c.strObject + "</UserFeature>"));
        ASSERT_EQ(pRead->Count(), 1);
        CUserFeature* pFeature = FeatureAt(*pRead, 0);
        EXPECT_EQ(pFeature->Type(), c.nType);
        // No case keeps a path, not even the Place that carries one.
        EXPECT_EQ(pFeature->Path()->Count(), 0);
        EXPECT_NEAR(Degrees(pFeature->Root().Latitude()), c.dLatitude, 1e-6);
        EXPECT_EQ(pFeature->Root().Time(), c.dTime);
    }
}

// The skipped count of 10 is made up of seven Places with no usable root (none, empty, "abc", 95,
// nan, hexadecimal, a comma), the Track with an empty path, the route with no points, and that
// route's point "lost". Four features are kept: the route with "kept", the converted name, the
// exponent and the track.
TEST(XmlfFile, FeaturesWithoutAUsablePositionAreLeftOutAndCounted)
{
    testsupport::CTempFolder folder;
    auto Point = [](std::string const& p_strLatitude) {
        return "<Root><Point><LA>" + p_strLatitude + "</LA><LO>174.25</LO></Point></Root>";
    };
    auto Place = [](std::string const& p_strName, std::string const& p_strRoot) {
        return "<UserFeature><Name>" + p_strName + "</Name><Type>Place</Type><Grid>WGS84</Grid>" + p_strRoot +
               "</UserFeature>";
    };
    const std::string strObjects =
        Place("no root", "") + Place("empty root", "<Root/>") + Place("not a number", Point("abc")) +
        Place("out of range", Point("95")) + Place("nan", Point("nan")) + Place("hexadecimal", Point("-0x29")) +
        Place("a comma", Point("-41,5")) +
        "<UserFeature><Name>no path</Name><Type>Track</Type><Grid>WGS84</Grid><Path/>" + Point("-41") +
        "</UserFeature>"
        "<UserFeature><Name>no points</Name><Type>Navigation route</Type><Grid>WGS84</Grid><NavigationPoints/>" +
        Point("-41") + "</UserFeature>"
        "<UserFeature><Name>one placed point</Name><Type>Navigation route</Type><Grid>WGS84</Grid>"
        "<NavigationPoints>" + Place("lost", "") + Place("kept", Point("-41.75")) + "</NavigationPoints>"
        "</UserFeature>" +
        Place("Caf\xE9 M\xE4ori", Point("-41.5")) + Place("exponent", Point("-4.15e1")) +
        "<UserFeature><Name>track</Name><Type>Track</Type><Grid>WGS84</Grid><Path>"
        "<Point><LA>-41</LA><LO>174</LO></Point><Point><LA>0x29</LA><LO>174</LO></Point>"
        "<Point><LA>-41</LA><LO>174</LO><T>0x9C40</T></Point></Path></UserFeature>";
    auto pRead = ReadText(folder, Document(strObjects));
    ASSERT_EQ(pRead->Count(), 4);
    EXPECT_EQ(pRead->ImportNotes().nSkippedNoPosition, 10);
    // The name's bytes above 127 are converted on reading, and the import notes record that a
    // conversion took place.
    EXPECT_TRUE(pRead->ImportNotes().bTextConverted);
    CUserFeature* pRoute = FeatureAt(*pRead, 0);
    ASSERT_EQ(pRoute->NavigationPoints()->Count(), 1);
    EXPECT_STREQ(FeatureAt(*pRoute->NavigationPoints(), 0)->Name(), "kept");
    // The one point left becomes the route's whole path.
    ASSERT_EQ(pRoute->Path()->Count(), 1);
    // Without a root of its own the route starts at its first point.
    EXPECT_NEAR(Degrees(pRoute->Root().Latitude()), -41.75, 1e-6);
    EXPECT_STREQ(FeatureAt(*pRead, 1)->Name(), "Caf\xC3\xA9 M\xC3\xA4ori");
    // "-4.15e1" reads as -41.5: a number with an exponent is accepted, where hexadecimal text is
    // not.
    EXPECT_NEAR(Degrees(FeatureAt(*pRead, 2)->Root().Latitude()), -41.5, 1e-6);
    // A path point whose latitude is no decimal number is left out; a time
    // that is none is no time.
    CWorldPath* pPath = FeatureAt(*pRead, 3)->Path();
    ASSERT_EQ(pPath->Count(), 2);
    // The third point's time is hexadecimal text, so it reads as 0. The point itself has decimal
    // coordinates and stays, as item 1 once the second point is dropped.
    EXPECT_EQ(pPath->Item(1).Time(), 0);
}

// Grid coordinates are the values of their whole texts: a feature is kept
// at that value when the grid holds it, and otherwise skipped and counted
// as the features without a usable position are.
TEST(XmlfFile, GridCoordinatesAreReadWholeAndAFeatureOutsideTheGridIsSkipped)
{
    // Of these NZMG east values, "2600000e1", "4297567296" and "-2600000" fall outside the grid
    // and are the 3 skipped. The exponent form, the fraction and the text wrapped in spaces, CR,
    // LF and tab all read as numbers.
    testsupport::CTempFolder folder;
    struct SCase {
        char const* szEast;
        int nEast;  // 0: skipped
    } const aCases[] = {
        {"2600000", 2600000},   {"2600000e1", 0}, {"4297567296", 0},        {"2.6e6", 2600000},
        {"2600123.9", 2600123}, {"-2600000", 0},  {" \r\n2600000\t ", 2600000},
    };
    std::string strObjects;
    for (size_t i = 0; i < std::size(aCases); ++i)
        strObjects += "<UserFeature><Name>P" + std::to_string(i) + "</Name><Type>Place</Type><Grid>NZMG</Grid>"
                      "<Root><Point><E>" + aCases[i].szEast + "</E><N>6000000</N></Point></Root></UserFeature>";
    auto pRead = ReadText(folder, Document(strObjects));
    // The note's text gives the skipped count, 3, with its reason.
    EXPECT_EQ(pRead->ImportNotes().Text(), "3 items skipped: no usable position");
    int iFeature = 0;
    for (size_t i = 0; i < std::size(aCases); ++i) {
        SCase const& c = aCases[i];
        // Skipped cases have no feature, so iFeature moves only over kept ones, which must come in
        // document order.
        if (c.nEast == 0)
            continue;
        SCOPED_TRACE(c.szEast);
        ASSERT_LT(iFeature, pRead->Count());
        CUserFeature* pFeature = FeatureAt(*pRead, iFeature++);
        EXPECT_EQ(pFeature->Name(), "P" + std::to_string(i));
        CWorldPoint wpt = pFeature->Root();
        // Setting the NZMG projection gives back east and north in the grid the file used. The
        // one-unit margin allows for the conversion.
        ASSERT_TRUE(wpt.SetProjection(eProjNZMG));
        EXPECT_NEAR(wpt.East(), c.nEast, 1);
        EXPECT_NEAR(wpt.North(), 6000000, 1);
    }
    EXPECT_EQ(pRead->Count(), iFeature);
}

TEST(XmlfFile, CancelWritesNothingAndAFailedWriteSaysSo)
{
    testsupport::CTempFolder folder;
    auto pFeatures = SampleFeatures();
    CScriptedProgress progress;
    // The first call to Canceled passes and the second cancels. By then the writer has reported
    // twice, both times under "Serialising features", and it leaves no file.
    progress.nCancelAfter = 1;
    const std::string strPath = folder.File("cancel.xmlf");
    EXPECT_EQ(CXmlfFile::Write(pFeatures.get(), strPath.c_str(), &progress), eExportCanceled);
    EXPECT_FALSE(std::filesystem::exists(strPath));
    EXPECT_EQ(progress.astrCaptions, (std::vector<std::string>{"Serialising features", "Serialising features"}));

    CScriptedProgress whole;
    // With three features, the percents go 1/3, 2/3 and 100 as each is serialised, then
    // kProgressUnknown while the file is saved.
    EXPECT_EQ(CXmlfFile::Write(pFeatures.get(), folder.File("whole.xmlf").c_str(), &whole), eExportWritten);
    // The bar fills as the features are serialised; then it is busy while the file is written.
    EXPECT_EQ(whole.adPercents, (std::vector<double>{ProgressPercent(1, 3), ProgressPercent(2, 3), 100, kProgressUnknown}));
    EXPECT_EQ(whole.astrCaptions.back(), "Saving file");

    // A plain file named "plain" stands where a folder would have to be, so a path inside it
    // cannot be written. The folder's own path is a directory and cannot be written as a file
    // either, so both writes give eExportFailed.
    testsupport::WriteWholeFile(folder.File("plain"), "x");
    EXPECT_EQ(CXmlfFile::Write(pFeatures.get(), folder.File("plain/x.xmlf").c_str(), nullptr), eExportFailed);
    EXPECT_EQ(CXmlfFile::Write(pFeatures.get(), folder.Path().c_str(), nullptr), eExportFailed);
}

TEST(XmlfFile, ReadingMovesTheBarFromStartToFull)
{
    // A file of 200 features, as a back-up of many points writes it.
    testsupport::CTempFolder folder;
    auto pFeatures = NewCollection();
    for (int i = 0; i < 200; ++i)
        pFeatures->Add(NewFullPoint());
    const std::string strPath = folder.File("many.xmlf");
    ASSERT_EQ(CXmlfFile::Write(pFeatures.get(), strPath.c_str(), nullptr), eExportWritten);

    CScriptedProgress progress;
    auto pRead = NewCollection();
    // The reader reports its progress through the same object the writer tests use.
    ASSERT_TRUE(CXmlfFile::Read(strPath.c_str(), pRead.get(), &progress).IsEmpty());
    EXPECT_EQ(pRead->Count(), 200);
    // Percentages only, each further on than the last, from early on to full.
    ASSERT_GT(progress.adPercents.size(), 20u);
    EXPECT_LT(progress.adPercents.front(), 10);
    EXPECT_EQ(progress.adPercents.back(), 100);
    for (size_t i = 0; i < progress.adPercents.size(); ++i) {
        EXPECT_GE(progress.adPercents[i], 0) << i;
        EXPECT_LE(progress.adPercents[i], 100) << i;
        if (i > 0) {
            // Each percent must be strictly greater than the one before, so no report repeats a
            // value.
            EXPECT_GT(progress.adPercents[i], progress.adPercents[i - 1]) << i;
        }
    }
    EXPECT_EQ(progress.astrCaptions.front(), "Loading features");
    // The reader never asks whether to cancel, so nAsked stays 0.
    EXPECT_EQ(progress.nAsked, 0);
}
