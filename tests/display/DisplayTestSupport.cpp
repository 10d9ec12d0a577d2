#include "DisplayTestSupport.h"

#include "foundation/MemoryTable.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
