// The window's toolbar: its items for the view's mode, their pictures, and
// their enabled states and labels, refreshed after every command, mode
// change, move through the history, zoom and 3D switch.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"
#include "foundation/AsciiString.h"
#include "foundation/Options.h"
#include "foundation/SystemUtilities.h"
#include "geodesy/WorldPath.h"
#include "mapdata/SourceMap.h"

#include <memory>

namespace {

// The selector of the "Stop presentation" item; ValidateToolbarItem compares against it so this
// item stays enabled during a 3D flight.
constexpr const char* kCancelOperation = "cancelOperation:";
// ValidateToolbarItem sets the "OnView3D:" item's label to this or kViewNormalLabel, depending on
// whether 3D is running.
constexpr const char* kView3DLabel = "View 3D";
constexpr const char* kViewNormalLabel = "View normal";

// When an item is present besides always.
enum class EPresent { kAlways, kDrawing, kBuildingRoute, kMoving, kPresenting };

// Static description of one item; ToolbarItems turns each entry into a platform::SToolbarItem.
struct STool {
    const char* szIdentifier;
    const char* szSelector;
    // A picture of the resources folder.
    const char* szImage;
    // Any value but kAlways makes the item appear only while the matching mode flag of the view is
    // set.
    EPresent ePresent;
    // The way out of the mode: on the bar however narrow the window.
    bool bEndsMode = false;
};

// The orientation items offer the other orientation, with its picture.
constexpr STool kLandscapeItem = {"Landscape", "OnToggleLandscape:", "Portrait.png", EPresent::kAlways};
constexpr STool kPortraitItem = {"Portrait", "OnToggleLandscape:", "Landscape.png", EPresent::kAlways};

// In toolbar order; the orientation item goes after "Print preview".
constexpr STool kaTools[] = {
    {"Print", "OnPrintMap:", "Print.png", EPresent::kAlways},
    {"Print preview", "OnPrintMapPreview:", "PrintPreview.png", EPresent::kAlways},
    {"Back", "OnSearchBack:", "Back.png", EPresent::kAlways},
    {"Forward", "OnSearchForward:", "Forward.png", EPresent::kAlways},
    {"Zoom out", "OnZoomOut:", "ScaleOut.png", EPresent::kAlways},
    {"Zoom in", "OnZoomIn:", "ScaleIn.png", EPresent::kAlways},
    {"Pencil", "OnDrawPencil:", "Pencil.png", EPresent::kDrawing},
    {"Eraser", "OnDrawEraser:", "eraser.png", EPresent::kDrawing},
    {"Nudge", "OnDrawNudge:", "nudge.png", EPresent::kDrawing},
    {"Line", "OnDrawLine:", "Line.png", EPresent::kDrawing},
    {"Big nudge", "OnDrawBigNudge:", "bignudge.png", EPresent::kDrawing},
    {"Stop drawing", "OnStopDrawing:", "StopDrawing.png", EPresent::kDrawing, true},
    {"Stop building nav route", "OnStopBuildingNavRoute:", "StopDrawing.png", EPresent::kBuildingRoute, true},
    {"Stop moving", "OnMoveFeature:", "StopDrawing.png", EPresent::kMoving, true},
    {"Stop presentation", kCancelOperation, "StopDrawing.png", EPresent::kPresenting, true},
    // The picture named "3D".
    {"View 3D", "OnView3D:", "3D.png", EPresent::kAlways},
};

}  // namespace

// Builds the bar in kaTools order, dropping items whose mode is off, and inserts the orientation
// item after "Print preview". For example, while drawing only, it yields 14 items: 7 always
// present, counting the orientation item, then the 6 drawing items, then "View 3D".
std::vector<platform::SToolbarItem> OrografView::ToolbarItems()
{
    std::unique_ptr<CAsciiString> pstrResources(GetResourcePath());
    // Without a resource path the folder is empty, so each picture path becomes "/" followed by
    // the file name.
    const std::string strFolder = pstrResources ? static_cast<const char*>(*pstrResources) : "";
    // Returns the mode flag for a mode-bound item; kAlways leaves the switch and yields true.
    auto Present = [this](EPresent p_e) {
        switch (p_e) {
        case EPresent::kDrawing:
            return m_bDrawing;
        case EPresent::kBuildingRoute:
            return m_bBuildNavigationRouteInProgress;
        case EPresent::kMoving:
            return m_bMoving;
        case EPresent::kPresenting:
            return m_bPresentationMode;
        case EPresent::kAlways:
            break;
        }
        return true;
    };
    std::vector<platform::SToolbarItem> aItems;
    auto Add = [&](const STool& p_tool) {
        if (!Present(p_tool.ePresent))
            return;
        platform::SToolbarItem item;
        item.strIdentifier = p_tool.szIdentifier;
        // The label starts as the identifier; ValidateToolbarItem may replace it, as for the 3D
        // item.
        item.strLabel = p_tool.szIdentifier;
        item.strSelector = p_tool.szSelector;
        item.strImage = strFolder + "/" + p_tool.szImage;
        item.bKeepInSight = p_tool.bEndsMode;
        // This runs last because it reads the selector and may rewrite the label set above.
        item.bEnabled = ValidateToolbarItem(item);
        aItems.push_back(std::move(item));
    };
    for (const STool& tool : kaTools) {
        Add(tool);
        // Matched by identifier, so the orientation item always follows "Print preview" and takes
        // its mode check from kAlways.
        if (std::string(tool.szIdentifier) == "Print preview")
            Add(CurrentOrientation() ? kPortraitItem : kLandscapeItem);
    }
    return aItems;
}

// Returns whether the item is enabled. The 3D label is set before any early return, so a disabled
// item still shows the right text.
bool OrografView::ValidateToolbarItem(platform::SToolbarItem& p_item)
{
    const std::string& a = p_item.strSelector;
    if (a == "OnView3D:")
        p_item.strLabel = Is3DRunning() ? kViewNormalLabel : kView3DLabel;
    // Until initialization has succeeded, every item is disabled.
    if (!m_bInitSucceeded)
        return false;
    // A flight ends only through the stop item (or Escape).
    if (Is3DFlying() && a != kCancelOperation)
        return false;
    CSourceMap* pSeries = m_pmvp ? m_pmvp->SourceMap() : nullptr;
    if (a == "OnSearchBack:") {
        // Also records the state Back was last shown in.
        m_bBackShownEnabled = CanGoBack();
        return m_bBackShownEnabled;
    }
    if (a == "OnSearchForward:")
        return m_pwpathForwardStack && m_pwpathForwardStack->Count() > 0;
    // Zoom in is disabled at the series' maximum scale, and zoom out at its minimum; without a
    // source map both are disabled.
    if (a == "OnZoomIn:")
        return pSeries && m_scCurrent != pSeries->MaxScale();
    if (a == "OnZoomOut:")
        return pSeries && m_scCurrent != pSeries->MinScale();
    // A 3D companion, when present, decides; otherwise the view's own flag does.
    if (a == "OnView3D:")
        return m_companions.p3D ? m_companions.p3D->CanDo3D() : m_bCanDo3D;
    return true;
}

void OrografView::CreateToolBar()
{
    // Replaces every item; nothing happens without a toolbar.
    if (m_env.pToolbar)
        m_env.pToolbar->SetItems(ToolbarItems(), this);
}

void OrografView::ValidateToolbar()
{
    if (!m_env.pToolbar)
        return;
    // Rebuilds the items only when their identifiers differ from the bar's; otherwise it just
    // refreshes their enabled states and labels.
    std::vector<platform::SToolbarItem> aItems = ToolbarItems();
    // A mode that began or ended since the last build changes the items.
    if (m_env.pToolbar->Identifiers() != platform::ToolbarIdentifiers(aItems))
        m_env.pToolbar->SetItems(aItems, this);
    else
        m_env.pToolbar->UpdateItems(aItems);
}

bool OrografView::CurrentOrientation()
{
    return MapPrinterIsLandscape();
}

bool OrografView::MapPrinterIsLandscape() const
{
    // Without options this yields false, so the bar offers the landscape item.
    return m_popt && m_popt->MapPrinterOrientation() == eOrientationLandscape;
}

void OrografView::ToggleMapPrinterLandscape()
{
    if (!m_popt)
        return;
    // The orientation is stored and saved before the bar is rebuilt, because ToolbarItems reads it
    // to choose the orientation item.
    m_popt->SetMapPrinterOrientation(MapPrinterIsLandscape() ? eOrientationPortrait : eOrientationLandscape);
    SaveOptions();
    CreateToolBar();
}
