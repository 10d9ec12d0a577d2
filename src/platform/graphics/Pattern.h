#pragma once
// A coloured pattern for area fills: a cell drawn by a callback in pattern
// space, repeated at fixed steps. The matrix maps pattern space to device
// space (pixels, origin at the device's bottom-left, y up), so cells stay
// anchored to the device whatever the context's transform is.

#include "platform/geometry/AffineTransform.h"

#include <functional>

namespace platform {

class CGraphicsContext;

struct CPattern {
    CRect2D bounds{0, 0, 256, 256};     // the cell in pattern space; drawing is clipped to it
    double dXStep = 256;                // distance between cells in pattern space
    double dYStep = 256;
    CAffineTransform matrix;            // pattern space to device space
    // Draws one cell into the context, whose transform maps pattern space to
    // the device and whose other settings are the defaults.
    std::function<void(CGraphicsContext&)> draw;
};

}  // namespace platform
