/*
 * Keeps one shared tracking depth and a list of held callbacks. EnterTracking and LeaveTracking
 * nest the depth; RunWhenDefault runs a callback at once at depth zero, else holds it once per
 * key; the leave that brings the depth to zero fires the held ones.
 */
#include "platform/ui/RunLoopModes.h"

#include "platform/ui/UiTypes.h"

#include <utility>

namespace platform {
namespace {

struct SHeld {
    const void* pKey;
    std::function<void()> fire;
};

int s_nDepth = 0;
std::vector<SHeld> s_aHeld;

}  // namespace

// Strips every trailing colon: "copy:" gives "copy", "a::" gives "a", ":" gives "".
std::string ActionName(const std::string& p_strSelector)
{
    std::string str = p_strSelector;
    while (!str.empty() && str.back() == ':')
        str.pop_back();
    return str;
}

void CRunLoopModes::EnterTracking()
{
    ++s_nDepth;
}

void CRunLoopModes::LeaveTracking()
{
    // The depth never drops below zero, so an unmatched leave does nothing.
    if (s_nDepth > 0 && --s_nDepth == 0) {
        // A fired timer may hold again (a new modal run): take the list first.
        std::vector<SHeld> aHeld = std::exchange(s_aHeld, {});
        for (SHeld& held : aHeld)
            held.fire();
    }
}

bool CRunLoopModes::InDefaultMode()
{
    return s_nDepth == 0;
}

void CRunLoopModes::RunWhenDefault(const void* p_pKey, std::function<void()> p_fire)
{
    if (s_nDepth == 0) {
        p_fire();
        return;
    }
    // A key already held keeps its first callback, and the new one is dropped.
    for (const SHeld& held : s_aHeld)
        if (held.pKey == p_pKey)
            return;
    s_aHeld.push_back({p_pKey, std::move(p_fire)});
}

void CRunLoopModes::FireTimer(const void* p_pKey, bool p_bDefaultModeOnly, const std::function<void()>& p_fire)
{
    if (p_bDefaultModeOnly)
        RunWhenDefault(p_pKey, p_fire);
    else
        p_fire();
}

void CRunLoopModes::Forget(const void* p_pKey)
{
    std::erase_if(s_aHeld, [p_pKey](const SHeld& p_held) { return p_held.pKey == p_pKey; });
}

}  // namespace platform
