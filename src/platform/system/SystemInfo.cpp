#include "platform/system/SystemInfo.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

namespace platform {
namespace {
std::atomic<int> g_nInjectedProcessors{0};

// The processors the calling thread may run on (taskset, cgroup cpusets and
// containers narrow it); 0 when the system does not say. A machine with more
// processors than a default set holds needs a larger set.
int AllowedProcessors()
{
    for (int nProcessors = CPU_SETSIZE; nProcessors <= 1 << 16; nProcessors *= 2) {
        cpu_set_t* pSet = CPU_ALLOC(nProcessors);
        if (!pSet)
            return 0;
        const size_t nSize = CPU_ALLOC_SIZE(nProcessors);
        CPU_ZERO_S(nSize, pSet);
        const bool bRead = sched_getaffinity(0, nSize, pSet) == 0;
        const int nError = errno;
        const int nAllowed = bRead ? CPU_COUNT_S(nSize, pSet) : 0;
        CPU_FREE(pSet);
        if (bRead || nError != EINVAL)
            return nAllowed;
    }
    return 0;
}

}  // namespace

int ProcessorCount()
{
    if (const int n = g_nInjectedProcessors.load(); n > 0)
        return n;
    if (const int n = AllowedProcessors(); n > 0)
        return n;
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

void SetProcessorCountForTesting(int p_nCount)
{
    g_nInjectedProcessors.store(p_nCount > 0 ? p_nCount : 0);
}

double AbsoluteTimeNow()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) - kAbsoluteTimeEpochOffset + ts.tv_nsec * 1e-9;
}

double MonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

bool EnvironmentSwitch(const char* p_szName)
{
    const char* sz = getenv(p_szName);
    return sz && *sz && std::strcmp(sz, "0") != 0;
}

void KeepFreedMemoryForReuse()
{
    // glibc gives an allocation of more than its threshold its own mapping,
    // and hands the free memory at the top of a heap back past its trim
    // threshold. Both thresholds otherwise follow the largest block freed
    // so far (a tile picture), so a view's pictures freed together pass the
    // trim threshold and are given back. Fixed here: blocks up to 32 MB (the
    // most glibc lets the threshold follow) come from the heaps. The trim
    // threshold holds for every heap, and each thread that allocates may get
    // a heap of its own (the tile loaders, started anew for every paint,
    // take the heaps the ones before them left): the heaps are held to a
    // few, shared by the loaders, and together keep at most 64 MB free.
    constexpr int kHeaps = 4;
    mallopt(M_ARENA_MAX, kHeaps);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, (64 << 20) / kHeaps);
}

void GiveBackFreedMemory()
{
    malloc_trim(0);
}

}  // namespace platform
