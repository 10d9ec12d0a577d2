#pragma once
// Fonts in Qt's terms, for the drawing backends of this layer only.

#include "platform/geometry/Path.h"
#include "platform/text/Font.h"

#include <QFont>
#include <string_view>

namespace platform {

// The Qt font for a font: substitute family resolved, traits set, the em
// exactly Size() pixels on a 96-dpi device, no hinting, no kerning.
QFont MakeQFont(const CFont& p_font);

// Glyph outlines of the text in glyph space: y up, baseline from the origin
// along +x, filled by the non-zero rule.
CPath GlyphOutline(const CFont& p_font, std::u16string_view p_str);

}  // namespace platform
