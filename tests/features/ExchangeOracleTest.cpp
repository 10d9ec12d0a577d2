// The exchange files against tools nobody here wrote: gpsbabel writes GPX,
// TCX and FIT from one generated point list and our readers give its
// positions, altitudes and times; gpsbabel reads our GPX back to the same
// values and xmllint accepts it; the FIT format's public SDK decodes the
// same FIT files (and the hand-made ones) record by record as our decoder.
#include "ExchangeTestSupport.h"
#include "FitFileBuilder.h"

#include "features/FitDecoder.h"
#include "features/FitFileParser.h"
#include "features/GPXFileParser.h"
#include "features/GPXFileWriter.h"
#include "features/TCXFileParser.h"
#include "features/XmlfFile.h"
#include "platform/system/NumberText.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace exchangetest;

namespace {

// dTime includes the milliseconds; dWhole is the same instant cut to its whole second.
struct SGenerated {
    double dLatitude;
    double dLongitude;
    double dAltitude;
    double dTime;      // days
    double dWhole;     // days of the whole second
    int nMilliseconds;
};

// Forty points, every other one at a quarter past its second.
std::vector<SGenerated> Generate()
{
    std::vector<SGenerated> a;
    // Seconds since 2001-01-01, divided once, as the program makes its day counts.
    const long long nStart = std::llround((Day(2011, 2, 3, 23, 59, 40) - kDaysAtAbsoluteTimeZero) * 86400);
    for (int i = 0; i < 40; ++i) {
        // Odd points carry 250 ms, even points none.
        const int nMilliseconds = i % 2 ? 250 : 0;
        const double dSeconds = static_cast<double>(nStart + i * 7);
        // Altitudes start at -20.4 and rise by 10.3, so the first two are below zero (-20.4 and
        // -10.1).
        a.push_back({-41.0 - i * 0.001234567, 174.0 + i * 0.00234567, -20.4 + 10.3 * i,
                     kDaysAtAbsoluteTimeZero + (dSeconds + nMilliseconds / 1000.0) / 86400.0,
                     kDaysAtAbsoluteTimeZero + dSeconds / 86400.0, nMilliseconds});
    }
    return a;
}

std::string IsoTime(SGenerated const& p_g)
{
    std::string str = UtcText(p_g.dWhole);
    // A point with milliseconds gets ".250" after its whole-second text.
    if (p_g.nMilliseconds != 0)
        str += platform::FormatNumber(".%03d", p_g.nMilliseconds);
    return str + "Z";
}

std::string GeneratedGpx(std::vector<SGenerated> const& p_a)
{
    std::ostringstream os;
    // The classic locale keeps the decimal point a '.', whatever the machine's locale. Thirteen
    // significant digits hold the coordinates far finer than the 1e-7 tolerances.
    os.imbue(std::locale::classic());
    os.precision(13);
    os << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
          "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>GEN</name><trkseg>\n";
    for (SGenerated const& p : p_a)
        os << "<trkpt lat=\"" << p.dLatitude << "\" lon=\"" << p.dLongitude << "\"><ele>" << p.dAltitude
           << "</ele><time>" << IsoTime(p) << "</time></trkpt>\n";
    os << "</trkseg></trk></gpx>\n";
    return os.str();
}

// Runs the program; its standard output, or nullopt when it failed.
std::optional<std::string> RunProgram(QString const& p_strProgram, QStringList const& p_astrArguments,
                               std::string* p_pstrError = nullptr)
{
    QProcess process;
    process.start(p_strProgram, p_astrArguments);
    // Waiting at most 60 seconds, a timeout or crash counts as a failure just like a non-zero
    // exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << p_strProgram.toStdString() << " did not finish";
        return std::nullopt;
    }
    // Standard error is handed back before the exit code is checked, so xmllint's warnings reach
    // the caller when it succeeds.
    if (p_pstrError)
        *p_pstrError = process.readAllStandardError().toStdString();
    if (process.exitCode() != 0) {
        ADD_FAILURE() << p_strProgram.toStdString() << ": " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput().toStdString();
}

bool Gpsbabel(QStringList const& p_astrArguments)
{
    return RunProgram("gpsbabel", p_astrArguments).has_value();
}

std::vector<std::string> Lines(std::string const& p_str)
{
    std::vector<std::string> a;
    std::istringstream is(p_str);
    for (std::string strLine; std::getline(is, strLine);) {
        // Lines drops carriage returns and empty lines, so output with Windows line endings splits
        // the same way.
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (!strLine.empty())
            a.push_back(strLine);
    }
    return a;
}

// Comma-separated fields, double quotes around a field holding commas.
std::vector<std::string> CsvFields(std::string const& p_strLine)
{
    // Parsing starts with one empty field, so an empty line gives one empty field.
    std::vector<std::string> a(1);
    bool bQuoted = false;
    for (size_t i = 0; i < p_strLine.size(); ++i) {
        const char c = p_strLine[i];
        if (c == '"') {
            // Inside quotes, a doubled quote is one literal quote: the text """" (four quote
            // marks) gives a field holding a single quote mark.
            if (bQuoted && i + 1 < p_strLine.size() && p_strLine[i + 1] == '"')
                a.back() += p_strLine[++i];
            else
                bQuoted = !bQuoted;
        } else if (c == ',' && !bQuoted) {
            a.emplace_back();
        } else if (c != '\r') {
            a.back() += c;
        }
    }
    return a;
}

// The names of a GPX file's waypoints as gpsbabel reads them.
std::vector<std::string> GpsbabelNames(std::string const& p_strPath)
{
    std::optional<std::string> str =
        RunProgram("gpsbabel", {"-w", "-i", "gpx", "-f", QString::fromStdString(p_strPath), "-o", "unicsv", "-F", "-"});
    std::vector<std::string> a;
    if (str)
        for (std::string const& strLine : Lines(*str))
            a.push_back(CsvFields(strLine).at(3));
    if (!a.empty())
        a.erase(a.begin());  // the heading
    return a;
}

// The texts of the elements named "name" or "Name" of an XML file, as
// Python's reader decodes the file by its declaration; nullopt when it
// refuses the file.
std::optional<std::vector<std::string>> PythonNames(std::string const& p_strPath)
{
    QProcess process;
    process.start("python3", {"-c",
                              "import sys, xml.etree.ElementTree as ET\n"
                              "for e in ET.parse(sys.argv[1]).iter():\n"
                              "    if e.tag.split('}')[-1] in ('name', 'Name'):\n"
                              "        sys.stdout.buffer.write((e.text or '').encode('utf-8') + b'\\n')\n",
                              QString::fromStdString(p_strPath)});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    std::vector<std::string> a;
    std::istringstream is(process.readAllStandardOutput().toStdString());
    for (std::string strLine; std::getline(is, strLine);)
        a.push_back(strLine);
    return a;
}

void ExpectTrackMatches(CUserFeature* p_pTrack, std::vector<SGenerated> const& p_a, double p_dDegrees)
{
    ASSERT_NE(p_pTrack, nullptr);
    CWorldPath* pPath = p_pTrack->Path();
    ASSERT_EQ(pPath->Count(), static_cast<int>(p_a.size()));
    for (int i = 0; i < pPath->Count(); ++i) {
        SGenerated const& g = p_a[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_NEAR(Degrees(pPath->Item(i).Latitude()), g.dLatitude, p_dDegrees);
        EXPECT_NEAR(Degrees(pPath->Item(i).Longitude()), g.dLongitude, p_dDegrees);
        // Altitudes are cut toward zero, so -20.4 becomes -20 and 10.6 becomes 10.
        EXPECT_EQ(pPath->Item(i).Altitude(), static_cast<int>(std::trunc(g.dAltitude)));
        // Times must agree within one millisecond, the quarter second included.
        EXPECT_NEAR((pPath->Item(i).Time() - g.dTime) * 86400, 0, 1e-3);
    }
}

class ExchangeOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here needs gpsbabel, so the fixture skips them all when gpsbabel cannot be
        // found.
        if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
            GTEST_SKIP() << "gpsbabel is not installed (scripts/setup installs it)";
    }
    std::string Path(char const* p_sz) const { return m_folder.File(p_sz); }
    testsupport::CTempFolder m_folder;
};

}  // namespace

TEST_F(ExchangeOracle, OurReadersGiveWhatGpsbabelWrote)
{
    const std::vector<SGenerated> aPoints = Generate();
    ASSERT_TRUE(testsupport::WriteWholeFile(Path("gen.gpx"), GeneratedGpx(aPoints)));
    const QString strIn = QString::fromStdString(Path("gen.gpx"));
    // gpsbabel turns the generated GPX into GPX, TCX and FIT; each file is then read with our own
    // readers.
    ASSERT_TRUE(Gpsbabel({"-t", "-i", "gpx", "-f", strIn, "-o", "gpx", "-F", QString::fromStdString(Path("b.gpx"))}));
    ASSERT_TRUE(Gpsbabel({"-t", "-i", "gpx", "-f", strIn, "-o", "gtrnctr,course=0", "-F",
                          QString::fromStdString(Path("b.tcx"))}));
    ASSERT_TRUE(Gpsbabel({"-t", "-i", "gpx", "-f", strIn, "-o", "garmin_fit", "-F",
                          QString::fromStdString(Path("b.fit"))}));

    auto pGpx = NewCollection();
    ASSERT_EQ(std::string(CGPXFileParser::ReadFile(Path("b.gpx").c_str(), false, pGpx.get(), false)), "");
    ASSERT_EQ(pGpx->Count(), 1);
    ExpectTrackMatches(FeatureAt(*pGpx, 0), aPoints, 1e-7);

    auto pTcx = NewCollection();
    ASSERT_EQ(std::string(CTCXFileParser::ReadFile(Path("b.tcx").c_str(), nullptr, pTcx.get(), false)), "");
    ASSERT_EQ(pTcx->Count(), 1);
    // TCX holds seven decimals.
    ExpectTrackMatches(FeatureAt(*pTcx, 0), aPoints, 0.5e-7 + 1e-7);

    // FIT keeps whole seconds and altitudes to a fifth of a metre, none below 0.
    auto pFit = NewCollection();
    CFitFileParser parser;
    ASSERT_STREQ(parser.Parse(pFit.get(), Path("b.fit").c_str(), nullptr), "");
    ASSERT_EQ(pFit->Count(), 1);
    CWorldPath* pPath = FeatureAt(*pFit, 0)->Path();
    ASSERT_EQ(pPath->Count(), static_cast<int>(aPoints.size()));
    for (int i = 0; i < pPath->Count(); ++i) {
        SGenerated const& g = aPoints[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_NEAR(Degrees(pPath->Item(i).Latitude()), g.dLatitude, 1e-7);
        EXPECT_NEAR(Degrees(pPath->Item(i).Longitude()), g.dLongitude, 1e-7);
        // The first generated altitude, -20.4, is expected as 0.
        EXPECT_NEAR(pPath->Item(i).Altitude(), std::max(0.0, std::trunc(g.dAltitude)), 1);
        // Only the whole second is compared, so the 250 ms points match their dWhole.
        EXPECT_EQ(UtcText(pPath->Item(i).Time()), UtcText(g.dWhole));
    }
}

TEST_F(ExchangeOracle, GpsbabelReadsOurGpxBackAndXmllintAcceptsIt)
{
    auto pFeatures = NewCollection();
    pFeatures->Add(NewFullPoint());
    pFeatures->Add(NewNavigationRoute());
    pFeatures->Add(NewTimedTrack());
    ASSERT_EQ(CGPXFileWriter::Write(pFeatures.get(), Path("ours.gpx").c_str(), false, nullptr), eExportWritten);
    const QString strOurs = QString::fromStdString(Path("ours.gpx"));

    std::string strLint;
    EXPECT_TRUE(RunProgram("xmllint", {"--noout", strOurs}, &strLint).has_value());
    for (std::string const& strLine : Lines(strLint))
        if (strLine.find("warning") != std::string::npos || strLine.find("error") != std::string::npos) {
            // The only warning or error allowed is the one about the URI "Tarnwick" not being
            // absolute.
            EXPECT_NE(strLine.find("URI Tarnwick is not absolute"), std::string::npos) << strLine;
        }

    // Csv runs gpsbabel for one kind of object (-w, -r or -t), with unicsv output in UTC.
    auto Csv = [&](char const* p_szKind) {
        std::optional<std::string> str =
            RunProgram("gpsbabel", {p_szKind, "-i", "gpx", "-f", strOurs, "-o", "unicsv,utc=0", "-F", "-"});
        return str ? Lines(*str) : std::vector<std::string>();
    };
    // Waypoint: position to five decimals, names, altitude, proximity, time.
    const std::vector<std::string> aWaypoints = Csv("-w");
    // A heading and one waypoint are expected.
    ASSERT_EQ(aWaypoints.size(), 2u);
    EXPECT_EQ(aWaypoints[0], "No,Latitude,Longitude,Name,Altitude,Description,Notes,Symbol,Proximity,Date,Time");
    EXPECT_EQ(CsvFields(aWaypoints[1]),
              (std::vector<std::string>{"1", "-41.286520", "174.776240", "HUT<1>", "12.0", "Sleeps 6 \"bunks\"",
                                        "Upper Tom & Jerry hut", agsSymbols[5].szName, "250", "2009/05/01",
                                        "21:14:07"}));
    // The route's points in order.
    const std::vector<std::string> aRoute = Csv("-r");
    // A heading and three route points are expected; aRoute[2] is the second point.
    ASSERT_EQ(aRoute.size(), 4u);
    EXPECT_EQ(CsvFields(aRoute[2])[1], "-40.920000");
    EXPECT_EQ(CsvFields(aRoute[2])[3], "BRIDGE");
    EXPECT_EQ(CsvFields(aRoute[3])[4], "890.0");
    // The track's points with their times.
    const std::vector<std::string> aTrack = Csv("-t");
    // A heading and three track points are expected; fields 4 and 5 are the date and the time.
    ASSERT_EQ(aTrack.size(), 4u);
    CUserFeature* pTrack = FeatureAt(*pFeatures, 2);
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> a = CsvFields(aTrack[static_cast<size_t>(i + 1)]);
        ASSERT_EQ(a.size(), 6u);
        EXPECT_NEAR(platform::ParseDouble(a[1].c_str()), Degrees(pTrack->Path()->Item(i).Latitude()), 0.5e-5);
        EXPECT_NEAR(platform::ParseDouble(a[2].c_str()), Degrees(pTrack->Path()->Item(i).Longitude()), 0.5e-5);
        const std::string strUtc = UtcText(pTrack->Path()->Item(i).Time());
        // The comparison rebuilds the UTC text with '/' in place of '-' at positions 4 and 7 of
        // the date, matching gpsbabel's date form.
        EXPECT_EQ(a[4] + "T" + a[5], strUtc.substr(0, 4) + "/" + strUtc.substr(5, 2) + "/" + strUtc.substr(8));
    }
}

TEST_F(ExchangeOracle, XmlfAndGpxOfTextsWithControlBytesAreWellFormedAndCarryTheSameText)
{
    // Texts as an older store may hold them: control bytes, and Windows-1252.
    auto pFeatures = NewCollection();
    CUserFeature* pPoint = NewFullPoint();
    // The control bytes 0x01, 0x19 and 0x1F must disappear, leaving "Ptea s hut".
    pPoint->SetName("P\x01tea \x19s hut\x1F");
    // The literal is split so that the compiler does not read "\x0BB" as one escape.
    pPoint->SetShortName("A\x0B" "B");
    // 0xE9 is a Windows-1252 byte; it must read back as UTF-8.
    pPoint->SetDescription("Caf\xE9 line\r\nnext\ttab\x7F");
    pFeatures->Add(pPoint);
    ASSERT_EQ(CXmlfFile::Write(pFeatures.get(), Path("ours.xmlf").c_str(), nullptr), eExportWritten);
    ASSERT_EQ(CGPXFileWriter::Write(pFeatures.get(), Path("ours.gpx").c_str(), false, nullptr), eExportWritten);
    for (char const* szFile : {"ours.xmlf", "ours.gpx"}) {
        SCOPED_TRACE(szFile);
        std::string strLint;
        EXPECT_TRUE(RunProgram("xmllint", {"--noout", QString::fromStdString(Path(szFile))}, &strLint).has_value());
        // Only errors fail this check; warnings are allowed.
        EXPECT_EQ(strLint.find("error"), std::string::npos) << strLint;
    }
    auto pXmlf = NewCollection();
    EXPECT_STREQ(CXmlfFile::Read(Path("ours.xmlf").c_str(), pXmlf.get()), "");
    auto pGpx = NewCollection();
    EXPECT_STREQ(CGPXFileParser::ReadFile(Path("ours.gpx").c_str(), false, pGpx.get(), false), "");
    ASSERT_EQ(pXmlf->Count(), 1);
    ASSERT_EQ(pGpx->Count(), 1);
    for (CUserFeature* pRead : {FeatureAt(*pXmlf, 0), FeatureAt(*pGpx, 0)}) {
        EXPECT_STREQ(pRead->Name(), "Ptea s hut");
        EXPECT_STREQ(pRead->ShortName(), "AB");
    }
    // Both formats read back the same description, converted to UTF-8.
    EXPECT_STREQ(FeatureAt(*pXmlf, 0)->Description(), FeatureAt(*pGpx, 0)->Description());
    // rfind at position 0 returning 0 means the description starts with that text.
    EXPECT_EQ(std::string(FeatureAt(*pXmlf, 0)->Description()).rfind("Caf\xC3\xA9 line", 0), 0u);
}

// An ISO-8859-1 file with a character reference: gpsbabel reads its name as
// we do, and our export of it is well-formed and reads in gpsbabel to the
// same name.
TEST_F(ExchangeOracle, ALatin1GpxWithAReferenceReadsAndExportsAsGpsbabelReadsIt)
{
    // This is the UTF-8 form of the name. The file holds the same letter once as an ISO-8859-1
    // byte and once as a character reference.
    const std::string strCafe = "Caf\xC3\xA9 \xC3\xA9";
    ASSERT_TRUE(testsupport::WriteWholeFile(
        Path("latin1.gpx"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"-41.5\" lon=\"174.25\">"
                            "<name>Caf\xE9 &#233;</name></wpt></gpx>\n"));
    EXPECT_EQ(GpsbabelNames(Path("latin1.gpx")), std::vector<std::string>{strCafe});
    auto pRead = NewCollection();
    ASSERT_STREQ(CGPXFileParser::ReadFile(Path("latin1.gpx").c_str(), false, pRead.get(), false), "");
    ASSERT_EQ(pRead->Count(), 1);
    // The GPX reader puts a waypoint's name into ShortName.
    EXPECT_EQ(FeatureAt(*pRead, 0)->ShortName(), strCafe);
    ASSERT_EQ(CGPXFileWriter::Write(pRead.get(), Path("ours.gpx").c_str(), false, nullptr), eExportWritten);
    std::string strLint;
    EXPECT_TRUE(RunProgram("xmllint", {"--noout", QString::fromStdString(Path("ours.gpx"))}, &strLint).has_value());
    EXPECT_EQ(strLint.find("error"), std::string::npos) << strLint;
    EXPECT_EQ(GpsbabelNames(Path("ours.gpx")), std::vector<std::string>{strCafe});
}

// A GPX or XMLF file that declares ISO-8859-1 or Windows-1252 has every byte
// read as one letter, also where two or three of them happen to make a UTF-8
// letter, as gpsbabel and Python read the same file; one declared UTF-8 or
// without a declaration keeps its UTF-8 letters and reads its other bytes
// as Windows-1252.
TEST_F(ExchangeOracle, DeclaredOneByteFilesReadAsGpsbabelAndPythonReadThem)
{
    if (QStandardPaths::findExecutable("python3").isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    struct SCase {
        char const* szFile;
        char const* szDeclaration;
        std::vector<std::string> astrNames;  // as the file holds them
        // An empty astrRead means the expected names come from Python instead.
        std::vector<std::string> astrRead;   // what we read where no other reader reads the file
    } const aCases[] = {
        {"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
         {"CAF\xC9\xA0!", "\xAB Caf\xE9\xA0\xBB", "ZUR\xDC\xA9", "Caf\xE9 &#233;", "Hut"}, {}},
        {"cp1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
         {"CAF\xC9\xA0!", "\xAB Caf\xE9\xA0\xBB", "ZUR\xDC\xA9", "\x93Whare\x94 \x96 \x80", "Caf\xC3\xA9"}, {}},
        {"utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         {"CAF\xC3\x89\xC2\xA0!", "Caf\xC3\xA9 &#233;", "\xC9\xA0"}, {}},
        // Not UTF-8 as declared: no other reader takes it.
        {"mixed", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         {"M\xC4\x81ori \x96 Caf\xE9", "CAF\xC9\xA0! \xAB"},
         {"M\xC4\x81ori \xE2\x80\x93 Caf\xC3\xA9", "CAF\xC9\xA0! \xC2\xAB"}},
        {"undeclared", "", {"\xE9t\xE9 \xC9\xA0"}, {"\xC3\xA9t\xC3\xA9 \xC9\xA0"}},
    };
    for (SCase const& c : aCases) {
        SCOPED_TRACE(c.szFile);
        std::string strGpx = std::string(c.szDeclaration) + "\n<gpx version=\"1.1\" creator=\"t\" "
                             "xmlns=\"http://www.topografix.com/GPX/1/1\">";
        std::string strXmlf = std::string(c.szDeclaration) + "\n<Orograf><UserFeatures>";
        for (std::string const& strName : c.astrNames) {
            strGpx += "<wpt lat=\"-41.5\" lon=\"174.25\"><name>" + strName + "</name></wpt>";
            strXmlf += "<UserFeature><Name>" + strName + "</Name><Type>Place</Type><Grid>WGS84</Grid>"
                       "<Root><Point><LA>-41.5</LA><LO>174.25</LO></Point></Root></UserFeature>";
        }
        const std::string strGpxPath = Path((std::string(c.szFile) + ".gpx").c_str());
        const std::string strXmlfPath = Path((std::string(c.szFile) + ".xmlf").c_str());
        ASSERT_TRUE(testsupport::WriteWholeFile(strGpxPath, strGpx + "</gpx>\n"));
        ASSERT_TRUE(testsupport::WriteWholeFile(strXmlfPath, strXmlf + "</UserFeatures></Orograf>"));

        std::vector<std::string> astrExpected = c.astrRead;
        if (astrExpected.empty()) {
            // Python's reading of the GPX is the expectation; gpsbabel on the GPX and Python on
            // the XMLF must agree with it.
            std::optional<std::vector<std::string>> astrPython = PythonNames(strGpxPath);
            ASSERT_TRUE(astrPython.has_value());
            astrExpected = *astrPython;
            EXPECT_EQ(GpsbabelNames(strGpxPath), astrExpected);
            EXPECT_EQ(PythonNames(strXmlfPath), astrExpected);
        } else {
            // For these files Python must refuse the GPX, so the listed astrRead is used.
            EXPECT_FALSE(PythonNames(strGpxPath).has_value());
        }
        auto pGpx = NewCollection();
        ASSERT_STREQ(CGPXFileParser::ReadFile(strGpxPath.c_str(), false, pGpx.get(), false), "");
        auto pXmlf = NewCollection();
        ASSERT_STREQ(CXmlfFile::Read(strXmlfPath.c_str(), pXmlf.get()), "");
        std::vector<std::string> astrGpx, astrXmlf;
        // GPX names come from ShortName and XMLF names from Name, and both lists must equal the
        // expectation.
        for (int i = 0; i < pGpx->Count(); ++i)
            astrGpx.push_back(FeatureAt(*pGpx, i)->ShortName());
        for (int i = 0; i < pXmlf->Count(); ++i)
            astrXmlf.push_back(FeatureAt(*pXmlf, i)->Name());
        EXPECT_EQ(astrGpx, astrExpected);
        EXPECT_EQ(astrXmlf, astrExpected);
    }
}

TEST_F(ExchangeOracle, ImportingGpsbabelsGpxAndExportingGivesItsValuesBack)
{
    const std::vector<SGenerated> aPoints = Generate();
    ASSERT_TRUE(testsupport::WriteWholeFile(Path("gen.gpx"), GeneratedGpx(aPoints)));
    ASSERT_TRUE(Gpsbabel({"-t", "-i", "gpx", "-f", QString::fromStdString(Path("gen.gpx")), "-o", "gpx", "-F",
                          QString::fromStdString(Path("b.gpx"))}));
    auto pRead = NewCollection();
    ASSERT_EQ(std::string(CGPXFileParser::ReadFile(Path("b.gpx").c_str(), false, pRead.get(), false)), "");
    ASSERT_EQ(CGPXFileWriter::Write(pRead.get(), Path("again.gpx").c_str(), false, nullptr), eExportWritten);
    auto pAgain = NewCollection();
    ASSERT_EQ(std::string(CGPXFileParser::ReadFile(Path("again.gpx").c_str(), false, pAgain.get(), false)), "");
    ASSERT_EQ(pAgain->Count(), 1);
    CWorldPath* pPath = FeatureAt(*pAgain, 0)->Path();
    ASSERT_EQ(pPath->Count(), static_cast<int>(aPoints.size()));
    for (int i = 0; i < pPath->Count(); ++i) {
        SGenerated const& g = aPoints[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        // The tolerance allows rounding at the fifth decimal, plus 1e-7.
        EXPECT_NEAR(Degrees(pPath->Item(i).Latitude()), g.dLatitude, 0.5e-5 + 1e-7);
        EXPECT_NEAR(Degrees(pPath->Item(i).Longitude()), g.dLongitude, 0.5e-5 + 1e-7);
        EXPECT_EQ(pPath->Item(i).Altitude(), static_cast<int>(std::trunc(g.dAltitude)));
        // Written as whole seconds: the second of the generated time.
        EXPECT_EQ(UtcText(pPath->Item(i).Time()), UtcText(g.dWhole));
    }
}

namespace {

// SRecordCollector keeps every record the decoder reports, in order, so they can be compared line
// by line with the SDK's output.
struct SRecordCollector : IFitRecordListener {
    void OnRecord(SFitRecord const& p_record) override { a.push_back(p_record); }
    std::vector<SFitRecord> a;
};

// The value of "key": in a JSON line; nullopt for null.
std::optional<double> JsonNumber(std::string const& p_strLine, std::string const& p_strKey)
{
    // Starting from where the key is found, the value begins three characters past the key's
    // length: the two quotes and the colon.
    const size_t i = p_strLine.find("\"" + p_strKey + "\":");
    if (i == std::string::npos)
        return std::nullopt;
    const std::string strValue = p_strLine.substr(i + p_strKey.size() + 3);
    // A value beginning with "null" means the SDK found no such field.
    if (strValue.rfind("null", 0) == 0)
        return std::nullopt;
    return platform::ParseDouble(strValue.c_str());
}

}  // namespace

TEST_F(ExchangeOracle, TheFitSdkDecodesRecordsAsWeDo)
{
    // The SDK directory is fixed at build time. The test is skipped when its modules or node are
    // missing.
    const std::string strSdk = OROGRAF_FITSDK_DIR;
    if (!std::filesystem::exists(strSdk + "/node_modules/@garmin/fitsdk"))
        GTEST_SKIP() << "the FIT SDK's node modules are missing (scripts/setup runs npm ci in " << strSdk << ")";
    if (QStandardPaths::findExecutable("node").isEmpty())
        GTEST_SKIP() << "node is not installed";

    std::vector<std::pair<std::string, std::string>> aFiles;
    const std::vector<SGenerated> aPoints = Generate();
    ASSERT_TRUE(testsupport::WriteWholeFile(Path("gen.gpx"), GeneratedGpx(aPoints)));
    ASSERT_TRUE(Gpsbabel({"-t", "-i", "gpx", "-f", QString::fromStdString(Path("gen.gpx")), "-o", "garmin_fit", "-F",
                          QString::fromStdString(Path("b.fit"))}));
    // The first file to check is gpsbabel's FIT from the generated points.
    aFiles.emplace_back("gpsbabel", testsupport::ReadWholeFile(Path("b.fit")));
    {
        using namespace fittest;
        const uint32_t t0 = 631238400;
        // The same hand-made messages are built once in each byte order.
        for (bool bBigEndian : {false, true}) {
            CFitBuilder fit(bBigEndian);
            fit.Define(0, 0, {{253, 4, kUint32}, {0, 1, kEnum}});
            fit.Data(0, {t0, 4});
            fit.Define(1, CFitBuilder::kRecordMessage, CFitBuilder::RecordFields(), {2});
            fit.Data(1, {t0 + 1, Sint32(-492083000), Sint32(2085000000), Altitude(812.8)}, "ab");
            fit.Data(1, {0xFFFFFFFF, 0x7FFFFFFF, Sint32(2085000000), 0xFFFF}, "cd");
            // The SDK refuses compressed-timestamp headers: the FIT tests cover those.
            fit.Define(2, CFitBuilder::kRecordMessage, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32},
                                                        {78, 4, kUint32}});
            fit.Data(2, {t0 + 3, Sint32(-492083100), Sint32(2085000100), (1500 + 500) * 5});
            fit.Data(2, {t0 + 40, Sint32(-492083200), Sint32(2085000200), (100 + 500) * 5});
            aFiles.emplace_back(bBigEndian ? "hand-made big-endian" : "hand-made little-endian", fit.File());
        }
    }
    for (auto const& file : aFiles) {
        SCOPED_TRACE(file.first);
        const std::string strPath = Path("oracle.fit");
        ASSERT_TRUE(testsupport::WriteWholeFile(strPath, file.second));
        std::optional<std::string> strOut =
            RunProgram("node", {QString::fromStdString(strSdk + "/decode.mjs"), QString::fromStdString(strPath)});
        ASSERT_TRUE(strOut.has_value());
        std::vector<std::string> aLines = Lines(*strOut);
        ASSERT_FALSE(aLines.empty());
        // The script's first line reports the file's integrity; every line after it describes one
        // record, and none may hold "errors".
        EXPECT_EQ(aLines[0], "{\"integrity\":true}");
        aLines.erase(aLines.begin());
        for (std::string const& strLine : aLines)
            EXPECT_EQ(strLine.find("errors"), std::string::npos) << strLine;
        SRecordCollector records;
        auto const* pData = reinterpret_cast<unsigned char const*>(file.second.data());
        // Our decoder must also pass the integrity check. It must then report exactly as many
        // records as the SDK printed lines.
        ASSERT_TRUE(CFitDecoder::CheckIntegrity(pData, file.second.size()));
        CFitDecoder::Run(pData, file.second.size(), records);
        ASSERT_EQ(records.a.size(), aLines.size());
        for (size_t i = 0; i < aLines.size(); ++i) {
            SCOPED_TRACE(aLines[i]);
            SFitRecord const& r = records.a[i];
            const std::optional<double> t = JsonNumber(aLines[i], "t"), lat = JsonNumber(aLines[i], "lat"),
                                        lon = JsonNumber(aLines[i], "lon"), alt = JsonNumber(aLines[i], "alt");
            // Each field must be present in our record exactly when the SDK gives a value for it.
            // Positions and times are compared exactly, altitudes within 1e-9.
            ASSERT_EQ(r.bTimestamp, t.has_value());
            if (t) {
                EXPECT_EQ(r.nTimestamp, static_cast<uint32_t>(*t));
            }
            ASSERT_EQ(r.bLatitude, lat.has_value());
            if (lat) {
                EXPECT_EQ(r.nLatitude, static_cast<int32_t>(*lat));
            }
            ASSERT_EQ(r.bLongitude, lon.has_value());
            if (lon) {
                EXPECT_EQ(r.nLongitude, static_cast<int32_t>(*lon));
            }
            ASSERT_EQ(r.bAltitude, alt.has_value());
            if (alt) {
                EXPECT_NEAR(r.dAltitude, *alt, 1e-9);
            }
        }
    }
}
