// Spreadsheet exchange: the points and track-points files against checked-in
// golden files (OROGRAF_UPDATE_GOLDENS=1 writes them) and against Python's csv
// reader, export then import, the record reader against Python's on awkward
// inputs, and a table of import cases.

#include "features/DatabaseObjectCollection.h"
#include "features/ImportCsvFile.h"
#include "features/UserFeature.h"
#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "geodesy/DatumShift.h"
#include "mapdata/SourceMap.h"

#include "TypedPositions.h"
#include "SeriesRow.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::CScopedEnv;
using testsupport::CSeriesRow;
using testsupport::CTempFolder;
using testsupport::Fixture;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

using TRecords = std::vector<std::vector<std::string>>;

// Converts degrees to the int unit that Set takes, 2^31 per 180 degrees, truncating toward zero.
// For example, -40.75 gives -40.75 / 180 × 2147483648 ≈ -486166436.98, which is stored as
// -486166436, and 90 gives 1073741824.
int Semicircles(double p_dDegrees)
{
    return static_cast<int>(p_dDegrees / 180.0 * 2147483648.0);
}

// Builds a position from degrees, with altitude and time defaulting to zero. The fixture's track
// point with time 0 is expected to come out as an empty time cell in the tracks file.
CWorldPoint Point(double p_dLat, double p_dLon, int p_nAltitude = 0, double p_dTime = 0)
{
    CWorldPoint pt;
    pt.Set(Semicircles(p_dLat), Semicircles(p_dLon), p_nAltitude, p_dTime);
    return pt;
}

// Loads a one-row series whose projection and datum texts come from the arguments, with an empty
// string leaving that slot unnamed. The golden cases expect one coordinate column pair for "NZTM"
// alone and three when both datums are named too.
std::unique_ptr<CSourceMap> Series(const char* p_szProjection1, const char* p_szProjection2, const char* p_szDatum1,
                                   const char* p_szDatum2)
{
    auto pSeries = std::make_unique<CSourceMap>();
    CSeriesRow()
        .Text("sSeriesName", "Test")
        .Text("sProjection", p_szProjection1)
        .Text("sProjection2", p_szProjection2)
        .Text("sDatum1", p_szDatum1)
        .Text("sDatum2", p_szDatum2)
        .Load(*pSeries);
    // The caller owns the returned series and passes it to export and import as a raw pointer.
    return pSeries;
}

// 2024-03-05 01:30 and 12:00 UTC (14:30 that day and 01:00 the next in New
// Zealand's summer time).
constexpr double kdMorning = 45356.0625;
// Both values are fractions of a day: 0.0625 × 24 = 1.5 hours and 0.5 × 24 = 12 hours, which is
// where the track times' clock parts come from.
constexpr double kdNoon = 45356.5;

// A point whose name holds a quote, a comma, a line break and a macron, with
// an empty description; a track with times (one point without), a track
// without times, and a point no New Zealand grid reaches.
class CFixtureFeatures {
public:
    // Features are added in id order 7 to 10, so Feature(i) for i in 0..3 has id 7 + i. The golden
    // test relies on this when it pairs Python row r with Feature(r - 1).
    CFixtureFeatures() : m_collection(CUserFeature::Class(), nullptr)
    {
        // The name mixes characters a CSV writer has to quote and escape, so the golden files and
        // the Python reader check the quoting.
        auto* pHut = New(7, eFeatureHut, "Hut \"\xC5\x8Ctaki\", north\r\nside", Point(-40.75, 175.15, 215));
        pHut->SetShortName("OTAKI");
        pHut->SetGroup1("Huts");
        pHut->SetUrl("http://example.org/a?b=1,2");
        pHut->SetPopupFile("/home/u/Popups/hut.rtf");
        // The root repeats the first path point. The middle path point has time 0 and altitude 20,
        // which the tracks check reads back as an empty time cell and "20".
        auto* pWalk = New(8, eFeatureTrack, "Walk", Point(-41.0, 175.0, 10, kdMorning));
        pWalk->SetDescription("Day one\r\n\r\nDay two");
        pWalk->SetGroup2("Trips");
        pWalk->AddPathPoint(Point(-41.0, 175.0, 10, kdMorning));
        pWalk->AddPathPoint(Point(-41.001, 175.002, 20, 0));
        pWalk->AddPathPoint(Point(-41.002, 175.004, 30, kdNoon));
        // A route with no times, so both of its path points give empty time cells in the tracks
        // file.
        auto* pOld = New(9, eFeatureRoute, "Old track", Point(-43.5, 172.6, 5));
        pOld->AddPathPoint(Point(-43.5, 172.6, 5));
        pOld->AddPathPoint(Point(-43.51, 172.61, 6));
        // The only feature outside the NZTM grid, so the export leaves its grid cells empty; it is
        // the fourth points row in the golden check.
        New(10, eFeaturePlace, "Far away", Point(10.0, -150.0, 0));
        // Every feature gets the NZTM projection once all are added, so the loop covers the full
        // count.
        for (int i = 0; i < m_collection.Count(); ++i)
            Feature(i)->SetProjection(eProjNZTM);
    }
    CDatabaseObjectCollection* Collection() { return &m_collection; }
    // Returns null when the item is not a CUserFeature.
    CUserFeature* Feature(int p_i) { return dynamic_cast<CUserFeature*>(m_collection.Item(p_i)); }

private:
    // Adds a heap-allocated feature to m_collection through Add and returns the raw pointer so the
    // constructor can keep setting it up.
    CUserFeature* New(unsigned p_nId, TFeatureType p_type, const char* p_szName, CWorldPoint p_ptRoot)
    {
        auto* p = new CUserFeature();
        p->SetId(p_nId);
        p->SetType(p_type);
        p->SetName(p_szName);
        p->SetRoot(p_ptRoot);
        m_collection.Add(p);
        return p;
    }
    CDatabaseObjectCollection m_collection;
};

// Copies exactly GetSize bytes, so embedded zero bytes and bytes that are not UTF-8 are kept as
// written.
std::string Text(CByteStream& p_stream)
{
    return std::string(reinterpret_cast<const char*>(p_stream.GetData()), static_cast<size_t>(p_stream.GetSize()));
}

struct SExported {
    std::string strPoints;
    std::string strTracks;
};

// Exports both files with no progress callback. A false return is recorded as a failure, but the
// texts are still returned so the comparisons that follow can show what was written.
SExported Export(CFixtureFeatures& p_features, CSourceMap* p_pSeries, COrografOptions* p_pOptions)
{
    CByteStream points, tracks;
    EXPECT_TRUE(WriteCsvExport(p_features.Collection(), p_pSeries, p_pOptions, &points, &tracks, nullptr));
    return {Text(points), Text(tracks)};
}

// Python's csv records of a file (Latin-1, so bytes compare).
TRecords PythonRecords(const std::string& p_strPath)
{
    // The path is wrapped in single quotes for the shell, and the script is found in the source
    // tree named by OROGRAF_SOURCE_DIR.
    const std::string strCommand = "/usr/bin/python3 " + std::string(OROGRAF_SOURCE_DIR) +
                                   "/tests/features/csv_records.py '" + p_strPath + "'";
    std::string strOut;
    // If popen fails, strOut stays empty, parsing gives an empty array, and the caller's size or
    // equality checks fail instead.
    if (FILE* pPipe = popen(strCommand.c_str(), "r")) {
        char ach[65536];
        size_t n;
        // Reads in 64 KiB chunks until fread returns 0, so output of any length is collected
        // whole.
        while ((n = fread(ach, 1, sizeof ach, pPipe)) > 0)
            strOut.append(ach, n);
        // A nonzero exit status from the script counts as a failure and is reported with the
        // command.
        EXPECT_EQ(pclose(pPipe), 0) << strCommand;
    }
    TRecords records;
    // Expects a JSON array of arrays of strings. toLatin1 maps each code point back to one byte,
    // so cells the script decoded as Latin-1 return to the file's own bytes for comparison with
    // the C++ reader.
    const QJsonArray aRecords = QJsonDocument::fromJson(QByteArray::fromStdString(strOut)).array();
    for (const QJsonValue& record : aRecords) {
        records.emplace_back();
        for (const QJsonValue& cell : record.toArray())
            records.back().push_back(cell.toString().toLatin1().toStdString());
    }
    return records;
}

// The records CImportCsvFile reads; empty when Open fails.
TRecords ReaderRecords(const std::string& p_strPath)
{
    TRecords records;
    CImportCsvFile file;
    // An unopenable file yields no records, which can only equal Python's result when Python also
    // reads none.
    if (!file.Open(p_strPath.c_str()))
        return records;
    // Each cell is copied with its explicit GetLength, so quoted line breaks and non-ASCII bytes
    // inside a cell are kept intact.
    auto add = [&](const CAsciiStringVector& p_list) {
        records.emplace_back();
        for (int i = 0; i < p_list.Count(); ++i) {
            const CAsciiString& str = *p_list.GetAt(i);
            records.back().emplace_back(static_cast<const char*>(str), static_cast<size_t>(str.GetLength()));
        }
    };
    // The header goes in as the first record, matching Python's reader, which treats it as an
    // ordinary record.
    add(file.Header());
    // Row is read before Next is called, so after Open the reader already stands on the first data
    // row. The loop adds one record per row until Next reports that none remain.
    do
        add(file.Row());
    while (file.Next());
    return records;
}

// A cell with its double quotes doubled, for a quoted CSV cell.
std::string CsvCell(const char* p_sz)
{
    // For example, a"b becomes "a""b", which a CSV reader turns back into a"b.
    std::string str = "\"";
    for (const char* p = p_sz; *p; ++p)
        str += *p == '"' ? std::string("\"\"") : std::string(1, *p);
    return str + "\"";
}

class CsvExchange : public testing::Test {
protected:
    // TZ is set to Pacific/Auckland for the life of each test, so the local times in the tracks
    // golden files do not depend on the machine's zone.
    CsvExchange() : m_tz("TZ", "Pacific/Auckland") {}
    CScopedEnv m_tz;
    // Default options; DatumColumnsCarryTheWholeGlobe changes the lat/lon format on this instance.
    COrografOptions m_options;
    // Tests write their files here and reuse file names within a test, overwriting the earlier
    // content.
    CTempFolder m_folder;
};

// One pair of golden files. nPairs is the number of coordinate column pairs the series gives, and
// it sizes the expected headers.
struct SGoldenCase {
    const char* szName;
    std::unique_ptr<CSourceMap> (*pfnSeries)();
    int nPairs;
};

// Captureless lambdas convert to the pfnSeries function pointer, so each case builds a fresh
// series when run.
const SGoldenCase kaGoldenCases[] = {
    {"nztm", [] { return Series("NZTM", "", "", ""); }, 1},
    {"datums", [] { return Series("NZTM", "", "NZGD2000", "NZGD49"); }, 3},
};

TEST_F(CsvExchange, ExportMatchesTheGoldenFilesAndPythonReadsEveryCellBack)
{
    for (const SGoldenCase& golden : kaGoldenCases) {
        SCOPED_TRACE(golden.szName);
        // A fresh fixture for each case, so nothing set during one export carries into the next.
        CFixtureFeatures features;
        std::unique_ptr<CSourceMap> pSeries = golden.pfnSeries();
        const SExported exported = Export(features, pSeries.get(), &m_options);
        const std::string strPointsGolden = Fixture(std::string("csv/points-") + golden.szName + ".csv");
        const std::string strTracksGolden = Fixture(std::string("csv/tracks-") + golden.szName + ".csv");
        // With OROGRAF_UPDATE_GOLDENS set, the files are rewritten before the comparisons, so
        // those pass by construction and only the Python checks below test anything.
        if (std::getenv("OROGRAF_UPDATE_GOLDENS")) {
            WriteWholeFile(strPointsGolden, exported.strPoints);
            WriteWholeFile(strTracksGolden, exported.strTracks);
        }
        EXPECT_EQ(exported.strPoints, ReadWholeFile(strPointsGolden));
        EXPECT_EQ(exported.strTracks, ReadWholeFile(strTracksGolden));

        // Python reads the golden file rather than the fresh output; the two agree only when the
        // equality check above passed.
        const TRecords points = PythonRecords(strPointsGolden);
        // Five records: the header plus all four features, because the points file lists the track
        // and the route as well.
        ASSERT_EQ(points.size(), 5u);
        // Nine fixed columns, then two per pair: 11 for "nztm" and 15 for "datums".
        ASSERT_EQ(points[0].size(), 9u + 2 * golden.nPairs);
        EXPECT_EQ(points[0][2], "Short name");
        for (size_t r = 1; r < points.size(); ++r) {
            CUserFeature* pFeature = features.Feature(static_cast<int>(r - 1));
            const std::vector<std::string>& row = points[r];
            ASSERT_EQ(row.size(), points[0].size()) << r;
            // Each cell must equal the feature's field byte for byte, including the quoted name
            // with its line break.
            EXPECT_EQ(row[0], std::to_string(pFeature->Id()));
            EXPECT_EQ(row[1], pFeature->Name());
            EXPECT_EQ(row[2], pFeature->ShortName());
            EXPECT_EQ(row[3], pFeature->Description());
            EXPECT_EQ(row[4], pFeature->Group1());
            EXPECT_EQ(row[5], pFeature->Group2());
            EXPECT_EQ(row[6], std::to_string(pFeature->Root().Altitude()));
            EXPECT_EQ(row[7], pFeature->Url());
            EXPECT_EQ(row[8], pFeature->PopupFile());
            // The fourth data row is the far point, the only feature outside the grid.
            const bool bInGrid = r != 4;
            EXPECT_EQ(row[9], bInGrid ? std::to_string(pFeature->Root().East()) : "");
            EXPECT_EQ(row[10], bInGrid ? std::to_string(pFeature->Root().North()) : "");
            if (golden.nPairs == 3) {
                // Latitude under "Lat", longitude under "Lon"; the far point
                // still has its NZGD2000 position but no NZGD49 one.
                EXPECT_EQ(row[11].substr(0, 1), bInGrid ? "S" : "N");
                EXPECT_EQ(row[12].substr(0, 1), bInGrid ? "E" : "W");
                // The third pair, NZGD49, is empty for the far point, while its NZGD2000 pair is
                // still filled.
                EXPECT_EQ(row[13].substr(0, 1), bInGrid ? "S" : "");
            }
        }

        const TRecords tracks = PythonRecords(strTracksGolden);
        // Six records: the header, three walk points and two route points. The hut and the far
        // place add no rows.
        ASSERT_EQ(tracks.size(), 6u);
        ASSERT_EQ(tracks[0].size(), 3u + 2 * golden.nPairs);
        const std::vector<std::pair<std::string, std::string>> aIdTime = {
            {"8", "05/03/2024 14:30:00"}, {"8", ""}, {"8", "06/03/2024 1:00:00"}, {"9", ""}, {"9", ""}};
        for (size_t r = 1; r < tracks.size(); ++r) {
            ASSERT_EQ(tracks[r].size(), tracks[0].size()) << r;
            EXPECT_EQ(tracks[r][0], aIdTime[r - 1].first);
            EXPECT_EQ(tracks[r][2], aIdTime[r - 1].second);
            // The first coordinate cell is filled for every track point.
            EXPECT_FALSE(tracks[r][3].empty());
        }
        // The walk's point without a time still exports its altitude, 20.
        EXPECT_EQ(tracks[2][1], "20");
    }
}

TEST_F(CsvExchange, ExportThenImportKeepsWhatThePointsFileHolds)
{
    CFixtureFeatures features;
    std::unique_ptr<CSourceMap> pSeries = Series("NZTM", "", "NZGD2000", "NZGD49");
    const std::string strPath = m_folder.File("points.csv");
    // Only the points file is imported back, so track paths are not part of the round trip.
    ASSERT_TRUE(WriteWholeFile(strPath, Export(features, pSeries.get(), &m_options).strPoints));

    CDatabaseObjectCollection imported(CUserFeature::Class(), nullptr);
    // The import uses the same series and options as the export, so the same column pairs are
    // recognised.
    const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &imported, pSeries.get(), &m_options);
    ASSERT_TRUE(result.bUsable);
    // The far point has no grid position: it comes back from its NZGD2000
    // columns, which carry the whole globe.
    EXPECT_EQ(result.nValid, 4);
    EXPECT_EQ(result.nInvalid, 0);
    // All four rows come back in file order, so Item(3) is the far point, restored from its
    // NZGD2000 columns.
    ASSERT_EQ(imported.Count(), 4);
    auto* pFar = dynamic_cast<CUserFeature*>(imported.Item(3));
    ASSERT_NE(pFar, nullptr);
    EXPECT_STREQ(pFar->Name(), "Far away");
    EXPECT_NEAR(pFar->Root().LatitudeAsDegrees(), 10.0, 1e-5);
    EXPECT_NEAR(pFar->Root().LongitudeAsDegrees(), -150.0, 1e-5);
    for (int i = 0; i < 3; ++i) {
        CUserFeature* pOriginal = features.Feature(i);
        auto* pCopy = dynamic_cast<CUserFeature*>(imported.Item(i));
        ASSERT_NE(pCopy, nullptr);
        SCOPED_TRACE(pOriginal->Name());
        // Imported features get id 0 and the place type, whatever the exported row came from.
        // Their font and track colours come from the options, not from the file.
        EXPECT_EQ(pCopy->Id(), 0u);
        EXPECT_EQ(pCopy->Type(), eFeaturePlace);
        EXPECT_STREQ(pCopy->Name(), pOriginal->Name());
        EXPECT_STREQ(pCopy->ShortName(), pOriginal->ShortName());
        EXPECT_STREQ(pCopy->Description(), pOriginal->Description());
        EXPECT_STREQ(pCopy->Group1(), pOriginal->Group1());
        EXPECT_STREQ(pCopy->Group2(), pOriginal->Group2());
        EXPECT_STREQ(pCopy->Url(), pOriginal->Url());
        EXPECT_STREQ(pCopy->PopupFile(), pOriginal->PopupFile());
        EXPECT_EQ(pCopy->Root().Altitude(), pOriginal->Root().Altitude());
        EXPECT_EQ(pCopy->FontColor(), m_options.FeatureFontColor());
        EXPECT_EQ(pCopy->TrackColor(), m_options.PointColor());
        EXPECT_EQ(pCopy->Projection(), eProjNZTM);
        // Grid positions come back exactly equal, so the NZTM cells round-trip without loss.
        EXPECT_EQ(pCopy->Root().East(), pOriginal->Root().East());
        EXPECT_EQ(pCopy->Root().North(), pOriginal->Root().North());
    }
}

TEST_F(CsvExchange, CancellingTheExportStopsAtTheFirstReport)
{
    CFixtureFeatures features;
    std::unique_ptr<CSourceMap> pSeries = Series("NZTM", "", "", "");
    // Each progress call is logged with its text and percentage.
    std::vector<std::pair<std::string, double>> aReports;
    CByteStream points, tracks;
    // Returning true lets the export continue.
    EXPECT_TRUE(WriteCsvExport(features.Collection(), pSeries.get(), &m_options, &points, &tracks,
                               [&](const char* p_sz, double p_d) {
                                   aReports.emplace_back(p_sz, p_d);
                                   return true;
                               }));
    // Exactly two reports: tracks first at 0, then points at 50, so each file counts as half of
    // the progress.
    EXPECT_EQ(aReports, (std::vector<std::pair<std::string, double>>{{"Exporting tracks", 0.0},
                                                                        {"Exporting points", 50.0}}));
    // This callback answers false to the first report, and the export then returns false.
    EXPECT_FALSE(WriteCsvExport(features.Collection(), pSeries.get(), &m_options, &points, nullptr,
                                [](const char*, double) { return false; }));
    // The fixture holds a track and a route, so CsvHasTracks is true.
    EXPECT_TRUE(CsvHasTracks(features.Collection()));
}

// The reader against Python's csv module (newline=''): the same records up to
// the first empty line, on inputs spreadsheets and editors write.
TEST_F(CsvExchange, RecordsAreReadAsPythonReadsThem)
{
    // The inputs cover CRLF, LF with no final break, lone CR ends, a byte-order mark with a
    // doubled quote and a quoted comma, quoted breaks of each kind, a blank line between rows,
    // empty cells, text after a closing quote, a quote never closed, rows longer and shorter than
    // the header, and non-ASCII bytes.
    const std::vector<std::string> aInputs = {
        "a,b\r\n1,2\r\n",
        "a,b\n1,2\n3,4",
        "a,b\r1,2\r3,4\r",
        "\xEF\xBB\xBFName,x\r\n\"q\"\"uote\",\"com,ma\"\r\n",
        "h\r\n\"line\r\n\r\nbreak\nand\rmore\",x\r\nnext,row\r\n",
        "h,i\r\n1,2\r\n\r\n3,4\r\n",
        "h,i,j\r\n1,,\r\n,,\r\n\"\",x,\"\"\r\n",
        "h,i\r\n\"ab\"c,d\r\n",
        "h,i\r\n1,\"never closed\r\nstill,in\r\n",
        "h\r\nonly,one,header,cell,but,many,cells\r\nshort\r\n",
        "h,\xC5\x8C,\xFF\r\n\xC5\x8Ctaki,\"\xE2\x80\x9C\",x\r\n",
    };
    for (size_t i = 0; i < aInputs.size(); ++i) {
        const std::string strPath = m_folder.File("r" + std::to_string(i) + ".csv");
        ASSERT_TRUE(WriteWholeFile(strPath, aInputs[i]));
        // The input's index goes into the failure message so the failing case can be found.
        EXPECT_EQ(ReaderRecords(strPath), PythonRecords(strPath)) << i;
    }
}

// One import case: the file text, the expected usable flag, the expected valid and invalid counts,
// and an optional check run on the resulting collection.
struct SImportCase {
    const char* szName;
    std::string strFile;
    bool bUsable;
    int nValid;
    int nInvalid;
    std::function<void(CDatabaseObjectCollection&)> check;
};

// Returns null when the item is not a CUserFeature.
CUserFeature* At(CDatabaseObjectCollection& p_collection, int p_i)
{
    return dynamic_cast<CUserFeature*>(p_collection.Item(p_i));
}

TEST_F(CsvExchange, ImportCases)
{
    // A header with the NZTM pair plus Altitude and Description; several cases append their rows
    // to it.
    const std::string strHeader = "Name,NZTMEast,NZTMNorth,Altitude,Description\r\n";
    std::string strTenRows = strHeader;
    // P3 and P7 have empty coordinates, and every other row has a position, altitude 1 and an
    // empty description. That gives 8 valid rows and 2 invalid, and the fourth imported feature is
    // P4 because P3 is skipped.
    for (int i = 0; i < 10; ++i)
        strTenRows += "P" + std::to_string(i) + (i == 3 || i == 7 ? ",,," : ",1750000,5430000,") + "1,\r\n";
    // 16 << 20 = 16777216 bytes, one cell of 16 MiB.
    const std::string strLong(16 << 20, 'x');
    const std::vector<SImportCase> aCases = {
        {"grid columns of the series", "NZTMEast,NZTMNorth\r\n1750000,5430000\r\n", true, 1, 0,
         [](auto& c) {
             EXPECT_EQ(At(c, 0)->Root().East(), 1750000);
             EXPECT_EQ(At(c, 0)->Root().North(), 5430000);
             // Without a Name column, both the name and the short name stay empty.
             EXPECT_STREQ(At(c, 0)->Name(), "");
             EXPECT_STREQ(At(c, 0)->ShortName(), "");
         }},
        {"no coordinate pair of the series", "Name,NZMGEast,NZMGNorth\r\nA,2650000,6000000\r\n", false, 0, 0, {}},
        {"only one column of a pair", "Name,NZTMEast\r\nA,1750000\r\n", false, 0, 0, {}},
        {"header only", strHeader, false, 0, 0, {}},
        {"empty file", "", false, 0, 0, {}},
        {"ten rows, two without coordinates", strTenRows, true, 8, 2,
         [](auto& c) { EXPECT_STREQ(At(c, 3)->Name(), "P4"); }},
        {"column names ignore case; ShortName before Short name",
         "NAME,nztmeast,NZTMNORTH,shortname,Short name\r\nA,1750000,5430000,S1,S2\r\n", true, 1, 0,
         [](auto& c) {
             // Header names match regardless of case, and when both short-name headers are
             // present, the "shortname" cell wins.
             EXPECT_STREQ(At(c, 0)->Name(), "A");
             EXPECT_STREQ(At(c, 0)->ShortName(), "S1");
         }},
        {"the export's Short name column", "Name,Short name,NZTMEast,NZTMNorth\r\nA,KEEP,1750000,5430000\r\n", true,
         1, 0, [](auto& c) { EXPECT_STREQ(At(c, 0)->ShortName(), "KEEP"); }},
        {"no short-name column: made from the name",
         "Name,NZTMEast,NZTMNorth\r\nMount Ruapehu summit,1750000,5430000\r\n", true, 1, 0,
         [this](auto& c) {
             // The expected short name is made by the same function from the options' length limit
             // and character-set flag.
             std::unique_ptr<CAsciiString> pstr(CUserFeature::MakeShortName(
                 "Mount Ruapehu summit", m_options.MaxPointName(), m_options.GPSExtendedCharSet()));
             EXPECT_STREQ(At(c, 0)->ShortName(), *pstr);
         }},
        {"short rows: missing cells are empty",
         strHeader + "A,1750000,5430000\r\nB,1750000\r\n", true, 1, 1,
         [](auto& c) {
             // B lacks its north cell and is counted invalid. A's missing altitude reads as 0 and
             // its missing description as empty.
             EXPECT_STREQ(At(c, 0)->Description(), "");
             EXPECT_EQ(At(c, 0)->Root().Altitude(), 0);
         }},
        {"long rows: extra cells are ignored", strHeader + "A,1750000,5430000,5,d,extra,\"more\"\r\n", true, 1, 0,
         [](auto& c) { EXPECT_STREQ(At(c, 0)->Description(), "d"); }},
        {"positions that are not numbers or out of range",
         "Name,NZTMEast,NZTMNorth\r\nA,nan,5430000\r\nB,1750000,inf\r\nC,1e300,5430000\r\nD,x,y\r\n"
         "E,1750000,5430000\r\n",
         true, 1, 4, [](auto& c) { EXPECT_STREQ(At(c, 0)->Name(), "E"); }},
        {"Windows-1252 texts become UTF-8", "Name,NZTMEast,NZTMNorth,Group 1\r\nCaf\xE9,1750000,5430000,M\xE4ori\r\n",
         true, 1, 0,
         [](auto& c) {
             // Bytes that are not valid UTF-8 are taken as Windows-1252 and converted, and the
             // collection's import notes record that a conversion happened.
             EXPECT_STREQ(At(c, 0)->Name(), "Caf\xC3\xA9");
             EXPECT_STREQ(At(c, 0)->Group1(), "M\xC3\xA4ori");
             EXPECT_TRUE(c.ImportNotes().bTextConverted);
         }},
        {"LF line ends", "Name,NZTMEast,NZTMNorth\nA,1750000,5430000\nB,1750100,5430100\n", true, 2, 0,
         [](auto& c) { EXPECT_STREQ(At(c, 1)->Name(), "B"); }},
        {"byte-order mark", "\xEF\xBB\xBFName,NZTMEast,NZTMNorth\r\nA,1750000,5430000\r\n", true, 1, 0,
         [](auto& c) { EXPECT_STREQ(At(c, 0)->Name(), "A"); }},
        {"blank line inside quotes",
         strHeader + "A,1750000,5430000,1,\"one\r\n\r\nthree\"\r\nB,1750000,5430000,2,\r\n", true, 2, 0,
         [](auto& c) { EXPECT_STREQ(At(c, 0)->Description(), "one\r\n\r\nthree"); }},
        {"blank line outside quotes ends the data", strHeader + "A,1750000,5430000\r\n\r\nB,1750000,5430000\r\n",
         true, 1, 0, {}},
        {"unterminated quote at the end", strHeader + "A,1750000,5430000,1,\"open\r\nB,1,2\r\n", true, 1, 0,
         [](auto& c) { EXPECT_STREQ(At(c, 0)->Description(), "open\r\nB,1,2\r\n"); }},
        {"altitudes", strHeader + "A,1750000,5430000,abc\r\nB,1750000,5430000,12.7\r\nC,1750000,5430000,99999999999\r\n"
                                  "D,1750000,5430000,-99999999999\r\nE,1750000,5430000, -4\r\n",
         true, 5, 0,
         [](auto& c) {
             // "abc" gives 0, "12.7" truncates to 12, values beyond int range clamp to INT_MAX and
             // INT_MIN, and the leading space before -4 is skipped.
             const int an[] = {0, 12, INT_MAX, INT_MIN, -4};
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(At(c, i)->Root().Altitude(), an[i]) << i;
         }},
        {"a 16 MiB cell", strHeader + "A,1750000,5430000,1,\"" + strLong + "\"\r\n", true, 1, 0,
         [&strLong](auto& c) { EXPECT_EQ(At(c, 0)->Description(), strLong); }},
    };
    // Every case shares one series that knows only the NZTM pair, which is why NZMG columns count
    // as no pair at all.
    std::unique_ptr<CSourceMap> pSeries = Series("NZTM", "", "", "");
    for (const SImportCase& importCase : aCases) {
        SCOPED_TRACE(importCase.szName);
        // Each case overwrites the same file name.
        const std::string strPath = m_folder.File("import.csv");
        ASSERT_TRUE(WriteWholeFile(strPath, importCase.strFile));
        CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
        const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
        EXPECT_EQ(result.bUsable, importCase.bUsable);
        EXPECT_EQ(result.nValid, importCase.nValid);
        EXPECT_EQ(result.nInvalid, importCase.nInvalid);
        // Every row counted invalid is also recorded in the notes as skipped for having no usable
        // position.
        EXPECT_EQ(collection.ImportNotes().nSkippedNoPosition, importCase.nInvalid);
        // The ASSERT ends the case before check runs if the count differs, so At never indexes
        // past the collection.
        ASSERT_EQ(collection.Count(), importCase.nValid);
        if (importCase.check)
            importCase.check(collection);
    }
    // A path that was never written: the import reports the file as not usable.
    CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
    EXPECT_FALSE(ImportCsvFeatures(m_folder.File("missing.csv").c_str(), &collection, pSeries.get(), &m_options)
                     .bUsable);
}

// Grid pairs in series order, the later one winning; a datum pair only when
// no grid position parsed.
TEST_F(CsvExchange, WhichCoordinatePairGivesThePosition)
{
    // Two grids and one datum. NZMG is listed after NZTM, so its pair wins when both parse.
    std::unique_ptr<CSourceMap> pSeries = Series("NZTM", "NZMG", "NZGD2000", "");
    CWorldPoint ptNzmg;
    // The expected value is the NZMG position reprojected to NZTM, giving the easting the first
    // row must end up with.
    ASSERT_TRUE(ptNzmg.SetFromProjectedCoordinates(2660000, 6000000, 0, 0, eProjNZMG));
    ASSERT_TRUE(ptNzmg.SetProjection(eProjNZTM));
    const std::string strPath = m_folder.File("pairs.csv");
    ASSERT_TRUE(WriteWholeFile(strPath, "NZGD2000Lat,NZGD2000Lon,NZTMEast,NZTMNorth,NZMGEast,NZMGNorth\r\n"
                                        "S41 0.000,E175 0.000,1750000,5430000,2660000,6000000\r\n"
                                        "S41 0.000,E175 0.000,1750000,5430000,,\r\n"
                                        "S41 0.000,E175 0.000,,,,\r\n"
                                        "S41 0.000,,,,,\r\n"));
    CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
    const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
    // The last row has only a latitude, so no pair parses and the row is invalid.
    EXPECT_EQ(result.nValid, 3);
    EXPECT_EQ(result.nInvalid, 1);
    ASSERT_EQ(collection.Count(), 3);
    // The first row has both grid pairs, and the later NZMG pair gives the position even though
    // the NZTM cells parse too.
    EXPECT_EQ(At(collection, 0)->Root().East(), ptNzmg.East());
    EXPECT_EQ(At(collection, 1)->Root().East(), 1750000);
    // The third row has no grid cells, so it falls back to the NZGD2000 pair.
    EXPECT_NEAR(At(collection, 2)->Root().LatitudeAsDegrees(), -41.0, 1e-6);
    EXPECT_NEAR(At(collection, 2)->Root().LongitudeAsDegrees(), 175.0, 1e-6);
}

// Files written before the minutes carried hold "60.000": they read as the
// whole degree or minute they round to, the same position as the text
// written now.
TEST_F(CsvExchange, SixtyMinutesWrittenByEarlierExportsStillRead)
{
    // A series with only a datum, so only the latitude/longitude columns are read.
    std::unique_ptr<CSourceMap> pSeries = Series("", "", "NZGD2000", "");
    const std::string strPath = m_folder.File("sixty.csv");
    ASSERT_TRUE(WriteWholeFile(strPath, "Name,NZGD2000Lat,NZGD2000Lon\r\n"
                                        "carried,S39 0.000,E174 3.000\r\n"
                                        "sixty,S38 60.000,E173 60.000\r\n"));
    CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
    const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
    EXPECT_EQ(result.nValid, 2);
    ASSERT_EQ(collection.Count(), 2);
    // Both rows give 39°S: "S38 60.000" carries its 60 minutes into the next whole degree.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(At(collection, i)->Root().LatitudeAsDegrees(), -39.0, 1e-6) << At(collection, i)->Name();
    // 3 minutes are 0.05°, so 174 + 3/60 = 174.05, while "E173 60.000" rounds up to 174.0.
    EXPECT_NEAR(At(collection, 0)->Root().LongitudeAsDegrees(), 174.05, 1e-6);
    EXPECT_NEAR(At(collection, 1)->Root().LongitudeAsDegrees(), 174.0, 1e-6);
}

// The cells of the coordinate reader's tables read as the coordinate search
// reads them, under each column or the other way round, in each datum's
// columns: degrees and whole minutes never as the figures of a grid
// reference, and no number crossing from one cell to the other.
TEST_F(CsvExchange, CellsReadAsTheCoordinateSearchReadsThem)
{
    // Rows come from both tables, so kaTypedPositions has to share the SDegreesMinutesPair row
    // type to be inserted.
    std::vector<testsupport::SDegreesMinutesPair> aRows(std::begin(testsupport::kaDegreesMinutesPairs),
                                                        std::end(testsupport::kaDegreesMinutesPairs));
    aRows.insert(aRows.end(), std::begin(testsupport::kaTypedPositions), std::end(testsupport::kaTypedPositions));
    for (const char* szDatum : {"NZGD2000", "NZGD49"}) {
        SCOPED_TRACE(szDatum);
        std::string strFile = std::string("Name,") + szDatum + "Lat," + szDatum + "Lon\r\n";
        for (const auto& row : aRows) {
            // Each table row gives two lines, the first with latitude under Lat and the second
            // with the two cells swapped. The name cell holds the longitude text only so the row
            // can be identified.
            strFile += CsvCell(row.szLon) + "," + CsvCell(row.szLat) + "," + CsvCell(row.szLon) + "\r\n";
            strFile += CsvCell(row.szLon) + "," + CsvCell(row.szLon) + "," + CsvCell(row.szLat) + "\r\n";
        }
        const std::string strPath = m_folder.File("typed.csv");
        ASSERT_TRUE(WriteWholeFile(strPath, strFile));
        std::unique_ptr<CSourceMap> pSeries = Series("", "", szDatum, "");
        CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
        const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
        EXPECT_EQ(result.nInvalid, 0) << collection.ImportNotes().Text();
        // Two records per table row, and every one of them must import.
        ASSERT_EQ(collection.Count(), static_cast<int>(2 * std::size(aRows)));
        for (int i = 0; i < collection.Count(); ++i) {
            // i / 2 finds the table row and i % 2 says whether this is the swapped line. Both
            // lines expect the same position.
            const testsupport::SDegreesMinutesPair& row = aRows[static_cast<size_t>(i / 2)];
            SCOPED_TRACE(std::string(row.szLon) + " | " + row.szLat + (i % 2 ? " swapped" : ""));
            double dLat = row.dLat, dLon = row.dLon;
            if (std::string(szDatum) == "NZGD49") {
                // For NZGD49 columns, the expected value is the table's position shifted to
                // NZGD2000, the datum the stored root is compared in.
                ASSERT_TRUE(NZGD49ToNZGD2000(row.dLat, row.dLon, dLat, dLon));
            }
            EXPECT_NEAR(At(collection, i)->Root().LatitudeAsDegrees(), dLat, 1e-6);
            EXPECT_NEAR(At(collection, i)->Root().LongitudeAsDegrees(), dLon, 1e-6);
        }
    }
}

// A spreadsheet's typographic minus (U+2212 and the en and em dashes in
// UTF-8, the en and em dashes of Windows-1252) is the minus the user typed:
// in latitude/longitude columns, which have no window to warn, the other
// hemisphere would be taken without a word. A number with two decimal points
// is no usable position.
TEST_F(CsvExchange, TypographicMinusSignsAreMinusAndDoubledPointsAreSkipped)
{
    // The same six rows are read under two datums, and both expect the same degrees.
    for (const char* szDatum : {"NZGD2000", "WGS84"}) {
        SCOPED_TRACE(szDatum);
        const std::string strFile = std::string("Name,") + szDatum + "Lat," + szDatum + "Lon\r\n" +
                                    "minus,\xE2\x88\x92" "41.2865,174.7762\r\n"
                                    "en dash,\xE2\x80\x93" "41.2865,174.7762\r\n"
                                    "cp1252,\x96" "41.2865,174.7762\r\n"
                                    "em dash,\xE2\x80\x94" "41.2865,174.7762\r\n"
                                    "cp1252 em dash,\x97" "41.2865,174.7762\r\n"
                                    "typo,-41..2865,174.7762\r\n";
        const std::string strPath = m_folder.File("dashes.csv");
        ASSERT_TRUE(WriteWholeFile(strPath, strFile));
        std::unique_ptr<CSourceMap> pSeries = Series("", "", szDatum, "");
        CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
        const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
        // The five dashed rows are valid, and only "-41..2865" is skipped.
        EXPECT_EQ(result.nValid, 5);
        EXPECT_EQ(result.nInvalid, 1);
        ASSERT_EQ(collection.Count(), 5);
        for (int i = 0; i < collection.Count(); ++i) {
            // Each dash reads as a minus, putting every valid row at 41.2865°S.
            EXPECT_NEAR(At(collection, i)->Root().LatitudeAsDegrees(), -41.2865, 1e-6) << At(collection, i)->Name();
            EXPECT_NEAR(At(collection, i)->Root().LongitudeAsDegrees(), 174.7762, 1e-6);
        }
    }
}

// What the review and the alert say about a file: the lines of the rows
// left out (the first five, a quoted line break counted), and the columns a
// header without any of the series' pairs should have had.
TEST_F(CsvExchange, SkippedRowsAndUnknownColumnsAreNamed)
{
    // A series with one grid pair and one datum pair; the header-only case below expects the notes
    // to name both pairs.
    std::unique_ptr<CSourceMap> pSeries = Series("NZTM", "", "NZGD2000", "");
    struct {
        const char* szName;
        std::string strFile;
        const char* szNotes;
    } const aCases[] = {
        {"two rows", "Name,NZTMEast,NZTMNorth\r\nA,1750000,5430000\r\nB,,\r\nC,1750000,5430000\r\nD,x,y\r\n",
         "2 items skipped: no usable position (lines 3, 5)"},
        {"a quoted line break before",
         "Name,Description,NZTMEast,NZTMNorth\nA,\"one\ntwo\",1750000,5430000\nB,,,\n",
         "1 item skipped: no usable position (line 4)"},
        {"more than five", "NZTMEast,NZTMNorth\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n1750000,5430000\r\n",
         "6 items skipped: no usable position (lines 2, 3, 4, 5, 6, \xE2\x80\xA6)"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.szName);
        const std::string strPath = m_folder.File("rows.csv");
        ASSERT_TRUE(WriteWholeFile(strPath, c.strFile));
        CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
        const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
        EXPECT_TRUE(result.bUsable);
        EXPECT_EQ(collection.ImportNotes().Text(), c.szNotes);
    }

    // The header has neither of the series' pairs, even though its cells hold latitude and
    // longitude.
    const std::string strPath = m_folder.File("header.csv");
    ASSERT_TRUE(WriteWholeFile(strPath, "name,latitude,longitude\r\nA,-39.275,174.0375\r\n"));
    CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
    const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
    EXPECT_FALSE(result.bUsable);
    // The result names the columns it expected, one alternative per series pair, joined by ", or
    // ".
    EXPECT_EQ(result.strColumnsRead, "NZTMEast and NZTMNorth, or NZGD2000Lat and NZGD2000Lon");
}

// Points abroad are written into the NZGD2000 columns and read back from them:
// the datum columns carry the whole globe.
TEST_F(CsvExchange, DatumColumnsCarryTheWholeGlobe)
{
    std::unique_ptr<CSourceMap> pSeries = Series("NZTM", "", "NZGD2000", "");
    const struct {
        const char* szName;
        double dLat, dLon;
    } aPlaces[] = {{"Taranaki", -39.2833, 174.0667}, {"Rarotonga", -21.2367, -159.7777},
                   {"Apia", -13.8333, -171.7667},     {"Zurich", 47.3769, 8.5417},
                   {"Chathams", -43.9535, -176.5597},  {"Pole", -89.99, 0.5}};
    // The export and import are run once for each latitude/longitude text format.
    for (ELatLonFormat eFormat : {eLatLonDegreesMinutes, eLatLonDecimalDegrees}) {
        m_options.SetLatLonFormat(eFormat);
        CDatabaseObjectCollection features(CUserFeature::Class(), nullptr);
        for (const auto& place : aPlaces) {
            // These features get only a name and a root, and each is added to a fresh collection
            // on every pass.
            auto* p = new CUserFeature();
            p->SetName(place.szName);
            p->SetRoot(Point(place.dLat, place.dLon));
            features.Add(p);
        }
        CByteStream points;
        // A null tracks stream, so only the points file is written.
        ASSERT_TRUE(WriteCsvExport(&features, pSeries.get(), &m_options, &points, nullptr, nullptr));
        const std::string strPath = m_folder.File("globe.csv");
        ASSERT_TRUE(WriteWholeFile(strPath, Text(points)));
        CDatabaseObjectCollection collection(CUserFeature::Class(), nullptr);
        const SCsvImportResult result = ImportCsvFeatures(strPath.c_str(), &collection, pSeries.get(), &m_options);
        // On failure, the exported text is printed for inspection.
        EXPECT_EQ(result.nInvalid, 0) << Text(points);
        ASSERT_EQ(collection.Count(), static_cast<int>(std::size(aPlaces))) << Text(points);
        for (int i = 0; i < collection.Count(); ++i) {
            SCOPED_TRACE(aPlaces[i].szName);
            const CWorldPoint& root = At(collection, i)->Root();
            // Half a thousandth of a minute, or of 1e-5°, at most.
            EXPECT_NEAR(root.LatitudeAsDegrees(), aPlaces[i].dLat, eFormat == eLatLonDegreesMinutes ? 8.4e-6 : 5.1e-6);
            EXPECT_NEAR(root.LongitudeAsDegrees(), aPlaces[i].dLon, eFormat == eLatLonDegreesMinutes ? 8.4e-6 : 5.1e-6);
        }
    }
}

// Fixed input, length limit and character-set flag for each case. Without the extended set the
// result is upper case, and with it the case is kept. A limit of 0 still yields "OTAKI", and input
// with no letters or digits gives an empty name.
TEST(UserFeatureShortName, Examples)
{
    const struct {
        const char* szText;
        int nMax;
        bool bExtended;
        const char* szShort;
    } aCases[] = {
        {"Mount Ruapehu summit", 10, false, "MNTRPHSMMT"},
        {"Mount Ruapehu summit", 10, true, "MntRphsmmt"},
        {"Hut (old) #2", 6, false, "HT LD2"},
        {"Aoraki", 4, false, "AORK"},
        // The macron's letter goes as its plain letter.
        {"  \xC5\x8Ctaki  ", 0, false, "OTAKI"},
        {"((()))", 3, false, ""},
        {"", 8, true, ""},
        {"abcdefghij", 3, true, "abc"},
    };
    for (const auto& c : aCases) {
        // The unique_ptr takes ownership of the returned string, which is compared as a C string.
        std::unique_ptr<CAsciiString> pstr(CUserFeature::MakeShortName(c.szText, c.nMax, c.bExtended));
        EXPECT_STREQ(*pstr, c.szShort) << c.szText;
    }
}

}  // namespace
