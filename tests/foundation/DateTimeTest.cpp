/*
 * Tests COleDateTime, a day count where 0.0 is 1899-12-30 00:00 GMT and the fraction is the time
 * of day. The tests cover building it from calendar fields, parsing UTC text and NMEA fields,
 * formatting in UTC and in the local zone, and simple arithmetic. The helpers in the anonymous
 * namespace turn the heap CAsciiString that FormatUTC and FormatLocal return into a std::string.
 * One test writes thousands of random instants to a temporary file and checks them against
 * /bin/date through a Qt process. The zone tests change TZ only within a scope.
 */
#include "foundation/DateTime.h"

#include "platform/system/NumberText.h"

#include "TestSupport.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// One second as a fraction of a day. Tolerances of two of these let the clock tick between a Now()
// call and the value under test.
constexpr double kOneSecond = 1.0 / 86400.0;

// The unique_ptr takes ownership of the string FormatUTC returns, so it is deleted after copying.
std::string Utc(double p_dDays)
{
    std::unique_ptr<CAsciiString> pstr(COleDateTime(p_dDays).FormatUTC());
    return std::string(*pstr);
}

std::string Local(double p_dDays, const char* p_szPattern)
{
    std::unique_ptr<CAsciiString> pstr(COleDateTime(p_dDays).FormatLocal(p_szPattern));
    return std::string(*pstr);
}

}  // namespace

TEST(COleDateTimeTest, CalendarFieldsInGmt)
{
    // An expected value of 0 marks fields that Set must reject. Valid rows give days since
    // 1899-12-30; for example, 2009-05-01 12:30 is 39934 plus 12.5/24.
    struct SCase {
        int y, mo, d, h, mi, s;
        double dExpected;
    };
    const std::vector<SCase> cases = {
        {2001, 1, 1, 0, 0, 0, 36892.0},
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 3, 1, 0, 0, 0, 61.0},
        {2009, 5, 1, 12, 30, 0, 39934.0 + 12.5 / 24},
        {2008, 2, 29, 23, 59, 59, 39507.0 + 86399.0 / 86400},
        {2000, 2, 29, 0, 0, 0, 36585.0},
        {2009, 2, 29, 12, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0, 0},
        {2009, 4, 31, 0, 0, 0, 0},
        {2009, 13, 1, 0, 0, 0, 0},
        {2009, 0, 1, 0, 0, 0, 0},
        {2009, 1, 0, 0, 0, 0, 0},
        {2009, 1, 1, 24, 0, 0, 0},
        {2009, 1, 1, 0, 60, 0, 0},
        {2009, 1, 1, 0, 0, 60, 0},
        {2009, 1, 1, -1, 0, 0, 0},
    };
    for (auto const& c : cases) {
        // Starting at 5.0 shows that a rejected Set overwrites the value with 0 rather than
        // leaving it as it was.
        COleDateTime dt(5.0);
        const double d = dt.Set(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_NEAR(d, c.dExpected, 1e-9) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
        EXPECT_EQ(static_cast<double>(dt), d);
    }
}

TEST(COleDateTimeTest, ParseUtcAcceptsOnlySixPlainNumbers)
{
    const double dExpected = 39934.0 + 12.5 / 24;
    struct SCase {
        const char* sz;
        bool bOk;
    };
    // Only six runs of digits joined by single separators, with nothing after them, are accepted,
    // and a leading space is allowed. A Z, a fraction, a missing field, a doubled separator, a
    // trailing space, an impossible date or a month too large for 32 bits each fail.
    const std::vector<SCase> cases = {
        {"2009-05-01 12:30:00", true},
        {"2009/05/01T12:30:00", true},
        {" 2009-5-1 12:30:0", true},
        {"2009-05-01T12:30:00Z", false},
        {"2009-05-01T12:30:00.5", false},
        {"2009-05-01", false},
        {"2009-05-01 12:30:", false},
        {"2009-05-01 12:30", false},
        {"2009--05-01 12:30:00", false},
        {"2009-05-01 12:30:00 ", false},
        {"2009-02-29 12:30:00", false},
        {"2009-05-01 24:00:00", false},
        {"2009-4294967297-01 12:30:00", false},
        {"", false},
        {nullptr, false},
    };
    for (auto const& c : cases) {
        // Starting at 7.0 shows that a failed parse resets the value to 0.
        COleDateTime dt(7.0);
        EXPECT_EQ(dt.ParseUTCDateTime(c.sz), c.bOk) << (c.sz ? c.sz : "(null)");
        if (c.bOk)
            EXPECT_NEAR(dt, dExpected, 1e-9) << c.sz;
        else
            EXPECT_EQ(static_cast<double>(dt), 0.0) << (c.sz ? c.sz : "(null)");
    }
}

TEST(COleDateTimeTest, NmeaDateAndTime)
{
    // The NMEA date is day, month, two-digit year and the time is HHMMSS, so 150509 with 123000.00
    // is 2009-05-15 12:30.
    COleDateTime dt = COleDateTime::FromNMEA("150509", "123000.00");
    EXPECT_NEAR(dt, 39948.0 + 12.5 / 24, 1e-9);
    EXPECT_EQ(Utc(dt), "2009-05-15T12:30:00");

    // Invalid fields fall back to the current time.
    for (const char* szDate : {"320509", "150009", ""}) {
        const double dNow = COleDateTime::Now();
        EXPECT_NEAR(COleDateTime::FromNMEA(szDate, "123000"), dNow, 2 * kOneSecond) << szDate;
    }
    const double dNow = COleDateTime::Now();
    // A null date with an out-of-range hour also falls back to now.
    EXPECT_NEAR(COleDateTime::FromNMEA(nullptr, "250000"), dNow, 2 * kOneSecond);
}

TEST(COleDateTimeTest, NmeaTimeWithoutDateLiesWithinTwelveHoursOfNow)
{
    // Whatever the hour now, a fix is dated so that it lies within half a day
    // of the clock: a fix stamped 23:59:58 read just after midnight GMT is
    // yesterday's.
    for (const char* szTime : {"000000", "000001", "060000", "115959", "120001", "180000", "235958", "235959.99"}) {
        const double dNow = COleDateTime::Now();
        const COleDateTime dt = COleDateTime::FromNMEA(nullptr, szTime);
        // The slack is half a day plus two seconds, because the date chosen for a bare time is the
        // one that puts it nearest the clock.
        EXPECT_LE(std::fabs(dt - dNow), 0.5 + 2 * kOneSecond) << szTime;
        const std::string str = Utc(dt);
        const std::string strTime(szTime);
        // From character 11 on, the UTC text is HH:MM:SS. The .99 of the last case is dropped, not
        // rounded up.
        EXPECT_EQ(str.substr(11), strTime.substr(0, 2) + ":" + strTime.substr(2, 2) + ":" + strTime.substr(4, 2)) << szTime;
    }
}

TEST(COleDateTimeTest, FormatUtcTruncatesSecondsWithoutLosingWholeOnes)
{
    EXPECT_EQ(Utc(0), "1899-12-30T00:00:00");
    EXPECT_EQ(Utc(39934.5), "2009-05-01T12:00:00");
    // -1.25 lies two whole days back plus 0.75 of a day, so the fraction counts forward from
    // midnight on 1899-12-28 to 18:00.
    EXPECT_EQ(Utc(-1.25), "1899-12-28T18:00:00");
    const double d1201 = COleDateTime().Set(2009, 5, 1, 12, 1, 0);
    // A microsecond short of 12:01 still prints 12:00:59, because seconds are truncated and never
    // rounded up into the next minute.
    EXPECT_EQ(Utc(d1201 - 1e-6 * kOneSecond), "2009-05-01T12:00:59");
    EXPECT_EQ(Utc(d1201 - 0.5 * kOneSecond), "2009-05-01T12:00:59");
    EXPECT_EQ(Utc(d1201), "2009-05-01T12:01:00");

    // Every whole second of a day prints as itself, the ones whose day count
    // lands just below the second included.
    int nWrong = 0;
    // Covers all 86400 seconds of a day in 2031, where a whole second built by Set can land just
    // below its exact day count and plain truncation would print the second before it.
    for (int s = 0; s < 86400; ++s) {
        COleDateTime dt;
        dt.Set(2031, 12, 31, s / 3600, (s / 60) % 60, s % 60);
        const std::string strExpected = platform::FormatNumber("2031-12-31T%.2d:%.2d:%.2d", s / 3600, (s / 60) % 60, s % 60);
        nWrong += Utc(dt) != strExpected;
    }
    EXPECT_EQ(nWrong, 0);
}

TEST(COleDateTimeTest, FormatUtcAgreesWithTheDateCommand)
{
    // A fixed seed makes the same instants repeat on every run.
    std::mt19937_64 random(20091205);
    // 1900 to 2069: later, the day count's last bit exceeds a microsecond and
    // a whole second made by the calendar conversion may lie 0.5 us off.
    std::uniform_int_distribution<long long> seconds(-2208988800LL, 3155673600LL);
    std::uniform_real_distribution<double> fraction(0.001, 0.999);
    std::vector<long long> vSeconds;
    std::vector<std::string> vOurs;
    std::string strInput;
    for (int i = 0; i < 3000; ++i) {
        const long long s = seconds(random);
        // Odd samples add a fraction of a second that must be truncated, and even samples check
        // exact whole seconds.
        const double dFraction = i % 2 ? fraction(random) : 0.0;
        // As the calendar conversion makes it: through the platform's absolute time.
        const double dDays = 36892.0 + (static_cast<double>(s - 978307200LL) + dFraction) / 86400.0;
        vOurs.push_back(Utc(dDays));
        // Each input line is @ followed by the seconds count, one instant per line for date -f.
        strInput += "@" + std::to_string(s) + "\n";
    }
    testsupport::CTempFolder folder;
    ASSERT_TRUE(testsupport::WriteWholeFile(folder.File("instants"), strInput));
    QProcess date;
    date.start(QStringLiteral("/bin/date"),
               {QStringLiteral("-u"), QStringLiteral("-f"), QString::fromStdString(folder.File("instants")),
                QStringLiteral("+%Y-%m-%dT%H:%M:%S")});
    ASSERT_TRUE(date.waitForFinished(60000));
    // SkipEmptyParts drops the empty piece after the final newline, so the line count matches the
    // number of samples.
    const QStringList lines = QString::fromLatin1(date.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(vOurs.size()));
    int nDifferent = 0;
    for (size_t i = 0; i < vOurs.size(); ++i) {
        // Only the first five mismatches are reported in detail, and the total is checked
        // afterwards.
        if (lines[static_cast<qsizetype>(i)].toStdString() != vOurs[i] && ++nDifferent <= 5)
            ADD_FAILURE() << vOurs[i] << " but date says " << lines[static_cast<qsizetype>(i)].toStdString();
    }
    EXPECT_EQ(nDifferent, 0);
}

TEST(COleDateTimeTest, FormatLocalUsesTheZoneAndTheFullYearForOneY)
{
    {
        // Etc/GMT-12 is twelve hours ahead, so noon on 2009-05-01 prints as midnight on the 2nd.
        // The pattern yy gives two digits, and a single y gives the full year.
        testsupport::CScopedEnv tz("TZ", "Etc/GMT-12");
        EXPECT_EQ(Local(39934.5, "dd/MM/yy HH:mm"), "02/05/09 00:00");
        EXPECT_EQ(Local(39934.5, "dd/MM/y H:mm:ss"), "02/05/2009 0:00:00");
    }
    {
        testsupport::CScopedEnv tz("TZ", "Pacific/Auckland");
        EXPECT_EQ(Local(39934.5, "dd/MM/yy HH:mm:ss"), "02/05/09 00:00:00");
        const double dSummer = COleDateTime().Set(2009, 1, 15, 12, 0, 0);  // daylight time, +13
        EXPECT_EQ(Local(dSummer, "dd/MM/y H:mm"), "16/01/2009 1:00");
        // Quoted text is copied as it is, so the quoted y stays a letter.
        EXPECT_EQ(Local(dSummer, "'y' yyyy"), "y 2009");
    }
    {
        testsupport::CScopedEnv tz("TZ", "UTC");
        // Just under one second past noon still prints 12:00:00, so local formatting also
        // truncates seconds.
        EXPECT_EQ(Local(39934.5 + 59.9 * kOneSecond / 60, "HH:mm:ss"), "12:00:00");
    }
}

TEST(COleDateTimeTest, ArithmeticAndSameTime)
{
    COleDateTime dt(100.0);
    // Subtracting yields a new value and leaves dt at 100. AddDays then changes dt and returns the
    // new count, 101.25.
    EXPECT_EQ(static_cast<double>(dt - 0.5), 99.5);
    EXPECT_EQ(dt.AddDays(1.25), 101.25);
    EXPECT_EQ(dt.Set(3.0), 3.0);
    const COleDateTime dt0(COleDateTime().Set(2009, 5, 1, 12, 0, 0));
    const COleDateTime dt9(COleDateTime().Set(2009, 5, 1, 12, 0, 9));
    const COleDateTime dt10(COleDateTime().Set(2009, 5, 1, 12, 0, 10));
    // Nine seconds apart counts as the same time in either order, and ten seconds apart does not.
    EXPECT_TRUE(SameTime(dt0, dt9));
    EXPECT_TRUE(SameTime(dt9, dt0));
    EXPECT_FALSE(SameTime(dt0, dt10));
    EXPECT_FALSE(SameTime(dt10, dt0));
    EXPECT_EQ(static_cast<double>(UTCToLocal(COleDateTime(5.5))), 5.5);
    EXPECT_EQ(static_cast<double>(LocalToUTC(COleDateTime(5.5))), 5.5);
    // Day 25569 lines up with time() in this check, so Now must agree with the system clock to
    // within two seconds.
    EXPECT_NEAR(COleDateTime::Now(), 25569.0 + static_cast<double>(time(nullptr)) / 86400.0, 2 * kOneSecond);
}
