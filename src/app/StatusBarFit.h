#pragma once
// How the two segments of the status bar share its width: each shows a text
// that may be shortened at its end, then fields that are shown whole or left
// out, never cut (a cut number reads as another number).

#include <array>
#include <functional>
#include <string>
#include <vector>

// What a segment is to show, UTF-8.
struct SStatusParts {
    // May be shortened at its end with an ellipsis (the map's sheet text).
    std::string strText;
    // Shown whole or left out, the last first (coordinates, altitude, scale).
    std::vector<std::string> astrFields;

    std::string Whole() const;
};

// What a segment shows and the width it is given.
struct SStatusShown {
    std::string strText;
    double dWidth = 0;
};

// Width of a text in the segments' font.
using FStatusMeasure = std::function<double(const std::string&)>;
// The text shortened at its end with an ellipsis to the width at most;
// empty when not even the ellipsis fits.
using FStatusShorten = std::function<std::string(const std::string&, double)>;

// Shown after a segment's last field when fields were left out.
inline constexpr const char* kStatusOmitted = "\u2026";

// The segments' texts and widths in p_dRoom, which includes the gap of
// p_dGap between them. Where both texts fit their shares (p_dFirstShare of
// the room to the first), each gets its share. Otherwise the first segment
// keeps what it needs and the second takes the rest, shortening its text
// first; where that is not enough, whole fields are left out: the first
// segment's from its last to its second, then the second segment's, then
// the first segment's first.
std::array<SStatusShown, 2> FitStatusBar(const std::array<SStatusParts, 2>& p_aParts, double p_dRoom,
                                         double p_dGap, double p_dFirstShare, const FStatusMeasure& p_fnMeasure,
                                         const FStatusShorten& p_fnShorten);
