#include "app/AppLayouts.h"

#include "platform/ui/LayoutRegistry.h"

#include "ui_MessageDialog.h"
#include "ui_ProgressDialog.h"
#include "ui_TextEditorDialog.h"

namespace {

template <typename TUi> void Setup(QDialog* p_pDialog)
{
    TUi ui;
    ui.setupUi(p_pDialog);
}

const platform::SLayout kLayouts[] = {
    {"MessageDialog", &Setup<Ui::MessageDialog>},
    {"ProgressDialog", &Setup<Ui::ProgressDialog>},
    {"TextEditorDialog", &Setup<Ui::TextEditorDialog>},
};

}  // namespace

void RegisterAppLayouts()
{
    platform::CLayoutRegistry::Register(kLayouts, static_cast<int>(std::size(kLayouts)));
}
