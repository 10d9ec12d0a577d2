#pragma once
// Affine transforms of the drawing layer: x' = a·x + c·y + tx,
// y' = b·x + d·y + ty. The building operations put the new step first, so
// Translate(t, dx, dy) moves points before t maps them, as a drawing
// context's translate/scale/rotate do to its current transform.

#include "platform/geometry/Rect2D.h"

namespace platform {

class CAffineTransform {
public:
    CAffineTransform() = default;
    CAffineTransform(double p_a, double p_b, double p_c, double p_d, double p_tx, double p_ty)
        : a(p_a), b(p_b), c(p_c), d(p_d), tx(p_tx), ty(p_ty) {}

    static CAffineTransform Identity() { return {}; }
    static CAffineTransform MakeTranslation(double p_dX, double p_dY) { return {1, 0, 0, 1, p_dX, p_dY}; }
    static CAffineTransform MakeScale(double p_dX, double p_dY) { return {p_dX, 0, 0, p_dY, 0, 0}; }
    // Counter-clockwise by the angle (radians) when y points up.
    static CAffineTransform MakeRotation(double p_dRadians);

    // First translate, then this transform.
    CAffineTransform Translated(double p_dX, double p_dY) const;
    // First scale, then this transform.
    CAffineTransform Scaled(double p_dX, double p_dY) const;
    // First rotate, then this transform.
    CAffineTransform Rotated(double p_dRadians) const;
    // First this transform, then p_then.
    CAffineTransform Concat(const CAffineTransform& p_then) const;
    // The inverse; the transform itself when it is not invertible.
    CAffineTransform Inverted() const;
    bool IsInvertible() const;
    bool IsIdentity() const;

    CPoint2D Apply(CPoint2D p_point) const;
    // The linear part only: sizes and directions ignore the translation.
    CSize2D Apply(CSize2D p_size) const;
    // Bounding box of the mapped corners.
    CRect2D Apply(const CRect2D& p_rect) const;

    bool operator==(const CAffineTransform&) const = default;

    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

}  // namespace platform
