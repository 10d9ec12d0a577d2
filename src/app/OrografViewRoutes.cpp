// Building navigation routes on the map, point by point: starting one at a
// point (or at a new point), appending and inserting points, the readout of
// its length and last leg, and stopping, which offers to delete a route of
// fewer than two points. Every step is one undo item.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/DatabaseObjectCollection.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "platform/ui/WindowSystem.h"

namespace {

// A new route's root lies this far north of its first point, so that its
// label does not cover the point's.
constexpr int kRouteRootNorth = 100;
constexpr int kLastLayout = eLayoutLeftDown;

}  // namespace

void OrografView::RegisterRouteCommands(CommandMap& p_map)
{
    p_map["OnNewNavRouteHere:"] = [this](const platform::SMenuItem&) { OnNewNavRouteHere(); };
    p_map["OnNewNavRoute:"] = [this](const platform::SMenuItem&) { OnNewNavRoute(); };
    p_map["OnBuildNavRoute:"] = [this](const platform::SMenuItem&) { OnBuildNavRoute(); };
    p_map["OnAddToNavRoute:"] = [this](const platform::SMenuItem&) { OnAddToNavRoute(); };
    p_map["OnNewNavPoint:"] = [this](const platform::SMenuItem&) { OnNewNavPoint(); };
    p_map["OnInsertNewPointInNavRoute:"] = [this](const platform::SMenuItem&) { OnInsertNewPointInNavRoute(); };
    p_map["OnStopBuildingNavRoute:"] = [this](const platform::SMenuItem&) { OnStopBuildingNavRoute(); };
}

CWorldPoint OrografView::ContextWorldPoint()
{
    CWorldPoint wpt;
    wpt.SetFromProjectedCoordinates(m_gpointContext, 0, 0, static_cast<EProjection>(Projection()));
    return wpt;
}

CUserFeature* OrografView::NewNavRoutePoint()
{
    CUserFeature* pPoint = CreateDefaultUserFeature(ContextWorldPoint(), eFeaturePlace);
    if (!pPoint) {
        ShowAlert("Error", "Could not make a new point here.");
        return nullptr;
    }
    pPoint->SetDontShowNameOnMap(true);
    if (!MaintainUserFeature(pPoint)) {
        pPoint->Release();
        return nullptr;
    }
    return pPoint;
}

void OrografView::OnNewNavRouteHere()
{
    // A second route would take the place of the one being built.
    if (!m_pufClosest || !m_pufClosest->IsPointFeature() || !m_pom || m_pufBuildingNavigationRoute)
        return;
    CUserFeature* pFirst = m_pufClosest;
    pFirst->AddRef();
    DrawSpotCircle(m_gpointContext);
    if (m_pmvp)
        m_pmvp->MatchProjection(pFirst);
    CWorldPoint wptRoot = pFirst->Root();
    wptRoot.OffsetProjected(0, kRouteRootNorth);
    CUserFeature* pCreated = CreateDefaultUserFeature(wptRoot, eFeatureNavigationRoute);
    CUserFeature* pRoute = nullptr;
    if (!pCreated) {
        ShowAlert("Error", "Could not make a new nav route here.");
    } else {
        pCreated->SetLayout(static_cast<ELayout>(kLastLayout - pFirst->Layout()));
        pCreated->SetDontShowNameOnMap(true);
        // The view builds the stored route, as every later load sees it; a
        // route that was not stored or does not load back starts no mode.
        if (MaintainUserFeature(pCreated)) {
            pRoute = m_pom->UserFeatureFactory(pCreated->Id());
            if (!pRoute)
                ShowAlert("Error", "The new nav route could not be read back from " + DatabaseNamed() + ".");
        }
        pCreated->Release();
    }
    if (!pRoute) {
        ClearSpotCircle();
        pFirst->Release();
        return;
    }
    m_pufBuildingNavigationRoute = pRoute;
    pRoute->SetDrawing(true);
    InvalidateFeature(pRoute);
    SetBuildNavigationRouteInProgress(true);
    CreateToolBar();
    // Two items: undoing the first point leaves the empty route, undoing
    // again removes it.
    PushFeatureUndoItem(pRoute, emrNew)->AddAddition(pRoute);
    PushFeatureUndoItem(pRoute, emrAddWaypoint)->AddChange(pRoute);
    pRoute->AddNavigationPoint(pFirst);
    MaintainUserFeature(pRoute);
    pFirst->Release();
    ClearSpotCircle();
    UpdateNavRouteMeasureDialog();
}

void OrografView::OnNewNavRoute()
{
    if (!m_pom || m_pufBuildingNavigationRoute)
        return;
    CUserFeature* pPoint = NewNavRoutePoint();
    if (!pPoint)
        return;
    PushFeatureUndoItem(pPoint, emrNew)->AddAddition(pPoint);
    SetClosestFeature(static_cast<int>(pPoint->Id()));
    pPoint->Release();
    OnNewNavRouteHere();
}

void OrografView::OnBuildNavRoute()
{
    if (!m_pufClosest || !m_pufClosest->IsNavigationRoute() || m_pufBuildingNavigationRoute)
        return;
    m_pufClosest->AddRef();
    m_pufBuildingNavigationRoute = m_pufClosest;
    m_pufBuildingNavigationRoute->SetDrawing(true);
    InvalidateFeature(m_pufBuildingNavigationRoute);
    SetBuildNavigationRouteInProgress(true);
    CreateToolBar();
    UpdateNavRouteMeasureDialog();
}

void OrografView::OnAddToNavRoute()
{
    AddNavPointToRoute(false);
}

void OrografView::AddNavPointToRoute(bool p_bNew)
{
    // Only point features are waypoints; a route never holds itself.
    if (!BuildingRoute() || !m_pufClosest || !m_pufClosest->IsPointFeature())
        return;
    CUserFeature* pRoute = m_pufBuildingNavigationRoute;
    CUndoItem* pItem = PushFeatureUndoItem(pRoute, emrAddWaypoint);
    pItem->AddChange(pRoute);
    pRoute->AddNavigationPoint(m_pufClosest);
    MaintainUserFeature(pRoute);
    if (p_bNew)
        pItem->AddAddition(m_pufClosest);
    NavPointAdded();
}

void OrografView::NavPointAdded()
{
    if (Is3DRunning())
        m_companions.p3D->ReloadUserFeatures();
    UpdateNavRouteMeasureDialog();
}

CUndoItem* OrografView::BeginNewNavPoint()
{
    if (!BuildingRoute())
        return nullptr;
    CUserFeature* pRoute = m_pufBuildingNavigationRoute;
    InvalidateFeature(pRoute);
    // The point is stored before the item is pushed: a point that cannot be
    // made leaves the undo and redo stacks as they were.
    CUserFeature* pPoint = NewNavRoutePoint();
    if (!pPoint)
        return nullptr;
    CUndoItem* pItem = PushFeatureUndoItem(pRoute, emrAddWaypoint);
    pItem->AddChange(pRoute);
    SetClosestFeature(static_cast<int>(pPoint->Id()));
    // Stored, it is recorded even when it cannot be loaded back.
    if (!m_pufClosest)
        pItem->AddAddition(pPoint);
    pPoint->Release();
    return m_pufClosest ? pItem : nullptr;
}

void OrografView::OnNewNavPoint()
{
    CUndoItem* pItem = BeginNewNavPoint();
    if (!pItem)
        return;
    CUserFeature* pRoute = m_pufBuildingNavigationRoute;
    pItem->AddAddition(m_pufClosest);
    pRoute->AddNavigationPoint(m_pufClosest);
    MaintainUserFeature(pRoute);
    NavPointAdded();
}

void OrografView::OnInsertNewPointInNavRoute()
{
    CUndoItem* pItem = BeginNewNavPoint();
    if (!pItem)
        return;
    CUserFeature* pRoute = m_pufBuildingNavigationRoute;
    CDatabaseObjectCollection* pPoints = pRoute->NavigationPoints();
    const int nBefore = pPoints->Count();
    CWorldPoint wptAt = ContextWorldPoint();
    pRoute->InsertNavigationPoint(m_pufClosest, wptAt);
    // A route without a leg to insert into (fewer than two points that
    // load) takes the point at its end: a stored point that is in no route
    // would be lost to it.
    if (pPoints->Count() == nBefore)
        pRoute->AddNavigationPoint(m_pufClosest);
    else
        MaintainUserFeature(m_pufClosest);  // it now lies on the leg
    pItem->AddAddition(m_pufClosest);
    MaintainUserFeature(pRoute);
    NavPointAdded();
}

void OrografView::OnStopBuildingNavRoute()
{
    if (m_bInBuildNavRouteStop || (!m_bBuildNavigationRouteInProgress && !m_pufBuildingNavigationRoute))
        return;
    m_bInBuildNavRouteStop = true;
    CUserFeature* pRoute = m_pufBuildingNavigationRoute;
    if (pRoute && pRoute->NavigationPoints()->Count() < 2) {
        platform::IWindowSystem* pSystem = platform::WindowSystem();
        const int nAnswer =
            pSystem ? pSystem->Alerts().Run({"Warning", kszInvalidNavRoute, {"Yes delete it", "Dont stop"}},
                                            m_env.pWindow ? m_env.pWindow->Window() : nullptr)
                    : 0;
        if (nAnswer != 0) {
            m_bInBuildNavRouteStop = false;
            return;
        }
        CUndoItem* pItem = PushFeatureUndoItem(pRoute, emrDelete);
        pItem->AddDeletion(pRoute);
        if (!DeleteUserFeature(pRoute, true, pItem))
            DropUndoItem(pItem);
    }
    if (pRoute) {
        pRoute->SetDrawing(false);
        InvalidateFeature(pRoute);
    }
    ReleaseFeature(m_pufBuildingNavigationRoute);
    SetBuildNavigationRouteInProgress(false);
    m_bInBuildNavRouteStop = false;
    CreateToolBar();
    HideDistanceDialog();
}

void OrografView::UpdateNavRouteMeasureDialog()
{
    if (!BuildingRoute())
        return;
    CUserFeature* pRoute = m_pufBuildingNavigationRoute;
    // The length of the path through the points that load.
    pRoute->BuildNavigationPath();
    const double dTotal = pRoute->Length();
    double dLeg = 0;
    double dBearing = 0;
    // The last leg joins the last two points that still load; without two
    // the readout shows the total alone.
    if (pRoute->NavigationPoints()->Count() >= 2 && pRoute->GetLastLegDetails(dLeg, dBearing))
        SetDistanceDialog(dTotal, dLeg, dBearing);
    else
        SetDistanceDialog(dTotal);
}
