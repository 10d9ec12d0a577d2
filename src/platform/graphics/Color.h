#pragma once
// Colours of the drawing layer: red, green, blue and alpha from 0 to 1.

#include <cstdint>

namespace platform {

struct CColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // From a packed 0x00BBGGRR value (red in the low byte, the top byte
    // ignored); each component is divided by 255 in single precision.
    static CColor FromBGR(uint32_t p_nColour, double p_dAlpha = 1)
    {
        return {static_cast<float>(p_nColour & 0xFF) / 255.0f, static_cast<float>((p_nColour >> 8) & 0xFF) / 255.0f,
                static_cast<float>((p_nColour >> 16) & 0xFF) / 255.0f, p_dAlpha};
    }

    bool operator==(const CColor&) const = default;
};

}  // namespace platform
