#pragma once
// Colour conversions between the stored 0xTTBBGGRR values (T transparency,
// 0 opaque) and colours. Both work in single precision, so every stored value
// comes back unchanged from its colour.

#include "platform/graphics/Color.h"
#include "platform/ui/Controls.h"

#include <cstdint>
#include <optional>

class OrografUtilities {
public:
    static platform::CColor ColorFromArgb(uint32_t p_nValue);
    static uint32_t ArgbFromColor(const platform::CColor& p_color);
    // The stored value of the colour the user picked in the well; none while
    // they picked nothing, so that an untouched well keeps what is stored.
    static std::optional<uint32_t> PickedArgb(const platform::IColorWell& p_well);
};
