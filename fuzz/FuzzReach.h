#pragma once
// Counts, for a fuzz run, how many of its inputs got as far as what the
// target is for, so that a run whose inputs all stop at the file's first
// checks shows as such.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

// How many inputs a target ran and how many of them got as far as what the
// target is for (a decoded picture, features drawn): with OROGRAF_FUZZ_REACHED
// set to anything but 0, one line on stderr at every 2^k-th input from 1024
// on and when the process ends. Keep each for the whole process; a target
// may count several things.
class CReachCounter {
public:
    CReachCounter(const char* p_szTarget, const char* p_szWhat) : m_szTarget(p_szTarget), m_szWhat(p_szWhat)
    {
        const char* sz = std::getenv("OROGRAF_FUZZ_REACHED");
        m_bReport = sz && *sz && std::string(sz) != "0";
        if (m_bReport) {
            if (Counters().empty())
                std::atexit([] {
                    for (const CReachCounter* p : Counters())
                        p->Report();
                });
            Counters().push_back(this);
        }
    }
    void Input()
    {
        ++m_nInputs;
        if (m_bReport && m_nInputs >= 1024 && (m_nInputs & (m_nInputs - 1)) == 0)
            Report();
    }
    void Count() { ++m_nReached; }

private:
    void Report() const
    {
        // Whole numbers: the process locale may write decimal commas.
        std::fprintf(stderr, "\n%s: %llu of %llu inputs reached %s (%llu %%)\n", m_szTarget, m_nReached, m_nInputs,
                     m_szWhat, m_nInputs ? 100 * m_nReached / m_nInputs : 0);
    }
    static std::vector<const CReachCounter*>& Counters()
    {
        static std::vector<const CReachCounter*> s_v;
        return s_v;
    }
    const char* m_szTarget;
    const char* m_szWhat;
    bool m_bReport = false;
    unsigned long long m_nInputs = 0, m_nReached = 0;
};

}  // namespace fuzzsupport
