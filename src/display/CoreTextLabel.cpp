/*
 * Turns UTF-8 or decoded UTF-16 text, a family name and a packed colour into one drawable label.
 * The colour's top byte is its alpha, 0 read as opaque. DrawText wraps its state changes in a save
 * and restore, and GetTextBounds takes its width and ascent from the measurer.
 */
#include "display/CoreTextLabel.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/text/TextEncoding.h"

CCoreTextLabel::CCoreTextLabel(const char* p_szText, const char* p_szFontFamily, unsigned p_nColour, bool p_bBold,
                               bool p_bItalic, double p_dSize, const platform::ITextMeasurer* p_pMeasurer)
    : CCoreTextLabel(platform::DecodeText(p_szText ? p_szText : "", platform::ETextEncoding::kUtf8), p_szFontFamily,
                     p_nColour, p_bBold, p_bItalic, p_dSize, p_pMeasurer)
{
}

CCoreTextLabel::CCoreTextLabel(std::u16string p_strText, const char* p_szFontFamily, unsigned p_nColour, bool p_bBold,
                               bool p_bItalic, double p_dSize, const platform::ITextMeasurer* p_pMeasurer)
    : m_strText(std::move(p_strText)), m_font(CreateFontRef(p_szFontFamily, p_bBold, p_bItalic, p_dSize)),
      m_colour(ColourOf(p_nColour)), m_pMeasurer(p_pMeasurer ? p_pMeasurer : &platform::FontMeasurer())
{
}

platform::CFont CCoreTextLabel::CreateFontRef(const char* p_szFamily, bool p_bBold, bool p_bItalic, double p_dSize)
{
    return platform::CFont(p_szFamily ? p_szFamily : "", p_dSize, p_bBold, p_bItalic);
}

platform::CColor CCoreTextLabel::ColourOf(unsigned p_nColour)
{
    // 0x80FF0000 gives alpha 128 / 255 ≈ 0.50 over 0xFF0000; 0x000000FF stays opaque.
    const unsigned nAlpha = p_nColour >> 24;
    return platform::CColor::FromBGR(p_nColour & 0xFFFFFF, nAlpha == 0 ? 1.0 : nAlpha / 255.0);
}

void CCoreTextLabel::DrawText(platform::CGraphicsContext* p_pContext, double p_dX, double p_dY) const
{
    if (!p_pContext)
        return;
    // Saving first lets RestoreGState hand back the caller's font, fill and state.
    p_pContext->SaveGState();
    p_pContext->SetFont(m_font);
    p_pContext->SetFillColor(m_colour);
    p_pContext->SetTextPosition(p_dX, p_dY);
    p_pContext->ShowUnicode(m_strText);
    p_pContext->RestoreGState();
}

platform::CRect2D CCoreTextLabel::GetTextBounds() const
{
    // The height is the ascent alone; descenders lie below the returned rectangle.
    return platform::CRect2D(0, 0, m_pMeasurer->Advance(m_font, m_strText), m_pMeasurer->Metrics(m_font).dAscent);
}
