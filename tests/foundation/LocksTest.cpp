/*
 * Exercises the foundation lock types with real threads and timing: a reentrant critical section
 * must stay held until it is unlocked as often as it was locked, an auto-reset event wakes one
 * waiter per signal, a manual-reset event stays signalled until reset, and timed waits end near
 * their time-out. The two helpers measure elapsed steady-clock seconds and sleep the calling
 * thread; the tests depend on short pauses so a second thread reaches its wait before the signal
 * comes.
 */
#include "foundation/Locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point p_start)
{
    return std::chrono::duration<double>(Clock::now() - p_start).count();
}

void Pause(int p_nMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(p_nMilliseconds));
}

}  // namespace

TEST(CCriticalSectionTest, ReentrantLockIsFreeAfterAsManyUnlocks)
{
    CCriticalSection cs;
    cs.Lock();
    cs.Lock();
    cs.Unlock();
    std::atomic<bool> bTaken{false};
    std::thread other([&] {
        CLocker locker(&cs);
        bTaken = true;
    });
    // Two Locks and one Unlock leave the section owned once, so during this 150 ms pause the other
    // thread stays blocked in its CLocker and bTaken is still false.
    Pause(150);
    EXPECT_FALSE(bTaken);  // still held once
    cs.Unlock();
    other.join();
    EXPECT_TRUE(bTaken);
    {
        // Nested lockers on one thread must not deadlock, and once both go out of scope the
        // section is free, which the next thread's lock and join prove.
        CLocker outer(&cs);
        CLocker inner(&cs);
    }
    std::thread again([&] { CLocker locker(&cs); });
    again.join();
}

TEST(CPosixEventTest, AutoResetSignalReleasesExactlyOneWaiter)
{
    CPosixEvent event(true, false);
    std::atomic<int> nReleased{0};
    auto wait = [&] {
        // Each waiter allows 1500 ms, so the waiter that misses the single auto-reset signal times
        // out rather than hanging, and the count ends at exactly one.
        if (event.WaitFor(1500))
            ++nReleased;
    };
    std::thread a(wait), b(wait);
    Pause(200);
    event.Signal();
    a.join();
    b.join();
    EXPECT_EQ(nReleased, 1);
    EXPECT_FALSE(event.WaitFor(10));  // the signal was used up
}

TEST(CPosixEventTest, ManualResetReleasesEveryWaiterUntilReset)
{
    CPosixEvent event(false, false);
    std::atomic<int> nReleased{0};
    auto wait = [&] {
        if (event.WaitFor(5000))
            ++nReleased;
    };
    std::thread a(wait), b(wait), c(wait);
    Pause(100);
    event.Signal();
    // A second Signal on a manual-reset event is harmless: the event simply stays set, so all
    // three waiters return and later waits succeed until ResetEvent.
    event.Signal();
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(nReleased, 3);
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_TRUE(event.WaitFor(10));
    event.ResetEvent();
    EXPECT_FALSE(event.WaitFor(10));
}

TEST(CPosixEventTest, TimedWaitRunsOutAndSignalledWaitsReturnAtOnce)
{
    CPosixEvent event(true, false);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(event.WaitFor(1500));
    const double dWaited = SecondsSince(start);
    EXPECT_GE(dWaited, 1.49);
    EXPECT_LT(dWaited, 3.0);

    CPosixEvent signalled(true, true);
    // A time-out of 0 means waiting with no time-out; a signalled auto-reset event satisfies it at
    // once and is then used up, so the 50 ms wait fails.
    EXPECT_TRUE(signalled.WaitFor(0));
    EXPECT_FALSE(signalled.WaitFor(50));

    // A signal from another thread ends a wait without a time-out.
    std::thread signaller([&] {
        Pause(50);
        event.Signal();
    });
    EXPECT_TRUE(event.WaitFor(0));
    signaller.join();

    CPosixEvent negative(true, false);
    // A negative time-out returns false without waiting on an unsignalled event.
    EXPECT_FALSE(negative.WaitFor(-5));
}

TEST(CSizeTest, ComparesBothDimensions)
{
    EXPECT_TRUE(CSize(3, 4) == CSize(3, 4));
    EXPECT_FALSE(CSize(3, 4) == CSize(4, 3));
    EXPECT_TRUE(CSize() == CSize(0, 0));
    // A plain CTask's Execute returns 0 for this argument.
    CTask task;
    EXPECT_EQ(task.Execute(7), 0u);
}
