/*
 * Helpers for tests that change process-wide state (environment, umask, CPU affinity) read the old
 * value in the constructor and put it back in the destructor, so nested objects undo correctly
 * when destroyed in reverse order. CTempFolder gets a unique folder from mkdtemp and removes it
 * recursively at the end. CLockHoldingProcess forks a child that takes an flock and reports
 * through a pipe; its constructor returns only after that report. BytesInUse asks the address
 * sanitizer when it is built in, glibc's mallinfo2 otherwise.
 */
#include "TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <random>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under ASan; Clang reports it through __has_feature instead.
#define OROGRAF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OROGRAF_ASAN 1
#endif
#endif
#ifdef OROGRAF_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

double BytesInUse()
{
#ifdef OROGRAF_ASAN
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes of heap chunks handed out and hblkhd bytes in mmapped blocks; memory
    // malloc keeps free is in neither.
    return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

CTempFolder::CTempFolder()
{
    const char* szTmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the XXXXXX in place, so the template
    // becomes the path.
    std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/orograf-test-XXXXXX";
    if (mkdtemp(strTemplate.data()) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder from " << strTemplate;
    m_strPath = strTemplate;
}

CTempFolder::~CTempFolder()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing, even when the folder is already
    // gone.
    std::filesystem::remove_all(m_strPath, ec);
}

bool WaitUntil(const std::function<bool()>& p_fnDone, double p_dSeconds)
{
    // The steady clock keeps the deadline fixed when the wall clock is set; a condition that holds
    // at once returns true even with a bound of 0.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(p_dSeconds);
    while (!p_fnDone()) {
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string Fixture(const std::string& p_strRelative)
{
    return std::string(OROGRAF_FIXTURES_DIR) + "/" + p_strRelative;
}

std::string ReadWholeFile(const std::string& p_strPath)
{
    std::ifstream in(p_strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteWholeFile(const std::string& p_strPath, const std::string& p_strBytes)
{
    std::ofstream out(p_strPath, std::ios::binary | std::ios::trunc);
    out.write(p_strBytes.data(), static_cast<std::streamsize>(p_strBytes.size()));
    return static_cast<bool>(out);
}

std::string RandomBytes(size_t p_n, unsigned p_nSeed)
{
    std::mt19937 random(p_nSeed);
    std::string str(p_n, '\0');
    for (char& ch : str)
        ch = static_cast<char>(random());
    return str;
}

CScopedEnv::CScopedEnv(const char* p_szName, const char* p_szValue) : m_strName(p_szName)
{
    const char* szOld = getenv(p_szName);
    // Unset and set-to-empty differ, so the destructor restores whichever of the two held.
    m_bHadOld = szOld != nullptr;
    if (m_bHadOld)
        m_strOld = szOld;
    if (p_szValue)
        setenv(p_szName, p_szValue, 1);
    else
        unsetenv(p_szName);
}

CScopedEnv::~CScopedEnv()
{
    if (m_bHadOld)
        setenv(m_strName.c_str(), m_strOld.c_str(), 1);
    else
        unsetenv(m_strName.c_str());
}

unsigned FileMode(const std::string& p_strPath)
{
    struct stat st {};
    // 07777 keeps permission, setuid, setgid and sticky bits and drops the file type: a regular
    // file of mode 0100644 gives 0644.
    return stat(p_strPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

CScopedUmask::CScopedUmask(unsigned p_nMask) : m_nOld(umask(static_cast<mode_t>(p_nMask))) {}

CScopedUmask::~CScopedUmask()
{
    umask(static_cast<mode_t>(m_nOld));
}

CLockHoldingProcess::CLockHoldingProcess(const std::string& p_strPath)
{
    int anUp[2];
    if (pipe(anUp) != 0)
        return;
    const pid_t nPid = fork();
    if (nPid == 0) {
        // Only system calls from here: the parent's threads may hold locks
        // of the allocator or the library.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(anUp[0]);
        const int fd = open(p_strPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        const char ch = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (write(anUp[1], &ch, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    // With its own write end closed, a child that exits without writing makes read return 0 (Holds
    // false) instead of blocking.
    close(anUp[1]);
    if (nPid < 0) {
        close(anUp[0]);
        return;
    }
    m_nPid = nPid;
    char ch = 0;
    m_bHolds = read(anUp[0], &ch, 1) == 1 && ch == 'y';
    close(anUp[0]);
}

CLockHoldingProcess::~CLockHoldingProcess()
{
    Kill();
}

void CLockHoldingProcess::Kill()
{
    if (m_nPid <= 0)
        return;
    kill(m_nPid, SIGKILL);
    int nStatus = 0;
    // Reaping the child means its descriptor, and so the lock, is gone when Kill returns; m_nPid
    // of -1 makes later calls do nothing.
    waitpid(m_nPid, &nStatus, 0);
    m_nPid = -1;
    m_bHolds = false;
}

CScopedAffinity::CScopedAffinity(int p_nProcessors)
{
    CPU_ZERO(&m_old);
    if (sched_getaffinity(0, sizeof m_old, &m_old) != 0)
        return;
    m_bHadOld = true;
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    int n = 0;
    // Takes the lowest allowed processors: a mask of {2, 3, 5, 7} with 2 asked gives {2, 3};
    // asking for 0 leaves an empty mask, which sched_setaffinity refuses, so Allowed stays 0.
    for (int i = 0; i < CPU_SETSIZE && n < p_nProcessors; ++i)
        if (CPU_ISSET(i, &m_old)) {
            CPU_SET(i, &narrowed);
            ++n;
        }
    if (sched_setaffinity(0, sizeof narrowed, &narrowed) == 0)
        m_nAllowed = n;
}

CScopedAffinity::~CScopedAffinity()
{
    if (m_bHadOld)
        sched_setaffinity(0, sizeof m_old, &m_old);
}

}  // namespace testsupport
