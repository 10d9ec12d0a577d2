/*
 * Converts UTF-8, Mac Roman and Windows-1252 bytes to UTF-16, and UTF-16 to UTF-8, and walks UTF-8
 * by characters. Utf8CharacterAt is the strict UTF-8 reader behind DecodeUtf8, and through it
 * behind the validity checks and the UTF-8 decoders. AppendUtf8 and AppendUtf16 write the
 * encodings. DecodeText and Utf8OrWindows1252 judge the whole text as strict UTF-8 and otherwise
 * fall back to Windows-1252 byte by byte.
 */
#include "platform/text/TextEncoding.h"

#include <cstdint>

namespace platform {

namespace {

// Upper half of Mac Roman (bytes 0x80 to 0xFF), as Apple maps it today.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Windows-1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// p_c must be at most 0x10FFFF. Above 0xFFFF it becomes a pair: 0x1F600 minus 0x10000 is 0xF600,
// giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& p_str, char32_t p_c)
{
    if (p_c < 0x10000) {
        p_str.push_back(static_cast<char16_t>(p_c));
    } else {
        p_c -= 0x10000;
        p_str.push_back(static_cast<char16_t>(0xD800 + (p_c >> 10)));
        p_str.push_back(static_cast<char16_t>(0xDC00 + (p_c & 0x3FF)));
    }
}

}  // namespace

std::u16string MacRomanToUnicode(std::string_view p_strBytes)
{
    std::u16string str;
    str.reserve(p_strBytes.size());
    // One unit per byte: ASCII passes through, and the upper half is looked up at b − 0x80.
    for (char ch : p_strBytes) {
        const auto b = static_cast<uint8_t>(ch);
        str.push_back(b < 0x80 ? static_cast<char16_t>(b) : kMacRomanHigh[b - 0x80]);
    }
    return str;
}

namespace {

// Calls p_onChar with every code point of well-formed UTF-8; false at the
// first byte that is not.
template <class TOnChar>
bool DecodeUtf8(std::string_view p_strBytes, TOnChar&& p_onChar)
{
    // p_onChar may already have run for the characters before a bad byte.
    for (size_t i = 0; i < p_strBytes.size();) {
        char32_t c;
        const size_t nLength = Utf8CharacterAt(p_strBytes.substr(i), c);
        if (nLength == 0)
            return false;
        p_onChar(c);
        i += nLength;
    }
    return true;
}

}  // namespace

// Gives the length (1 to 4) of the sequence at the start and stores its code point. Gives 0,
// leaving p_c alone, for empty input, a continuation or 0xF8-and-above lead byte, a short or
// broken sequence, an overlong form, a value past 0x10FFFF or a surrogate.
size_t Utf8CharacterAt(std::string_view p_strBytes, char32_t& p_c)
{
    if (p_strBytes.empty())
        return 0;
    const auto b0 = static_cast<uint8_t>(p_strBytes[0]);
    char32_t c;
    size_t nLength;
    char32_t cMin;
    if (b0 < 0x80) {
        p_c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        c = b0 & 0x1F;
        nLength = 2;
        cMin = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        c = b0 & 0x0F;
        nLength = 3;
        cMin = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        c = b0 & 0x07;
        nLength = 4;
        cMin = 0x10000;
    } else {
        return 0;
    }
    if (p_strBytes.size() < nLength)
        return 0;
    for (size_t k = 1; k < nLength; ++k) {
        const auto b = static_cast<uint8_t>(p_strBytes[k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below the 0x80 that a two-byte form must reach, so it is refused.
    if (c < cMin || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    p_c = c;
    return nLength;
}

char32_t Windows1252Character(uint8_t p_b)
{
    // Bytes outside 0x80–0x9F equal their code points, as ASCII and Latin-1 do.
    return p_b >= 0x80 && p_b < 0xA0 ? kWindows1252High[p_b - 0x80] : p_b;
}

// Expects p_c of at most 0x10FFFF; 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& p_str, char32_t p_c)
{
    if (p_c < 0x80) {
        p_str.push_back(static_cast<char>(p_c));
    } else if (p_c < 0x800) {
        p_str.push_back(static_cast<char>(0xC0 | (p_c >> 6)));
        p_str.push_back(static_cast<char>(0x80 | (p_c & 0x3F)));
    } else if (p_c < 0x10000) {
        p_str.push_back(static_cast<char>(0xE0 | (p_c >> 12)));
        p_str.push_back(static_cast<char>(0x80 | ((p_c >> 6) & 0x3F)));
        p_str.push_back(static_cast<char>(0x80 | (p_c & 0x3F)));
    } else {
        p_str.push_back(static_cast<char>(0xF0 | (p_c >> 18)));
        p_str.push_back(static_cast<char>(0x80 | ((p_c >> 12) & 0x3F)));
        p_str.push_back(static_cast<char>(0x80 | ((p_c >> 6) & 0x3F)));
        p_str.push_back(static_cast<char>(0x80 | (p_c & 0x3F)));
    }
}

std::u16string Utf8ToUnicode(std::string_view p_strBytes, bool* p_pbValid)
{
    std::u16string str;
    str.reserve(p_strBytes.size());
    const bool bValid = DecodeUtf8(p_strBytes, [&str](char32_t p_c) { AppendUtf16(str, p_c); });
    // On bad input the result is empty and the flag false, so only the flag tells it apart from
    // empty input.
    if (p_pbValid)
        *p_pbValid = bValid;
    if (!bValid)
        str.clear();
    return str;
}

std::u16string Windows1252ToUnicode(std::string_view p_strBytes)
{
    std::u16string str;
    str.reserve(p_strBytes.size());
    for (char ch : p_strBytes) {
        const auto b = static_cast<uint8_t>(ch);
        str.push_back(static_cast<char16_t>(Windows1252Character(b)));
    }
    return str;
}

std::string Windows1252ToUtf8(std::string_view p_strBytes)
{
    std::string str;
    // The reserve is an estimate: upper-half bytes need two or more UTF-8 bytes, and the string
    // grows past it when needed.
    str.reserve(p_strBytes.size() + p_strBytes.size() / 2);
    for (char ch : p_strBytes)
        AppendUtf8(str, Windows1252Character(static_cast<uint8_t>(ch)));
    return str;
}

bool IsValidUtf8(std::string_view p_strBytes)
{
    return DecodeUtf8(p_strBytes, [](char32_t) {});
}

std::string Utf8OrWindows1252(std::string_view p_strBytes, bool* p_pbConverted)
{
    // The whole text is judged at once: one bad byte makes every byte, valid UTF-8 sequences
    // included, convert as Windows-1252.
    const bool bValid = IsValidUtf8(p_strBytes);
    if (p_pbConverted)
        *p_pbConverted = !bValid;
    if (bValid)
        return std::string(p_strBytes);
    return Windows1252ToUtf8(p_strBytes);
}

std::u16string DecodeText(std::string_view p_strBytes, ETextEncoding p_eEncoding)
{
    // kMapLettering is Mac Roman; every other encoding is tried as strict UTF-8, then decoded
    // again as Windows-1252 when that fails.
    if (p_eEncoding == ETextEncoding::kMapLettering)
        return MacRomanToUnicode(p_strBytes);
    bool bValid = false;
    std::u16string str = Utf8ToUnicode(p_strBytes, &bValid);
    return bValid ? str : Windows1252ToUnicode(p_strBytes);
}

std::string UnicodeToUtf8(std::u16string_view p_str)
{
    std::string str;
    str.reserve(p_str.size());
    for (size_t i = 0; i < p_str.size(); ++i) {
        char32_t c = p_str[i];
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < p_str.size() && p_str[i + 1] >= 0xDC00 && p_str[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p_str[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner is written as U+FFFD.
            c = 0xFFFD;
        }
        AppendUtf8(str, c);
    }
    return str;
}

int Utf8CharacterCount(std::string_view p_strBytes)
{
    int n = 0;
    // Counts the bytes that are not continuation bytes; for invalid input this counts stray lead
    // bytes too.
    for (const char ch : p_strBytes)
        if ((static_cast<uint8_t>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string_view Utf8Prefix(std::string_view p_strBytes, int p_nChars)
{
    if (p_nChars <= 0)
        return {};
    int n = 0;
    // Cuts at the start of character p_nChars + 1: "aé b" with 2 keeps "aé", the first three
    // bytes; text with fewer characters comes back whole.
    for (size_t i = 0; i < p_strBytes.size(); ++i)
        if ((static_cast<uint8_t>(p_strBytes[i]) & 0xC0) != 0x80 && n++ == p_nChars)
            return p_strBytes.substr(0, i);
    return p_strBytes;
}

}  // namespace platform
