#pragma once
// COleDateTime: the system's date and time, a double count of days since
// 1899-12-30 00:00 GMT whose fraction is the time of day. Every value made
// here is a GMT instant; only FormatLocal shows local time. 0 means no date.

#include "foundation/AsciiString.h"

class COleDateTime {
public:
    COleDateTime() : m_dDays(0) {}
    COleDateTime(double p_dDays) : m_dDays(p_dDays) {}

    double Set(double p_dDays) { return m_dDays = p_dDays; }
    operator double() const { return m_dDays; }
    COleDateTime operator-(double p_dDays) const { return COleDateTime(m_dDays - p_dDays); }
    double AddDays(double p_dDays) { return m_dDays += p_dDays; }
    static COleDateTime Now();

    // Calendar fields in GMT; an invalid date or time leaves 0 and returns 0.
    double Set(int p_nYear, int p_nMonth, int p_nDay, int p_nHour, int p_nMinute, int p_nSecond);
    // "yyyy-mm-dd hh:mm:ss" with any one byte between the numbers; nothing
    // may follow the seconds. False (and 0) on anything else.
    bool ParseUTCDateTime(char const* p_sz);
    // An NMEA date (ddmmyy, may be null) and time (hhmmss[.ss]). Without a
    // date, the day is the one that puts the time within 12 hours of now.
    // An invalid date or time gives the current time.
    static COleDateTime FromNMEA(char const* p_szDate, char const* p_szTime);
    // The same against a given present time (a date value).
    static COleDateTime FromNMEA(char const* p_szDate, char const* p_szTime, COleDateTime p_dtNow);
    // New strings that the caller deletes. FormatLocal takes a Unicode date
    // pattern ("dd/MM/yy HH:mm") and shows local time in the user's locale;
    // FormatUTC writes "yyyy-mm-ddThh:mm:ss" in GMT, seconds truncated.
    CAsciiString* FormatLocal(char const* p_szPattern) const;
    CAsciiString* FormatUTC() const;

private:
    double m_dDays;
};

// Days between 1899-12-30 and 2001-01-01, where the platform clock starts.
constexpr double kDaysAtAbsoluteTimeZero = 36892.0;
// Days in the Gregorian calendar from 1970-01-01 (negative before it).
long long DaysFromCivil(long long p_nYear, unsigned p_nMonth, unsigned p_nDay);
void CivilFromDays(long long p_nDays, long long& p_nYear, unsigned& p_nMonth, unsigned& p_nDay);

// True when the two differ by less than 10 seconds.
bool SameTime(COleDateTime p_dt1, COleDateTime p_dt2);
// Both return the value unchanged: every stored time is GMT already.
COleDateTime UTCToLocal(COleDateTime p_dt);
COleDateTime LocalToUTC(COleDateTime p_dt);
