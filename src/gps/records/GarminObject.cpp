/*
 * Converts waypoints between the program's objects and Garmin receiver records, and supplies the
 * fixed-width, text and time helpers the route and track code also uses. Each SaveTo method
 * appends one record's bytes to a packet payload through CGarminPacketBase writes, and the
 * matching LoadFrom method reads the same fields in the same order, skipping what it does not
 * keep. The D103 and D154 records share SaveFixed. The D108, D109 and D110 records share
 * SaveVariable and LoadVariable, which branch on EVariable for the fields that differ. Received
 * names and comments pass through ReceivedText, which sets the object's TextConverted flag.
 */
#include "gps/records/GarminObject.h"

#include "foundation/XmlObjectDocument.h"
#include "geodesy/WorldPath.h"
#include "gps/records/GarminGPS.h"
#include "gps/records/GarminPacket.h"
#include "platform/text/TextEncoding.h"

#include <cmath>
#include <cstring>

// ---- Shared helpers ----

namespace garminrecord {

CAsciiString Cut(char const* p_sz, int p_nMaximum)
{
    // A null pointer becomes an empty string, so callers may pass unset names.
    CAsciiString str(p_sz ? p_sz : "");
    // A maximum of 0 or less keeps the whole text; with "ABCDEFG" and 5 the result is "ABCDE".
    if (p_nMaximum > 0 && str.GetLength() > p_nMaximum)
        return str.Left(p_nMaximum);
    return str;
}

void WriteFixed(CGarminPacketBase* p_pPacket, char const* p_sz, int p_nWidth)
{
    const int nLength = p_sz ? static_cast<int>(std::strlen(p_sz)) : 0;
    // A longer text is cut and a shorter one padded: "WP1" at width 6 gives "WP1" and three
    // spaces, and "LONGNAME" gives "LONGNA".
    const int nTake = nLength < p_nWidth ? nLength : p_nWidth;
    p_pPacket->WriteData(p_sz, nTake);
    for (int i = nTake; i < p_nWidth; ++i)
        p_pPacket->WriteByte(' ');
}

CAsciiString ReadFixed(CGarminPacketBase* p_pPacket, int p_nWidth)
{
    // The zeroed buffer keeps the text terminated when the field is full; the widths used here are
    // 6, 40 and 20.
    char ab[64] = {};
    p_pPacket->ReadData(ab, p_nWidth);
    // A NUL inside the field ends the text.
    CAsciiString str(ab, static_cast<int>(strnlen(ab, static_cast<size_t>(p_nWidth))));
    // Removes the spaces WriteFixed pads with, so a saved "WP1" reads back as "WP1".
    str.TrimRight();
    return str;
}

int TruncatedMetres(double p_d)
{
    return pathmath::Truncate(p_d);
}

double ReadTime(CGarminPacketBase* p_pPacket)
{
    const int nTime = p_pPacket->ReadInteger();
    // A negative count, such as the 0xFFFFFFFF that WriteTime sends for no time read back as -1,
    // becomes 0 and so the date value 0.0.
    return CGarminObject::GarminTimeToOleDateTime(nTime < 0 ? 0 : nTime);
}

void WriteTime(CGarminPacketBase* p_pPacket, double p_dDate)
{
    const int nTime = CGarminObject::OleDateTimeToGarminTime(p_dDate);
    // A Garmin time of 0 means no date, so it is sent as 0xFFFFFFFF, which ReadTime turns back
    // into 0.0.
    p_pPacket->WriteInteger(nTime == 0 ? static_cast<int>(0xFFFFFFFF) : nTime);
}

}  // namespace garminrecord

using namespace garminrecord;

namespace {

// Cut length for the comment in the variable-length records.
constexpr int kCommentMaximum = 50;
// Field widths of the identifier and comment in D103 and D154 records.
constexpr int kFixedIdent = 6;
constexpr int kFixedComment = 40;
// Sent in place of a symbol of 0.
constexpr int kDefaultSymbol = 18;
constexpr unsigned char kSubclass[18] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A received proximity distance in whole metres; 0 for none or out of range.
int ProximityFrom(float p_f)
{
    // Catches the 1.0e25 no-value marker and NaN, since every comparison with NaN is false.
    if (!(p_f < 1.0e24f))
        return 0;
    // Rounds to the nearest metre: 12.6 becomes 13.1 and then 13; -3 becomes -2.5 and then 0, as
    // does anything from 100000 up.
    const double d = static_cast<double>(p_f) + 0.5;
    return d >= 0.0 && d < 100000.0 ? static_cast<int>(d) : 0;
}

unsigned char SymbolByte(short p_nSymbol)
{
    // Only the low byte fits the fixed records; symbol 256 gives 0 and is then sent as 18.
    const unsigned char b = static_cast<unsigned char>(p_nSymbol & 0xFF);
    return b == 0 ? kDefaultSymbol : b;
}

int ColourFrom(unsigned char p_b)
{
    // Colour bytes 17 to 255 read as 0, matching the range SetColor allows.
    return p_b > 16 ? 0 : p_b;
}

}  // namespace

// ---- Objects ----

CGarminObject::CGarminObject()
    : m_bShowName(true), m_nSymbol(kDefaultSymbol), m_nColor(0), m_nProximity(0), m_nAltitude(0)
{
}

CAsciiString CGarminObject::ReceivedText(CAsciiString const& p_str)
{
    // The original text comes back untouched when no conversion took place; the flag is only ever
    // set, never cleared.
    bool bConverted = false;
    const std::string str = platform::Utf8OrWindows1252(static_cast<char const*>(p_str), &bConverted);
    if (!bConverted)
        return p_str;
    m_bTextConverted = true;
    return CAsciiString(str.c_str());
}

CGarminObject::CGarminObject(CXmlObject* p_pObject) : CGarminObject()
{
    m_strName = p_pObject->AsString("ShortName");
    m_strComment = p_pObject->AsString("Description");
    // "WGS84", case ignored, means plain coordinates; any other Grid value loads the points as
    // NZMG.
    const EProjection proj = p_pObject->AsString("Grid").CompareNoCase("WGS84") == 0 ? eProjNone : eProjNZMG;
    m_wpoint.LoadFromXmlObjectCollection(p_pObject->AsXmlObjectCollection("Root"), proj);
    m_nSymbol = static_cast<short>(p_pObject->AsInteger("Symbol"));
    m_nColor = p_pObject->AsInteger("GPSColor");
    m_nProximity = p_pObject->AsInteger("GPSProximity");
    m_nAltitude = p_pObject->AsInteger("A");
}

CGarminObject::~CGarminObject() = default;

bool CGarminObject::Contains(char const*)
{
    // Plain objects have no sub-items to match; routes override this to search their points.
    return false;
}

double CGarminObject::GarminTimeToOleDateTime(int p_nTime)
{
    // One day is 86400 seconds, so Garmin time 86400 gives 32874.0.
    return p_nTime > 0 ? kGarminEpochDay + p_nTime / 86400.0 : 0.0;
}

int CGarminObject::OleDateTimeToGarminTime(double p_dDate)
{
    // NaN and dates before the epoch give 0, and so does the epoch itself, since 0 is the no-time
    // value.
    if (!(p_dDate >= kGarminEpochDay))
        return 0;
    // A date value made from whole seconds comes out a hair below them; a
    // millisecond's allowance keeps the second.
    const double dSeconds = std::floor((p_dDate - kGarminEpochDay) * 86400.0 + 0.001);
    // Dates past the int range send the largest int rather than wrapping.
    return dSeconds > 2147483647.0 ? 2147483647 : static_cast<int>(dSeconds);
}

// ---- Waypoint records ----

void CGarminWayPoint::SaveFixed(CGarminPacketBase* p_pPacket, bool p_bD154)
{
    WriteFixed(p_pPacket, m_strName, kFixedIdent);
    p_pPacket->WriteSemiCircles(m_wpoint);
    p_pPacket->WriteInteger(0);
    // D103 carries a blank comment field, so only D154 sends the comment.
    WriteFixed(p_pPacket, p_bD154 ? static_cast<char const*>(m_strComment) : "", kFixedComment);
}

void CGarminWayPoint::SaveToD103Format(CGarminPacketBase* p_pPacket, CGarminGPS*)
{
    SaveFixed(p_pPacket, false);
    p_pPacket->WriteByte(SymbolByte(m_nSymbol));
    // The flag is sent inverted: shown names send 0.
    p_pPacket->WriteByte(m_bShowName ? 0 : 1);
}

void CGarminWayPoint::SaveToD154Format(CGarminPacketBase* p_pPacket, CGarminGPS*)
{
    SaveFixed(p_pPacket, true);
    p_pPacket->WriteFloat(static_cast<float>(m_nProximity));
    WriteFixed(p_pPacket, "", 30 + 24 + 2);
    // The altitude is clamped to the short range, so 40000 is sent as 32767.
    const int nAltitude = m_nAltitude < -32768 ? -32768 : (m_nAltitude > 32767 ? 32767 : m_nAltitude);
    p_pPacket->WriteShort(static_cast<short>(nAltitude));
    WriteFixed(p_pPacket, "", 2);
    p_pPacket->WriteByte(0);
    p_pPacket->WriteByte(4);
    p_pPacket->WriteByte(SymbolByte(m_nSymbol));
}

void CGarminWayPoint::SaveToD108Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS)
{
    SaveVariable(p_pPacket, p_pGPS, EVariable::eD108);
}

void CGarminWayPoint::SaveToD109Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS)
{
    SaveVariable(p_pPacket, p_pGPS, EVariable::eD109);
}

void CGarminWayPoint::SaveToD110Format(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS)
{
    SaveVariable(p_pPacket, p_pGPS, EVariable::eD110);
}

void CGarminWayPoint::SaveVariable(CGarminPacketBase* p_pPacket, CGarminGPS* p_pGPS, EVariable p_format)
{
    // The size before this record is remembered so that the room check below counts only this
    // record's bytes.
    const int nStart = p_pPacket->PayloadSize();
    if (p_format == EVariable::eD108) {
        p_pPacket->WriteByte(0);
        p_pPacket->WriteByte(static_cast<unsigned char>(m_nColor));
        p_pPacket->WriteByte(m_bShowName ? 0 : 2);
        p_pPacket->WriteByte(0x60);
        // D108 swaps symbol 0 for the default, while D109 and D110 send the symbol as it stands.
        p_pPacket->WriteShort(m_nSymbol == 0 ? kDefaultSymbol : m_nSymbol);
    } else {
        p_pPacket->WriteByte(0x01);
        p_pPacket->WriteByte(0);
        p_pPacket->WriteByte(static_cast<unsigned char>(m_nColor));
        p_pPacket->WriteByte(p_format == EVariable::eD109 ? 0x70 : 0x80);
        p_pPacket->WriteShort(m_nSymbol);
    }
    p_pPacket->WriteData(kSubclass, sizeof kSubclass);
    p_pPacket->WriteSemiCircles(m_wpoint);
    // The altitude comes from the position, not from m_nAltitude.
    p_pPacket->WriteFloat(static_cast<float>(m_wpoint.Altitude()));
    p_pPacket->WriteFloat(0.0f);
    p_pPacket->WriteFloat(static_cast<float>(m_nProximity));
    WriteFixed(p_pPacket, "", 4);
    if (p_format != EVariable::eD108)
        p_pPacket->WriteInteger(static_cast<int>(0xFFFFFFFF));
    if (p_format == EVariable::eD110) {
        p_pPacket->WriteFloat(kGarminNoValue);
        p_pPacket->WriteInteger(static_cast<int>(0xFFFFFFFF));
        p_pPacket->WriteShort(0);
    }
    const CAsciiString strComment = Cut(m_strComment, kCommentMaximum);
    // The identifier is first cut to the receiver's name limit; without a receiver it is not cut.
    CAsciiString strIdent = Cut(m_strName, p_pGPS ? p_pGPS->MaxPointName() : 0);
    // Identifier, NUL, comment, NUL and four empty strings must fit the frame.
    const int nRoom = kMaxSerialPayload - (p_pPacket->PayloadSize() - nStart) - strComment.GetLength() - 6;
    if (strIdent.GetLength() > nRoom)
        strIdent = strIdent.Left(nRoom > 0 ? nRoom : 0);
    p_pPacket->WriteString(strIdent);
    p_pPacket->WriteString(strComment);
    p_pPacket->WriteData("\0\0\0\0", 4);
}

void CGarminWayPoint::LoadFromD103Format(CGarminPacketBase* p_pPacket)
{
    m_strName = ReceivedText(ReadFixed(p_pPacket, kFixedIdent));
    m_wpoint = p_pPacket->ReadSemiCircles();
    // Skips the 4-byte field and the comment, so D103 leaves m_strComment as it was.
    p_pPacket->Skip(4 + kFixedComment);
    m_nSymbol = p_pPacket->ReadByte();
    // The show-name byte is not read, so m_bShowName keeps its value.
    p_pPacket->Skip(1);
}

void CGarminWayPoint::LoadFromD154Format(CGarminPacketBase* p_pPacket)
{
    m_strName = ReceivedText(ReadFixed(p_pPacket, kFixedIdent));
    m_wpoint = p_pPacket->ReadSemiCircles();
    p_pPacket->Skip(4);
    m_strComment = ReceivedText(ReadFixed(p_pPacket, kFixedComment));
    m_nProximity = ProximityFrom(p_pPacket->ReadFloat());
    p_pPacket->Skip(30 + 24 + 2);
    // D154 stores its altitude in m_nAltitude, whereas LoadVariable puts it on the position.
    m_nAltitude = p_pPacket->ReadShort();
    p_pPacket->Skip(2 + 1 + 1);
    m_nSymbol = p_pPacket->ReadByte();
}

void CGarminWayPoint::LoadFromD108Format(CGarminPacketBase* p_pPacket)
{
    LoadVariable(p_pPacket, EVariable::eD108);
}

void CGarminWayPoint::LoadFromD109Format(CGarminPacketBase* p_pPacket)
{
    LoadVariable(p_pPacket, EVariable::eD109);
}

void CGarminWayPoint::LoadFromD110Format(CGarminPacketBase* p_pPacket)
{
    LoadVariable(p_pPacket, EVariable::eD110);
}

void CGarminWayPoint::LoadVariable(CGarminPacketBase* p_pPacket, EVariable p_format)
{
    if (p_format == EVariable::eD108) {
        p_pPacket->Skip(1);
        m_nColor = ColourFrom(p_pPacket->ReadByte());
        p_pPacket->Skip(2);
    } else {
        p_pPacket->Skip(2);
        m_nColor = ColourFrom(p_pPacket->ReadByte());
        p_pPacket->Skip(1);
    }
    m_nSymbol = p_pPacket->ReadShort();
    p_pPacket->Skip(sizeof kSubclass);
    m_wpoint = p_pPacket->ReadSemiCircles();
    // Altitude handling differs by format; values of 1.0e24 and over, and NaN, leave 0.
    const double dAltitude = p_pPacket->ReadFloat();
    int nAltitude = 0;
    if (p_format == EVariable::eD108) {
        if (dAltitude < 1.0e24)
            nAltitude = TruncatedMetres(dAltitude);
    } else if (p_format == EVariable::eD109) {
        if (dAltitude < 1.0e24)
            nAltitude = TruncatedMetres(dAltitude < 0 ? dAltitude - 0.5 : dAltitude + 0.5);
    } else if (dAltitude < 29995.0) {
        nAltitude = TruncatedMetres(dAltitude);
    }
    m_wpoint.SetAltitude(nAltitude);
    // The skips that follow step over the fields SaveVariable writes as fixed values, so the two
    // strings are reached at the right position.
    p_pPacket->Skip(4);
    m_nProximity = ProximityFrom(p_pPacket->ReadFloat());
    p_pPacket->Skip(4);
    if (p_format != EVariable::eD108)
        p_pPacket->Skip(4);
    if (p_format == EVariable::eD110)
        p_pPacket->Skip(4 + 4 + 2);
    m_strName = ReceivedText(p_pPacket->ReadString());
    m_strComment = ReceivedText(p_pPacket->ReadString());
}
