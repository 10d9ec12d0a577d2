// Any frame file reads without harm; what it reads writes back and reads the
// same, and each frame placed on a screen stays on it.
#include "platform/ui/FrameStore.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    const std::string str(reinterpret_cast<const char*>(p_data), p_nSize);
    const std::map<std::string, platform::SFrame> map = platform::ParseFrames(str);
    if (platform::ParseFrames(platform::FormatFrames(map)) != map)
        abort();
    const std::vector<platform::SFrame> aScreens{{0, 0, 1280, 1024}, {1280, -200, 1024, 768}};
    for (const auto& [strName, frame] : map) {
        if (frame.IsEmpty())
            abort();
        for (const bool bResizable : {false, true}) {
            const platform::SFrame placed = platform::PlaceSavedFrame(frame, {10, 10, 300, 200}, bResizable, aScreens);
            bool bOnScreen = false;
            for (const platform::SFrame& screen : aScreens)
                bOnScreen |= placed.x >= screen.x && placed.y >= screen.y &&
                             placed.x + placed.width <= screen.x + screen.width &&
                             placed.y + placed.height <= screen.y + screen.height;
            if (!bOnScreen || placed.IsEmpty())
                abort();
        }
    }
    return 0;
}
