#pragma once
// The objects that travel between the program and a Garmin receiver: the
// common base (name, comment, position, display flag, symbol, colour,
// proximity, altitude) with the Garmin time conversions, and the waypoint
// with its D103, D108, D109, D110 and D154 records.

#include "foundation/AsciiString.h"
#include "geodesy/WorldPoint.h"

class CGarminGPS;
class CGarminPacketBase;
class CXmlObject;

// Garmin time counts seconds from 1989-12-31 00:00:00 UTC, day 32873 of the
// date values.
inline constexpr double kGarminEpochDay = 32873.0;
// The value records carry for "no altitude" (and no temperature, no distance).
inline constexpr float kGarminNoValue = 1.0e25f;

class CGarminObject {
public:
    CGarminObject();
    explicit CGarminObject(CXmlObject* p_pObject);
    virtual ~CGarminObject();
    virtual bool Contains(char const* p_szName);
    CGarminObject(CGarminObject const&) = delete;
    CGarminObject& operator=(CGarminObject const&) = delete;

    char const* Name() const { return m_strName; }
    char const* Comment() const { return m_strComment; }
    CWorldPoint Position() const { return m_wpoint; }
    bool ShowName() const { return m_bShowName; }
    short Symbol() const { return m_nSymbol; }
    int Color() const { return m_nColor; }
    int Proximity() const { return m_nProximity; }
    int Altitude() const { return m_nAltitude; }

    void SetName(char const* p_sz) { m_strName = p_sz ? p_sz : ""; }
    void SetComment(char const* p_sz) { m_strComment = p_sz ? p_sz : ""; }
    void SetShowName(bool p_b) { m_bShowName = p_b; }
    void SetSymbol(short p_n) { m_nSymbol = p_n; }
    // Outside 0..16 the colour is 0.
    void SetColor(int p_n) { m_nColor = p_n < 0 || p_n > 16 ? 0 : p_n; }
    void SetProximity(int p_n) { m_nProximity = p_n; }
    void SetAltitude(int p_n) { m_nAltitude = p_n; }
    void SetPosition(CWorldPoint p_pt) { m_wpoint = p_pt; }

    // Garmin time 0 or less gives 0 (no time); a date before the epoch
    // gives 0.
    static double GarminTimeToOleDateTime(int p_nTime);
    static int OleDateTimeToGarminTime(double p_dDate);

    // Whether a text this record read from a receiver was not UTF-8 and was
    // read as Windows-1252.
    bool TextConverted() const { return m_bTextConverted; }

protected:
    // A name or comment as the receiver sent it, as UTF-8: bytes that are
    // not UTF-8 are read as Windows-1252 (and TextConverted says so).
    CAsciiString ReceivedText(CAsciiString const& p_str);

    CAsciiString m_strName;
    CWorldPoint m_wpoint;
    bool m_bShowName;
    short m_nSymbol;
    int m_nColor;
    int m_nProximity;
    int m_nAltitude;
    CAsciiString m_strComment;
    bool m_bTextConverted = false;
};

class CGarminWayPoint : public CGarminObject {
public:
    CGarminWayPoint() = default;
    explicit CGarminWayPoint(CXmlObject* p_pObject) : CGarminObject(p_pObject) {}

    // Each appends one record to the payload; the caller sets the packet id.
    // The variable records cut the identifier so that the whole payload
    // stays within one serial frame (255 bytes).
    void SaveToD103Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS);
    void SaveToD108Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS);
    void SaveToD109Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS);
    void SaveToD110Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS);
    void SaveToD154Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS);

    // Each reads one record from the payload's position.
    void LoadFromD103Format(CGarminPacketBase* p_pPacket);
    void LoadFromD108Format(CGarminPacketBase* p_pPacket);
    void LoadFromD109Format(CGarminPacketBase* p_pPacket);
    void LoadFromD110Format(CGarminPacketBase* p_pPacket);
    void LoadFromD154Format(CGarminPacketBase* p_pPacket);

private:
    enum class EVariable { eD108, eD109, eD110 };
    void SaveVariable(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS, EVariable p_format);
    void LoadVariable(CGarminPacketBase* p_pPacket, EVariable p_format);
    void SaveFixed(CGarminPacketBase* p_pPacket, bool p_bD154);
};

// Helpers the route and track records share.
namespace garminrecord {

// The first p_nMaximum characters (all when the maximum is 0 or less).
CAsciiString Cut(char const* p_sz, int p_nMaximum);
// Exactly p_nWidth bytes: the text's first characters, then spaces.
void WriteFixed(CGarminPacketBase* p_pPacket, char const* p_sz, int p_nWidth);
CAsciiString ReadFixed(CGarminPacketBase* p_pPacket, int p_nWidth);
// Whole metres from a record's float, tested in floating point first.
int TruncatedMetres(double p_d);
// A Garmin time as a date value, negative counting as 0.
double ReadTime(CGarminPacketBase* p_pPacket);
// The date value as Garmin time, "no time" as 0xFFFFFFFF.
void WriteTime(CGarminPacketBase* p_pPacket, double p_dDate);

}  // namespace garminrecord
