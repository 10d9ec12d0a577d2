#pragma once
// Small drawing helpers of the folder module: a colour from a packed value, a
// paragraph of text set into a rectangle, an image written as a PNG file and
// the rectangle spanning two points, over the platform drawing layer.

#include "platform/geometry/Rect2D.h"
#include "platform/graphics/Color.h"
#include "platform/text/TextEncoding.h"

namespace platform {
class CGraphicsContext;
class CImage;
}  // namespace platform

// The family and size (in user units) of the system font paragraphs are set in.
extern const char* const kszSystemFontFamily;
extern const double kdSystemFontSize;
// The number of lines a paragraph keeps; the last one kept ends in an ellipsis.
inline constexpr int knParagraphMaxLines = 10;

// An opaque colour from a 0x00BBGGRR value: red is the low byte / 255, green
// the second, blue the third; the top byte is ignored.
platform::CColor CGCreateColorRefFromRGB(unsigned int p_nColour);

// Sets the text, read in the encoding, into the rectangle with the system font in the
// context's fill colour: left aligned, the first line along the rectangle's
// top edge (its maximum y) and the lines going down, at most
// knParagraphMaxLines lines. The context's state and text matrix are left as
// they were. Returns the height the text needs at the rectangle's width; a
// null context only measures, with the installed fonts; a null text needs 0.
double DrawParagraph(platform::CGraphicsContext* p_pContext, platform::CRect2D p_rect, char const* p_szText,
                     platform::ETextEncoding p_eEncoding);

// Writes the image to the path as a PNG file; false when there is no image
// or path, the file cannot be opened or writing fails.
bool CGImageWriteToFile(const platform::CImage* p_pImage, char const* p_szPath);

// The rectangle spanning two points: origin at the smaller x and y, size the
// differences.
platform::CRect2D CGRectMakeFromPoints(const platform::CPoint2D& p_point1, const platform::CPoint2D& p_point2);
