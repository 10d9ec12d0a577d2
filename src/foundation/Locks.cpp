/*
 * Implements the lock, event and thread helpers on POSIX threads. CLocker locks a
 * CCriticalSection, which is a recursive mutex, in its constructor and unlocks it in its
 * destructor. CPosixEvent keeps its signalled flag and waiter count under its own mutex. WaitFor
 * takes that mutex, turns milliseconds into a monotonic deadline and calls InnerWait, while Signal
 * and ResetEvent change the flag under the same mutex.
 */
#include "foundation/Locks.h"

#include <cerrno>

CCriticalSection::CCriticalSection()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CCriticalSection::~CCriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
}

void CCriticalSection::Lock()
{
    pthread_mutex_lock(&m_mutex);
}

void CCriticalSection::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

CLocker::CLocker(CCriticalSection* p_pcs) : m_pcs(p_pcs)
{
    m_pcs->Lock();
}

CLocker::~CLocker()
{
    m_pcs->Unlock();
}

CPosixEvent::CPosixEvent(bool p_bAutoReset, bool p_bInitiallySignalled)
    : m_bSignalled(p_bInitiallySignalled), m_bAutoReset(p_bAutoReset), m_nWaiters(0)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // The condition times its waits on the monotonic clock, the same clock WaitFor reads with
    // clock_gettime, so the deadline and the wait are measured alike.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
    pthread_mutex_init(&m_mutex, nullptr);
}

CPosixEvent::~CPosixEvent()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

bool CPosixEvent::WaitFor(int p_nMilliseconds)
{
    pthread_mutex_lock(&m_mutex);
    bool bResult;
    if (p_nMilliseconds == 0) {
        bResult = InnerWait(nullptr);
    } else {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // Splits the wait into whole seconds and leftover nanoseconds and carries any overflow:
        // tv_nsec 900000000 plus 1500 ms gives 1400000000 ns, so tv_sec grows by 1 + 1 and tv_nsec
        // becomes 400000000.
        const long long nNanoseconds = static_cast<long long>(deadline.tv_nsec)
            + static_cast<long long>(p_nMilliseconds % 1000) * 1000000LL;
        deadline.tv_sec += p_nMilliseconds / 1000 + nNanoseconds / 1000000000LL;
        deadline.tv_nsec = static_cast<long>(nNanoseconds % 1000000000LL);
        if (deadline.tv_nsec < 0) {
            deadline.tv_nsec += 1000000000L;
            deadline.tv_sec -= 1;
        }
        bResult = InnerWait(&deadline);
    }
    pthread_mutex_unlock(&m_mutex);
    return bResult;
}

bool CPosixEvent::InnerWait(const timespec* p_pDeadline)
{
    if (!m_bSignalled) {
        ++m_nWaiters;
        int nError;
        // Loops because a wait can return without the flag being set; it ends on a signal, or on a
        // time-out or other error.
        do {
            nError = p_pDeadline ? pthread_cond_timedwait(&m_cond, &m_mutex, p_pDeadline)
                                 : pthread_cond_wait(&m_cond, &m_mutex);
        } while (nError == 0 && !m_bSignalled);
        --m_nWaiters;
    }
    // After a time-out the flag is read again, so a signal that came with the time-out still
    // counts.
    const bool bResult = m_bSignalled;
    if (bResult && m_bAutoReset)
        m_bSignalled = false;
    return bResult;
}

void CPosixEvent::Signal()
{
    pthread_mutex_lock(&m_mutex);
    if (!m_bSignalled) {
        m_bSignalled = true;
        // The condition is signalled only when someone waits; with no waiter the flag alone
        // carries the signal to the next WaitFor.
        if (m_nWaiters > 0) {
            if (m_bAutoReset)
                pthread_cond_signal(&m_cond);
            else
                pthread_cond_broadcast(&m_cond);
        }
    }
    pthread_mutex_unlock(&m_mutex);
}

void CPosixEvent::ResetEvent()
{
    pthread_mutex_lock(&m_mutex);
    m_bSignalled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool StartDetachedThread(void* (*p_pBody)(void*), void* p_pArgument)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool bStarted = pthread_create(&thread, &attr, p_pBody, p_pArgument) == 0;
    pthread_attr_destroy(&attr);
    return bStarted;
}

unsigned int CTask::Execute(unsigned int)
{
    return 0;
}
