// GPSBabel, a host and NMEA source nobody here wrote, on the other end of
// the line: it reads and writes the receiver simulator, reads what our host
// sent, and plays a track as NMEA to our capture.

#include "SerialTestSupport.h"
#include "foundation/DateTime.h"
#include "gps/records/GpsSymbols.h"
#include "platform/system/NumberText.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace gpstest;

namespace {

// One point read back from GPX, from a wpt, rtept or trkpt element. lat and lon come from
// attributes; the other fields come from child elements. bEle tells a missing elevation apart from
// an elevation of zero.
struct SGpxPoint {
    double dLat = 0, dLon = 0;
    bool bEle = false;
    double dEle = 0;
    std::string strName, strCmt, strSym;
    double dTime = 0;  // date value, 0 without
};
// A route or track with its name and its points in file order.
struct SGpxLine {
    std::string strName;
    std::vector<SGpxPoint> vPoints;
};
// A whole GPX file, with each list in document order.
struct SGpx {
    std::vector<SGpxPoint> vWaypoints;
    std::vector<SGpxLine> vRoutes, vTracks;
};

// Streams the XML and keeps pointers to the line and point currently open. Child text elements
// fill the open point; when no point is open, only a name is kept, for the open line. Failures are
// recorded as test failures rather than thrown, so the caller always gets whatever was read.
SGpx ReadGpx(std::string const& p_strPath)
{
    SGpx gpx;
    QFile file(QString::fromStdString(p_strPath));
    // A failed open is recorded, but reading still goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << p_strPath;
    QXmlStreamReader xml(&file);
    SGpxPoint* pPoint = nullptr;
    SGpxLine* pLine = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString strName = xml.name().toString();
        if (xml.isStartElement()) {
            if (strName == "wpt" || strName == "rtept" || strName == "trkpt") {
                // An rtept or trkpt needs an enclosing rte or trk to have set pLine. pPoint and
                // pLine only ever point at the element just appended, so growing a vector never
                // leaves them pointing at moved storage.
                std::vector<SGpxPoint>& v = strName == "wpt" ? gpx.vWaypoints : pLine->vPoints;
                v.emplace_back();
                pPoint = &v.back();
                // A missing attribute converts to 0.
                pPoint->dLat = xml.attributes().value("lat").toDouble();
                pPoint->dLon = xml.attributes().value("lon").toDouble();
            } else if (strName == "rte" || strName == "trk") {
                std::vector<SGpxLine>& v = strName == "rte" ? gpx.vRoutes : gpx.vTracks;
                v.emplace_back();
                pLine = &v.back();
                // Entering a line clears the point, so the line's own name is not written into the
                // previous line's last point.
                pPoint = nullptr;
            } else if (strName == "name" || strName == "cmt" || strName == "sym" || strName == "ele" ||
                       strName == "time") {
                // readElementText consumes the element up to its end tag, so these end tags never
                // reach the end-element branch below.
                const std::string strText = xml.readElementText().toStdString();
                // Outside a point, a name belongs to the open line; every other field here, such
                // as a time in the metadata, is dropped.
                if (pPoint == nullptr) {
                    if (strName == "name" && pLine)
                        pLine->strName = strText;
                    continue;
                }
                if (strName == "name")
                    pPoint->strName = strText;
                else if (strName == "cmt")
                    pPoint->strCmt = strText;
                else if (strName == "sym")
                    pPoint->strSym = strText;
                else if (strName == "ele") {
                    pPoint->bEle = true;
                    pPoint->dEle = platform::ParseDouble(strText.c_str());
                } else {
                    // ISO text, with milliseconds allowed, is parsed as a QDateTime.
                    const QDateTime dt = QDateTime::fromString(QString::fromStdString(strText), Qt::ISODateWithMs);
                    pPoint->dTime = 25569.0 + dt.toMSecsSinceEpoch() / 86400000.0;
                }
            }
        } else if (xml.isEndElement() && (strName == "wpt" || strName == "rtept" || strName == "trkpt")) {
            // Closing a point sends any further name text back to the enclosing line.
            pPoint = nullptr;
        }
    }
    // Malformed XML fails the test, with the reader's message.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return gpx;
}

// Runs gpsbabel with the arguments (no shell); true when it succeeded.
bool Babel(QStringList const& p_args, int p_nTimeoutMs = 120000)
{
    QProcess process;
    // QProcess passes the list as separate arguments, so a path with blanks needs no quoting.
    process.start("gpsbabel", p_args);
    // waitForFinished also returns false when the program could not be started, so a missing
    // gpsbabel is reported here too.
    if (!process.waitForFinished(p_nTimeoutMs)) {
        process.kill();
        // Waits once more after kill so the QProcess is not destroyed while the child still runs.
        process.waitForFinished();
        ADD_FAILURE() << "gpsbabel did not finish: " << p_args.join(' ').toStdString();
        return false;
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // A crash gives CrashExit, for which the exit code means nothing, so both the status and the
    // code are checked.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Converts degrees to the integer unit of CWorldPoint coordinates by scaling with kDegree and
// rounding to the nearest integer.
int Semi(double p_dDegrees)
{
    return static_cast<int>(std::lround(p_dDegrees * kDegree));
}

// Within one unit, which absorbs the rounding of degrees written as text in GPX.
void ExpectSamePosition(SGpxPoint const& p_gpx, CWorldPoint const& p_pt)
{
    EXPECT_NEAR(Semi(p_gpx.dLat), p_pt.Latitude(), 1) << p_gpx.strName;
    EXPECT_NEAR(Semi(p_gpx.dLon), p_pt.Longitude(), 1) << p_gpx.strName;
}

// Fixed-length fields come padded with blanks.
std::string Trimmed(std::string p_str)
{
    // Only trailing blanks are removed; leading ones stay.
    while (!p_str.empty() && p_str.back() == ' ')
        p_str.pop_back();
    return p_str;
}

std::string Upper(std::string p_str)
{
    // The unsigned char cast keeps bytes above 127 from reaching std::toupper as negative values,
    // which it does not accept.
    for (char& ch : p_str)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return p_str;
}

}  // namespace

// Downloads waypoints, routes and tracks from a simulator loaded with a fixture and checks them
// against a table. It then uploads that GPX to an empty simulator and downloads it again, so both
// gpsbabel directions run against the simulator.
TEST(GpsBabel, DownloadsFromTheSimulatorEqualTheFixtureAndUploadsLandUnchanged)
{
    testsupport::CTempFolder folder;
    const std::string strDown = folder.File("down.gpx");
    {
        // The simulator lives only inside this block; it is gone before the GPX file is read.
        auto pSim = StartUnit("unit-d108.txt");
        // -w, -r and -t select waypoints, routes and tracks; garmin input reads from the
        // simulator's line, and gpx output writes the file.
        ASSERT_TRUE(Babel({"-w", "-r", "-t", "-i", "garmin", "-f", QString::fromStdString(pSim->SlavePath()), "-o",
                           "gpx", "-F", QString::fromStdString(strDown)}));
    }
    const SGpx down = ReadGpx(strDown);
    struct SExpected {
        const char* szName;
        double dLat, dLon, dEle;
        int nSymbol;
        const char* szCmt;
    };
    // Rows are in download order. Symbol codes are turned into names through
    // DescriptionFromSymbol, so the expected sym text follows the symbol table.
    const SExpected expected[] = {{"Hut", -41.123456, 174.654321, 812, 178, "Bunks 12"},
                                  {"Summit", -41.2, 174.7, 1530, 8246, "Trig"},
                                  {"Saddle", -41.25, 174.72, 1200, 18, ""},
                                  {"Spring", -41.26, 174.73, 1100, 8246, "Water"}};
    ASSERT_EQ(down.vWaypoints.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const SGpxPoint& p = down.vWaypoints[i];
        EXPECT_EQ(p.strName, expected[i].szName);
        // Compared as rounded integer units within one, not as raw degrees; elevation must match
        // exactly.
        EXPECT_NEAR(Semi(p.dLat), Semi(expected[i].dLat), 1);
        EXPECT_NEAR(Semi(p.dLon), Semi(expected[i].dLon), 1);
        EXPECT_EQ(p.dEle, expected[i].dEle);
        EXPECT_EQ(p.strSym, DescriptionFromSymbol(expected[i].nSymbol));
        // An empty expected comment, as for Saddle, skips the comment check rather than demanding
        // no comment.
        if (*expected[i].szCmt) {
            EXPECT_EQ(p.strCmt, expected[i].szCmt);
        }
    }
    ASSERT_EQ(down.vRoutes.size(), 1u);
    EXPECT_EQ(down.vRoutes[0].strName, "Ridge");
    ASSERT_EQ(down.vRoutes[0].vPoints.size(), 3u);
    // The middle route point is the Saddle waypoint.
    EXPECT_EQ(down.vRoutes[0].vPoints[1].strName, "Saddle");
    ASSERT_EQ(down.vTracks.size(), 2u);
    EXPECT_EQ(down.vTracks[0].strName, "Day one");
    ASSERT_EQ(down.vTracks[0].vPoints.size(), 4u);
    EXPECT_EQ(down.vTracks[0].vPoints[3].dEle, 550);
    COleDateTime dt;
    ASSERT_TRUE(dt.ParseUTCDateTime("2026-11-01 20:03:00"));
    // 0.5 / 86400 is half a second expressed in days.
    EXPECT_NEAR(down.vTracks[0].vPoints[3].dTime, double(dt), 0.5 / 86400);

    // Back up into an empty unit, then down again: the same but for the
    // upper case GPSBabel gives names it writes to a unit it does not know.
    const std::string strAgain = folder.File("again.gpx");
    {
        // The true argument gives a unit without the fixture's data, so the second download shows
        // only what was uploaded.
        auto pSim = StartUnit("unit-d108.txt", true);
        const QString strPty = QString::fromStdString(pSim->SlavePath());
        ASSERT_TRUE(Babel({"-w", "-r", "-t", "-i", "gpx", "-f", QString::fromStdString(strDown), "-o", "garmin", "-F",
                           strPty}));
        // The simulator counted no refused uploads.
        EXPECT_EQ(pSim->UploadsRefused(), 0);
        ASSERT_TRUE(Babel({"-w", "-r", "-t", "-i", "garmin", "-f", strPty, "-o", "gpx", "-F",
                           QString::fromStdString(strAgain)}));
    }
    const SGpx again = ReadGpx(strAgain);
    ASSERT_EQ(again.vWaypoints.size(), down.vWaypoints.size());
    for (size_t i = 0; i < down.vWaypoints.size(); ++i) {
        // Names are compared upper-cased on both sides; the other fields use EXPECT_EQ, so the
        // upload and second download must reproduce the first GPX's values exactly.
        EXPECT_EQ(Upper(again.vWaypoints[i].strName), Upper(down.vWaypoints[i].strName));
        EXPECT_EQ(again.vWaypoints[i].dLat, down.vWaypoints[i].dLat);
        EXPECT_EQ(again.vWaypoints[i].dLon, down.vWaypoints[i].dLon);
        EXPECT_EQ(again.vWaypoints[i].dEle, down.vWaypoints[i].dEle);
        EXPECT_EQ(again.vWaypoints[i].strSym, down.vWaypoints[i].strSym);
    }
    ASSERT_EQ(again.vTracks.size(), down.vTracks.size());
    for (size_t t = 0; t < down.vTracks.size(); ++t) {
        ASSERT_EQ(again.vTracks[t].vPoints.size(), down.vTracks[t].vPoints.size());
        for (size_t i = 0; i < down.vTracks[t].vPoints.size(); ++i) {
            EXPECT_EQ(again.vTracks[t].vPoints[i].dLat, down.vTracks[t].vPoints[i].dLat);
            EXPECT_EQ(again.vTracks[t].vPoints[i].dTime, down.vTracks[t].vPoints[i].dTime);
            EXPECT_EQ(again.vTracks[t].vPoints[i].dEle, down.vTracks[t].vPoints[i].dEle);
        }
    }
    // Routes are only counted on the second pass.
    ASSERT_EQ(again.vRoutes.size(), 1u);
    EXPECT_EQ(again.vRoutes[0].vPoints.size(), 3u);
}

// For each unit fixture, our host sends the source's waypoints, routes and tracks to an empty
// simulator. gpsbabel then reads the unit back, and the GPX must match the source point by point,
// except for the fields the unit-d103 fixture lacks.
TEST(GpsBabel, ReadsWhatOurHostSentEqualToOurSource)
{
    for (const char* szUnit : {"unit-d108.txt", "unit-d103.txt"}) {
        SCOPED_TRACE(szUnit);
        const bool bD103 = std::string(szUnit) == "unit-d103.txt";
        testsupport::CTempFolder folder;
        const std::string strDown = folder.File("down.gpx");
        CSource source;
        {
            // CHost closes at the end of the inner block, before gpsbabel opens the same simulator
            // line.
            auto pSim = StartUnit(szUnit, true);
            {
                CHost host(*pSim);
                host.dialog.SendWayPoints(&source.waypoints);
                host.dialog.SendRoutes(&source.routes);
                host.dialog.SendTracks(&source.tracks);
                // A failed send stops the case before gpsbabel runs.
                ASSERT_FALSE(host.dialog.TransferFailed());
            }
            ASSERT_TRUE(Babel({"-w", "-r", "-t", "-i", "garmin", "-f", QString::fromStdString(pSim->SlavePath()),
                               "-o", "gpx", "-F", QString::fromStdString(strDown)}));
        }
        const SGpx down = ReadGpx(strDown);
        ASSERT_EQ(down.vWaypoints.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            CGarminObject* pSent = source.waypoints.GetAt(static_cast<int>(i));
            // Compared after dropping trailing blanks; index i in the GPX matches source entry i.
            EXPECT_EQ(Trimmed(down.vWaypoints[i].strName), pSent->Name());
            ExpectSamePosition(down.vWaypoints[i], pSent->Position());
            // D103 has no altitude, no comment and only a symbol byte of
            // its own small table.
            if (!bD103) {
                EXPECT_EQ(down.vWaypoints[i].dEle, pSent->Position().Altitude());
                EXPECT_EQ(down.vWaypoints[i].strSym, DescriptionFromSymbol(pSent->Symbol()));
                // A comment is checked only when the source point has one.
                if (*pSent->Comment()) {
                    EXPECT_EQ(down.vWaypoints[i].strCmt, pSent->Comment());
                }
            }
        }
        ASSERT_EQ(down.vRoutes.size(), 1u);
        EXPECT_EQ(Trimmed(down.vRoutes[0].strName), "Crossing");
        // The cast treats the first entry of the route list as a CGarminRoute, whose Name(i) and
        // Position(i) index its points.
        auto* pRoute = static_cast<CGarminRoute*>(source.routes.GetAt(0));
        ASSERT_EQ(down.vRoutes[0].vPoints.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Trimmed(down.vRoutes[0].vPoints[static_cast<size_t>(i)].strName), pRoute->Name(i));
            ExpectSamePosition(down.vRoutes[0].vPoints[static_cast<size_t>(i)], pRoute->Position(i));
        }
        // A300 units keep one log: both tracks arrive as one.
        std::vector<SGpxPoint> vPoints;
        // Flattens every track returned into one list, so the comparison below does not depend on
        // how many tracks come back.
        for (SGpxLine const& line : down.vTracks)
            vPoints.insert(vPoints.end(), line.vPoints.begin(), line.vPoints.end());
        // Only the other fixture must keep the two tracks apart, with the second named Tuesday.
        if (!bD103) {
            ASSERT_EQ(down.vTracks.size(), 2u);
            EXPECT_EQ(down.vTracks[1].strName, "Tuesday");
        }
        // The two source tracks hold 60 points together. n walks the flat list across both tracks
        // in order, so the first track's points must come first.
        ASSERT_EQ(vPoints.size(), 60u);
        size_t n = 0;
        for (int t = 0; t < 2; ++t) {
            auto* pTrack = static_cast<CGarminTrack*>(source.tracks.GetAt(t));
            for (int i = 0; i < pTrack->Count(); ++i, ++n) {
                ExpectSamePosition(vPoints[n], pTrack->Position(i));
                // Half a second, in days.
                EXPECT_NEAR(vPoints[n].dTime, pTrack->Position(i).Time(), 0.5 / 86400);
                if (!bD103) {
                    EXPECT_EQ(vPoints[n].dEle, pTrack->Position(i).Altitude());
                }
            }
        }
    }
}
