/*
 * Turns a zoom step into its factor by reading a table at the step's offset from the smallest
 * step, giving 1 outside the table.
 */
#include "mapdata/Scaling.h"

double ScalingAsDouble(EScaling p_eScaling)
{
    static const double kadFactors[] = {
        0.02, 0.05, 0.1, 0.15, 0.2, 1.0 / 3.0, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12,
    };
    const int i = static_cast<int>(p_eScaling) - static_cast<int>(eScaling2);
    if (i < 0 || i >= static_cast<int>(sizeof(kadFactors) / sizeof(kadFactors[0])))
        return 1;
    return kadFactors[i];
}
