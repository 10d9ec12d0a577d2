/*
 * Parses NMEA lines one at a time into CaptureData fixes and keeps state between lines. That state
 * is the altitude from the last usable GGA, a speed, a bearing, and a window of at most
 * kRecentPositions recent points. GGA gives the altitude and a position timed by the time of day
 * alone. RMC gives a position with its date, and when its fields are present it overwrites the
 * speed and the bearing and marks the speed fresh. After more than four seconds without an RMC
 * speed, each GGA fix works the speed out from the recent points instead. Start resets that
 * freshness clock to the capture's start.
 */
#include "gps/NmeaCapture.h"

#include "foundation/DateTime.h"
#include "foundation/StringLists.h"
#include "geodesy/CoordinateText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Date values count days, so a difference times this gives seconds.
constexpr double kSecondsPerDay = 86400.0;
// Metres per second in one knot: an RMC speed of 10 knots becomes 5.1443 m/s.
constexpr double kKnots = 0.51443;
constexpr double kRmcSpeedFresh = 4.0;  // seconds

}  // namespace

void CNmeaCapture::Start(double p_dNow)
{
    m_nAltitude = 0;
    m_dSpeed = 0;
    m_dSpeedValid = p_dNow;
    m_pathRecent.Clear();
}

bool CNmeaCapture::ValidateNMEA(char const* p_szLine, int p_nLength)
{
    if (p_szLine == nullptr || p_nLength <= 3 || p_szLine[0] != '$')
        return false;
    unsigned char nSum = 0;
    int i = 1;
    // The checksum covers every byte after "$" up to the first "*", or to the end if there is
    // none.
    for (; i < p_nLength && p_szLine[i] != '*'; ++i)
        nSum ^= static_cast<unsigned char>(p_szLine[i]);
    // "*" and the two digits after it must be there.
    if (i + 2 >= p_nLength)
        return false;
    char szSum[3];
    // "%2.2X" always writes two upper-case hex digits, and strncasecmp also accepts lower case.
    // For example, a sum of 0x4A matches "*4a".
    std::snprintf(szSum, sizeof szSum, "%2.2X", nSum);
    return strncasecmp(szSum, p_szLine + i + 1, 2) == 0;
}

void CNmeaCapture::AddRecent(CWorldPoint const& p_pt)
{
    m_pathRecent.Add(p_pt);
    // Dropping the oldest point keeps the window at kRecentPositions points, so the speed below
    // spans at most that many fixes.
    if (m_pathRecent.Count() > kRecentPositions)
        m_pathRecent.EraseFirst();
}

bool CNmeaCapture::TakeLine(char const* p_szLine, int p_nLength, double p_dNow, CaptureData* p_pFix)
{
    // Line ends go; a NUL inside ends the text.
    std::string str(p_szLine, static_cast<size_t>(p_nLength > 0 ? p_nLength : 0));
    str.resize(std::strlen(str.c_str()));
    while (!str.empty() && (str.back() == '\n' || str.back() == '\r'))
        str.pop_back();
    if (!ValidateNMEA(str.c_str(), static_cast<int>(str.size())))
        return false;
    CAsciiStringVector fields;
    fields.SetAsCommaText(str.c_str());
    auto field = [&fields](int i) { return CAsciiString(fields.GetAtConst(i)); };
    // Field 6 is the GGA fix quality, and only "1" is taken. Any other value, a differential fix
    // included, gives no fix here.
    if (fields.Count() >= 10 && field(0) == "$GPGGA" && std::strcmp(fields.GetAtConst(6), "1") == 0) {
        // Adding 0.5 before truncating rounds the altitude: 123.6 gives 124. The altitude is
        // stored even if the position fields below are unusable.
        m_nAltitude = pathmath::Truncate(field(9).AsDouble() + 0.5);
        if (field(2).GetLength() >= 4 && field(3).GetLength() == 1 && field(4).GetLength() >= 4 &&
            field(5).GetLength() == 1) {
            // GGA has no date, so none is passed and the date comes from p_dNow.
            const double dTime = COleDateTime::FromNMEA(nullptr, fields.GetAtConst(1), p_dNow);
            CWorldPoint pt;
            pt.Set(NMEAToSemiCircles(fields.GetAtConst(3), fields.GetAtConst(2)),
                   NMEAToSemiCircles(fields.GetAtConst(5), fields.GetAtConst(4)), m_nAltitude, dTime);
            AddRecent(pt);
            // The position-based speed is used only when RMC has given none for over four seconds
            // and more than two points are held. The distance from the oldest point to the new one
            // over the seconds between them gives v. For example, 50 over 10 s gives 5, and a
            // previous speed of 1 then becomes (3·1 + 5) / 4 = 2.
            if ((p_dNow - m_dSpeedValid) * kSecondsPerDay > kRmcSpeedFresh && m_pathRecent.Count() > 2) {
                const CWorldPoint ptFirst = m_pathRecent.First();
                const double dSeconds = (pt.Time() - ptFirst.Time()) * kSecondsPerDay;
                if (dSeconds > 0) {
                    double v = ptFirst.SemiCircleDistance(pt) / dSeconds;
                    // Written as a negated comparison, so that a NaN is also set to 0.
                    if (!(v >= kStandStill))
                        v = 0;
                    m_dSpeed = (3 * m_dSpeed + v) / 4;
                }
            }
            *p_pFix = CaptureData(pt, m_dSpeed, m_nBearing);
            return true;
        }
    }
    // Only an RMC whose status field is "A" is taken.
    if (fields.Count() >= 10 && field(0) == "$GPRMC" && std::strcmp(fields.GetAtConst(2), "A") == 0 &&
        field(3).GetLength() >= 4 && field(4).GetLength() == 1 && field(5).GetLength() >= 4 &&
        field(6).GetLength() == 1) {
        const double dTime = COleDateTime::FromNMEA(fields.GetAtConst(9), fields.GetAtConst(1), p_dNow);
        if (!field(7).IsEmpty()) {
            const double d = field(7).AsDouble() * kKnots;
            // A negative or non-finite speed is stored as 0, but it still counts as a fresh RMC
            // speed.
            m_dSpeed = std::isfinite(d) && d >= 0 ? d : 0;
            m_dSpeedValid = p_dNow;
        }
        if (!field(8).IsEmpty()) {
            // Adding 0.5 and then truncating rounds the course, and fmod folds 360 back to 0. For
            // example, 359.6 gives 0 and 12.4 gives 12.
            const double d = std::fmod(field(8).AsDouble() + 0.5, 360.0);
            const int n = std::isfinite(d) ? pathmath::Truncate(d) : 0;
            m_nBearing = n < 0 ? n + 360 : n;
            if (m_nBearing >= 360 || m_nBearing < 0)
                m_nBearing = 0;
        }
        CWorldPoint pt;
        // RMC carries no altitude, so the point gets the last GGA altitude.
        pt.Set(NMEAToSemiCircles(fields.GetAtConst(4), fields.GetAtConst(3)),
               NMEAToSemiCircles(fields.GetAtConst(6), fields.GetAtConst(5)), m_nAltitude, dTime);
        AddRecent(pt);
        *p_pFix = CaptureData(pt, m_dSpeed, m_nBearing);
        return true;
    }
    return false;
}
