// The main view's menus and toolbar: the installed series in "Map", the zoom
// steps of the series heading "View", zooming and switching series, and the
// validation of every menu item (enabled, title, check mark), which limits
// the menus to navigation and viewing while a long interactive mode runs.

#include "app/OrografView.h"

#include "app/ProgressDialog.h"
#include "display/BaseOrografViewPort.h"
#include "features/OrografDatabaseManager.h"
#include "features/OrografObjectManager.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/FilePrimitives.h"
#include "foundation/MemoryTable.h"
#include "foundation/Options.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <array>
#include <optional>
#include <memory>
#include <utility>

namespace {

constexpr const char* kScalingFriendlyName[] = {"2",  "5",  "10",  "15",  "20",  "33",  "50",  "75",
                                                "100", "150", "200", "300", "400", "600", "800", "1200"};

// Keeping the ground scale: steps 1 to 6 below these percentages, 7 above.
constexpr std::pair<double, int> kaScaleBounds[] = {{62, 1}, {87, 2}, {125, 3}, {175, 4}, {250, 5}, {350, 6}};

// The actions a limited mode leaves usable.
constexpr std::array<const char*, 13> kLimitedActions = {
    "OnZoomIn:",         "OnZoomOut:",           "OnSearchBack:",  "OnSearchForward:", "OnSearchPlace:",
    "OnSearchRoad:",     "OnSearchAddress:",     "OnSearchUserFeature:", "OnViewLegend:", "OnZoom:",
    "OnViewOverView:",   "OnViewUserFeatures:",  "OnViewHiddenUserFeatures:",
};

// Builds a leaf menu item from a title, the selector string that ValidateMenuItem and DoCommand
// dispatch on, an integer tag (0 unless given) and a key equivalent (empty unless given).
platform::SMenuItem Item(const char* p_szTitle, const char* p_szSelector, int p_nTag = 0, const char* p_szKey = "")
{
    platform::SMenuItem item;
    item.strTitle = p_szTitle;
    item.strSelector = p_szSelector;
    item.nTag = p_nTag;
    item.strKey = p_szKey;
    return item;
}

// A submenu is an item with an empty selector whose aSubmenu holds its children; the vector is
// taken by value and moved in.
platform::SMenuItem Menu(const char* p_szTitle, std::vector<platform::SMenuItem> p_aItems)
{
    platform::SMenuItem menu = Item(p_szTitle, "");
    menu.aSubmenu = std::move(p_aItems);
    return menu;
}

// GetResourcePath's result is owned here and freed on return; a null path gives false. The name is
// appended as it is, so it must start with the separator, as the "/Places.dat" style arguments do.
bool ResourceExists(const char* p_szName)
{
    std::unique_ptr<CAsciiString> pstrResources(GetResourcePath());
    return pstrResources && FileExists(*pstrResources + p_szName);
}

}  // namespace

// Builds a fresh tree on each call. "Map" starts empty and is filled by SetupMapMenu;
// SetupViewMenu calls this again to copy the non-zoom "View" items, so items added to "View" here
// appear there too.
std::vector<platform::SMenuItem> OrografView::MainMenu()
{
    return {
        Menu("File", {Item("Import...", "OnImportFromXMLFile:"),
                      // [receiver transfers: import and live capture]
                      Item("Import from GPS...", "OnUserFeaturesImportFromGPS:"),
                      Item("Capture GPS Track", "OnCaptureCaptureTrack:"),
                      Item("Capture GPS Point by Averaging", "OnCaptureCapturePointByAveraging:"),
                      Item("Track GPS Position", "OnCaptureTrackPosition:"),
                      Item("Backup All Features...", "OnBackupAllFeatures:"),
                      platform::SMenuItem::Separator(), Item("Manage Features...", "OnManageUserFeatures:"),
                      Item("E-mail Nearby Features...", "OnNearbyFeaturesEmailGpx:"),
                      Item("Export Nearby Features...", "OnNearbyFeaturesExportToFile:"),
                      Item("Manage Nearby Features...", "OnNearbyFeaturesManage:"),
                      Item("Compact Database", "OnCompactDatabase:"), platform::SMenuItem::Separator(),
                      Item("Print...", "OnPrintMap:", 0, "p"), Item("Print Preview", "OnPrintMapPreview:"),
                      Item("Print Navigator", "OnPrintMapPreviewNavigator:"),
                      Item("Save Map as PDF...", "OnSaveMap:"), Item("E-mail Map...", "OnEmailMap:"),
                      Item("Print Legend...", "OnPrintLegend:"), platform::SMenuItem::Separator(),
                      Item("Manage Map Images...", "OnManageMapImages:"), Item("Options...", "OnEditOptions:"),
                      Item("Quit", "OnQuit:", 0, "q")}),
        Menu("Edit", {Item("Undo", "OnEditUndo:", 0, "z"), Item("Redo", "OnEditRedo:", 0, "Z")}),
        Menu("Map", {}),
        // The zoom steps of the series go first (SetupViewMenu).
        Menu("View", {Item("Zoom in", "OnZoomIn:", 0, "="), Item("Zoom out", "OnZoomOut:", 0, "-"),
                      platform::SMenuItem::Separator(), Item("Overview", "OnViewOverView:"),
                      Item("User features", "OnViewUserFeatures:"),
                      Item("Hidden user features", "OnViewHiddenUserFeatures:"),
                      Item("Description on Pop-ups", "OnViewDescriptionOnPopups:"),
                      Item("Dubious Track Spacing", "OnViewDubiousTrackSpacing:"), platform::SMenuItem::Separator(),
                      Item("3D", "OnView3D:"), Item("Legend", "OnViewLegend:")}),
        Menu("Search", {Item("Back", "OnSearchBack:", 0, "["), Item("Forward", "OnSearchForward:", 0, "]"),
                        platform::SMenuItem::Separator(), Item("Place...", "OnSearchPlace:"),
                        Item("Road...", "OnSearchRoad:"), Item("Street Address...", "OnSearchAddress:"),
                        Item("User Feature...", "OnSearchUserFeature:"), Item("Coordinates...", "OnSearchCoords:")}),
        Menu("Help", {Item("Orograf Help", "OnHelp:"), platform::SMenuItem::Separator(),
                      Item("Supported GPS Units...", "OnShowSupportedGPS:"), Item("About GPS...", "OnHelpAboutGPS:")}),
    };
}

// Returns "Zoom " plus the friendly name and "%" for a step in the saved range, and an empty
// string outside it; SetupViewMenu skips steps that give the empty string, and IsZoomMenuItem
// compares titles against these strings.
std::string OrografView::ZoomMenuItemText(int p_nStep)
{
    // The bounds check guards the index into kScalingFriendlyName, which is step minus
    // kMinSavedScaling; the array's 16 entries must cover the whole saved range, since the index
    // is not checked against the array's size.
    if (p_nStep < kMinSavedScaling || p_nStep > kMaxSavedScaling)
        return {};
    // For example, the step kMinSavedScaling + 8 reads the ninth entry, "100", giving "Zoom 100%".
    return std::string("Zoom ") + kScalingFriendlyName[p_nStep - kMinSavedScaling] + "%";
}

// Matches by title only, comparing against the text of every saved step, so any item whose title
// equals one of those strings counts as a zoom step.
bool OrografView::IsZoomMenuItem(const platform::SMenuItem& p_item)
{
    for (int n = kMinSavedScaling; n <= kMaxSavedScaling; ++n)
        if (p_item.strTitle == ZoomMenuItemText(n))
            return true;
    return false;
}

// Does nothing without a window system or a series list. A series that SeriesUsable rejects gets
// no item.
void OrografView::SetupMapMenu()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pasmap)
        return;
    // Items keep the index of their series in the full list: tags may have gaps.
    std::vector<platform::SMenuItem> aItems;
    for (int i = 0; i < m_pasmap->GetSize(); ++i)
        if (SeriesUsable(m_pasmap->GetAt(i)))
            aItems.push_back(Item(m_pasmap->GetAt(i)->SeriesName(), "OnMap:", i));
    pSystem->Menus().SetSubmenu("Map", aItems);
}

// Rebuilds "View" as the current series' steps from MinScale to MaxScale, keeping only those with
// a friendly name, followed by the MainMenu "View" items other than zoom steps.
void OrografView::SetupViewMenu()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pmvp)
        return;
    std::vector<platform::SMenuItem> aItems;
    CSourceMap* pSeries = m_pmvp->SourceMap();
    for (int n = pSeries->MinScale(); n <= pSeries->MaxScale(); ++n)
        if (!ZoomMenuItemText(n).empty())
            aItems.push_back(Item(ZoomMenuItemText(n).c_str(), "OnZoom:", n));
    for (const platform::SMenuItem& menu : MainMenu())
        if (menu.strTitle == "View")
            for (const platform::SMenuItem& item : menu.aSubmenu)
                if (!IsZoomMenuItem(item))
                    aItems.push_back(item);
    pSystem->Menus().SetSubmenu("View", aItems);
}

// The toolbar is validated even when there is no window system.
void OrografView::ValidateMenus()
{
    ValidateToolbar();
    if (platform::IWindowSystem* pSystem = platform::WindowSystem())
        pSystem->Menus().Validate();
}

// ---------------------------------------------------------------- zooming

void OrografView::Zoom(int p_nStep)
{
    // Without a viewport nothing changes, not even m_scCurrent.
    if (!m_pmvp)
        return;
    // The feature under the tip moves away from it; the next move of the
    // pointer finds what is under it then.
    HideToolTip();
    {
        std::optional<CScopedProgress> progress;
        // A progress window appears only when the step really changes and the series is
        // SQLite-based. Because of the enclosing braces, it lasts through SetScale and the
        // invalidation only.
        if (p_nStep != m_scCurrent && m_pmvp->SourceMap()->IsSQLite())
            progress.emplace(m_env.pWindow ? m_env.pWindow->Window() : nullptr, "Zooming map", false, &m_dlgProgress);
        // The centre of the view stays where it is.
        m_scCurrent = p_nStep;
        m_pmvp->SetScale(static_cast<EScaling>(p_nStep), false);
        if (m_env.pHost)
            m_env.pHost->InvalidateAll();
    }
    // The print navigator follows the new step, and the preview is rebuilt only after
    // ReloadViewPortFeatures so that it includes the features loaded at that step.
    if (m_companions.pPrint && m_companions.pPrint->NavigatorOpen())
        m_companions.pPrint->SetNavigatorScale(p_nStep);
    ReloadViewPortFeatures();
    if (m_companions.pPrint && m_companions.pPrint->PreviewOpen())
        m_companions.pPrint->RebuildPreview();
    FollowMouse();
    // The wheel zooms outside any command.
    ValidateToolbar();
}

// At MaxScale, Zoom is still called with the same step; it then skips the progress window but
// still redraws and reloads features.
void OrografView::OnZoomIn()
{
    if (m_pmvp)
        Zoom(m_scCurrent < m_pmvp->SourceMap()->MaxScale() ? m_scCurrent + 1 : m_scCurrent);
}

// Mirrors OnZoomIn: at MinScale the step stays the same, and Zoom still runs.
void OrografView::OnZoomOut()
{
    if (m_pmvp)
        Zoom(m_pmvp->SourceMap()->MinScale() < m_scCurrent ? m_scCurrent - 1 : m_scCurrent);
}

// Maps the current percentage times p_dRatio onto a step. It neither redraws nor reloads features,
// and it does not clamp to the series' MaxScale; OnMap clamps and rebuilds the view afterwards.
void OrografView::ChangeScale(double p_dRatio)
{
    if (!m_pmvp)
        return;
    const double p = m_pmvp->ScalePercent() * p_dRatio;
    const int nMinLeft = m_pmvp->SourceMap()->MinScale();
    // 7 is kept when the loop finds no bound above p, that is, for p of 350 or more.
    int nStep = 7;
    // Steps -2 and -1 are chosen only if the series offers them. For example, p = 25 gives -1 when
    // MinScale is -1 or less; otherwise it falls to the next test and gives 0.
    if (p <= 18 && nMinLeft <= -2) {
        nStep = -2;
    } else if (p <= 30 && nMinLeft <= -1) {
        nStep = -1;
    } else if (p <= 41) {
        nStep = 0;
    } else {
        // The first step whose bound (excluded) lies above p.
        for (const auto& [dBelow, n] : kaScaleBounds)
            if (p < dBelow) {
                // For example, p = 90 passes the bounds 62 and 87, stops at 125 and gives step 3.
                nStep = n;
                break;
            }
    }
    m_scCurrent = nStep;
    m_pmvp->SetScale(static_cast<EScaling>(nStep), false);
    if (m_companions.pPrint && m_companions.pPrint->NavigatorOpen())
        m_companions.pPrint->SetNavigatorScale(nStep);
}

// Switches to the series whose index is p_nTag, keeping the step according to the user's scale
// method and rebuilding the view.
void OrografView::OnMap(int p_nTag)
{
    CAsciiString strClass;
    if (m_pmvp) {
        // The state of the series being left is saved before the tag is checked, so an invalid tag
        // or the same series still saves the scaling and position.
        SaveScaling(m_pmvp->SourceMap()->SeriesDirectory());
        SaveCurrentPosition();
        strClass = m_pmvp->SourceMap()->Class();
    }
    if (!m_pasmap || p_nTag < 0 || p_nTag >= m_pasmap->GetSize())
        return;
    CSourceMap* pNew = m_pasmap->GetAt(p_nTag);
    // Choosing the series already shown, by case-insensitive name, changes nothing further.
    if (!SeriesUsable(pNew) || CAsciiString(pNew->SeriesName()).CompareNoCase(CurrentMapName()) == 0)
        return;
    *m_pstrCurrentMap = pNew->SeriesName();
    switch (m_popt->ScaleMethod()) {
    case eScaleKeepRealScale:
        // The ratio is new real scale over old. For example, moving from 1:25000 to 1:50000 at 100
        // % gives ratio 2 and p = 200, which gives step 5. An old real scale of 0 skips the change
        // and keeps the step.
        if (m_pmvp && m_pmvp->SourceMap()->RealScale() != 0)
            ChangeScale(static_cast<double>(pNew->RealScale()) / m_pmvp->SourceMap()->RealScale());
        break;
    case eScaleUserScaling:
        m_scCurrent = m_popt->UserScaling();
        if (m_pmvp)
            m_pmvp->SetScale(static_cast<EScaling>(m_scCurrent), false);
        break;
    case eScaleSavedPerSeries:
        m_scCurrent = GetSavedScaling(pNew->SeriesDirectory());
        if (m_pmvp)
            m_pmvp->SetScale(static_cast<EScaling>(m_scCurrent), false);
        break;
    // Any other method keeps m_scCurrent as it was; the clamp below still applies.
    default:
        break;
    }
    // The new series is shown only at the steps its table offers: a step
    // kept from the series left (or saved, or chosen) beyond them becomes
    // the nearest it offers (the smallest, should a table's smallest lie
    // above its largest).
    m_scCurrent =
        std::max(static_cast<int>(pNew->MinScale()), std::min(m_scCurrent, static_cast<int>(pNew->MaxScale())));
    // The series list is rebuilt below: keep what is needed of the new one.
    const CAsciiString strNewClass(pNew->Class());
    // Copied because PartialCleanup can release the series object.
    const CAsciiString strNewDirectory(pNew->SeriesDirectory());
    SaveData();
    // The clamped step is saved for the new series' directory as well as the old one's.
    SaveScaling(strNewDirectory);
    // The position history is reset only when the series class changes, compared
    // case-insensitively, so moving between series of the same class keeps Back and Forward.
    if (strNewClass.CompareNoCase(strClass) != 0)
        InitPositionStacks();
    // Cleanup comes before InitialUpdate, which builds the view on the new series; pointer
    // readout, legend and menus are then brought up to date in that order.
    PartialCleanup();
    InitialUpdate();
    FollowMouse();
    LegendFollowsSeries();
    ValidateMenus();
}

// ---------------------------------------------------------------- validation

bool OrografView::LimitedMenuAllowed() const
{
    // True while any of six long modes runs; ValidateMenuItem then disables every item whose
    // selector is not in kLimitedActions.
    return m_bLiveCaptureInProgress || m_bPresentationMode || m_bPhotoPresentationMode || m_bDrawing || m_bMoving ||
           m_bBuildNavigationRouteInProgress;
}

// Exact, case-sensitive match against the 13 selectors of kLimitedActions.
bool OrografView::IsLimitedMenuItem(const std::string& p_strSelector)
{
    for (const char* sz : kLimitedActions)
        if (p_strSelector == sz)
            return true;
    return false;
}

// False during live capture, or while the 3D view is running and flying.
bool OrografView::GeneralMenuEnabled() const
{
    return !m_bLiveCaptureInProgress && !(m_companions.p3D && m_companions.p3D->Running() && m_companions.p3D->Flying());
}

// True when a map printer name is set. Otherwise, including when m_popt is null, it shows the
// alert and returns false.
bool OrografView::PrintingAllowed()
{
    if (m_popt && !CAsciiString(m_popt->MapPrinterName()).IsEmpty())
        return true;
    // The place the printer is chosen in this program: the Options dialog's
    // Printing tab, opened from the File menu.
    ShowAlert("Error", "You need to set up the printer first via File > Options (Printing)");
    return false;
}

// Every mode change goes through here, so the menus reflect the new mode at once.
void OrografView::SetModeFlag(bool& p_bFlag, bool p_b)
{
    p_bFlag = p_b;
    ValidateMenus();
}

// Returns whether the item is enabled and rewrites its title, key and check mark in place.
// Per-selector enabling comes first, then dialogs that are not wired in switch items off, then
// check marks are set, and the limited-mode rule is applied last.
bool OrografView::ValidateMenuItem(platform::SMenuItem& p_item)
{
    const std::string& a = p_item.strSelector;
    // Quit is enabled in every state and mode.
    if (a == "OnQuit:")
        return true;
    // Before start-up succeeds, only Options and, if its dialog is wired in, Manage Map Images
    // stay enabled; no check marks or titles are touched.
    if (!m_bInitSucceeded)
        return (a == "OnManageMapImages:" && m_featureDialogs.newManageMapImages) || a == "OnEditOptions:";
    const bool b3DRunning = m_companions.p3D && m_companions.p3D->Running();
    const bool bHasFeatures = m_pmtUserFeatures && m_pmtUserFeatures->Count() > 0;
    CSourceMap* pSeries = m_pmvp ? m_pmvp->SourceMap() : nullptr;
    bool bEnabled = true;
    if (a == "OnZoomIn:") {
        // Zoom in and out are disabled at the series' ends and when no series is shown.
        bEnabled = pSeries && m_scCurrent != pSeries->MaxScale();
    } else if (a == "OnZoomOut:") {
        bEnabled = pSeries && m_scCurrent != pSeries->MinScale();
    } else if (a == "OnSearchBack:") {
        bEnabled = CanGoBack();
    } else if (a == "OnSearchForward:") {
        bEnabled = m_pwpathForwardStack && m_pwpathForwardStack->Count() > 0;
    } else if (a == "OnEditUndo:" || a == "OnEditRedo:") {
        const bool bUndo = a == "OnEditUndo:";
        CUndoStack* pStack = bUndo ? m_pauiUndoStack : m_pauiRedoStack;
        const std::string strVerb = bUndo ? "Undo" : "Redo";
        bEnabled = pStack && pStack->Count() > 0;
        // The title is "Undo" or "Redo" followed by the top entry's UndoMenuText, and the bare
        // verb when the stack is empty or missing.
        p_item.strTitle = bEnabled ? strVerb + " " + pStack->Peek()->UndoMenuText() : strVerb;
        // The key is set again on each validation.
        p_item.strKey = bUndo ? "z" : "Z";
    } else if (a == "OnView3D:") {
        // With a 3D companion present, its CanDo3D decides; without one, m_bCanDo3D does.
        bEnabled = m_companions.p3D ? m_companions.p3D->CanDo3D() : m_bCanDo3D;
        // The same item starts and leaves 3D, so its title shows the mode it would switch to.
        p_item.strTitle = b3DRunning ? "Normal" : "3D";
    } else if (a == "OnStopDrawing:") {
        bEnabled = m_bDrawing;
    } else if (a == "OnSearchPlace:") {
        bEnabled = ResourceExists("/Places.dat");
    } else if (a == "OnSearchRoad:") {
        bEnabled = ResourceExists("/Roads.dat");
    } else if (a == "OnSearchAddress:") {
        bEnabled = ResourceExists("/Addresses.dat");
    } else if (a == "OnViewLegend:") {
        // An open window can always be closed from the menu, whatever the
        // series now shown.
        bEnabled = m_pdlgLegend || (CurrentLegendSeries() != nullptr && m_featureDialogs.newLegend);
    } else if (a == "OnPrintLegend:") {
        // Printing the legend depends only on its dialog being wired in.
        bEnabled = static_cast<bool>(m_featureDialogs.printLegend);
    } else if (a == "OnSearchUserFeature:" || a == "OnManageUserFeatures:" || a == "OnBackupAllFeatures:" ||
               a == "OnViewDubiousTrackSpacing:" || a == "OnViewDescriptionOnPopups:") {
        // These commands need at least one user feature in m_pmtUserFeatures.
        bEnabled = bHasFeatures;
    } else if (a == "OnMap:") {
        // Switching series is disabled while the 3D view is running.
        bEnabled = !b3DRunning;
    } else if (a == "OnCompactDatabase:") {
        // Compacting needs the object manager, its store and the store's database.
        bEnabled = m_pom && m_pom->Store() && m_pom->Store()->Database();
    } else if (a == "OnNearbyFeaturesEmailGpx:" || a == "OnNearbyFeaturesExportToFile:" ||
               a == "OnNearbyFeaturesManage:") {
        bEnabled = bHasFeatures;
    } else if (a == "OnOneFeatureExportToFile:" || a == "OnOneFeatureEmailGpx:") {
        // The single-feature commands act on the feature under the pointer, m_pufClosest.
        bEnabled = m_pufClosest != nullptr;
    } else if (a == "OnOneFeatureShowTrackProfile:") {
        // Showing a track profile also needs that feature to pass CanDraw.
        bEnabled = m_pufClosest && m_pufClosest->CanDraw();
    }
    // A command whose dialog was not wired in (a view tested without the
    // dialogs library) stays disabled rather than read a file or ask a
    // question and then do nothing.
    if (((a == "OnImportFromXMLFile:" || a == "OnUserFeaturesImportFromGPS:") && !m_featureDialogs.newImport) ||
        ((a == "OnManageUserFeatures:" || a == "OnNearbyFeaturesManage:") && !m_featureDialogs.newManage) ||
        (a.starts_with("OnNearbyFeatures") && !m_featureDialogs.newProximity))
        bEnabled = false;
    // The search dialogs are checked the same way; Road search uses the place search's dialog.
    if (((a == "OnSearchPlace:" || a == "OnSearchRoad:" || a == "OnSearchUserFeature:") && !m_featureDialogs.newSearch) ||
        (a == "OnSearchAddress:" && !m_featureDialogs.newAddressSearch) ||
        (a == "OnSearchCoords:" && !m_featureDialogs.newCoordSearch))
        bEnabled = false;
    // About GPS needs GPSServices rather than a dialog.
    if ((a == "OnShowSupportedGPS:" && !m_featureDialogs.newSupportedGPS) || (a == "OnHelpAboutGPS:" && !GPSServices()))
        bEnabled = false;

    // Any item not named below loses its check mark.
    bool bChecked = false;
    if (a == "OnZoom:")
        bChecked = p_item.nTag == m_scCurrent;
    else if (a == "OnMap:")
        bChecked = m_pasmap && p_item.nTag >= 0 && p_item.nTag < m_pasmap->GetSize() &&
                   CAsciiString(m_pasmap->GetAt(p_item.nTag)->SeriesName()).CompareNoCase(CurrentMapName()) == 0;
    else if (a == "OnViewOverView:")
        bChecked = m_pdlgOverView != nullptr;
    else if (a == "OnViewUserFeatures:")
        bChecked = m_popt && m_popt->ShowUserFeaturesOnScreen();
    else if (a == "OnViewHiddenUserFeatures:")
        bChecked = m_bViewHiddenFeatures;
    else if (a == "OnViewUserFeaturesOnPrintout:")
        bChecked = m_popt && m_popt->ShowUserFeaturesOnPrintout();
    else if (a == "OnViewLegend:")
        bChecked = m_pdlgLegend != nullptr;
    else if (a == "OnViewDescriptionOnPopups:")
        bChecked = m_popt && m_popt->ShowDescriptionOnPopups();
    else if (a == "OnViewDubiousTrackSpacing:")
        bChecked = m_popt && m_popt->ShowDubiousSpacing();
    // The check mark is set even on items that the limited mode disables next.
    p_item.bChecked = bChecked;

    // In a limited mode, every item outside kLimitedActions is disabled whatever the tests above
    // gave.
    if (LimitedMenuAllowed() && !IsLimitedMenuItem(a))
        return false;
    return bEnabled;
}

// Runs the command named by the item's selector. Selectors without a branch are looked up in
// m_mapCommands, and an unknown selector does nothing apart from the readout and menu update
// below.
void OrografView::DoCommand(const platform::SMenuItem& p_item)
{
    const std::string& a = p_item.strSelector;
    // Quit needs a quit callback and the user's consent to drop features held in memory; it
    // returns without updating the readout or the menus.
    if (a == "OnQuit:") {
        if (m_fnQuit && ConfirmDroppingMemoryFeatures())
            m_fnQuit();
        return;
    }
    // A command that chose the place the status bar describes (a search's
    // Goto) keeps it, and a move through the history leaves the bar as it
    // was; after any other the bar follows the pointer.
    const CProjectedPoint ptDescribed = m_gpointLastMouse;
    // Back and Forward are tested by selector because a move through the history may also leave
    // m_gpointLastMouse unchanged.
    const bool bThroughHistory = a == "OnSearchBack:" || a == "OnSearchForward:";
    if (a == "OnHelp:")
        OnHelp();
    else if (a == "OnEditOptions:")
        OnEditOptions();
    else if (a == "OnViewDescriptionOnPopups:")
        OnViewDescriptionOnPopups();
    else if (a == "OnViewDubiousTrackSpacing:")
        OnViewDubiousTrackSpacing();
    else if (a == "OnViewOverView:")
        OnViewOverView();
    else if (a == "OnEditUndo:")
        OnEditUndo();
    else if (a == "OnEditRedo:")
        OnEditRedo();
    else if (a == "OnZoomIn:")
        OnZoomIn();
    else if (a == "OnZoomOut:")
        OnZoomOut();
    else if (a == "OnZoom:")
        Zoom(p_item.nTag);
    else if (a == "OnMap:")
        OnMap(p_item.nTag);
    else if (a == "OnImportFromXMLFile:")
        OnImportFromXMLFile();
    else if (a == "OnBackupAllFeatures:")
        OnBackupAllFeatures();
    else if (a == "OnManageUserFeatures:")
        OnManageUserFeatures();
    else if (a == "OnOneFeatureExportToFile:")
        OnOneFeatureExportToFile();
    else if (a == "OnOneFeatureEmailGpx:")
        OnOneFeatureEmailGpx();
    else if (a == "OnOneFeatureShowTrackProfile:")
        OnOneFeatureShowTrackProfile();
    else if (a == "OnNearbyFeaturesEmailGpx:")
        OnNearbyFeaturesEmailGpx();
    else if (a == "OnNearbyFeaturesExportToFile:")
        OnNearbyFeaturesExportToFile();
    else if (a == "OnNearbyFeaturesManage:")
        OnNearbyFeaturesManage();
    else if (auto it = m_mapCommands.find(a); it != m_mapCommands.end())
        it->second(p_item);
    // A command that moved m_gpointLastMouse keeps the place it set; otherwise the readout is
    // refreshed for the pointer.
    if (m_gpointLastMouse == ptDescribed && !bThroughHistory)
        FollowMouse();
    // Menus are revalidated after every command except Quit.
    ValidateMenus();
}

// True only with a 3D companion that reports Running.
bool OrografView::Is3DRunning() const
{
    return m_companions.p3D && m_companions.p3D->Running();
}

bool OrografView::Is3DFlying() const
{
    return Is3DRunning() && m_companions.p3D->Flying();
}
