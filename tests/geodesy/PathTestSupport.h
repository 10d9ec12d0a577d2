#pragma once
// Tracks for the path tests: fixes as metre offsets from a point in NZTM.

#include "geodesy/WorldPath.h"

#include <gtest/gtest.h>

#include <vector>

namespace pathtest {

constexpr int kE = 1600000, kN = 5000000;  // NZTM

struct TFix {
    int nEast, nNorth, nAltitude = 0;
    double dTime = 0;
};

inline CWorldPath Track(std::vector<TFix> const& p_afix)
{
    CWorldPath path;
    path.SetProjection(eProjNZTM);
    for (const TFix& f : p_afix) {
        CWorldPoint pt;
        EXPECT_TRUE(pt.SetFromProjectedCoordinates(kE + f.nEast, kN + f.nNorth, f.nAltitude, f.dTime, eProjNZTM));
        path.Add(pt);
    }
    return path;
}

}  // namespace pathtest
