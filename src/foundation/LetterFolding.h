#pragma once
// Folding of marked Latin letters to their plain letters, so that names match
// and travel whatever their macrons and accents ("Ōpunake" as "Opunake").

#include <string>
#include <string_view>

// UTF-8 text with every Latin letter that carries a mark (macron, acute,
// grave, circumflex, diaeresis, tilde, cedilla, ring, caron, stroke, dot...)
// replaced by its plain letter, in the same case: "Pātea Café" gives
// "Patea Cafe", "ŁÓDŹ" gives "LODZ". Combining marks (U+0300 to U+036F) that
// follow a Latin letter are dropped, so decomposed text folds as composed
// text does. Everything else stays as it is, byte for byte: plain text,
// ligatures (æ, œ, ß), other scripts, punctuation. The text is read
// character by character: a byte that begins no well-formed UTF-8 sequence
// is read as Windows-1252 on its own, as stored names are read everywhere,
// and the UTF-8 around it is read as UTF-8 ("Pātea" beside a Windows-1252
// "é" folds to "Patea"). The result is always valid UTF-8.
std::string FoldMarkedLetters(std::string_view p_strUtf8);
