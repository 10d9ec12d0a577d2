#pragma once
// The run loop's mode. While a modal run or session, a popup menu or a mouse
// drag is in progress, the loop is not in its default mode, and timers made
// for the default mode only are held: each fires once when the loop is back
// in the default mode. Main thread only.

#include <functional>
#include <vector>

namespace platform {

class CRunLoopModes {
public:
    // Enter or leave a mode other than the default one; nested.
    static void EnterTracking();
    static void LeaveTracking();
    static bool InDefaultMode();

    // Runs p_fire now in the default mode, else once on the return to it.
    // p_pKey identifies the holder: holding again while held adds nothing.
    static void RunWhenDefault(const void* p_pKey, std::function<void()> p_fire);
    // A timer's firing: a default-mode one through RunWhenDefault, any
    // other at once.
    static void FireTimer(const void* p_pKey, bool p_bDefaultModeOnly, const std::function<void()>& p_fire);
    // Forgets what p_pKey holds (its owner is going away).
    static void Forget(const void* p_pKey);

    // Enters tracking for its lifetime.
    class CScope {
    public:
        CScope() { EnterTracking(); }
        ~CScope() { LeaveTracking(); }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;
    };
};

}  // namespace platform
