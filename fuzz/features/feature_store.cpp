// The user-feature store opened whole, as the program opens it at start: any
// bytes as "UserFeatures.sqlite" (damaged pages, a foreign database, tables of
// other columns, rows of other types). Either the store opens and every
// feature in it loads, or it is refused (the program then says so and works
// on a store in memory) and the file is left exactly as it was.
#include "features/DatabaseObjectCollection.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"

#include "../FuzzTiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string g_strFolder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_strFolder = fuzzsupport::TemporaryRoot("fuzz_feature_store");
    std::filesystem::create_directories(g_strFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    if (p_nSize > (1u << 22))
        return 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_strFolder, error))
        std::filesystem::remove_all(entry.path(), error);
    const std::string strFile = g_strFolder + "/" + COrografObjectManager::kDatabaseFileName;
    const std::string strBytes(reinterpret_cast<const char*>(p_pData), p_nSize);
    {
        std::ofstream out(strFile, std::ios::binary);
        out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
        if (!out)
            return 0;
    }
    {
        COrografObjectManager manager(CUserFeature::Class());
        const bool bOpened = manager.InitDatabase(g_strFolder.c_str());
        fuzzsupport::Check(manager.Store() != nullptr && manager.Store()->IsConnected());
        if (!bOpened) {
            fuzzsupport::Check(fuzzsupport::ReadWholeFile(strFile) == strBytes);
        } else {
            CDatabaseObjectCollection features(CUserFeature::Class(), &manager);
            manager.GetAllDatabaseObjectIDs(&features);
            manager.LoadCollection(&features, 0, -1);
            for (int i = 0; i < features.Count(); ++i)
                if (auto* pFeature = dynamic_cast<CUserFeature*>(features.Element(i)->DatabaseObject()))
                    (void)pFeature->Name();
        }
        // Ids are handed out either way.
        fuzzsupport::Check(manager.Store()->GetNextId(1) >= 0);
    }
    return 0;
}
