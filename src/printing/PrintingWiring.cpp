#include "printing/PrintingWiring.h"

#include "platform/ui/LayoutRegistry.h"
#include "printing/Printed3DPage.h"
#include "printing/PrintedMapView.h"

#include <iterator>
#include "ui_PrintPreviewDialog.h"
#include "ui_PrintPreviewNavigatorDialog.h"

namespace {

template <typename TUi> void Setup(QDialog* p_pDialog)
{
    TUi ui;
    ui.setupUi(p_pDialog);
}

const platform::SLayout s_aLayouts[] = {
    {"PrintPreviewDialog", &Setup<Ui::PrintPreviewDialog>},
    {"PrintPreviewNavigatorDialog", &Setup<Ui::PrintPreviewNavigatorDialog>},
};

}  // namespace

void RegisterPrintingLayouts()
{
    platform::CLayoutRegistry::Register(s_aLayouts, static_cast<int>(std::size(s_aLayouts)));
}

void RegisterPrinting3DPages()
{
    PrintedMapView::Set3DPageMaker(&CPrinted3DPage::Make);
}
