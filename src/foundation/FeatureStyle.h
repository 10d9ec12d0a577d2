#pragma once
// The two feature styles the options keep as defaults for new features and
// every feature stores: the line style and the GPS display colour. Stored as
// int32 numbers, which may hold any value; the name look-ups of the feature
// vocabulary never index by them.

#include <cstdint>

enum ELineStyle : int32_t {
    eLineStyleNotSet = -1,  // drawn as a 1-pixel line; the creation commands set the options' style
    eLineStyleNormal = 0,
    eLineStyleThin = 1,
    eLineStyleThick = 2,
    eLineStyleExtraThick = 3,
    eLineStyleNormalDashed = 4,
    eLineStyleThinDashed = 5,
    eLineStyleThickDashed = 6,
    eLineStyleExtraThickDashed = 7,
};
inline constexpr int kLineStyleCount = 8;

// Index of a GPS display colour, 0 (black) to 16 (transparent).
enum TGPSColor : int32_t {
    eGPSColorBlack = 0,
    eGPSColorDarkRed = 1,
    eGPSColorDarkGreen = 2,
    eGPSColorDarkYellow = 3,
    eGPSColorDarkBlue = 4,
    eGPSColorDarkMagenta = 5,
    eGPSColorDarkCyan = 6,
    eGPSColorLightGrey = 7,
    eGPSColorDarkGrey = 8,
    eGPSColorRed = 9,
    eGPSColorGreen = 10,
    eGPSColorYellow = 11,
    eGPSColorBlue = 12,
    eGPSColorMagenta = 13,
    eGPSColorCyan = 14,
    eGPSColorWhite = 15,
    eGPSColorTransparent = 16,
};
inline constexpr int kGPSColorCount = 17;
