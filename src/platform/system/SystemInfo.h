#pragma once
// Processor count, clocks and switches set in the environment.

namespace platform {

// Processors this thread may run on (its affinity mask, which taskset,
// cgroup cpusets and containers narrow), else those online; at least 1.
// Threads started later inherit the mask. Tests may inject a count (0
// restores the real one).
int ProcessorCount();
void SetProcessorCountForTesting(int p_nCount);

// Wall clock: seconds (with fractions) since 2001-01-01 00:00:00 GMT.
double AbsoluteTimeNow();

// Seconds between 1970-01-01 and 2001-01-01, both GMT.
constexpr double kAbsoluteTimeEpochOffset = 978307200.0;

// A clock that never jumps: seconds since an arbitrary start.
double MonotonicSeconds();

// A switch the environment turns on: the variable set to anything but an
// empty text or "0" (OROGRAF_FIRST_PAINT=1 is on; =0, = and unset are off).
bool EnvironmentSwitch(const char* p_szName);

}  // namespace platform
