#pragma once
// A test fixture over a real feature store: a manager on a store file in a
// fresh folder, saving features with new ids, closing and opening the store
// again, and loading features back from it.

#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace featuretest {

class CUserFeatureStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pManager->InitDatabase(m_folder.Path().c_str())); }
    void TearDown() override
    {
        m_held.clear();
        delete m_pManager;
    }

    // Saves a new feature (the manager caches it and keeps it alive).
    CUserFeature* Save(CUserFeature* p_pFeature)
    {
        p_pFeature->SetObjectManager(m_pManager);
        p_pFeature->SetId(static_cast<uint32_t>(m_pManager->GetNextId(1)));
        EXPECT_TRUE(p_pFeature->Commit(eMaintainSave));
        return p_pFeature;
    }
    // Closes the store and opens it again with a new manager.
    void Reopen()
    {
        m_held.clear();
        delete m_pManager;
        m_pManager = new COrografObjectManager();
        ASSERT_TRUE(m_pManager->InitDatabase(m_folder.Path().c_str()));
    }
    // The feature from the store, with one reference that the fixture drops.
    CUserFeature* Load(uint32_t p_nId)
    {
        CUserFeature* p = m_pManager->UserFeatureFactory(p_nId);
        if (p)
            m_held.emplace_back(p);
        return p;
    }

    struct SHeld {
        explicit SHeld(CDatabaseObject* p_p) : m_p(p_p) {}
        SHeld(SHeld&& p_o) noexcept : m_p(std::exchange(p_o.m_p, nullptr)) {}
        ~SHeld()
        {
            if (m_p)
                m_p->Release();
        }
        CDatabaseObject* m_p;
    };

    testsupport::CTempFolder m_folder;
    COrografObjectManager* m_pManager = new COrografObjectManager();
    std::vector<SHeld> m_held;  // released before the manager goes
};

}  // namespace featuretest
