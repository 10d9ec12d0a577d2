#pragma once
// Text set into a box of a given width, as a dialog's or printout's text box
// does: lines break at blanks, a word wider than the box breaks between
// characters, line ends start new lines, and beyond the last allowed line
// the text is cut with an ellipsis.

#include "platform/text/TextMeasurer.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct STextBoxLayout {
    std::vector<std::u16string> astrLines;
    double dAscent = 0;      // of the first line, from the box's top to its baseline
    double dLineHeight = 0;  // baseline to baseline
    double dHeight = 0;      // of all the lines: ascent + descent + (lines − 1) × line height
};

// p_nMaxLines below 1 means no limit.
STextBoxLayout LayoutTextBox(const ITextMeasurer& p_measurer, const CFont& p_font, std::u16string_view p_str,
                             double p_dWidth, int p_nMaxLines);

}  // namespace platform
