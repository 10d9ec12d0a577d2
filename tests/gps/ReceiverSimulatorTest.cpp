// The receiver simulator sleeps while nobody asks it anything: before a host
// comes, while a host holds the port open without a word, and after a host
// hung up (the master side of a pseudo-terminal then reports the hang-up at
// once, every time it is asked). It still answers the next host.

#include "SerialTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace gpstest;

namespace {

// Wakeups over half a second of quiet. A unit waiting on its line wakes a
// few times at most, however loaded the machine; one looking in a loop
// wakes thousands of times even when it gets little of a processor.
long long WakeupsWhileQuiet(CReceiverSimulator& p_sim)
{
    const long long n = p_sim.Wakeups();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return p_sim.Wakeups() - n;
}

void ExpectAnswers(CReceiverSimulator& p_sim)
{
    CHost host(p_sim);
    CGarminObjectArray waypoints;
    host.dialog.GetWayPoints(&waypoints, true);
    EXPECT_EQ(host.dialog.GPS()->ID(), 32108);
    EXPECT_EQ(waypoints.GetSize(), 2);
}

}  // namespace

TEST(ReceiverSimulator, SleepsWhileNobodyAsks)
{
    constexpr long long kFewWakeups = 10;
    auto pSim = StartUnit("unit-d108.txt");
    EXPECT_LT(WakeupsWhileQuiet(*pSim), kFewWakeups) << "before any host";
    ExpectAnswers(*pSim);
    EXPECT_LT(WakeupsWhileQuiet(*pSim), kFewWakeups) << "after the host hung up";
    {
        const int fd = open(pSim->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_LT(WakeupsWhileQuiet(*pSim), kFewWakeups) << "with a silent host";
        close(fd);
    }
    EXPECT_LT(WakeupsWhileQuiet(*pSim), kFewWakeups) << "after the silent host";
    ExpectAnswers(*pSim);
}
