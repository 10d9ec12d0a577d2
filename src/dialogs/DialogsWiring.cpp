#include "dialogs/DialogsWiring.h"

#include "app/FeatureDialogs.h"
#include "platform/ui/LayoutRegistry.h"

// [map images and receivers: includes]
#include "dialogs/ManageMapImagesDialog.h"
#include "dialogs/SupportedGPSDialog.h"
#include "ui_ManageMapImagesDialog.h"
#include "ui_SupportedGPSDialog.h"

// [feature properties: includes]
#include "dialogs/NavRouteFeatureDialog.h"
#include "dialogs/PointFeatureDialog.h"
#include "dialogs/TrackFeatureDialog.h"
#include "dialogs/UserFeatureDialog.h"

#include "ui_NavRouteFeatureDialog.h"
#include "ui_PointFeatureDialog.h"
#include "ui_TrackFeatureDialog.h"

// [photos]
#include "dialogs/PictureDialog.h"
#include "ui_ChangePhotoPathDialog.h"
#include "ui_ChoosePhotosDialog.h"
#include "ui_PictureDialog.h"

// [coordinate search]
#include "dialogs/CoordSearchDialog.h"
#include "ui_CoordSearchDialog.h"

// [track profile: includes]
#include "dialogs/TrackProfileDialog.h"
#include "ui_TrackProfileDialog.h"
// [import review and search]
#include "dialogs/ImportUserFeaturesDialog.h"
#include "ui_ImportUserFeaturesDialog.h"
// [manage features: includes]
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/SelectUserFeaturesDialog.h"
#include "ui_BulkUserFeaturesDialog.h"
#include "ui_ManageUserFeaturesDialog.h"
#include "ui_SelectUserFeaturesDialog.h"

// [prompts: includes]
#include "dialogs/ConvertTrackToNavRouteDialog.h"
#include "dialogs/ProximityDialog.h"
#include "dialogs/TimeGapDialog.h"
#include "ui_ConvertTrackToNavRouteDialog.h"
#include "ui_ProximityDialog.h"
#include "ui_TimeGapDialog.h"
#include "dialogs/SearchDialog.h"
#include "ui_PlaceSearchDialog.h"
// [street-address search]
#include "dialogs/AddressSearchDialog.h"
#include "ui_AddressSearchDialog.h"

#include <QDialog>
#include <memory>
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
    // [map images and receivers: layouts]
    a.push_back({"ManageMapImagesDialog", &Setup<Ui::ManageMapImagesDialog>});
    a.push_back({"SupportedGPSDialog", &Setup<Ui::SupportedGPSDialog>});
    // [feature properties]
    a.push_back({"NavRouteFeatureDialog", &Setup<Ui::NavRouteFeatureDialog>});
    a.push_back({"PointFeatureDialog", &Setup<Ui::PointFeatureDialog>});
    a.push_back({"TrackFeatureDialog", &Setup<Ui::TrackFeatureDialog>});
    // [photos]
    a.push_back({"ChangePhotoPathDialog", &Setup<Ui::ChangePhotoPathDialog>});
    a.push_back({"ChoosePhotosDialog", &Setup<Ui::ChoosePhotosDialog>});
    a.push_back({"PictureDialog", &Setup<Ui::PictureDialog>});
    // [coordinate search]
    a.push_back({"CoordSearchDialog", &Setup<Ui::CoordSearchDialog>});
    // [track profile: layouts]
    a.push_back({"TrackProfileDialog", &Setup<Ui::TrackProfileDialog>});
    // [import review and search]
    a.push_back({"ImportUserFeaturesDialog", &Setup<Ui::ImportUserFeaturesDialog>});
    // [manage features: layouts]
    a.push_back({"ManageUserFeaturesDialog", &Setup<Ui::ManageUserFeaturesDialog>});
    a.push_back({"BulkUserFeaturesDialog", &Setup<Ui::BulkUserFeaturesDialog>});
    a.push_back({"SelectUserFeaturesDialog", &Setup<Ui::SelectUserFeaturesDialog>});
    // [prompts: layouts]
    a.push_back({"ConvertTrackToNavRouteDialog", &Setup<Ui::ConvertTrackToNavRouteDialog>});
    a.push_back({"ProximityDialog", &Setup<Ui::ProximityDialog>});
    a.push_back({"TimeGapDialog", &Setup<Ui::TimeGapDialog>});
    a.push_back({"PlaceSearchDialog", &Setup<Ui::PlaceSearchDialog>});
    // [street-address search]
    a.push_back({"AddressSearchDialog", &Setup<Ui::AddressSearchDialog>});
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
    // [map images and receivers: seams]
    p_dialogs.newManageMapImages = [] { return std::make_unique<ManageMapImagesDialog>(); };
    p_dialogs.newSupportedGPS = [] { return std::make_unique<SupportedGPSDialog>(); };
    // [feature properties: dialogs]
    p_dialogs.newPointFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new PointFeatureDialog); };
    p_dialogs.newTrackFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new TrackFeatureDialog); };
    p_dialogs.newNavRouteFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new NavRouteFeatureDialog); };
    // [photos]
    p_dialogs.newPicture = [] { return std::unique_ptr<IPictureDialog>(new PictureDialog); };
    // [coordinate search]
    p_dialogs.newCoordSearch = [] { return std::unique_ptr<ICoordSearchDialog>(new CoordSearchDialog); };
    // [track profile: seams]
    p_dialogs.newTrackProfile = [] { return std::unique_ptr<ITrackProfileDialog>(new TrackProfileDialog); };
    // [import review and search]
    p_dialogs.newImport = [] { return std::unique_ptr<IImportUserFeaturesDialog>(new ImportUserFeaturesDialog); };
    // [manage features: seams]
    p_dialogs.newManage = []() -> IManageUserFeaturesDialog* { return new ManageUserFeaturesDialog; };
    // [prompts: seams]
    p_dialogs.newProximity = [] { return std::unique_ptr<IProximityDialog>(new ProximityDialog); };
    p_dialogs.newTimeGap = [] { return std::unique_ptr<ITimeGapDialog>(new TimeGapDialog); };
    p_dialogs.newConvertTrackToNavRoute = [] {
        return std::unique_ptr<IConvertTrackToNavRouteDialog>(new ConvertTrackToNavRouteDialog);
    };
    p_dialogs.newSearch = [] { return std::unique_ptr<ISearchDialog>(new SearchDialog); };
    // [street-address search]
    p_dialogs.newAddressSearch = [] { return std::unique_ptr<ISearchDialog>(new AddressSearchDialog); };
}
