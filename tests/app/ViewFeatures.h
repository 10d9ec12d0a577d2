#pragma once
// Features made for the main view's tests on the demo installation (NZTM),
// and what those tests compare: the summary table row by row, the store's
// rows as the sqlite3 tool reads them, and the summary a view started
// afresh on the same store builds.

#include "AppTestSupport.h"
#include "FeatureStoreTestSupport.h"
#include "ViewRun.h"

#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

constexpr int kDemoEast = 1691234;
constexpr int kDemoNorth = 5651234;

using TFeature = TReleased<CUserFeature>;

inline CWorldPoint DemoPoint(int p_nDEast, int p_nDNorth)
{
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(kDemoEast + p_nDEast, kDemoNorth + p_nDNorth, 0, 0, static_cast<EProjection>(2));
    return wpt;
}

// The program's next start shows the demo map centred on DemoPoint(0, 0).
inline void CentreDemoMapAtDemoPoint(CAppHome& p_home)
{
    const CWorldPoint wptCentre = DemoPoint(0, 0);
    p_home.WriteState("MapCenterDemo", {{"WLongitude", std::to_string(wptCentre.Longitude())},
                                        {"WLatitude", std::to_string(wptCentre.Latitude())}});
}

// A new, unsaved feature with one reference for the caller.
inline TFeature NewPoint(const char* p_szName, int p_nDEast = 0, int p_nDNorth = 0, TFeatureType p_type = eFeatureHut)
{
    auto* p = new CUserFeature;
    p->AddRef();
    p->SetType(p_type);
    p->SetName(p_szName);
    p->SetRoot(DemoPoint(p_nDEast, p_nDNorth));
    return TFeature(p);
}

inline TFeature NewRoute(const char* p_szName, const std::vector<CUserFeature*>& p_apPoints)
{
    TFeature pRoute = NewPoint(p_szName, 0, 0, eFeatureNavigationRoute);
    for (CUserFeature* pPoint : p_apPoints)
        pRoute->AddNavigationPoint(pPoint);
    return pRoute;
}

// The summary's rows, each as its values joined, sorted by id.
inline std::vector<std::string> SummaryRows(CMemoryTable* p_pTable)
{
    std::vector<std::pair<int, std::string>> aRows;
    for (int i = 0; i < p_pTable->Count(); ++i) {
        std::string str;
        for (int f = 0; f < p_pTable->FieldCount(); ++f)
            str += std::string(p_pTable->AsString(i, f)) + "|";
        aRows.emplace_back(p_pTable->AsInt(i, "Id"), str);
    }
    std::sort(aRows.begin(), aRows.end());
    std::vector<std::string> astr;
    for (auto& row : aRows)
        astr.push_back(row.second);
    return astr;
}

// The store's rows by id, blobs in hex, read by the sqlite3 tool.
inline std::string Dump(CAppHome& p_home)
{
    return featuretest::Sqlite3(
        p_home.StoreFile(), "SELECT Id, Name, Description, hex(Attributes), hex(Path) FROM UserFeatures ORDER BY Id");
}

// What a view started afresh on the same store puts in its summary.
inline std::vector<std::string> FreshSummary(CAppHome& p_home)
{
    CRun fresh(p_home);
    fresh.Start();
    return SummaryRows(fresh.pView->UserFeatureMemoryTable());
}

// The stored form of a feature, read afresh from the store; null when it
// is not stored.
inline std::unique_ptr<CUserFeature> StoredFeatureCopy(COrografObjectManager* p_pManager, uint32_t p_nId)
{
    std::unique_ptr<CDatabaseObject> pObject(p_pManager->DatabaseObjectCopy(CUserFeature::Class(), p_nId));
    auto* pFeature = dynamic_cast<CUserFeature*>(pObject.get());
    if (pFeature)
        pObject.release();
    return std::unique_ptr<CUserFeature>(pFeature);
}

// The ids of a stored navigation route's points, as the store has them.
inline std::vector<uint32_t> StoredRoutePoints(COrografObjectManager* p_pManager, uint32_t p_nRoute)
{
    std::unique_ptr<CDatabaseObject> pCopy(p_pManager->DatabaseObjectCopy(CUserFeature::Class(), p_nRoute));
    std::vector<uint32_t> an;
    if (auto* pRoute = dynamic_cast<CUserFeature*>(pCopy.get()))
        for (int i = 0; i < pRoute->NavigationPoints()->Count(); ++i)
            an.push_back(pRoute->NavigationPoints()->ItemId(i));
    return an;
}

}  // namespace apptest
