#pragma once
// How far a long job has come, as every progress bar of the program takes
// it and every job reports it: a percentage from 0 to 100, or
// kProgressUnknown for a busy bar without a value. A job works out its
// percentage with ProgressPercent.

#include <cstdint>

inline constexpr double kProgressUnknown = -1;

// p_nDone of p_nTotal steps as a percentage; 0 for a job of no steps, and
// never past 0 … 100 when the count of steps done runs beyond the total (a
// file that grows while it is copied).
constexpr double ProgressPercent(int64_t p_nDone, int64_t p_nTotal)
{
    if (p_nTotal <= 0 || p_nDone <= 0)
        return 0;
    if (p_nDone >= p_nTotal)
        return 100;
    return 100.0 * static_cast<double>(p_nDone) / static_cast<double>(p_nTotal);
}

// Long loops report every kProgressStep items.
inline constexpr int kProgressStep = 20;

// p_nDone of p_nTotal steps of a stage that fills p_dShare percent of the
// bar from p_dStart on.
constexpr double StagePercent(double p_dStart, double p_dShare, int64_t p_nDone, int64_t p_nTotal)
{
    return p_dStart + ProgressPercent(p_nDone, p_nTotal) / 100 * p_dShare;
}

// What a bar shows for a reported value: the value from 0 to 100, 100 above
// that, a busy bar (kProgressUnknown) below 0 or for no number.
double ClampedProgress(double p_dPercent);

// ClampedProgress for the bars. Any other value than 0 … 100 or
// kProgressUnknown is the reporting job's own error, never its input's: a
// debug build stops at it with a message on stderr; a release build shows
// the clamped value and the job goes on.
double CheckedProgress(double p_dPercent);
