#pragma once
// A stand-in for a full disk: while a CFileSizeLimit lives, this process's
// files cannot grow past the limit, and a write past it fails with EFBIG
// (SIGXFSZ ignored) as a write fails on a full disk with ENOSPC. Only the
// soft limit changes, so that it goes back without privileges.

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace testsupport {

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t p_nBytes)
    {
        m_pfnOld = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = std::min(p_nBytes, m_old.rlim_max);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_pfnOld);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_pfnOld)(int) = SIG_DFL;
};

}  // namespace testsupport
