#include "foundation/Progress.h"

#include <stdexcept>
#include <string>

double CheckedProgress(double p_dPercent)
{
    if (p_dPercent == kProgressUnknown || (p_dPercent >= 0 && p_dPercent <= 100))
        return p_dPercent;
    throw std::out_of_range("a progress of " + std::to_string(p_dPercent) + " is not a percentage from 0 to 100");
}
