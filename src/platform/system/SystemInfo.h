#pragma once
// Processor count, clocks, switches set in the environment, and how the
// process keeps memory it frees.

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

// Memory freed by the program stays with it for what it allocates next, up
// to a bound, rather than going back to the system at once. Pictures of
// tiles (up to tens of megabytes each, made by the loader threads) are freed
// and made again at every change of view; given back each time, the next
// ones fault their pages in one by one, which costs more than drawing them.
// Called once, first thing, by programs that show maps.
void KeepFreedMemoryForReuse();
// Gives the system back the free memory of every heap, the middle of each
// included: once a view that held many tiles has gone, their memory lies
// free between blocks that stay, which trimming the heaps' tops leaves.
void GiveBackFreedMemory();

}  // namespace platform
