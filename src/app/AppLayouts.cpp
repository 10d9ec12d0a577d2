#include "app/AppLayouts.h"

#include "platform/ui/LayoutRegistry.h"

#include "ui_MessageDialog.h"
#include "ui_OptionsDialog.h"
#include "ui_OverViewDialog.h"
#include "ui_ProgressDialog.h"
#include "ui_SerialCommunicatorDialog.h"
#include "ui_USBCommunicatorDialog.h"
#include "ui_SplashDialog.h"
#include "ui_TextEditorDialog.h"

namespace {

template <typename TUi> void Setup(QDialog* p_pDialog)
{
    TUi ui;
    ui.setupUi(p_pDialog);
}

// The splash has no frame and stays out of the task bar.
void SetupSplash(QDialog* p_pDialog)
{
    Setup<Ui::SplashDialog>(p_pDialog);
    p_pDialog->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
}

const platform::SLayout kLayouts[] = {
    {"MessageDialog", &Setup<Ui::MessageDialog>},
    {"OptionsDialog", &Setup<Ui::OptionsDialog>},
    {"OverViewDialog", &Setup<Ui::OverViewDialog>},
    {"ProgressDialog", &Setup<Ui::ProgressDialog>},
    {"SerialCommunicatorDialog", &Setup<Ui::SerialCommunicatorDialog>},
    {"USBCommunicatorDialog", &Setup<Ui::USBCommunicatorDialog>},
    {"SplashDialog", &SetupSplash},
    {"TextEditorDialog", &Setup<Ui::TextEditorDialog>},
};

}  // namespace

void RegisterAppLayouts()
{
    platform::CLayoutRegistry::Register(kLayouts, static_cast<int>(std::size(kLayouts)));
}
