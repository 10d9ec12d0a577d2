// A live capture in the real program on its own X server: started from the
// File menu with xdotool while the receiver simulator plays PVT fixes on a
// pseudo-terminal; the transfer window, the pointer and the readout are on
// screen, and SIGTERM in the middle ends the capture with its track stored.
#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ProgramUnderXvfb.h"
#include "PtyPair.h"
#include "ReceiverSimulator.h"
#include "ViewFeatures.h"

#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/StateManager.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::WindowGeometry;
using apptest::Xdotool;

namespace {

// The options a user sets for a receiver of the make on the given port.
void UseReceiver(const char* p_szMake, const std::string& p_strPort, const char* p_szSettings = "")
{
    COrografOptions options;
    CStateManager states;
    options.LoadFromByteStream(states.GetState("Options"));
    options.SetGPS(p_szMake);
    options.SetGPSPort(p_strPort.c_str());
    if (*p_szSettings)
        options.SetGPSComPortSettings(p_szSettings);
    CByteStream* pStream = states.GetState("Options");
    pStream->Clear();
    options.SaveToByteStream(pStream);
    states.SaveState("Options");
}

// A walk north from the demo map's centre, a fix every 40 m.
std::string Walk()
{
    std::string str = "product 32108 310 Orograf simulator D108\n"
                      "protocols P000 L001 A010 A100 D108 A400 D108 A201 D202 D108 D210 A301 D310 D301 A800 D800\n";
    for (int i = 0; i < 20; ++i) {
        const CWorldPoint wpt = apptest::DemoPoint(0, 40 * i);
        // Not std::to_string: the test runs in a decimal-comma locale.
        str += "pvt " + QString::number(wpt.LatitudeAsDegrees(), 'f', 7).toStdString() + "|" +
               QString::number(wpt.LongitudeAsDegrees(), 'f', 7).toStdString() + "|" + std::to_string(300 + i) +
               "|0|1.5|0\n";
    }
    return str;
}

// A home with the shipped receiver models and the simulator's.
void InstallReceiverModels(const CAppHome& p_home)
{
    std::filesystem::copy_file(OROGRAF_SIMULATOR_RESOURCES "/GPSProtocols.xml", p_home.ResourceFolder() + "/GPSProtocols.xml",
                               std::filesystem::copy_options::overwrite_existing);
}

// The program started in the home: File > Capture GPS Track picked with
// the keyboard, the transfer window, the pointer and the readout on the
// screen grabbed as p_strGrab, then SIGTERM in the middle of the capture,
// once p_fnFixesIn tells (from each grab of the screen) that the fixes the
// test counts on are in. p_fnStarted runs once the command is picked.
void CaptureFromTheMenuThenSigterm(const CAppHome& home, const std::string& p_strGrab,
                                   const std::function<bool(const QImage&, const QRect&)>& p_fnFixesIn,
                                   const std::function<void()>& p_fnStarted = {})
{
    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QString strMain = WaitForWindow("^Orograf");
    ASSERT_FALSE(strMain.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strMain}));
    // File > Capture GPS Track (after Import... and Import from GPS...).
    ASSERT_TRUE(apptest::OpenMenuBarMenu(0));
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down"}));
    QThread::msleep(300);
    Grab(p_strGrab + "-menu");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    if (p_fnStarted)
        p_fnStarted();
    const QString strTransfer = WaitForWindow("^GPS Transfer");
    ASSERT_FALSE(strTransfer.isEmpty()) << program.Errors();
    const QRect rectTransfer = WindowGeometry(strTransfer);
    EXPECT_FALSE(rectTransfer.isEmpty());
    // Drawn, not a black screen: the transfer window's text on its
    // background, the map's many colours around it.
    const auto colours = [](const QImage& p_screen, const QRect& p_rect) {
        QSet<QRgb> set;
        const QRect rect = p_rect & p_screen.rect();
        for (int y = rect.top(); y <= rect.bottom(); y += 2)
            for (int x = rect.left(); x <= rect.right(); x += 2)
                set.insert(p_screen.pixel(x, y));
        return set.size();
    };
    // Some fixes in: the pointer, the track and the readout on the map.
    bool bFixesIn = false;
    const QImage shown = apptest::GrabUntil(p_strGrab, [&](const QImage& p) {
        bFixesIn = bFixesIn || p_fnFixesIn(p, rectTransfer);
        return bFixesIn && colours(p, rectTransfer) > 2 && colours(p, apptest::kMapArea) > 100;
    });
    ASSERT_FALSE(shown.isNull());
    // Told once, with the first check that fails: a program gone quiet, a
    // window gone or moved, or one that did not draw.
    bool bTold = false;
    const auto seen = [&] {
        if (std::exchange(bTold, true))
            return std::string();
        return "\non the screen:\n" + apptest::ShownWindows() + "the program said:\n" + program.Errors();
    };
    EXPECT_TRUE(bFixesIn) << "the fixes did not come in" << seen();
    EXPECT_GT(colours(shown, rectTransfer), 2) << seen();
    EXPECT_GT(colours(shown, apptest::kMapArea), 100) << seen();

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    EXPECT_LT(timer.elapsed(), 10000) << "the capture ends within seconds";
    EXPECT_EQ(program.Errors().find("ERROR: AddressSanitizer"), std::string::npos) << program.Errors();
    EXPECT_EQ(program.Errors().find("runtime error"), std::string::npos) << program.Errors();
}

}  // namespace

TEST(CaptureProgram, ACaptureFromTheMenuShowsItsWindowAndSurvivesSigterm)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    InstallReceiverModels(home);
    gpssim::CReceiverSimulator sim;
    std::string strError;
    ASSERT_TRUE(sim.LoadFixtureText(Walk(), &strError)) << strError;
    ASSERT_TRUE(sim.Start());
    UseReceiver("Garmin", sim.SlavePath());
    // The program acknowledges each packet as it takes it: past the few of
    // the start (the unit's identity, its protocols, the fixes asked for),
    // one a fix.
    const long long nFramesBefore = sim.FramesIn();
    CaptureFromTheMenuThenSigterm(home, "orograf-capture",
                                  [&](const QImage&, const QRect&) { return sim.FramesIn() >= nFramesBefore + 12; });
    ASSERT_FALSE(HasFatalFailure());
    // The path is a count and 20 bytes a point; fixes 40 m apart five times
    // a second make a point each.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name, (length(Path) - 4) / 20 >= 5 FROM UserFeatures"),
              "Z1|1\n");
}

// The same with an NMEA receiver: GPSBabel plays the walk, a fix a second,
// into a pseudo-terminal joined by socat to the one the program reads.
TEST(CaptureProgram, AnNmeaCaptureFromTheMenuWhileGpsBabelPlays)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    if (QStandardPaths::findExecutable("gpsbabel").isEmpty() || QStandardPaths::findExecutable("socat").isEmpty())
        GTEST_SKIP() << "gpsbabel or socat is not installed (scripts/setup installs them)";
    CAppHome home;
    InstallReceiverModels(home);
    testsupport::CPtyPair line(home.Root());
    ASSERT_TRUE(line.Ready());
    const std::string strA = line.A(), strB = line.B();
    // The walk stamped from now on (GGA carries no date), 3D fixes.
    const qint64 nStart = QDateTime::currentSecsSinceEpoch();
    std::string strGpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>W</name><trkseg>\n";
    for (int i = 0; i < 30; ++i) {
        const CWorldPoint wpt = apptest::DemoPoint(0, 40 * i);
        strGpx += "<trkpt lat=\"" + QString::number(wpt.LatitudeAsDegrees(), 'f', 7).toStdString() + "\" lon=\"" +
                  QString::number(wpt.LongitudeAsDegrees(), 'f', 7).toStdString() + "\"><ele>" +
                  std::to_string(300 + i) + "</ele><time>" +
                  QDateTime::fromSecsSinceEpoch(nStart + i, Qt::UTC).toString(Qt::ISODate).toStdString() +
                  "</time><fix>3d</fix></trkpt>\n";
    }
    strGpx += "</trkseg></trk></gpx>\n";
    const std::string strWalk = home.Root() + "/walk.gpx";
    {
        std::ofstream file(strWalk);
        file << strGpx;
    }
    UseReceiver("NMEA", strA, "4800,N,8,1");
    QProcess babel;
    // NMEA is not acknowledged: each fix taken moves the pointer on the map.
    // A change seen between two grabs is a fix taken meanwhile (or more).
    QImage last;
    int nChanges = 0;
    const auto fixesIn = [&](const QImage& p_screen, const QRect& p_rectTransfer) {
        if (!last.isNull() && apptest::MapChangedOutside(last, p_screen, p_rectTransfer))
            ++nChanges;
        last = p_screen;
        return nChanges >= 5;
    };
    CaptureFromTheMenuThenSigterm(home, "orograf-capture-nmea", fixesIn, [&] {
        babel.start("gpsbabel", {"-t", "-i", "gpx", "-f", QString::fromStdString(strWalk), "-o",
                                 "nmea,gpvtg=0,gpgsa=0,pause=1", "-F", QString::fromStdString(strB)});
    });
    babel.kill();
    babel.waitForFinished();
    ASSERT_FALSE(HasFatalFailure());
    // A fix a second, 40 m apart: a point each.
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name, (length(Path) - 4) / 20 >= 3 FROM UserFeatures"),
              "Z1|1\n");
}
