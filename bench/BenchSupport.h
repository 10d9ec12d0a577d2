#pragma once
// What the benchmark programs share: a repeatable source of synthetic data,
// and the main of a program whose benchmarks draw.

#include "platform/system/SystemInfo.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

// The process's resident memory, in bytes (0 when /proc does not say).
inline double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long nPages = 0, nResident = 0;
    statm >> nPages >> nResident;
    return static_cast<double>(nResident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The same numbers in every run and every program, so a benchmark and its
// reference always work on the same data.
class CRandom {
public:
    uint32_t Next()
    {
        m_n = m_n * 1103515245u + 12345u;
        return m_n >> 8;
    }
    int Between(int p_nLow, int p_nHigh)
    {
        return p_nLow + static_cast<int>(Next() % static_cast<uint32_t>(p_nHigh - p_nLow + 1));
    }

private:
    uint32_t m_n = 4711;
};

// Runs the benchmarks the command line names with a QGuiApplication alive
// (through the reporter when one is given, e.g. a CRatioReporter):
// drawing needs the platform's fonts and images.
inline void RunGuiBenchmarks(int& p_nArgc, char** p_pArgv, benchmark::BenchmarkReporter* p_pReporter = nullptr)
{
    platform::KeepFreedMemoryForReuse();
    QGuiApplication app(p_nArgc, p_pArgv);
    benchmark::Initialize(&p_nArgc, p_pArgv);
    if (p_pReporter)
        benchmark::RunSpecifiedBenchmarks(p_pReporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The console report that also keeps each benchmark's real time per
// iteration, so that main can print a ratio to its reference.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& p_vRuns) override
    {
        ConsoleReporter::ReportRuns(p_vRuns);
        for (Run const& run : p_vRuns)
            m_mapSeconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // 0 for a benchmark that did not run.
    double Time(std::string const& p_strName) const
    {
        auto it = m_mapSeconds.find(p_strName);
        return it == m_mapSeconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_mapSeconds;
};

}  // namespace bench
