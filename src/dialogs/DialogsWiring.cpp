#include "dialogs/DialogsWiring.h"

#include "app/FeatureDialogs.h"
#include "platform/ui/LayoutRegistry.h"

// [map images and receivers: includes]
#include "dialogs/ManageMapImagesDialog.h"
#include "dialogs/SupportedGPSDialog.h"
#include "ui_ManageMapImagesDialog.h"
#include "ui_SupportedGPSDialog.h"

#include <vector>

namespace {

template <typename TUi> void Setup(QDialog* p_pDialog)
{
    TUi ui;
    ui.setupUi(p_pDialog);
}

// One entry per dialog, named after its class and its .ui file.
std::vector<platform::SLayout> Layouts()
{
    std::vector<platform::SLayout> aLayouts;
    // [map images and receivers: layouts]
    aLayouts.push_back({"ManageMapImagesDialog", &Setup<Ui::ManageMapImagesDialog>});
    aLayouts.push_back({"SupportedGPSDialog", &Setup<Ui::SupportedGPSDialog>});
    return aLayouts;
}

}  // namespace

void RegisterDialogLayouts()
{
    static const std::vector<platform::SLayout> s_layouts = Layouts();
    if (!s_layouts.empty())
        platform::CLayoutRegistry::Register(s_layouts.data(), static_cast<int>(s_layouts.size()));
}

void FillFeatureDialogs(SFeatureDialogs& p_dialogs)
{
    // [map images and receivers: seams]
    p_dialogs.newManageMapImages = [] { return std::make_unique<ManageMapImagesDialog>(); };
    p_dialogs.newSupportedGPS = [] { return std::make_unique<SupportedGPSDialog>(); };
}
