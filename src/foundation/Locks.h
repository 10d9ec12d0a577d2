#pragma once
// The program's thread primitives: a re-entrant lock with its scoped holder,
// and an auto- or manual-reset event with timed waits. The pixel size in
// which tiles are requested and the empty task live here too.

#include <pthread.h>
#include <time.h>

// A re-entrant lock: the holding thread may lock again and must unlock as
// often as it locked.
class CCriticalSection {
public:
    CCriticalSection();
    virtual ~CCriticalSection();
    CCriticalSection(CCriticalSection const&) = delete;
    CCriticalSection& operator=(CCriticalSection const&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};

// Holds a lock for one scope.
class CLocker {
public:
    explicit CLocker(CCriticalSection* p_pcs);
    ~CLocker();
    CLocker(CLocker const&) = delete;
    CLocker& operator=(CLocker const&) = delete;

private:
    CCriticalSection* m_pcs;
};

// An event: an auto-reset event wakes one waiter per signal and clears itself
// when a wait succeeds; a manual-reset event wakes every waiter and stays
// signalled until ResetEvent. Deadlines run on the monotonic clock, so a
// change of the wall clock neither stretches nor cuts a wait.
class CPosixEvent {
public:
    CPosixEvent(bool p_bAutoReset, bool p_bInitiallySignalled);
    ~CPosixEvent();
    CPosixEvent(CPosixEvent const&) = delete;
    CPosixEvent& operator=(CPosixEvent const&) = delete;

    // 0 waits without a time-out; true when signalled, false on time-out.
    bool WaitFor(int p_nMilliseconds);
    void Signal();
    void ResetEvent();
    // The wait itself, with the mutex held; a null deadline waits for ever.
    // The deadline is on CLOCK_MONOTONIC.
    bool InnerWait(const timespec* p_pDeadline);

private:
    pthread_cond_t m_cond;
    pthread_mutex_t m_mutex;
    bool m_bSignalled;
    bool m_bAutoReset;
    int m_nWaiters;
};

// A size in pixels.
class CSize {
public:
    CSize() : cx(0), cy(0) {}
    CSize(int p_nWidth, int p_nHeight) : cx(p_nWidth), cy(p_nHeight) {}
    bool operator==(CSize const& p_size) const { return cx == p_size.cx && cy == p_size.cy; }

    int cx;
    int cy;
};

// Starts a detached POSIX thread running the body with the argument; false
// when no thread could be started.
bool StartDetachedThread(void* (*p_pBody)(void*), void* p_pArgument);

class CTask {
public:
    virtual ~CTask() = default;
    virtual unsigned int Execute(unsigned int p_n);
};
