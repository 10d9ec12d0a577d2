#pragma once
// Small value types shared by the window-system interfaces: screen frames,
// modifier keys and the run-loop answer of a modal session. No Qt here.

#include <string>

namespace platform {

// A rectangle of the desktop in whole pixels, y down from the top-left of the
// virtual screen, as the window system places windows.
struct SFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const SFrame&) const = default;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

struct SScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const SScreenPoint&) const = default;
};

// Modifier keys. Ctrl is the command key (kModCommand) and Meta (Super) the
// control key (kModControl).
enum EModifier : unsigned {
    kModShift = 1u << 0,
    kModControl = 1u << 1,
    kModOption = 1u << 2,
    kModCommand = 1u << 3,
};

// What one turn of a modal session answers while nobody has stopped it.
constexpr int kRunContinues = -1002;

// A selector such as "OnZoomIn:" without its colons: the name of the action,
// button or menu item that sends it.
std::string ActionName(const std::string& p_strSelector);

}  // namespace platform
