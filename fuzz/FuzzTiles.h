#pragma once
// What the tile fuzz targets share: the GUI application that glyphs and
// feature text need (alive until the process ends: destroying it from an
// exit handler is not supported), a temporary map root removed at exit,
// and the check that aborts on a broken promise.

#include "FuzzReach.h"
#include "mapdata/SourceMap.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline void EnsureGuiApplication(const char* p_szName)
{
    static QGuiApplication* s_pApp = nullptr;
    if (s_pApp || QGuiApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Without a runtime folder Qt makes "runtime-<user>" in the temporary
    // folder and leaves it there: the target has one of its own, removed
    // when it ends.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static std::string s_strRuntime =
            (std::filesystem::temp_directory_path() / (std::string(p_szName) + "-runtime.XXXXXX")).string();
        if (mkdtemp(s_strRuntime.data())) {
            setenv("XDG_RUNTIME_DIR", s_strRuntime.c_str(), 1);
            std::atexit([] {
                std::error_code error;
                std::filesystem::remove_all(s_strRuntime, error);
            });
        }
    }
    static int s_argc = 1;
    static std::string s_strName = p_szName;
    static char* s_argv[] = {s_strName.data(), nullptr};
    s_pApp = new QGuiApplication(s_argc, s_argv);
}

// A folder under the temporary folder named after the target and process,
// removed when the process ends. Call with the same name every time.
inline const std::string& TemporaryRoot(const char* p_szName)
{
    // Never destroyed: the exit handler still needs it.
    static const std::string* s_pRoot = [p_szName] {
        auto* pRoot = new std::string(
            (std::filesystem::temp_directory_path() / (std::string(p_szName) + "." + std::to_string(getpid())))
                .string());
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(TemporaryRoot(nullptr), error);
        });
        return pRoot;
    }();
    return *s_pRoot;
}

// Makes p_series a vector file series of square tiles of p_nMetres rooted at
// p_strRoot, whose first tile ("000000/000000.dig") holds the bytes; false
// when the file cannot be written. Scale and grid are the caller's.
inline bool WriteDigitalTile(CSourceMap& p_series, const std::string& p_strRoot, int p_nMetres,
                             uint8_t const* p_pData, size_t p_nSize)
{
    p_series.SetSeriesDirectory("Tiles");
    p_series.SetDigital(true);
    CProjectedSize size;
    size.Set(p_nMetres, p_nMetres);
    p_series.SetGridSize(size);
    p_series.SetSourceSegmentSize(size);
    p_series.SetPath(p_strRoot.c_str());
    const std::string strPath = std::string(p_series.SourcePath()) + "/000000/000000.dig";
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    FILE* pFile = fopen(strPath.c_str(), "wb");
    if (!pFile)
        return false;
    fwrite(p_pData, 1, p_nSize, pFile);
    fclose(pFile);
    return true;
}

// Series scales a tile target picks by the high four bits of its first byte.
inline constexpr int kSeriesScales[16] = {10000,   20000,   25000, 50000, 100000, 250000, 500000, 1000000,
                                          2000000, 5000000, 50000, 50000, 50000,  50000,  50000,  50000};

// Makes p_series a raster file series rooted at p_strRoot: "Topo", tiles of
// 1000 m and p_nPixels pixels a side.
inline void SetRasterSeries(CSourceMap& p_series, const std::string& p_strRoot, int p_nPixels)
{
    p_series.SetSeriesDirectory("Topo");
    CProjectedSize size;
    size.Set(1000, 1000);
    p_series.SetGridSize(size);
    p_series.SetSourceSegmentSize(size);
    p_series.SetSourceSegmentPixelSize(CSize(p_nPixels, p_nPixels));
    p_series.SetPath(p_strRoot.c_str());
}

// Writes the bytes to the file, making its folder; false when it cannot.
inline bool WriteFile(const std::string& p_strPath, const void* p_pData, size_t p_nSize)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(p_strPath).parent_path(), error);
    FILE* pFile = fopen(p_strPath.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bWritten = p_nSize == 0 || fwrite(p_pData, 1, p_nSize, pFile) == p_nSize;
    return fclose(pFile) == 0 && bWritten;
}

// The whole file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& p_strPath)
{
    std::ifstream in(p_strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Check(bool p_b)
{
    if (!p_b)
        abort();
}

}  // namespace fuzzsupport
