#pragma once
// The two display attributes a GPS receiver knows for a waypoint: its symbol
// (a Garmin symbol code with the name the program shows and writes to GPX
// files) and its colour (an index 0..16 with a display name and a GPX name).
// Features store only the code and the index; the names are looked up here.

#include "foundation/FeatureStyle.h"

#include <cstdint>

struct SGPSSymbol {
    int nOrdinal;  // the row's place in the table; nothing reads it
    int nCode;     // the Garmin symbol code
    const char* szName;
};

// 245 rows in the order the symbol lists show them: by name, numbered names
// in numeric order, and "Anchor Prohibited", "Car Rental", "Car Repair" and
// "Geocache Found" ahead of the shorter names they begin with. Every code
// occurs once.
inline constexpr int kGPSSymbolCount = 245;
extern const SGPSSymbol agsSymbols[kGPSSymbolCount];

// The row of the first row with that code, or -1.
int SymbolIndexOf(int p_nCode);
// The row of the first row whose name equals the text ignoring case, or -1
// (also for null).
int SymbolIndexOf(const char* p_szName);
// The name of the code's row; null when the code is not in the table.
const char* DescriptionFromSymbol(int p_nCode);
// The code of the row whose name equals the text ignoring case; else, for a
// text of decimal digits only, its value (a bare symbol number read from a
// file is taken as a code); else -1 (also for an empty text and null).
int SymbolFromDescription(const char* p_szName);


// The colour's display name ("Dark red") and GPX name ("DarkRed"; "LightGrey"
// and "DarkGrey" with Grey). A stored number outside 0..16 gives the names of
// the default colour 0, "Black".
const char* GPSColorFriendlyName(TGPSColor p_color);
const char* GPSColorGPXName(TGPSColor p_color);
// For indices 0..16 in order, the first whose GPX name or else whose display
// name equals the text exactly (case matters); -1 when none does (also null).
int IndexOfGPXColor(const char* p_szName);
