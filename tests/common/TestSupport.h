#pragma once
// Helpers every test suite may use.

#include <cstddef>
#include <functional>
#include <sched.h>
#include <string>

namespace testsupport {

// A fresh folder below the test's temporary folder, removed with its content
// when the object goes. Path without a trailing "/".
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& p_strName) const { return m_strPath + "/" + p_strName; }

private:
    std::string m_strPath;
};

// Polls until the condition holds or the bound passes (true when it held).
// The bound only ends a failing test: a loaded machine may take seconds for
// what takes milliseconds alone.
bool WaitUntil(const std::function<bool()>& p_fnDone, double p_dSeconds = 30);

// Path of a checked-in fixture below tests/fixtures/.
std::string Fixture(const std::string& p_strRelative);

// Whole-file helpers for checking what code under test wrote.
std::string ReadWholeFile(const std::string& p_strPath);
bool WriteWholeFile(const std::string& p_strPath, const std::string& p_strBytes);

// p_n bytes from a seeded generator: the same bytes for the same seed.
std::string RandomBytes(size_t p_n, unsigned p_nSeed);

// Sets or (with null) removes an environment variable for the life of the object.
class CScopedEnv {
public:
    CScopedEnv(const char* p_szName, const char* p_szValue);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_strName;
    std::string m_strOld;
    bool m_bHadOld;
};

// The permission bits of a file (a link followed); 0 when it is not there.
unsigned FileMode(const std::string& p_strPath);

// Sets the process's umask for the life of the object.
class CScopedUmask {
public:
    explicit CScopedUmask(unsigned p_nMask);
    ~CScopedUmask();
    CScopedUmask(const CScopedUmask&) = delete;
    CScopedUmask& operator=(const CScopedUmask&) = delete;

private:
    unsigned m_nOld;
};

// Lets the calling thread run on at most p_nProcessors of the processors it
// may use now, as taskset does (threads it starts inherit that); the old
// mask comes back when the object goes. Assumes a machine of at most
// CPU_SETSIZE processors.
class CScopedAffinity {
public:
    explicit CScopedAffinity(int p_nProcessors);
    ~CScopedAffinity();
    CScopedAffinity(const CScopedAffinity&) = delete;
    CScopedAffinity& operator=(const CScopedAffinity&) = delete;

    // The processors allowed now; 0 when the mask could not be changed.
    int Allowed() const { return m_nAllowed; }

private:
    cpu_set_t m_old;
    bool m_bHadOld = false;
    int m_nAllowed = 0;
};

// Another process holding an advisory lock (flock) on a file, as another
// copy of the program holds its store's lock file: a child that takes the
// lock (making the file when missing) and waits. It is killed when the
// object goes, as a copy may be, and so leaves its file behind.
class CLockHoldingProcess {
public:
    explicit CLockHoldingProcess(const std::string& p_strPath);
    ~CLockHoldingProcess();
    CLockHoldingProcess(const CLockHoldingProcess&) = delete;
    CLockHoldingProcess& operator=(const CLockHoldingProcess&) = delete;

    // The child took the lock and holds it.
    bool Holds() const { return m_bHolds; }
    // Kills the child now: the lock goes, its file stays.
    void Kill();

private:
    int m_nPid = -1;
    bool m_bHolds = false;
};

// Bytes the process holds from the allocator now, not what the allocator
// keeps for later (which resident memory counts too): the sanitizer's own
// count in the sanitizer build, mallinfo2 otherwise.
double BytesInUse();

}  // namespace testsupport
