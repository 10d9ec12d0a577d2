#pragma once
// Text measuring behind an interface, so layout code can be tested with
// fixed widths. The font measurer measures exactly as the drawing context
// draws: same fonts, same encoding decision, no kerning, no hinting.

#include "platform/text/Font.h"

#include <string_view>

namespace platform {

// Typographic metrics in user units (the font's size is its em).
struct SFontMetrics {
    double dAscent = 0;
    double dDescent = 0;
    double dLeading = 0;
    double dCapHeight = 0;
};

class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // Typographic width: the sum of the glyph advances.
    virtual double Advance(const CFont& p_font, std::u16string_view p_str) const = 0;
    virtual SFontMetrics Metrics(const CFont& p_font) const = 0;
};

// The installed fonts; may be used from any thread.
const ITextMeasurer& FontMeasurer();

// Every character advances the same fraction of the font size; ascent
// 0.8 and descent 0.2 of the size, cap height 0.7.
class CFixedTextMeasurer : public ITextMeasurer {
public:
    explicit CFixedTextMeasurer(double p_dAdvancePerEm = 0.5) : m_dAdvancePerEm(p_dAdvancePerEm) {}
    double Advance(const CFont& p_font, std::u16string_view p_str) const override;
    SFontMetrics Metrics(const CFont& p_font) const override;

private:
    double m_dAdvancePerEm;
};

}  // namespace platform
