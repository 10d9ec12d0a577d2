#pragma once
// The demo installation the display benchmarks draw: written once per
// program into a temporary folder, with one of its series opened, and
// removed when the program ends. Made on first use only: listing the
// benchmarks makes nothing.

#include "foundation/MemoryTable.h"
#include "mapdata/SourceMap.h"
#include "platform/system/Folders.h"

#include "DemoMaps.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace bench {

// A folder removed with its content when the object goes.
struct SRemovedFolder {
    std::string strPath;
    ~SRemovedFolder()
    {
        std::error_code error;
        if (!strPath.empty())
            std::filesystem::remove_all(strPath, error);
    }
};

struct SDemoInstallation {
    // First, so that it goes last, after the series has let go of its files.
    SRemovedFolder root;
    CMemoryTable table{"Series"};
    CSourceMap series;
    std::string strError;
};

// Writes the installation under a folder named after the program and opens
// the series of that name; false with the reason in strError.
inline bool MakeDemoInstallation(SDemoInstallation& p_demo, const char* p_szProgram, const char* p_szSeries)
{
    p_demo.root.strPath =
        (std::filesystem::temp_directory_path() / (std::string(p_szProgram) + "." + std::to_string(getpid()))).string();
    if (!demo::WriteDemoInstallation(p_demo.root.strPath.c_str(), platform::ResourceFolder().c_str(), demo::kDefaultSeed,
                                     p_demo.strError))
        return false;
    if (!p_demo.table.LoadFromBinFile((platform::ResourceFolder() + "/Series.dat").c_str(), "")) {
        p_demo.strError = "no Series table";
        return false;
    }
    for (int i = 0; i < p_demo.table.Count(); ++i)
        if (p_demo.table.AsString(i, "sSeriesName").CompareNoCase(p_szSeries) == 0) {
            p_demo.series.LoadFromMemoryTable(&p_demo.table, i);
            p_demo.series.SetPath(p_demo.root.strPath.c_str());
            return true;
        }
    p_demo.strError = std::string("no ") + p_szSeries;
    return false;
}

// The installation, or null with the benchmark skipped.
inline SDemoInstallation* DemoOrSkip(SDemoInstallation& p_demo, benchmark::State& p_state)
{
    if (p_demo.strError.empty())
        return &p_demo;
    p_state.SkipWithError(p_demo.strError.c_str());
    return nullptr;
}

}  // namespace bench
