#pragma once
// The texts a position is shown in: grid coordinates, latitude and longitude
// in degrees and minutes or in decimal degrees after the datum's name, and the
// status-bar line with an altitude. They are members of CWorldPoint; this
// header gathers what their callers need.

#include "foundation/Options.h"
#include "geodesy/CoordinateText.h"
#include "geodesy/WorldPoint.h"

// The status bar's altitude in feet: metres times this, truncated.
inline constexpr double kFeetPerMetre = 3.281;
