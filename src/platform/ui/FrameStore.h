#pragma once
// Window frames kept from run to run under their autosave names, in the file
// "Frames" of the program's state folder ($XDG_STATE_HOME/Orograf): one line
// per name, "name<TAB>x y width height" in screen pixels. A damaged line is
// ignored; the file is replaced in one step on each change.

#include "platform/ui/UiTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The frames of the file's text; damaged lines are left out.
std::map<std::string, SFrame> ParseFrames(const std::string& p_strText);
std::string FormatFrames(const std::map<std::string, SFrame>& p_mapFrames);

// The screen the frame overlaps most, else the first; null without screens.
const SFrame* ScreenOf(const SFrame& p_frame, const std::vector<SFrame>& p_aScreens);

// Where a window with frame p_current goes when p_saved was kept: the saved
// position always, the saved size only for a resizable window, the whole
// frame moved onto the screen it overlaps most (or the first one) so that it
// stays reachable. No screens: the saved frame as it is.
SFrame PlaceSavedFrame(const SFrame& p_saved, const SFrame& p_current, bool p_bResizable,
                       const std::vector<SFrame>& p_aScreens);

// The frame a window whose content keeps the aspect ratio p_nRatioWidth by
// p_nRatioHeight takes when resized from p_old to p_new: the side the resize
// changed most, in proportion, stays and the other follows it (from the
// top-left corner); a frame within a pixel of the ratio stays as it is.
// Never larger than p_limit (the screen's usable part; empty for no limit).
SFrame KeepAspectRatio(const SFrame& p_old, const SFrame& p_new, int p_nRatioWidth, int p_nRatioHeight,
                       const SFrame& p_limit);

class CFrameStore {
public:
    // The file in the program's state folder.
    CFrameStore();
    explicit CFrameStore(std::string p_strPath);

    std::optional<SFrame> Get(const std::string& p_strName);
    // False when the file could not be written (the frame is kept for the run).
    bool Set(const std::string& p_strName, const SFrame& p_frame);
    const std::string& Path() const { return m_strPath; }

private:
    void Load();

    std::string m_strPath;
    bool m_bLoaded = false;
    std::map<std::string, SFrame> m_mapFrames;
};

}  // namespace platform
