// The object cache without a store: the sorted search, one instance per id,
// the collector against a fake clock, and a manager destroyed while its
// objects and collections are still held.
#include "FeatureStoreTestSupport.h"

#include "features/ObjectManager.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

using namespace featuretest;

namespace {

// Caches objects with the given ids (in the given order) and keeps no reference.
void Fill(CObjectManager& p_manager, std::vector<uint32_t> const& p_vIds)
{
    for (uint32_t nId : p_vIds)
        p_manager.AddObjectToCache(new CTestFeature(nId, "cached"));
}

}  // namespace

TEST(ObjectManager, FindObjectInCache)
{
    struct {
        std::vector<uint32_t> m_vCached;
        uint32_t m_nWanted;
        bool m_bFound;
        int m_index;
    } const aCases[] = {
        {{}, 25, false, 0},
        {{10, 20, 30}, 25, false, 2},
        {{10, 20, 30}, 35, false, 3},
        {{10, 20, 30}, 5, false, 0},
        {{10, 20, 30}, 20, true, 1},
        // Ids compare unsigned: the top half of the range sorts last.
        {{10, 0x80000001u, 0xFFFFFFFFu}, 0x80000000u, false, 1},
        {{10, 0x80000001u, 0xFFFFFFFFu}, 0xFFFFFFFFu, true, 2},
    };
    for (auto const& testCase : aCases) {
        CObjectManager manager;
        Fill(manager, testCase.m_vCached);
        int index = -7;
        EXPECT_EQ(manager.FindObjectInCache(testCase.m_nWanted, index), testCase.m_bFound) << testCase.m_nWanted;
        EXPECT_EQ(index, testCase.m_index) << testCase.m_nWanted;
    }

    // Caches big enough to halve, filled in scattered order: even ids 2..2n
    // are found at their place, odd ids between them give the insertion point.
    for (int nSize : {100, 3000}) {
        CObjectManager manager;
        std::vector<uint32_t> vIds(static_cast<size_t>(nSize));
        std::iota(vIds.begin(), vIds.end(), 1u);
        for (uint32_t& n : vIds)
            n *= 2;
        std::shuffle(vIds.begin(), vIds.end(), std::mt19937(42));
        Fill(manager, vIds);
        ASSERT_EQ(manager.CacheSize(), nSize);
        for (int i = 0; i < nSize; ++i) {
            int index = -1;
            ASSERT_TRUE(manager.FindObjectInCache(static_cast<uint32_t>(2 * (i + 1)), index)) << i;
            ASSERT_EQ(index, i);
            ASSERT_FALSE(manager.FindObjectInCache(static_cast<uint32_t>(2 * i + 1), index)) << i;
            ASSERT_EQ(index, i);
        }
        int index = -1;
        EXPECT_FALSE(manager.FindObjectInCache(static_cast<uint32_t>(2 * nSize + 1), index));
        EXPECT_EQ(index, nSize);
    }
}

TEST(ObjectManager, OneInstancePerIdAndDeletedObjectsAreNotHandedOut)
{
    CObjectManager manager;
    auto* pFirst = new CTestFeature(5, "first");
    manager.AddObjectToCache(pFirst);
    CDatabaseObject* pFound = manager.ObjectInCache(5);
    EXPECT_EQ(pFound, pFirst);
    EXPECT_EQ(pFirst->RefCount(), 1);

    // Another instance of id 5 takes the cached one's place; the held one is
    // detached and freed by its last Release.
    const int nLive = g_nLive;
    auto* pSecond = new CTestFeature(5, "second");
    manager.AddObjectToCache(pSecond);
    EXPECT_EQ(manager.CacheSize(), 1);
    EXPECT_FALSE(pFirst->InCache());
    EXPECT_EQ(pFirst->ObjectManager(), nullptr);
    CDatabaseObject* pAgain = manager.ObjectInCache(5);
    EXPECT_EQ(pAgain, pSecond);
    pFound->Release();
    EXPECT_EQ(g_nLive, nLive);  // "first" freed

    // A collection caching its objects takes the cached instance instead.
    CDatabaseObjectCollection collection(CTestFeature::Class(), nullptr);
    collection.Add(new CTestFeature(5, "third"));
    collection.Add(new CTestFeature(6, "sixth"));
    manager.AddCollectionToCache(&collection);
    EXPECT_EQ(collection.Item(0), pSecond);
    EXPECT_TRUE(collection.Item(1)->InCache());
    EXPECT_EQ(g_nLive, nLive + 1);  // "third" freed

    pSecond->SetDeleted(true);
    EXPECT_EQ(manager.ObjectInCache(5), nullptr);
    EXPECT_EQ(pSecond->RefCount(), 2);
    pAgain->Release();
}

TEST(ObjectManager, CollectorAgeOnAFakeClock)
{
    CFakeClock clock;
    CObjectManager manager;
    manager.SetClock(clock.Function());
    Fill(manager, {1, 2, 3});
    CDatabaseObject* pHeld = manager.ObjectInCache(2);
    CDatabaseObject* pReleased = manager.ObjectInCache(3);
    clock.Set(1000 + 1);
    pReleased->Release();  // became destroyable at 1001; the others at 1000

    clock.Set(1000 + 29999);
    EXPECT_EQ(manager.CollectGarbage(30000), 0);
    clock.Set(1000 + 30000);
    EXPECT_EQ(manager.CollectGarbage(30000), 1);  // id 1
    clock.Set(1e9);
    EXPECT_EQ(manager.CollectGarbage(30000), 1);  // id 3; id 2 is held
    EXPECT_EQ(manager.CacheSize(), 1);
    EXPECT_EQ(manager.ObjectInCache(2), pHeld);
    pHeld->Release();
    pHeld->Release();
    EXPECT_EQ(manager.CollectGarbage(0), 1);
    EXPECT_EQ(manager.CacheSize(), 0);
}

// A deleted row's object is never handed out again: the next collection
// destroys it once nobody holds it, whatever its age, so that importing and
// deleting many features again and again leaves the cache as it was.
TEST(ObjectManager, DeletedObjectsGoAtTheNextCollection)
{
    const int nLive = g_nLive;
    CFakeClock clock;
    CObjectManager manager;
    manager.SetClock(clock.Function());
    Fill(manager, {1, 2, 3, 4});
    CDatabaseObject* pHeld = manager.ObjectInCache(2);
    pHeld->SetDeleted(true);
    CDatabaseObject* pDeleted = manager.ObjectInCache(3);
    pDeleted->SetDeleted(true);
    pDeleted->Release();
    clock.Set(1000 + 1);

    EXPECT_EQ(manager.CollectGarbage(30000), 1);  // id 3; id 2 is held, 1 and 4 are young
    EXPECT_EQ(manager.CacheSize(), 3);
    EXPECT_EQ(g_nLive, nLive + 3);
    pHeld->Release();
    EXPECT_EQ(manager.CollectGarbage(30000), 1);  // id 2
    EXPECT_EQ(manager.CacheSize(), 2);
    EXPECT_EQ(g_nLive, nLive + 2);
}

TEST(ObjectManager, CollectionsAndObjectsOutliveTheirManager)
{
    const int nLive = g_nLive;
    auto* pManager = new CObjectManager();
    auto* pCollection = new CDatabaseObjectCollection(CTestFeature::Class(), pManager);
    Fill(*pManager, {1, 2, 3});
    CDatabaseObject* pOne = pManager->ObjectInCache(1);
    pCollection->Add(pOne);
    pOne->Release();
    pCollection->Add(new CTestFeature(9, "uncached"));
    pCollection->AddDefinition(2);  // unloaded: nothing can load it once the manager is gone
    CDatabaseObject* pHeld = pManager->ObjectInCache(3);

    delete pManager;  // frees 2, detaches 1 and 3, and the collection
    EXPECT_EQ(g_nLive, nLive + 3);
    EXPECT_EQ(pCollection->ObjectManager(), nullptr);
    EXPECT_FALSE(pHeld->InCache());
    EXPECT_EQ(pHeld->ObjectManager(), nullptr);
    EXPECT_STREQ(pCollection->Item(0)->Name(), "cached");
    EXPECT_EQ(pCollection->Item(1)->ObjectManager(), nullptr);
    EXPECT_EQ(pCollection->Item(2), nullptr);
    pHeld->Release();
    delete pCollection;
    EXPECT_EQ(g_nLive, nLive);
}

TEST(ObjectManager, AHeldCollectionKeepsOnlyTheCachedInstances)
{
    CObjectManager manager;
    std::vector<CTestFeature*> vpCached;
    for (uint32_t nId = 1; nId <= 5; ++nId) {
        vpCached.push_back(new CTestFeature(nId, "cached"));
        manager.AddObjectToCache(vpCached.back());
    }
    CDatabaseObjectCollection collection(CTestFeature::Class(), &manager);
    for (CTestFeature* p : vpCached)
        collection.Add(p);
    // Id 2 gets another instance, id 3 is deleted: the held ones are stale.
    auto* pNewTwo = new CTestFeature(2, "new");
    manager.AddObjectToCache(pNewTwo);
    vpCached[2]->SetDeleted(true);
    const int nLive = g_nLive;

    // The same ids: the stale elements unload (the detached instance goes),
    // the others keep their objects.
    EXPECT_EQ(collection.Hold({1, 2, 3, 4, 5}), (std::vector<int>{1, 2}));
    EXPECT_EQ(g_nLive, nLive - 1);
    ASSERT_EQ(collection.Count(), 5);
    for (int i : {0, 3, 4})
        EXPECT_EQ(collection.Element(i)->DatabaseObject(), vpCached[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(collection.Element(1)->DatabaseObject(), nullptr);
    EXPECT_EQ(collection.Element(2)->DatabaseObject(), nullptr);

    // Some of them: the rest go, the kept ones keep their objects.
    EXPECT_EQ(collection.Hold({1, 2, 4, 5}), (std::vector<int>{1}));
    ASSERT_EQ(collection.Count(), 4);
    EXPECT_EQ(collection.IndexOf(3), -1);
    EXPECT_EQ(collection.IndexOf(4), 2);
    EXPECT_EQ(collection.Element(2)->DatabaseObject(), vpCached[3]);

    // Other ids, in another order, with a 0 and a repeat left out as
    // AddDefinition leaves them: kept instances move with their ids.
    EXPECT_EQ(collection.Hold({5, 0, 1, 7, 1, 4}), (std::vector<int>{2}));
    ASSERT_EQ(collection.Count(), 4);
    const uint32_t anIds[] = {5, 1, 7, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(collection.ItemId(i), anIds[i]);
        EXPECT_EQ(collection.IndexOf(anIds[i]), i);
    }
    EXPECT_EQ(collection.IndexOf(2), -1);
    EXPECT_EQ(collection.Element(0)->DatabaseObject(), vpCached[4]);
    EXPECT_EQ(collection.Element(1)->DatabaseObject(), vpCached[0]);
    EXPECT_EQ(collection.Element(3)->DatabaseObject(), vpCached[3]);
    EXPECT_EQ(vpCached[0]->RefCount(), 1);
    EXPECT_EQ(pNewTwo->RefCount(), 0);
}
