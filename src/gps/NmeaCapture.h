#pragma once
// Turns NMEA 0183 sentences into live-capture fixes: GGA (position, altitude,
// time of day) and RMC (position, date and time, speed, course), with the
// speed smoothed over the recent positions when no RMC speed came lately.
// Speeds are metres per second.

#include "geodesy/WorldPath.h"
#include "gps/records/CaptureData.h"

class CNmeaCapture {
public:
    CNmeaCapture() = default;
    // Starts a capture at the given time (a date value).
    void Start(double p_dNow);

    // The sentence check: longer than 3 bytes, "$" first, and the two hex
    // digits after "*" equal to the XOR of the bytes between.
    static bool ValidateNMEA(char const* p_szLine, int p_nLength);

    // One line (CR LF, LF or nothing at its end). True with a fix for a
    // usable GGA or RMC sentence; other lines change nothing or only the
    // last altitude.
    bool TakeLine(char const* p_szLine, int p_nLength, double p_dNow, CaptureData* p_pFix);

    int Altitude() const { return m_nAltitude; }
    double Speed() const { return m_dSpeed; }
    int Bearing() const { return m_nBearing; }
    void SetBearing(int p_n) { m_nBearing = p_n; }
    int RecentCount() const { return m_pathRecent.Count(); }

    // Speeds below this (1 km/h) count as standing still.
    static constexpr double kStandStill = 1.0 / 3.6;
    static constexpr int kRecentPositions = 20;

private:
    void AddRecent(CWorldPoint const& p_pt);

    int m_nAltitude = 0;
    double m_dSpeed = 0;
    double m_dSpeedValid = 0;   // date value of the last RMC speed, or the start
    int m_nBearing = 0;
    CWorldPath m_pathRecent;
};
