/*
 * Gives the display tests four things: a series from the resources' Series table rooted at a map
 * folder, a JPEG of raw RGB pixels, the centre of a demo Topo50 tile, and a temporary folder
 * holding one tile's bytes under every tile name. DemoSeries fails the test and throws on any
 * missing input. CTileCopies roots its series in its own temporary folder through DemoSeries. It
 * writes the bytes once and hard-links the other tile names to that file.
 */
#include "DisplayTestSupport.h"

#include "foundation/MemoryTable.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace displaytest {

std::string DemoMapRoot()
{
    return OROGRAF_DEMO_MAPS;
}

std::unique_ptr<CSourceMap> DemoSeries(const char* p_szName, const std::string& p_strRoot)
{
    // A series without its tile size would send every walk over its tiles
    // round for ever: a missing fixture ends the test at once, saying why.
    auto missing = [](const std::string& p_strWhy) {
        ADD_FAILURE() << p_strWhy;
        throw std::runtime_error(p_strWhy);
    };
    CMemoryTable table("Series");
    const char* szResources = std::getenv("OROGRAF_RESOURCES");
    if (!szResources)
        missing("OROGRAF_RESOURCES is not set (ctest sets it to the build's resources)");
    const std::string strTable = std::string(szResources) + "/Series.dat";
    if (!table.LoadFromBinFile(strTable.c_str(), nullptr))
        missing("cannot read " + strTable);
    // The installation check applies only to the default root; a temporary root such as
    // CTileCopies' passes without it.
    if (p_strRoot == DemoMapRoot() && !std::filesystem::is_directory(p_strRoot + "/Demo"))
        missing("no demo installation in " + p_strRoot + " (the target display_demo_maps writes it)");
    for (int i = 0; i < table.Count(); ++i) {
        if (table.AsString(i, "sSeriesName") == p_szName) {
            auto pMap = std::make_unique<CSourceMap>();
            pMap->LoadFromMemoryTable(&table, i);
            pMap->SetPath(p_strRoot.c_str());
            if (pMap->SourceSegmentSize().X() <= 0 || pMap->SourceSegmentSize().Y() <= 0)
                missing(std::string("series ") + p_szName + " has no tile size in " + strTable);
            return pMap;
        }
    }
    // missing always throws, so the return below is never reached.
    missing(std::string("no series ") + p_szName + " in " + strTable);
    return nullptr;
}

}  // namespace displaytest

namespace displaytest {

std::string RgbJpeg(const std::vector<unsigned char>& p_aRgb, int p_nWidth, int p_nHeight, int p_nQuality)
{
    tjhandle h = tjInitCompress();
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    // A pitch of 0 lets libjpeg-turbo take each row as width times 3 bytes. The library allocates
    // the output, which is copied into the string before tjFree.
    EXPECT_EQ(tjCompress2(h, p_aRgb.data(), p_nWidth, 0, p_nHeight, TJPF_RGB, &pOut, &nOut, TJSAMP_444, p_nQuality, 0),
              0);
    std::string str(reinterpret_cast<const char*>(pOut), nOut);
    tjFree(pOut);
    tjDestroy(h);
    return str;
}

CProjectedPoint Topo50Tile(int p_nColumn, int p_nRow)
{
    // Column 0, row 0 gives (1682000, 5658000). Columns step 4000 m east and rows 4000 m south, so
    // (2, 1) gives (1690000, 5654000).
    return CProjectedPoint(1682000 + 4000 * p_nColumn, 5658000 - 4000 * p_nRow);
}

CTileCopies::CTileCopies(const std::string& p_strTileBytes, int p_nColumns, int p_nRows, const char* p_szSeries)
    : m_pFolder(std::make_unique<testsupport::CTempFolder>())
{
    m_pMap = DemoSeries(p_szSeries, m_pFolder->Path());
    std::filesystem::create_directories(static_cast<const char*>(m_pMap->SourcePath()));
    if (p_strTileBytes.empty())
        return;
    std::filesystem::path first;
    for (int r = 0; r < p_nRows; ++r)
        for (int c = 0; c < p_nColumns; ++c) {
            const std::filesystem::path target(
                static_cast<const char*>(m_pMap->PrimarySegmentFileName(Topo50Tile(c, r))));
            std::filesystem::create_directories(target.parent_path());
            std::error_code error;
            // Every tile after the first is a hard link to the first file written. Where linking
            // fails, that tile is written in full and becomes the file later tiles link to.
            if (!first.empty())
                std::filesystem::create_hard_link(first, target, error);
            if (first.empty() || error) {
                EXPECT_TRUE(testsupport::WriteWholeFile(target.string(), p_strTileBytes));
                first = target;
            }
        }
}

CTileCopies::~CTileCopies() = default;

}  // namespace displaytest
