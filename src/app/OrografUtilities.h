#pragma once
// Colour conversions between the stored 0xTTBBGGRR values (T transparency,
// 0 opaque) and colours. Both work in single precision, so every stored value
// comes back unchanged from its colour.

#include "platform/graphics/Color.h"

#include <cstdint>

class OrografUtilities {
public:
    static platform::CColor ColorFromArgb(uint32_t p_nValue);
    static uint32_t ArgbFromColor(const platform::CColor& p_color);
};
