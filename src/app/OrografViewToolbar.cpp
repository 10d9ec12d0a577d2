// The window's toolbar: its items for the view's mode and their states.

#include "app/OrografView.h"

#include "display/BaseOrografViewPort.h"
#include "features/UserFeature.h"

#include "foundation/Options.h"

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

bool OrografView::CurrentOrientation()
{
    return m_popt && m_popt->MapPrinterOrientation() == 1;
}
