#pragma once
// How single-byte core text becomes Unicode. Every place that draws or
// measures core text goes through these, so a text measures as it is drawn.

#include <cstddef>
#include <cstdint>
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

// UTF-8 as UTF-16. Text that is not valid UTF-8 gives an empty string, and
// p_pbValid (when given) says which case it was.
std::u16string Utf8ToUnicode(std::string_view p_strBytes, bool* p_pbValid = nullptr);

// Windows-1252 bytes as UTF-16; every byte maps to exactly one code unit.
// The five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D) become
// the control characters of the same number, so no byte is lost.
std::u16string Windows1252ToUnicode(std::string_view p_strBytes);
// Windows-1252 bytes (read as Windows1252ToUnicode reads them) as UTF-8.
std::string Windows1252ToUtf8(std::string_view p_strBytes);

// True when the bytes are well-formed UTF-8: no stray or missing
// continuation bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view p_strBytes);

// Text that comes from outside (files, receivers) as UTF-8: valid UTF-8 is
// kept as it is; anything else is taken to be Windows-1252, as older devices
// and programs write it, and converted. p_pbConverted (when given) says
// whether it was converted.
std::string Utf8OrWindows1252(std::string_view p_strBytes, bool* p_pbConverted = nullptr);

// UTF-16 as UTF-8 (unpaired surrogates become U+FFFD).
std::string UnicodeToUtf8(std::u16string_view p_str);

// The well-formed UTF-8 character the bytes start with: its length (1 to 4)
// and, in p_c, the character; 0 when none starts there (a stray or missing
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
size_t Utf8CharacterAt(std::string_view p_strBytes, char32_t& p_c);
// The character of one byte read as Windows-1252 (see Windows1252ToUnicode).
char32_t Windows1252Character(uint8_t p_b);
// Appends the character as UTF-8.
void AppendUtf8(std::string& p_str, char32_t p_c);

// The characters of UTF-8 text as a user counts them: every byte but the
// continuation bytes, so that one letter in any script counts once.
int Utf8CharacterCount(std::string_view p_strBytes);
// The first p_nChars characters of the text as Utf8CharacterCount counts
// them (none when p_nChars is 0 or less), never cut inside a letter.
std::string_view Utf8Prefix(std::string_view p_strBytes, int p_nChars);

}  // namespace platform
