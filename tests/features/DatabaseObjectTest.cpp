// Persistent objects: reference counting with and without a cache, the base
// copy rules, and the debug checks on misused counts.
#include "FeatureStoreTestSupport.h"

#include "features/ObjectManager.h"

#include <gtest/gtest.h>

using namespace featuretest;

TEST(DatabaseObject, LastReleaseFreesAnUncachedObjectButKeepsACachedOne)
{
    const int nLive = g_nLive;
    auto* pLoose = new CTestFeature(1, "loose");
    pLoose->AddRef();
    pLoose->AddRef();
    pLoose->Release();
    EXPECT_EQ(pLoose->RefCount(), 1);
    // The last Release frees the uncached object, bringing g_nLive back.
    pLoose->Release();
    EXPECT_EQ(g_nLive, nLive);

    CFakeClock clock;
    CObjectManager manager;
    // A fake clock makes the time at which the object becomes destroyable deterministic.
    manager.SetClock(clock.Function());
    auto* pCached = new CTestFeature(2, "cached");
    auto* pHeld = new CTestFeature(3, "held");
    pHeld->AddRef();
    // The cached feature holds one reference on pHeld, given up when the cached feature's count
    // reaches zero.
    pCached->m_pHeld = pHeld;
    manager.AddObjectToCache(pCached);
    EXPECT_TRUE(pCached->InCache());
    EXPECT_EQ(pCached->ObjectManager(), &manager);

    pCached->AddRef();
    EXPECT_EQ(pCached->TimeBecameDestroyable(), 0);
    clock.Set(5000);
    // In the cache, the count reaching zero does not free the object; it stamps 5000 and runs one
    // internal release, which frees pHeld.
    pCached->Release();
    EXPECT_EQ(pCached->RefCount(), 0);
    EXPECT_EQ(pCached->TimeBecameDestroyable(), 5000);
    EXPECT_EQ(pCached->m_nInternalReleases, 1);
    EXPECT_EQ(pCached->m_pHeld, nullptr);  // the held object was released, and freed
    EXPECT_EQ(g_nLive, nLive + 1);

    // Referenced again: the time goes back to 0, and the collector keeps it.
    pCached->AddRef();
    EXPECT_EQ(pCached->TimeBecameDestroyable(), 0);
    // Even long after that, CollectGarbage(0) collects nothing while the object is referenced.
    clock.Set(1e9);
    EXPECT_EQ(manager.CollectGarbage(0), 0);
    pCached->Release();
}

TEST(DatabaseObject, ClearAssignAndCopyTouchOnlyIdNameAndManager)
{
    CObjectManager manager;
    auto* pSource = new CTestFeature(7, "Hut");
    CTestFeature& source = *pSource;
    source.SetObjectManager(&manager);
    source.SetDeleted(true);
    source.AddRef();

    // Clear resets only the id: the name and the deleted flag stay.
    source.Clear();
    EXPECT_EQ(source.Id(), 0u);
    EXPECT_STREQ(source.Name(), "Hut");
    EXPECT_TRUE(source.Deleted());
    source.SetId(7);

    CDatabaseObject base;
    // The base Assign copies the id, the name and the manager. The reference count, the deleted
    // flag and the class stay as they were in base.
    base.CDatabaseObject::Assign(source);
    EXPECT_EQ(base.Id(), 7u);
    EXPECT_STREQ(base.Name(), "Hut");
    EXPECT_EQ(base.ObjectManager(), &manager);
    EXPECT_STREQ(base.RuntimeClass().ClassName(), "");
    EXPECT_EQ(base.RefCount(), 0);
    EXPECT_FALSE(base.Deleted());

    CDatabaseObject copy(source);
    EXPECT_EQ(copy.Id(), 7u);
    EXPECT_EQ(copy.RefCount(), 0);
    EXPECT_FALSE(copy.Deleted());
    EXPECT_FALSE(copy.InCache());
    source.Release();
}

TEST(DatabaseObject, StreamFormsAndCommitWithoutAManager)
{
    CDatabaseObject object;
    object.SetId(0x01020304);
    CByteStream stream;
    object.DeepSaveToByteStream(&stream);
    ASSERT_EQ(stream.GetSize(), 4);
    // The first byte is 4, the low byte of 0x01020304, so the id is written low byte first.
    EXPECT_EQ(stream[0], 4);
    EXPECT_EQ(object.StreamLength(), 4);
    stream.SetPosition(0);
    CDatabaseObject read;
    read.DeepLoadFromByteStream(&stream);
    EXPECT_EQ(read.Id(), 0x01020304u);

    // Commit fails with no manager, and fails again with a manager that has no store. A failed
    // delete does not mark the object deleted.
    EXPECT_FALSE(object.Commit(eMaintainSave));
    CObjectManager storeless;
    object.SetObjectManager(&storeless);
    EXPECT_FALSE(object.Commit(eMaintainDelete));
    EXPECT_FALSE(object.Deleted());
}

#ifndef NDEBUG
TEST(DatabaseObjectDeathTest, MisusedCountsStopDebugBuilds)
{
    // The "threadsafe" style re-runs the test binary for each death test, so each block starts
    // from a clean process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Saved through the manager means cached: the creator may not delete it.
    EXPECT_DEATH(
        {
            CObjectManager manager;
            auto* p = new CTestFeature(1, "a");
            manager.AddObjectToCache(p);
            delete p;
        },
        "deleted while its manager caches it");
    // The second Release comes after the count is already zero.
    EXPECT_DEATH(
        {
            CObjectManager manager;
            auto* p = new CTestFeature(1, "a");
            manager.AddObjectToCache(p);
            p->AddRef();
            p->Release();
            p->Release();
        },
        "released more often than referenced");
    // Deleting an uncached object that still holds a reference must stop debug builds.
    EXPECT_DEATH(
        {
            auto* p = new CTestFeature(1, "a");
            p->AddRef();
            delete p;
        },
        "deleted while referenced");
}
#endif
