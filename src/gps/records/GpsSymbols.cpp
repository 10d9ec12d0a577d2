/*
 * Translates between Garmin symbol codes and symbol names, and between colour indices and colour
 * names. Symbols come from a single fixed table, searched row by row for either a code or a
 * case-insensitive name. A name that matches no row can still give a code if the text is a number.
 * Colours use two parallel name arrays indexed by the colour value. An index outside the range
 * falls back to Black, and the reverse lookup accepts a name from either array. The functions keep
 * no state between calls, so results depend only on the tables and the argument.
 */
#include "gps/records/GpsSymbols.h"

#include "foundation/AsciiString.h"

#include <cstring>

// Each row's nOrdinal equals its position, from 0 to 244. The lookups return the position found
// while scanning, so adding or reordering rows changes the indices callers get. The "Custom" rows
// hold consecutive codes 7680 to 7703.
const SGPSSymbol agsSymbols[kGPSSymbolCount] = {
    {0, 16384, "Airport"},
    {1, 8204, "Amusement Park"},
    {2, 184, "Anchor Prohibited"},
    {3, 0, "Anchor"},
    {4, 192, "Bait and Tackle"},
    {5, 169, "Ball Park"},
    {6, 6, "Bank"},
    {7, 13, "Bar"},
    {8, 8244, "Beach"},
    {9, 185, "Beacon"},
    {10, 1, "Bell"},
    {11, 8293, "Bike Trail"},
    {12, 8290, "Block, Blue"},
    {13, 8291, "Block, Green"},
    {14, 8292, "Block, Red"},
    {15, 150, "Boat Ramp"},
    {16, 8205, "Bowling"},
    {17, 8233, "Bridge"},
    {18, 8234, "Building"},
    {19, 17, "Buoy, White"},
    {20, 151, "Campground"},
    {21, 8206, "Car Rental"},
    {22, 8207, "Car Repair"},
    {23, 170, "Car"},
    {24, 8235, "Cemetery"},
    {25, 8236, "Church"},
    {26, 179, "Circle with X"},
    {27, 8296, "Circle, Blue"},
    {28, 8295, "Circle, Green"},
    {29, 8294, "Circle, Red"},
    {30, 8203, "City (Capitol)"},
    {31, 8200, "City (Large)"},
    {32, 8199, "City (Medium)"},
    {33, 8198, "City (Small)"},
    {34, 8237, "Civil"},
    {35, 186, "Coast Guard"},
    {36, 8262, "Contact, Afro"},
    {37, 8272, "Contact, Alien"},
    {38, 8258, "Contact, Ball Cap"},
    {39, 8259, "Contact, Big Ears"},
    {40, 8271, "Contact, Biker"},
    {41, 8273, "Contact, Bug"},
    {42, 8274, "Contact, Cat"},
    {43, 8275, "Contact, Dog"},
    {44, 8263, "Contact, Dreadlocks"},
    {45, 8264, "Contact, Female1"},
    {46, 8265, "Contact, Female2"},
    {47, 8266, "Contact, Female3"},
    {48, 8261, "Contact, Goatee"},
    {49, 8268, "Contact, Kung-Fu"},
    {50, 8276, "Contact, Pig"},
    {51, 8270, "Contact, Pirate"},
    {52, 8267, "Contact, Ranger"},
    {53, 8257, "Contact, Smiley"},
    {54, 8260, "Contact, Spike"},
    {55, 8269, "Contact, Sumo"},
    {56, 165, "Controlled Area"},
    {57, 8220, "Convenience Store"},
    {58, 8238, "Crossing"},
    {59, 7680, "Custom 1"},
    {60, 7681, "Custom 2"},
    {61, 7682, "Custom 3"},
    {62, 7683, "Custom 4"},
    {63, 7684, "Custom 5"},
    {64, 7685, "Custom 6"},
    {65, 7686, "Custom 7"},
    {66, 7687, "Custom 8"},
    {67, 7688, "Custom 9"},
    {68, 7689, "Custom 10"},
    {69, 7690, "Custom 11"},
    {70, 7691, "Custom 12"},
    {71, 7692, "Custom 13"},
    {72, 7693, "Custom 14"},
    {73, 7694, "Custom 15"},
    {74, 7695, "Custom 16"},
    {75, 7696, "Custom 17"},
    {76, 7697, "Custom 18"},
    {77, 7698, "Custom 19"},
    {78, 7699, "Custom 20"},
    {79, 7700, "Custom 21"},
    {80, 7701, "Custom 22"},
    {81, 7702, "Custom 23"},
    {82, 7703, "Custom 24"},
    {83, 164, "Dam"},
    {84, 166, "Danger Area"},
    {85, 8218, "Department Store"},
    {86, 8299, "Diamond, Blue"},
    {87, 2, "Diamond, Green"},
    {88, 3, "Diamond, Red"},
    {89, 4, "Diver Down Flag 1"},
    {90, 5, "Diver Down Flag 2"},
    {91, 190, "Dock"},
    {92, 36, "Dot, White"},
    {93, 154, "Drinking Water"},
    {94, 189, "Dropoff"},
    {95, 177, "Exit"},
    {96, 8208, "Fast Food"},
    {97, 7, "Fishing Area"},
    {98, 181, "Fishing Hot Spot Facility"},
    {99, 8209, "Fitness Center"},
    {100, 178, "Flag"},
    {101, 8284, "Flag, Blue"},
    {102, 8285, "Flag, Green"},
    {103, 8286, "Flag, Red"},
    {104, 8245, "Forest"},
    {105, 8, "Gas Station"},
    {106, 8256, "Geocache Found"},
    {107, 8255, "Geocache"},
    {108, 8239, "Ghost Town"},
    {109, 16393, "Glider Area"},
    {110, 8197, "Golf Course"},
    {111, 16388, "Heliport"},
    {112, 9, "Horn"},
    {113, 171, "Hunting Area"},
    {114, 8252, "Ice Skating"},
    {115, 157, "Information"},
    {116, 8317, "Letter A, Blue"},
    {117, 8313, "Letter A, Green"},
    {118, 8309, "Letter A, Red"},
    {119, 8318, "Letter B, Blue"},
    {120, 8315, "Letter B, Green"},
    {121, 8310, "Letter B, Red"},
    {122, 8319, "Letter C, Blue"},
    {123, 8314, "Letter C, Green"},
    {124, 8311, "Letter C, Red"},
    {125, 8320, "Letter D, Blue"},
    {126, 8316, "Letter D, Green"},
    {127, 8312, "Letter D, Red"},
    {128, 8240, "Levee"},
    {129, 12, "Light"},
    {130, 8221, "Live Theater"},
    {131, 173, "Lodging"},
    {132, 21, "Man Overboard"},
    {133, 191, "Marina"},
    {134, 156, "Medical Facility"},
    {135, 8195, "Mile Marker"},
    {136, 8241, "Military"},
    {137, 174, "Mine"},
    {138, 8210, "Movie Theater"},
    {139, 8211, "Museum"},
    {140, 22, "Navaid, Amber"},
    {141, 23, "Navaid, Black"},
    {142, 24, "Navaid, Blue"},
    {143, 25, "Navaid, Green"},
    {144, 26, "Navaid, Green/Red"},
    {145, 27, "Navaid, Green/White"},
    {146, 28, "Navaid, Orange"},
    {147, 29, "Navaid, Red"},
    {148, 30, "Navaid, Red/Green"},
    {149, 31, "Navaid, Red/White"},
    {150, 32, "Navaid, Violet"},
    {151, 33, "Navaid, White"},
    {152, 34, "Navaid, White/Green"},
    {153, 35, "Navaid, White/Red"},
    {154, 8341, "Number 0, Blue"},
    {155, 8331, "Number 0, Green"},
    {156, 8321, "Number 0, Red"},
    {157, 8342, "Number 1, Blue"},
    {158, 8332, "Number 1, Green"},
    {159, 8322, "Number 1, Red"},
    {160, 8343, "Number 2, Blue"},
    {161, 8333, "Number 2, Green"},
    {162, 8323, "Number 2, Red"},
    {163, 8344, "Number 3, Blue"},
    {164, 8334, "Number 3, Green"},
    {165, 8324, "Number 3, Red"},
    {166, 8345, "Number 4, Blue"},
    {167, 8335, "Number 4, Green"},
    {168, 8325, "Number 4, Red"},
    {169, 8346, "Number 5, Blue"},
    {170, 8336, "Number 5, Green"},
    {171, 8326, "Number 5, Red"},
    {172, 8347, "Number 6, Blue"},
    {173, 8337, "Number 6, Green"},
    {174, 8327, "Number 6, Red"},
    {175, 8348, "Number 7, Blue"},
    {176, 8338, "Number 7, Green"},
    {177, 8328, "Number 7, Red"},
    {178, 8349, "Number 8, Blue"},
    {179, 8339, "Number 8, Green"},
    {180, 8329, "Number 8, Red"},
    {181, 8350, "Number 9, Blue"},
    {182, 8340, "Number 9, Green"},
    {183, 8330, "Number 9, Red"},
    {184, 8242, "Oil Field"},
    {185, 8302, "Oval, Blue"},
    {186, 8301, "Oval, Green"},
    {187, 8300, "Oval, Red"},
    {188, 16395, "Parachute Area"},
    {189, 159, "Park"},
    {190, 158, "Parking Area"},
    {191, 8212, "Pharmacy"},
    {192, 160, "Picnic Area"},
    {193, 8287, "Pin, Blue"},
    {194, 8288, "Pin, Green"},
    {195, 8289, "Pin, Red"},
    {196, 8213, "Pizza"},
    {197, 8249, "Police Station"},
    {198, 8214, "Post Office"},
    {199, 16389, "Private Field"},
    {200, 37, "Radio Beacon"},
    {201, 8305, "Rectangle, Blue"},
    {202, 8304, "Rectangle, Green"},
    {203, 8303, "Rectangle, Red"},
    {204, 187, "Reef"},
    {205, 10, "Residence"},
    {206, 11, "Restaurant"},
    {207, 167, "Restricted Area"},
    {208, 152, "Restroom"},
    {209, 8215, "RV Park"},
    {210, 8226, "Scales"},
    {211, 161, "Scenic Area"},
    {212, 8216, "School"},
    {213, 16402, "Seaplane Base"},
    {214, 19, "Shipwreck"},
    {215, 172, "Shopping Center"},
    {216, 16392, "Short Tower"},
    {217, 153, "Shower"},
    {218, 8251, "Ski Resort"},
    {219, 162, "Skiing Area"},
    {220, 14, "Skull and Crossbones"},
    {221, 16390, "Soft Field"},
    {222, 8308, "Square, Blue"},
    {223, 15, "Square, Green"},
    {224, 16, "Square, Red"},
    {225, 8217, "Stadium"},
    {226, 193, "Stump"},
    {227, 8246, "Summit"},
    {228, 163, "Swimming Area"},
    {229, 16391, "Tall Tower"},
    {230, 155, "Telephone"},
    {231, 8227, "Toll Booth"},
    {232, 8196, "TracBack Point"},
    {233, 175, "Trail Head"},
    {234, 8351, "Triangle, Blue"},
    {235, 8352, "Triangle, Green"},
    {236, 8353, "Triangle, Red"},
    {237, 176, "Truck Stop"},
    {238, 8243, "Tunnel"},
    {239, 16394, "Ultralight Area"},
    {240, 8282, "Water Hydrant"},
    {241, 18, "Waypoint"},
    {242, 188, "Weed Bed"},
    {243, 8253, "Wrecker"},
    {244, 8219, "Zoo"},
};

namespace {

// Indexed by the colour value, so the order must match the colour enum and the GPX array below, 17
// entries each.
constexpr const char* kaszGPSColorFriendlyNames[kGPSColorCount] = {
    "Black", "Dark red", "Dark green", "Dark yellow", "Dark blue", "Dark magenta",
    "Dark cyan", "Light grey", "Dark grey", "Red", "Green", "Yellow",
    "Blue", "Magenta", "Cyan", "White", "Transparent",
};

// Same order as the display names. "Light grey" and "Dark grey" become "LightGrey" and "DarkGrey"
// here.
constexpr const char* kaszGPSColorGPXNames[kGPSColorCount] = {
    "Black", "DarkRed", "DarkGreen", "DarkYellow", "DarkBlue", "DarkMagenta",
    "DarkCyan", "LightGrey", "DarkGrey", "Red", "Green", "Yellow",
    "Blue", "Magenta", "Cyan", "White", "Transparent",
};

int ColorIndex(TGPSColor p_color)
{
    // An index outside 0..16 maps to Black, so the arrays are never read out of bounds. Both 17
    // and -1 give "Black".
    return p_color >= 0 && p_color < kGPSColorCount ? p_color : eGPSColorBlack;
}

}  // namespace

int SymbolIndexOf(int p_nCode)
{
    // A linear scan of all 245 rows in which the first match wins. Since every code occurs once,
    // the first match is also the only one.
    for (int i = 0; i < kGPSSymbolCount; ++i) {
        if (agsSymbols[i].nCode == p_nCode)
            return i;
    }
    return -1;
}

int SymbolIndexOf(const char* p_szName)
{
    // A null pointer is turned away before it can reach the CAsciiString constructor.
    if (!p_szName)
        return -1;
    const CAsciiString strName(p_szName);
    for (int i = 0; i < kGPSSymbolCount; ++i) {
        // The comparison ignores case, so "airport" finds row 0 and "GEOCACHE FOUND" finds row
        // 106.
        if (strName.CompareNoCase(agsSymbols[i].szName) == 0)
            return i;
    }
    return -1;
}

const char* DescriptionFromSymbol(int p_nCode)
{
    const int i = SymbolIndexOf(p_nCode);
    // Code 8255 finds row 107 and gives "Geocache"; a code absent from the table gives null.
    return i < 0 ? nullptr : agsSymbols[i].szName;
}

int SymbolFromDescription(const char* p_szName)
{
    // A table name wins over the numeric reading: "Custom 1" gives 7680, "geocache" gives 8255,
    // and "42" matches no name, so it falls through to the number check.
    const int i = SymbolIndexOf(p_szName);
    if (i >= 0)
        return agsSymbols[i].nCode;
    // IsNumeric holds for the empty text too, which names no symbol.
    const CAsciiString strName(p_szName);
    // A numeric text is returned as it stands, without checking it against the table. "12345"
    // gives 12345 even though no row has that code, and "7680" gives 7680 without passing through
    // the Custom 1 row.
    if (!strName.IsEmpty() && strName.IsNumeric(false, false))
        return strName.AsInteger();
    return -1;
}

const char* GPSColorFriendlyName(TGPSColor p_color)
{
    // ColorIndex keeps the lookup inside the array, so GPSColorFriendlyName(eGPSColorBlack) and an
    // out-of-range value both give "Black".
    return kaszGPSColorFriendlyNames[ColorIndex(p_color)];
}

const char* GPSColorGPXName(TGPSColor p_color)
{
    // Same clamping as the display name: index 1 gives "DarkRed" and index 17 gives "Black".
    return kaszGPSColorGPXNames[ColorIndex(p_color)];
}

int IndexOfGPXColor(const char* p_szName)
{
    if (!p_szName)
        return -1;
    for (int i = 0; i < kGPSColorCount; ++i) {
        // Both names are checked at each index before moving on, so a lower index wins. strcmp is
        // case-sensitive: "Dark red" and "DarkRed" give 1, but "darkred" gives -1. "Transparent"
        // is the same in both arrays and gives 16.
        if (strcmp(kaszGPSColorGPXNames[i], p_szName) == 0 || strcmp(kaszGPSColorFriendlyNames[i], p_szName) == 0)
            return i;
    }
    return -1;
}
