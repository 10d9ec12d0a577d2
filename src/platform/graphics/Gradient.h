#pragma once
// A colour gradient: colours at locations from 0 to 1, interpolated linearly.

#include "platform/graphics/Color.h"

#include <vector>

namespace platform {

struct CGradientStop {
    double dLocation = 0;
    CColor colour;
};

struct CGradient {
    std::vector<CGradientStop> aStops;
};

}  // namespace platform
