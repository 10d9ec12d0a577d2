// Loader threads share the object manager with the main thread, which saves,
// releases and collects meanwhile: one instance per id everywhere, and
// nothing freed while anybody holds it. Also run under ThreadSanitizer
// (scripts/tsan).
#include "FeatureStoreTestSupport.h"

#include "features/OrografObjectManager.h"
#include "foundation/ByteStream.h"
#include "TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace featuretest;

namespace {

constexpr uint32_t kRows = 200;

// Which instance stands for each id while anybody holds it.
class CInstances {
public:
    // False when another holder has a different instance of the id.
    bool Hold(CDatabaseObject* p_pObject)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SEntry& entry = m_map[p_pObject->Id()];
        if (entry.m_nHolders > 0 && entry.m_pObject != p_pObject)
            return false;
        entry.m_pObject = p_pObject;
        ++entry.m_nHolders;
        return true;
    }
    void Drop(CDatabaseObject* p_pObject)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_map[p_pObject->Id()].m_nHolders;
        }
        p_pObject->Release();
    }

private:
    struct SEntry {
        CDatabaseObject* m_pObject = nullptr;
        int m_nHolders = 0;
    };
    std::mutex m_mutex;
    std::map<uint32_t, SEntry> m_map;
};

// A feature that, once loaded, holds a helper object until its count falls
// to 0: dropping the helper twice, or while another thread holds the feature
// again, shows as a double release or a race.
class CHoldingFeature : public CTestFeature {
public:
    CHoldingFeature() { m_runtimeClass = Class(); }
    static CDatabaseObject* Create() { return new CHoldingFeature(); }
    static CRuntimeClass const& Class()
    {
        static const CRuntimeClass s_class("CUserFeature", &CHoldingFeature::Create);
        return s_class;
    }
    void LoadFromDatabase(CSQLiteRecord* p_pRecord) override
    {
        CTestFeature::LoadFromDatabase(p_pRecord);
        m_pHeld = new CTestFeature(0, "helper");
        m_pHeld->AddRef();
    }
};

}  // namespace

TEST(FeatureStoreThreads, LoadersSeeOneInstancePerIdWhileTheMainThreadSavesAndCollects)
{
    CMemoryFolder folder;
    COrografObjectManager manager(CHoldingFeature::Class());
    ASSERT_TRUE(manager.InitDatabase(folder.Path().c_str()));
    {
        std::unique_ptr<CDatabaseObjectCollection> pAll(manager.NewUserFeatureCollection());
        const int nFirst = manager.GetNextId(static_cast<int>(kRows));
        for (uint32_t i = 0; i < kRows; ++i)
            pAll->Add(new CTestFeature(static_cast<uint32_t>(nFirst) + i, ("F" + std::to_string(nFirst + i)).c_str()));
        ASSERT_TRUE(manager.MaintainDatabaseObjectCollection(pAll.get(), eMaintainSave));
    }
    manager.CollectGarbage(0);

    CInstances instances;
    std::atomic<bool> bStop{false};
    std::atomic<int> nProblems{0};
    std::atomic<long> nLoads{0};
    auto check = [&](CDatabaseObject* p) {
        if (!instances.Hold(p))
            ++nProblems;
        if (std::string(p->Name()) != "F" + std::to_string(p->Id()))
            ++nProblems;
    };
    auto loader = [&](unsigned nSeed) {
        std::mt19937 random(nSeed);
        while (!bStop) {
            const uint32_t nStart = 1 + random() % (kRows - 20);
            if (random() % 2) {
                std::vector<CDatabaseObject*> vHeld;
                for (uint32_t n = nStart; n < nStart + 20; ++n)
                    if (CDatabaseObject* p = manager.DatabaseObjectFactory(manager.UserFeatureClass(), n)) {
                        check(p);
                        vHeld.push_back(p);
                    }
                for (CDatabaseObject* p : vHeld)
                    instances.Drop(p);
            } else {
                CULongArray arrIds;
                for (uint32_t n = nStart; n < nStart + 20; ++n)
                    arrIds.Add(n);
                std::unique_ptr<CDatabaseObjectCollection> pCollection(manager.NewUserFeatureCollection());
                manager.LoadCollection(pCollection.get(), &arrIds);
                for (int i = 0; i < pCollection->Count(); ++i)
                    if (CDatabaseObject* p = pCollection->Element(i)->DatabaseObject()) {
                        p->AddRef();
                        check(p);
                        instances.Drop(p);
                    }
            }
            ++nLoads;
        }
    };
    std::vector<std::thread> vThreads;
    for (unsigned i = 0; i < 4; ++i)
        vThreads.emplace_back(loader, 17 + i);

    // The main thread: re-saves what it loads, adds new rows, releases and
    // collects everything unreferenced at once.
    std::mt19937 random(5);
    int nSaves = 0;
    while (nLoads < 1500 || nSaves < 300) {
        const uint32_t nId = 1 + random() % kRows;
        if (CDatabaseObject* p = manager.DatabaseObjectFactory(manager.UserFeatureClass(), nId)) {
            check(p);
            if (!manager.MaintainDatabaseObject(p, eMaintainSave))
                ++nProblems;
            instances.Drop(p);
            ++nSaves;
        }
        if (random() % 8 == 0) {
            const auto nNew = static_cast<uint32_t>(manager.GetNextId(1));
            if (!manager.MaintainDatabaseObject(new CTestFeature(nNew, ("F" + std::to_string(nNew)).c_str()),
                                                eMaintainSave))
                ++nProblems;
        }
        manager.CollectGarbage(0);
    }
    bStop = true;
    for (std::thread& thread : vThreads)
        thread.join();
    EXPECT_EQ(nProblems, 0);
    manager.CollectGarbage(0);
    EXPECT_EQ(manager.CacheSize(), 0);
}
