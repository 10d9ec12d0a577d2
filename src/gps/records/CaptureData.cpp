/*
 * Reads a D800 record field by field from position 0, places its time of week in the week nearest
 * p_dNow, sums the two heights for altitude, and derives bearing and speed from the velocity
 * components.
 */
#include "gps/records/CaptureData.h"

#include "geodesy/WorldPath.h"
#include "gps/records/GarminPacket.h"

#include <cmath>

CaptureData FixFromD800(CGarminPacketBase* p_pPacket, double p_dNow)
{
    p_pPacket->Payload()->SetPosition(0);
    const float fAltitude = p_pPacket->ReadFloat();
    p_pPacket->Skip(14);
    const double dTow = p_pPacket->ReadDouble();
    CWorldPoint pt = p_pPacket->ReadRadians();
    const float fEast = p_pPacket->ReadFloat();
    const float fNorth = p_pPacket->ReadFloat();
    const float fUp = p_pPacket->ReadFloat();
    const float fMslHeight = p_pPacket->ReadFloat();
    const short nLeapSeconds = p_pPacket->ReadShort();

    // Day 0 (1899-12-30) was a Saturday: a Sunday leaves 1 after mod 7.
    const double dToday = std::floor(p_dNow);
    // The week starts on the Sunday on or before today: for day 10, (9 mod 7) is 2, giving day 8.
    // A time more than 3.5 days from now moves by one week.
    const double dWeekStart = dToday - std::fmod(std::fmod(dToday - 1, 7.0) + 7.0, 7.0);
    double dTime = dWeekStart + (dTow - nLeapSeconds) / 86400.0;
    if (!std::isfinite(dTime) || std::fabs(dTow) > 1.0e7)
        dTime = p_dNow;
    else if (dTime - p_dNow > 3.5)
        dTime -= 7;
    else if (p_dNow - dTime > 3.5)
        dTime += 7;

    pt.SetAltitude(pathmath::Truncate(static_cast<double>(fAltitude + fMslHeight)));
    pt.SetTime(dTime);
    // Bearing is measured from north towards east; the speed includes the up component.
    int nBearing = pathmath::Truncate(std::atan2(static_cast<double>(fEast), static_cast<double>(fNorth)) * 180.0 /
                                      3.1415926535);
    if (nBearing < 0)
        nBearing += 360;
    if (nBearing < 0 || nBearing > 359)
        nBearing = 0;
    double dSpeed = std::sqrt(static_cast<double>(fEast) * fEast + static_cast<double>(fNorth) * fNorth +
                              static_cast<double>(fUp) * fUp);
    if (!std::isfinite(dSpeed))
        dSpeed = 0;
    return CaptureData(pt, dSpeed, nBearing);
}
