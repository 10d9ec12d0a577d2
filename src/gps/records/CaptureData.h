#pragma once
// One live-capture fix: where and when (latitude, longitude, altitude and
// time of a point without projection), how fast (metres per second) and in
// which direction (whole degrees 0..359).

#include "geodesy/WorldPoint.h"

class CaptureData {
public:
    CaptureData(CWorldPoint const& p_wpoint, double p_dVelocity, int p_nBearing)
        : m_wpoint(p_wpoint), m_dVelocity(p_dVelocity), m_nBearing(p_nBearing)
    {
    }
    CWorldPoint WorldPoint() const { return m_wpoint; }
    double Velocity() const { return m_dVelocity; }
    int Bearing() const { return m_nBearing; }

private:
    CWorldPoint m_wpoint;
    double m_dVelocity;
    int m_nBearing;
};

class CGarminPacketBase;

// A D800 position, velocity and time record read into a fix. The week's tow
// is placed in the week nearest p_dNow (a date value), so a fix from just
// before the week's end read just after it keeps its own week.
CaptureData FixFromD800(CGarminPacketBase* p_pPacket, double p_dNow);
