#pragma once
// CCoreTextLabel: one line of text in one font and colour, measured the way
// the drawing context draws it: label widths, a feature name's rectangle and
// the grid labels of printed maps.

#include "platform/geometry/Rect2D.h"
#include "platform/graphics/Color.h"
#include "platform/text/Font.h"
#include "platform/text/TextMeasurer.h"

#include <string>
#include <string_view>

namespace platform {
class CGraphicsContext;
}

class CCoreTextLabel {
public:
    // UTF-8 text; text that is not valid UTF-8 is read as Windows-1252.
    // Colour 0xAABBGGRR, red in the low byte; alpha AA / 255, 0 meaning
    // opaque. Widths come from the measurer (the installed fonts when null).
    CCoreTextLabel(const char* p_szText, const char* p_szFontFamily, unsigned p_nColour, bool p_bBold, bool p_bItalic,
                   double p_dSize, const platform::ITextMeasurer* p_pMeasurer = nullptr);
    // Text already decoded (platform::DecodeText).
    CCoreTextLabel(std::u16string p_strText, const char* p_szFontFamily, unsigned p_nColour, bool p_bBold,
                   bool p_bItalic, double p_dSize, const platform::ITextMeasurer* p_pMeasurer = nullptr);

    static platform::CFont CreateFontRef(const char* p_szFamily, bool p_bBold, bool p_bItalic, double p_dSize);
    // The colour rule above.
    static platform::CColor ColourOf(unsigned p_nColour);

    // Sets the context's text position to (x, y) and draws the line in the
    // label's font and colour; the context's own font and fill stay.
    void DrawText(platform::CGraphicsContext* p_pContext, double p_dX, double p_dY) const;
    // Origin (0, 0), the typographic width and the ascent.
    platform::CRect2D GetTextBounds() const;

    const std::u16string& Text() const { return m_strText; }
    const platform::CFont& Font() const { return m_font; }
    const platform::CColor& Colour() const { return m_colour; }

private:
    std::u16string m_strText;
    platform::CFont m_font;
    platform::CColor m_colour;
    const platform::ITextMeasurer* m_pMeasurer;
};
