// NMEA sentences into fixes: the check, GGA and RMC, speeds in metres per
// second from both, and the day a time-only GGA belongs to.

#include "GpsTestSupport.h"
#include "foundation/DateTime.h"
#include "gps/NmeaCapture.h"
#include "platform/system/NumberText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using gpstest::WithChecksum;

namespace {

constexpr double kDegree = 2147483648.0 / 180.0;
// 2026-12-13 00:00 UTC.
constexpr double kToday = 46369.0;

bool Take(CNmeaCapture& p_capture, std::string const& p_str, double p_dNow, CaptureData* p_pFix)
{
    return p_capture.TakeLine(p_str.data(), static_cast<int>(p_str.size()), p_dNow, p_pFix);
}

}  // namespace

TEST(NmeaCapture, ChecksSentences)
{
    const std::string strGood = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
    struct Case {
        std::string str;
        bool bValid;
    };
    const Case cases[] = {
        {strGood, true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", true},
        {"$GPGGA,1*4b", true},  // hex digits in either case
        {"$GPGGA,1*4B", true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", false},
        {"GPGGA,123519*47", false},
        {"$GPGGA,123519", false},  // no "*"
        {"$GPGGA,1*4", false},     // one digit only
        {"$A*", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNmeaCapture::ValidateNMEA(c.str.c_str(), static_cast<int>(c.str.size())), c.bValid) << c.str;
}

TEST(NmeaCapture, GgaGivesPositionAltitudeAndTodaysTime)
{
    CNmeaCapture capture;
    capture.Start(kToday + 0.5);
    CaptureData fix(CWorldPoint(), 0, 0);
    const std::string strGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    ASSERT_TRUE(Take(capture, strGga, kToday + 0.5, &fix));
    EXPECT_EQ(fix.WorldPoint().Altitude(), 545);
    EXPECT_NEAR(fix.WorldPoint().Latitude() / kDegree, 48 + 7.038 / 60, 1e-6);
    EXPECT_NEAR(fix.WorldPoint().Longitude() / kDegree, 11 + 31.0 / 60, 1e-6);
    EXPECT_NEAR(fix.WorldPoint().Time(), kToday + (12 * 3600 + 35 * 60 + 19) / 86400.0, 1e-7);

    // Without a fix the sentence goes whole, its altitude included.
    CNmeaCapture noFix;
    noFix.Start(kToday);
    const std::string strNoFix = WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,999.4,M,46.9,M,,");
    EXPECT_FALSE(Take(noFix, strNoFix, kToday + 0.5, &fix));
    EXPECT_EQ(noFix.Altitude(), 0);

    // Read just after midnight, a fix stamped just before it is yesterday's;
    // read just before, one stamped just after is tomorrow's.
    const std::string strLate = WithChecksum("GPGGA,235959,4124.8963,S,17446.3500,E,1,08,0.9,10.0,M,,M,,");
    ASSERT_TRUE(Take(capture, strLate, kToday + 30.0 / 86400, &fix));
    EXPECT_NEAR(fix.WorldPoint().Time(), kToday - 1.0 / 86400, 1e-7);
    const std::string strEarly = WithChecksum("GPGGA,000001,4124.8963,S,17446.3500,E,1,08,0.9,-10.6,M,,M,,");
    ASSERT_TRUE(Take(capture, strEarly, kToday - 30.0 / 86400, &fix));
    EXPECT_NEAR(fix.WorldPoint().Time(), kToday + 1.0 / 86400, 1e-7);
    EXPECT_EQ(fix.WorldPoint().Altitude(), -10);
    EXPECT_LT(fix.WorldPoint().Latitude(), 0);

    // A mid-sentence start and other talkers are not fixes.
    EXPECT_FALSE(Take(capture, strGga.substr(10), kToday + 0.5, &fix));
    EXPECT_FALSE(Take(capture, WithChecksum("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
                      kToday + 0.5, &fix));
}

TEST(NmeaCapture, SpeedsAreMetresPerSecondFromRmcAndFromGgaPositions)
{
    CNmeaCapture capture;
    const double dStart = kToday + 0.5;
    capture.Start(dStart);
    CaptureData fix(CWorldPoint(), 0, 0);
    // RMC: knots to metres per second; the course rounds, 360 is 0.
    ASSERT_TRUE(Take(capture, WithChecksum("GPRMC,120000,A,4124.8963,S,17446.3500,E,10.0,359.6,131226,,"), dStart, &fix));
    EXPECT_NEAR(fix.Velocity(), 5.1443, 1e-9);
    EXPECT_EQ(fix.Bearing(), 0);
    EXPECT_NEAR(fix.WorldPoint().Time(), kToday + 0.5, 1e-7);
    ASSERT_TRUE(Take(capture, WithChecksum("GPRMC,120001,A,4124.8963,S,17446.3500,E,,90.2,131226,,"), dStart, &fix));
    EXPECT_NEAR(fix.Velocity(), 5.1443, 1e-9);  // an empty speed leaves it
    EXPECT_EQ(fix.Bearing(), 90);

    // GGA: 10 m a second due north over the recent positions, smoothed in
    // once no RMC speed came for 4 seconds.
    CNmeaCapture walk;
    walk.Start(dStart - 1);
    double dSpeed = 0;
    for (int i = 0; i < 25; ++i) {
        const double dMinutes = 24.0 - i * (10.0 / 1852.0);  // 10 m of latitude
        const std::string strBody = platform::FormatNumber(
            "GPGGA,12%02d%02d,41%07.4f,S,17446.3500,E,1,08,0.9,100.0,M,,M,,", i / 60, i % 60, dMinutes);
        ASSERT_TRUE(Take(walk, WithChecksum(strBody, "\n"), dStart + i / 86400.0, &fix)) << strBody;
        if (i > 2) {
            EXPECT_GT(fix.Velocity(), dSpeed - 1e-9);
        }
        dSpeed = fix.Velocity();
    }
    EXPECT_NEAR(dSpeed, 10.0, 0.3);
    EXPECT_EQ(walk.RecentCount(), CNmeaCapture::kRecentPositions);
    // Standing still is 0.
    for (int i = 0; i < 40; ++i) {
        char szBody[128];
        std::snprintf(szBody, sizeof szBody, "GPGGA,13%02d%02d,4124.0000,S,17446.3500,E,1,08,0.9,100.0,M,,M,,", i / 60,
                      i % 60);
        ASSERT_TRUE(Take(walk, WithChecksum(szBody), dStart + (3600 + i) / 86400.0, &fix));
    }
    EXPECT_LT(fix.Velocity(), 0.1);
}
