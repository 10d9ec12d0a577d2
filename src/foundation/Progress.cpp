/*
 * Maps the progress a job reports onto what a bar can show, and in debug builds stops at any value
 * no job should report.
 */
#include "foundation/Progress.h"

#include <cstdio>
#include <cstdlib>

double ClampedProgress(double p_dPercent)
{
    if (p_dPercent >= 0 && p_dPercent <= 100)
        return p_dPercent;
    // A NaN fails both tests and shows as a busy bar.
    return p_dPercent > 100 ? 100 : kProgressUnknown;
}

double CheckedProgress(double p_dPercent)
{
#ifndef NDEBUG
    if (p_dPercent != kProgressUnknown && !(p_dPercent >= 0 && p_dPercent <= 100)) {
        std::fprintf(stderr, "a progress of %g is not a percentage from 0 to 100\n", p_dPercent);
        std::abort();
    }
#endif
    return ClampedProgress(p_dPercent);
}
