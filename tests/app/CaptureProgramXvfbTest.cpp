// A live capture in the real program on its own X server: started from the
// File menu with xdotool while the receiver simulator plays PVT fixes on a
// pseudo-terminal; the transfer window, the pointer and the readout are on
// screen, and SIGTERM in the middle ends the capture with its track stored.
#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ProgramUnderXvfb.h"
#include "ReceiverSimulator.h"
#include "ViewFeatures.h"

#include "foundation/ByteStream.h"
#include "foundation/Options.h"
#include "foundation/StateManager.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

using apptest::CAppHome;
using apptest::CProgram;
using apptest::Grab;
using apptest::WaitForWindow;
using apptest::WindowGeometry;
using apptest::Xdotool;

namespace {

// The options a user sets for a Garmin unit on the given port.
void UseGarminOn(const std::string& p_strPort)
{
    COrografOptions options;
    CStateManager states;
    options.LoadFromByteStream(states.GetState("Options"));
    options.SetGPS("Garmin");
    options.SetGPSPort(p_strPort.c_str());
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
        str += "pvt " + std::to_string(wpt.LatitudeAsDegrees()) + "|" + std::to_string(wpt.LongitudeAsDegrees()) +
               "|" + std::to_string(300 + i) + "|0|1.5|0\n";
    }
    return str;
}

}  // namespace

// Disabled: it does not pass yet. Half a second after Capture GPS Track the
// menu is still drawn; after two seconds the screen grab is black, no window
// is visible to xdotool and xdotool's search does not return, while the
// program runs and writes nothing to stderr.
TEST(CaptureProgram, DISABLED_ACaptureFromTheMenuShowsItsWindowAndSurvivesSigterm)
{
    ASSERT_STREQ(qgetenv("QT_QPA_PLATFORM").constData(), "xcb") << "runs on the X server of run-xvfb";
    CAppHome home;
    // The shipped receiver models, the simulated ones among them.
    std::filesystem::copy_file(std::string(OROGRAF_SOURCE_DIR) + "/resources/data/GPSProtocols.xml",
                               home.ResourceFolder() + "/GPSProtocols.xml",
                               std::filesystem::copy_options::overwrite_existing);
    gpssim::CReceiverSimulator sim;
    std::string strError;
    ASSERT_TRUE(sim.LoadFixtureText(Walk(), &strError)) << strError;
    ASSERT_TRUE(sim.Start());
    UseGarminOn(sim.SlavePath());

    CProgram program(home);
    ASSERT_TRUE(program.WaitForFirstPaint()) << program.Errors();
    const QString strMain = WaitForWindow("^Orograf");
    ASSERT_FALSE(strMain.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", strMain}));
    // File > Capture GPS Track (after Import... and Import from GPS...).
    ASSERT_TRUE(Xdotool({"mousemove", "--sync", "18", "12", "click", "1"}));
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Down"}));
    QThread::msleep(300);
    Grab("orograf-capture-menu");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    QThread::msleep(500);
    Grab("orograf-capture-started0");
    QThread::msleep(1500);
    Grab("orograf-capture-started");
    const QString strTransfer = WaitForWindow("^GPS Transfer");
    ASSERT_FALSE(strTransfer.isEmpty()) << program.Errors();
    EXPECT_FALSE(WindowGeometry(strTransfer).isEmpty());
    // Some fixes in: the pointer, the track and the readout on the map.
    QThread::msleep(3000);
    const QImage shown = Grab("orograf-capture");
    ASSERT_FALSE(shown.isNull());

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(program.Signal(SIGTERM), 0) << program.Errors();
    EXPECT_LT(timer.elapsed(), 10000) << "the capture ends within seconds";
    EXPECT_EQ(program.Errors().find("ERROR: AddressSanitizer"), std::string::npos) << program.Errors();
    EXPECT_EQ(featuretest::Sqlite3(home.StoreFile(), "SELECT Name, length(Path) > 0 FROM UserFeatures"), "Z1|1\n");
}
