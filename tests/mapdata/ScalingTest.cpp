// Zoom steps as factors.

#include "mapdata/Scaling.h"

#include <gtest/gtest.h>

TEST(Scaling, FactorsOfEveryStep)
{
    // Index i holds the factor of step i - 5, so step -5 is 0.02, step 3 is 1 and step 10 is 12.
    const double adFactors[] = {0.02, 0.05, 0.1, 0.15, 0.2, 1.0 / 3.0, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12};
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(ScalingAsDouble(static_cast<EScaling>(i - 5)), adFactors[i]) << i - 5;
    EXPECT_EQ(ScalingAsDouble(eScaling100), 1.0);
    EXPECT_EQ(ScalingAsDouble(eScaling1200), 12.0);
    // Steps outside -5 to 10 are expected to fall back to a factor of 1.
    for (int n : {-6, 11, 100, -1000})
        EXPECT_EQ(ScalingAsDouble(static_cast<EScaling>(n)), 1.0) << n;
}
