#include "dialogs/DialogsWiring.h"

#include "app/FeatureDialogs.h"
#include "platform/ui/LayoutRegistry.h"

// [feature properties: includes]
#include "dialogs/PointFeatureDialog.h"
#include "dialogs/TrackFeatureDialog.h"
#include "dialogs/UserFeatureDialog.h"

#include "ui_NavRouteFeatureDialog.h"
#include "ui_PointFeatureDialog.h"
#include "ui_TrackFeatureDialog.h"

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
    return {
        // [feature properties: layouts]
        {"NavRouteFeatureDialog", &Setup<Ui::NavRouteFeatureDialog>},
        {"PointFeatureDialog", &Setup<Ui::PointFeatureDialog>},
        {"TrackFeatureDialog", &Setup<Ui::TrackFeatureDialog>},
    };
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
    // [feature properties: dialogs]
    p_dialogs.newPointFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new PointFeatureDialog); };
    p_dialogs.newTrackFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new TrackFeatureDialog); };
    // Navigation routes: the properties every feature has.
    p_dialogs.newNavRouteFeature = [] { return std::unique_ptr<IUserFeatureDialog>(new UserFeatureDialog); };
}
