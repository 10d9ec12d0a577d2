#pragma once
// Fonts as drawing code names them: a family, bold and italic traits and a
// size in user units (the em of a 12-unit font is 12 units, not 12 points),
// with composed names such as "Verdana Bold Italic" read into their traits,
// and the families installed on this system.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CFont {
public:
    CFont() = default;
    CFont(std::string p_strFamily, double p_dSize, bool p_bBold = false, bool p_bItalic = false)
        : m_strFamily(std::move(p_strFamily)), m_dSize(p_dSize), m_bBold(p_bBold), m_bItalic(p_bItalic) {}

    // A composed name: trailing words "Bold", "Italic" or "Oblique" (any case,
    // any order), or a "-Bold", "-Italic", "-BoldItalic" suffix, become traits;
    // the rest is the family. "Verdana Bold Italic" is Verdana, bold, italic.
    static CFont FromName(std::string_view p_strName, double p_dSize);

    const std::string& Family() const { return m_strFamily; }
    double Size() const { return m_dSize; }
    bool Bold() const { return m_bBold; }
    bool Italic() const { return m_bItalic; }
    void SetSize(double p_dSize) { m_dSize = p_dSize; }

    bool operator==(const CFont&) const = default;

private:
    std::string m_strFamily;
    double m_dSize = 12;
    bool m_bBold = false;
    bool m_bItalic = false;
};

// Family names a user can choose, sorted: the installed families plus the
// names that stand for an installed substitute (see FontSubstitutes.h).
std::vector<std::string> InstalledFontFamilies();

}  // namespace platform
