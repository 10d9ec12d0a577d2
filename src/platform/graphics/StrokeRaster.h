#pragma once
// Antialiased strokes drawn straight into 32-bit pixels. Each segment of the
// path becomes a quadrilateral and each join and cap a small polygon; their
// edges add signed area to the pixels they cross and one pass along each
// touched row turns the sums into coverage. A stroke of many short segments
// so costs a few operations a pixel it touches, where the painter outlines
// the whole path first and scan-converts the outline with all its crossings.
//
// Overlapping pieces of one stroke count once (coverage stops at full), as
// in the painter's union of the outline; only in a pixel crossed by two
// edges of overlapping pieces does the sum come out a little darker.

#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/Path.h"
#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QRect>
#include <cstdint>

namespace platform::detail {

struct SStrokeStyle {
    double dWidth = 1;  // device pixels
    ELineCap eCap = ELineCap::kButt;
    ELineJoin eJoin = ELineJoin::kMiter;
    double dMiterLimit = 10;
};

// Strokes the path, mapped to y-down device pixels by p_toDevice, in the
// premultiplied colour (alpha in the top byte, then red, green, blue), over
// what the image holds, inside p_rectClip (device pixels, y down). Returns
// false, having drawn nothing, for what it does not draw: curves, a path
// ToDevicePath leaves, a cap on a subpath of no length, an image of another
// pixel layout.
bool StrokeIntoImage(QImage& p_image, const QRect& p_rectClip, const CPath& p_path,
                     const CAffineTransform& p_toDevice, const SStrokeStyle& p_style, uint32_t p_nColour);

}  // namespace platform::detail
