// The search for the receiver: port names ignoring case, NMEA only on a
// named port and without traffic, and with "AUTO" a disk before USB before
// the serial ports, each serial port that does not answer given up after
// two product requests.

#include "UsbTestSupport.h"
#include "gps/FindGPS.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace gpstest;

namespace {

// A volume holding a device file, in a mount table of its own.
struct CMassUnit {
    CMassUnit()
    {
        std::filesystem::create_directories(tmp.Path() + "/media/U/Garmin");
        testsupport::WriteWholeFile(tmp.Path() + "/media/U/Garmin/GarminDevice.xml",
                                    "<Device><Id>169</Id><Model><Description>eTrex Vista Software Version 3.70"
                                    "</Description></Model></Device>");
        testsupport::WriteWholeFile(tmp.File("mountinfo"), "40 22 8:17 / " + tmp.Path() + "/media/U rw - vfat x rw\n");
        source = platform::SVolumeSource{tmp.File("mountinfo"), {tmp.Path() + "/media"}};
    }
    void Unmount() { testsupport::WriteWholeFile(tmp.File("mountinfo"), ""); }
    testsupport::CTempFolder tmp;
    platform::SVolumeSource source;
};

SFindGPSOptions Options(char const* p_szMake, char const* p_szPort, CMassUnit& p_mass, CUsbUnit& p_usb,
                        std::vector<std::string> const& p_vstrPorts)
{
    SFindGPSOptions options;
    options.strMake = p_szMake;
    options.strPort = p_szPort;
    options.volumes = p_mass.source;
    options.fnUsbPipes = p_usb.Factory();
    options.fnFindPorts = [p_vstrPorts](CAsciiStringVector* p_plist) {
        for (std::string const& str : p_vstrPorts)
            p_plist->AddString(str.c_str());
    };
    return options;
}

// A silent port is asked twice, each request sent once more. The last
// repeat goes out only when the port's writer has had 50 ms of quiet before
// the search closes the port, and closing empties what it has not sent: on a
// loaded machine the unit may never see it.
void ExpectTwoRequestsSentTwice(gpssim::CReceiverSimulator& p_sim)
{
    const int n = SettledProductRequests(p_sim, 2 * 2 - 1);
    EXPECT_GE(n, 2 * 2 - 1);
    EXPECT_LE(n, 2 * 2);
}

}  // namespace

TEST(FindGPS, PortNamesAndMakesAsATable)
{
    CMassUnit mass;
    CUsbUnit usb("unit-d108.txt");
    auto pQuiet = StartUnit("unit-d108.txt", true, [](gpssim::SSwitches& p_s) { p_s.bMute = true; });
    struct SCase {
        char const* szMake;
        std::string strPort;
        bool bUsbAttached;
        bool bFound;
        std::string strConnection;
    };
    const SCase kCases[] = {
        {"Garmin", "auto", true, true, "MASS"},
        {"Garmin", "Mass", true, true, "MASS"},
        {"Garmin", "usb", true, true, "USB"},
        {"Garmin", "USB", false, false, ""},
        {"NMEA", "AUTO", true, false, ""},
        {"NMEA", "mass", true, false, ""},
        {"NMEA", "Usb", true, false, ""},
        // Found at once, without a byte on the line.
        {"nmea", pQuiet->SlavePath(), true, true, pQuiet->SlavePath()},
    };
    for (SCase const& c : kCases) {
        SCOPED_TRACE(c.szMake + std::string(" ") + c.strPort);
        usb.unit.Switches().bAttached = c.bUsbAttached;
        CGarminGPS gps;
        EXPECT_EQ(FindGPS(&gps, Options(c.szMake, c.strPort.c_str(), mass, usb, {})), c.bFound);
        if (c.bFound) {
            EXPECT_EQ(std::string(gps.Connection()), c.strConnection);
        }
    }
    EXPECT_EQ(pQuiet->BytesIn(), 0);
    CGarminGPS nmea;
    ASSERT_TRUE(FindGPS(&nmea, Options("NMEA", "/dev/no-such-port", mass, usb, {})));
    EXPECT_STREQ(nmea.Description(), "NMEA");
    EXPECT_STREQ(nmea.Connection(), "/dev/no-such-port");
    mass.Unmount();
    CGarminGPS none;
    EXPECT_FALSE(FindGPS(&none, Options("Garmin", "MASS", mass, usb, {})));
}

TEST(FindGPS, AutoTriesTheDiskThenUsbThenEachSerialPort)
{
    CMassUnit mass;
    CUsbUnit usb("unit-d108.txt");
    auto mute = [](gpssim::SSwitches& p_s) { p_s.bMute = true; };
    auto pFirst = StartUnit("unit-d108.txt", true, mute);
    auto pSecond = StartUnit("unit-d108.txt", true, mute);
    auto pThird = StartUnit("unit-d103.txt", true);
    const std::vector<std::string> vstrPorts = {pFirst->SlavePath(), pSecond->SlavePath(), pThird->SlavePath()};

    CGarminGPS onDisk;
    ASSERT_TRUE(FindGPS(&onDisk, Options("Garmin", "AUTO", mass, usb, vstrPorts)));
    EXPECT_STREQ(onDisk.Connection(), "MASS");
    EXPECT_EQ(onDisk.ID(), 169);
    EXPECT_EQ(usb.unit.Opens(), 0);

    mass.Unmount();
    CGarminGPS onUsb;
    ASSERT_TRUE(FindGPS(&onUsb, Options("Garmin", "AUTO", mass, usb, vstrPorts)));
    EXPECT_STREQ(onUsb.Connection(), "USB");
    EXPECT_EQ(onUsb.ID(), 32108);
    EXPECT_EQ(pFirst->ProductRequests(), 0);

    // A USB unit that ignores the session start hands over to the ports.
    usb.unit.Switches().bNoSessionAnswer = true;
    CGarminGPS onSerial;
    ASSERT_TRUE(FindGPS(&onSerial, Options("Garmin", "AUTO", mass, usb, vstrPorts)));
    EXPECT_EQ(std::string(onSerial.Connection()), pThird->SlavePath());
    EXPECT_EQ(onSerial.ID(), 32103);
    EXPECT_EQ(usb.unit.SessionStarts(), 1 + 4);
    // Two product requests each, every unanswered one sent once more.
    ExpectTwoRequestsSentTwice(*pFirst);
    ExpectTwoRequestsSentTwice(*pSecond);

    // A named port is tried alone.
    auto pNamed = StartUnit("unit-d108.txt", true, mute);
    CGarminGPS named;
    EXPECT_FALSE(FindGPS(&named, Options("Garmin", pNamed->SlavePath().c_str(), mass, usb, vstrPorts)));
    ExpectTwoRequestsSentTwice(*pNamed);
    EXPECT_LE(pFirst->ProductRequests(), 2 * 2);
    EXPECT_LE(pSecond->ProductRequests(), 2 * 2);
}
