#include "foundation/LetterFolding.h"

#include "platform/text/TextEncoding.h"

#include <QChar>
#include <QList>
#include <QString>
#include <string>

namespace {

// Latin letters with a stroke or bar have no canonical decomposition.
char PlainLetterOfStroked(char32_t p_c)
{
    switch (p_c) {
    case 0x00D8: return 'O';  // Ø
    case 0x00F8: return 'o';  // ø
    case 0x0110: return 'D';  // Đ
    case 0x0111: return 'd';  // đ
    case 0x0126: return 'H';  // Ħ
    case 0x0127: return 'h';  // ħ
    case 0x0131: return 'i';  // ı
    case 0x0141: return 'L';  // Ł
    case 0x0142: return 'l';  // ł
    case 0x0166: return 'T';  // Ŧ
    case 0x0167: return 't';  // ŧ
    case 0x0180: return 'b';  // ƀ
    case 0x0197: return 'I';  // Ɨ
    case 0x01B5: return 'Z';  // Ƶ
    case 0x01B6: return 'z';  // ƶ
    case 0x01E4: return 'G';  // Ǥ
    case 0x01E5: return 'g';  // ǥ
    default: return 0;
    }
}

bool IsAsciiLetter(char32_t p_c)
{
    return (p_c >= 'A' && p_c <= 'Z') || (p_c >= 'a' && p_c <= 'z');
}

// The plain letter of a marked Latin letter, or 0 when the character is not
// one. A canonical decomposition starts with the base character; following it
// down (ǖ is ü and a macron, ü is u and a diaeresis) ends at the letter.
char PlainLetter(char32_t p_c)
{
    if (p_c < 0xC0 || p_c > 0x2C7F)
        return 0;
    if (const char ch = PlainLetterOfStroked(p_c))
        return ch;
    char32_t c = p_c;
    while (c >= 0x80 && QChar::decompositionTag(c) == QChar::Canonical) {
        const QString strDecomposed = QChar::decomposition(c);
        if (strDecomposed.isEmpty())
            return 0;
        c = strDecomposed.toUcs4().value(0);
    }
    return c != p_c && IsAsciiLetter(c) ? static_cast<char>(c) : 0;
}

bool IsCombiningMark(char32_t p_c)
{
    return p_c >= 0x0300 && p_c <= 0x036F;
}

// Marked letters lie below U+2C80: their plain letters looked up once.
constexpr char32_t kTableEnd = 0x2C80;
struct SPlainLetters {
    char ach[kTableEnd] = {};
    SPlainLetters()
    {
        for (char32_t c = 0xC0; c < kTableEnd; ++c)
            ach[c] = PlainLetter(c);
    }
};

}  // namespace

std::string FoldMarkedLetters(std::string_view p_strUtf8)
{
    static const SPlainLetters s_plain;
    std::string strFolded;
    strFolded.reserve(p_strUtf8.size());
    bool bAfterLatinLetter = false;
    for (size_t i = 0; i < p_strUtf8.size();) {
        const auto b = static_cast<uint8_t>(p_strUtf8[i]);
        if (b < 0x80) {
            strFolded.push_back(static_cast<char>(b));
            bAfterLatinLetter = IsAsciiLetter(b);
            ++i;
            continue;
        }
        // Each character on its own: a byte that begins no UTF-8 sequence is
        // read as Windows-1252, the rest as UTF-8.
        char32_t c;
        size_t nLength = platform::Utf8CharacterAt(p_strUtf8.substr(i), c);
        if (nLength == 0) {
            c = platform::Windows1252Character(b);
            nLength = 1;
        }
        i += nLength;
        if (IsCombiningMark(c) && bAfterLatinLetter)
            continue;
        const char chPlain = c < kTableEnd ? s_plain.ach[c] : 0;
        platform::AppendUtf8(strFolded, chPlain ? static_cast<char32_t>(chPlain) : c);
        bAfterLatinLetter = chPlain || IsAsciiLetter(c);
    }
    return strFolded;
}
