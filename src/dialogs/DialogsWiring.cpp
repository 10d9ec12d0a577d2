#include "dialogs/DialogsWiring.h"

#include "app/FeatureDialogs.h"
#include "platform/ui/LayoutRegistry.h"

// [track profile: includes]
#include "dialogs/TrackProfileDialog.h"
#include "ui_TrackProfileDialog.h"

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
        // [track profile: layouts]
        {"TrackProfileDialog", &Setup<Ui::TrackProfileDialog>},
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
    // [track profile: seams]
    p_dialogs.newTrackProfile = [] { return std::unique_ptr<ITrackProfileDialog>(new TrackProfileDialog); };
}
