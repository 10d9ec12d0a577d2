/*
 * Keeps one process-wide map from layout name to setup function: Register fills it from tables,
 * Setup looks a name up and runs its function on the dialog, and Has only tests whether the name
 * is there.
 */
#include "platform/ui/LayoutRegistry.h"

#include <map>

namespace platform {
namespace {

// A function-local static is built on first use, so any caller reaches a constructed map whatever
// the order of static initialization.
std::map<std::string, FLayoutSetup>& Layouts()
{
    static std::map<std::string, FLayoutSetup> s_map;
    return s_map;
}

}  // namespace

void CLayoutRegistry::Register(const SLayout* p_aLayouts, int p_nCount)
{
    for (int i = 0; i < p_nCount; ++i)
        Layouts().emplace(p_aLayouts[i].szName, p_aLayouts[i].setup);
}

bool CLayoutRegistry::Setup(const std::string& p_strName, QDialog* p_pDialog)
{
    const auto it = Layouts().find(p_strName);
    if (it == Layouts().end())
        return false;
    it->second(p_pDialog);
    return true;
}

bool CLayoutRegistry::Has(const std::string& p_strName)
{
    return Layouts().count(p_strName) != 0;
}

}  // namespace platform
