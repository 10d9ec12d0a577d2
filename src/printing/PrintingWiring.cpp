/*
 * Registers the layouts of the three print windows with the layout registry, and installs
 * CPrinted3DPage::Make as PrintedMapView's 3D page maker. It also fills the feature dialogs with a
 * legend window factory and a legend printing routine.
 */
#include "printing/PrintingWiring.h"

#include "app/FeatureDialogs.h"
#include "platform/ui/LayoutRegistry.h"
#include "printing/LegendDialog.h"
#include "printing/Printed3DPage.h"
#include "printing/PrintedMapView.h"

#include <iterator>
#include "ui_LegendDialog.h"
#include "ui_PrintPreviewDialog.h"
#include "ui_PrintPreviewNavigatorDialog.h"

namespace {

using platform::SetupLayout;

const platform::SLayout s_aLayouts[] = {
    {"PrintPreviewDialog", &SetupLayout<Ui::PrintPreviewDialog>},
    {"PrintPreviewNavigatorDialog", &SetupLayout<Ui::PrintPreviewNavigatorDialog>},
    {"LegendDialog", &SetupLayout<Ui::LegendDialog>},
};

}  // namespace

void RegisterPrintingLayouts()
{
    // The count is taken from the array itself, so adding an entry needs no other change.
    platform::CLayoutRegistry::Register(s_aLayouts, static_cast<int>(std::size(s_aLayouts)));
}

void RegisterPrinting3DPages()
{
    PrintedMapView::Set3DPageMaker(&CPrinted3DPage::Make);
}

void FillPrintingDialogs(SFeatureDialogs& p_dialogs)
{
    p_dialogs.newLegend = [] { return std::unique_ptr<ILegendDialog>(new LegendDialog); };
    p_dialogs.printLegend = [](CSourceMap* p_psmapLegend, COrografOptions* p_popt, platform::IWindow* p_pParent) {
        // The job runs to its end here: the view goes with it.
        LegendView view;
        // If the legend viewport cannot be created, nothing is printed and no panel is shown.
        if (view.CreatePrinterViewPort(p_psmapLegend, p_popt))
            view.PrintLegend(p_pParent, true);
    };
}
