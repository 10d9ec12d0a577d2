#pragma once
// How single-byte core text becomes Unicode. Every place that draws or
// measures core text goes through these, so a text measures as it is drawn.

#include <string>
#include <string_view>

namespace platform {

// Mac Roman bytes (the encoding map lettering is drawn in) as UTF-16; every
// byte maps to exactly one code unit.
std::u16string MacRomanToUnicode(std::string_view p_strBytes);

// UTF-8 as UTF-16. Text that is not valid UTF-8 gives an empty string, and
// p_pbValid (when given) says which case it was.
std::u16string Utf8ToUnicode(std::string_view p_strBytes, bool* p_pbValid = nullptr);

// UTF-16 as UTF-8 (unpaired surrogates become U+FFFD).
std::string UnicodeToUtf8(std::u16string_view p_str);

// The characters of UTF-8 text as a user counts them: every byte but the
// continuation bytes, so that one letter in any script counts once.
int Utf8CharacterCount(std::string_view p_strBytes);

}  // namespace platform
