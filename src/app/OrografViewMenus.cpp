// The main view's menus and toolbar as far as start-up builds them: the
// installed series in "Map", the zoom steps of the series in "View", the
// toolbar's fixed items, and Quit.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "foundation/Options.h"
#include "mapdata/SourceMap.h"
#include "platform/ui/WindowSystem.h"

namespace {

constexpr const char* kScalingFriendlyName[] = {"2",  "5",  "10",  "15",  "20",  "33",  "50",  "75",
                                                "100", "150", "200", "300", "400", "600", "800", "1200"};

platform::SMenuItem Item(const char* p_szTitle, const char* p_szSelector, int p_nTag = 0)
{
    platform::SMenuItem item;
    item.strTitle = p_szTitle;
    item.strSelector = p_szSelector;
    item.nTag = p_nTag;
    return item;
}

}  // namespace

std::vector<platform::SMenuItem> OrografView::MainMenu()
{
    platform::SMenuItem file = Item("File", "");
    file.aSubmenu.push_back(Item("Options...", "OnEditOptions:"));
    platform::SMenuItem quit = Item("Quit", "OnQuit:");
    quit.strKey = "q";
    file.aSubmenu.push_back(quit);
    platform::SMenuItem help = Item("Help", "");
    help.aSubmenu.push_back(Item("Orograf Help", "OnHelp:"));
    return {file, Item("Map", ""), Item("View", ""), help};
}

std::string OrografView::ZoomMenuItemText(int p_nStep)
{
    if (p_nStep < kMinSavedScaling || p_nStep > kMaxSavedScaling)
        return {};
    return std::string(kScalingFriendlyName[p_nStep - kMinSavedScaling]) + "%";
}

void OrografView::SetupMapMenu()
{
    platform::IWindowSystem* pSystem = platform::WindowSystem();
    if (!pSystem || !m_pasmap)
        return;
    std::vector<platform::SMenuItem> aItems;
    for (int i = 0; i < m_pasmap->GetSize(); ++i)
        if (SeriesUsable(m_pasmap->GetAt(i)))
            aItems.push_back(Item(m_pasmap->GetAt(i)->SeriesName(), "OnMap:", i));
    pSystem->Menus().SetSubmenu("Map", aItems);
}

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
    aItems.push_back(platform::SMenuItem::Separator());
    aItems.push_back(Item("Overview", "OnViewOverView:"));
    aItems.push_back(Item("Description on Pop-ups", "OnViewDescriptionOnPopups:"));
    aItems.push_back(Item("Dubious Track Spacing", "OnViewDubiousTrackSpacing:"));
    pSystem->Menus().SetSubmenu("View", aItems);
}

void OrografView::CreateToolBar()
{
    if (!m_env.pToolbar)
        return;
    const bool bLandscape = m_popt && m_popt->MapPrinterOrientation() == 1;
    auto Tool = [](const char* p_szIdentifier, const char* p_szSelector) {
        platform::SToolbarItem item;
        item.strIdentifier = p_szIdentifier;
        item.strLabel = p_szIdentifier;
        item.strSelector = p_szSelector;
        return item;
    };
    // The items present in every mode; the drawing and stop items join
    // them while their modes run.
    std::vector<platform::SToolbarItem> aItems = {
        Tool("Print", "OnPrintMap:"),
        Tool("Print preview", "OnPrintMapPreview:"),
        Tool(bLandscape ? "Portrait" : "Landscape", "OnToggleLandscape:"),
        Tool("Back", "OnSearchBack:"),
        Tool("Forward", "OnSearchForward:"),
        Tool("Zoom out", "OnZoomOut:"),
        Tool("Zoom in", "OnZoomIn:"),
        Tool("View 3D", "OnView3D:"),
    };
    for (platform::SToolbarItem& item : aItems)
        item.bEnabled = m_bInitSucceeded && (item.strSelector != "OnView3D:" || m_bCanDo3D);
    m_env.pToolbar->SetItems(aItems, this);
}

bool OrografView::ValidateMenuItem(platform::SMenuItem& p_item)
{
    if (p_item.strSelector == "OnQuit:" || p_item.strSelector == "OnEditOptions:")
        return true;
    if (!m_bInitSucceeded)
        return false;
    if (p_item.strSelector == "OnZoom:") {
        p_item.bChecked = p_item.nTag == m_scCurrent;
        return true;
    }
    if (p_item.strSelector == "OnMap:") {
        p_item.bChecked = m_pmvp && m_pasmap && p_item.nTag >= 0 && p_item.nTag < m_pasmap->GetSize() &&
                          m_pasmap->GetAt(p_item.nTag) == m_pmvp->SourceMap();
        return true;
    }
    if (p_item.strSelector == "OnViewOverView:") {
        p_item.bChecked = m_pdlgOverView != nullptr;
        return true;
    }
    if (p_item.strSelector == "OnViewDescriptionOnPopups:") {
        p_item.bChecked = m_popt && m_popt->ShowDescriptionOnPopups();
        return true;
    }
    if (p_item.strSelector == "OnViewDubiousTrackSpacing:") {
        p_item.bChecked = m_popt && m_popt->ShowDubiousSpacing();
        return true;
    }
    return true;
}

void OrografView::DoCommand(const platform::SMenuItem& p_item)
{
    if (p_item.strSelector == "OnQuit:") {
        if (m_fnQuit)
            m_fnQuit();
    } else if (p_item.strSelector == "OnViewOverView:") {
        OnViewOverView();
    } else if (p_item.strSelector == "OnHelp:") {
        OnHelp();
    } else if (p_item.strSelector == "OnEditOptions:") {
        OnEditOptions();
    } else if (p_item.strSelector == "OnViewDescriptionOnPopups:") {
        OnViewDescriptionOnPopups();
    } else if (p_item.strSelector == "OnViewDubiousTrackSpacing:") {
        OnViewDubiousTrackSpacing();
    }
}
