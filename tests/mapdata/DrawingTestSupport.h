#pragma once
// Reading back what the map's drawing code drew: the pixels of a bitmap
// context and the calls a recording context logged.

#include "platform/graphics/BitmapContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace drawingtest {

// One path of a sample feature: (east, north) points in metres.
using VPath = std::vector<std::pair<int, int>>;
using TRgb = std::array<int, 3>;

// The colour at a user-space pixel of a context with the identity transform.
inline TRgb Pixel(platform::CBitmapContext& p_context, int p_nX, int p_nY)
{
    const uint8_t* p = p_context.Data() + (p_context.Height() - 1 - p_nY) * p_context.BytesPerRow() + 4 * p_nX;
    return {p[0], p[1], p[2]};
}

// The logged calls that start with p_strPrefix, in the order they were made.
inline std::vector<std::string> Matching(const std::vector<std::string>& p_astrLog, const std::string& p_strPrefix)
{
    std::vector<std::string> astr;
    for (const std::string& str : p_astrLog)
        if (str.compare(0, p_strPrefix.size(), p_strPrefix) == 0)
            astr.push_back(str);
    return astr;
}

inline int Count(const std::vector<std::string>& p_astrLog, const std::string& p_strPrefix)
{
    return static_cast<int>(Matching(p_astrLog, p_strPrefix).size());
}

}  // namespace drawingtest
