/*
 * Thin wrappers over the platform drawing layer. The colour, image-writing and rectangle helpers
 * each pass straight to one platform call. DrawParagraph decodes the text, builds the system font,
 * and then either measures the text without drawing or draws it inside a saved graphics state.
 */
#include "foundation/DrawingUtilities.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/text/Font.h"
#include "platform/text/TextBox.h"
#include "platform/text/TextEncoding.h"
#include "platform/text/TextMeasurer.h"

#include <string>
#include <string_view>

// The platform's default sans-serif family at the size dialog text is set in.
const char* const kszSystemFontFamily = "DejaVu Sans";
const double kdSystemFontSize = 13;

platform::CColor CGCreateColorRefFromRGB(unsigned int p_nColour)
{
    return platform::CColor::FromBGR(p_nColour, 1);
}

double DrawParagraph(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect, char const* p_szText,
                     platform::ETextEncoding p_eEncoding)
{
    if (p_szText == nullptr)
        return 0;
    const std::u16string str = platform::DecodeText(p_szText, p_eEncoding);
    const platform::CFont font(kszSystemFontFamily, kdSystemFontSize);
    // Without a context, the text is laid out with a font measurer using the same font, width and
    // line limit as the drawing branch.
    if (p_pContext == nullptr)
        return platform::LayoutTextBox(platform::FontMeasurer(), font, str, p_rect.Width(), knParagraphMaxLines)
            .dHeight;
    // Saving the state before SetFont and restoring it after drawing keeps the font change out of
    // the caller's context.
    p_pContext->SaveGState();
    p_pContext->SetFont(font);
    const double dHeight = p_pContext->ShowTextInBox(p_rect, str, knParagraphMaxLines);
    p_pContext->RestoreGState();
    return dHeight;
}

bool CGImageWriteToFile(const platform::CImage* p_pImage, char const* p_szPath)
{
    if (p_pImage == nullptr || p_szPath == nullptr || *p_szPath == '\0')
        return false;
    return p_pImage->WritePng(p_szPath);
}

platform::CRect2D CGRectMakeFromPoints(const platform::CPoint2D& p_point1, const platform::CPoint2D& p_point2)
{
    return platform::CRect2D::FromPoints(p_point1, p_point2);
}
