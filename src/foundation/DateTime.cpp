#include "foundation/DateTime.h"

#include "platform/system/NumberText.h"
#include "platform/system/SystemInfo.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cmath>
#include <ctime>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kTenSecondsInDays = 0.00011574074074074075;
// Days between 1970-01-01 and 2001-01-01, and between 1899-12-30 and 1970-01-01.
constexpr long long kEpochOffsetDays = 11323;
constexpr long long kDaysFrom1899To1970 = 25569;

bool IsLeapYear(long long p_nYear)
{
    return (p_nYear % 4 == 0 && p_nYear % 100 != 0) || p_nYear % 400 == 0;
}

int DaysInMonth(long long p_nYear, int p_nMonth)
{
    static const int anDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return p_nMonth == 2 && IsLeapYear(p_nYear) ? 29 : anDays[p_nMonth - 1];
}

bool IsValidDateTime(long long p_nYear, long long p_nMonth, long long p_nDay, long long p_nHour,
                     long long p_nMinute, long long p_nSecond)
{
    if (p_nYear < -5000000 || p_nYear > 5000000 || p_nMonth < 1 || p_nMonth > 12)
        return false;
    return p_nDay >= 1 && p_nDay <= DaysInMonth(p_nYear, static_cast<int>(p_nMonth)) && p_nHour >= 0
        && p_nHour <= 23 && p_nMinute >= 0 && p_nMinute <= 59 && p_nSecond >= 0 && p_nSecond <= 59;
}

// Through the platform's absolute time (seconds since 2001-01-01 GMT), as the
// clock's own values are converted, so equal instants give equal doubles.
double DaysFromFields(long long p_nYear, long long p_nMonth, long long p_nDay, long long p_nHour,
                      long long p_nMinute, long long p_nSecond)
{
    const long long nDays = DaysFromCivil(p_nYear, static_cast<unsigned>(p_nMonth),
                                          static_cast<unsigned>(p_nDay)) - kEpochOffsetDays;
    const double dSeconds = static_cast<double>(nDays * 86400 + p_nHour * 3600 + p_nMinute * 60 + p_nSecond);
    return kDaysAtAbsoluteTimeZero + dSeconds / kSecondsPerDay;
}

long long FloorDiv(long long p_n, long long p_nDivisor)
{
    const long long q = p_n / p_nDivisor;
    return (p_n % p_nDivisor != 0 && (p_n < 0) != (p_nDivisor < 0)) ? q - 1 : q;
}

// Unicode date patterns read a single "y" (and "yyy") as the full year, Qt
// as a literal; everything else the system uses means the same in both.
QString QtPattern(QString const& p_strPattern)
{
    QString strResult;
    bool bQuoted = false;
    for (qsizetype i = 0; i < p_strPattern.size();) {
        const QChar ch = p_strPattern[i];
        if (ch == QLatin1Char('\'')) {
            bQuoted = !bQuoted;
            strResult += ch;
            ++i;
            continue;
        }
        if (bQuoted || ch != QLatin1Char('y')) {
            strResult += ch;
            ++i;
            continue;
        }
        qsizetype n = 0;
        while (i + n < p_strPattern.size() && p_strPattern[i + n] == QLatin1Char('y'))
            ++n;
        strResult += n == 2 ? QStringLiteral("yy") : QString(qMax<qsizetype>(n, 4), QLatin1Char('y'));
        i += n;
    }
    return strResult;
}

}  // namespace

long long DaysFromCivil(long long p_nYear, unsigned p_nMonth, unsigned p_nDay)
{
    const long long y = p_nYear - (p_nMonth <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (p_nMonth > 2 ? p_nMonth - 3 : p_nMonth + 9) + 2) / 5 + p_nDay - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long p_nDays, long long& p_nYear, unsigned& p_nMonth, unsigned& p_nDay)
{
    const long long z = p_nDays + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    p_nDay = doy - (153 * mp + 2) / 5 + 1;
    p_nMonth = mp < 10 ? mp + 3 : mp - 9;
    p_nYear = static_cast<long long>(yoe) + era * 400 + (p_nMonth <= 2 ? 1 : 0);
}

COleDateTime COleDateTime::Now()
{
    return COleDateTime(kDaysAtAbsoluteTimeZero + platform::AbsoluteTimeNow() / kSecondsPerDay);
}

double COleDateTime::Set(int p_nYear, int p_nMonth, int p_nDay, int p_nHour, int p_nMinute, int p_nSecond)
{
    m_dDays = 0;
    if (IsValidDateTime(p_nYear, p_nMonth, p_nDay, p_nHour, p_nMinute, p_nSecond))
        m_dDays = DaysFromFields(p_nYear, p_nMonth, p_nDay, p_nHour, p_nMinute, p_nSecond);
    return m_dDays;
}

bool COleDateTime::ParseUTCDateTime(char const* p_sz)
{
    m_dDays = 0;
    if (!p_sz)
        return false;
    unsigned long anFields[6];
    char const* p = p_sz;
    for (int i = 0; i < 6; ++i) {
        char* pEnd = nullptr;
        anFields[i] = platform::ParseULong(p, &pEnd, 10);
        if (pEnd == p)
            return false;
        p = pEnd;
        if (i < 5) {
            // One separator byte, whatever it is, and more text after it.
            if (*p == 0 || p[1] == 0)
                return false;
            p += 1;
        }
    }
    if (*p != 0)
        return false;
    // A field too large for its calendar unit is invalid, never wrapped.
    for (unsigned long n : anFields)
        if (n > 100000000UL)
            return false;
    const auto f = [&](int i) { return static_cast<long long>(anFields[i]); };
    if (!IsValidDateTime(f(0), f(1), f(2), f(3), f(4), f(5)))
        return false;
    m_dDays = DaysFromFields(f(0), f(1), f(2), f(3), f(4), f(5));
    return true;
}

COleDateTime COleDateTime::FromNMEA(char const* p_szDate, char const* p_szTime)
{
    return FromNMEA(p_szDate, p_szTime, Now());
}

COleDateTime COleDateTime::FromNMEA(char const* p_szDate, char const* p_szTime, COleDateTime p_dtNow)
{
    const COleDateTime dtNow = p_dtNow;
    long long nYear;
    unsigned nMonth, nDay;
    CivilFromDays(static_cast<long long>(std::floor(dtNow.m_dDays)) - kDaysFrom1899To1970, nYear, nMonth, nDay);
    long long nY = nYear, nM = nMonth, nD = nDay;
    if (p_szDate) {
        const long long n = platform::ParseIntPrefix(p_szDate);
        nD = n / 10000;
        nM = (n / 100) % 100;
        nY = 2000 + n % 100;
    }
    const long long nTime = p_szTime ? platform::ParseIntPrefix(p_szTime) : 0;
    const long long nHour = (nTime / 10000) % 100;
    const long long nMinute = (nTime / 100) % 100;
    const long long nSecond = nTime % 100;
    if (!IsValidDateTime(nY, nM, nD, nHour, nMinute, nSecond))
        return dtNow;
    COleDateTime dt(DaysFromFields(nY, nM, nD, nHour, nMinute, nSecond));
    if (!p_szDate) {
        // A fix stamped just before midnight GMT and read just after it
        // belongs to yesterday, and the other way round.
        if (dt.m_dDays - dtNow.m_dDays > 0.5)
            dt.m_dDays -= 1;
        else if (dtNow.m_dDays - dt.m_dDays > 0.5)
            dt.m_dDays += 1;
    }
    return dt;
}

CAsciiString* COleDateTime::FormatLocal(char const* p_szPattern) const
{
    const double dMilliseconds = ((m_dDays - kDaysAtAbsoluteTimeZero) * kSecondsPerDay
                                  + platform::kAbsoluteTimeEpochOffset) * 1000.0;
    if (!std::isfinite(dMilliseconds) || std::fabs(dMilliseconds) > 1e17)
        return new CAsciiString();
    // Qt reads the zone rules again only when TZ changes between calls it sees.
    tzset();
    // Rounded to the millisecond: a whole second that the day count holds as
    // ...x.9999999 must not show one second early.
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(dMilliseconds)), Qt::LocalTime);
    const QString strPattern = QtPattern(QString::fromUtf8(p_szPattern ? p_szPattern : ""));
    return new CAsciiString(QLocale::system().toString(dt, strPattern));
}

CAsciiString* COleDateTime::FormatUTC() const
{
    // Beyond about 30 million years a microsecond count leaves the exact range.
    if (!std::isfinite(m_dDays) || std::fabs(m_dDays) > 1e10)
        return new CAsciiString();
    // A whole second that the double holds as ...x.9999998 must not print one
    // second early, yet a time a microsecond before the minute still shows
    // its 59: round to the microsecond, then truncate. The day and its
    // fraction are taken apart first (exactly), so that scaling the whole
    // count to seconds adds no rounding error of its own.
    const double dWholeDays = std::floor(m_dDays);
    const long long nMicroseconds = static_cast<long long>(dWholeDays) * 86400000000LL
                                  + std::llround((m_dDays - dWholeDays) * kSecondsPerDay * 1e6);
    // Seconds since 1899-12-30.
    const long long nSeconds = FloorDiv(nMicroseconds, 1000000);
    const long long nDays = FloorDiv(nSeconds, 86400);
    const long long nSecondOfDay = nSeconds - nDays * 86400;
    long long nYear;
    unsigned nMonth, nDay;
    CivilFromDays(nDays - kDaysFrom1899To1970, nYear, nMonth, nDay);
    const std::string str = platform::FormatNumber(
        "%.4lld-%.2u-%.2uT%.2lld:%.2lld:%.2lld", nYear, nMonth, nDay, nSecondOfDay / 3600,
        (nSecondOfDay / 60) % 60, nSecondOfDay % 60);
    return new CAsciiString(str.c_str(), static_cast<int>(str.size()));
}

bool SameTime(COleDateTime p_dt1, COleDateTime p_dt2)
{
    // Measured to the microsecond: two values made 10 s apart differ by a
    // hair less than 10 s in their day counts as often as by a hair more.
    const double dDifference = std::fabs(static_cast<double>(p_dt1) - static_cast<double>(p_dt2));
    if (!(dDifference < 2 * kTenSecondsInDays))
        return false;
    return std::llround(dDifference * kSecondsPerDay * 1e6) < 10000000LL;
}

COleDateTime UTCToLocal(COleDateTime p_dt)
{
    return p_dt;
}

COleDateTime LocalToUTC(COleDateTime p_dt)
{
    return p_dt;
}
