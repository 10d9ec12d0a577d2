// The demo features: the huts of the demo area as point features, a timed
// track between three of them and a navigation route through them, written
// through the feature store into a database folder that has no store yet.

#include "DemoMaps.h"

#include "foundation/MemoryTable.h"

#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/DateTime.h"

#include <cmath>
#include <filesystem>

namespace demo {

namespace {

constexpr EProjection kNZTM = static_cast<EProjection>(2);
// Walking pace of the track and the spacing of its points.
constexpr double kMetresPerSecond = 1.1;
constexpr double kPointSpacing = 40;

CWorldPoint WorldPoint(double p_dEast, double p_dNorth, int p_nAltitude, double p_dTime)
{
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(static_cast<int>(std::lround(p_dEast)), static_cast<int>(std::lround(p_dNorth)),
                                    p_nAltitude, p_dTime, kNZTM);
    return wpt;
}

// Saves a new feature under the next id; the caller keeps one reference.
bool Store(COrografObjectManager& p_manager, CUserFeature* p_pFeature)
{
    p_pFeature->AddRef();
    p_pFeature->SetId(static_cast<uint32_t>(p_manager.GetNextId(1)));
    p_pFeature->SetObjectManager(&p_manager);
    return p_pFeature->Id() != 0 && p_manager.MaintainDatabaseObject(p_pFeature, eMaintainSave);
}

}  // namespace

bool WriteDemoFeatures(const char* p_szDatabaseFolder, const char* p_szResourceFolder, bool& p_bMade,
                       std::string& p_strError)
{
    p_bMade = false;
    const std::string strStore = std::string(p_szDatabaseFolder) + "/" + COrografObjectManager::kDatabaseFileName;
    if (std::filesystem::exists(strStore))
        return true;
    CMemoryTable table("Places");
    const std::string strPlaces = std::string(p_szResourceFolder) + "/Places.dat";
    if (!table.LoadFromBinFile(strPlaces.c_str(), nullptr)) {
        p_strError = "cannot read " + strPlaces;
        return false;
    }
    std::vector<SDemoPlace> vPlaces, vHuts;
    if (!DemoPlacesFromTable(table, vPlaces, p_strError))
        return false;
    for (const SDemoPlace& place : vPlaces)
        if (place.strCategory == "Hut")
            vHuts.push_back(place);
    if (vHuts.size() < 3) {
        p_strError = "fewer than three huts in the demo area";
        return false;
    }

    COrografObjectManager manager(CUserFeature::Class());
    if (!manager.InitDatabase(p_szDatabaseFolder)) {
        p_strError = "cannot open the feature store in " + std::string(p_szDatabaseFolder);
        return false;
    }
    bool bOk = true;
    std::vector<CUserFeature*> vpHuts;
    for (const SDemoPlace& hut : vHuts) {
        auto* pHut = new CUserFeature;
        pHut->SetType(eFeatureHut);
        pHut->SetName(hut.strName.c_str());
        pHut->SetRoot(WorldPoint(hut.nEast, hut.nNorth, hut.nAltitude, 0));
        pHut->SetGroup1("Demo");
        bOk = Store(manager, pHut) && bOk;
        vpHuts.push_back(pHut);
    }

    // A day's walk from the first hut past the second to the third.
    auto* pTrack = new CUserFeature;
    pTrack->SetType(eFeatureTrack);
    pTrack->SetName("Demo walk");
    pTrack->SetGroup1("Demo");
    pTrack->SetTrackColor(kWalkColour);
    COleDateTime time;
    time.Set(2026, 1, 10, 7, 30, 0);
    for (size_t i = 0; i + 1 < 3; ++i) {
        const SDemoPlace& from = vHuts[i];
        const SDemoPlace& to = vHuts[i + 1];
        const double dLength = std::hypot(to.nEast - from.nEast, to.nNorth - from.nNorth);
        const int nSteps = std::max(1, static_cast<int>(dLength / kPointSpacing));
        for (int n = (i == 0 ? 0 : 1); n <= nSteps; ++n) {
            const double d = static_cast<double>(n) / nSteps;
            // A gentle weave, as a real track has.
            const double dSide = std::sin(d * 12) * 60 * std::sin(d * M_PI);
            const double dEast = from.nEast + (to.nEast - from.nEast) * d - (to.nNorth - from.nNorth) / dLength * dSide;
            const double dNorth = from.nNorth + (to.nNorth - from.nNorth) * d + (to.nEast - from.nEast) / dLength * dSide;
            const int nAltitude = static_cast<int>(std::lround(from.nAltitude + (to.nAltitude - from.nAltitude) * d));
            if (n > 0)
                time.AddDays(dLength / nSteps / kMetresPerSecond / 86400);
            pTrack->AddPathPoint(WorldPoint(dEast, dNorth, nAltitude, time));
        }
    }
    pTrack->SetRoot(pTrack->First());
    bOk = Store(manager, pTrack) && bOk;

    // The same three huts as a route for a receiver.
    auto* pRoute = new CUserFeature;
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetName("Demo hut route");
    pRoute->SetGroup1("Demo");
    pRoute->SetTrackColor(kRouteColour);
    for (size_t i = 0; i < 3; ++i)
        pRoute->AddNavigationPoint(vpHuts[i]);
    pRoute->BuildNavigationPath();
    // A route starts at its first point.
    pRoute->SetRoot(vpHuts[0]->Root());
    bOk = Store(manager, pRoute) && bOk;

    for (CUserFeature* p : vpHuts)
        p->Release();
    pTrack->Release();
    pRoute->Release();
    if (!bOk)
        p_strError = "cannot write the demo features into " + strStore;
    p_bMade = bOk;
    return bOk;
}

}  // namespace demo

