#pragma once
// The one registry of dialog layouts: each name (the dialog's, "MessageDialog")
// maps to the setup function that uic made from resources/ui/<Name>.ui. Each
// library with layouts registers its own table once, before its first window.

#include <string>

class QDialog;

namespace platform {

using FLayoutSetup = void (*)(QDialog* p_pDialog);

struct SLayout {
    const char* szName;
    FLayoutSetup setup;
};

// The setup of a layout class that uic made (Ui::<Name>): builds the
// widgets into the dialog, which owns them.
template <typename TUi> void SetupLayout(QDialog* p_pDialog)
{
    TUi ui;
    ui.setupUi(p_pDialog);
}

class CLayoutRegistry {
public:
    // Adds the layouts; a name registered again keeps its first setup.
    static void Register(const SLayout* p_aLayouts, int p_nCount);
    // Builds the layout into the dialog; false when no layout has the name.
    static bool Setup(const std::string& p_strName, QDialog* p_pDialog);
    static bool Has(const std::string& p_strName);
};

}  // namespace platform
