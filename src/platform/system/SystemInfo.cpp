#include "platform/system/SystemInfo.h"

#include <atomic>
#include <ctime>
#include <unistd.h>

namespace platform {
namespace {
std::atomic<int> g_nInjectedProcessors{0};
}

int ProcessorCount()
{
    if (const int n = g_nInjectedProcessors.load(); n > 0)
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

}  // namespace platform
