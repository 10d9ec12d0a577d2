#include "app/OrografUtilities.h"

#include <algorithm>

namespace {

// The component times 255 in single precision, truncated: a component made
// from n / 255 in single precision gives n back (a double product of the
// float would give n - 1 for 95 of the 256 values).
uint32_t Byte(float p_f)
{
    const float f = std::clamp(p_f, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint32_t>(f);
}

}  // namespace

platform::CColor OrografUtilities::ColorFromArgb(uint32_t p_nValue)
{
    platform::CColor color = platform::CColor::FromBGR(p_nValue);
    color.a = 1.0f - static_cast<float>(p_nValue >> 24) / 255.0f;
    return color;
}

uint32_t OrografUtilities::ArgbFromColor(const platform::CColor& p_color)
{
    const float fTransparency = 255.0f - std::clamp(static_cast<float>(p_color.a), 0.0f, 1.0f) * 255.0f;
    return Byte(static_cast<float>(p_color.r)) | Byte(static_cast<float>(p_color.g)) << 8 |
           Byte(static_cast<float>(p_color.b)) << 16 | static_cast<uint32_t>(fTransparency) << 24;
}

std::optional<uint32_t> OrografUtilities::PickedArgb(const platform::IColorWell& p_well)
{
    if (!p_well.Picked())
        return std::nullopt;
    return ArgbFromColor(p_well.Color());
}
