// The right-click menu of the map, built for the place, the feature under it
// and the view's mode. The menu only dispatches: every item's selector goes
// to DoCommand.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/FeatureVocabulary.h"
#include "features/UserFeature.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"

#include <string>
#include <utility>

namespace {

using platform::SMenuItem;

// Every item built here has no key modifiers, and its selector is the string DoCommand later
// dispatches on.
SMenuItem Item(std::string p_strTitle, const char* p_szSelector)
{
    SMenuItem item;
    item.strTitle = std::move(p_strTitle);
    item.strSelector = p_szSelector;
    item.nKeyModifiers = 0;
    return item;
}

// A submenu header gets an empty selector, so only its children name commands.
SMenuItem Submenu(const char* p_szTitle, std::vector<SMenuItem> p_aItems)
{
    SMenuItem item = Item(p_szTitle, "");
    item.aSubmenu = std::move(p_aItems);
    return item;
}

}  // namespace

// The press does nothing; the menu is built and shown when the button is released.
void OrografView::RightMouseDown(const platform::SMouseEvent&) {}

void OrografView::RightMouseUp(const platform::SMouseEvent& p_event)
{
    // Building the list also updates the closest feature, so a right-click that shows no menu
    // still changes it.
    const std::vector<SMenuItem> aItems = MenuForEvent(p_event);
    if (aItems.empty())
        return;
    // The view's own menus are used first, and the window system's only when the view has none;
    // with neither, no menu appears.
    platform::IMenus* pMenus = m_env.pMenus;
    if (!pMenus)
        if (platform::IWindowSystem* pSystem = platform::WindowSystem())
            pMenus = &pSystem->Menus();
    if (!pMenus)
        return;
    // Without a host the menu pops up at a default-constructed screen point.
    const platform::SScreenPoint point = m_env.pHost ? m_env.pHost->ToScreen(p_event.point) : platform::SScreenPoint{};
    // Every item is enabled: no validator.
    if (const std::optional<SMenuItem> chosen = pMenus->PopUp(aItems, point, nullptr))
        DoContextCommand(*chosen);
}

void OrografView::DoContextCommand(const SMenuItem& p_item)
{
    // m_bContextCommand is true only while DoCommand runs for an item chosen from this menu, and
    // false again once it returns.
    m_bContextCommand = true;
    DoCommand(p_item);
    m_bContextCommand = false;
}

std::vector<SMenuItem> OrografView::MenuForEvent(const platform::SMouseEvent& p_event)
{
    HideToolTip();
    // The hit test runs only while user features are shown on screen; otherwise nClosest stays 0
    // and that 0 is passed to SetClosestFeature.
    int nClosest = 0;
    if (m_popt && m_popt->ShowUserFeaturesOnScreen()) {
        platform::CPoint2D pt = p_event.point;
        // In 3D the companion hit-tests the 3D picture; in 2D the viewport hit-tests the map.
        if (Is3DRunning())
            nClosest = m_companions.p3D->HitTest(pt);
        else if (m_pmvp)
            nClosest = static_cast<int>(m_pmvp->HitTest(pt));
    }
    SetClosestFeature(nClosest);
    // The closest feature is already set at this point, so a refused menu (while flying in 3D or
    // after a failed init) still updates it.
    if (Is3DFlying() || !m_bInitSucceeded)
        return {};
    return GetContextMenu(p_event);
}

std::vector<SMenuItem> OrografView::GetContextMenu(const platform::SMouseEvent& p_event)
{
    // The clicked map point is recorded on every right-click, whichever menu follows.
    m_gpointContext = MapPointAt(p_event.point);
    std::vector<SMenuItem> aItems;
    if (ModeContextMenu(aItems))
        return aItems;
    return NormalContextMenu();
}

// The modes are checked in a fixed order, and the first active one supplies the whole menu. For
// example, with both m_bJoining and m_bDrawing set, only the joining items appear. Returns false
// and leaves p_aItems untouched when no mode is active.
bool OrografView::ModeContextMenu(std::vector<SMenuItem>& p_aItems)
{
    CUserFeature* pClosest = m_pufClosest;
    // Photo presentation counts only when its dialog exists; otherwise the checks fall through to
    // the plain presentation mode and the modes after it.
    if (m_bPhotoPresentationMode && m_dlgPhotoPresentation) {
        p_aItems = {Item("Stop photos", "OnStopPresentingPhotos:")};
    } else if (m_bPresentationMode) {
        p_aItems = {Item("Stop presentation", "OnStopPresentingFeature:")};
    } else if (m_bMeasuringDistance) {
        p_aItems = {Item("Stop measuring", "OnStopDrawing:")};
    } else if (m_bJoining) {
        p_aItems = {Item("Stop joining", "OnStopJoining:")};
        // Lines join lines; a navigation route joins another navigation route.
        const bool bRoutes = pClosest && pClosest->IsNavigationRoute() && m_pufJoining &&
                             m_pufJoining->IsNavigationRoute();
        // A drawable line can always be joined to; a navigation route can be joined to only when
        // the feature being joined is also a navigation route.
        if (pClosest && (pClosest->CanDraw() || bRoutes))
            p_aItems.push_back(Item("Join to this", "OnJoinToThis:"));
    } else if (m_bDrawing) {
        p_aItems = {Item("Stop drawing", "OnStopDrawing:")};
    } else if (m_bMoving) {
        p_aItems = {Item("Move here", "OnMoveHere:"), Item("Move to coords", "OnMoveCoords:"),
                    Item("Stop moving", "OnMoveFeature:")};
    } else if (m_bBuildNavigationRouteInProgress) {
        p_aItems = {Item("Stop building nav route", "OnStopBuildingNavRoute:"),
                    Item("Add new point to nav route", "OnNewNavPoint:")};
        // A point feature offers adding the existing point, a nav route offers inserting a new
        // point, and any other feature gets only the two fixed items.
        if (pClosest && pClosest->IsPointFeature())
            p_aItems.push_back(Item("Add existing point to nav route", "OnAddToNavRoute:"));
        else if (pClosest && pClosest->IsNavigationRoute())
            p_aItems.push_back(Item("Insert new point in nav route", "OnInsertNewPointInNavRoute:"));
    } else {
        return false;
    }
    return true;
}

std::vector<SMenuItem> OrografView::NormalContextMenu()
{
    CUserFeature* pClosest = m_pufClosest;
    // strType is empty when nothing is under the pointer; every use of it below is guarded by
    // pClosest.
    const std::string strType = pClosest ? FeatureFriendlyType(pClosest->Type()) : "";
    const bool bLine = pClosest && pClosest->CanDraw();
    const bool bTrackOrRoute = pClosest && pClosest->IsTrackOrNavRoute();
    const bool bHasFeatures = m_pmtUserFeatures && m_pmtUserFeatures->Count() > 0;
    const bool bShown = m_popt && m_popt->ShowUserFeaturesOnScreen();
    const bool b3D = Is3DRunning();
    std::vector<SMenuItem> aMenu;

    if (bHasFeatures) {
        std::vector<SMenuItem> aExport;
        // The single-feature export items and their separator appear only with a feature under the
        // pointer; the nearby-feature items always follow.
        if (pClosest) {
            aExport.push_back(Item(strType + " to GPS", "OnOneFeatureExportToGPS:"));
            aExport.push_back(Item(strType + " to file", "OnOneFeatureExportToFile:"));
            aExport.push_back(Item("Email " + strType + " as GPX file", "OnOneFeatureEmailGpx:"));
            aExport.push_back(SMenuItem::Separator());
        }
        aExport.push_back(Item("Nearby features to GPS", "OnNearbyFeaturesExportToGPS:"));
        aExport.push_back(Item("Nearby features to file", "OnNearbyFeaturesExportToFile:"));
        aExport.push_back(Item("Email nearby features as GPX file", "OnNearbyFeaturesEmailGpx:"));
        aMenu.push_back(Submenu("Export", std::move(aExport)));
    }
    if (pClosest && pClosest->IsNavigationRoute()) {
        aMenu.push_back(SMenuItem::Separator());
        aMenu.push_back(Submenu("Nav route", {Item("Build", "OnBuildNavRoute:")}));
    }
    if (bLine) {
        aMenu.push_back(SMenuItem::Separator());
        // Drawing is offered only in 2D; Split and Track profile appear in both views.
        if (!b3D)
            aMenu.push_back(Item("Draw", "OnDraw:"));
        aMenu.push_back(Item("Split", "OnSplit:"));
        aMenu.push_back(Item("Track profile", "OnOneFeatureShowTrackProfile:"));
    }
    if (pClosest && pClosest->PhotoPaths()->Count() > 0)
        aMenu.push_back(Item("Show photos", "OnPhotos:"));
    if (pClosest && pClosest->Url() && *pClosest->Url())
        aMenu.push_back(Item("Url", "OnUrl:"));
    if (pClosest) {
        aMenu.push_back(SMenuItem::Separator());
        aMenu.push_back(Item("Delete " + strType, "OnDeleteUserFeature:"));
        aMenu.push_back(SMenuItem::Separator());
        // A nav route is tested first, so a nav route that can also be drawn still gets the nav
        // route properties.
        const char* szProperties = pClosest->IsNavigationRoute() ? "OnNavRouteFeatureProperties:"
                                   : bLine                       ? "OnTrackFeatureProperties:"
                                                                 : "OnPointFeatureProperties:";
        aMenu.push_back(Item(strType + " properties", szProperties));
        aMenu.push_back(SMenuItem::Separator());
    }
    if (!b3D)
        aMenu.push_back(Item("Measure distance", "OnMeasureDistance:"));
    // The map object submenu appears only when the source map is digital and its DigitalFormat is
    // 1.
    if (m_pmvp && m_pmvp->SourceMap()->Digital() && m_pmvp->SourceMap()->DigitalFormat() == 1)
        aMenu.push_back(Submenu("Map object", {Item("Create user feature", "OnMapObjectCreateUserFeature:"),
                                               Item("Info", "OnMapObjectInfo:")}));
    // With user features hidden, the menu ends with an item to show them, and the New and Advanced
    // submenus are left out.
    if (!bShown) {
        aMenu.push_back(Item("View user features on screen", "OnViewUserFeatures:"));
        return aMenu;
    }

    std::vector<SMenuItem> aNew = {Item("Point feature", "OnNewPointFeature:")};
    if (!b3D)
        aNew.push_back(Item("Track", "OnNewTrack:"));
    // A point feature under the pointer turns the plain nav route item into one started from that
    // point.
    if (pClosest && pClosest->IsPointFeature())
        aNew.push_back(Item("Nav route from point", "OnNewNavRouteHere:"));
    else
        aNew.push_back(Item("Nav route", "OnNewNavRoute:"));
    aMenu.push_back(Submenu("New", std::move(aNew)));

    std::vector<SMenuItem> aAdvanced;
    if (pClosest)
        aAdvanced.push_back(Item("Move", "OnMoveFeature:"));
    if (bTrackOrRoute)
        aAdvanced.push_back(Item("Join", "OnJoin:"));
    if (bLine) {
        CWorldPath* pPath = pClosest->Path();
        // Split at time gaps is offered unless TimeSequencing returns 1.
        if (pPath->TimeSequencing() != 1)
            aAdvanced.push_back(Item("Split at time gaps", "OnSplitAtTimeGaps:"));
        aAdvanced.push_back(Item("Convert to nav route", "OnConvertToNavRoute:"));
        if (pPath->CanSmooth())
            aAdvanced.push_back(Item("Remove excess track points", "OnSmoothTrack:"));
    }
    if (bTrackOrRoute) {
        aAdvanced.push_back(Item("Present", "OnPresentFeature:"));
        // The companion's current answer wins; without a companion the cached m_bCanDo3D decides.
        // While 3D already runs the title is just "Fly".
        const bool bCanDo3D = m_companions.p3D ? m_companions.p3D->CanDo3D() : m_bCanDo3D;
        if (bCanDo3D)
            aAdvanced.push_back(Item(b3D ? "Fly" : "Fly 3D", "OnFly3D:"));
    }
    if (bHasFeatures)
        aAdvanced.push_back(Item("Manage nearby features", "OnNearbyFeaturesManage:"));
    // Advanced is always added, even when none of the conditions above put an item in it.
    aMenu.push_back(Submenu("Advanced", std::move(aAdvanced)));
    return aMenu;
}

void OrografView::SetJoiningFeature(CUserFeature* p_pFeature)
{
    // The new feature is AddRef'd before the old one is released, so passing the feature already
    // held cannot drop its last reference in between. Passing null leaves joining mode.
    if (p_pFeature)
        p_pFeature->AddRef();
    ReleaseFeature(m_pufJoining);
    m_pufJoining = p_pFeature;
    SetModeFlag(m_bJoining, p_pFeature != nullptr);
}

void OrografView::RegisterContextCommands(CommandMap& p_map)
{
    // Only these two selectors are registered here; every other selector in the context menus
    // resolves through the rest of the command map.
    p_map["OnMapObjectInfo:"] = [this](const SMenuItem&) { OnMapObjectInfo(); };
    p_map["OnMapObjectCreateUserFeature:"] = [this](const SMenuItem&) { OnMapObjectCreateUserFeature(); };
}
