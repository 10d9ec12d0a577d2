#pragma once
// How single-byte core text becomes Unicode. Every place that draws or
// measures core text goes through these, so a text measures as it is drawn.

#include <string>
#include <string_view>

namespace platform {

// How the bytes of a core text are read as characters.
enum class ETextEncoding {
    // Single-byte Mac Roman: the lettering map tiles carry, and the texts
    // made from it.
    kMapLettering,
    // The user's own texts (feature names, comments, titles made from them):
    // UTF-8. A text that is not valid UTF-8 is read byte by byte as
    // Windows-1252, so that it still shows as something.
    kUtf8,
};

// The characters of a core text read in the encoding, as UTF-16.
std::u16string DecodeText(std::string_view p_strBytes, ETextEncoding p_eEncoding);

// Mac Roman bytes (the encoding map lettering is drawn in) as UTF-16; every
// byte maps to exactly one code unit.
std::u16string MacRomanToUnicode(std::string_view p_strBytes);

// Windows-1252 bytes as UTF-16; every byte maps to exactly one code unit
// (the five bytes the code page leaves unassigned map to the C1 controls of
// the same value).
std::u16string Windows1252ToUnicode(std::string_view p_strBytes);

// UTF-8 as UTF-16. Text that is not valid UTF-8 gives an empty string, and
// p_pbValid (when given) says which case it was.
std::u16string Utf8ToUnicode(std::string_view p_strBytes, bool* p_pbValid = nullptr);

// UTF-16 as UTF-8 (unpaired surrogates become U+FFFD).
std::string UnicodeToUtf8(std::u16string_view p_str);

// The characters of UTF-8 text as a user counts them: every byte but the
// continuation bytes, so that one letter in any script counts once.
int Utf8CharacterCount(std::string_view p_strBytes);

}  // namespace platform
