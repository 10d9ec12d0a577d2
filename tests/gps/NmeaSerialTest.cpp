// NMEA capture over a serial line: lines as they really come (CR LF or LF
// only, split by the port, a start in mid-sentence), and GPSBabel playing a
// GPX track onto the line.

#include "GpsTestSupport.h"
#include "PtyPair.h"
#include "SerialTestSupport.h"
#include "foundation/DateTime.h"
#include "platform/system/NumberText.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace gpstest;

TEST(NmeaSerial, LinesWithEitherEndingSplitOrCutAtTheStart)
{
    CReceiverSimulator sim;
    sim.SetNmea(true);
    ASSERT_TRUE(sim.Start());
    CScriptedWindow window;
    window.m_nCancelAfter = 400;
    SerialGarminCommunicatorDialog dialog;
    dialog.Create(&window);
    dialog.SetComPort(sim.SlavePath().c_str());
    dialog.SetPortSettings("4800,N,8,1");
    const double dNow = 46369.5;  // 2026-12-13 12:00 UTC
    dialog.SetClock([dNow] { return dNow; });

    const std::string strGga = WithChecksum("GPGGA,115959,4124.8963,S,17446.3500,E,1,08,0.9,12.6,M,,M,,", "\r\n");
    const std::string strRmc = WithChecksum("GPRMC,120000,A,4124.9000,S,17446.3500,E,2.0,181.0,131226,,", "\n");
    const std::string strSplit = WithChecksum("GPGGA,120001,4124.9100,S,17446.3500,E,1,08,0.9,14.4,M,,M,,", "\n");
    std::thread feeder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // This tail has no leading '$', so it must not yield a fix. The three fixes expected come
        // from the three whole sentences that follow.
        sim.WriteRaw(strGga.substr(20));  // the port opened in mid-sentence
        sim.WriteRaw(strGga + strRmc);
        // The sentence is cut after 25 characters and its rest comes 250 ms later. The reader has
        // to hold the first piece until the line ends, rather than treat it as a sentence or drop
        // it.
        sim.WriteRaw(strSplit.substr(0, 25));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        sim.WriteRaw(strSplit.substr(25));
    });
    std::vector<CaptureData> fixes;
    dialog.NMEALiveCapture([&](CaptureData const& p_fix) {
        fixes.push_back(p_fix);
        // Cancelling on the third fix ends the capture. m_nCancelAfter = 400 only bounds the test
        // if fewer fixes arrive.
        if (fixes.size() == 3)
            dialog.OnCancel();
    });
    feeder.join();
    dialog.Close(false);
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(fixes[0].WorldPoint().Altitude(), 13);
    EXPECT_NEAR(fixes[0].WorldPoint().Time(), 46369.0 + (11 * 3600 + 59 * 60 + 59) / 86400.0, 1e-7);
    EXPECT_NEAR(fixes[1].Velocity(), 2.0 * 0.51443, 1e-9);
    EXPECT_EQ(fixes[1].Bearing(), 181);
    EXPECT_EQ(fixes[1].WorldPoint().Altitude(), 13);  // RMC carries the last GGA altitude
    EXPECT_EQ(fixes[2].WorldPoint().Altitude(), 14);
    // The GGA carries no course, so the bearing of 181 from the RMC before it is expected to stay
    // on the next fix.
    EXPECT_EQ(fixes[2].Bearing(), 181);
    // The 'S' hemisphere makes the latitude negative: 4124.91 is 41 degrees and 24.91 minutes.
    EXPECT_NEAR(fixes[2].WorldPoint().Latitude() / kDegree, -(41 + 24.91 / 60), 1e-6);
    // Four pieces of sentence were written, counting the cut-off tail. At least that many must
    // count as received, whatever became a fix.
    EXPECT_GE(dialog.PacketsReceived(), 4);
}

TEST(NmeaSerial, GpsBabelPlaysATrackThatArrivesFixForFix)
{
    testsupport::CTempFolder folder;
    testsupport::CPtyPair line(folder.Path());
    ASSERT_TRUE(line.Ready());
    // The dialog opens end A of the pseudo-terminal pair, and gpsbabel writes to end B.
    const std::string strA = line.A(), strB = line.B();

    // Five points a second apart, 10 m a second due south, stamped around
    // now (GGA has no date).
    const qint64 nStart = QDateTime::currentSecsSinceEpoch() - 2;
    std::string strGpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>T</name><trkseg>\n";
    struct SPoint {
        double dLat, dLon, dEle;
        qint64 nTime;
    };
    std::vector<SPoint> points;
    for (int i = 0; i < 5; ++i) {
        // At 111195 m to a degree, each step of 10/111195 degrees moves the point 10 m further
        // south. The elevation climbs 2.3 m a point.
        const SPoint p{-41.4 - i * 10.0 / 111195.0, 174.8, 100.0 + i * 2.3, nStart + i};
        points.push_back(p);
        strGpx += platform::FormatNumber("<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>", p.dLat, p.dLon, p.dEle) +
                  QDateTime::fromSecsSinceEpoch(p.nTime, Qt::UTC).toString(Qt::ISODate).toStdString() +
                  "</time><fix>3d</fix></trkpt>\n";
    }
    strGpx += "</trkseg></trk></gpx>\n";
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("in.gpx"), strGpx));

    CScriptedWindow window;
    window.m_nCancelAfter = 2000;
    SerialGarminCommunicatorDialog dialog;
    dialog.Create(&window);
    dialog.SetComPort(strA.c_str());
    dialog.SetPortSettings("4800,N,8,1");
    QProcess babel;
    std::vector<CaptureData> fixes;
    // GPX tracks go out as NMEA without VTG or GSA sentences, so only an RMC and a GGA come per
    // point. The course and speed are computed from the positions, with a pause between points.
    babel.start("gpsbabel", {"-t", "-i", "gpx", "-f", QString::fromStdString(folder.File("in.gpx")), "-x",
                             "track,course,speed", "-o", "nmea,gpvtg=0,gpgsa=0,pause=1", "-F",
                             QString::fromStdString(strB)});
    ASSERT_TRUE(babel.waitForStarted());
    dialog.NMEALiveCapture([&](CaptureData const& p_fix) {
        fixes.push_back(p_fix);
        // Two fixes are expected per point, one from its RMC and one from its GGA. The capture is
        // cancelled once all ten have arrived.
        if (fixes.size() == 2 * points.size())
            dialog.OnCancel();
    });
    dialog.Close(false);
    babel.waitForFinished(20000);

    // An RMC, then a GGA per point; positions to a thousandth of a minute.
    ASSERT_EQ(fixes.size(), 2 * points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j : {2 * i, 2 * i + 1}) {
            CWorldPoint const pt = fixes[j].WorldPoint();
            // Positions come to a thousandth of a minute, 1/60000 degree. Rounding errs by at most
            // about 0.83e-5 degree, inside the 1e-5 tolerance.
            EXPECT_NEAR(pt.Latitude() / kDegree, points[i].dLat, 1e-5) << j;
            EXPECT_NEAR(pt.Longitude() / kDegree, points[i].dLon, 1e-5) << j;
            // Adding 25569 days moves seconds since the Unix epoch onto the day count Time() uses.
            // The half-second tolerance covers the whole-second stamps.
            EXPECT_NEAR(pt.Time(), 25569.0 + points[i].nTime / 86400.0, 0.5 / 86400) << j;
        }
        // The GGA altitude is expected rounded to the nearest metre: 102.3 gives 102, and 104.6
        // gives 105.
        EXPECT_EQ(fixes[2 * i + 1].WorldPoint().Altitude(), static_cast<int>(points[i].dEle + 0.5)) << i;
        // The RMC carries the altitude of the GGA before it.
        EXPECT_EQ(fixes[2 * i].WorldPoint().Altitude(), i == 0 ? 0 : static_cast<int>(points[i - 1].dEle + 0.5));
        // The first point has no earlier position, so speed and bearing are checked only from the
        // second on. At 10 m a second due south, the bearing is expected to be 180.
        if (i > 0) {
            EXPECT_NEAR(fixes[2 * i].Velocity(), 10.0, 0.1) << i;
            EXPECT_NEAR(fixes[2 * i + 1].Velocity(), 10.0, 0.1) << i;
            EXPECT_EQ(fixes[2 * i].Bearing(), 180) << i;
        }
    }
}
