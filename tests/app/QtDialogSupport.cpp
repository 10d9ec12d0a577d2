#include "QtDialogSupport.h"

#include "app/AppLayouts.h"
#include "app/OrografTableView.h"
#include "platform/ui/LayoutRegistry.h"

#include "ui_FieldDialog.h"

namespace apptest {

void RegisterLayouts()
{
    RegisterAppLayouts();
    static const platform::SLayout kLayouts[] = {
        {"FieldDialog", [](QDialog* p_pDialog) { Ui::FieldDialog().setupUi(p_pDialog); }},
    };
    platform::CLayoutRegistry::Register(kLayouts, 1);
}

}  // namespace apptest
