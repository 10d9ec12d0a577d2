#pragma once
// The characters of a PDF's text that Qt's PDF writer leaves out of the
// file's text layer (those outside the Basic Multilingual Plane, and those
// no installed font has a glyph for: the page shows a box there), gathered
// while the pages are drawn and added to the finished file as invisible
// text at their places, so that text extraction, search and copy see every
// character that was drawn.

#include "platform/geometry/AffineTransform.h"

#include <string>
#include <vector>

class QFont;

namespace platform {

class CPdfTextLayer {
public:
    // A character as drawn: the text space it is set in (one unit the font's
    // size, origin at the character's start, y up) mapped to the page's
    // points (origin bottom-left, y up), and its advance in that space.
    struct SCharacter {
        int nPage = 0;
        char32_t ch = 0;
        CAffineTransform matrix;
        double dAdvance = 0;
    };

    void Add(const SCharacter& p_character) { m_aCharacters.push_back(p_character); }
    bool IsEmpty() const { return m_aCharacters.empty(); }
    const std::vector<SCharacter>& Characters() const { return m_aCharacters; }

    // Appends the characters to the finished PDF file as an incremental
    // update: on each page, after the page's own content, invisible text in
    // a font that draws nothing and maps each code to its character. Only
    // the file's trailer and the objects the update rewrites are read. A
    // file whose pages are not laid out as Qt writes them is left as it is.
    // False when the file does not end in a trailer as a whole PDF does
    // (cut short), or when the update could not be written whole.
    bool AppendTo(const std::string& p_strPath) const;

private:
    std::vector<SCharacter> m_aCharacters;
};

// Whether Qt's PDF writer keeps the character in the text layer when it is
// drawn in the font (family, bold, italic): false outside the Basic
// Multilingual Plane and where no font, fallbacks included, has a glyph.
bool PdfTextKeeps(const QFont& p_font, char32_t p_ch);

}  // namespace platform
