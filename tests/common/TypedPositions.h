#pragma once
// Positions typed as people type them, longitude and latitude each in a field
// of its own: the coordinate reader's tests and the spreadsheet import's read
// the same cells. Each field is one value; no number crosses to the other.

#include "DegreesMinutesPairs.h"

namespace testsupport {

inline constexpr double kdLat3916 = -(39 + 16.5 / 60);
inline constexpr double kdLon17402 = 174 + 2.25 / 60;

inline constexpr SDegreesMinutesPair kaTypedPositions[] = {
    // Held before: letters in front, signs, marks.
    {"E174 2", "S39 16", -(39 + 16.0 / 60), 174 + 2.0 / 60},
    {"E174 2.25", "S39\xC2\xB0" "16'30\"", kdLat3916, kdLon17402},
    {"174.0375", "-39.275", -39.275, 174.0375},
    // One field's numbers never become the other's minutes.
    {"174.0375", "S39 16.5", kdLat3916, 174.0375},
    {"E174", "S39 16", -(39 + 16.0 / 60), 174},
    {"174 2.25", "-39.275", -39.275, kdLon17402},
    {"E174 2.25", "-39.275", -39.275, kdLon17402},
    // A hemisphere letter or word after the numbers is the value's own.
    {"174 45 E", "39 30 S", -39.5, 174.75},
    {"174.2 E", "39.5 S", -39.5, 174.2},
    {"174.0375E", "39.275S", -39.275, 174.0375},
    {"174\xC2\xB0" "2'15\"E", "39\xC2\xB0" "16'30\"S", kdLat3916, kdLon17402},
    {"174 2.25 east", "39 16.5 south", kdLat3916, kdLon17402},
    // Degree and minute marks, as the dialog takes them.
    {"E174\xC2\xB0" "2.25'", "S39\xC2\xB0" "16.5'", kdLat3916, kdLon17402},
};

}  // namespace testsupport
