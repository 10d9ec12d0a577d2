#include "dialogs/DialogsWiring.h"

#include "app/FeatureDialogs.h"
#include "platform/ui/LayoutRegistry.h"

// [photos]
#include "dialogs/PictureDialog.h"
#include "ui_ChangePhotoPathDialog.h"
#include "ui_ChoosePhotosDialog.h"
#include "ui_PictureDialog.h"

// [coordinate search]
#include "dialogs/CoordSearchDialog.h"
#include "ui_CoordSearchDialog.h"

// [import review and search]
#include "dialogs/ImportUserFeaturesDialog.h"
#include "ui_ImportUserFeaturesDialog.h"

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
    std::vector<platform::SLayout> a;
    // [photos]
    a.push_back({"ChangePhotoPathDialog", &Setup<Ui::ChangePhotoPathDialog>});
    a.push_back({"ChoosePhotosDialog", &Setup<Ui::ChoosePhotosDialog>});
    a.push_back({"PictureDialog", &Setup<Ui::PictureDialog>});
    // [coordinate search]
    a.push_back({"CoordSearchDialog", &Setup<Ui::CoordSearchDialog>});
    // [import review and search]
    a.push_back({"ImportUserFeaturesDialog", &Setup<Ui::ImportUserFeaturesDialog>});
    return a;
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
    // [photos]
    p_dialogs.newPicture = [] { return std::unique_ptr<IPictureDialog>(new PictureDialog); };
    // [coordinate search]
    p_dialogs.newCoordSearch = [] { return std::unique_ptr<ICoordSearchDialog>(new CoordSearchDialog); };
    // [import review and search]
    p_dialogs.newImport = [] { return std::unique_ptr<IImportUserFeaturesDialog>(new ImportUserFeaturesDialog); };
}
