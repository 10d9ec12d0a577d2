#pragma once
// What the route-building and the split, join and convert tests share: the
// real view over the demo installation with a real store in a temporary
// home, features made and stored the way the commands find them, the
// store's rows as the sqlite3 tool reads them, an authorizer that makes the
// store refuse writes, and a recording 3D view.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ViewFeatures.h"
#include "ViewRun.h"

#include "app/OrografView.h"
#include "app/ToolTipView.h"
#include "app/UndoStack.h"
#include "app/ViewCompanions.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/SQLiteDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace routetest {

constexpr int kEast = 1691234;
constexpr int kNorth = 5651234;

using TFeature = apptest::TReleased<CUserFeature>;

// The 3D view running, counting what the 2D view asks of it.
class CRecording3D : public I3DViewCompanion {
public:
    bool Running() const override { return bRunning; }
    bool CanDo3D() const override { return true; }
    bool Flying() const override { return false; }
    void InvalidateFeatureRect(const CProjectedRect&) override {}
    void RefreshAllSegments() override {}
    void ReloadUserFeatures() override { ++nReloads; }

    bool bRunning = true;
    int nReloads = 0;
};

// What the store is to refuse on the feature table: an SQLite action code,
// every time (a count below 0) or so many times.
struct SRefusal {
    int nAction = SQLITE_INSERT;
    int nLeft = -1;
};

inline int RefuseOnFeatureTable(void* p_pRefusal, int p_nAction, const char* p_szTable, const char*, const char*,
                                const char*)
{
    auto* pRefusal = static_cast<SRefusal*>(p_pRefusal);
    if (p_nAction != pRefusal->nAction || !p_szTable || std::strcmp(p_szTable, "UserFeatures") != 0 ||
        pRefusal->nLeft == 0)
        return SQLITE_OK;
    if (pRefusal->nLeft > 0)
        --pRefusal->nLeft;
    return SQLITE_DENY;
}

class CViewFixture : public ::testing::Test {
protected:
    CViewFixture() : run(home) { run.Start(); }
    ~CViewFixture() override { AllowStore(); }

    OrografView& View() { return *run.pView; }
    COrografObjectManager* Manager() { return View().ObjectManager(); }
    sqlite3* Connection() { return Manager() ? Manager()->Store()->Database()->Handle() : nullptr; }
    // From now on the store refuses that action on the feature table.
    void RefuseStore(int p_nAction)
    {
        m_refusal.nAction = p_nAction;
        m_refusal.nLeft = -1;
        sqlite3_set_authorizer(Connection(), &RefuseOnFeatureTable, &m_refusal);
    }
    // From now on the store refuses to write any row of that name (a
    // temporary trigger of the view's connection; the file is untouched).
    void RefuseRowsNamed(const std::string& p_strName)
    {
        AllowRows();
        const std::string strSql = "CREATE TEMP TRIGGER RefuseRow BEFORE INSERT ON main.UserFeatures WHEN NEW.Name = '" +
                                   p_strName + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
        ASSERT_EQ(sqlite3_exec(Connection(), strSql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void AllowRows() { sqlite3_exec(Connection(), "DROP TRIGGER IF EXISTS temp.RefuseRow", nullptr, nullptr, nullptr); }
    // The refusal set up last happens once more only.
    void RefuseOnlyOnce() { m_refusal.nLeft = 1; }
    void AllowStore()
    {
        if (Connection())
            sqlite3_set_authorizer(Connection(), nullptr, nullptr);
    }
    EProjection Grid() { return static_cast<EProjection>(View().Projection()); }
    CWorldPoint At(int p_nDEast, int p_nDNorth, int p_nAltitude = 0, double p_dTime = 0)
    {
        CWorldPoint wpt;
        wpt.SetFromProjectedCoordinates(kEast + p_nDEast, kNorth + p_nDNorth, p_nAltitude, p_dTime, Grid());
        return wpt;
    }
    CProjectedPoint Metres(int p_nDEast, int p_nDNorth)
    {
        return CProjectedPoint(kEast + p_nDEast, kNorth + p_nDNorth);
    }
    TFeature Load(uint32_t p_nId) { return TFeature(Manager()->UserFeatureFactory(p_nId)); }
    // A stored feature, made without an undo item.
    uint32_t Store(CUserFeature* p_pFeature)
    {
        EXPECT_TRUE(View().MaintainUserFeature(p_pFeature));
        return p_pFeature->Id();
    }
    uint32_t StorePoint(const char* p_szName, int p_nDEast, int p_nDNorth, ELayout p_eLayout = eLayoutRightLevel)
    {
        TFeature p = NewFeature(eFeatureHut, p_szName);
        p->SetRoot(At(p_nDEast, p_nDNorth));
        p->SetLayout(p_eLayout);
        return Store(p.get());
    }
    // A track through the points (metres from the origin; times in days, 0: none).
    uint32_t StoreTrack(const char* p_szName, const std::vector<std::pair<int, int>>& p_apt,
                        const std::vector<double>& p_adTimes = {}, TFeatureType p_type = eFeatureTrack)
    {
        TFeature p = NewFeature(p_type, p_szName);
        for (size_t i = 0; i < p_apt.size(); ++i)
            p->AddPathPoint(At(p_apt[i].first, p_apt[i].second, 0, i < p_adTimes.size() ? p_adTimes[i] : 0));
        p->SetRoot(p->Path()->First());
        return Store(p.get());
    }
    uint32_t StoreRoute(const char* p_szName, const std::vector<uint32_t>& p_anPoints)
    {
        TFeature p = NewFeature(eFeatureNavigationRoute, p_szName);
        p->SetObjectManager(Manager());
        for (uint32_t n : p_anPoints)
            p->NavigationPoints()->AddDefinition(n);
        p->SetRoot(At(0, 0));
        return Store(p.get());
    }
    TFeature NewFeature(TFeatureType p_type, const char* p_szName)
    {
        auto* p = new CUserFeature;
        p->AddRef();
        p->SetType(p_type);
        p->SetName(p_szName);
        p->SetShortName("");
        return TFeature(p);
    }
    // The context menu was opened here, over the feature of that id (0: none).
    void ContextAt(int p_nDEast, int p_nDNorth, uint32_t p_nClosest)
    {
        View().SetContextPoint(Metres(p_nDEast, p_nDNorth));
        TFeature p = p_nClosest ? Load(p_nClosest) : nullptr;
        View().SetClosestFeature(p.get());
    }
    std::vector<uint32_t> RoutePoints(uint32_t p_nRoute) { return apptest::StoredRoutePoints(Manager(), p_nRoute); }
    // The rows of the store, blobs in hex, by id.
    std::string Dump()
    {
        return featuretest::Sqlite3(home.StoreFile(),
                                    "SELECT Id, Name, Description, hex(Attributes), hex(Path) FROM UserFeatures "
                                    "ORDER BY Id");
    }
    std::string Names()
    {
        return featuretest::Sqlite3(home.StoreFile(), "SELECT Id, Name FROM UserFeatures ORDER BY Id");
    }
    bool Stored(uint32_t p_nId)
    {
        return !featuretest::Sqlite3(home.StoreFile(),
                                     "SELECT Id FROM UserFeatures WHERE Id = " + std::to_string(p_nId))
                    .empty();
    }
    platform::fake::CAlerts& Alerts() { return run.System().alerts; }
    std::vector<platform::SAlert>& Shown() { return run.Alerts(); }
    std::string Readout()
    {
        ToolTipView* p = View().FeatureStatisticsToolTip();
        return p && !p->IsHidden() ? p->ToolTipText() : std::string();
    }

    apptest::CAppHome home;
    apptest::CRun run;

private:
    SRefusal m_refusal;
};

}  // namespace routetest
