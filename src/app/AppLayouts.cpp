/*
 * Builds a table pairing each dialog layout name with the function that sets that layout up in a
 * dialog, and hands the whole table to the layout registry in a single call. The splash is the
 * only entry with its own setup step.
 */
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

using platform::SetupLayout;

// The splash has no frame and stays out of the task bar.
void SetupSplash(QDialog* p_pDialog)
{
    SetupLayout<Ui::SplashDialog>(p_pDialog);
    // Runs after the generated setup. Qt's setWindowFlags replaces every earlier flag, so the
    // window keeps only these two.
    p_pDialog->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
}

// The names are the keys the registry receives. Each one matches the generated Ui class it sets
// up.
const platform::SLayout kLayouts[] = {
    {"MessageDialog", &SetupLayout<Ui::MessageDialog>},
    {"OptionsDialog", &SetupLayout<Ui::OptionsDialog>},
    {"OverViewDialog", &SetupLayout<Ui::OverViewDialog>},
    {"ProgressDialog", &SetupLayout<Ui::ProgressDialog>},
    {"SerialCommunicatorDialog", &SetupLayout<Ui::SerialCommunicatorDialog>},
    {"USBCommunicatorDialog", &SetupLayout<Ui::USBCommunicatorDialog>},
    {"SplashDialog", &SetupSplash},
    {"TextEditorDialog", &SetupLayout<Ui::TextEditorDialog>},
};

}  // namespace

void RegisterAppLayouts()
{
    // std::size gives the entry count, eight here, converted to the int the registry takes.
    platform::CLayoutRegistry::Register(kLayouts, static_cast<int>(std::size(kLayouts)));
}
