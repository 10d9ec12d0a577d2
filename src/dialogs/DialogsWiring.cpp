#include "dialogs/DialogsWiring.h"

#include "app/FeatureDialogs.h"
#include "platform/ui/LayoutRegistry.h"

#include <vector>

namespace {

// One entry per dialog, named after its class and its .ui file.
std::vector<platform::SLayout> Layouts()
{
    return {};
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
    (void)p_dialogs;
}
