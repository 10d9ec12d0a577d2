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
    // the device and whose other settings are the defaults. Every call must
    // draw the same.
    std::function<void(CGraphicsContext&)> draw;

    // Whether the cells tile the plane without gaps (bounds from the origin
    // to the steps). Such a cell wraps around: what it draws up to one cell
    // past an edge shows at the opposite edge, over what the cell drew
    // itself, so that figures crossing the edges go on into the next cell
    // and a fill has no seams.
    bool Wraps() const
    {
        return bounds.origin.x == 0 && bounds.origin.y == 0 && bounds.size.width == dXStep &&
               bounds.size.height == dYStep;
    }
};

}  // namespace platform
