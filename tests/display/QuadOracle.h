#pragma once
// An independent test of overlap for the label tests: convex quadrilaterals
// are apart exactly when some edge direction of either separates them.

#include "mapdata/DigitalMapPath.h"

#include <algorithm>

namespace displaytest {

inline bool Separated(CDigitalMapPath* a, CDigitalMapPath* b)
{
    for (CDigitalMapPath* p : {a, b}) {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const double nx = -(double(p->North(j)) - p->North(i)), ny = double(p->East(j)) - p->East(i);
            double aMin = 1e300, aMax = -1e300, bMin = 1e300, bMax = -1e300;
            for (int k = 0; k < 4; ++k) {
                const double da = a->East(k) * nx + a->North(k) * ny, db = b->East(k) * nx + b->North(k) * ny;
                aMin = std::min(aMin, da);
                aMax = std::max(aMax, da);
                bMin = std::min(bMin, db);
                bMax = std::max(bMax, db);
            }
            if (aMax < bMin || bMax < aMin)
                return true;
        }
    }
    return false;
}

}  // namespace displaytest
