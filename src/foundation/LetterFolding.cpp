#include "foundation/LetterFolding.h"

#include "platform/text/TextEncoding.h"

#include <QChar>
#include <QList>
#include <QString>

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

}  // namespace

std::string FoldMarkedLetters(std::string_view p_strUtf8)
{
    bool bPlainAscii = true;
    for (const char ch : p_strUtf8)
        if (static_cast<unsigned char>(ch) >= 0x80)
            bPlainAscii = false;
    if (bPlainAscii)
        return std::string(p_strUtf8);

    const QString str = QString::fromStdU16String(platform::DecodeText(p_strUtf8, platform::ETextEncoding::kUtf8));
    std::u32string strFolded;
    strFolded.reserve(static_cast<size_t>(str.size()));
    bool bAfterLatinLetter = false;
    for (const char32_t c : str.toUcs4()) {
        if (IsCombiningMark(c) && bAfterLatinLetter)
            continue;
        const char chPlain = PlainLetter(c);
        strFolded.push_back(chPlain ? static_cast<char32_t>(chPlain) : c);
        bAfterLatinLetter = chPlain || IsAsciiLetter(c);
    }
    return QString::fromUcs4(strFolded.data(), static_cast<qsizetype>(strFolded.size())).toStdString();
}
