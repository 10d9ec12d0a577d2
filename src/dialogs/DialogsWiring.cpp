/*
 * Connects the dialog classes to the rest of the program in two steps. RegisterDialogLayouts puts
 * the name-to-layout table into the registry, so that a dialog's DoModal can find its layout by
 * name. FillFeatureDialogs stores one factory per dialog in the caller's seam struct, and each
 * factory makes a new instance on every call. A dialog's name in the table has to match the string
 * its class passes to DoModal, such as its kLayout.
 */
#include "dialogs/DialogsWiring.h"

#include "app/FeatureDialogs.h"
#include "dialogs/AddressSearchDialog.h"
#include "dialogs/ConvertTrackToNavRouteDialog.h"
#include "dialogs/CoordSearchDialog.h"
#include "dialogs/ImportUserFeaturesDialog.h"
#include "dialogs/ManageMapImagesDialog.h"
#include "dialogs/ManageUserFeaturesDialog.h"
#include "dialogs/NavRouteFeatureDialog.h"
#include "dialogs/PictureDialog.h"
#include "dialogs/PointFeatureDialog.h"
#include "dialogs/ProximityDialog.h"
#include "dialogs/SearchDialog.h"
#include "dialogs/SupportedGPSDialog.h"
#include "dialogs/TimeGapDialog.h"
#include "dialogs/TrackFeatureDialog.h"
#include "dialogs/TrackProfileDialog.h"
#include "platform/ui/LayoutRegistry.h"

#include "ui_AddressSearchDialog.h"
#include "ui_BulkUserFeaturesDialog.h"
#include "ui_ChangePhotoPathDialog.h"
#include "ui_ChoosePhotosDialog.h"
#include "ui_ConvertTrackToNavRouteDialog.h"
#include "ui_CoordSearchDialog.h"
#include "ui_ImportUserFeaturesDialog.h"
#include "ui_ManageMapImagesDialog.h"
#include "ui_ManageUserFeaturesDialog.h"
#include "ui_NavRouteFeatureDialog.h"
#include "ui_PictureDialog.h"
#include "ui_PlaceSearchDialog.h"
#include "ui_PointFeatureDialog.h"
#include "ui_ProximityDialog.h"
#include "ui_SelectUserFeaturesDialog.h"
#include "ui_SupportedGPSDialog.h"
#include "ui_TimeGapDialog.h"
#include "ui_TrackFeatureDialog.h"
#include "ui_TrackProfileDialog.h"

#include <iterator>
#include <memory>

namespace {

using platform::SetupLayout;

// One entry per dialog, named after its class and its .ui file.
const platform::SLayout kLayouts[] = {
    {"AddressSearchDialog", &SetupLayout<Ui::AddressSearchDialog>},
    {"BulkUserFeaturesDialog", &SetupLayout<Ui::BulkUserFeaturesDialog>},
    {"ChangePhotoPathDialog", &SetupLayout<Ui::ChangePhotoPathDialog>},
    {"ChoosePhotosDialog", &SetupLayout<Ui::ChoosePhotosDialog>},
    {"ConvertTrackToNavRouteDialog", &SetupLayout<Ui::ConvertTrackToNavRouteDialog>},
    {"CoordSearchDialog", &SetupLayout<Ui::CoordSearchDialog>},
    {"ImportUserFeaturesDialog", &SetupLayout<Ui::ImportUserFeaturesDialog>},
    {"ManageMapImagesDialog", &SetupLayout<Ui::ManageMapImagesDialog>},
    {"ManageUserFeaturesDialog", &SetupLayout<Ui::ManageUserFeaturesDialog>},
    {"NavRouteFeatureDialog", &SetupLayout<Ui::NavRouteFeatureDialog>},
    {"PictureDialog", &SetupLayout<Ui::PictureDialog>},
    {"PlaceSearchDialog", &SetupLayout<Ui::PlaceSearchDialog>},
    {"PointFeatureDialog", &SetupLayout<Ui::PointFeatureDialog>},
    {"ProximityDialog", &SetupLayout<Ui::ProximityDialog>},
    {"SelectUserFeaturesDialog", &SetupLayout<Ui::SelectUserFeaturesDialog>},
    {"SupportedGPSDialog", &SetupLayout<Ui::SupportedGPSDialog>},
    {"TimeGapDialog", &SetupLayout<Ui::TimeGapDialog>},
    {"TrackFeatureDialog", &SetupLayout<Ui::TrackFeatureDialog>},
    {"TrackProfileDialog", &SetupLayout<Ui::TrackProfileDialog>},
};

}  // namespace

// Some of the registered layouts, such as those of ChangePhotoPathDialog and ChoosePhotosDialog,
// get no factory in FillFeatureDialogs; they still need this registration before they are opened
// by name.
void RegisterDialogLayouts()
{
    // The count is taken from the array itself, so adding an entry to kLayouts needs no change
    // here.
    platform::CLayoutRegistry::Register(kLayouts, static_cast<int>(std::size(kLayouts)));
}

void FillFeatureDialogs(SFeatureDialogs& p_dialogs)
{
    // Each factory builds a new dialog on every call, so no dialog state carries over through the
    // factory from one run to the next.
    p_dialogs.newManageMapImages = [] { return std::make_unique<ManageMapImagesDialog>(); };
    p_dialogs.newSupportedGPS = [] { return std::make_unique<SupportedGPSDialog>(); };
    // The three feature dialogs share the IUserFeatureDialog return type, but each has its own
    // member.
    p_dialogs.newPointFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new PointFeatureDialog); };
    p_dialogs.newTrackFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new TrackFeatureDialog); };
    p_dialogs.newNavRouteFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new NavRouteFeatureDialog); };
    p_dialogs.newPicture = [] { return std::unique_ptr<IPictureDialog>(new PictureDialog); };
    p_dialogs.newCoordSearch = [] { return std::unique_ptr<ICoordSearchDialog>(new CoordSearchDialog); };
    p_dialogs.newTrackProfile = [] { return std::unique_ptr<ITrackProfileDialog>(new TrackProfileDialog); };
    p_dialogs.newImport = [] { return std::unique_ptr<IImportUserFeaturesDialog>(new ImportUserFeaturesDialog); };
    // Unlike the other factories, this one returns a raw pointer rather than a unique_ptr.
    p_dialogs.newManage = []() -> IManageUserFeaturesDialog* { return new ManageUserFeaturesDialog; };
    p_dialogs.newProximity = [] { return std::unique_ptr<IProximityDialog>(new ProximityDialog); };
    p_dialogs.newTimeGap = [] { return std::unique_ptr<ITimeGapDialog>(new TimeGapDialog); };
    // Each object is returned as the interface the seam declares, so callers reach it only through
    // that interface.
    p_dialogs.newConvertTrackToNavRoute = [] {
        return std::unique_ptr<IConvertTrackToNavRouteDialog>(new ConvertTrackToNavRouteDialog);
    };
    // Both search seams return ISearchDialog; the member the caller invokes decides which class is
    // built.
    p_dialogs.newSearch = [] { return std::unique_ptr<ISearchDialog>(new SearchDialog); };
    p_dialogs.newAddressSearch = [] { return std::unique_ptr<ISearchDialog>(new AddressSearchDialog); };
}
