#pragma once
// Coordinates typed as text: decimal degrees, degrees-minutes-seconds with
// hemisphere words or signs, full grid coordinates and abbreviated six- and
// eight-figure grid references (optionally after a map sheet code), and the
// NMEA latitude and longitude fields of GPS receivers, read into positions.
// Also the display formats the coordinate dialogs and files name.

#include "foundation/AsciiString.h"
#include "geodesy/ProjectedPoint.h"
#include "geodesy/Projection.h"
#include "geodesy/WorldPoint.h"

#include <cstdint>

class CMemoryTable;

// Stored as int32 by the dialogs and named in file column headers; values
// outside 0 … 7 behave as None.
enum EDisplayFormat : int32_t {
    eDisplayNone = 0,
    eDisplayNZMG = 1,
    eDisplayNZTM = 2,
    eDisplayUTM4 = 3,
    eDisplayCITM = 4,
    eDisplayNZGD49 = 5,
    eDisplayNZGD2000 = 6,
    eDisplayWGS84 = 7,
};

// The names of the display formats, by value.
extern char const* const FriendlyDisplayFormat[8];

// The bytes that separate the parts of a typed coordinate: a byte set. "%"
// stands twice; the full stop is no separator. Characters beyond ASCII are
// read by what they are (marks, dashes, blanks) and separate too.
inline constexpr char lpszDelimiters[] = " +-()=_*&^%%#@!~<>?|,/\\;':\"[]{}$\t\xE2\x88\x9E";
static_assert(sizeof(lpszDelimiters) - 1 == 36, "the separator set holds 36 bytes");
inline constexpr char lpszNumeric[] = "0123456789.";
inline constexpr char DEGREE_SYMBOLS[] = "\xE2\x88\x9E";
inline constexpr char MINUTE_SYMBOLS[] = "'";
inline constexpr char SECOND_SYMBOLS[] = "\"";

// One token of a typed coordinate.
class CCoordinateItem {
public:
    enum EKind { eWord = 1, eNumber = 2, eSeparators = 3 };

    CCoordinateItem(CAsciiString const& p_str, EKind p_eKind) : m_str(p_str), m_eKind(p_eKind) {}
    CAsciiString const& Text() const { return m_str; }
    EKind Kind() const { return m_eKind; }

private:
    CAsciiString m_str;
    EKind m_eKind;
};

// The grid the parser reads grid coordinates of a format in.
EProjection DisplayFormatGrid(EDisplayFormat p_format);
// Whether a format shows a position as grid east and north (NZMG, NZTM,
// UTM4, CITM); the others show longitude and latitude.
bool DisplayFormatIsGrid(EDisplayFormat p_format);

// Reads the two fields of a position (east or longitude, north or latitude),
// each given as bytes and a length, in a display format. When both fields hold
// numbers each is one value on its own: degrees, then minutes and seconds if
// given, with a sign or a hemisphere letter or word before or after them, or
// a grid coordinate. When only one does, it holds the whole position: two
// values ("-39.275, 174.0375", "S39 16.5 E174 2.25", "-41.28 – 174.77",
// "E1692000 N5648000"), the status bar's line of both (read when its halves
// agree) or the figures of a six- or eight-figure reference, after a map
// sheet's code in either field or none. Figures alone, or with E and N only,
// may be an abbreviated reference; minutes, seconds, a decimal point, a
// degree mark, S, W or a sign make a value degrees, and metres ("1748736mE")
// a grid coordinate. A mark says which part of an angle a number is (° ′ ″,
// their typographic and ASCII forms, deg, min, sec). The units and labels
// written beside positions are passed over or say what they name (m, mE, mN,
// Easting, Northing, Lat, Lon, GPS, Location, Grid ref, the format names and
// their common spellings). A typo is refused, never read as another place: a
// number has one decimal point, only the last part of an angle has decimals,
// a mark stands after its number, and any other word is refused. A dash is a
// minus where one can stand and, with blanks around it between two values,
// divides them. The reference is a position near the answer from which
// abbreviated references are completed; p_pSheets is the "Sheets" table or
// null. True when p_ptResult was set to a position that the format shows
// again; a text ends at its first NUL byte.
bool StrToWorldCoord(void const* p_pText1, unsigned long p_nLength1, void const* p_pText2, unsigned long p_nLength2,
                     CWorldPoint& p_ptResult, EDisplayFormat p_format, CWorldPoint p_ptReference, void* p_pSheets);

// The format whose name equals p_szName ignoring case; None for any other name.
EDisplayFormat StringToDisplayFormat(char const* p_szName);

// The window of a format is one for the texts it writes and the texts it
// reads: latitude and longitude in the format's datum inside its box and, for
// a grid format, grid coordinates inside the grid's rectangle.
//
// Whether latitude and longitude in the format's datum lie in its box: closed,
// so a value written to the texts' precision stays in. Formats without a box
// take the whole globe; NZGD49 values only where the datum grid shifts them.
bool InDisplayFormatWindow(double p_dLat, double p_dLon, EDisplayFormat p_format);
// A position's latitude and longitude in the datum the format writes them in:
// NZGD49 for NZMG and NZGD49, by the datum grid (false where it cannot shift
// them), NZGD2000 otherwise.
bool DisplayFormatDegrees(CWorldPoint const& p_pt, EDisplayFormat p_format, double& p_dLat, double& p_dLon);
// Whether grid coordinates in a format's grid name a position in its window;
// p_pt becomes that position when they do.
bool GridInDisplayFormatWindow(int p_nEast, int p_nNorth, EDisplayFormat p_format, CWorldPoint& p_pt);
// Whether a position lies in the format's window; for a grid format, whether
// its whole metres in the grid, as the format writes them, do too.
bool ValidateDisplayFormat(CWorldPoint const& p_pt, EDisplayFormat p_format);

// The centre of the first sheet whose code equals p_szCode ignoring case;
// (0, 0) when there is none.
CProjectedPoint SheetCenter(char const* p_szCode, CMemoryTable* p_pSheets);

// Complete three (Best6) or four (Best8) digits of east and of north to the
// whole grid coordinate nearest the reference's; longer values stay.
void Best6(int& p_nEast, int& p_nNorth, CWorldPoint const& p_ptReference);
void Best8(int& p_nEast, int& p_nNorth, CWorldPoint const& p_ptReference);

// Degrees, optionally followed by minutes and seconds, with an optional sign
// or hemisphere letter ("S41 15 30"); 999 when the text is no such value.
double StringToDegrees(char const* p_szText);
// StringToDegrees in semicircles, truncated toward zero; 0 when the text is no
// value or lies beyond ±180° (exactly 180° is the meridian of -2^31).
int StringToSemiCircles(char const* p_szText);
// An NMEA field of degrees and decimal minutes ("4124.8963") with its
// hemisphere letter; 0 when the field has fewer than two characters before
// its decimal point or is no value.
int NMEAToSemiCircles(char const* p_szHemisphere, char const* p_szValue);
