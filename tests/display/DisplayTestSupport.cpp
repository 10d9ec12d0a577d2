#include "DisplayTestSupport.h"

#include "foundation/MemoryTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace displaytest {

std::string DemoMapRoot()
{
    return OROGRAF_DEMO_MAPS;
}

std::unique_ptr<CSourceMap> DemoSeries(const char* p_szName, const std::string& p_strRoot)
{
    CMemoryTable table("Series");
    const char* szResources = std::getenv("OROGRAF_RESOURCES");
    EXPECT_TRUE(szResources && table.LoadFromBinFile((std::string(szResources) + "/Series.dat").c_str(), nullptr));
    for (int i = 0; i < table.Count(); ++i) {
        if (table.AsString(i, "sSeriesName") == p_szName) {
            auto pMap = std::make_unique<CSourceMap>();
            pMap->LoadFromMemoryTable(&table, i);
            pMap->SetPath(p_strRoot.c_str());
            return pMap;
        }
    }
    ADD_FAILURE() << "no series " << p_szName;
    return std::make_unique<CSourceMap>();
}

}  // namespace displaytest

namespace displaytest {

CProjectedPoint Topo50Tile(int p_nColumn, int p_nRow)
{
    return CProjectedPoint(1682000 + 4000 * p_nColumn, 5658000 - 4000 * p_nRow);
}

CTileCopies::CTileCopies(const std::string& p_strTileBytes)
    : m_pFolder(std::make_unique<testsupport::CTempFolder>())
{
    m_pMap = DemoSeries("Demo Topo50", m_pFolder->Path());
    std::filesystem::create_directories(static_cast<const char*>(m_pMap->SourcePath()));
    if (p_strTileBytes.empty())
        return;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const std::filesystem::path target(
                static_cast<const char*>(m_pMap->PrimarySegmentFileName(Topo50Tile(c, r))));
            std::filesystem::create_directories(target.parent_path());
            EXPECT_TRUE(testsupport::WriteWholeFile(target.string(), p_strTileBytes));
        }
}

CTileCopies::~CTileCopies() = default;

}  // namespace displaytest
