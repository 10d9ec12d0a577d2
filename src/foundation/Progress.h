#pragma once
// How far a long job has come, as every progress bar of the program takes
// it and every job reports it: a percentage from 0 to 100, or
// kProgressUnknown for a busy bar without a value. A job works out its
// percentage with ProgressPercent; a bar refuses any other value.

#include <cstdint>

inline constexpr double kProgressUnknown = -1;

// p_nDone of p_nTotal steps as a percentage; 0 for a job of no steps.
constexpr double ProgressPercent(int64_t p_nDone, int64_t p_nTotal)
{
    return p_nTotal > 0 ? 100.0 * static_cast<double>(p_nDone) / static_cast<double>(p_nTotal) : 0;
}

// Long loops report every kProgressStep items.
inline constexpr int kProgressStep = 20;

// p_nDone of p_nTotal steps of a stage that fills p_dShare percent of the
// bar from p_dStart on.
constexpr double StagePercent(double p_dStart, double p_dShare, int64_t p_nDone, int64_t p_nTotal)
{
    return p_dStart + ProgressPercent(p_nDone, p_nTotal) / 100 * p_dShare;
}

// The value itself when a bar can show it (0 to 100, or kProgressUnknown);
// anything else is the calling job's error, thrown as std::out_of_range
// (a fraction of 0 to 1 given for a percentage would leave the bar empty).
double CheckedProgress(double p_dPercent);
