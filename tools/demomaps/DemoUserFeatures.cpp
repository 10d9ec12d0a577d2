// The demo features: a timed track between three huts of the demo area, a
// camp site, a spring and a lookout beside it, and a navigation route through
// those three, written through the feature store into a database folder that
// has no store yet.

#include "DemoMaps.h"

#include "foundation/MemoryTable.h"

#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/DateTime.h"
#include "foundation/Options.h"

#include <cmath>
#include <filesystem>

namespace demo {

namespace {

constexpr EProjection kNZTM = static_cast<EProjection>(2);
// Dark blue names, readable over the map's light terrain.
constexpr uint32_t kNameColour = 0x00800000;
// Walking pace of the track and the spacing of its points.
constexpr double kMetresPerSecond = 1.1;
constexpr double kPointSpacing = 40;
constexpr const char* kszWalkName = "Demo walk";
// The demo store's ids: the three points, the walk and the route.
constexpr uint32_t kLastDemoId = 5;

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

    // A day's walk from the first hut past the second to the third. The map
    // prints the huts and their names already: the points stored beside the
    // walk stand where it prints nothing and bear names of their own.
    struct SWalkPoint {
        double dEast, dNorth;
        int nAltitude;
        double dTime;
    };
    std::vector<SWalkPoint> vWalk;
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
            vWalk.push_back({dEast, dNorth, nAltitude, time});
        }
    }

    COrografObjectManager manager(CUserFeature::Class());
    if (!manager.InitDatabase(p_szDatabaseFolder)) {
        p_strError = "cannot open the feature store in " + std::string(p_szDatabaseFolder);
        return false;
    }
    bool bOk = true;

    // Points off the walk, at fractions of its length, to the walk's left
    // (seen going) by the given metres (right when negative), standing on
    // the terrain the maps show, with their names to their right (level, or
    // above the point where a printed name lies close below). The
    // places are chosen so that the first window shows them at 100 % and
    // that on the raster series at 100, 75 and 50 % the names and symbols
    // stand 3 pixels or more clear of the names and symbols the tiles print,
    // of each other, of the walk and of the route (2 pixels at 33 %): the
    // 1:250 000 names are five times as large and crowd the area.
    struct SStop {
        TFeatureType nType;
        const char* szName;
        const char* szShortName;
        const char* szDescription;
        double dAlong;
        double dAside;
        ELayout eLayout;
    };
    const SStop aStops[] = {
        {eFeatureCampSite, "Demo camp", "CAMP", "A flat clearing for two tents.", 0.14, -1150, eLayoutRightLevel},
        {eFeatureInformation, "Demo spring", "WATER", "Water all year round.", 0.35, -900, eLayoutRightUp},
        {eFeaturePlace, "Demo lookout", "VIEW", "A photo point: the view back along the walk.", 0.48, -550, eLayoutRightUp},
    };
    const CDemoTerrain terrain(kDefaultSeed, vPlaces);
    std::vector<CUserFeature*> vpStops;
    for (const SStop& stop : aStops) {
        const size_t i = std::min(vWalk.size() - 2, static_cast<size_t>(stop.dAlong * static_cast<double>(vWalk.size())));
        const SWalkPoint& a = vWalk[i];
        const SWalkPoint& b = vWalk[i + 1];
        const double dLength = std::max(1.0, std::hypot(b.dEast - a.dEast, b.dNorth - a.dNorth));
        auto* pStop = new CUserFeature;
        pStop->SetType(stop.nType);
        pStop->SetName(stop.szName);
        pStop->SetShortName(stop.szShortName);
        pStop->SetDescription(stop.szDescription);
        const double dEast = a.dEast - (b.dNorth - a.dNorth) / dLength * stop.dAside;
        const double dNorth = a.dNorth + (b.dEast - a.dEast) / dLength * stop.dAside;
        pStop->SetRoot(WorldPoint(dEast, dNorth, static_cast<int>(std::lround(terrain.Height(dEast, dNorth))), 0));
        // Names at the text height every feature made in the program gets.
        pStop->SetFontSize(COrografOptions().FeatureFontHeight());
        pStop->SetFontColor(kNameColour);
        pStop->SetLayout(stop.eLayout);
        pStop->SetGroup1("Demo");
        bOk = Store(manager, pStop) && bOk;
        vpStops.push_back(pStop);
    }

    auto* pTrack = new CUserFeature;
    pTrack->SetType(eFeatureTrack);
    pTrack->SetName(kszWalkName);
    pTrack->SetGroup1("Demo");
    pTrack->SetTrackColor(kWalkColour);
    // A line's name stands at its first point, here beside the first hut's.
    pTrack->SetDontShowNameOnMap(true);
    for (const SWalkPoint& pt : vWalk)
        pTrack->AddPathPoint(WorldPoint(pt.dEast, pt.dNorth, pt.nAltitude, pt.dTime));
    pTrack->SetRoot(pTrack->First());
    bOk = Store(manager, pTrack) && bOk;

    // The stops along the walk as a route for a receiver.
    auto* pRoute = new CUserFeature;
    pRoute->SetType(eFeatureNavigationRoute);
    pRoute->SetName("Demo route");
    pRoute->SetGroup1("Demo");
    pRoute->SetTrackColor(kRouteColour);
    pRoute->SetDontShowNameOnMap(true);
    for (CUserFeature* pStop : vpStops)
        pRoute->AddNavigationPoint(pStop);
    pRoute->BuildNavigationPath();
    // A route starts at its first point.
    pRoute->SetRoot(vpStops[0]->Root());
    bOk = Store(manager, pRoute) && bOk;

    for (CUserFeature* p : vpStops)
        p->Release();
    pTrack->Release();
    pRoute->Release();
    if (!bOk)
        p_strError = "cannot write the demo features into " + strStore;
    p_bMade = bOk;
    return bOk;
}

CUserFeature* FindDemoWalk(COrografObjectManager& p_manager)
{
    for (uint32_t nId = 1; nId <= kLastDemoId; ++nId) {
        CUserFeature* p = p_manager.UserFeatureFactory(nId);
        if (p && std::string(p->Name()) == kszWalkName)
            return p;
        if (p)
            p->Release();
    }
    return nullptr;
}

}  // namespace demo
