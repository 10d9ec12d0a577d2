#pragma once
// The one place that decides which installed family draws a family this
// system does not ship. Map lettering and feature names ask for Verdana and
// Tahoma; Debian has neither, so metric-close free families stand in:
// DejaVu Sans (a Bitstream Vera descendant, close to Verdana's wide,
// large-x-height metrics) for Verdana, and its condensed face for Tahoma,
// Verdana's narrower sibling. Both come with fonts-dejavu-core and
// fonts-dejavu-extra.

#include <string>
#include <vector>

namespace platform {

struct SFontSubstitute {
    const char* szRequested;   // family as drawing code and stored options name it
    const char* szSubstitute;  // installed family that draws it
};

// Every substitution, in one table.
const std::vector<SFontSubstitute>& FontSubstitutes();

// The family to load for a requested one: the requested family itself when it
// is installed, else its substitute when it has one, else the request as it
// stands (the font system then picks its closest match).
std::string ResolveFontFamily(const std::string& p_strFamily);

}  // namespace platform
